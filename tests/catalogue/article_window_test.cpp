/*
 * Drives the article window through its own widgets and methods against a shop database, then
 * compares the grid, labels and messages with the rows that end up stored. The tests follow one
 * path: insert rows with article() or shopExec(), build the window with window(), act on it, and
 * read back with listed(), number(), count() or shopScalar(). Confirmations are answered through
 * dialogs_, whose answer is set before the call that asks, because that call does not return until
 * it has one. Rows changed directly with shopExec() stand for another workstation, so the window
 * shows them only after it reads again. Settings, locale and employee are set before the window is
 * built. The later tests use a numbered shop whose filter results can be worked out by arithmetic.
 */
#include "db/dberror.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/support/zipreader.h"
#include "widgets/dbnavigator.h"
#include "widgets/gridexport.h"
#include "widgets/unitfunciones_window.h"

#include "core/desktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

namespace {

// The index counts the radio buttons in the order findChildren() returns them and is not checked
// against their number. setChecked() emits toggled() when the state changes but never clicked(),
// and choosing the button that is already on does nothing.
void choose(QGroupBox* group, int index) {
    group->findChildren<QRadioButton*>()[index]->setChecked(true);
}

} // namespace

// Adds nothing to the base fixture, so each test here starts without articles and inserts its own.
// ArticlePages below builds on the same base but fills the shop first.
class ArticleWindow : public CatalogueTest {};

// The articles differ in the fields the filters read, so a filter that looks at the wrong field
// gives a different list. The filters are tried one at a time on one window, and each is put back
// before the next.
TEST_F(ArticleWindow, EveryFilterKindFindsItsArticles) {
    article("00001", "Agua mineral", 1, 10, "0001", {3, 2},
            "codbarras = '8410001', idinterno = 'AG-1', "
            "descripcion = 'Botella de litro', id_fabricante = '2'");
    article("00002", "Vino rosado", 8, 21, "0002", {1, 0}, "codbarras = '8410002', venta = 'N'");
    article("00003", "Vino tinto", 12.5, 21, "0003", {}, "inventario = 'N'"); // no stock rows at all
    article("00012", "Cerveza", 2, 10, "0001", {0, 0}, "id_fabricante = '1'");
    // Off sale, so it must stay out of each list below. Its id also contains a 1, which makes the
    // code filter "1" a test that a filter narrows the articles on sale and does not replace that
    // condition.
    article("00013", "Retirado", 2, 10, "0001", {0, 0}, "cafeteria = 'N'");
    shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) values ('0003', '00012')");
    // One variation serves three filters: its bar code 777, its colour and its size each have to
    // lead back to 00002, whose own bar code is a different one.
    shopExec(
        "insert into variaciones (id_complementog, codbarras, id_color, id_talla) values ('00002', '777', "
        "'01', '01')");

    TFrmComplementoG& w = window();
    // Empty filters: every article on sale, by id, those without stock rows too.
    EXPECT_EQ(listed(), (QStringList{"00001", "00002", "00003", "00012"}));
    EXPECT_EQ(w.LabelResultado->text(), "4");
    // The stock is the sum over the article's stock rows, here 3 + 2 = 5. Row 2 is 00003, which
    // has no rows and must read as 0. Its final price is 12.5 * 1.21 = 15.125, so the half cent is
    // kept and not rounded away.
    EXPECT_DOUBLE_EQ(w.resultados->value(0, "stock").toDouble(), 5);
    EXPECT_DOUBLE_EQ(w.resultados->value(2, "stock").toDouble(), 0);
    EXPECT_NEAR(w.resultados->value(2, "pvp").toDouble(), 15.125, 1e-9);
    // Without a cost the margin is 100 and the profit the whole price, as on the article page.
    shopExec("update complementog set precio_compra = 0 where id_complementog = '00012'");
    // The cost was changed behind the window's back, so the list has to be read again before row
    // 3, article 00012, can show it.
    w.CalculaLimite();
    EXPECT_DOUBLE_EQ(w.resultados->value(3, "margen").toDouble(), 100);
    EXPECT_DOUBLE_EQ(w.resultados->value(3, "beneficio").toDouble(), 2);

    struct Case {
        QLineEdit* edit;
        const char* text;
        QStringList found;
    };
    // The name is found whatever its case, and the price filter is no test for equality: "12"
    // finds 12.5. The text with the quote must be taken as a plain name. It finds nothing, and the
    // counts of four further down show that the table is still there.
    const Case cases[] = {
        {w.EditCodigo, "1", {"00001", "00012"}}, {w.EditNombre, "vino", {"00002", "00003"}},
        {w.editprecio, "12", {"00003"}},         {w.editpvp, "1.1", {"00001"}},
        {w.EditIva, "21", {"00002", "00003"}},   {w.EditIdInterno, "AG", {"00001"}},
        {w.editdescripcion, "litro", {"00001"}}, {w.EditNombre, "'; drop table complementog; --", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.edit->setText(c.text);
        EXPECT_EQ(listed(), c.found);
        // Filters add up, so one left filled would narrow the next case too.
        c.edit->clear();
    }

    // The bar code waits for Enter; a variation's code finds its article.
    w.EditCodBarras->setText("777");
    // Still the four articles: setting the text alone has not started a search.
    EXPECT_EQ(listed().size(), 4);
    QTest::keyClick(w.EditCodBarras, Qt::Key_Return);
    EXPECT_EQ(listed(), QStringList{"00002"});
    w.EditCodBarras->setText("8410001");
    QTest::keyClick(w.EditCodBarras, Qt::Key_Return);
    EXPECT_EQ(listed(), QStringList{"00001"});
    // Emptying the field does not search either. Without this Enter the bar code filter would stay
    // in force for the combo cases that follow.
    w.EditCodBarras->clear();
    QTest::keyClick(w.EditCodBarras, Qt::Key_Return);

    struct ComboCase {
        QComboBox* combo;
        const char* text;
        QStringList found;
    };
    for (const ComboCase& c :
         {ComboCase{w.combofabricante, "Bodegas Sur", {"00012"}}, ComboCase{w.combocolor, "Rojo", {"00002"}},
          ComboCase{w.combotalla, "XL", {"00002"}}}) {
        SCOPED_TRACE(c.text);
        c.combo->setCurrentText(c.text);
        EXPECT_EQ(listed(), c.found);
        // Entry 0 stands for no choice, so the next combo starts from the whole list again.
        c.combo->setCurrentIndex(0);
    }
    // In both groups button 0 sets no condition and button 2 finds the articles flagged 'N': venta
    // for 00002, inventario for 00003. Each group goes back to 0 before the other is used, as no
    // article carries both flags.
    choose(w.radioventas, 2);
    EXPECT_EQ(listed(), QStringList{"00002"});
    choose(w.radioventas, 0);
    choose(w.radiostock, 2);
    EXPECT_EQ(listed(), QStringList{"00003"});
    choose(w.radiostock, 0);
    EXPECT_EQ(listed().size(), 4);
}

TEST_F(ArticleWindow, TheFamilyFinderFiltersOnTheFamilyChosenInItsList) {
    article("00001", "Agua", 1, 10, "0001");
    article("00002", "Blanco joven", 8, 21, "0002");
    article("00003", "Tinto crianza", 12, 21, "0003");
    article("00004", "Sangria", 5, 21, "0001");
    // 00004 has 0001 as its main family and 0003 only as an extra one, so it shows whether the
    // finder looks at both places.
    shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) values ('0003', '00004')");
    TFrmComplementoG& w = window();
    // "Vinos" is in two families: the first is chosen until Down moves to the second.
    QTest::keyClicks(w.edittipo, "Vinos");
    EXPECT_EQ(listed().size(), 4); // typing alone does not search
    QTest::keyClick(w.edittipo, Qt::Key_Down);
    QTest::keyClick(w.edittipo, Qt::Key_Return);
    EXPECT_EQ(w.edittipo->text(), "Vinos tintos");
    EXPECT_EQ(listed(), (QStringList{"00003", "00004"})); // main family or extra family
    // Escape in the finder runs the search as Return does. "Licores" leads to none of the four
    // articles, and an empty text drops the family filter.
    w.edittipo->setText("Licores");
    QTest::keyClick(w.edittipo, Qt::Key_Escape);
    EXPECT_TRUE(listed().isEmpty());
    w.edittipo->clear();
    QTest::keyClick(w.edittipo, Qt::Key_Escape);
    EXPECT_EQ(listed().size(), 4);
}

// The first click on a title sorts upwards, a second on the same title turns the order, and a
// click on another title starts upwards again. Names and prices are chosen so that neither order
// is the order of the ids.
TEST_F(ArticleWindow, TitleClicksSortByTheColumnAndTurnTheDirection) {
    article("00001", "Cerveza", 3, 10);
    article("00002", "Agua", 1, 10);
    article("00003", "Batido", 2, 10);
    TFrmComplementoG& w = window();
    w.JvDBGrid1TitleClick(4); // "Producto"
    EXPECT_EQ(listed(), (QStringList{"00002", "00003", "00001"}));
    w.JvDBGrid1TitleClick(4);
    EXPECT_EQ(listed(), (QStringList{"00001", "00003", "00002"}));
    w.JvDBGrid1TitleClick(5); // "Precio"
    EXPECT_EQ(listed(), (QStringList{"00002", "00003", "00001"}));
    w.JvDBGrid1TitleClick(13); // "Eliminar" does not sort
    // The title index counts from 0 and sortColumn from 1, so title 5 gives 6. The click on title
    // 13 must leave that value as it was.
    EXPECT_EQ(w.sortColumn, 6);
}

