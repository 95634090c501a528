/*
 * Exercises the controls around a sale's lines: customer, diners, notes, warehouse, table map and
 * window size. Each test opens a sale window, calls the click handlers directly and checks both
 * the widgets and the database rows, so a value that is only shown or only stored fails. Secondary
 * windows are replaced by callbacks in the static TFrmVentas::windows, which run inside the click
 * and must be in place before it. Sale ids are taken right after opening, because some actions
 * move the window on to another sale.
 */
#include "sales/unitteclado.h"
#include "tests/sales/salesfixture.h"
#include "widgets/touchbutton.h"

#include <QListWidget>
#include <QPlainTextEdit>

// The customers cover separate cases: B111 has a rate and no second tax, C222 the second tax and
// no rate, D333 neither, and E444 is flagged for the second tax but has an empty type.
class HeaderActions : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        shopExec("insert into tarifa (id_tarifa, nombre) values ('0002', 'Mayorista')");
        // Article 00002 is left out of the rate on purpose, so one test can show what happens to a
        // line the rate does not cover.
        shopExec(
            "insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) values ('0002', '00001', 9.68), "
            "('0002', '00003', 3.30)");
        shopExec(
            "insert into tipo_cliente (id_tipo_cliente, tipo_cliente, id_tarifa) values ('71', 'Mayorista', "
            "'0002'), ('72', 'Con recargo', null)");
        shopExec("insert into cliente (dni, nombre, apellidos, id_tipo_cliente, sujetoimp2) values "
                 "('B111', 'Bar', 'Uno', '71', 'N'), ('C222', 'Casa', 'Dos', '72', 'Y'), "
                 "('D333', 'Dora', 'Tres', '72', 'N'), ('E444', 'Eva', 'Cuatro', '', 'Y')");
        // Reads nextCustomer when the window would open, not when the callback is installed. An
        // empty value plays the part of a window closed without a choice.
        TFrmVentas::windows.assignCustomer = [this](TFrmVentas& w) {
            ++customerWindows;
            w.sale.setDniAlbaran(nextCustomer);
        };
    }
    void assign(TFrmVentas& w, const QString& dni) {
        // Must be set before the click, since the callback reads it while the click is still
        // running.
        nextCustomer = dni;
        w.AdvGlowButton27Click();
    }
    QString nextCustomer;
    int customerWindows = 0;
};

TEST_F(HeaderActions, ACustomerTypeWithARateRepricesTheLinesItCovers) {
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.PonerLineas("00001", 0);
    w.PonerLineas("00002", 0);
    w.PonerLineas("00003", 0);
    // A line given away keeps its price.
    shopExec(
        "update ventadir_comg set precio = 0, pvptiquet = 0, total = 0 where id_venta = ? and id_linea = 3",
        {venta});
    // The update above went straight to the table, so the window's own query is reread before the
    // customer is assigned.
    w.QLineas->refresh();

    assign(w, "B111");
    const QList<Line> l = lines(venta);
    ASSERT_EQ(l.size(), 3);
    EXPECT_DOUBLE_EQ(l[0].pvptiquet, 9.68);
    // The rate's price includes tax: 9.68 / 1.21 = 8 before tax.
    EXPECT_NEAR(l[0].precio, 8, 1e-9);
    EXPECT_DOUBLE_EQ(l[0].total, 9.68);
    EXPECT_NEAR(l[1].precio, 1.20, 1e-9); // the rate has no price for it
    // The rate does list 3.30 for 00003, so the zero shows that a free line is skipped even when a
    // price exists.
    EXPECT_DOUBLE_EQ(l[2].precio, 0);
    EXPECT_EQ(saleField(venta, "dni"), "B111");
    EXPECT_EQ(saleField(venta, "tarifa"), "0002 - Mayorista");
    EXPECT_EQ(w.Label5->text(), "0002 - Mayorista");
    EXPECT_EQ(w.Labelcliente->text(), "B111");
    EXPECT_EQ(w.DBText3->text(), "Bar Uno");
    // 9.68 for the repriced line, 1.32 for the uncovered one (1.20 plus 10%) and nothing for the
    // free one, 11.00 in all.
    EXPECT_NEAR(w.sale.total(), 9.68 + 1.32, 0.005);
    // Lines added afterwards take the customer's rate.
    w.PonerLineas("00001", 0);
    EXPECT_DOUBLE_EQ(lines(venta).last().pvptiquet, 9.68);
}

