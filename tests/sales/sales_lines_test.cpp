#include "db/dberror.h"
#include "sales/scaletickets.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/planaudit.h"
#include "widgets/unitnotfound.h"

#include <QKeyEvent>
#include <QTest>

class SaleLines : public SalesTest {};

// Follows one article through three scans, with one unit of stock gone after the first and five
// after the last.
TEST_F(SaleLines, ABarCodeWritesTheLineTakesTheStockAndStampsTheArticle) {
    TFrmVentas& w = open();
    scan("8410001");
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].linea, 1);
    EXPECT_EQ(l[0].articulo, "00001");
    EXPECT_DOUBLE_EQ(l[0].cantidad, 1);
    EXPECT_DOUBLE_EQ(l[0].precio, 10);
    EXPECT_DOUBLE_EQ(l[0].pvptiquet, 12.10);
    EXPECT_DOUBLE_EQ(l[0].avgiva, 21);
    EXPECT_DOUBLE_EQ(l[0].total, 12.10);
    EXPECT_DOUBLE_EQ(l[0].impuesto2,
                     0); // the customer pays no second tax, and the totals still count the line
    // Read directly, because these columns are not compared through lines(): warehouse, purchase
    // price, family and the other values copied from the article and the till.
    QSqlQuery q =
        db::run(shop(), "select id_almacen, destino, precio_compra, id_empresa, id_centro, complementog, "
                        "id_tipo_comg, bloque_cocina, descuento, cocina from ventadir_comg");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "01");
    EXPECT_EQ(q.value(1).toString(), "V");
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 6);
    EXPECT_EQ(q.value(3).toString(), "001");
    EXPECT_EQ(q.value(4).toString(), "01");
    EXPECT_EQ(q.value(5).toString(), "Agua mineral");
    EXPECT_EQ(q.value(6).toString(), "0001");
    EXPECT_EQ(q.value(7).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 0);
    EXPECT_DOUBLE_EQ(q.value(9).toDouble(), 0);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 9);
    EXPECT_TRUE(stamped("00001"));
    // The stamp must touch the sold article alone.
    EXPECT_FALSE(stamped("00002"));
    EXPECT_TRUE(w.EditBarras->text().isEmpty());
    EXPECT_EQ(w.Edit2->text(), "12.10");
    EXPECT_EQ(w.QLineas->recordCount(), 1);

    // Without merging the same article makes a second line.
    scan("8410001");
    EXPECT_EQ(lines(saleId()).size(), 2);

    // Merging: the first plain line of the article grows; the line total follows its quantity.
    w.checkincremento->setChecked(true);
    // Ticking the box saves the choice at once, without closing the screen.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "checkincremento", ""), "S");
    w.sale.setPendingQuantity("3");
    scan("8410001");
    l = lines(saleId());
    ASSERT_EQ(l.size(), 2);
    // The pending 3 is added to the first line's 1, and its total becomes 4 x 12.10 = 48.40. The
    // second line keeps 1, so the sale is 5 x 12.10 = 60.50 and the stock 10 - 5 = 5.
    EXPECT_DOUBLE_EQ(l[0].cantidad, 4);
    EXPECT_NEAR(l[0].total, 48.40, 1e-9);
    EXPECT_DOUBLE_EQ(l[1].cantidad, 1);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 5);
    EXPECT_EQ(w.Edit2->text(), "60.50");
    // The pending quantity is used up by the line; otherwise the next article would also be sold
    // three times.
    EXPECT_TRUE(w.Edit1->text().isEmpty());
}

TEST_F(SaleLines, APendingQuantityIsTheLinesAndANegativeOnePutsStockBack) {
    TFrmVentas& w = open();
    // The stock column runs on from case to case: 10 - 3 = 7, - 1 = 6, + 2 = 8, - 0.5 = 7.5. The
    // cases therefore depend on their order.
    const std::tuple<const char*, QString, double, double, double> cases[] = {
        // what, pending quantity, line quantity, line total, stock left of 10
        {"three units", "3", 3, 13.20, 7},
        {"none: one", "", 1, 4.40, 6},
        {"minus two", "-2", -2, -8.80, 8},
        {"a half", "0.5", 0.5, 2.20, 7.5},
    };
    // Holds the number of lines written so far, which is also the index of the next one.
    int line = 0;
    for (auto [what, pending, quantity, total, left] : cases) {
        w.sale.setPendingQuantity(pending);
        w.PonerLineas("00003", 0);
        QList<Line> l = lines(saleId());
        ASSERT_EQ(l.size(), line + 1) << what;
        EXPECT_DOUBLE_EQ(l[line].cantidad, quantity) << what;
        EXPECT_NEAR(l[line].total, total, 1e-9) << what;
        EXPECT_DOUBLE_EQ(stockOf("00003"), left) << what;
        ++line;
    }
    // A lone sign or separator is no quantity: nothing is added and the field turns red.
    for (const char* lone : {"-", ",", "-,"}) {
        // These texts are the start of a number on the pad, so they can be left there when an
        // article is chosen.
        w.sale.setPendingQuantity(lone);
        w.PonerLineas("00003", 0);
        EXPECT_EQ(lines(saleId()).size(), line) << lone;
        EXPECT_TRUE(w.Edit1->styleSheet().contains("background: #c00000")) << lone;
    }
}

