/*
 * Closes a sale behind the sales screen's back with a direct update, then uses the notes and
 * diners actions on that screen and checks that the closed row keeps its values. A second group
 * types negative numbers for the diners and the kitchen course and checks that they are refused.
 * Dialog answers are queued before the click that opens the dialog.
 */
#include "tests/sales/salesfixture.h"

// A sale another workstation closed while this screen still shows it: the header
// actions write nothing into it, and the screen moves on to a new sale.
class ClosedElsewhere : public SalesTest {
  protected:
    // The sale on the screen, with a line, closed by the second workstation.
    qlonglong closedByAnother(TFrmVentas& w) {
        w.PonerLineas("00003", 0);
        const qlonglong venta = saleId();
        // The notes and the diners get values that differ from what the tests type ("Sin cebolla",
        // 4), so a write into the closed sale would show.
        shopExec("update ventadirecta set cerrada = 'S', id_tiquet = 9, hora = '10:00:00', "
                 "observaciones = 'cerrada', alias = '', comensales = 1 where id_venta = ?",
                 {venta});
        return venta;
    }
    void expectMovedOn(qlonglong venta) {
        EXPECT_TRUE(dialogs_->saw("La venta " + QString::number(venta) + " ya no está abierta"))
            << dialogs_->texts().join("\n").toStdString();
        EXPECT_NE(saleId(), venta);
        EXPECT_EQ(saleField(saleId(), "cerrada"), "M");
        EXPECT_EQ(saleField(venta, "cerrada"), "S");
    }
};

TEST_F(ClosedElsewhere, ObservationsAndDinersAreNotWrittenIntoIt) {
    TFrmVentas& w = open();
    qlonglong venta = closedByAnother(w);
    w.JvTransparentButton2Click();
    w.DBMemo2->setPlainText("Sin cebolla");
    w.AdvGlowButton32Click();
    EXPECT_EQ(saleField(venta, "observaciones"), "cerrada");
    expectMovedOn(venta);

    // The screen has moved on, so this closes a different sale, whose id replaces the first in
    // venta.
    venta = closedByAnother(w);
    dialogs_->seen.clear();
    dialogs_->modal(typing("4"));
    w.DBText6Click();
    EXPECT_EQ(saleField(venta, "comensales"), "1");
    expectMovedOn(venta);
}

class DinersAndCourses : public SalesTest {};

TEST_F(DinersAndCourses, NegativeOnesAreRefusedAtTheScreen) {
    shopExec("update complementog set autoadd = 'S' where id_complementog = '00002'");
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    const double stock = stockOf("00002");
    dialogs_->modal(typing("-3"));
    w.DBText6Click();
    EXPECT_TRUE(dialogs_->saw("no puede ser negativo")) << dialogs_->texts().join("\n").toStdString();
    EXPECT_EQ(saleField(venta, "comensales"), "1");
    // The refused -3 left one diner, so the automatic article comes as one line of quantity 1 and
    // takes one unit of stock.
    w.autoadd("comensales");
    ASSERT_EQ(lines(venta).size(), 1);
    EXPECT_DOUBLE_EQ(lines(venta)[0].cantidad, 1);
    EXPECT_DOUBLE_EQ(stockOf("00002"), stock - 1);

    dialogs_->seen.clear();
    dialogs_->modal(typing("-1"));
    w.DBGrid1CellClick(12);
    EXPECT_TRUE(dialogs_->saw("no puede ser negativo"));
    EXPECT_GE(shopScalar("select bloque_cocina from ventadir_comg where id_venta = ?", {venta}).toInt(), 0);
}
