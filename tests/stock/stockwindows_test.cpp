/*
 * Drives the stock, count and transfer windows through their widgets and click handlers, then
 * compares grids, dialogs and database rows with worked-out quantities. The fixture adds a bottle
 * in lots and a shirt in sizes to the base articles; a derived fixture repeats the typing under a
 * Spanish locale. Counts and transfers follow one path: save or open the header, search, ask for
 * the quantity, save the line. The windows share the ModHotel datasets, so the current record
 * there decides which document is open. Tests leave their windows to TearDown.
 */
#include "catalogue/unitcomplementog.h"
#include "stock/unitinventario.h"
#include "stock/unitstock.h"
#include "stock/unittraspasoalmacenes.h"
#include "tests/stock/countsfixture.h"
#include "tests/support/gridhelpers.h"
#include "tests/support/secondworkstation.h"
#include "widgets/touchbutton.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

namespace {

using testgrid::column;

} // namespace

class StockWindows : public StockMovesTest {
  protected:
    void SetUp() override {
        StockMovesTest::SetUp();
        // A bottle with two lots of 3 and 4, one expired; a shirt in two sizes.
        article("00004", "Vino tinto", "0001", 3, 8);
        // The expiry dates lie far from today on both sides, so the split into expired and not
        // expired does not depend on the day the test runs.
        shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, caducidad, lote) values "
                 "(11, '00004', 'L1', 'F', '2001-01-01', 'A'), (12, '00004', 'L2', 'F', '2099-01-01', 'B'), "
                 "(13, '00004', 'L3', 'F', '2099-06-01', 'C')");
        stock("00004", 11, 3);
        stock("00004", 12, 4);
        // A lot with a stock row but nothing in it, which the list of lots must leave out.
        stock("00004", 13, 0);
        article("00005", "Camiseta", "0002", 4, 12);
        shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, id_talla, id_color) values "
                 "(21, '00005', 'C-M', 'T', '01', '01'), (22, '00005', 'C-L', 'T', '02', '01')");
        // The last argument is the minimum: size M holds 2 against 5 and is short, size L holds 6
        // and is not.
        stock("00005", 21, 2, "01", 5);
        stock("00005", 22, 6, "01", 5);
        shopExec("insert into proveedor (id_proveedor, razon_social) values ('01', 'Bodegas Sur'), ('02', "
                 "'Aguas Norte')");
        // The bottle has two suppliers. By id Bodegas Sur comes first, by name Aguas Norte does,
        // so the text in the grid shows which order was used.
        shopExec(
            "insert into pproveedor (id_complementog, id_proveedor) values ('00004', '01'), ('00001', '02'), "
            "('00004', '02')");
        stock("00001", 0, 2, "02");
    }
    void TearDown() override {
        // A test opens just the windows it needs; the pointers of the others are null and deleting
        // them does nothing. The windows must go before the base fixture takes down what they work
        // on.
        delete FrmStock;
        delete FrmInventario;
        delete FrmTraspasoAlmacenes;
        StockMovesTest::TearDown();
    }
};