// The last rate that has a price for the article wins, in the order screen, table, customer type.
// A rate that is missing, or that has no price for this article, leaves the earlier price
// standing.
TEST_F(SaleLines, TheCustomerTypesRateWinsOverTheTablesAndTheScreens) {
    shopExec(
        "insert into tarifa (id_tarifa, nombre) values ('2', 'Terraza'), ('3', 'Salón'), ('4', 'Socios'), "
        "('5', 'Sin precios')");
    shopExec("insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) values ('2', '00002', 2.20), "
             "('3', '00002', 3.30), ('4', '00002', 4.40)");
    shopExec("insert into mesa (num_mesa, descripcion, id_tarifa) values ('05', 'Mesa 5', '3'), "
             "('06', 'Mesa 6', '5'), ('07', 'Mesa 7', '')");
    // Gives table "00" a rate, so that pricing as no table differs from the article's own 1.32.
    shopExec("update mesa set id_tarifa = '2' where num_mesa = '00'");
    shopExec(
        "insert into tipo_cliente (id_tipo_cliente, tipo_cliente, id_tarifa) values ('11', 'Socio', '4'), "
        "('12', 'Sin tarifa', null)");
    shopExec(
        "insert into cliente (dni, nombre, id_tipo_cliente, sujetoimp2) values ('111A', 'Socio', '11', 'Y'), "
        "('222B', 'Otro', '12', 'N')");
    struct Case {
        const char* what;
        QString rate, table, dni;
        double gross;
        double secondTax;
    };
    // Table "00" carries rate 2 here, so "no table" already prices at 2.20.
    const Case cases[] = {
        {"article price", "Default", "07", "", 1.32, 0},
        {"screen rate", "2 - Terraza", "07", "", 2.20, 0},
        {"table rate over the screen's", "2 - Terraza", "05", "", 3.30, 0},
        {"a rate without the article's price leaves the screen's", "2 - Terraza", "06", "", 2.20, 0},
        {"the bar prices as no table", "Default", "BARRA", "", 2.20, 0},
        {"customer type over both", "2 - Terraza", "05", "111A", 4.40, 1.5},
        {"a customer type without a rate leaves the table's", "Default", "05", "222B", 3.30, 0},
    };
    TFrmVentas& w = open();
    int line = 0;
    for (const Case& c : cases) {
        w.sale.setRate(c.rate);
        w.sale.setMesa(c.table);
        // The customer is set by SQL after the screen opened, so the price can follow it only if
        // it is looked up when the line is written.
        shopExec("update ventadirecta set dni = ? where id_venta = ?", {c.dni, saleId()});
        w.PonerLineas("00002", 0);
        QList<Line> l = lines(saleId());
        ASSERT_EQ(l.size(), line + 1) << c.what;
        EXPECT_NEAR(l[line].pvptiquet, c.gross, 1e-9) << c.what;
        // The rate holds a price with VAT, and the net is worked back from it: 4.40 / 1.10 = 4.00.
        // The second tax is charged only to the customer marked with 'Y'.
        EXPECT_NEAR(l[line].precio, c.gross / 1.10, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(l[line].impuesto2, c.secondTax) << c.what;
        ++line;
    }
}

// The check adds up the warehouses, 0.5 + 0.25 = 0.75, so one unit is refused and 0.75 is
// accepted. The quantity is then taken from the till's own warehouse alone, which ends at 0.5 -
// 0.75 = -0.25.
TEST_F(SaleLines, WithoutEnoughStockTheSaleRefusesAndWritesNothing) {
    settings().WriteString("CONFIGURACION", "ventasinstock", "N");
    shopExec("update almacen_complementg set cantidad = 0.5 where id_complementog = '00001'");
    stock("00001", 0, 0.25, "02"); // every warehouse counts
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    EXPECT_TRUE(dialogs_->saw("No hay suficiente stock"));
    EXPECT_EQ(lines(saleId()).size(), 0);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 0.5);
    // A refused article must not be stamped either, as nothing about it changed.
    EXPECT_FALSE(stamped("00001"));

    // What there is may be sold.
    w.sale.setPendingQuantity("0.75");
    w.PonerLineas("00001", 0);
    EXPECT_EQ(lines(saleId()).size(), 1);
    EXPECT_DOUBLE_EQ(stockOf("00001"), -0.25);
}

// One scanned text is tried as several kinds of code. The labels here match by their beginning:
// "00001999" starts with the id 00001, and "CF2" with an internal code.
TEST_F(SaleLines, CodesAreArticlesVariationsOrWeightLabelsAndTheRestIsNotFound) {
    shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, color, talla) values "
             "(21, '00003', '7700021', 'T', 'Rojo', 'XL')");
    shopExec(
        "insert into complementog (id_empresa, id_centro, id_complementog, complementog, pvp, precio, "
        "avgiva, "
        "codbarras, cafeteria) values ('001', '01', '00009', 'Fuera de la caja', 1, 1, 0, '8410009', 'N')");
    struct Case {
        const char* what;
        QString code;
        QString article; // empty: not found
        int variation;
        double quantity;
    };
    const Case cases[] = {
        {"article bar code", "8410002", "00002", 0, 1},
        {"variation bar code", "7700021", "00003", 21, 1},
        {"weight label by article id", "00001999", "00001", 0, 1},
        {"weight label by internal code", "CF2", "00002", 0, 1},
        {"an article not sold at the till", "8410009", "", 0, 0},
        {"a quote in the code is only text", "00'1\"", "", 0, 0},
        {"unknown", "999999999", "", 0, 0},
    };
    TFrmVentas& w = open();
    int line = 0;
    for (const Case& c : cases) {
        dialogs_->seen.clear();
        scan(c.code);
        QList<Line> l = lines(saleId());
        if (c.article.isEmpty()) {
            EXPECT_EQ(l.size(), line) << c.what;
            // The order is part of the check: first the alert, then the not-found window. At least
            // two entries are needed before both are read.
            ASSERT_GE(dialogs_->seen.size(), 2) << c.what;
            EXPECT_EQ(dialogs_->seen[0].kind, dialogs::Kind::Alert) << c.what;
            EXPECT_EQ(dialogs_->seen[0].text, "Producto no encontrado") << c.what;
            EXPECT_EQ(dialogs_->seen[1].dialogName, "frmnotfound") << c.what;
            EXPECT_EQ(w.EditBarras->text(), c.code) << c.what;
            // The code stays in the field but selected, so the next scan types over it instead of
            // adding to it.
            EXPECT_EQ(w.EditBarras->selectedText(), c.code) << c.what;
            continue;
        }
        ASSERT_EQ(l.size(), line + 1) << c.what;
        EXPECT_EQ(l[line].articulo, c.article) << c.what;
        EXPECT_EQ(l[line].variacion, c.variation) << c.what;
        EXPECT_DOUBLE_EQ(l[line].cantidad, c.quantity) << c.what;
        ++line;
    }
    // The variation's line carries its description and takes that variation's stock.
    EXPECT_EQ(lines(saleId())[1].observaciones, "-Rojo-XL");
    EXPECT_DOUBLE_EQ(stockOf("00003", 21), -1);

    // The notice speaks the workstation's language; the pending quantity is dropped.
    for (auto [language, text] :
         {std::pair{"en", "No item found"}, std::pair{"nl", "Geen product gevonden"}}) {
        settings().WriteString("CONFIGURACION", "idioma", language);
        dialogs_->seen.clear();
        w.sale.setPendingQuantity("4");
        scan("000000000");
        EXPECT_TRUE(dialogs_->saw(text)) << language;
        // A quantity meant for the unknown article must not fall on the next one scanned.
        EXPECT_TRUE(w.Edit1->text().isEmpty()) << language;
    }
}