// Checks the new row before anything is typed, then types a price and saves. PrecioIvaProductos
// decides how the typed price is read: with "Y" 12.10 is already the final price, otherwise tax is
// added and 12.10 * 1.21 = 14.641 is stored.
TEST_F(ArticleWindow, ANewArticleTakesTheWorkstationDefaultsAndIsSavedWithItsStockRows) {
    struct Case {
        const char* setting; // PrecioIvaProductos; nullptr: absent
        const char* ivainc;  // shown on the new row
        double pvp;          // stored after typing 12.10 at 21 %
    };
    // The case without the setting has to come first: WriteString() leaves its value for the later
    // passes, so after "N" or "X" the setting would no longer be absent. An unknown value such as
    // "X" leaves ivainc empty and the price counts as net.
    const Case cases[] = {{nullptr, "Y", 12.10}, {"N", "N", 14.641}, {"X", "", 14.641}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "absent");
        if (c.setting) settings().WriteString("CONFIGURACION", "PrecioIvaProductos", c.setting);
        settings().WriteString("CONFIGURACION", "IvaDefecto", "21");
        TFrmComplementoG& w = window();
        w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
        Dataset& a = *ModHotel->complementog;
        EXPECT_EQ(a.state(), Dataset::State::Insert);
        EXPECT_EQ(a.text("ivainc"), c.ivainc);
        EXPECT_DOUBLE_EQ(a.number("avgiva"), 21);
        EXPECT_DOUBLE_EQ(a.number("impuesto2"), 0);
        // While the new row is unsaved the window stays on the article page: the list's tab is
        // disabled and the actions panel hidden. The tab comes back after the save, as checked at
        // the end of the pass.
        EXPECT_EQ(w.contenedor->currentIndex(), 1);
        EXPECT_FALSE(w.contenedor->isTabEnabled(0));
        EXPECT_TRUE(w.panelacciones->isHidden());
        a.setValue("id_tipo_comg", "0001");
        QTest::keyClicks(w.DBEdit2, "Zumo");
        w.DBEdit3->setText("");
        QTest::keyClicks(w.DBEdit3, "12.10");
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_EQ(a.state(), Dataset::State::Browse);
        // The id is handed out by the save. Each pass saves one article in a shop that began
        // without any, so the pass number padded to five digits is the key to expect: 00001, then
        // 00002, then 00003.
        const QString key = QString("%1").arg(++n, 5, 10, QChar('0'));
        EXPECT_NEAR(number("select pvp from complementog where id_complementog = ?", {key}), c.pvp, 1e-9);
        EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = ?", {key}), 2);
        EXPECT_TRUE(listed().contains(key));
        EXPECT_TRUE(w.contenedor->isTabEnabled(0));
        // Drops the window so that the next pass builds a new one, which reads the changed
        // setting.
        window_.reset();
    }
}

// The code is the family id followed by the article id: 0012 and 00345 give 001200345. It is
// checked first in the field and then in the table, because only the Post stores it.
TEST_F(ArticleWindow, AutoMakesTheBarCodeOfFamilyAndId) {
    article("00345", "Agua", 1, 10, "0012");
    shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0012', 'Aguas', 'S')");
    TFrmComplementoG& w = window();
    w.JvDBGrid1CellClick(0, 12); // "Editar"
    w.BitBtnGeneraCodClick();
    EXPECT_EQ(w.DBEdit6->text(), "001200345");
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(shopScalar("select codbarras from complementog where id_complementog = '00345'").toString(),
              "001200345");
}

// One article gets a row in each table a copy has to deal with, some to be taken over and some to
// be left out. The copy is first made to fail and then repeated from the same article, so the
// second run also shows that the first left nothing behind.
TEST_F(ArticleWindow, ACopyTakesTheArticlesRowsAndNothingOfAFailedCopyStays) {
    article("00001", "Agua", 1, 10, "0001", {4, 0}, "codbarras = '8410001', inventario = 'N', cocina = 'Y'");
    shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) values ('0002', '00001')");
    shopExec("insert into pproveedor (id_complementog, id_proveedor) values ('00001', '01')");
    shopExec(
        "insert into pack (id_tipo_comg, id_complementog, id_tipo_comg1, id_complementog1, cantidad) values "
        "('0001', '00001', '0001', '00050', 2)");
    // Two combinations, of which one has a value in pack_generado. Only the one where it is empty
    // may go into the copy, so the count below is 1 and not 2.
    shopExec("insert into combinados (id_tipo_comg, id_complementog, id_complementog1, pack_generado) values "
             "('0001', '00001', '00051', ''), ('0001', '00001', '00052', '00099')");
    shopExec("insert into pnotacocina (id_complementog, id_nota) values ('00001', '0001')");
    // A web picture already marked, with its unmarked original beside it.
    shopExec("insert into productoimg (id, extension, imagen, original) values ('00001', 'jpg', 'marked', "
             "'unmarked')");
    shopExec("insert into variaciones (id_complementog, tipo, lote) values ('00001', 'F', 'L1')");
    TFrmComplementoG& w = window();
    // "Editar" makes the article the current one of the dataset, and Cancel ends the editing while
    // the dataset stays on it. The copy button works from that current article.
    w.JvDBGrid1CellClick(0, 12);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);

    // A copy refused half-way (its kitchen notes) leaves no article and no row.
    shopExec("create trigger refuse_notes before insert on pnotacocina for each row "
             "signal sqlstate '45000' set message_text = 'notes locked'");
    w.AdvGlowButton6Click();
    // What is left are the rows of the source: its article, its one supplier link and its two
    // stock rows. The rows already written for the copy must have been undone when the kitchen
    // note was refused.
    EXPECT_EQ(count("select count(*) from complementog"), 1);
    EXPECT_EQ(count("select count(*) from pproveedor"), 1);
    EXPECT_EQ(count("select count(*) from almacen_complementg"), 2);
    // The dataset has to be back on the source, since the next click copies whatever article is
    // current.
    EXPECT_EQ(ModHotel->complementog->text("id_complementog"), "00001");
    shopExec("drop trigger refuse_notes");

    w.AdvGlowButton6Click();
    Dataset& a = *ModHotel->complementog;
    const QString copy = a.text("id_complementog");
    // The failed attempt used up no id: the copy that succeeds still gets the one after 00001.
    EXPECT_EQ(copy, "00002");
    EXPECT_EQ(a.state(), Dataset::State::Edit); // left for the user to save
    EXPECT_EQ(a.text("friendly"), "");
    // The mark is added to the name, and the bar code is made anew from family 0001 and id 00002,
    // so the two articles never share one. The kitchen flag comes from the source.
    EXPECT_EQ(
        shopScalar("select concat(complementog, '|', codbarras, '|', ivainc, '|', compra, '|', cocina) from "
                   "complementog where id_complementog = ?",
                   {copy})
            .toString(),
        "Agua COPY|000100002|N|N|Y");
    for (const char* table : {"tipo_comg_comg", "pproveedor", "pnotacocina"})
        EXPECT_EQ(count(QString("select count(*) from %1 where id_complementog = ?").arg(table), {copy}), 1)
            << table;
    // The copy's picture row has to bring the unmarked original along, not just the marked
    // picture.
    EXPECT_EQ(count("select count(*) from productoimg where id = ? and original = 'unmarked'", {copy}), 1);
    EXPECT_EQ(count("select count(*) from pack where id_complementog = ? and id_complementog1 = '00050' and "
                    "cantidad = 2",
                    {copy}),
              1);
    EXPECT_EQ(count("select count(*) from combinados where id_complementog = ?", {copy}),
              1); // not the generated one
    // Lots belong to the stock of the source, so its variation row of type 'F' is not taken over.
    EXPECT_EQ(count("select count(*) from variaciones where id_complementog = ?", {copy}), 0);
    // Its own stock rows come from its save, empty.
    EXPECT_DOUBLE_EQ(
        number("select coalesce(sum(cantidad), 0) from almacen_complementg where id_complementog = ?",
               {copy}),
        0);
    // Cancel gives up the open edit only. The copy itself is already stored, which is why the next
    // one becomes 00003.
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);

    // A long name keeps its mark within the width of the column.
    shopExec("update complementog set complementog = ? where id_complementog = '00001'", {QString(100, 'x')});
    // The row is read again by the click below, so the copy works with the long name and not with
    // the one read earlier. The name is cut to 95 characters, and with the five of " COPY" it
    // comes to 100 again.
    ASSERT_TRUE(ModHotel->complementog->isOpen());
    w.JvDBGrid1CellClick(0, 12);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    w.AdvGlowButton6Click();
    EXPECT_EQ(shopScalar("select complementog from complementog where id_complementog = '00003'").toString(),
              QString(95, 'x') + " COPY");
}