TEST_F(StockWindows, TheFourListsFollowTheFiltersAndTheirEdgeCases) {
    auto* w = new TFrmStock();
    // Existencias: one row per warehouse and article, variations summed, suppliers by name.
    EXPECT_EQ(column(w->GridExistencias, 0),
              QStringList({"Bar", "Principal", "Principal", "Principal", "Principal"}));
    // Five rows from four articles: the water stands in both warehouses, while the three lots and
    // the two sizes are folded into one row for each article. Row 3 is therefore the bottle, with
    // 3 + 4 + 0 = 7.
    EXPECT_EQ(column(w->GridExistencias, 1), QStringList({"00001", "00001", "00002", "00004", "00005"}));
    EXPECT_EQ(column(w->GridExistencias, 4).value(3), "7");
    EXPECT_EQ(column(w->GridExistencias, 9).value(3), "-Aguas Norte -Bodegas Sur ");
    // Minimum 5: the size with 2 is listed; with 5 it is under ">=", not ">".
    EXPECT_EQ(w->GridMinimo->model()->rowCount(), 1);
    shopExec("update almacen_complementg set cantidad = 5 where variacion = 22");
    // The update went past the window, so the lists have to be read again. Size L now has exactly
    // its minimum of 5, the one quantity on which the two comparisons differ.
    w->Buscar();
    EXPECT_EQ(w->GridMinimo->model()->rowCount(), 2);
    w->RadioMayor->setChecked(true);
    EXPECT_EQ(w->GridMinimo->model()->rowCount(), 1);
    // Lots: the one of stock 0 never shows; expired and not expired apart.
    EXPECT_EQ(column(w->GridCaducidad, 2), QStringList({"L1", "L2"}));
    // Checking a radio button refreshes the list by itself; no call to Buscar is needed here.
    w->RadioCaducados->setChecked(true);
    EXPECT_EQ(column(w->GridCaducidad, 2), QStringList({"L1"}));
    w->RadioNoCaducados->setChecked(true);
    EXPECT_EQ(column(w->GridCaducidad, 2), QStringList({"L2"}));
    EXPECT_EQ(column(w->GridTallas, 2), QStringList({"C-M", "C-L"}));

    // One filter at a time with the article ids it must leave. A supplier brings an article once
    // per warehouse, hence 00001 twice for Aguas Norte; a barcode of one size finds its article; a
    // lone % typed as an id is plain text and finds nothing.
    const struct {
        std::function<void()> set;
        QStringList ids;
    } filters[] = {
        {[w] { w->ComboAlmacen->setCurrentIndex(2); }, {"00001"}},
        {[w] { w->EditProducto->setText("vino"); }, {"00004"}},
        {[w] { w->EditCodBarras->setText("C-L"); }, {"00005"}},
        {[w] { w->ComboProveedor->setCurrentIndex(w->ComboProveedor->findText("Bodegas Sur")); }, {"00004"}},
        {[w] { w->ComboProveedor->setCurrentIndex(w->ComboProveedor->findText("Aguas Norte")); },
         {"00001", "00001", "00004"}},
        {[w] { w->EditIdProducto->setText("%"); }, {}},
    };
    for (const auto& f : filters) {
        f.set();
        EXPECT_EQ(column(w->GridExistencias, 1), f.ids);
        // Filters add up, so each is cleared again; one left set would narrow the result of the
        // next case.
        w->ComboAlmacen->setCurrentIndex(0);
        w->EditProducto->clear();
        w->EditCodBarras->clear();
        w->ComboProveedor->setCurrentIndex(0);
        w->EditIdProducto->clear();
    }
    // The family pick list: typing shows the matching families, a choice filters.
    QTest::keyClicks(w->EditCategoria, "Comi");
    EXPECT_FALSE(w->GridCategorias->isHidden());
    w->ElegirCategoria();
    EXPECT_EQ(w->EditCategoria->text(), "Comidas");
    EXPECT_EQ(column(w->GridExistencias, 1), QStringList({"00005"}));
}

TEST_F(StockWindows, ValuingCountsEveryListedRowWhereverTheListStands) {
    auto* w = new TFrmStock();
    w->EditProducto->setText("a"); // Agua, Café en grano, Camiseta, Agua in the bar
    const int rows = w->GridExistencias->model()->rowCount();
    ASSERT_GT(rows, 2);
    // With the list standing in the middle, a sum that began at the current record would miss the
    // rows above it.
    w->QExistencias->moveTo(rows / 2);
    w->BtnValorarClick();
    double buy = 0, sell = 0;
    // The expected totals come from the stock rows in SQL, apart from the window's own sum, so
    // they hold whatever prices the fixture uses. Articles without the inventory mark 'S' are left
    // out.
    QSqlQuery q =
        db::run(ModHotel->zeltahotel(),
                "select sum(ac.cantidad * c.precio_compra), sum(ac.cantidad * c.precio) from "
                "almacen_complementg ac join complementog c on c.id_complementog = ac.id_complementog where "
                "c.inventario = 'S' and ac.complementog like '%a%'");
    ASSERT_TRUE(q.next());
    buy = q.value(0).toDouble();
    sell = q.value(1).toDouble();
    EXPECT_NEAR(w->valorCompra, buy, 1e-9);
    EXPECT_NEAR(w->valorVenta, sell, 1e-9);
    // 1.21 adds the tax of 21 % to the purchase value.
    EXPECT_NEAR(w->valorCompraIva, buy * 1.21, 1e-9);
    // Valuing leaves the list on record 0, not on the middle record where it stood before.
    EXPECT_EQ(w->QExistencias->recNo(), 0);
}