TEST_F(HeaderActions, TheSecondTaxComesAndGoesWithTheCustomer) {
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.PonerLineas("00001", 0);
    w.PonerLineas("00002", 0);
    const double before = w.sale.total();

    assign(w, "C222");
    for (const Line& l : lines(venta))
        EXPECT_DOUBLE_EQ(l.impuesto2, 1.5) << l.articulo.toStdString();
    // The second tax is 1.5% of each price before tax: 0.15 + 0.018 = 0.168 more. The tolerance
    // leaves room for a total rounded to cents.
    EXPECT_NEAR(w.sale.total(), before + 10 * 0.015 + 1.20 * 0.015, 0.006);
    EXPECT_NEAR(lines(venta)[0].precio, 10, 1e-9); // no rate: prices stay

    // Moving to a customer without the second tax must take it off lines that already carry it,
    // bringing the total back to its first value.
    assign(w, "D333");
    for (const Line& l : lines(venta))
        EXPECT_DOUBLE_EQ(l.impuesto2, 0) << l.articulo.toStdString();
    EXPECT_NEAR(w.sale.total(), before, 0.005);
    EXPECT_EQ(saleField(venta, "dni"), "D333");
}

TEST_F(HeaderActions, ACustomerWithoutATypeOnlyStoresTheDniAndNoChoiceChangesNothing) {
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.PonerLineas("00001", 0);
    assign(w, "E444");
    EXPECT_EQ(saleField(venta, "dni"), "E444");
    // E444 is marked 'Y' for the second tax, yet without a customer type the flag has no effect on
    // the lines.
    EXPECT_DOUBLE_EQ(lines(venta)[0].impuesto2, 0);
    EXPECT_NEAR(lines(venta)[0].precio, 10, 1e-9);
    EXPECT_EQ(w.Label5->text(), "Default");

    assign(w, "");
    // The count shows that the window did open the second time, so the kept DNI comes from the
    // empty choice and not from a click that did nothing.
    EXPECT_EQ(customerWindows, 2);
    EXPECT_EQ(saleField(venta, "dni"), "E444");
}

TEST_F(HeaderActions, ACustomerChosenWhileAnotherTillClosesTheSaleIsNotWrittenIntoIt) {
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.PonerLineas("00001", 0);
    // The second till closes the sale while the customer window is open.
    TFrmVentas::windows.assignCustomer = [&](TFrmVentas& screen) {
        // Closing the row inside the callback places the change after the click has begun and
        // before the choice is applied, so a check made only before opening the window would miss
        // it.
        shopExec("update ventadirecta set cerrada = 'S', id_tiquet = 9 where id_venta = ?", {venta});
        screen.sale.setDniAlbaran("B111");
    };
    w.AdvGlowButton27Click();
    EXPECT_TRUE(dialogs_->saw("La venta " + QString::number(venta) + " ya no está abierta"))
        << dialogs_->texts().join("\n").toStdString();
    EXPECT_EQ(saleField(venta, "dni"), "");
    EXPECT_EQ(saleField(venta, "cerrada"), "S");
    EXPECT_NEAR(lines(venta)[0].precio, 10, 1e-9);
    // The window has also left the closed sale for another one.
    EXPECT_NE(saleId(), venta);
}

TEST_F(HeaderActions, APrintedTicketKeepsItsPricesWithoutTheRight) {
    shopExec("insert into camareros (id_camarero, nombre) values (4, 'Luis')");
    // All rights are granted first and one is then withdrawn, so the refusal can only come from
    // modtraspreticket.
    grantEveryRight({4});
    shopExec("update camareros set modtraspreticket = 'N' where id_camarero = 4");
    TFrmVentas::windows.chooseEmployee = [](TFrmVentas& w) { w.sale.setCamarero(4, "Luis"); };
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.PonerLineas("00001", 0);
    shopExec("update ventadirecta set imppretiquet = 'S' where id_venta = ?", {venta});
    assign(w, "B111");
    // The refusal comes before the customer window is opened, not after a choice.
    EXPECT_EQ(customerWindows, 0);
    EXPECT_TRUE(dialogs_->saw("Ya se ha impreso el ticket"));
    EXPECT_EQ(saleField(venta, "dni"), "");
    EXPECT_NEAR(lines(venta)[0].precio, 10, 1e-9);
}

TEST_F(HeaderActions, DinersAndTheirAutomaticArticles) {
    shopExec("update complementog set autoadd = 'S' where id_complementog in ('00002', '00003')");
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    // Registered before the click because the keypad is modal: DBText6Click does not return until
    // this has typed 4 and accepted.
    dialogs_->modal([](QDialog* d) {
        auto* pad = qobject_cast<TFrmTeclado*>(d);
        pad->Edit1->setText("4");
        pad->SpeedButtonEntrarClick();
        return pad->result();
    });
    w.DBText6Click();
    EXPECT_EQ(saleField(venta, "comensales"), "4");
    EXPECT_EQ(w.DBText6->text(), "4");
    // Only the text "comensales" is shown to add the flagged articles; another text leaves the
    // sale empty.
    w.autoadd("otra cosa");
    EXPECT_TRUE(lines(venta).isEmpty());
    w.autoadd("comensales");
    const QList<Line> l = lines(venta);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].articulo, "00002");
    EXPECT_EQ(l[1].articulo, "00003");
    // One line per flagged article with the number of diners as its quantity, not four lines of
    // one. The same 4 units leave the stock.
    EXPECT_DOUBLE_EQ(l[0].cantidad, 4);
    EXPECT_DOUBLE_EQ(l[1].cantidad, 4);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 6);
}