// Covers a change by percentage, a change by amount on the final price, and a change that is
// refused for one of the articles. The steps build on each other's prices, so their order matters.
TEST_F(ArticleWindow, PriceChangesOnEveryArticleFoundAreRoundedToCentsAndAllOrNothing) {
    article("00001", "Agua", 20, 0);
    article("00002", "Zumo", 9.99, 10);
    // The net price is worked back from a final price of 12.10 at 21 %, so that the change by 1
    // below lands on a round 13.10.
    article("00003", "Cerveza", 12.10 / 1.21, 21);
    TFrmComplementoG& w = window();
    struct Case {
        const char* sign;
        double percent;
        double a, b;
    };
    // The second case starts from the prices of the first: 20 less 10 % is 18, and 18 plus 10 % is
    // 19.8, not 20 again. For Zumo 9.99 * 0.9 = 8.991 becomes 8.99, and 8.99 * 1.1 = 9.889 becomes
    // 9.89.
    for (const Case& c : {Case{"-", 10, 18, 8.99}, Case{"+", 10, 19.8, 9.89}}) {
        SCOPED_TRACE(c.sign);
        w.EditNombre->setText("u"); // Agua, Zumo
        w.ComboBox2->setCurrentText(c.sign);
        w.JvSpinEdit2->setValue(c.percent);
        dialogs_->button(QMessageBox::Yes);
        EXPECT_TRUE(w.aplicarPorcentaje());
        EXPECT_TRUE(dialogs_->saw("Ok: 2"));
        EXPECT_DOUBLE_EQ(number("select precio from complementog where id_complementog = '00001'"), c.a);
        EXPECT_DOUBLE_EQ(number("select precio from complementog where id_complementog = '00002'"), c.b);
        // Only the net price is rounded. The final price follows from the rounded one unrounded:
        // 9.89 * 1.1 = 10.879.
        EXPECT_NEAR(number("select pvp from complementog where id_complementog = '00002'"), c.b * 1.1, 1e-9);
    }
    // By an amount on the price with taxes: the final price moves by it, the net one follows.
    w.EditNombre->setText("Cerveza");
    w.ComboBox1->setCurrentText("+");
    w.JvSpinEdit1->setValue(1);
    // Button 1 bases the change on the price with taxes and button 0 on the price before them.
    // Here the final price goes from 12.10 to 13.10, and the net one becomes 13.10 / 1.21, about
    // 10.83, which is not cut to cents.
    choose(w.JvRadioGroup1, 1);
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(w.aplicarImporte());
    EXPECT_NEAR(number("select pvp from complementog where id_complementog = '00003'"), 13.10, 1e-9);
    EXPECT_NEAR(number("select precio from complementog where id_complementog = '00003'"), 13.10 / 1.21,
                1e-9);

    // One article refused: none changes, and saying No changes none either.
    w.EditNombre->clear();
    // The trigger refuses 00003 alone, so the other two could be written. They must still keep
    // 19.8 and 9.89, the prices of the percentage step, which shows that the changes are made as
    // one unit.
    shopExec("create trigger refuse_beer before update on complementog for each row begin "
             "if new.id_complementog = '00003' then signal sqlstate '45000' set message_text = 'locked'; end "
             "if; end");
    w.ComboBox1->setCurrentText("+");
    w.JvSpinEdit1->setValue(5);
    choose(w.JvRadioGroup1, 0);
    dialogs_->button(QMessageBox::Yes);
    EXPECT_FALSE(w.aplicarImporte());
    // The same call again with the other answer: it also returns false and writes nothing, this
    // time without reaching the database's refusal.
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(w.aplicarImporte());
    EXPECT_DOUBLE_EQ(number("select precio from complementog where id_complementog = '00001'"), 19.8);
    EXPECT_DOUBLE_EQ(number("select precio from complementog where id_complementog = '00002'"), 9.89);
}

// No filter is set, so the actions apply to both articles. Each asks first and gets its own
// answer, and the counts of 2 show that none was passed over.
TEST_F(ArticleWindow, FlagsAndLotsOfEveryArticleFound) {
    article("00001", "Agua", 1, 10);
    article("00002", "Zumo", 2, 10);
    TFrmComplementoG& w = window();
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(w.marcarCocina(true));
    EXPECT_EQ(count("select count(*) from complementog where cocina = 'Y'"), 2);
    w.ComboBox3->setCurrentText("Default");
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(w.aplicarImpresora(false));
    EXPECT_EQ(count("select count(*) from complementog where impresora = 'Default'"), 2);
    choose(w.radiofifo, 0);
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(w.aplicarFifo());
    EXPECT_EQ(count("select count(*) from complementog where fifo = 'Y'"), 2);

    // Lots: summed to 0 over two warehouses goes; stock left, or no stock row, stays.
    shopExec(
        "insert into variaciones (id, id_complementog, tipo, lote, caducidad) values (11, '00001', 'F', 'A', "
        "'2030-01-01'), (12, '00001', 'F', 'B', '2030-01-01'), (13, '00002', 'F', 'C', '2030-01-01')");
    // variacion holds the id of the lot, which ties the quantity to one lot in one warehouse. Lot
    // 13 gets no such row on purpose.
    auto stock = [&](int lot, const char* warehouse, double qty, const char* art) {
        shopExec(
            "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_complementog, variacion, "
            "cantidad) values (?, ?, ?, ?, ?, ?)",
            {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), warehouse, art, lot, qty});
    };
    stock(11, "01", 2, "00001");
    stock(11, "02", -2, "00001");
    stock(12, "01", 1, "00001");
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(w.eliminarLotesSinStock());
    // Lot 11 sums to 2 - 2 = 0 and goes together with its two stock rows, so no quantity is left
    // naming a lot that no longer exists. Lots 12 and 13 remain.
    EXPECT_EQ(count("select count(*) from variaciones"), 2);
    EXPECT_EQ(count("select count(*) from variaciones where id = 11"), 0);
    EXPECT_EQ(count("select count(*) from almacen_complementg where variacion = 11"), 0);
}

// Tests the rounding on its own first and then through the window, where the margin, the tax and
// the rounding work together.
TEST_F(ArticleWindow, TheMarginToolRaisesTheFinalPriceToTheChosenCents) {
    struct Case {
        qint64 cents;
        int r;
        qint64 result;
    };
    // The price is never lowered and stops at the next one that ends in the chosen cents or in
    // zeros, whichever comes first. So 143 with 9 gives 149, but 150 stays as it is, and 251 with
    // 50 goes to 300 and not to 350. A price that already ends as chosen, 199 with 99, does not
    // move.
    for (const Case& c : {Case{143, 5, 145}, Case{143, 9, 149}, Case{150, 9, 150}, Case{237, 50, 250},
                          Case{251, 50, 300}, Case{237, 0, 240}, Case{199, 99, 199}}) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(TFrmComplementoG::roundUpCents(c.cents, c.r), c.result);
    }
    article("00001", "Agua", 1, 10);
    TFrmComplementoG& w = window();
    w.JvDBGrid1CellClick(0, 12);
    w.BtnMargenClick();
    // 1 raised by 30 % is 1.30, with 10 % tax 1.43, and ending in 5 it becomes 1.45, the first
    // case above. The net price is then worked back from that final price, 1.45 / 1.10, so it is
    // no longer 1.30.
    w.spinmargen->setValue(30);
    w.spinredondeo->setValue(5);
    w.BtnMargenAceptarClick();
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_NEAR(number("select pvp from complementog where id_complementog = '00001'"), 1.45, 1e-9);
    EXPECT_NEAR(number("select precio from complementog where id_complementog = '00001'"), 1.45 / 1.10, 1e-9);
}

// Of the three employees only 7 may see what an article costs. For the others the three grid
// columns, the cost field and the margin text are hidden, and the right to change stock is missing
// as well.
TEST_F(ArticleWindow, AnEmployeeWithoutTheRightSeesNoCost) {
    article("00001", "Agua", 1, 10);
    for (int who : {7, 8, 99}) {
        SCOPED_TRACE(who);
        // Has to come before window(), since the window is set up for the employee of that moment.
        // That is also why each pass drops its window at the end.
        employee(who);
        TFrmComplementoG& w = window();
        const bool sees = who == 7;
        for (int c : {8, 9, 10})
            EXPECT_EQ(w.JvDBGrid1->isColumnHidden(c), !sees);
        // isHidden() tells whether the widget itself was hidden. isVisible() would be no use here,
        // because the window is never shown and would report false for everyone.
        EXPECT_EQ(w.DBEdit8->isHidden(), !sees);
        EXPECT_EQ(w.DBTextMargen->isHidden(), !sees);
        EXPECT_EQ(w.cambiaStock, sees);
        window_.reset();
    }
}

TEST_F(ArticleWindow, DeletingFromTheListRetiresASoldArticleAndDeletesAnUnusedOne) {
    article("00001", "Agua", 1, 10);
    article("00002", "Zumo", 2, 10);
    // Only 00001 has a line in a sale. That line must go on naming an existing article, so a
    // deletion may do no more than take the article off sale.
    shopExec("insert into ventadirecta (id_venta, id_tiquet, cerrada) values (1, '5', 'S')");
    shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad) values (1, 1, "
             "'00001', 1)");
    TFrmComplementoG& w = window();
    dialogs_->button(QMessageBox::Yes);
    // Column 13 is "Eliminar". Both clicks go to row 0: once 00001 has left the list, 00002 moves
    // up into its place. The sold article stays stored with a star before its name and cafeteria
    // 'N', the unsold one is gone from the table.
    w.JvDBGrid1CellClick(0, 13);
    dialogs_->button(QMessageBox::Yes);
    w.JvDBGrid1CellClick(0, 13);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(shopScalar("select concat(complementog, cafeteria) from complementog").toString(), "*AguaN");
    EXPECT_EQ(w.LabelResultado->text(), "0");
}