TEST_F(StockWindows, ACountIsMadeCountedAndDeletedFromItsWindow) {
    auto* w = new TFrmInventario();
    w->BtnNuevoClick();
    ASSERT_FALSE(w->GroupNuevo->isHidden());
    w->ComboNuevoAlmacen->setCurrentIndex(w->ComboNuevoAlmacen->findText("Principal"));
    w->BtnGuardarCabeceraClick();
    ASSERT_EQ(w->PageControl1->currentIndex(), 1);
    // Saving the header leaves the shared dataset on the new count, so its id can be read there.
    // It is kept now because the count is deleted further down.
    const QString id = ModHotel->Inventario->text("id_inventario");
    EXPECT_FALSE(id.isEmpty());
    w->criterio->setText("agua");
    // The search has to come first: PedirCantidad asks for the quantity of the article current in
    // the result.
    w->BuscarProductos();
    ASSERT_FALSE(w->GridProductos->isHidden());
    w->PedirCantidad();
    w->EditCantidad->setValue(4);
    w->BtnGuardarLineaClick();
    EXPECT_DOUBLE_EQ(stockOf("00001"), 4);
    EXPECT_EQ(column(w->GridLineas, 3), QStringList({"4"}));
    // The stock found when counting, 10, is kept on the line beside the 4 counted; their
    // difference is what a deletion has to give back.
    EXPECT_EQ(column(w->GridLineas, 4), QStringList({"10"}));
    EXPECT_EQ(column(w->GridLineas, 5), QStringList({"6"}));  // cost
    EXPECT_EQ(column(w->GridLineas, 6), QStringList({"24"})); // 4 x 6
    // 24 with 21 % tax: 24 x 1.21 = 29.04.
    EXPECT_EQ(column(w->GridLineas, 7), QStringList({"29.04"}));

    // The answer is set before the click, because the question opens and closes inside the
    // handler.
    dialogs_->button(QMessageBox::No);
    w->BtnEliminarClick();
    EXPECT_DOUBLE_EQ(stockOf("00001"), 4); // asked, and kept
    dialogs_->button(QMessageBox::Yes);
    w->BtnEliminarClick();
    // Deleting the count gives back the 10 - 4 = 6 it took: 4 + 6 = 10.
    EXPECT_DOUBLE_EQ(stockOf("00001"), 10);
    EXPECT_EQ(shopScalar("select count(*) from inventario where id_inventario = ?", {id}).toInt(), 0);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
}