// With "Preguntar cantidad" ticked, an unknown code is said at once, before any quantity is
// asked; a known one asks its quantity and rings it up.
TEST_F(SaleLines, WithTheQuantityAskedAnUnknownCodeIsSaidBeforeAnyQuantity) {
    shopExec(
        "insert into complementog (id_empresa, id_centro, id_complementog, complementog, pvp, precio, "
        "avgiva, codbarras, cafeteria) values ('001', '01', '00009', 'Fuera de la caja', 1, 1, 0, '8410009', "
        "'N')");
    TFrmVentas& w = open();
    w.checkcant1->setChecked(true);
    for (const char* code : {"999999999", "8410009"}) {
        dialogs_->seen.clear();
        w.EditBarras->setText(code);
        w.EditBarrasEnter();
        ASSERT_GE(dialogs_->seen.size(), 1) << code;
        EXPECT_EQ(dialogs_->seen[0].kind, dialogs::Kind::Alert) << code;
        EXPECT_EQ(dialogs_->seen[0].text, "Producto no encontrado") << code;
        for (const auto& seen : dialogs_->seen)
            EXPECT_TRUE(seen.kind != dialogs::Kind::Modal || seen.dialogName == "frmnotfound")
                << code << ": " << seen.dialogName.toStdString();
        EXPECT_TRUE(lines(saleId()).isEmpty()) << code;
    }
    for (const char* code : {"8410002", "7700021", "00001999"}) {
        if (QString(code) == "7700021")
            shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, color, talla) values "
                     "(21, '00003', '7700021', 'T', 'Rojo', 'XL')");
        dialogs_->seen.clear();
        dialogs_->modal([&w](QDialog*) {
            w.sale.setPendingQuantity("3");
            return int(QDialog::Accepted);
        });
        w.EditBarras->setText(code);
        w.EditBarrasEnter();
        EXPECT_EQ(dialogs_->pending(), 0) << code << ": the quantity was asked";
        ASSERT_FALSE(lines(saleId()).isEmpty()) << code;
        EXPECT_DOUBLE_EQ(lines(saleId()).last().cantidad, 3) << code;
    }
}

TEST_F(SaleLines, AWeightLabelGivesTheArticleAndItsWeight) {
    // 2 | 00001 | 0 | 01 | 250 | 5 : the article code at 2-6, kilos at 8-9, grams at 10-12.
    for (auto [name, value] :
         {std::pair{"icodigo", "2"}, std::pair{"longcodigo", "5"}, std::pair{"ipesoini", "8"},
          std::pair{"ipesofin", "9"}, std::pair{"ipesodini", "10"}, std::pair{"ipesodfin", "12"}})
        settings().WriteString("CONFIGURACION", name, value);
    open();
    scan("2000010012505");
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].articulo, "00001");
    EXPECT_DOUBLE_EQ(l[0].cantidad, 1.25);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 8.75);
}

// The keypad opens after the line has been written, with that line current, so that the price
// typed goes to it and not to the line before.
TEST_F(SaleLines, AFreeArticleAsksItsPriceOnTheKeypad) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    int currentLine = 0;
    // Noted while the keypad is open, because afterwards it could no longer be told which line was
    // current at that moment.
    expectKeypad([&](QDialog*) { currentLine = w.QLineas->integer("id_linea"); });
    w.PonerLineas("00004", 0);
    ASSERT_EQ(keypads, QStringList{"B"});
    EXPECT_EQ(currentLine, 2);
    EXPECT_EQ(dialogs_->seen.last().dialogName, "FrmTeclado");

    // Free components added by the combination chooser are not asked for.
    keypads.clear();
    // With this flag off the line is still written, the third of the sale, but no keypad appears.
    w.sale.pedirprecio = false;
    w.PonerLineas("00004", 0);
    EXPECT_TRUE(keypads.isEmpty());
    EXPECT_EQ(lines(saleId()).size(), 3);
}