TEST_F(ArticleWindow, RatePricesAreEditedWithOrWithoutTaxAndSwitchedOnAndOff) {
    shopExec("insert into tarifa (id_tarifa, nombre) values ('1', 'Terraza')");
    article("00001", "Agua", 10, 21);
    shopExec(
        "insert into comg_tarifa (id_tarifa, id_complementog, id_tipo_comg, pvptarifa, activo) values ('1', "
        "'00001', '0001', 12.10, 1)");
    TFrmComplementoG& w = window();
    w.JvDBGrid1CellClick(0, 12);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    ASSERT_EQ(w.qtarifas->recordCount(), 1);
    // The rate stores its price with tax, and the net one is worked out from it: 12.10 / 1.21 =
    // 10.
    EXPECT_NEAR(w.qtarifas->number("precio"), 10, 1e-9);
    // With the box off the price is edited before tax, so the field opens with 10. The 11 typed
    // there is stored with the tax added, 11 * 1.21 = 13.31.
    w.checkpvp->setChecked(false);
    w.tarifaEditar(0);
    EXPECT_NEAR(w.spinpreciotarifa->value(), 10, 1e-9);
    w.spinpreciotarifa->setValue(11);
    w.tarifaAceptar();
    EXPECT_NEAR(number("select pvptarifa from comg_tarifa"), 13.31, 1e-9);
    w.tarifaActivoClick(0);
    EXPECT_EQ(w.qtarifas->integer("activo"), 0);
    // The query returns the flag itself, so the 0 here is its value in the table and not a number
    // of rows.
    EXPECT_EQ(count("select activo from comg_tarifa"), 0);
}

TEST_F(ArticleWindow, ExtraFamiliesAndSuppliersAreAddedOnceAndRemoved) {
    article("00001", "Agua", 1, 10);
    shopExec(
        "insert into proveedor (id_proveedor, razon_social) values ('01', 'Aguas SA'), ('02', 'Bebidas SL')");
    TFrmComplementoG& w = window();
    w.JvDBGrid1CellClick(0, 12);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    EXPECT_EQ(ModHotel->Proveedores->recordCount(), 2);
    // Proveedores holds the suppliers that can still be assigned and qproveedores those the
    // article already has. Assigning moves one from the first list to the second, and removing
    // brings it back, so the same supplier cannot be chosen twice.
    w.proveedorAsignar(0);
    EXPECT_EQ(ModHotel->Proveedores->recordCount(), 1);
    EXPECT_EQ(w.qproveedores->recordCount(), 1);
    EXPECT_EQ(w.qproveedores->text("proveedor"), "Aguas SA");
    w.proveedorEliminar(0);
    EXPECT_EQ(ModHotel->Proveedores->recordCount(), 2);

    // The tree shows a family as its id, a dash and its name. MatchRecursive is needed to find one
    // that lies below another, as without it only the top level is searched.
    QList<QTreeWidgetItem*> found =
        w.arbol->findItems("0002-Vinos blancos", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    w.arbol->setCurrentItem(found[0]);
    // The second click is meant: the family is already linked, and the count must stay at 1.
    w.BtnAddCategoriaClick();
    w.BtnAddCategoriaClick();
    EXPECT_EQ(count("select count(*) from tipo_comg_comg where id_complementog = '00001'"), 1);
    w.categoriaEliminar(0);
    EXPECT_EQ(count("select count(*) from tipo_comg_comg"), 0);
}

TEST_F(ArticleWindow, SalesOfTheDateRangeCountClosedSalesOnly) {
    article("00001", "Agua", 10, 21);
    // Only sale 1 may count: sale 2 is still open and sale 3 lies far outside the date range the
    // window starts with.
    shopExec(
        "insert into ventadirecta (id_venta, id_tiquet, serie, cerrada, fecha_venta) values "
        "(1, '5', 'A', 'S', curdate()), (2, null, 'A', 'N', curdate()), (3, '6', 'A', 'S', '2000-01-01')");
    shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
             "descuento) "
             "values (1, 1, '00001', 2, 10, 21, 10), (2, 1, '00001', 5, 10, 21, 0), (3, 1, '00001', 1, 10, "
             "21, 0)");
    TFrmComplementoG& w = window();
    w.JvDBGrid1CellClick(0, 12);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    // Ventas is the quantity sold and Total the amount with discount and tax: 2 * 10 = 20, less 10
    // % is 18, and 18 * 1.21 = 21.78.
    EXPECT_DOUBLE_EQ(w.qtotalventas->number("Ventas"), 2);
    EXPECT_DOUBLE_EQ(w.qtotalventas->number("Total"), 21.78);
    ASSERT_EQ(w.qtickets->recordCount(), 1);
    EXPECT_EQ(w.qtickets->text("id_tiquet"), "5");
    EXPECT_DOUBLE_EQ(w.qtickets->number("total"), 21.78);
    // A second tax on the line counts in the totals as it does on the invoice.
    shopExec("update ventadir_comg set impuesto2 = 5.2 where id_venta = 1");
    // The line was changed directly in the database, so the sales have to be read again before the
    // totals can show the second tax.
    w.loadVentas();
    EXPECT_DOUBLE_EQ(w.qtotalventas->number("Total"), 22.72); // 18 * 1.262 = 22.716
    w.ticketMostrar(0);
    EXPECT_TRUE(dialogs_->saw("Ventana no disponible todavía"));
}

TEST_F(ArticleWindow, AScreenshotAt1024x768WithAFoundArticle) {
    article("00001", "Agua mineral 1,5 l", 0.82, 10, "0001", {24, 6}, "codbarras = '8410001'");
    article("00002", "Agua con gas", 0.95, 10, "0001", {12, 0});
    TFrmComplementoG& w = window();
    w.resize(1024, 768);
    w.show();
    // The filter leaves one of the two articles, and processEvents() lets the window finish its
    // pending work before the picture is taken.
    w.EditNombre->setText("Agua mineral");
    QCoreApplication::processEvents();
    ASSERT_EQ(listed(), QStringList{"00001"});
    const QImage shot = w.grab().toImage();
    // grab() counts in device pixels, so this size holds for a screen with a pixel ratio of 1, and
    // only if the window's minimum size fits into 1024 x 768.
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    // The picture goes one level above the folder of the test program and replaces one of the same
    // name.
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../article-window.png");
    EXPECT_TRUE(shot.save(file));
}