TEST_F(StockWindows, ATransferIsEnteredWithItsDateCarriedOutAndListedWhateverItsNumber) {
    shopExec("insert into traspasos (id_traspaso, fecha, id_almacen_proveedor, id_almacen_destino) values "
             "('12000', curdate(), '01', '02')");
    auto* w = new TFrmTraspasoAlmacenes();
    EXPECT_TRUE(column(w->DBGrid1, 0).contains("12000"));
    w->BtnNuevoClick();
    // Into the warehouse it leaves: refused, nothing written, the new transfer still open to mend.
    const int transfers = shopScalar("select count(*) from traspasos").toInt();
    w->ComboNuevoProveedor->setCurrentIndex(w->ComboNuevoProveedor->findText("Principal"));
    w->ComboNuevoDestino->setCurrentIndex(w->ComboNuevoDestino->findText("Principal"));
    w->BtnGuardarCabeceraClick();
    EXPECT_TRUE(dialogs_->saw("El almacén de destino debe ser otro que el de origen"));
    EXPECT_EQ(shopScalar("select count(*) from traspasos").toInt(), transfers);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    // Just the destination is corrected; the source chosen before the refusal must still be set
    // for the save to succeed.
    w->ComboNuevoDestino->setCurrentIndex(w->ComboNuevoDestino->findText("Bar"));
    // A day other than today, so a header saved with the current date would be noticed.
    w->DateNuevo->setDate(QDate::currentDate().addDays(-3));
    w->BtnGuardarCabeceraClick();
    ASSERT_EQ(w->PageControl1->currentIndex(), 1);
    const QString id = ModHotel->traspaso->text("id_traspaso");
    EXPECT_EQ(shopScalar("select fecha from traspasos where id_traspaso = ?", {id}).toDate(),
              QDate::currentDate().addDays(-3));
    w->criterio->setText("Café");
    w->BuscarProductos();
    ASSERT_FALSE(w->GridProductos->isHidden());
    EXPECT_EQ(column(w->GridProductos, 3), QStringList({"7"}));
    // Coffee has no stock row in the Bar yet; the grid must show 0 there, not an empty cell.
    EXPECT_EQ(column(w->GridProductos, 4), QStringList({"0"}));
    w->PedirCantidad();
    w->EditCantidad->setValue(2);
    w->BtnAceptarClick();
    // Accepting the line moves the stock at once: 7 - 2 = 5 leaves Principal and 0 + 2 = 2 arrives
    // in the Bar.
    EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 5);
    EXPECT_DOUBLE_EQ(stockOf("00002", "02"), 2);
    // The article now in the transfer is no longer offered.
    w->BuscarProductos();
    EXPECT_TRUE(w->GridProductos->isHidden());
    // Deleting the line carries the 2 units back: 5 + 2 = 7 and 2 - 2 = 0.
    w->BorrarLinea();
    EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 7);
    EXPECT_DOUBLE_EQ(stockOf("00002", "02"), 0);
}

TEST_F(StockWindows, ALotOpensTheArticleWindowOnItsArticle) {
    auto* w = new TFrmStock();
    QString shown;
    // The handler is registered before the double click, since the modal dialog runs inside it. It
    // notes the article code and answers Rejected, which closes the dialog without accepting it.
    dialogs_->modal([&shown](QDialog* d) {
        if (auto* articles = qobject_cast<TFrmComplementoG*>(d)) shown = articles->EditCodigo->text();
        return int(QDialog::Rejected);
    });
    // The stock window opens the article window through this hook; were it unset, there would be
    // nothing to check.
    ASSERT_TRUE(TFrmStock::windows.showArticle);
    ASSERT_GT(w->GridCaducidad->model()->rowCount(), 0);
    // Emitting the signal does not move the selection as a real double click would, so the row is
    // selected first.
    w->GridCaducidad->selectRow(0);
    emit w->GridCaducidad->doubleClicked(w->GridCaducidad->model()->index(0, 0));
    EXPECT_EQ(shown, "00004");
}