TEST_F(HeaderActions, ObservationsAndAliasAreKept) {
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.JvTransparentButton2Click();
    EXPECT_FALSE(w.panelobservaciones->isHidden());
    w.DBMemo2->setPlainText("Sin cebolla");
    w.DBMemo3->setPlainText("Mesa del fondo");
    w.AdvGlowButton32Click();
    EXPECT_TRUE(w.panelobservaciones->isHidden());
    EXPECT_EQ(saleField(venta, "observaciones"), "Sin cebolla");
    EXPECT_EQ(saleField(venta, "alias"), "Mesa del fondo");
    // Too long a text is said, and nothing is lost from the panel.
    w.JvTransparentButton2Click();
    w.DBMemo2->setPlainText(QString(300, 'x'));
    w.AdvGlowButton32Click();
    // A refused save keeps the panel open with all 300 characters still in it, while the row keeps
    // the earlier text.
    EXPECT_FALSE(w.panelobservaciones->isHidden());
    EXPECT_EQ(saleField(venta, "observaciones"), "Sin cebolla");
    EXPECT_EQ(w.DBMemo2->toPlainText().size(), 300);
}

TEST_F(HeaderActions, TheWarehouseSwitchNeedsTheRightAndSticks) {
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.Label19Click();
    ASSERT_FALSE(w.pselectalmacen->isHidden());
    ASSERT_EQ(w.DBCtrlGrid1->count(), 2);
    // Rows count from zero, so 1 picks the second warehouse.
    w.DBCtrlGrid1Click(1);
    EXPECT_TRUE(w.pselectalmacen->isHidden());
    EXPECT_EQ(w.Label19->text(), "02 - Almacén 2");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "NombreAlmacen", ""), "Almacén 2");
    w.PonerLineas("00001", 0);
    EXPECT_EQ(shopScalar("select id_almacen from ventadir_comg where id_venta = ?", {venta}).toString(),
              "02");
    // Warehouse 02 goes below zero while 01 stays at 10: the unit is taken only from the warehouse
    // chosen.
    EXPECT_DOUBLE_EQ(stockOf("00001", 0, "02"), -1);
    EXPECT_DOUBLE_EQ(stockOf("00001", 0, "01"), 10);
    // Destroys the window, so w must not be used afterwards. The new window can only know the
    // warehouse from what was stored.
    screen.reset();
    EXPECT_EQ(open().Label19->text(), "02 - Almacén 2");

    screen.reset();
    shopExec("insert into camareros (id_camarero, nombre) values (4, 'Luis')");
    grantEveryRight({4});
    shopExec("update camareros set configurarventas = 'N' where id_camarero = 4");
    TFrmVentas::windows.chooseEmployee = [](TFrmVentas& s) { s.sale.setCamarero(4, "Luis"); };
    TFrmVentas& other = open();
    other.Label19Click();
    EXPECT_TRUE(other.pselectalmacen->isHidden());
    EXPECT_TRUE(dialogs_->saw("No dispone de sufientes privilegios"));
}

TEST_F(HeaderActions, TableAndDiningMapButtons) {
    shopExec("insert into camareros (id_camarero, nombre) values (4, 'Luis')");
    grantEveryRight({4});
    shopExec("update camareros set modtiquet = 'N' where id_camarero = 4");
    int maps = 0;
    TFrmVentas::windows.diningMap = [&maps](TFrmVentas&) { ++maps; };
    TFrmVentas& w = open();
    const qlonglong first = saleId();
    w.BitBtnAsignarClick();
    EXPECT_EQ(maps, 1);
    // With lines the map button parks the sale first.
    w.PonerLineas("00001", 0);
    w.btnvercomedorClick();
    EXPECT_EQ(maps, 2);
    // Parked means left open in the database, while the window goes on with a new sale. That one
    // has no lines, so the next click opens the map directly.
    EXPECT_EQ(saleField(first, "cerrada"), "N");
    EXPECT_NE(saleId(), first);
    w.btnvercomedorClick();
    EXPECT_EQ(maps, 3);

    // A line sent to the kitchen stays off a table without the right.
    w.sale.setCamarero(4, "Luis");
    w.PonerLineas("00002", 0);
    shopExec("update ventadir_comg set cocina = 1 where id_venta = ?", {saleId()});
    w.BitBtnAsignarClick();
    // Still 3: the click is refused before the map opens.
    EXPECT_EQ(maps, 3);
    EXPECT_TRUE(dialogs_->saw("Este producto ha sido enviado a cocina"));
}

TEST_F(HeaderActions, TheSaleNumberMaximisesAndRestoresTheScreen) {
    TFrmVentas& w = open();
    // Label9Click toggles, so the test needs a window known not to be maximised.
    w.showNormal();
    w.Label9Click();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    w.Label9Click();
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
}