// A tax of 0 % is a valid choice, but an empty field must not pass for it. No default tax is set
// here, so the fields start empty and the three steps fill them one after the other.
TEST_F(ArticleWindow, ANewArticleNeedsAPriceAndATaxTypedAndZeroPercentCountsWhenChosen) {
    TFrmComplementoG& w = window();
    w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
    Dataset& a = *ModHotel->complementog;
    // Nothing is shown as if it had been typed: no price, no tax.
    EXPECT_TRUE(w.DBEdit3->text().isEmpty());
    EXPECT_TRUE(w.DBEdit4->text().isEmpty());
    a.setValue("id_tipo_comg", "0001");
    QTest::keyClicks(w.DBEdit2, "Zumo");
    struct Step {
        QLineEdit* field;
        const char* typed;
        bool saved;
    };
    // The steps share one new row: a refused Post leaves it in the Insert state with what was
    // typed so far. The first saves without price and tax, the second with the price only, and the
    // third adds "0" and is accepted.
    const Step steps[] = {{nullptr, "", false}, {w.DBEdit3, "2", false}, {w.DBEdit4, "0", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        if (s.field) QTest::keyClicks(s.field, s.typed);
        // Without this the message of the step before would still be found, and the step that
        // saves would seem to have complained too.
        dialogs_->seen.clear();
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_EQ(a.state() == Dataset::State::Browse, s.saved);
        EXPECT_EQ(dialogs_->saw("Datos obligatorios incompletos"), !s.saved);
        EXPECT_EQ(count("select count(*) from complementog where complementog = 'Zumo'"), s.saved ? 1 : 0);
    }
    EXPECT_DOUBLE_EQ(number("select pvp from complementog where complementog = 'Zumo'"), 2);
    EXPECT_DOUBLE_EQ(number("select avgiva from complementog where complementog = 'Zumo'"), 0);
}

TEST_F(ArticleWindow, NegativePricesAreRefusedAndABulkCutLeavesAndNamesTheArticlesItWouldMakeNegative) {
    article("00001", "Agua", 2, 10);
    article("00002", "Vino", 10, 10);
    TFrmComplementoG& w = window();
    // On the article's page.
    w.JvDBGrid1CellClick(0, 12);
    w.DBEdit3->clear();
    QTest::keyClicks(w.DBEdit3, "-1");
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_TRUE(dialogs_->saw("no pueden ser negativos"));
    // The refusal leaves the row being edited, so the user can correct the price. It takes the
    // Cancel below to give it up, and the stored price is still 2.
    EXPECT_NE(ModHotel->complementog->state(), Dataset::State::Browse);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    EXPECT_DOUBLE_EQ(number("select precio from complementog where id_complementog = '00001'"), 2);

    // By the bulk change, before and after taxes.
    struct Case {
        int base; // 0 before taxes, 1 taxes included
        double amount, agua, vino;
    };
    // The second case starts from the result of the first. Before taxes Vino goes from 10 to 5,
    // then with taxes from 5.5 to 2.5, which is 2.5 / 1.1 net. Agua would drop to 2 - 5 = -3 and
    // to 2.2 - 3 = -0.8, so it keeps its 2 both times.
    for (const Case& c : {Case{0, 5, 2, 5}, Case{1, 3, 2, 2.5 / 1.1}}) {
        SCOPED_TRACE(c.base);
        dialogs_->seen.clear();
        w.ComboBox1->setCurrentText("-");
        w.JvSpinEdit1->setValue(c.amount);
        choose(w.JvRadioGroup1, c.base);
        dialogs_->button(QMessageBox::Yes);
        // An article left out because its price would go below zero does not make the change fail:
        // the call returns true and counts the one it changed. A refusal by the database, as in
        // the test above, undoes the whole change instead.
        EXPECT_TRUE(w.aplicarImporte());
        EXPECT_TRUE(dialogs_->saw("Ok: 1"));
        EXPECT_TRUE(dialogs_->saw("precio negativo y no se han cambiado:\n00001 Agua"));
        EXPECT_DOUBLE_EQ(number("select precio from complementog where id_complementog = '00001'"), c.agua);
        EXPECT_NEAR(number("select precio from complementog where id_complementog = '00002'"), c.vino, 1e-9);
    }
    EXPECT_EQ(count("select count(*) from complementog where precio < 0 or pvp < 0"), 0);
}

TEST_F(ArticleWindow, APriceTypedInARateIsKeptWhenTheArticleIsSavedAndARateGoneMeanwhileIsSaid) {
    shopExec("insert into tarifa (id_tarifa, nombre) values ('1', 'Terraza'), ('2', 'Barra')");
    article("00001", "Agua", 1, 10);
    // Rows as a new rate makes them: no flag of their own.
    shopExec("insert into comg_tarifa (id_tarifa, id_complementog, id_tipo_comg, pvptarifa) values ('1', "
             "'00001', '0001', 1.10), ('2', '00001', '0001', 1.10)");
    TFrmComplementoG& w = window();
    w.JvDBGrid1CellClick(0, 12);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    ASSERT_EQ(w.qtarifas->recordCount(), 2);
    // Without a value in activo the rate follows the article's price, and column 5 of the rates
    // grid says so. Accepting a typed price sets activo to 1, which makes the price the rate's
    // own.
    EXPECT_EQ(w.JvDBGrid10->model()->index(0, 5).data().toString(), "Sigue el precio del producto");
    w.checkpvp->setChecked(true);
    w.tarifaEditar(0);
    w.spinpreciotarifa->setValue(5);
    w.tarifaAceptar();
    EXPECT_EQ(count("select activo from comg_tarifa where id_tarifa = '1'"), 1);
    EXPECT_EQ(w.JvDBGrid10->model()->index(0, 5).data().toString(), "Precio propio de la tarifa");

    // Renamed and repriced later: the typed price stays, the row that follows moves.
    w.JvDBNavigator1->BtnClick(DbNavigator::Edit);
    w.DBEdit2->clear();
    QTest::keyClicks(w.DBEdit2, "Agua fresca");
    w.DBEdit3->clear();
    QTest::keyClicks(w.DBEdit3, "1.5");
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    // The new net price is 1.5 at 10 %, so the rate that follows goes to 1.65. The other one keeps
    // the 5 typed for it, even though it too belongs to the saved article.
    EXPECT_NEAR(number("select pvptarifa from comg_tarifa where id_tarifa = '1'"), 5, 1e-9);
    EXPECT_NEAR(number("select pvptarifa from comg_tarifa where id_tarifa = '2'"), 1.65, 1e-9);

    // Another workstation deletes the second rate while its price is being typed.
    w.tarifaEditar(1);
    w.spinpreciotarifa->setValue(4);
    shopExec("delete from comg_tarifa where id_tarifa = '2'");
    shopExec("delete from tarifa where id_tarifa = '2'");
    dialogs_->seen.clear();
    w.tarifaAceptar();
    EXPECT_TRUE(dialogs_->saw("ya no existe: otro puesto lo ha borrado"));
    EXPECT_EQ(count("select count(*) from comg_tarifa where id_tarifa = '2'"), 0);
    EXPECT_EQ(w.qtarifas->recordCount(), 1);
}

// The window works from lists read earlier, so a row can vanish between reading and clicking. Each
// action here has to find that out, name the article or supplier, write nothing and refresh its
// list.
TEST_F(ArticleWindow, LinksToRowsDeletedElsewhereAreRefusedAndSaid) {
    article("00001", "Agua", 1, 10);
    article("00002", "Zumo", 1, 10);
    shopExec("insert into proveedor (id_proveedor, razon_social) values ('01', 'Aguas SA')");
    TFrmComplementoG& w = window();
    ASSERT_EQ(listed(), QStringList({"00001", "00002"}));

    // "Editar" on an article another workstation deleted after the list was read.
    shopExec("delete from complementog where id_complementog = '00002'");
    // Row 1 is still on the screen although its article is gone. The window stays on the list,
    // page 0, instead of opening an empty article.
    w.JvDBGrid1CellClick(1, 12);
    EXPECT_TRUE(dialogs_->saw("El producto Zumo ya no existe: otro puesto lo ha borrado"));
    EXPECT_EQ(w.contenedor->currentIndex(), 0);
    EXPECT_EQ(listed(), QStringList{"00001"});

    // "Asignar" of a supplier deleted meanwhile.
    w.JvDBGrid1CellClick(0, 12);
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    ASSERT_EQ(ModHotel->Proveedores->recordCount(), 1);
    shopExec("delete from proveedor");
    // No link may be written to a supplier that no longer exists, and the refreshed list of
    // suppliers is empty.
    w.proveedorAsignar(0);
    EXPECT_TRUE(dialogs_->saw("El proveedor Aguas SA ya no existe"));
    EXPECT_EQ(count("select count(*) from pproveedor"), 0);
    EXPECT_EQ(ModHotel->Proveedores->recordCount(), 0);

    // ">>" of an extra family to the article deleted meanwhile.
    QList<QTreeWidgetItem*> found =
        w.arbol->findItems("0002-Vinos blancos", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    w.arbol->setCurrentItem(found[0]);
    shopExec("delete from complementog where id_complementog = '00001'");
    dialogs_->seen.clear();
    // Without the check this would store a family link to an article that is gone. The list is
    // read again too and has nothing left to show.
    w.BtnAddCategoriaClick();
    EXPECT_TRUE(dialogs_->saw("El producto Agua ya no existe"));
    EXPECT_EQ(count("select count(*) from tipo_comg_comg"), 0);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(ArticleWindow, ATaxFilterThatIsNoNumberFindsNothing) {
    article("00001", "Pan", 1, 0);
    article("00002", "Agua", 1, 10);
    TFrmComplementoG& w = window();
    // "abc" must not be read as 0, which would find the article at 0 %. An empty text is no filter
    // at all, so both articles come back.
    for (const auto& [text, found] : std::initializer_list<std::pair<const char*, QStringList>>{
             {"0", {"00001"}}, {"abc", {}}, {"", {"00001", "00002"}}}) {
        SCOPED_TRACE(text);
        w.EditIva->setText(text);
        EXPECT_EQ(listed(), found);
    }
}

TEST_F(ArticleWindow, AnArticleOnAParkedSaleIsRetiredNotDeletedAndStockFollowsAFamilyChange) {
    article("00001", "Agua", 1, 10, "0001", {0, 0});
    // The sale is open and has no ticket number yet. It protects the article all the same, because
    // its line will need it when the sale is closed.
    shopExec("insert into ventadirecta (id_venta, cerrada) values (7, 'N')");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad) values (7, 1, '00001', "
        "2)");
    TFrmComplementoG& w = window();
    dialogs_->button(QMessageBox::Yes);
    w.JvDBGrid1CellClick(0, 13);
    // Retired, not deleted: the parked sale's line still names it.
    EXPECT_EQ(shopScalar("select concat(complementog, cafeteria) from complementog where id_complementog = "
                         "'00001'")
                  .toString(),
              "*AguaN");
    // Retiring keeps the two stock rows, while the article itself leaves the list.
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = '00001'"), 2);
    EXPECT_TRUE(listed().isEmpty());

    // Another family: the stock figure is still the article's.
    article("00002", "Zumo", 1, 10, "0001", {4, 1});
    // Reads in the article just added. 00001 is no longer listed, so 00002 is now in row 0.
    w.CalculaLimite();
    w.JvDBGrid1CellClick(0, 12);
    ModHotel->complementog->setValue("id_tipo_comg", "0002");
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    ASSERT_EQ(ModHotel->complementog->state(), Dataset::State::Browse);
    // The stock rows carry the family as well as the article. The save has to move them to 0002,
    // or the sum 4 + 1 = 5 could no longer be found under the new family.
    EXPECT_DOUBLE_EQ(ModHotel->complementog->number("stock"), 5);
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = '00002' and "
                    "id_tipo_comg = '0002'"),
              2);
}