// A pack is one line of the sale, yet it takes stock from itself and from its components. Two
// menus take 2 of 00010, 2 x 1 of 00002 and 2 x 2 of 00003, which leaves 3, 8 and 6.
TEST_F(SaleLines, APackMovesItsComponentsAndAPackCycleWritesNothing) {
    article("00010", "Menú", "0002", 9, 9.90, 10, 0, "8410010", "");
    shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values ('00010', '00002', 1), "
             "('00010', '00003', 2)");
    stock("00010", 0, 5);
    TFrmVentas& w = open();
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00010", 0);
    EXPECT_EQ(lines(saleId()).size(), 1);
    EXPECT_DOUBLE_EQ(stockOf("00010"), 3);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 8);
    EXPECT_DOUBLE_EQ(stockOf("00003"), 6);

    // The menu is put inside one of its own components: the pack contains itself.
    shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values ('00003', '00010', 1)");
    dialogs_->seen.clear();
    w.PonerLineas("00010", 0);
    // The message spells out the path that leads back to the start. The checks below show that
    // nothing stays half done: stock, line count and the total of 2 x 9.90 = 19.80 are as before
    // the attempt.
    EXPECT_TRUE(dialogs_->saw("00010 > 00003 > 00010"));
    EXPECT_EQ(lines(saleId()).size(), 1);
    EXPECT_EQ(w.QLineas->recordCount(), 1);
    EXPECT_DOUBLE_EQ(stockOf("00010"), 3);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 8);
    EXPECT_DOUBLE_EQ(stockOf("00003"), 6);
    EXPECT_EQ(w.Edit2->text(), "19.80");
}

namespace {

// The scale system's file as a list of rows: NUME, CODE, WEIGHT, UNIT, ITEM, NUMLIN.
class FakeScale : public ScaleTickets {
  public:
    struct Row {
        QString nume, code, weight, unit, item;
        double order;
    };
    static inline QList<Row> rows;
    static inline QStringList asked;
    static inline bool opens = true;

    bool open(const QString&, QString* error) override {
        if (!opens && error) *error = "cannot open";
        return opens;
    }
    // Compares with sameNumber rather than as text, so that the label's "00123" matches the stored
    // "123". The result is sorted by line number, since the rows may lie in the file in another
    // order.
    QList<Line> ticket(const QString& number) override {
        asked << number;
        QList<Line> out;
        for (const Row& r : rows)
            if (sameNumber(r.nume, number)) out << Line{r.code, r.weight, r.unit, r.item, r.order};
        std::sort(out.begin(), out.end(), [](const Line& a, const Line& b) { return a.order < b.order; });
        return out;
    }
};

} // namespace

TEST_F(SaleLines, AScaleSystemTicketAddsEachOfItsLines) {
    settings().WriteString("CONFIGURACION", "hydracheck", "S");
    settings().WriteString("CONFIGURACION", "hydrapath", "/tmp/balanza.mdb");
    article("00012", "Queso al peso", "0002", 10, 11, 10, 5, "", "");
    FakeScale::rows = {{"123", "00003", "0", "2", "Bocadillo", 3},
                       {"123", "12", "0.750", "0", "Queso", 1},
                       {"123", "4444", "1", "0", "Jamón ibérico", 2},
                       {"999", "00001", "1", "0", "Otro ticket", 1}};
    FakeScale::asked.clear();
    ScaleTickets::factory = [] { return std::make_unique<FakeScale>(); };
    TFrmVentas& w = open();
    ASSERT_NE(w.hydraconn, nullptr);
    scan("2400123000000"); // the ticket number is at positions 3 to 7
    ScaleTickets::factory = {};
    EXPECT_EQ(FakeScale::asked, QStringList{"00123"});
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].articulo, "00012"); // "12" is found as "00012"
    EXPECT_DOUBLE_EQ(l[0].cantidad, 0.75);
    EXPECT_EQ(l[1].articulo, "00003"); // no weight: its units
    EXPECT_DOUBLE_EQ(l[1].cantidad, 2);
    EXPECT_TRUE(
        dialogs_->saw("ALERTA: El producto Jamón ibérico no ha sido encontrado en la base de datos de Vek"));
    EXPECT_TRUE(w.EditBarras->text().isEmpty());

    // Ten characters or fewer never reach the scale system.
    FakeScale::asked.clear();
    scan("2400123000");
    EXPECT_TRUE(FakeScale::asked.isEmpty());
    EXPECT_TRUE(dialogs_->saw("Producto no encontrado"));
}

// A scale that cannot be reached must not stop the till. The connection stays null and ordinary
// bar codes go on working.
TEST_F(SaleLines, AScaleSystemFileThatCannotBeOpenedIsSaidAndTheScreenGoesOn) {
    settings().WriteString("CONFIGURACION", "hydracheck", "S");
    settings().WriteString("CONFIGURACION", "hydrapath", programDir() + "/no-such-file.mdb");
    TFrmVentas& w = open(); // the real reader of Access files
    EXPECT_TRUE(dialogs_->saw("Error conectando con balanza Hydra"));
    EXPECT_EQ(w.hydraconn, nullptr);
    scan("8410001");
    EXPECT_EQ(lines(saleId()).size(), 1);
}

