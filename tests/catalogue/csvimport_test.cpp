#include "catalogue/articlecsv.h"
#include "catalogue/unitimportarpcsv.h"
#include "db/database.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/support/dialogscript.h"
#include "tests/support/secondworkstation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

// split only cuts and leaves the quotes in place; unquote takes them off afterwards. A separator
// at the end gives one more empty field, but an empty line gives no field at all. Quotes protect a
// separator only when they open the field, so the inch mark in 15" pantalla is plain text and the
// next separator still cuts.
TEST(CsvGrammar, SplitsFieldsAsWritten) {
    struct Case {
        const char* line;
        char separator;
        QStringList fields;
    } cases[] = {
        {"a;b;c", ';', {"a", "b", "c"}},
        {" a ; b", ';', {" a ", " b"}},
        {"a;;b", ';', {"a", "", "b"}},
        {"a;b;", ';', {"a", "b", ""}},
        {"", ';', {}},
        {"\"a;b\";c", ';', {"\"a;b\"", "c"}},
        {"\"say \"\"hi\"\"\";x", ';', {"\"say \"\"hi\"\"\"", "x"}},
        {"a,b;c", ',', {"a", "b;c"}},
        {"15\" pantalla;2", ';', {"15\" pantalla", "2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(articlecsv::split(QString::fromUtf8(c.line), QChar(c.separator)), c.fields) << c.line;
    EXPECT_EQ(articlecsv::unquote("\"a;b\""), "a;b");
    EXPECT_EQ(articlecsv::unquote("\"say \"\"hi\"\"\""), "say \"hi\"");
    // A quote inside an unquoted field is part of the name.
    EXPECT_EQ(articlecsv::unquote("15\" pantalla"), "15\" pantalla");
}

// When both signs appear the last one is the decimal sign: 1.234,50 and 1,234.50 are both 1234.5.
// A sign that appears more than once groups thousands, so 1.234.567 is a whole number. Spaces
// around the number are ignored, while a word or an empty text clears ok.
TEST(CsvGrammar, DecimalsReadWhateverTheirWriting) {
    struct Case {
        const char* text;
        double value;
        bool ok;
    } cases[] = {{"1.234,50", 1234.50, true},
                 {"1,234.50", 1234.50, true},
                 {"1234.50", 1234.50, true},
                 {"1234,5", 1234.5, true},
                 {"0,95", 0.95, true},
                 {"-3", -3, true},
                 {"1.234.567", 1234567, true},
                 {" 12,5 ", 12.5, true},
                 {"PVP", 0, false},
                 {"", 0, false}};
    for (const Case& c : cases) {
        bool ok = false;
        const double v = articlecsv::parseDecimal(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The value means something only when ok is true, so it is not checked for the refused
        // texts.
        if (c.ok) {
            EXPECT_NEAR(v, c.value, 1e-9) << c.text;
        }
    }
}

// A byte order mark is dropped. In the last decode the byte E9 is followed by a space, which is
// not valid UTF-8, so the text is read as Windows-1252, where E9 is é, 80 is € and F1 is ñ.
TEST(CsvGrammar, ReadsUtf8AndWindows1252) {
    const QString expected = QString::fromUtf8("Café 5 €;Niño");
    EXPECT_EQ(articlecsv::decode(expected.toUtf8()), expected);
    EXPECT_EQ(articlecsv::decode("\xEF\xBB\xBF" + expected.toUtf8()), expected);
    EXPECT_EQ(articlecsv::decode(QByteArray("Caf\xE9 5 \x80;Ni\xF1o")), expected);
    // The three line endings may be mixed in one text, and the one at the end does not add an
    // empty line.
    EXPECT_EQ(articlecsv::lines("a\r\nb\nc\r"), (QStringList{"a", "b", "c"}));
}

// Adds two articles with bar codes to the catalogue, and keeps the files and windows a test opens
// until its end.
class CsvImport : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        article("00001", "Agua", 0.50, 10, "0001", {4, 0}, "codbarras = '8412345678901'");
        article("00002", "Vino", 5, 21, "0002", {1, 1}, "codbarras = '8400000000002'");
    }
    // The counter gives each file of a test its own name, so a second open() does not overwrite
    // the first file. QFile closes when the function returns, so the bytes are on disk before the
    // window reads them.
    QString file(const QByteArray& bytes) {
        const QString path = dir.filePath(QString("f%1.csv").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Opens the file in the window with those options and links.
    Tfrmimportarpcsv* open(const QByteArray& bytes, const QStringList& links, const QString& separator = ";",
                           bool header = true, bool quoted = false) {
        // The vector owns the window from here on; the pointer returned is valid until TearDown.
        auto* w = new Tfrmimportarpcsv();
        windows.emplace_back(w);
        w->EditFichero->setText(file(bytes));
        w->comboseparador->setCurrentText(separator);
        w->checkprimera->setChecked(header);
        w->checkcomillas->setChecked(quoted);
        EXPECT_TRUE(w->BtnAbrirClick());
        // Links go by column position, so they can be set only once the file has been opened and
        // its columns are known.
        for (int c = 0; c < links.size(); ++c)
            w->setLink(c, links[c]);
        return w;
    }
    QString name(const QString& id) {
        return shopScalar("select complementog from complementog where id_complementog = ?", {id}).toString();
    }
    QTemporaryDir dir;
    int files = 0;
    std::vector<std::unique_ptr<Tfrmimportarpcsv>> windows;
    // The windows must go before the base TearDown, which deletes padre and ends the database set
    // up for the test.
    void TearDown() override {
        windows.clear();
        CatalogueTest::TearDown();
    }
};

// The price 0.95 with 10 % tax is 1.045. The tolerance of 0.006 accepts the retail price rounded
// to cents either way, 1.04 or 1.05. The comma in "Agua 1,5L" stays in the name because the
// separator here is a semicolon.
TEST_F(CsvImport, UpdatesByBarcodeWithTheNamesAndPricesOfTheFile) {
    DialogScript script;
    Tfrmimportarpcsv* w =
        open("Codigo;Nombre;PVP\n8412345678901;Agua 1,5L;0.95\n", {"Cod.Barras", "Producto", "Precio"});
    w->Comboprimary->setCurrentText("Cod.Barras");
    ASSERT_TRUE(w->BtnImportarClick());
    EXPECT_EQ(name("00001"), "Agua 1,5L");
    EXPECT_NEAR(number("select precio from complementog where id_complementog = '00001'"), 0.95, 1e-9);
    // The retail price follows the data module's rule.
    EXPECT_NEAR(number("select pvp from complementog where id_complementog = '00001'"), 1.045, 0.006);
    EXPECT_EQ(w->result.updated, 1);
    EXPECT_EQ(w->LabelResumen->text(), "Creados: 0, Actualizados: 1, Omitidos: 0, Errores: 0");
}

// With quoting on, the outer quotes go and a doubled one becomes a single one, but a quote in
// mid-field is kept. With it off, quotes are ordinary characters and are stored with the name.
// Only the chosen separator cuts, so "Agua;fria" is one field in a file with commas.
TEST_F(CsvImport, SeparatorsAndQuotingOptions) {
    DialogScript script;
    struct Case {
        QByteArray line;
        QString separator;
        bool quoted;
        QString stored;
    } cases[] = {
        {"8412345678901;\"Agua; sin gas\"", ";", true, "Agua; sin gas"},
        {"8412345678901,\"Agua, con gas\"", ",", true, "Agua, con gas"},
        {"8412345678901;\"Pantalla 15\"\"\"", ";", true, "Pantalla 15\""},
        {"8412345678901;Pantalla 17\" plana", ";", true, "Pantalla 17\" plana"},
        {"8412345678901;\"Agua\"", ";", false, "\"Agua\""},
        {"8412345678901,Agua;fria", ",", false, "Agua;fria"},
    };
    // These files have no titles, so header is false and the single line is data. The cases all
    // rename article 00001, each through a new window and file.
    for (const Case& c : cases) {
        Tfrmimportarpcsv* w = open(c.line + "\n", {"Cod.Barras", "Producto"}, c.separator, false, c.quoted);
        w->Comboprimary->setCurrentText("Cod.Barras");
        ASSERT_TRUE(w->BtnImportarClick());
        EXPECT_EQ(name("00001"), c.stored) << c.line.toStdString();
    }
}

TEST_F(CsvImport, BothEncodingsAndEveryDecimalForm) {
    DialogScript script;
    // The name has one accented letter, the euro sign and ñ, which are written with different
    // bytes in the two encodings.
    const QString euro = QString::fromUtf8("Café 5 € añejo");
    // The third name is written as two adjacent literals because a hex escape takes in the hex
    // digits that follow: \xF1 with "ejo" right behind it would swallow the e.
    struct Case {
        QByteArray bytes;
        const char* price;
        double value;
    } cases[] = {
        {euro.toUtf8(), "1.234,50", 1234.50},
        {"\xEF\xBB\xBF" + euro.toUtf8(), "1234.50", 1234.50},
        {QByteArray("Caf\xE9 5 \x80 a\xF1"
                    "ejo"),
         "1234,5", 1234.5},
    };
    for (const Case& c : cases) {
        // A byte order mark counts only at the very start of a file. It is therefore taken off the
        // name, where it fills the first three bytes, and put before the titles.
        QByteArray content = c.bytes.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        const QByteArray nameBytes = content.isEmpty() ? c.bytes : c.bytes.mid(3);
        content += "Id;Nombre;Precio\n00002;" + nameBytes + ";" + c.price + "\n";
        Tfrmimportarpcsv* w = open(content, {"Id", "Producto", "Precio"});
        // No key is chosen in this test: a new window looks articles up by Id.
        ASSERT_TRUE(w->BtnImportarClick());
        EXPECT_EQ(name("00002"), euro) << c.price;
        EXPECT_NEAR(number("select precio from complementog where id_complementog = '00002'"), c.value, 1e-9);
    }
}

// The bar code finds 00001, and the Id in the file, 00099, is then left aside. Writing it would
// change the id that stock and rate rows refer to.
TEST_F(CsvImport, KeysOfAFoundArticleAreNeverRewritten) {
    DialogScript script;
    Tfrmimportarpcsv* w =
        open("Id;Codigo;Nombre\n00099;8412345678901;Agua fresca\n", {"Id", "Cod.Barras", "Producto"});
    w->Comboprimary->setCurrentText("Cod.Barras");
    ASSERT_TRUE(w->BtnImportarClick());
    EXPECT_EQ(name("00001"), "Agua fresca");
    // Nor may the unused id lead to a second article.
    EXPECT_EQ(count("select count(*) from complementog where id_complementog = '00099'"), 0);
}

// The key chosen is Id, but no column is linked to it, so no line could be matched. The import
// stops before the first line instead of skipping them one by one.
TEST_F(CsvImport, WrongKeyColumnIsReportedAndNothingImported) {
    DialogScript script;
    Tfrmimportarpcsv* w = open("Codigo;Nombre\n8412345678901;Otro nombre\n", {"Cod.Barras", "Producto"});
    w->Comboprimary->setCurrentText("Id");
    EXPECT_FALSE(w->BtnImportarClick());
    EXPECT_TRUE(script.saw("Ningún campo del fichero está vinculado al campo clave"));
    EXPECT_EQ(name("00001"), "Agua");
}

TEST_F(CsvImport, SummaryNamesSkippedAndFailedLinesAndCreatesFamiliesOnce) {
    DialogScript script;
    Tfrmimportarpcsv* w = open("Id;Nombre;Categoria;Precio;Iva\n"
                               "00001;Agua;Refrescos;1;10\n"
                               "00077;Nuevo;Refrescos;2;10\n"
                               "00078;Malo;Refrescos;PVP;10\n"
                               "\n"
                               "00079;Guion;Mal-nombre;1;10\n",
                               {"Id", "Producto", "Categoría", "Precio", "%Imp."});
    ASSERT_TRUE(w->BtnImportarClick());
    // Without "add" the unknown ids are skipped, each named.
    EXPECT_EQ(w->result.updated, 1);
    // Besides the empty line these are 00077, 00078 and 00079. An unknown id is skipped before its
    // price or family matters, so "PVP" is not yet an error.
    EXPECT_EQ(w->result.skipped, 4);
    EXPECT_TRUE(w->memolog->toPlainText().contains("Línea 2: no existe ningún producto con Id \"00077\""))
        << w->memolog->toPlainText().toStdString();
    // The family comes from the line of 00001, the one article found.
    EXPECT_EQ(count("select count(*) from tipo_comg where tipo_comg = 'Refrescos'"), 1);

    w->checkadd->setChecked(true);
    ASSERT_TRUE(w->BtnImportarClick());
    // The totals start again with each import: this is 1 and not 2.
    EXPECT_EQ(w->result.updated, 1);
    EXPECT_EQ(w->result.created, 1);
    // Only the empty line is skipped now. The bad price and the refused family name count as
    // failed.
    EXPECT_EQ(w->result.skipped, 1);
    EXPECT_EQ(w->result.failed, 2);
    const QString log = w->memolog->toPlainText();
    EXPECT_TRUE(log.contains("Línea 3: \"PVP\" no es un número para Precio")) << log.toStdString();
    EXPECT_TRUE(log.contains("Línea 4: línea vacía")) << log.toStdString();
    EXPECT_TRUE(log.contains("Línea 5: no se pudo crear la categoría \"Mal-nombre\"")) << log.toStdString();
    EXPECT_EQ(name("00077"), "Nuevo");
    EXPECT_EQ(count("select count(*) from complementog where id_complementog in ('00078', '00079')"), 0);
    // The second import finds the family made by the first and uses it again.
    EXPECT_EQ(count("select count(*) from tipo_comg where tipo_comg = 'Refrescos'"), 1);
    EXPECT_EQ(shopScalar("select t.tipo_comg from complementog c join tipo_comg t on t.id_tipo_comg = "
                         "c.id_tipo_comg where c.id_complementog = '00077'")
                  .toString(),
              "Refrescos");
    // The new article has its stock rows, as every article saved by the article window.
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = '00077'"), 2);
}

// The same window is used for three attempts: without the right, without a warehouse, and with
// both. The employee changes in between, so the right has to be looked up at the import and not
// when the window opens.
TEST_F(CsvImport, StockNeedsTheRightAndIsRecordedAsACount) {
    DialogScript script;
    const QByteArray content = "Codigo;Stock\n8412345678901;12,5\n";
    employee(8); // may not change stock
    Tfrmimportarpcsv* w = open(content, {"Cod.Barras", "Stock"});
    w->Comboprimary->setCurrentText("Cod.Barras");
    w->checkstock->setChecked(true);
    w->comboalmacen->setCurrentText("Tienda");
    EXPECT_FALSE(w->BtnImportarClick());
    EXPECT_TRUE(script.saw("No tiene permiso para modificar el stock"));
    // The refused import leaves the quantity from SetUp.
    EXPECT_NEAR(
        number("select cantidad from almacen_complementg where id_complementog = '00001' and id_almacen = "
               "'01'"),
        4, 1e-9);

    employee(7);
    // The first entry of the list stands for no warehouse chosen.
    w->comboalmacen->setCurrentIndex(0);
    EXPECT_FALSE(w->BtnImportarClick());
    EXPECT_TRUE(script.saw("Elija el almacén"));

    w->comboalmacen->setCurrentText("Tienda");
    ASSERT_TRUE(w->BtnImportarClick());
    EXPECT_NEAR(
        number("select cantidad from almacen_complementg where id_complementog = '00001' and id_almacen = "
               "'01'"),
        12.5, 1e-9);
    // Only the chosen warehouse is counted; the other keeps its 0.
    EXPECT_NEAR(
        number("select cantidad from almacen_complementg where id_complementog = '00001' and id_almacen = "
               "'02'"),
        0, 1e-9);
    // The new quantity is backed by a count: one heading for the warehouse and one line for the
    // article.
    EXPECT_EQ(count("select count(*) from inventario where id_almacen = '01'"), 1);
    EXPECT_EQ(count("select count(*) from inventario_complementg where id_complementog = '00001'"), 1);
}

TEST_F(CsvImport, CancelledImportKeepsTheLinesDoneAndSaysHowFar) {
    DialogScript script;
    articlecsv::Options o;
    o.keyTitle = "Id";
    o.links = {"Id", "Producto", "Precio", "%Imp.", "Categoría"};
    o.addMissing = true;
    const QStringList content{"00010;Uno;1;10;Bebidas", "00011;Dos;1;10;Bebidas", "00012;Tres;1;10;Bebidas",
                              "00013;Cuatro;1;10;Bebidas"};
    QList<int> seen;
    const articlecsv::Result r =
        articlecsv::import(content, o, "es", [&](int line, const articlecsv::Result& sofar) {
            seen << sofar.created;
            return line < 1; // the user cancels while the second line is written
        });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.lastLine, 1);
    EXPECT_EQ(seen, (QList<int>{1, 2}));
    EXPECT_EQ(count("select count(*) from complementog where id_complementog in ('00010', '00011')"), 2);
    // The lines after the cancelled one are not begun.
    EXPECT_EQ(count("select count(*) from complementog where id_complementog in ('00012', '00013')"), 0);
}

TEST_F(CsvImport, ATextLongerThanItsColumnRefusesItsLineByNameAndAFullOneIsKeptWhole) {
    DialogScript script;
    // The name holds 100 characters, the family 250, the id 5; a face is one character.
    const QString full = QString(99, 'n') + QString::fromUcs4(U"\U0001F600");
    // Three lines are one character too long: a name of 101, a family of 251 and an id of 6. The
    // last name has exactly 100 characters but takes 101 units in a QString, where the face needs
    // two, so a check by size() would wrongly refuse it.
    const QString content = "Id;Nombre;Categoria;Precio;Iva\n"
                            "00080;" +
                            QString(101, 'n') +
                            ";Refrescos;1;10\n"
                            "00081;Bueno;" +
                            QString(251, 'f') +
                            ";1;10\n"
                            "000822;Largo;Refrescos;1;10\n"
                            "00083;" +
                            full + ";Refrescos;1;10\n";
    Tfrmimportarpcsv* w = open(content.toUtf8(), {"Id", "Producto", "Categoría", "Precio", "%Imp."});
    w->checkadd->setChecked(true);
    ASSERT_TRUE(w->BtnImportarClick());
    EXPECT_EQ(w->result.created, 1);
    EXPECT_EQ(w->result.failed, 3);
    const QString log = w->memolog->toPlainText();
    for (const char* said : {"Línea 1: el texto de Producto pasa de los 100 caracteres que admite",
                             "Línea 2: el texto de Categoría pasa de los 250 caracteres que admite",
                             "Línea 3: el texto de Id pasa de los 5 caracteres que admite"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(said))) << said << "\n" << log.toStdString();
    // The length is checked before writing, so the user reads the name of the field and not the
    // server's own error.
    EXPECT_FALSE(log.contains("Data too long")) << log.toStdString();
    // 00082 is what the id 000822 would become if it were cut to five characters.
    EXPECT_EQ(count("select count(*) from complementog where id_complementog in ('00080', '00081', '00082')"),
              0);
    // The family of a refused line must not be left behind without an article.
    EXPECT_EQ(count("select count(*) from tipo_comg where tipo_comg like 'fff%'"), 0);
    EXPECT_EQ(name("00083"), full);
}

TEST_F(CsvImport, AFamilyMadeByALineTheServerRefusedIsMadeAgainForTheNextLine) {
    DialogScript script;
    // The server refuses the first article, after its line made the family.
    shopExec(
        "create trigger refuse_bonito before insert on complementog for each row begin if "
        "new.id_complementog = '00020' then signal sqlstate '45000' set message_text = 'refused'; end if; "
        "end");
    // Both lines name a family that does not exist yet. The first makes it, and the refusal undoes
    // it along with the article, so its id must not be remembered for the second line.
    Tfrmimportarpcsv* w = open("Id;Nombre;Categoria;Precio;Iva\n"
                               "00020;Bonito;Conservas;1;10\n"
                               "00021;Atun;Conservas;2;10\n",
                               {"Id", "Producto", "Categoría", "Precio", "%Imp."});
    w->checkadd->setChecked(true);
    ASSERT_TRUE(w->BtnImportarClick());
    EXPECT_EQ(w->result.failed, 1);
    EXPECT_EQ(w->result.created, 1);
    // The join finds the article only if the family it points to is really there; with the id of
    // the undone family it would count 0.
    EXPECT_EQ(count("select count(*) from complementog c join tipo_comg t on t.id_tipo_comg = c.id_tipo_comg "
                    "where c.id_complementog = '00021' and t.tipo_comg = 'Conservas'"),
              1);
    EXPECT_EQ(count("select count(*) from tipo_comg where tipo_comg = 'Conservas'"), 1);
}

// The break inside the quotes belongs to the name, so the file holds two records after its titles.
// The break is stored as a single \n although the file has \r\n.
TEST_F(CsvImport, AQuotedFieldKeepsItsLineBreakInOneRecord) {
    DialogScript script;
    Tfrmimportarpcsv* w = open("Codigo;Nombre\n8412345678901;\"Agua\r\nde mar\"\n8400000000002;Vino tinto\n",
                               {"Cod.Barras", "Producto"}, ";", true, true);
    w->Comboprimary->setCurrentText("Cod.Barras");
    ASSERT_TRUE(w->BtnImportarClick());
    EXPECT_EQ(w->result.updated, 2);
    EXPECT_EQ(w->result.skipped + w->result.failed, 0) << w->memolog->toPlainText().toStdString();
    EXPECT_EQ(name("00001"), "Agua\nde mar");
    EXPECT_EQ(name("00002"), "Vino tinto");
    // lines needs the separator to know where a field begins. The quote before b opens its field
    // and protects the break, while the one in f"g stands in mid-field, so the record ends there
    // as usual.
    EXPECT_EQ(articlecsv::lines("a;\"b\nc\";d\ne;f\"g\nh", ';'),
              (QStringList{"a;\"b\nc\";d", "e;f\"g", "h"}));
}

TEST_F(CsvImport, AStockImportIsOneCountAndAnEmptyFileIsSaidToBeEmpty) {
    DialogScript script;
    // The same article twice ends at its later quantity.
    Tfrmimportarpcsv* w =
        open("Codigo;Stock\n8412345678901;12\n8400000000002;3\n8412345678901;7\n", {"Cod.Barras", "Stock"});
    w->Comboprimary->setCurrentText("Cod.Barras");
    w->checkstock->setChecked(true);
    w->comboalmacen->setCurrentText("Tienda");
    ASSERT_TRUE(w->BtnImportarClick());
    // The whole file makes one count, not one for each line.
    EXPECT_EQ(count("select count(*) from inventario"), 1);
    EXPECT_EQ(count("select count(distinct id_inventario) from inventario_complementg"), 1);
    // Three lines but two articles: the repeated one keeps a single row, whose 12 is replaced by
    // 7.
    EXPECT_EQ(count("select count(*) from inventario_complementg"), 2);
    EXPECT_NEAR(number("select cantidad from almacen_complementg where id_complementog = '00002' and "
                       "id_almacen = '01'"),
                3, 1e-9);
    EXPECT_NEAR(number("select cantidad from almacen_complementg where id_complementog = '00001' and "
                       "id_almacen = '01'"),
                7, 1e-9);
    EXPECT_NEAR(number("select cantidad from inventario_complementg where id_complementog = '00001'"), 7,
                1e-9);

    // Opening an empty file succeeds, since open() expects that; the refusal comes with the
    // import.
    Tfrmimportarpcsv* empty = open("", {});
    EXPECT_FALSE(empty->BtnImportarClick());
    EXPECT_TRUE(script.saw("El fichero está vacío"));
    // With no columns nothing is linked to the key either, so the empty file has to be noticed
    // before the links are checked.
    EXPECT_FALSE(script.saw("campo clave"));
}

// A long file goes in batches: another workstation sees a batch's lines only once it is
// kept whole, and a line the server refuses is named while every other line is kept.
TEST_F(CsvImport, ALongFileKeepsEveryLineButTheRefusedOneAndAnotherWorkstationSeesWholeBatches) {
    DialogScript script;
    // A connection of its own sees only what the import has committed, which is how the test tells
    // where a batch ends.
    SecondWorkstation other(shopName_, commonName_);
    articlecsv::Options o;
    o.keyTitle = "Id";
    o.links = {"Id", "Producto", "Precio", "%Imp.", "Categoría"};
    o.addMissing = true;
    QStringList content;
    // The ids are i + 100 in base 36, filled with zeros to the five characters an id holds: the
    // first is 0002s. There are no titles, so i is also the line number in the log.
    for (int i = 0; i < 450; ++i)
        content << QString("%1;Artículo %2;1;10;%3")
                       .arg(QString::number(i + 100, 36).rightJustified(5, QChar('0')))
                       .arg(i)
                       .arg(i == 300 ? "Mal-nombre" : "Bebidas"); // the family rules refuse a "-"
    QList<qlonglong> seenElsewhere;
    const articlecsv::Result r =
        articlecsv::import(content, o, "es", [&](int line, const articlecsv::Result&) {
            if (line == 10 || line == 310)
                seenElsewhere << other
                                     .scalar("select count(*) from complementog where complementog like "
                                             "'Artículo %'")
                                     .toLongLong();
            return true;
        });
    EXPECT_EQ(r.created, 449);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log[0].startsWith("Línea 300: no se pudo crear la categoría \"Mal-nombre\""))
        << r.log[0].toStdString();
    EXPECT_EQ(count("select count(*) from complementog where complementog like 'Artículo %'"), 449);
    EXPECT_EQ(count("select count(*) from complementog where complementog = 'Artículo 300'"), 0);
    // The neighbours of the refused line must be kept, although they were written around the same
    // time.
    EXPECT_EQ(count("select count(*) from complementog where complementog in ('Artículo 299', 'Artículo "
                    "301')"),
              2);
    EXPECT_EQ(count("select count(*) from tipo_comg where tipo_comg = 'Bebidas'"), 1);
    // While a batch is written its lines are not there for others; those of the batches before are.
    ASSERT_EQ(seenElsewhere.size(), 2);
    EXPECT_LT(seenElsewhere[0], 11);
    EXPECT_LT(seenElsewhere[1], 311);
    EXPECT_GT(seenElsewhere[1], 0);
}

// The rows an import leaves: articles, their stock and rate rows, families, the count
// and the web shop's queue (the times of writing apart).
class CsvImportWays : public CsvImport {
  protected:
    // Both ways of importing are compared over these tables, and keep, restore and dump run
    // through the same list. A table an import writes but that is not named here would go
    // unchecked and keep its rows between the two runs.
    static constexpr const char* tables[] = {
        "complementog", "almacen_complementg",    "comg_tarifa",    "tipo_comg",
        "inventario",   "inventario_complementg", "opencart_remove"};
    // Generated columns are left out because an insert cannot give them a value. Backquotes let a
    // column have a name that is also an SQL word.
    QStringList columns(const QString& table) {
        QStringList out;
        QSqlQuery q = db::run(shop(),
                              "select column_name from information_schema.columns where table_schema = "
                              "database() and table_name = ? and extra not like '%GENERATED%' order by "
                              "ordinal_position",
                              {table});
        while (q.next())
            out << "`" + q.value(0).toString() + "`";
        return out;
    }
    // "create table like" takes over the structure without the rows, so a second statement brings
    // them in. Triggers do not come along, so the refusing one stays on complementog only.
    void keep() {
        for (const char* t : tables) {
            const QString cols = columns(t).join(",");
            shopExec(QString("create table kept_%1 like %1").arg(t));
            shopExec(QString("insert into kept_%1 (%2) select %2 from %1").arg(t, cols));
        }
    }
    void restore() {
        for (const char* t : tables) {
            const QString cols = columns(t).join(",");
            shopExec(QString("delete from %1").arg(t));
            shopExec(QString("insert into %1 (%2) select %2 from kept_%1").arg(t, cols));
        }
        // The dataset may still hold families from the first import, with ids that are no longer
        // in the table.
        ModHotel->tipo_comg->refresh();
    }
    QStringList dump() {
        QStringList rows;
        for (const char* t : tables) {
            QStringList cols = columns(t);
            // The two imports run at different moments, so these columns would differ even when
            // the rows are right.
            for (const char* when : {"`date_mod`", "`date_sinc`", "`hora`"})
                cols.removeAll(when);
            QSqlQuery q = db::run(shop(), QString("select %1 from %2").arg(cols.join(","), t));
            while (q.next()) {
                // The table's name leads the row, so equal values from different tables are not
                // taken for one another. A null is spelled out to tell it from an empty text.
                QStringList values{t};
                for (int c = 0; c < cols.size(); ++c)
                    values << (q.value(c).isNull() ? "NULL" : q.value(c).toString());
                rows << values.join("|");
            }
        }
        // A select without an order promises none, so the rows are sorted before being compared.
        rows.sort();
        return rows;
    }
    // The server counts the statements of this one session, so the number must be read on the
    // connection that imports. The reading is itself a statement and adds to the difference
    // between two calls.
    qlonglong statements() {
        return db::scalar(ModHotel->zeltahotel(),
                          "select variable_value from information_schema.session_status "
                          "where variable_name = 'QUESTIONS'")
            .toLongLong();
    }
};

// Imports one file in batches and then again line by line from the same starting rows, and expects
// equal rows, totals and log. The file mixes new articles with found, repeated and faulty ones.
TEST_F(CsvImportWays, ABatchWritesTheRowsTheLinesWriteOneByOne) {
    DialogScript script;
    article("00003", "Cava", 7, 21, "0002", {2, 0}, "codbarras = '8400000000003', sincopencart = 'N'");
    shopExec("insert into tarifa (id_tarifa, nombre, autoreduce) values ('01', 'Terraza', 'Y'), ('02', "
             "'Noche', 'N')");
    // Rate prices of their own: the one of a rate that lowers its prices follows a lower price.
    shopExec("insert into comg_tarifa (id_tipo_comg, pvptarifa, id_complementog, activo, id_tarifa) values "
             "('0001', 5, '00001', 1, '01'), ('0001', 5, '00001', 1, '02')");
    shopExec("insert into opencart (activo, token) values ('Y', 'abc')");
    // Closed after the insert, so that the shop's settings are not taken from what was read before
    // it.
    ModHotel->opencart->close();
    // The server refuses one new article, after its batch has written others.
    shopExec(
        "create trigger refuse_line before insert on complementog for each row begin if "
        "new.id_complementog = '0R300' then signal sqlstate '45000' set message_text = 'refused'; end if; "
        "end");
    QStringList content{"Id;Codigo;Nombre;Categoria;Precio;Iva;Stock"};
    // The titles are entry 0, so i is also the line number. For i = 1 the line has id 000RT, bar
    // code 7700000000001, Familia 1, price 2,25, tax 10 and stock 1. These ids take up at most
    // three places after the zeros, so none of them is 0R300.
    for (int i = 1; i <= 450; ++i) {
        const QString id =
            i == 300 ? "0R300" : QString::number(1000 + i, 36).toUpper().rightJustified(5, '0');
        QString line = QString("%1;77%2;Nuevo %3;Familia %4;%5,25;%6;%7")
                           .arg(id)
                           .arg(i, 11, 10, QChar('0'))
                           .arg(i)
                           .arg(i % 7)
                           .arg(i % 9 + 1)
                           .arg(i % 2 ? 10 : 21)
                           .arg(i % 5);
        if (i == 5) line = "00099;8412345678901;Agua con gas;Bebidas;0,40;10;9";   // found: keeps its id
        if (i == 6) line = "00098;8400000000002;Vino rosado;Vinos rosados;6;21;2"; // a new family
        if (i == 7) line = "00097;8400000000003;Cava brut;;8;21;1";                // keeps its family
        if (i == 8) line = "00092;8400000000002 ;Vino de aguja;;6,5;21;4";         // the same, as compared
        if (i == 10) line = "00096;7700000000010;Malo;Bebidas;PVP;10;1";           // not a number
        if (i == 11) line.clear();                                                 // an empty line
        if (i == 12) line = "00095;;Sin codigo;Bebidas;1;10;1";                    // no key
        if (i == 20) line = "00094;8412345678901;Agua de nuevo;Bebidas;0,45;10;3"; // found again
        if (i == 420) line = "00093;7700000000421;Guion;Mal-nombre;1;10;1";        // a family refused
        content << line;
    }
    articlecsv::Options o = barcodeImport();

    // Kept before the first import, so that restore can give the second one the same start.
    keep();
    const qlonglong before = statements();
    qlonglong firstBatch = -1;
    const articlecsv::Result batched =
        articlecsv::import(content, o, "es", [&](int line, const articlecsv::Result&) {
            if (line == 19) firstBatch = statements() - before;
            return true;
        });
    const QStringList rowsBatched = dump();
    // The first 19 lines (cut where a line names an article of its batch again) went as
    // two batches, families and count included: written one by one they take some 25 each.
    EXPECT_GT(firstBatch, 0);
    // The limit is 95 statements for 19 lines; singly, at about 25 each, they would take some 475.
    EXPECT_LT(firstBatch, 19 * 5);

    restore();
    // One line to a batch is the plain way the batches are measured against.
    o.batchLines = 1;
    const articlecsv::Result oneByOne = articlecsv::import(content, o, "es");
    const QStringList rowsOneByOne = dump();

    EXPECT_EQ(batched.created, oneByOne.created);
    EXPECT_EQ(batched.updated, oneByOne.updated);
    EXPECT_EQ(batched.skipped, oneByOne.skipped);
    EXPECT_EQ(batched.failed, oneByOne.failed);
    EXPECT_EQ(batched.log, oneByOne.log);
    EXPECT_EQ(oneByOne.updated, 5);
    EXPECT_EQ(oneByOne.failed, 4) << oneByOne.log.join("\n").toStdString();
    EXPECT_EQ(oneByOne.skipped, 1);
    EXPECT_EQ(oneByOne.created, 440);
    EXPECT_TRUE(batched.log.join("\n").contains("Línea 300: ")) << batched.log.join("\n").toStdString();
    // The sizes must agree before the loop reads both lists by the same index. Comparing row by
    // row then shows which row differs.
    ASSERT_EQ(rowsBatched.size(), rowsOneByOne.size());
    for (int r = 0; r < rowsBatched.size(); ++r)
        EXPECT_EQ(rowsBatched[r], rowsOneByOne[r]);
    // What both wrote, as a user sees it.
    EXPECT_EQ(name("00001"), "Agua de nuevo");
    EXPECT_EQ(name("00002"), "Vino de aguja");
    EXPECT_NEAR(number("select cantidad from almacen_complementg where id_complementog = '00001' and "
                       "id_almacen = '01'"),
                3, 1e-9);
    // Rate 01 lowers its prices: the article now costs 0.45 plus 10 % tax, about 0.50, so its 5
    // has to come down. Rate 02 does not, and keeps its 5.
    EXPECT_LT(
        number("select pvptarifa from comg_tarifa where id_complementog = '00001' and id_tarifa = '01'"), 1);
    EXPECT_NEAR(
        number("select pvptarifa from comg_tarifa where id_complementog = '00001' and id_tarifa = '02'"), 5,
        1e-9);
    EXPECT_EQ(count("select count(*) from opencart_remove where tipo = 'PRO' and item = '00003'"), 1);
    EXPECT_EQ(count("select count(*) from tipo_comg where tipo_comg = 'Vinos rosados'"), 1);
    EXPECT_EQ(count("select count(*) from complementog where id_complementog = '0R300'"), 0);
    // restore removed the count of the first import, so this is the one of the second.
    EXPECT_EQ(count("select count(*) from inventario"), 1);
}

// A batch reads its articles when it is written: what another workstation changed in
// one of them while an earlier batch was being written stays, beside the file's values.
TEST_F(CsvImport, ABatchWritesOverWhatAnotherWorkstationChangedMeanwhile) {
    DialogScript script;
    SecondWorkstation other(shopName_, commonName_);
    articlecsv::Options o;
    o.keyTitle = "Cod.Barras";
    // Producto is not among the links, so the file has nothing to say about the name and must
    // leave it alone.
    o.links = {"Id", "Cod.Barras", "Categoría", "Precio", "%Imp."};
    o.addMissing = true;
    QStringList content;
    for (int i = 0; i < 230; ++i)
        content << QString("%1;77%2;Bebidas;1;10")
                       .arg(QString::number(i + 100, 36).rightJustified(5, '0'))
                       .arg(i);
    content << "00099;8400000000002;Vinos tintos;9;21";
    // The change is made on another connection while the import is running. Had the article been
    // read at the start and written back whole, the old name and cost would return.
    const articlecsv::Result r =
        articlecsv::import(content, o, "es", [&](int line, const articlecsv::Result&) {
            if (line == 10)
                other.exec(
                    "update complementog set complementog = 'Vino de la casa', precio_compra = 3 where "
                    "id_complementog = '00002'");
            return true;
        });
    EXPECT_EQ(r.created, 230);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(name("00002"), "Vino de la casa");
    EXPECT_NEAR(number("select precio_compra from complementog where id_complementog = '00002'"), 3, 1e-9);
    // The price is linked, so here the file's 9 wins.
    EXPECT_NEAR(number("select precio from complementog where id_complementog = '00002'"), 9, 1e-9);
    EXPECT_EQ(shopScalar("select t.tipo_comg from complementog c join tipo_comg t on t.id_tipo_comg = "
                         "c.id_tipo_comg where c.id_complementog = '00002'")
                  .toString(),
              "Vinos tintos");
    // Its stock rows follow the name it has now and the family of the file.
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = '00002' and "
                    "complementog = 'Vino de la casa' and id_tipo_comg = '0003'"),
              2);
}