// An export of the list holds every article of the search, not only the page the grid has
// read, with its values as numbers and without the grid's two button columns.
TEST_F(ArticleWindow, AnExportHoldsEveryArticleFoundWithNumbersAndNoButtonColumns) {
    // Makes the 450 articles in one statement, more than the grid reads at once. The price is n /
    // 4, so the first one costs 0.25, the value looked for in the sheet below.
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
             "precio, pvp, avgiva, cafeteria, venta) "
             "with recursive s(n) as (select 1 union all select n + 1 from s where n < 450) "
             "select '001', '01', '0001', lpad(n, 5, '0'), concat('Artículo ', n), n / 4, n / 4 * 1.1, 10, "
             "'S', 'S' "
             "from s");
    TFrmComplementoG& w = window();
    ASSERT_EQ(w.LabelResultado->text(), "450");
    ASSERT_LT(w.resultados->rowCount(), 450); // the grid reads a page at a time
    const QString folder = tmp_->filePath("exports");
    QDir().mkpath(folder);
    gridexport::write(*w.JvDBGrid1, folder + "/articulos.csv", gridexport::Format::Csv);
    gridexport::write(*w.JvDBGrid1, folder + "/articulos.xlsx", gridexport::Format::Xlsx);

    QFile csv(folder + "/articulos.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // One line of titles and 450 articles. The last line ends with a line break too, and
    // SkipEmptyParts drops the empty piece after it.
    EXPECT_EQ(lines.size(), 451);
    EXPECT_FALSE(lines.first().contains("Editar"));
    EXPECT_FALSE(lines.first().contains("Eliminar"));

    const QHash<QString, QString> cells = readXlsxSheet(folder + "/articulos.xlsx");
    // Row 1 holds the titles, so article n is on row n + 1 and the last one on row 451.
    EXPECT_EQ(cells.value("A451"), "00450");
    EXPECT_EQ(cells.value("F2"), "0.25"); // the price, a number cell
    // M and N are the 13th and 14th columns, where the grid's columns 12 and 13, "Editar" and
    // "Eliminar", would have landed.
    EXPECT_FALSE(cells.contains("M1"));   // no button columns
    EXPECT_FALSE(cells.contains("N1"));
    // The value read above is text whether the cell holds a number or a string, so the sheet
    // itself is looked at. A number cell has the bare value in it and at most a style, while a
    // string cell would also carry a type.
    ZipReader zip(folder + "/articulos.xlsx");
    const QString sheet = QString::fromUtf8(zip.file("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"(<c r="F2"( s="\d+")?><v>0.25</v></c>)")))
        << "a number cell";
}

// The export of a search of several pages shows its progress while it reads the pages
// and writes the rows, and the panel's "Cancelar" stops it: no file, and it says so.
TEST_F(ArticleWindow, AnExportShowsItsProgressAndACancelWritesNoFile) {
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
             "precio, pvp, avgiva, cafeteria, venta) "
             "with recursive s(n) as (select 1 union all select n + 1 from s where n < 450) "
             "select '001', '01', '0001', lpad(n, 5, '0'), concat('Artículo ', n), n / 4, n / 4 * 1.1, 10, "
             "'S', 'S' from s");
    TFrmComplementoG& w = window();
    ASSERT_LT(w.resultados->rowCount(), 450);
    const QString folder = tmp_->filePath("exports");
    QDir().mkpath(folder);
    // Stands in for the desktop, so that a finished export opens no other program during the test.
    // It is taken out again at the end.
    desktop::setOpener([](const QUrl&) { return true; });
    // The order matters for the last case: it writes to the path of the second, whose finished
    // file has to survive the cancelled export unchanged.
    const struct {
        const char* kind;
        const char* file;
        const char* cancelAt; // the panel's sentence at which "Cancelar" is pressed; none: never
    } cases[] = {
        {"csv", "todo.csv", nullptr},
        {"xls", "todo.xlsx", nullptr},
        {"csv", "leyendo.csv", "Leyendo las filas de la búsqueda"},
        {"xls", "escribiendo.xlsx", "Escribiendo el archivo"},
        {"xls", "todo.xlsx", "Escribiendo el archivo"}, // over the earlier export
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.file + " " + (c.cancelAt ? c.cancelAt : ""));
        const QString path = QDir(folder).filePath(c.file);
        // The bytes on disk before the export, empty if there is no such file. A cancelled export
        // must leave the same, which covers both the missing and the earlier file with one
        // comparison.
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        dialogs_->seen.clear();
        // The file dialog gets the path of the current case and is accepted, so it has to be set
        // anew in each pass.
        dialogs_->modal([path](QDialog* d) {
            if (auto* f = qobject_cast<QFileDialog*>(d)) f->selectFile(path);
            return int(QDialog::Accepted);
        });
        QStringList shown;
        QTimer watch;
        // exportagrid() does not return until it has finished, so the panel can only be watched
        // and cancelled from a timer that fires when the export lets events run. Each new text is
        // noted once. The texts go on with a count, which is why the cancel looks at the start
        // only.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* panel = w.findChild<QProgressDialog*>("exportprogress");
            if (!panel || !panel->isVisible()) return;
            if (shown.isEmpty() || shown.last() != panel->labelText()) shown << panel->labelText();
            if (c.cancelAt && panel->labelText().startsWith(c.cancelAt)) panel->cancel();
        });
        // An interval of 0 fires each time events are handled, so a short-lived text is not missed
        // as it could be with a longer one.
        watch.start(0);
        const QString written = TFrmFunciones::exportagrid(w.JvDBGrid1, c.kind);
        watch.stop();
        EXPECT_EQ(w.findChild<QProgressDialog*>("exportprogress"), nullptr)
            << "the panel goes with the export";
        if (!c.cancelAt) {
            EXPECT_EQ(written, path);
            // The last text of each phase has to show the full number, so the export must update
            // the panel once more at the end of the reading and of the writing.
            EXPECT_TRUE(shown.contains("Leyendo las filas de la búsqueda: 450"))
                << shown.join(" | ").toStdString();
            EXPECT_TRUE(shown.contains("Escribiendo el archivo: 450 filas de 450"))
                << shown.join(" | ").toStdString();
            if (QString(c.kind) == "csv") {
                QFile csv(path);
                ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
                EXPECT_EQ(QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts).size(), 451);
            } else {
                EXPECT_EQ(readXlsxSheet(path).value("A451"), "00450");
            }
        } else {
            EXPECT_TRUE(written.isEmpty());
            EXPECT_TRUE(dialogs_->saw("Exportación cancelada: no se ha escrito ningún archivo."))
                << dialogs_->texts().join(" | ").toStdString();
            QFile f(path);
            EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before)
                << "no file, or the earlier one as it was";
            // Names with a leading dot are listed only with QDir::Hidden. Without that flag a part
            // file left behind would go unseen.
            EXPECT_EQ(QDir(folder).entryList({".*.xlsx"}, QDir::Files | QDir::Hidden), QStringList())
                << "no part of a book left behind";
        }
    }
    desktop::setOpener({});
}

// Enter in a filter of the search runs the search and nothing else: no button of the window
// (the CSV export once) takes Enter as its default.
TEST_F(ArticleWindow, EnterInAFilterOpensNoOtherWindow) {
    article("00001", "Agua mineral", 1, 10);
    TFrmComplementoG& w = window();
    // The window has to be shown, since the fields must be able to take the focus and the last
    // check asks whether the window is still visible.
    w.show();
    for (QLineEdit* filter : {w.EditNombre, w.EditCodigo, w.editdescripcion}) {
        dialogs_->seen.clear();
        filter->setFocus();
        // Qt tells the main Enter key, Key_Return, from the one on the number pad, Key_Enter. Both
        // are tried, as a default button would react to either.
        QTest::keyClick(filter, Qt::Key_Return);
        QTest::keyClick(filter, Qt::Key_Enter);
        EXPECT_TRUE(dialogs_->seen.isEmpty())
            << filter->objectName().toStdString() << ": " << dialogs_->texts().join(" | ").toStdString();
        EXPECT_TRUE(w.isVisible());
    }
}

// A filter within the text shows its first page at once and says "more than" its rows;
// the number found follows with the next events, and scrolling still reads every page.
TEST_F(ArticleWindow, AFilterWithinTheTextShowsItsFirstPageAndItsCountFollows) {
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
             "precio, pvp, avgiva, cafeteria, venta) "
             "with recursive s(n) as (select 1 union all select n + 1 from s where n < 450) "
             "select '001', '01', '0001', lpad(n, 5, '0'), concat(if(n % 2, 'Agua ', 'Vino '), n), 1, 1.1, "
             "10, 'S', 'S' from s");
    TFrmComplementoG& w = window();
    w.EditNombre->setText("Agua");
    // No events have run since the text was set, so this is what the user sees at once: one page
    // and the count still open. processEvents() below brings the 225 odd numbers, half of the 450.
    EXPECT_EQ(w.resultados->rowCount(), ArticleListModel::pageSize);
    EXPECT_EQ(w.LabelResultado->text(), QString("> %1").arg(ArticleListModel::pageSize));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.LabelResultado->text(), "225");
    // fetchMore() adds one page at a time, so reading to the end takes a loop.
    while (w.resultados->canFetchMore())
        w.resultados->fetchMore();
    EXPECT_EQ(w.resultados->rowCount(), 225);

    // A count of an earlier search that had not come yet does not replace the later one's.
    w.EditNombre->setText("Vino");
    EXPECT_EQ(w.LabelResultado->text(), QString("> %1").arg(ArticleListModel::pageSize));
    // The count for "Vino" is still pending here, as no events have run. This search finds 1 + 5 +
    // 50 = 56 articles, which fit on one page, so their number is known at once. The late count
    // would be 225 and must not overwrite it.
    w.EditNombre->setText("Agua 1"); // Agua 1, 11 to 19 and 101 to 199, odd
    EXPECT_EQ(w.LabelResultado->text(), "56");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.LabelResultado->text(), "56");
}