// The fields of the search are tried one by one, then the way from a found article to a line. The
// rows inserted first give one article a size and a description and another a coloured variation,
// so that each field has something to find.
TEST_F(SaleLines, TheManualSearchFindsByEveryFieldAndAddsTheCurrentArticle) {
    shopExec("insert into tallas (id_talla, nombre) values ('01', 'Grande')");
    shopExec("insert into colores (id_color, nombre) values ('01', 'Azul')");
    shopExec(
        "update complementog set id_talla = '01', descripcion = 'Con 100% de zumo' where id_complementog = "
        "'00001'");
    shopExec("insert into variaciones (id_complementog, id_color) values ('00003', '01')");
    TFrmVentas& w = open();
    struct Case {
        const char* what;
        // A pointer to member lets one loop fill a different field in each case.
        QLineEdit* TFrmVentas::*field;
        QString text;
        QStringList found; // in name order
    };
    const Case cases[] = {
        {"a word of the name", &TFrmVentas::EditProducto, "con", {"Café con leche"}},
        {"every word, in any order", &TFrmVentas::EditProducto, "leche café", {"Café con leche"}},
        {"the family's name", &TFrmVentas::editcategoria, "comid", {"Bocadillo de jamón", "Tapa del día"}},
        {"the id", &TFrmVentas::editid, "0003", {"Bocadillo de jamón"}},
        {"the internal code", &TFrmVentas::editidinterno, "TD", {"Tapa del día"}},
        {"the article's size", &TFrmVentas::edittalla, "grand", {"Agua mineral"}},
        {"a variation's colour", &TFrmVentas::editcolor, "azu", {"Bocadillo de jamón"}},
        {"a percent sign is only a percent sign", &TFrmVentas::editdescripcion, "100%", {"Agua mineral"}},
        {"an underscore is only an underscore", &TFrmVentas::editdescripcion, "10_", {}},
        {"a quote is only a quote", &TFrmVentas::EditProducto, "o' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        // Emptied before each case, since text left in another field would narrow the search too.
        for (QLineEdit* f : {w.EditProducto, w.editcategoria, w.editid, w.editidinterno, w.edittalla,
                             w.editcolor, w.editdescripcion})
            f->clear();
        (w.*c.field)->setText(c.text); // every change runs the search
        QStringList names;
        for (int r = 0; r < w.QBusqueda->recordCount(); ++r)
            names << w.QBusqueda->valueAt(r, "complementog").toString();
        EXPECT_EQ(names, c.found) << c.what;
        // The list is hidden when nothing is found.
        EXPECT_EQ(w.gridbusqueda->isHidden(), c.found.isEmpty()) << c.what;
    }

    // "Exacto" looks for the whole text.
    TFrmVentas::setItemIndex(w.radiotipobusqueda, 1);
    w.EditProducto->setText("leche café");
    EXPECT_EQ(w.QBusqueda->recordCount(), 0);

    // Enter in a field adds the current article, moved to with the arrow keys, after
    // the quantity asked on the keypad; the fields empty, the list stays.
    TFrmVentas::setItemIndex(w.radiotipobusqueda, 0);
    w.EditProducto->setText("de");
    // Two names contain "de": Bocadillo de jamón and, through "del", Tapa del día. Both are needed
    // for the arrow keys to have somewhere to go.
    ASSERT_EQ(w.QBusqueda->recordCount(), 2);
    // The keys are sent to the search field, not to the list, so the cashier need not leave the
    // field. Two steps down and two up end on the first row, Bocadillo de jamón.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up})
        QTest::keyClick(w.EditProducto, key);
    // Fills the pending quantity as the cashier would while the keypad is open; the line then
    // takes 2 units.
    expectKeypad([&w](QDialog*) { w.Edit1->setText("2"); });
    QTest::keyClick(w.EditProducto, Qt::Key_Return);
    EXPECT_EQ(keypads, QStringList{"Q"});
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].articulo, "00003");
    EXPECT_DOUBLE_EQ(l[0].cantidad, 2);
    EXPECT_TRUE(w.EditProducto->text().isEmpty());
    EXPECT_EQ(w.QBusqueda->recordCount(), 2);
    // A keypad left without a quantity adds nothing.
    expectKeypad();
    w.busquedaAnadir();
    EXPECT_EQ(lines(saleId()).size(), 1);

    // The stock column lists the article's rows per warehouse.
    dialogs_->seen.clear();
    w.busquedaStock();
    // The 8 is what remains of 10 after the two units sold above.
    EXPECT_TRUE(dialogs_->saw("Principal - Bocadillo de jamón : 8\n"));
}

// Runs key sequences through padClick and compares the text built so far. The sign key works as a
// switch, so a second press takes the minus away again, and erasing an empty text leaves it empty.
TEST_F(SaleLines, TheQuantityPadBuildsTheNextQuantity) {
    TFrmVentas& w = open();
    struct Case {
        QList<int> keys; // 0-9 digits, 10 separator, 11 sign, 12 erase
        QString text;
    };
    const Case cases[] = {
        {{1, 2}, "12"},
        {{10}, ""},              // no separator before a digit
        {{2, 10, 5, 10}, "2.5"}, // one separator only
        {{11}, "-"},
        {{3, 11}, "-3"},
        {{3, 11, 11}, "3"},
        {{4, 5, 12}, "4"},
        {{12}, ""},
    };
    for (const Case& c : cases) {
        // The pad continues from what is already there, so each case has to start empty.
        w.sale.setPendingQuantity(QString());
        for (int k : c.keys)
            w.padClick(k);
        EXPECT_EQ(w.Edit1->text(), c.text);
    }
    // Twenty nines: the pad stops at what a line may carry, says so, and the
    // pending quantity keeps what it had.
    w.sale.setPendingQuantity(QString());
    dialogs_->seen.clear();
    for (int i = 0; i < 20; ++i)
        w.padClick(9);
    // Seven nines are accepted; the eighth would make 99,999,999 and is refused along with the
    // twelve after it.
    EXPECT_EQ(w.Edit1->text(), "9999999"); // an eighth nine would pass 99,000,000
    EXPECT_TRUE(dialogs_->saw("Error, cantidad excesiva"));
    w.sale.setPendingQuantity(QString());
    // The bar-code tab starts without a pending quantity.
    w.sale.setPendingQuantity("7");
    w.PageControl1->setCurrentWidget(w.tabbarras);
    EXPECT_TRUE(w.Edit1->text().isEmpty());
}