// A Spanish workstation: "12.5" and "12,5" are both twelve and a half, "1.234,5" is
// grouped, "1.23.4" and a negative quantity are refused with the field named.
class StockWindowsInSpanish : public StockWindows {
  protected:
    void SetUp() override {
        // The default locale reaches QLocale objects created afterwards, so it is set before the
        // base fixture and the windows are made.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        StockWindows::SetUp();
    }
    void TearDown() override {
        StockWindows::TearDown();
        // Put back once the windows are gone, since the default is shared by the whole process and
        // would reach later tests.
        QLocale::setDefault(QLocale::c());
    }
    // One text typed into a quantity box, the value to be stored and part of the message expected.
    // A refused text has NAN in kept, which equals nothing, itself included, and so is tested with
    // std::isnan; said is null where no dialog may appear.
    struct Typed {
        const char* text;
        double kept; // NAN: refused
        const char* said;
    };
    // The first entry must be an accepted one: the count test compares the stock with the running
    // total, and until a quantity is accepted the stock is 10 while the total is 0.
    static constexpr Typed quantities[] = {
        {"12.5", 12.5, nullptr}, {"-3", NAN, "no puede ser negativo"}, {"1.23.4", NAN, "no es un número"},
        {"2,5", 2.5, nullptr},   {"1.234,5", 1234.5, nullptr},         {"0,001", 0.001, nullptr},
    };
    // Replaces the content by key presses, so the box's own validation and reading of the text are
    // exercised; setValue would pass them by. The window must be shown beforehand for the box to
    // take the focus.
    void type(QDoubleSpinBox* box, const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

TEST_F(StockWindowsInSpanish, CountedQuantitiesAreReadAsTypedAndNeverNegative) {
    auto* w = new TFrmInventario();
    w->show();
    w->BtnNuevoClick();
    w->ComboNuevoAlmacen->setCurrentIndex(w->ComboNuevoAlmacen->findText("Principal"));
    w->BtnGuardarCabeceraClick();
    ASSERT_EQ(w->PageControl1->currentIndex(), 1);
    const QString id = ModHotel->Inventario->text("id_inventario");
    double counted = 0;
    for (const Typed& c : quantities) {
        SCOPED_TRACE(c.text);
        dialogs_->seen.clear();
        w->criterio->setText("agua");
        w->BuscarProductos();
        ASSERT_FALSE(w->GridProductos->isHidden());
        w->PedirCantidad();
        type(w->EditCantidad, c.text);
        w->BtnGuardarLineaClick();
        // The first accepted count replaces the 10 in stock and later ones are added to the same
        // count: 12.5, then 15, 1249.5 and 1249.501. A refused text leaves the total as it was.
        if (!std::isnan(c.kept)) counted += c.kept;
        EXPECT_NEAR(shopScalar("select coalesce(sum(cantidad), 0) from inventario_complementg where "
                               "id_inventario = ?",
                               {id})
                        .toDouble(),
                    counted, 1e-9);
        EXPECT_NEAR(stockOf("00001"), counted, 1e-9);
        if (c.said) {
            ASSERT_EQ(dialogs_->seen.size(), 1);
            EXPECT_TRUE(dialogs_->seen[0].text.contains("«Cantidad»"))
                << dialogs_->seen[0].text.toStdString();
            EXPECT_TRUE(dialogs_->seen[0].text.contains(c.said)) << dialogs_->seen[0].text.toStdString();
        } else {
            EXPECT_TRUE(dialogs_->seen.isEmpty());
        }
        // Runs after accepted and refused texts alike, so the next round starts from a closed
        // quantity entry.
        w->BtnCancelarLineaClick();
    }
}

TEST_F(StockWindowsInSpanish, TransferQuantitiesAreReadAsTypedAndNeverNegative) {
    auto* w = new TFrmTraspasoAlmacenes();
    w->show();
    w->BtnNuevoClick();
    w->ComboNuevoProveedor->setCurrentIndex(w->ComboNuevoProveedor->findText("Principal"));
    w->ComboNuevoDestino->setCurrentIndex(w->ComboNuevoDestino->findText("Bar"));
    w->BtnGuardarCabeceraClick();
    ASSERT_EQ(w->PageControl1->currentIndex(), 1);
    const QString id = ModHotel->traspaso->text("id_traspaso");
    for (const Typed& c : quantities) {
        SCOPED_TRACE(c.text);
        dialogs_->seen.clear();
        w->criterio->setText("Café");
        w->BuscarProductos();
        ASSERT_FALSE(w->GridProductos->isHidden());
        w->PedirCantidad();
        type(w->EditCantidad, c.text);
        w->BtnAceptarClick();
        // Null when the transfer has no line, which is how a refused quantity is told from a
        // stored 0.
        const QVariant moved =
            shopScalar("select cantidad from traspasos_complementog where id_traspaso = ?", {id});
        if (std::isnan(c.kept)) {
            EXPECT_TRUE(moved.isNull());
            EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 7);
            ASSERT_EQ(dialogs_->seen.size(), 1);
            EXPECT_TRUE(dialogs_->seen[0].text.contains("«Cantidad a Traspasar»"));
            EXPECT_TRUE(dialogs_->seen[0].text.contains(c.said)) << dialogs_->seen[0].text.toStdString();
            w->BtnCancelarLineaClick();
        } else {
            // 1.234,5 is far more than the 7 in Principal and is carried out all the same; the
            // check is on what arrives in the Bar.
            EXPECT_NEAR(moved.toDouble(), c.kept, 1e-9);
            EXPECT_NEAR(stockOf("00002", "02"), c.kept, 1e-9);
            EXPECT_TRUE(dialogs_->seen.isEmpty());
            // An article already on the transfer is not offered again, so without this the next
            // search would find nothing. It also puts the Bar back to 0.
            w->BorrarLinea();
        }
    }
}

TEST_F(StockWindowsInSpanish, ADateIsTypedWithTwoOrFourDigitsOfYear) {
    auto* w = new TFrmTraspasoAlmacenes();
    w->show();
    w->BtnNuevoClick();
    QDateEdit* date = w->DateNuevo;
    // The line edit inside the date box: selecting its text covers day, month and year together,
    // so typing replaces the whole date.
    auto* text = date->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // Typed whole over the date shown.
    for (const char* typed : {"05/03/2024", "5/3/24", "05/03/24", "5-3-2024"}) {
        SCOPED_TRACE(typed);
        // Starting from another date each time keeps a text that was ignored from passing on the
        // result of the one before.
        date->setDate(QDate(2020, 1, 1));
        date->setFocus();
        text->selectAll();
        QTest::keyClicks(date, typed);
        date->interpretText(); // as leaving the field does
        // Day comes before month, and a year typed as 24 is 2024, not 1924.
        EXPECT_EQ(date->date(), QDate(2024, 3, 5));
        EXPECT_EQ(date->text(), "05/03/2024");
    }
    // What is no date leaves the date as it was.
    date->setDate(QDate(2020, 1, 1));
    text->selectAll();
    // Well formed, but February has no 31st; the date must not roll over into March.
    QTest::keyClicks(date, "31/02/24");
    date->interpretText();
    EXPECT_EQ(date->date(), QDate(2020, 1, 1));
}

TEST_F(StockWindows, ALineForATransferAnotherWorkstationRemovedIsRefusedWithASentenceAndWritesNothing) {
    // A second connection to the same two databases, so its changes reach the window only through
    // the server.
    SecondWorkstation other(shopName_, commonName_);
    shopExec("insert into traspasos (id_traspaso, fecha, id_almacen_proveedor, id_almacen_destino) values "
             "('12000', curdate(), '01', '02')");
    auto* w = new TFrmTraspasoAlmacenes();
    // AbrirTraspaso opens the current record of the shared dataset, so the right transfer has to
    // be located first.
    ASSERT_TRUE(ModHotel->traspaso->locate("id_traspaso", "12000"));
    w->AbrirTraspaso();
    w->criterio->setText("Café");
    w->BuscarProductos();
    w->PedirCantidad();
    w->EditCantidad->setValue(2);
    // While the quantity is typed, the transfer is removed at another workstation.
    other.exec("delete from traspasos where id_traspaso = '12000'");
    w->BtnAceptarClick();
    EXPECT_TRUE(dialogs_->saw("El traspaso 12000 ya no existe")) << dialogs_->texts().join("|").toStdString();
    EXPECT_EQ(shopScalar("select count(*) from traspasos_complementog").toInt(), 0);
    EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 7);
    // Rows are counted here, so even a stock row created with 0 units would be noticed.
    EXPECT_EQ(shopScalar("select count(*) from almacen_complementg where id_almacen = '02' and "
                         "id_complementog = '00002'")
                  .toInt(),
              0);
    // With its transfer gone, the window must return to the list page.
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
}