namespace {

// The shop of the paging tests: 900 articles whose family, extra family, manufacturer,
// tax, flags and colour follow their number, so what each filter finds is known here.
struct Numbered {
    // SetUp() below writes the same rules in SQL, so a change to a formula or to this number has
    // to be made in both places, or the expected lists no longer match the shop.
    static constexpr int articles = 900;
    static QString id(int n) { return QString("%1").arg(n, 5, 10, QChar('0')); }
    static QString family(int n) { return n % 3 == 0 ? "0001" : n % 3 == 1 ? "0002" : "0003"; }
    static bool extraWhite(int n) { return n % 10 == 0; } // an extra family "Vinos blancos"
    // Some articles qualify twice: 10 has 0002 as its main and as its extra family, while 20 has
    // it only as an extra one. Of the 900, 300 have it as main and 90 as extra family, 30 of them
    // as both, which makes 360.
    static bool inWhite(int n) { return family(n) == "0002" || extraWhite(n); }
    static bool bySur(int n) { return n % 2 == 1; } // manufacturer "Bodegas Sur", else "Aguas Norte"
    static double tax(int n) { return n % 4 == 0 ? 10 : 21; }
    static bool onSale(int n) { return n % 7 != 0; }
    static bool counted(int n) { return n % 11 != 0; }
    // Where n is divisible by 3 there are two variations in the colour, so 600 articles are found
    // through 900 variation rows.
    static bool red(int n) { return n % 3 != 2; } // a variation in "Rojo"
};

} // namespace

// Fills the shop with the articles Numbered describes and gives the tests the means to compare:
// allPages() reads the list to its end, and numbered() works out from a rule which ids it should
// hold.
class ArticlePages : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Names run against the ids ("Artículo 0899" is article 1), prices with them.
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, cafeteria, venta, compra, inventario, id_fabricante) "
            "with recursive s(n) as (select 1 union all select n + 1 from s where n < 900) "
            "select ?, ?, concat('000', if(n % 3 = 0, 1, if(n % 3 = 1, 2, 3))), lpad(n, 5, '0'), "
            "concat('Artículo ', lpad(900 - n, 4, '0')), n / 10, n / 10 * 1.21, if(n % 4 = 0, 10, 21), "
            "1, 'S', if(n % 7 = 0, 'N', 'S'), 'S', if(n % 11 = 0, 'N', 'S'), if(n % 2 = 1, '1', '2') "
            "from s",
            {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()});
        // Every tenth article gets the extra family, also those that already have it as their main
        // one. That makes the double matches a search has to list once.
        shopExec(
            "insert into tipo_comg_comg (id_tipo_comg, id_complementog) with recursive s(n) as (select 10 "
            "union all select n + 10 from s where n < 900) select '0002', lpad(n, 5, '0') from s");
        // Two variations of the colour for some, so an article found twice is still listed once.
        shopExec("insert into variaciones (id_complementog, tipo, id_color, id_talla) with recursive s(n) as "
                 "(select 1 union all select n + 1 from s where n < 900) select lpad(n, 5, '0'), 'T', '01', "
                 "'01' from s where n % 3 <> 2 union all select lpad(n, 5, '0'), 'T', '01', '02' from s "
                 "where n % 3 = 0");
    }
    // Every page of the list, read as the grid scrolls.
    QStringList allPages() {
        while (window().resultados->canFetchMore())
            window().resultados->fetchMore();
        return listed();
    }
    // The ids come out in rising order, which is the list's own order before a title is clicked.
    // For another order the caller turns the result round.
    static QStringList numbered(const std::function<bool(int)>& found) {
        QStringList ids;
        for (int n = 1; n <= Numbered::articles; ++n)
            if (found(n)) ids << Numbered::id(n);
        return ids;
    }
    // Calls the finder's key handler directly with Return, after the full family name is set, so
    // nothing has to be picked from its list.
    void family(const QString& name) {
        window().edittipo->setText(name);
        window().edittipoKey(Qt::Key_Return);
    }
};

// A filter on equal values shows its first page at once with "more than" its rows; the
// number found follows with the next events, and the pages hold each article once.
TEST_F(ArticlePages, AFilterOnEqualValuesShowsItsFirstPageBeforeItsCount) {
    // The cases share one window, each choosing its filter, checking and clearing it again. What
    // counts is the order of the checks: first the page with the open count, then the events, then
    // the number.
    TFrmComplementoG& w = window();
    struct Case {
        const char* what;
        std::function<void()> choose, clear;
        std::function<bool(int)> found;
    };
    const Case cases[] = {
        {"family, main or extra", [&] { family("Vinos blancos"); },
         [&] {
             w.edittipo->clear();
             w.edittipoKey(Qt::Key_Escape);
         },
         Numbered::inWhite},
        {"tax", [&] { w.EditIva->setText("21"); }, [&] { w.EditIva->clear(); },
         [](int n) { return Numbered::tax(n) == 21; }},
        {"manufacturer", [&] { w.combofabricante->setCurrentText("Bodegas Sur"); },
         [&] { w.combofabricante->setCurrentIndex(0); }, Numbered::bySur},
        {"colour", [&] { w.combocolor->setCurrentText("Rojo"); }, [&] { w.combocolor->setCurrentIndex(0); },
         Numbered::red},
        {"visible in sales", [&] { choose(w.radioventas, 1); }, [&] { choose(w.radioventas, 0); },
         Numbered::onSale},
        {"counted in stock", [&] { choose(w.radiostock, 1); }, [&] { choose(w.radiostock, 0); },
         Numbered::counted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList expected = numbered(c.found);
        // A condition of the test itself: a result that fits on one page would show its number at
        // once, and the "more than" text would never appear.
        ASSERT_GT(expected.size(), ArticleListModel::pageSize);
        c.choose();
        EXPECT_EQ(w.resultados->rowCount(), ArticleListModel::pageSize);
        EXPECT_EQ(w.LabelResultado->text(), QString("> %1").arg(ArticleListModel::pageSize));
        QCoreApplication::processEvents();
        EXPECT_EQ(w.LabelResultado->text(), QString::number(expected.size()));
        // Reading to the end also shows that the count is one of articles and not of matching
        // rows, as the colour matches 300 of them twice.
        EXPECT_EQ(allPages(), expected);
        c.clear();
        // Lets the count of the cleared search arrive here, so it does not fall into the checks of
        // the next case.
        QCoreApplication::processEvents();
    }
}

// Several filters together find the articles that meet all of them, counted once each.
TEST_F(ArticlePages, FiltersTogetherFindTheArticlesThatMeetThemAll) {
    TFrmComplementoG& w = window();
    struct Case {
        const char* what;
        std::function<void()> choose;
        std::function<bool(int)> found;
    };
    // Each case goes on from the filters the one before left set, so they cannot be reordered or
    // run alone. The first finds 255 articles: of the 360 in the family, 105 are at 10 %.
    const Case cases[] = {
        {"family and tax", [&] { w.EditIva->setText("21"); },
         [](int n) { return Numbered::inWhite(n) && Numbered::tax(n) == 21; }},
        {"and not counted in stock", [&] { choose(w.radiostock, 2); },
         [](int n) { return Numbered::inWhite(n) && Numbered::tax(n) == 21 && !Numbered::counted(n); }},
        {"family and manufacturer and colour",
         [&] {
             choose(w.radiostock, 0);
             w.EditIva->clear();
             w.combofabricante->setCurrentText("Aguas Norte");
             w.combocolor->setCurrentText("Rojo");
         },
         [](int n) { return Numbered::inWhite(n) && !Numbered::bySur(n) && Numbered::red(n); }},
        {"and on sale, sorted by name",
         [&] {
             choose(w.radioventas, 1);
             w.JvDBGrid1TitleClick(4);
         },
         [](int n) {
             return Numbered::inWhite(n) && !Numbered::bySur(n) && Numbered::red(n) && Numbered::onSale(n);
         }},
    };
    // Set once and kept through the four cases, which is why their rules all begin with inWhite().
    family("Vinos blancos");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.choose();
        QStringList expected = numbered(c.found);
        // sortColumn counts from 1, so 5 means that title 4, the name, was clicked. Article 1 is
        // "Artículo 0899" and article 899 is "Artículo 0001", so sorting by name turns the order
        // of the ids round.
        if (w.sortColumn == 5) std::reverse(expected.begin(), expected.end()); // names run against the ids
        QCoreApplication::processEvents();
        EXPECT_EQ(w.LabelResultado->text(), QString::number(expected.size()));
        EXPECT_EQ(allPages(), expected);
    }
}

// Pages follow on from the last row shown: an article another workstation adds before
// it, or deletes from what is shown, neither repeats a row nor leaves one out.
TEST_F(ArticlePages, ASortWithAFilterPagesOnWhileAnotherWorkstationAddsAndDeletes) {
    // If pages were read by counting rows from the start, an added row would push the last one
    // shown onto the next page and a deleted one would pull a row out of it. Both are tried, once
    // by name upwards and once by price downwards.
    struct Case {
        const char* what;
        int title, clicks;
        const char* before; // name and price of an added article sorting before the rows shown
        double beforePrice;
        const char* after; // and of one sorting after them
        double afterPrice;
    };
    // The first added article must sort before the last row of the first page, the second after
    // the whole list. "Artículo 0000 nuevo" comes right after "Artículo 0000", which is article
    // 900, and a price of 1000 is above the highest, 90.
    const Case cases[] = {
        {"by name", 4, 1, "Artículo 0000 nuevo", 50, "Zumo nuevo", 50},
        {"by price, highest first", 5, 2, "Nuevo caro", 1000, "Nuevo barato", 0},
    };
    QStringList gone; // deleted by an earlier case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrmComplementoG& w = window();
        family("Vinos blancos");
        // One click sorts upwards, two on the same title downwards. In both cases the ids then run
        // from high to low.
        for (int i = 0; i < c.clicks; ++i)
            w.JvDBGrid1TitleClick(c.title);
        QStringList expected = numbered(Numbered::inWhite);
        for (const QString& id : gone)
            expected.removeOne(id);
        std::reverse(expected.begin(), expected.end()); // names run against the ids, prices with them
        const QStringList first = listed();
        ASSERT_EQ(first, expected.mid(0, ArticleListModel::pageSize));

        // The second workstation, between two pages.
        article("09001", c.before, c.beforePrice, 21, "0002");
        article("09002", c.after, c.afterPrice, 21, "0002");
        // Read between the insert and the delete on purpose: with both before the same page, one
        // row more and one row less would cancel out and hide a shift.
        w.resultados->fetchMore();
        shopExec("delete from complementog where id_complementog = ?", {first[10]});
        const QStringList shown = allPages();

        // The deleted article stays in the expected rows, because it was on the screen before it
        // went. 09001 is not expected at all: its place is on a page already read.
        QStringList wanted = expected;
        wanted << "09002";
        EXPECT_EQ(shown, wanted);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << "no row twice";
        shopExec("delete from complementog where id_complementog in ('09001', '09002')");
        shopExec("delete from almacen_complementg where id_complementog in ('09001', '09002')");
        // The other rows are put back as they were, but this article stays deleted, so the next
        // case must not expect it.
        gone << first[10];
        window_.reset();
    }
}