// Records the SQL that runs while lines are entered and asks the server how it would read each
// table. The filler ids start at 01001 and the filler sales at 101, so that they do not meet the
// articles and the sale under test.
TEST_F(SaleLines, TheLinePathReadsNoWholeTable) {
    // Enough unrelated rows in the tables the line looks at for the server to choose as it would in a shop.
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
             "precio, "
             "pvp, avgiva, codbarras, idinterno, cafeteria, venta) select '001', '01', '0001', lpad(1000 + "
             "seq, 5, "
             "'0'), concat('Relleno ', seq), 1, 1.1, 10, concat('77', seq), concat('R', seq), 'S', 'S' "
             "from seq_1_to_2000");
    shopExec(
        "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, id_complementog, "
        "cantidad, variacion) select '01', '001', '01', '0001', lpad(1000 + seq, 5, '0'), 5, 0 "
        "from seq_1_to_2000");
    shopExec("insert into variaciones (id_complementog, codbarras) select lpad(1000 + seq, 5, '0'), "
             "concat('66', seq) from seq_1_to_2000");
    shopExec("insert into ventadirecta (id_venta, cerrada) select 100 + seq, 'S' from seq_1_to_2000");
    shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad) "
             "select 100 + seq, 1, lpad(1000 + seq, 5, '0'), 1 from seq_1_to_2000");
    shopExec(
        "insert into pack (id_complementog, id_complementog1, cantidad) select lpad(1000 + seq, 5, '0'), "
        "'00001', 1 from seq_1_to_2000");
    for (const char* t :
         {"complementog", "almacen_complementg", "variaciones", "ventadirecta", "ventadir_comg", "pack"})
        shopExec(QString("analyze table %1").arg(t));
    // Turns the stock check on, so that its queries are recorded too.
    settings().WriteString("CONFIGURACION", "ventasinstock", "N");
    TFrmVentas& w = open();
    w.checkincremento->setChecked(true);
    // Starts after open(), so the statements of the opening screen are not judged.
    planaudit::Recording recording;
    scan("8410001");           // an article's bar code
    scan("8410001");           // merged
    // The filler variation 66 followed by 1500 belongs to article 02500, since the ids are 1000
    // higher than the sequence number.
    scan("661500");            // a variation's bar code
    scan("00002xyz");          // a weight label
    w.PonerLineas("01500", 0); // a pack
    // A screen rate, a table with a rate and a customer whose type has one.
    shopExec(
        "insert into tarifa (id_tarifa, nombre) values ('2', 'Terraza'), ('3', 'Salón'), ('4', 'Socios')");
    shopExec(
        "insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) select t.seq, lpad(1000 + a.seq, 5, "
        "'0'), 2 from seq_2_to_4 t, seq_1_to_2000 a");
    shopExec("insert into mesa (num_mesa, descripcion, id_tarifa) values ('05', 'Mesa 5', '3')");
    shopExec(
        "insert into tipo_cliente (id_tipo_cliente, tipo_cliente, id_tarifa) values ('11', 'Socio', '4')");
    shopExec(
        "insert into cliente (dni, nombre, id_tipo_cliente, sujetoimp2) values ('111A', 'Socio', '11', 'Y')");
    // The scans so far ran without a customer or a rate; the ones that follow add the lookups of
    // rate, table and customer type.
    shopExec("update ventadirecta set dni = '111A' where id_venta = ?", {saleId()});
    for (const char* t : {"comg_tarifa", "mesa", "cliente", "tipo_cliente"})
        shopExec(QString("analyze table %1").arg(t));
    w.sale.setRate("2 - Terraza");
    w.sale.setMesa("05");
    scan("8410001");
    scan("8410001");
    // Guards against a recording that caught nothing, which would let the check below pass without
    // looking at a single statement.
    EXPECT_GE(recording.statements.size(), 10);
    // Each whole read is reported without stopping, so one run names all of them with their SQL.
    for (const planaudit::WholeRead& r : planaudit::wholeTableReads(shop(), recording.statements))
        ADD_FAILURE() << r.table.toStdString() << " read whole (" << r.type.toStdString() << ") by "
                      << r.sql.toStdString();
    // Four scans of the same article with merging on end in one line of 4, across the change of
    // rate and table; the rates have no price for 00001.
    EXPECT_DOUBLE_EQ(lines(saleId())[0].cantidad, 4);
}

// The total shown after each step comes from the lines the screen holds, and calculartotal() then
// works it out again on the server. Both must agree even when another till has added or removed a
// line since the last step.
TEST_F(SaleLines, TheTotalFollowsTheLinesHeldAndCountsWhatAnotherTillChanged) {
    // A customer subject to the second tax, and an article that has one.
    shopExec("update complementog set impuesto2 = 5.2 where id_complementog = '00003'");
    shopExec("insert into cliente (dni, nombre, sujetoimp2) values ('X1', 'Con recargo', 'Y')");
    TFrmVentas& w = open();
    shopExec("update ventadirecta set dni = 'X1' where id_venta = ?", {saleId()});
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"one line", [&] { w.PonerLineas("00001", 0); }},
        {"three units",
         [&] {
             w.sale.setPendingQuantity("3");
             w.PonerLineas("00002", 0);
         }},
        {"both taxes", [&] { w.PonerLineas("00003", 0); }},
        {"a line another till added meanwhile",
         [&] {
             shopExec(
                 "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
                 "impuesto2, descuento) values (?, 4, '00002', 2, 1.20, 10, 0, 0)",
                 {saleId()});
             w.PonerLineas("00001", 0);
         }},
        {"a line another till removed meanwhile",
         [&] {
             shopExec("delete from ventadir_comg where id_venta = ? and id_linea = 1", {saleId()});
             w.PonerLineas("00002", 0);
         }},
    };
    QStringList shown;
    for (const Step& s : steps) {
        s.act();
        // Noted before calculartotal() overwrites the field.
        shown << w.Edit2->text();
        // The server's own sum of the stored lines says the same.
        w.calculartotal();
        EXPECT_EQ(w.Edit2->text(), shown.last()) << s.what;
    }
    // 10.00 at 21 % and 1.20 at 10 % (both with 1.5 % for the customer), 4.00 at 10 % and 5.2 %.
    EXPECT_EQ(shown, QStringList({"12.25", "16.26", "20.87", "35.76", "24.85"}));
    // The screen shows the lines the total counts.
    EXPECT_EQ(w.QLineas->recordCount(), 5);
}

// A transaction left open keeps a lock on the structure of the tables it has read, and a change of
// structure by anyone else would have to wait for it. The test therefore tries such a change from
// a second connection after each way an article read can end.
TEST_F(SaleLines, AnArticleReadThatAddsNoLineLeavesNoTransactionOpen) {
    shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, color, talla) values "
             "(31, '00003', '7700031', 'T', 'Azul', 'S')");
    settings().WriteString("CONFIGURACION", "ventasinstock", "N");
    shopExec("update almacen_complementg set cantidad = 0 where id_complementog = '00002'");
    TFrmVentas& w = open();
    // While a picker waits for the cashier, and after each way a read ends without a line,
    // nothing of the till holds the catalogue: a change of a table's structure goes through.
    auto tablesFree = [this](const char* what) {
        EXPECT_EQ(db::scalar(TFrmVentas::lineConnection(), "SELECT @@in_transaction").toInt(), 0) << what;
        try {
            db::run(shop(), "SET SESSION lock_wait_timeout = 2");
            db::run(shop(), "ALTER TABLE complementog COMMENT = 'x'");
        } catch (const DbError& e) {
            ADD_FAILURE() << what << ": " << e.message().toStdString();
        }
    };
    bool asked = false;
    // Called at the point where the picker would be on the screen. It chooses nothing, and the
    // flag proves that it was reached at all.
    TFrmVentas::windows.chooseVariation = [&](TFrmVentas&, const QString&) {
        asked = true;
        tablesFree("while the variation picker waits");
    };
    scan("999999999");
    tablesFree("a code not found");
    w.PonerLineas("00002", 0);
    EXPECT_TRUE(dialogs_->saw("No hay suficiente stock"));
    tablesFree("no stock");
    EXPECT_EQ(lines(saleId()).size(), 0);
    w.PonerLineas("00003", 0); // no variation chosen: the article itself
    EXPECT_TRUE(asked);
    tablesFree("after the picker");
    w.PonerLineas("00001", 0);
    tablesFree("a line written");
    // Only the last two articles gave a line; the unknown code and the article without stock gave
    // none.
    EXPECT_EQ(lines(saleId()).size(), 2);
}

// The screen still shows the sale as open when another till closes it. The attempt to add a line
// must then leave lines, stock and the sale's date and time untouched, tell the cashier, and start
// a new sale.
TEST_F(SaleLines, ALineForASaleAnotherTillClosedWritesNothing) {
    article("00010", "Menú", "0002", 9, 9.90, 10, 0, "8410010", "");
    shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values ('00010', '00002', 1)");
    stock("00010", 0, 5);
    article("00011", "Sin existencias", "0002", 1, 1.10, 10, 0, "8410011", ""); // no stock row at all
    // The cases differ in what they would write beside the line: one article's stock, a pack's
    // components, a stock row that does not exist yet, and with quantity 0 no movement of stock at
    // all.
    struct Case {
        const char* what;
        QString article;
        double quantity; // the pending quantity
    };
    const Case cases[] = {
        {"an article", "00001", 1},
        {"a pack", "00010", 1},
        {"an article without a stock row", "00011", 1},
        {"a line of nothing", "00001", 0},
    };
    TFrmVentas& w = open();
    for (const Case& c : cases) {
        // The number is kept because saleId() gives another sale once the screen has moved on.
        // Each round thus closes the sale that the round before had started.
        const qlonglong closed = saleId();
        w.PonerLineas("00003", 0);
        shopExec("update ventadirecta set cerrada = 'S' where id_venta = ?", {closed});
        // Taken after the first line was written, so that any difference comes from the refused
        // one. Article 00002 is watched as the component of the pack.
        const double before[] = {stockOf(c.article), stockOf("00002")};
        const QString stamp =
            shopScalar("select concat(fecha_venta, hora) from ventadirecta where id_venta = ?", {closed})
                .toString();
        dialogs_->seen.clear();
        w.sale.setPendingQuantity(QString::number(c.quantity));
        w.PonerLineas(c.article, 0);
        EXPECT_TRUE(dialogs_->saw("no longer open")) << c.what;
        EXPECT_EQ(lines(closed).size(), 1) << c.what;
        EXPECT_DOUBLE_EQ(stockOf(c.article), before[0]) << c.what;
        EXPECT_DOUBLE_EQ(stockOf("00002"), before[1]) << c.what;
        // A refused line must not create the missing stock row either.
        EXPECT_EQ(
            shopScalar("select count(*) from almacen_complementg where id_complementog = '00011'").toInt(), 0)
            << c.what;
        EXPECT_EQ(
            shopScalar("select concat(fecha_venta, hora) from ventadirecta where id_venta = ?", {closed})
                .toString(),
            stamp)
            << c.what;
        EXPECT_NE(saleId(), closed) << c.what << ": the screen moves on to a new sale";
    }
}