// Whatever the column and direction, the pages of a filtered list hold every article
// found once, in the column's order (empty values and equal ones included).
TEST_F(ArticlePages, EverySortPagesThroughEveryArticleOnce) {
    // Gives bar codes to one article in five only, and the next update takes away the cost of one
    // in four. Most neighbours are then empty or equal in some column, which is where pages are
    // easily cut wrongly.
    shopExec(
        "update complementog set codbarras = concat('84', id_complementog) where id_complementog % 5 = 0");
    shopExec("update complementog set precio_compra = 0 where id_complementog % 4 = 1");
    article("09001", "Con stock", 3, 21, "0002", {5, 2});
    TFrmComplementoG& w = window();
    family("Vinos blancos");
    QCoreApplication::processEvents();
    QStringList found = numbered(Numbered::inWhite);
    found << "09001";
    found.sort();
    // The 12 titles that sort. The two button columns after them do not.
    for (int title = 0; title < 12; ++title)
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(
                QString("column %1 %2").arg(title + 1).arg(ascending ? "asc" : "desc").toStdString());
            w.JvDBGrid1TitleClick(title);
            // A click on another title sorts upwards and a further one on the same title turns it,
            // so one or two clicks reach the wanted direction.
            if (w.sortAscending != ascending) w.JvDBGrid1TitleClick(title);
            const QStringList shown = allPages();
            // The actions on every article found take them in the list's order.
            EXPECT_EQ(w.resultados->allKeys(), shown);
            // Sorting the ids drops the list's order and leaves only the question whether each
            // article is there exactly once. The order itself is checked in the loop below.
            QStringList sorted = shown;
            sorted.sort();
            EXPECT_EQ(sorted, found);
            const QString key = ArticleQuery::fields[title];
            for (int r = 1; r < shown.size(); ++r) {
                const QVariant a = w.resultados->value(r - 1, key), b = w.resultados->value(r, key);
                // Empty values come first when rising and last when falling. The first five
                // columns are compared as text whatever the case, the others as numbers. Equal
                // neighbours pass in either direction, since only the comparison with the found
                // ids can tell whether one was lost.
                const bool inOrder =
                    a.isNull() || b.isNull()
                        ? (ascending ? !b.isNull() || a.isNull() : !a.isNull() || b.isNull())
                    : title == 3 || title == 1 || title == 2 || title == 4 || title == 0
                        ? (ascending ? QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) <= 0
                                     : QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) >= 0)
                        : (ascending ? a.toDouble() <= b.toDouble() : a.toDouble() >= b.toDouble());
                ASSERT_TRUE(inOrder) << "row " << r << ": " << a.toString().toStdString() << " then "
                                     << b.toString().toStdString();
            }
        }
}

// A price typed with tax shows as typed after the save, in the workstation's form, with
// "Impuestos incluidos?" still ticked; saved again it stays, a rate another workstation
// stored meanwhile does not pair with the price worked out from ours, and the article
// opened again shows its net price in the same form.
TEST_F(ArticleWindow, APriceTypedWithTaxShowsAsTypedAfterTheSave) {
    struct Case {
        const char* locale;
        const char* typed;
        double vat;
        const char* shown; // the price field and "Precio Final" after the save
        const char* net;   // the price field when the article is opened again
    };
    // The decimal sign shown comes from the locale and not from the typing: "7.99" typed under
    // es_ES shows as "7,99". The net prices have four decimals, as 12.50 / 1.21 = 10.3306 and
    // 1234.5 / 1.04 = 1187.0192.
    const Case cases[] = {{"es_ES", "12,50", 21, "12,50", "10,3306"},
                          {"en_GB", "12.50", 21, "12.50", "10.3306"},
                          {"es_ES", "7.99", 10, "7,99", "7,2636"},
                          {"en_GB", "1234.5", 4, "1234.50", "1187.0192"}};
    // Five or more digits after the decimal sign can only come from a number put into a field
    // without being formatted, as the longest form allowed here has four.
    const QRegularExpression raw("\\d[.,]\\d{5,}"); // a double's own digits
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set before the window is built, so its fields take their format from it. The tax goes
        // into the settings for the same reason, as the new row takes it from there.
        QLocale::setDefault(QLocale(c.locale));
        settings().WriteString("CONFIGURACION", "IvaDefecto", QString::number(c.vat));
        TFrmComplementoG& w = window();
        auto* tick = w.findChild<QCheckBox*>("DBCheckBoxIvaInc");
        ASSERT_TRUE(tick);
        w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
        Dataset& a = *ModHotel->complementog;
        a.setValue("id_tipo_comg", "0001");
        QTest::keyClicks(w.DBEdit2, "Zumo");
        // PrecioIvaProductos is not set in this test, and without it a new article starts with the
        // tax included.
        ASSERT_TRUE(tick->isChecked());
        QTest::keyClicks(w.DBEdit3, c.typed);
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        ASSERT_EQ(a.state(), Dataset::State::Browse);
        const QString key = QString("%1").arg(++n, 5, 10, QChar('0'));
        const double pvp = number("select pvp from complementog where id_complementog = ?", {key});
        // Looks through the fields of the whole window, not only the price, because the save
        // refreshes others worked out from it.
        auto everyNumberShown = [&] {
            for (QLineEdit* e : w.findChildren<QLineEdit*>())
                EXPECT_FALSE(raw.match(e->text()).hasMatch())
                    << e->objectName().toStdString() << " " << e->text().toStdString();
        };
        EXPECT_EQ(w.DBEdit3->text(), c.shown);
        EXPECT_EQ(w.DBTextPvp->text(), c.shown);
        EXPECT_TRUE(tick->isChecked());
        everyNumberShown();
        // The list shows the price with tax in the same form.
        const int row = int(listed().indexOf(key));
        ASSERT_GE(row, 0);
        // Column 7 of the list is the price with tax.
        EXPECT_EQ(w.JvDBGrid1->model()->index(row, 7).data().toString(), c.shown);

        // Saved again after a change of the name only, the price with tax stays.
        QTest::keyClicks(w.DBEdit2, " natural");
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_NEAR(number("select pvp from complementog where id_complementog = ?", {key}), pvp, 1e-9);
        EXPECT_EQ(w.DBEdit3->text(), c.shown);
        EXPECT_TRUE(tick->isChecked());

        // Another workstation stores another rate between our edit and our save: what is
        // stored is one price with its own rate.
        QTest::keyClicks(w.DBEdit2, "!");
        shopExec("update complementog set avgiva = 50, pvp = precio * 1.5 where id_complementog = ?", {key});
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        // The price must belong to the rate stored next to it. With 12.50 kept, a net price of
        // 10.3306 fits only 21 %, so it may not end up beside the 50 % of the other workstation.
        // The net price checked after reopening shows that our rate is the one stored.
        EXPECT_NEAR(
            number("select pvp - precio * (1 + avgiva / 100) from complementog where id_complementog = ?",
                   {key}),
            0, 1e-9);
        EXPECT_NEAR(number("select pvp from complementog where id_complementog = ?", {key}), pvp, 1e-9);

        // Opened again, the article shows its net price with the tick off, as stored.
        window_.reset();
        TFrmComplementoG& again = window();
        again.JvDBGrid1CellClick(int(listed().indexOf(key)), 12);
        EXPECT_EQ(again.DBEdit3->text(), c.net);
        EXPECT_EQ(again.DBTextPvp->text(), c.shown);
        EXPECT_FALSE(again.findChild<QCheckBox*>("DBCheckBoxIvaInc")->isChecked());
        for (QLineEdit* e : again.findChildren<QLineEdit*>())
            EXPECT_FALSE(raw.match(e->text()).hasMatch()) << e->objectName().toStdString();
        // Ticked there, the field reads the price with tax and a save keeps it.
        again.findChild<QCheckBox*>("DBCheckBoxIvaInc")->click();
        EXPECT_EQ(again.DBEdit3->text(), c.shown);
        again.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_NEAR(number("select pvp from complementog where id_complementog = ?", {key}), pvp, 1e-9);
        window_.reset();
    }
    // The default locale belongs to the whole process, so the last case's en_GB would otherwise
    // carry over into the tests that run afterwards.
    QLocale::setDefault(QLocale("es_ES"));
}