// An article the warehouse has no stock row for, on an open sale: the line goes in with
// its stock row made at minus the quantity, and the article and the sale are stamped.
TEST_F(SaleLines, AnArticleWithoutAStockRowGetsOneOnAnOpenSale) {
    article("00011", "Sin existencias", "0002", 1, 1.10, 10, 0, "8410011", ""); // no stock row at all
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    const qlonglong sale = saleId();
    shopExec("update ventadirecta set fecha_venta = '2020-01-01', hora = '08:00:00' where id_venta = ?",
             {sale});
    w.PonerLineas("00011", 0);
    const QList<Line> l = lines(sale);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].articulo, "00011");
    EXPECT_DOUBLE_EQ(stockOf("00011"), -1);
    EXPECT_EQ(shopScalar("select count(*) from almacen_complementg where id_complementog = '00011'").toInt(),
              1);
    EXPECT_TRUE(stamped("00011"));
    EXPECT_GT(shopScalar("select fecha_venta from ventadirecta where id_venta = ?", {sale}).toDate(),
              QDate(2020, 1, 1));
    EXPECT_EQ(w.QLineas->recordCount(), 2);
    EXPECT_EQ(saleId(), sale);
}

// Lines rung up within one second stamp the sale with the time it already has: the
// stamp still proves the sale open, and the line goes to the server in its one trip
// (the read, then the sale, the stock, the article and the line sent together).
TEST_F(SaleLines, ALineInTheSameSecondAsTheLastStillGoesInOneTrip) {
    TFrmVentas& w = open();
    db::run(TFrmVentas::lineConnection(), "SET timestamp = UNIX_TIMESTAMP(NOW())");
    w.PonerLineas("00001", 0);
    planaudit::Recording recording;
    w.PonerLineas("00002", 0);
    db::run(TFrmVentas::lineConnection(), "SET timestamp = DEFAULT");
    ASSERT_EQ(lines(saleId()).size(), 2);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 9);
    QStringList sent;
    for (const planaudit::Statement& st : recording.statements)
        sent << st.sql.left(40);
    EXPECT_EQ(sent.size(), 5) << sent.join("\n").toStdString();
}

// The number of the new line must be settled when it is written, not when the article is read,
// since the sale can grow while the cashier is choosing. Here 2 is taken in between and the line
// becomes 3.
TEST_F(SaleLines, ALineNumberAnotherTillTookMeanwhileGivesTheNextOne) {
    shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, color, talla) values "
             "(41, '00003', '7700041', 'T', 'Verde', 'M')");
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    // While the cashier looks at the variations, a waiter adds line 2 to the same sale.
    TFrmVentas::windows.chooseVariation = [this](TFrmVentas&, const QString&) {
        shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) "
                 "values (?, 2, '00002', 1, 1.20, 10)",
                 {saleId()});
    };
    w.PonerLineas("00003", 0);
    const QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[1].articulo, "00002");
    EXPECT_EQ(l[2].articulo, "00003");
    EXPECT_DOUBLE_EQ(stockOf("00003"), 9);
    // The screen shows the waiter's line too, and the total counts it.
    EXPECT_EQ(w.QLineas->recordCount(), 3);
    // 12.10 + 1.32 + 4.40, with the waiter's line in the middle.
    EXPECT_EQ(w.Edit2->text(), "17.82");
}

// A line of nothing to pay that another till added leaves the sale's total as the screen
// has it: its number is found taken, the new line takes the next one, and the screen
// shows both.
TEST_F(SaleLines, ALineOfNothingAnotherTillAddedKeepsItsNumberAndShows) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    const QString total = w.Edit2->text();
    shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) "
             "values (?, 2, '00002', 1, 0, 10)",
             {saleId()});
    w.PonerLineas("00003", 0);
    const QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[1].linea, 2);
    EXPECT_EQ(l[1].articulo, "00002");
    EXPECT_EQ(l[2].linea, 3);
    EXPECT_EQ(l[2].articulo, "00003");
    EXPECT_DOUBLE_EQ(stockOf("00003"), 9);
    EXPECT_EQ(w.QLineas->recordCount(), 3);
    EXPECT_NE(w.Edit2->text(), total);
    // The next line is numbered from the screen's lines, which now hold the other till's.
    w.PonerLineas("00001", 0);
    ASSERT_EQ(lines(saleId()).size(), 4);
    EXPECT_EQ(lines(saleId())[3].linea, 4);
    EXPECT_EQ(w.QLineas->recordCount(), 4);
}

// With merging on, the second unit would grow a line that disappears while the picker is open. The
// change must fail as a whole, with an error for the caller, and not take stock for a line that is
// gone.
TEST_F(SaleLines, ALineToGrowThatAnotherTillDeletedMeanwhileWritesNothing) {
    shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, color, talla) values "
             "(41, '00003', '7700041', 'T', 'Verde', 'M')");
    TFrmVentas& w = open();
    w.checkincremento->setChecked(true);
    // An empty hook answers the picker for the first line without choosing a variation, so the
    // plain article is sold.
    TFrmVentas::windows.chooseVariation = [](TFrmVentas&, const QString&) {};
    w.PonerLineas("00003", 0);
    ASSERT_EQ(lines(saleId()).size(), 1);
    // While the cashier looks at the variations, a waiter deletes the line the article would grow.
    TFrmVentas::windows.chooseVariation = [this](TFrmVentas&, const QString&) {
        shopExec("delete from ventadir_comg where id_venta = ?", {saleId()});
    };
    try {
        w.PonerLineas("00003", 0);
        // Reached only if no error came; FAIL leaves the test here and is not caught by the
        // handler below.
        FAIL() << "the line was grown";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), Dataset::rowGoneMessage());
    }
    EXPECT_TRUE(lines(saleId()).isEmpty());
    // 10 less the first unit is 9. The line was deleted by SQL, which gives no stock back.
    EXPECT_DOUBLE_EQ(stockOf("00003"), 9) << "the second unit's stock is not taken";
    EXPECT_EQ(w.QLineas->recordCount(), 0);
    // The error must also end the transaction on the till's own connection, or the locks would
    // last beyond the failed line.
    EXPECT_EQ(db::scalar(TFrmVentas::lineConnection(), "SELECT @@in_transaction").toInt(), 0);
}
