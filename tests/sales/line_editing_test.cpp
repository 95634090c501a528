#include "core/unitfunciones_money.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "sales/coupons.h"
#include "sales/unitteclado.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/secondworkstation.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

class LineEditing : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        shopExec("insert into camareros (id_camarero, nombre) values (4, 'Luis'), (5, 'Eva')");
        grantEveryRight({4, 5});
        shopExec("update camareros set modtraspreticket = 'N', modtiquet = 'N', borrarlinea = 'N', "
                 "preciomanual = 'N', invitacion = 'N', eliminarimpuestos = 'N' where id_camarero = 4");
        shopExec("update camareros set modtraspreticket = 'N', modtiquet = 'N' where id_camarero = 5");
        shopExec(
            "insert into promociones (codbarras, nombre, fecha_inicio, fecha_fin, ilimitado, utilizada, dto, "
            "tipodto) values ('UNO5', 'Cinco euros', curdate() - interval 1 day, curdate() + interval 1 day, "
            "'N', 'N', 5, 'M'), ('SIEMPRE10', 'Diez por ciento', curdate(), curdate(), 'S', 'N', 10, 'P'), "
            "('MUCHO', 'Cien euros', curdate(), curdate(), 'N', 'N', 100, 'M'), "
            "('VIEJO', 'Caducado', curdate() - interval 9 day, curdate() - interval 1 day, 'N', 'N', 5, "
            "'M')");
    }

    // The sale's lines as written: line, article, quantity, net, gross, VAT, second tax, discount, total.
    struct Row {
        int linea;
        QString articulo;
        double cantidad, precio, pvptiquet, avgiva, impuesto2, descuento, total;
        QString observaciones;
    };
    // Takes the sale's id instead of using the current one, so a cancelled or parked sale can
    // still be read after the screen has moved on to the next.
    QList<Row> rows(qlonglong venta) {
        QList<Row> out;
        // The column order must match the order of Row's fields, since each row is built by
        // position. A null impuesto2 reads as 0.
        QSqlQuery q = db::run(shop(),
                              "select id_linea, id_complementog, cantidad, precio, pvptiquet, avgiva, "
                              "coalesce(impuesto2, 0), descuento, total, observaciones from ventadir_comg "
                              "where id_venta = ? order by id_linea",
                              {venta});
        while (q.next())
            out << Row{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toDouble(),
                       q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                       q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble(),
                       q.value(9).toString()};
        return out;
    }
    // Everything stored about the sale's lines, to see that a refused action changed nothing.
    QString snapshot() {
        // The part after "#" is the stock of the articles, so a refused action that still moved
        // stock shows up as a difference. The first part follows saleId(), so two snapshots can be
        // compared only while the same sale is current.
        return shopScalar("select group_concat(concat_ws('|', id_linea, id_complementog, cantidad, precio, "
                          "pvptiquet, avgiva, impuesto2, descuento, total, observaciones) order by id_linea) "
                          "from ventadir_comg where id_venta = ?",
                          {saleId()})
                   .toString() +
               "#" +
               shopScalar("select group_concat(cantidad order by id_complementog) from almacen_complementg")
                   .toString();
    }
    // Answers the cancellation's question and the tender that settles it.
    void confirmCancel() {
        // Two kinds of call arrive here: the question is answered with Yes, and a window that has
        // a button named cmbsi gets that button clicked before Accepted is returned.
        dialogs_->answer([](dialogs::Call& call) -> int {
            if (call.kind == dialogs::Kind::Question) return QMessageBox::Yes;
            // The confirmation window: its "SI".
            if (call.dialog)
                if (auto* si = call.dialog->findChild<QPushButton*>("cmbsi")) si->click();
            return QDialog::Accepted;
        });
        dialogs_->modal([](QDialog*) { return int(QDialog::Accepted); }); // the tender, nothing to pay
    }
    // The coupon box gets the code.
    void typeCoupon(const QString& code) {
        // The code is captured by value because the handler runs later, inside cmd_promocionClick,
        // when this function has already returned.
        dialogs_->modal([code](QDialog* d) {
            d->findChild<QLineEdit*>()->setText(code);
            return int(QDialog::Accepted);
        });
    }
    QString couponUsed(const QString& code) {
        return shopScalar("select utilizada from promociones where codbarras = ?", {code}).toString();
    }
    // Counts from the last time seen was cleared, so a caller that wants the alerts of one action
    // clears it first.
    int alerts() const {
        int n = 0;
        for (const DialogScript::Seen& s : dialogs_->seen)
            if (s.kind == dialogs::Kind::Alert) ++n;
        return n;
    }
    // A sale of two Agua (net 10 at 21 %) and one Bocadillo (net 4 at 10 %) on line 3.
    TFrmVentas& saleOfThree() {
        // Adding the same article twice gives two separate lines. The sale is worth 24.00 net and
        // 12.10 + 12.10 + 4.40 = 28.60 gross.
        TFrmVentas& w = open();
        w.PonerLineas("00001", 0);
        w.PonerLineas("00001", 0);
        w.PonerLineas("00003", 0);
        return w;
    }
};

TEST_F(LineEditing, DeletingALineKeepsItsCopyPutsItsStockBackAndTheOnlyLineCancelsTheSale) {
    TFrmVentas& w = open();
    // The pending quantity applies to the next article only: the sandwich line takes 3 from a
    // stock of 10, leaving 7, and the water goes in as 1.
    w.sale.setPendingQuantity("3");
    w.PonerLineas("00003", 0);
    w.PonerLineas("00001", 0);
    EXPECT_DOUBLE_EQ(stockOf("00003"), 7);
    // The line is joined into one string before it is deleted and compared with the same columns,
    // in the same order, of its copy in lineaseliminadas.
    const QString before =
        shopScalar("select concat_ws('|', id_complementog, id_venta, cantidad, id_tipo_comg, "
                   "id_empresa, id_linea, id_centro, pvptiquet, precio, descuento, destino, "
                   "id_almacen, complementog, avgiva, total, variacion, bloque_cocina, "
                   "precio_compra) from ventadir_comg where id_venta = ? and id_linea = 1",
                   {saleId()})
            .toString();
    w.QLineas->first();
    // Column 0 deletes the current line, so the cursor is moved to the first line beforehand.
    w.DBGrid1CellClick(0);
    ASSERT_EQ(rows(saleId()).size(), 1);
    EXPECT_EQ(rows(saleId())[0].articulo, "00001");
    EXPECT_EQ(
        shopScalar("select concat_ws('|', id_complementog, id_venta, cantidad, id_tipo_comg, id_empresa, "
                   "id_linea, id_centro, pvptiquet, precio, descuento, destino, id_almacen, complementog, "
                   "avgiva, total, variacion, bloque_cocina, precio_compra) from lineaseliminadas")
            .toString(),
        before);
    EXPECT_DOUBLE_EQ(stockOf("00003"), 10);
    EXPECT_EQ(w.Edit2->text(), "12.10");

    // The only line left: the whole sale is cancelled, its stock back, and a new sale starts.
    const qlonglong venta = saleId();
    // Needed only for the last line: deleting it cancels the sale, which asks for confirmation and
    // then opens the tender.
    confirmCancel();
    w.BtnBorrarlineaClick();
    EXPECT_EQ(saleField(venta, "cerrada"), "C");
    EXPECT_EQ(rows(venta).size(), 1); // a cancelled sale keeps its lines
    EXPECT_DOUBLE_EQ(stockOf("00001"), 10);
    // Still the one copy from the first deletion. Cancelling keeps the line in its sale and adds
    // nothing to lineaseliminadas.
    EXPECT_EQ(shopScalar("select count(*) from lineaseliminadas").toInt(), 1);
    EXPECT_GT(saleId(), venta);
    // The states seen here are "C" for the cancelled sale and "M" for the new one that takes its
    // place.
    EXPECT_EQ(saleField(saleId(), "cerrada"), "M");
    EXPECT_EQ(w.QLineas->recordCount(), 0);
    EXPECT_EQ(w.Edit2->text(), "0.00");
}

TEST_F(LineEditing, QuantitiesChangeByOneOrOnTheKeypadWithTheirStock) {
    TFrmVentas& w = open();
    w.PonerLineas("00003", 0);
    // An old date makes the later stamped check meaningful: it shows that changing the quantity
    // renews the article's modification date.
    shopExec("update complementog set date_mod = '2001-01-01' where id_complementog = '00003'");
    w.cambiarCantidad(1);
    w.cambiarCantidad(1);
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 3);
    EXPECT_NEAR(rows(saleId())[0].total, 13.20, 1e-9);
    // The line was added with 1 and raised twice, so 3 units have left the stock of 10. Each step
    // has to move the stock along with the quantity.
    EXPECT_DOUBLE_EQ(stockOf("00003"), 7);
    EXPECT_TRUE(stamped("00003"));
    w.cambiarCantidad(-1);
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 2);
    EXPECT_DOUBLE_EQ(stockOf("00003"), 8);
    EXPECT_EQ(w.Edit2->text(), "8.80");

    // The quantity cell opens the keypad on the line; the stock moves by the difference.
    expectKeypad([](QDialog* d) {
        // Types 5 as the new quantity, not as an amount to add: the line goes from 2 to 5.
        auto* keypad = static_cast<TFrmTeclado*>(d);
        keypad->Edit1->setText("5");
        keypad->SpeedButtonEntrarClick();
    });
    w.DBGrid1CellClick(6);
    EXPECT_EQ(keypads, QStringList{"Q"});
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 5);
    EXPECT_NEAR(rows(saleId())[0].total, 22, 1e-9);
    // Only the difference leaves the stock: 3 more units take it from 8 to 5.
    EXPECT_DOUBLE_EQ(stockOf("00003"), 5);
    EXPECT_EQ(w.Edit2->text(), "22.00");
    // The dataset must not be left in edit mode after the keypad closes.
    EXPECT_EQ(w.QLineas->state(), Dataset::State::Browse);

    // While the note panel is open the keys change nothing.
    w.SpeedButton2Click();
    w.cambiarCantidad(1);
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 5);
    // Closing the panel is what lets the quantity keys work again, as the next step from 5 to 6
    // shows.
    w.cerrarPanelAcciones();
    w.cambiarCantidad(1);
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 6);
}

TEST_F(LineEditing, ThePriceIsTypedOnTheKeypadUnlessTheArticleOrTheEmployeeRefusesIt) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    // With checkimpuesto ticked, the typed price includes VAT, and the net is worked out from it:
    // 24.20 / 1.21 = 20.
    expectKeypad([](QDialog* d) {
        auto* keypad = static_cast<TFrmTeclado*>(d);
        keypad->checkimpuesto->setChecked(true);
        keypad->Edit1->setText("24.20");
        keypad->SpeedButtonEntrarClick();
    });
    // Column 4 is the price cell. It opens the keypad in mode "B", where the quantity cell uses
    // "Q".
    w.DBGrid1CellClick(4);
    EXPECT_EQ(keypads, QStringList{"B"});
    Row r = rows(saleId())[0];
    EXPECT_NEAR(r.pvptiquet, 24.20, 1e-9);
    EXPECT_NEAR(r.precio, 20, 1e-9);
    EXPECT_NEAR(r.total, 24.20, 1e-9);
    EXPECT_EQ(w.Edit2->text(), "24.20");

    // An article whose price may not change.
    shopExec("update complementog set permitircambioprecio = 'N' where id_complementog = '00001'");
    w.BitBtnPrecioManualClick();
    // The count is still 1 from the first price change, so the refusal comes before a keypad is
    // opened.
    EXPECT_EQ(keypads.size(), 1);
    EXPECT_TRUE(dialogs_->saw("Este producto está configurado para que no se le pueda cambiar el precio"));
    shopExec("update complementog set permitircambioprecio = 'S' where id_complementog = '00001'");

    // An employee without the manual price: the price cell opens nothing.
    w.sale.setCamarero(4, "Luis");
    w.DBGrid1CellClick(4);
    // Nor does an employee who has no row at all.
    w.sale.setCamarero(99, "Nadie");
    w.DBGrid1CellClick(4);
    // Neither click added a keypad. An employee id without a row counts as having no rights, not
    // as unrestricted.
    EXPECT_EQ(keypads.size(), 1);
    EXPECT_NEAR(rows(saleId())[0].pvptiquet, 24.20, 1e-9);
}

TEST_F(LineEditing, ALineDiscountIsAPercentOrAnAmountTurnedIntoOne) {
    // The price is changed before the line is added, because the line takes its price from the
    // article at that moment.
    shopExec("update complementog set precio = 50, pvp = 60.50 where id_complementog = '00001'");
    TFrmVentas& w = open();
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00001", 0);
    w.PonerLineas("00003", 0);
    w.QLineas->first();

    // An amount of 10 on 2 units at net 50 with 21 % VAT: 1000 / 121 percent.
    w.DBGrid1CellClick(5);
    EXPECT_FALSE(w.PanelAcciones->isHidden());
    EXPECT_FALSE(w.Paneldto->isHidden());
    EXPECT_EQ(w.Labeldto->text(), "Agua mineral");
    // Index 0 of the group means a percentage and 1 an amount.
    w.setItemIndex(w.RadioGroup1, 1);
    w.DBEdit3->setText("10");
    w.AdvGlowButton19Click();
    EXPECT_TRUE(w.PanelAcciones->isHidden());
    QList<Row> r = rows(saleId());
    // An amount is stored as a percentage with five decimals: 10 / 121 = 8.2644628 % becomes
    // 8.26446. The total is then rounded to cents, which absorbs the lost digits.
    EXPECT_DOUBLE_EQ(r[0].descuento, 8.26446);
    EXPECT_DOUBLE_EQ(r[1].descuento, 0);
    EXPECT_DOUBLE_EQ(r[0].total, 111.00); // 100 * (1 - 0.0826446) * 1.21, stored in cents
    EXPECT_EQ(w.Edit2->text(), "115.40"); // 121 - 10 + 4.40

    // A percent on the bocadillo only.
    w.QLineas->last();
    w.AdvGlowButton18Click();
    // The panel opens on percentage again, whatever was chosen the last time.
    EXPECT_EQ(w.itemIndex(w.RadioGroup1), 0);
    w.DBEdit3->setText("50");
    w.AdvGlowButton19Click();
    EXPECT_DOUBLE_EQ(rows(saleId())[1].descuento, 50);
    // 111.00 for the water plus half of 4.40 for the sandwich.
    EXPECT_EQ(w.Edit2->text(), "113.20");

    // What is no discount leaves the panel open and changes nothing.
    const QString before = snapshot();
    // In turn: not a number, above 100 %, negative, one cent more than the line's undiscounted
    // 4.40, and empty.
    for (auto [type, text] : {std::pair{0, "diez"}, std::pair{0, "120"}, std::pair{0, "-5"},
                              std::pair{1, "4.41"}, std::pair{1, ""}}) {
        w.AdvGlowButton18Click();
        w.setItemIndex(w.RadioGroup1, type);
        w.DBEdit3->setText(text);
        w.AdvGlowButton19Click();
        EXPECT_FALSE(w.Paneldto->isHidden()) << text;
        EXPECT_TRUE(w.DBEdit3->styleSheet().contains("255, 0, 0")) << text;
        EXPECT_EQ(snapshot(), before) << text;
        // The refused panel is still open, so it is closed here to give the next case a fresh one.
        w.cerrarPanelAcciones();
    }
}

TEST_F(LineEditing, AWholeSaleDiscountReachesEveryLineAndAnAmountTakesExactlyThatOffTheTotal) {
    TFrmVentas& w = saleOfThree();
    // The bocadillo also pays a second tax of 1.5 %.
    shopExec("update ventadir_comg set impuesto2 = 1.5 where id_venta = ? and id_linea = 3", {saleId()});
    w.QLineas->refresh();
    w.calculartotal();
    EXPECT_EQ(w.Edit2->text(), "28.66"); // 12.10 + 12.10 + 4.46

    w.cmb_descuentototalClick();
    EXPECT_TRUE(w.descuentototal);
    EXPECT_TRUE(w.Labeldto->text().isEmpty());
    w.DBEdit3->setText("10");
    w.AdvGlowButton19Click();
    for (const Row& r : rows(saleId()))
        EXPECT_DOUBLE_EQ(r.descuento, 10) << r.linea;
    EXPECT_EQ(w.Edit2->text(), "25.79");

    // An amount is spread over every line, second tax included: the total drops by it exactly.
    struct Case {
        const char* amount;
        QString total;
    };
    for (const Case& c :
         {Case{"5", "23.66"}, Case{"0.01", "28.65"}, Case{"28.66", "0.00"}, Case{"7.33", "21.33"}}) {
        w.cmb_descuentototalClick();
        w.setItemIndex(w.RadioGroup1, 1);
        w.DBEdit3->setText(c.amount);
        w.AdvGlowButton19Click();
        EXPECT_TRUE(w.PanelAcciones->isHidden()) << c.amount;
        EXPECT_EQ(w.Edit2->text(), c.total) << c.amount;
        // Every line takes its share of the amount, give or take the cent its rounding needs.
        const double share = QString(c.amount).toDouble() / 28.66;
        for (const Row& line : rows(saleId())) {
            const double gross =
                TFrmFunciones::lineTotal(line.cantidad, line.precio, 0, line.avgiva, line.impuesto2);
            EXPECT_NEAR(gross * line.descuento / 100, gross * share, 0.0151) << c.amount << " " << line.linea;
        }
    }
    // More than the sale is refused.
    const QString before = snapshot();
    w.cmb_descuentototalClick();
    w.setItemIndex(w.RadioGroup1, 1);
    w.DBEdit3->setText("28.67");
    w.AdvGlowButton19Click();
    EXPECT_FALSE(w.PanelAcciones->isHidden());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LineEditing, CouponsDiscountTheSaleAndASingleUseOneIsRedeemedOnce) {
    TFrmVentas& w = open();
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00001", 0);
    // A net price of 20.6611570247934 with 21 % VAT comes to 25.00, so the two units make a round
    // 50.00 on which both 5 off and 10 % give 45.00.
    shopExec("update ventadir_comg set precio = 20.6611570247934, pvptiquet = 25 where id_venta = ?",
             {saleId()});
    w.QLineas->refresh();
    w.calculartotal();
    EXPECT_EQ(w.Edit2->text(), "50.00");
    const qlonglong first = saleId();

    struct Case {
        const char* what;
        QString code;
        QString refusal; // empty: applied
        QString total;
    };
    const QString usedUp = "Este código promocional es de un solo uso y ya ha sido utilizado.";
    // The order matters, since the cases run on one sale and each starts from the state left by
    // the last. The refused fourth case must leave the 5 off in place, and the fifth replaces it
    // instead of adding to it, or the total would fall below 45.00.
    const Case cases[] = {
        {"unknown", "NADA", "Código de promoción no encontrado", "50.00"},
        {"out of its dates", "VIEJO", "Código de promoción no encontrado", "50.00"},
        {"5 off a sale of 50", "UNO5", "", "45.00"},
        {"the same single-use one again", "UNO5", usedUp, "45.00"},
        {"ten percent, unlimited", "SIEMPRE10", "", "45.00"},
        {"unlimited again", "SIEMPRE10", "", "45.00"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the size check below counts just the coupon box and a
        // message from an earlier case cannot satisfy saw.
        dialogs_->seen.clear();
        typeCoupon(c.code);
        w.cmd_promocionClick();
        EXPECT_EQ(w.Edit2->text(), c.total) << c.what;
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(dialogs_->seen.size() == 1) << c.what; // the box only
            EXPECT_EQ(saleField(saleId(), "codbarras_promocion"), c.code) << c.what;
        } else {
            EXPECT_TRUE(dialogs_->saw(c.refusal)) << c.what;
        }
    }
    // 10 is the percentage of the last coupon, held as an ordinary line discount. Applying it
    // twice did not add up to 20.
    EXPECT_DOUBLE_EQ(rows(first)[0].descuento, 10);
    // The unlimited coupon replaced the single-use one: that one is free again.
    EXPECT_EQ(couponUsed("UNO5"), "N");
    // An unlimited coupon is marked as used as well, but the mark does not stop it from being
    // applied again.
    EXPECT_EQ(couponUsed("SIEMPRE10"), "Y");

    // Taken by this sale, the single-use coupon is refused on the next one.
    typeCoupon("UNO5");
    w.cmd_promocionClick();
    EXPECT_EQ(couponUsed("UNO5"), "Y");
    w.BitBtn2Click(); // parked; a new sale starts
    ASSERT_NE(saleId(), first);
    w.PonerLineas("00003", 0);
    dialogs_->seen.clear();
    typeCoupon("UNO5");
    w.cmd_promocionClick();
    EXPECT_TRUE(dialogs_->saw(usedUp));
    EXPECT_DOUBLE_EQ(rows(saleId())[0].descuento, 0);
    EXPECT_TRUE(saleField(saleId(), "codbarras_promocion").isEmpty());
    // Parking keeps the coupon with the first sale, which is why it stays redeemed and the second
    // sale is refused.
    EXPECT_EQ(saleField(first, "codbarras_promocion"), "UNO5");
}

TEST_F(LineEditing, ACouponLargerThanTheSaleMakesItFreeAndASaleOfNothingTakesNone) {
    TFrmVentas& w = open();
    w.PonerLineas("00003", 0); // 4.40
    typeCoupon("MUCHO");
    w.cmd_promocionClick();
    // 100 off a sale of 4.40 is held at 100 %, so the total stops at zero instead of going
    // negative. The coupon is spent all the same.
    EXPECT_DOUBLE_EQ(rows(saleId())[0].descuento, 100);
    EXPECT_EQ(w.Edit2->text(), "0.00");
    EXPECT_EQ(couponUsed("MUCHO"), "Y");

    // A sale worth nothing: no division, no discount, and the coupon stays unused.
    w.BitBtn2Click();
    w.PonerLineas("00001", 0);
    // A line at price 0 makes the sale's total 0, and an amount cannot be turned into a percentage
    // of nothing.
    shopExec("update ventadir_comg set precio = 0, pvptiquet = 0 where id_venta = ?", {saleId()});
    w.QLineas->refresh();
    const QString before = snapshot();
    typeCoupon("UNO5");
    w.cmd_promocionClick();
    EXPECT_TRUE(dialogs_->saw("El cupón no se puede aplicar a una venta sin importe"));
    EXPECT_EQ(snapshot(), before);
    // The refusal must come without redeeming the coupon, or the customer would lose it for no
    // discount.
    EXPECT_EQ(couponUsed("UNO5"), "N");
}

// 5 off 12.10 + 12.10 + 4.40 as one share of 17.48 % would leave 9.98 + 9.98 + 3.63 = 23.59:
// the lines shown add up to exactly 5 less.
TEST_F(LineEditing, AnAmountCouponTakesExactlyItsAmountOffTheLinesAsShown) {
    TFrmVentas& w = saleOfThree();
    EXPECT_EQ(w.Edit2->text(), "28.60");
    typeCoupon("UNO5");
    w.cmd_promocionClick();
    EXPECT_EQ(w.Edit2->text(), "23.60");
    double lines = 0;
    for (int row = 0; row < w.QLineas->recordCount(); ++row)
        lines += w.QLineas->valueAt(row, "TotLinea").toDouble();
    EXPECT_NEAR(lines, 23.60, 1e-9);
}

// An amount comes off the sale as it is stored when the amount is written: a line another
// till adds to the same open sale while the panel is open takes its share of it too.
TEST_F(LineEditing, AnAmountOffTheSaleCountsTheLinesAnotherTillAddedMeanwhile) {
    const char* const copyOfLineOne =
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, cantidad, precio, "
        "avgiva, impuesto2, descuento, complementog, id_almacen, precio_compra, total) select id_venta, ?, "
        "id_complementog, id_tipo_comg, cantidad, precio, avgiva, impuesto2, descuento, complementog, "
        "id_almacen, precio_compra, total from ventadir_comg where id_venta = ? and id_linea = 1";
    TFrmVentas& w = saleOfThree();
    EXPECT_EQ(w.Edit2->text(), "28.60");
    SecondWorkstation other(shopName_, commonName_);

    // A discount of 5 typed while the other till adds a line of 12.10.
    w.cmb_descuentototalClick();
    w.setItemIndex(w.RadioGroup1, 1);
    w.DBEdit3->setText("5");
    other.exec(copyOfLineOne, {4, saleId()});
    w.AdvGlowButton19Click();
    EXPECT_TRUE(w.PanelAcciones->isHidden());
    EXPECT_EQ(w.Edit2->text(), "35.70"); // 28.60 + 12.10 - 5
    EXPECT_EQ(w.QLineas->recordCount(), 4);

    // An amount coupon of 5 likewise, once the discount is taken back.
    w.cmb_descuentototalClick();
    w.setItemIndex(w.RadioGroup1, 0);
    w.DBEdit3->setText("0");
    w.AdvGlowButton19Click();
    EXPECT_EQ(w.Edit2->text(), "40.70");
    const qlonglong id = saleId();
    dialogs_->modal([&](QDialog* d) {
        d->findChild<QLineEdit*>()->setText("UNO5");
        other.exec(copyOfLineOne, {5, id});
        return int(QDialog::Accepted);
    });
    w.cmd_promocionClick();
    EXPECT_EQ(w.Edit2->text(), "47.80"); // 40.70 + 12.10 - 5
}

TEST_F(LineEditing, ASingleUseCouponIsGivenBackWhenItsSaleIsCancelledOrItsDiscountReplaced) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    typeCoupon("UNO5");
    w.cmd_promocionClick();
    EXPECT_EQ(couponUsed("UNO5"), "Y");
    const qlonglong cancelled = saleId();
    confirmCancel();
    w.BtnBorrarlineaClick(); // the only line: the sale is cancelled
    EXPECT_EQ(saleField(cancelled, "cerrada"), "C");
    EXPECT_EQ(couponUsed("UNO5"), "N");
    // The code is taken off the cancelled sale as well as the coupon being freed, so the coupon is
    // no longer tied to it.
    EXPECT_TRUE(saleField(cancelled, "codbarras_promocion").isEmpty());

    // Redeemed again on the next sale, then replaced by a discount of the whole sale.
    w.PonerLineas("00001", 0);
    typeCoupon("UNO5");
    w.cmd_promocionClick();
    EXPECT_EQ(couponUsed("UNO5"), "Y");
    // 12.10 less 5.
    EXPECT_EQ(w.Edit2->text(), "7.10");
    w.cmb_descuentototalClick();
    // A discount of 0 is accepted, and it still counts as replacing the coupon: the total returns
    // to 12.10 and the coupon is released.
    w.DBEdit3->setText("0");
    w.AdvGlowButton19Click();
    EXPECT_EQ(w.Edit2->text(), "12.10");
    EXPECT_EQ(couponUsed("UNO5"), "N");
    EXPECT_TRUE(saleField(saleId(), "codbarras_promocion").isEmpty());
}

TEST_F(LineEditing, TwoTillsCannotBothTakeASingleUseCoupon) {
    // A second connection to the same database plays the other till. Row locks are held per
    // connection, so one connection could not show the conflict.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(shop(), "otra_caja");
    ASSERT_TRUE(other.open());
    {
        // While this transaction is open, the coupon it has taken stays locked for other
        // connections.
        SqlTransaction mine(shop());
        ASSERT_TRUE(coupons::take(shop(), "UNO5"));
        // The other till waits for this one and must not get the coupon once it has gone.
        db::run(other, "set session innodb_lock_wait_timeout = 1");
        // The lock wait is cut to one second to keep the test short. When it runs out, the take
        // fails with an error and does not report the coupon as taken.
        EXPECT_THROW(coupons::take(other, "UNO5"), DbError);
        mine.commit();
    }
    // After the commit there is no lock to wait for: the other till reads the coupon as used and
    // gets false, not an exception.
    EXPECT_FALSE(coupons::take(other, "UNO5"));
    // An unlimited coupon serves both.
    EXPECT_TRUE(coupons::take(shop(), "SIEMPRE10"));
    EXPECT_TRUE(coupons::take(other, "SIEMPRE10"));
    other.close();
    // Qt wants no QSqlDatabase object to refer to a connection when it is removed, so the handle
    // is emptied first.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("otra_caja");
}

TEST_F(LineEditing, RemovingTheTaxesLeavesTheNetPrices) {
    TFrmVentas& w = saleOfThree();
    // A second tax is set on each line so that the test shows both taxes being cleared, not just
    // the VAT.
    shopExec("update ventadir_comg set impuesto2 = 1.5 where id_venta = ?", {saleId()});
    w.AdvGlowButton29Click();
    for (const Row& r : rows(saleId())) {
        EXPECT_DOUBLE_EQ(r.avgiva, 0);
        EXPECT_DOUBLE_EQ(r.impuesto2, 0);
        // The gross price drops to the net one. The net price stays as it was, giving 10 + 10 + 4
        // = 24.00.
        EXPECT_DOUBLE_EQ(r.pvptiquet, r.precio);
        EXPECT_DOUBLE_EQ(r.total, r.precio * r.cantidad);
    }
    EXPECT_EQ(w.Edit2->text(), "24.00");
}

TEST_F(LineEditing, NotesAndTheOrderOfTheLines) {
    TFrmVentas& w = saleOfThree();
    // moveTo counts from 0, so this is the second line, the one read back below as rows(...)[1].
    w.QLineas->moveTo(1);
    w.DBGrid1CellClick(9);
    EXPECT_FALSE(w.Panelobs->isHidden());
    EXPECT_EQ(w.DBEdit1->text(), "Agua mineral");
    w.DBMemo1->setPlainText("con limón " + QString(300, 'x'));
    // The text set is 310 characters long, and the memo cuts it to 250 as it is entered.
    EXPECT_EQ(w.DBMemo1->toPlainText().size(), 250);
    w.DBMemo1->setPlainText("con limón");
    // Saves the note and closes the panel.
    w.AdvGlowButton2Click();
    EXPECT_TRUE(w.PanelAcciones->isHidden());
    EXPECT_EQ(rows(saleId())[1].observaciones, "con limón");

    // The bocadillo moves up twice; it cannot go further.
    w.QLineas->last();
    // Column 10 moves the current line up and column 11 moves it down. The cursor stays with the
    // moved line, so repeated clicks carry the same article on.
    w.DBGrid1CellClick(10);
    EXPECT_EQ(w.QLineas->integer("id_linea"), 2);
    w.DBGrid1CellClick(10);
    w.DBGrid1CellClick(10);
    QList<Row> r = rows(saleId());
    EXPECT_EQ(r[0].articulo, "00003");
    EXPECT_EQ(r[1].articulo, "00001");
    // The note travels with its line: the second water has been pushed from position 2 to 3.
    EXPECT_EQ(r[2].observaciones, "con limón");
    EXPECT_EQ(w.QLineas->integer("id_linea"), 1);
    // And back down once.
    w.DBGrid1CellClick(11);
    r = rows(saleId());
    EXPECT_EQ(r[1].articulo, "00003");
    EXPECT_EQ(r[0].articulo, "00001");
    EXPECT_EQ(w.QLineas->text("id_complementog"), "00003");
    w.QLineas->last();
    // The last line has nowhere to go, so the click must leave the order alone.
    w.DBGrid1CellClick(11);
    EXPECT_EQ(rows(saleId())[2].observaciones, "con limón");
}

TEST_F(LineEditing, APrintedTicketOrAKitchenOrderRefusesChangesWithTheirMessages) {
    TFrmVentas& w = saleOfThree();
    shopExec("update ventadirecta set imppretiquet = 'S' where id_venta = ?", {saleId()});
    // The first line is made current because the per-line actions below work on it.
    w.QLineas->first();
    const QString printed =
        "Ya se ha impreso el ticket, no dispone de sufientes privilegios para realizar esta accion";
    struct Case {
        const char* what;
        std::function<void()> act;
        QString refusal;
    };
    // Each action is a callable, so the same list can run for both employees. Deleting has its own
    // wording, and the others share one message.
    const Case cases[] = {
        {"one more", [&] { w.cambiarCantidad(1); }, printed},
        {"quantity cell", [&] { w.DBGrid1CellClick(6); }, printed},
        {"price", [&] { w.BitBtnPrecioManualClick(); }, printed},
        {"line discount", [&] { w.AdvGlowButton18Click(); }, printed},
        {"sale discount", [&] { w.cmb_descuentototalClick(); }, printed},
        {"taxes", [&] { w.AdvGlowButton29Click(); }, printed},
        {"delete", [&] { w.BtnBorrarlineaClick(); },
         "Este producto ha sido impreso en un ticket, no dispone de sufientes privilegios para realizar esta "
         "accion"},
    };
    // Eva may not change a printed sale; an employee without a row may not either.
    for (int employee : {5, 99}) {
        w.sale.setCamarero(employee, "");
        for (const Case& c : cases) {
            const QString before = snapshot();
            dialogs_->seen.clear();
            c.act();
            // The exact text is checked for Eva only. For the employee without a row it is enough
            // that nothing changes and nothing opens.
            if (employee == 5) {
                EXPECT_TRUE(dialogs_->saw(c.refusal)) << c.what;
            }
            // Eva gets exactly one alert per action. For employee 99 whatever appeared must be an
            // alert, so a question or a window would fail the check.
            EXPECT_EQ(alerts(), employee == 5 ? 1 : int(dialogs_->seen.size())) << c.what;
            EXPECT_EQ(snapshot(), before) << c.what << " " << employee;
            EXPECT_TRUE(w.PanelAcciones->isHidden()) << c.what;
            EXPECT_TRUE(keypads.isEmpty()) << c.what;
        }
    }
    // Ana may.
    w.sale.setCamarero(3, "Ana");
    // The ticket is still marked as printed, so this passes through the employee's right and not
    // because the lock has gone.
    w.cambiarCantidad(1);
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 2);

    // A line sent to the kitchen, for an employee who may not change what the kitchen has.
    shopExec("update ventadirecta set imppretiquet = 'N' where id_venta = ?", {saleId()});
    shopExec("update ventadir_comg set cocina = 1 where id_venta = ? and id_linea = 1", {saleId()});
    w.sale.setCamarero(5, "Eva");
    const QString before = snapshot();
    w.cambiarCantidad(1);
    EXPECT_TRUE(dialogs_->saw("Ya se ha impreso el ticket de cocina, no dispone de sufientes privilegios "
                              "para realizar esta accion"));
    w.DBGrid1CellClick(6);
    EXPECT_TRUE(keypads.isEmpty());
    w.BtnBorrarlineaClick();
    EXPECT_TRUE(dialogs_->saw("Este producto ha sido enviado a cocina, no dispone de sufientes privilegios "
                              "para realizar esta accion"));
    EXPECT_EQ(snapshot(), before);
    // The lines the kitchen has not seen are still hers to change.
    w.QLineas->last();
    // The kitchen lock belongs to the line, not the sale: the third line goes from 1 to 2 for the
    // same employee who was refused on the first.
    w.cambiarCantidad(1);
    EXPECT_DOUBLE_EQ(rows(saleId())[2].cantidad, 2);
}

TEST_F(LineEditing, PrivilegesOfTheEmployeeGateDeletingAndDiscountsAndAMissingOneHasNone) {
    TFrmVentas& w = saleOfThree();
    const QString before = snapshot();
    struct Case {
        int employee;
        QString language;
        QString refusal;
    };
    // The second case repeats the first in English, as the wording follows the idioma setting. The
    // third shows that an employee without a row is refused with the same message as one without
    // the right.
    for (const Case& c : {Case{4, "es", "No dispone de sufientes privilegios para realizar esta accion"},
                          Case{4, "en", "You do not have privileges to delete items."},
                          Case{99, "es", "No dispone de sufientes privilegios para realizar esta accion"}}) {
        settings().WriteString("CONFIGURACION", "idioma", c.language);
        w.sale.setCamarero(c.employee, "");
        dialogs_->seen.clear();
        w.BtnBorrarlineaClick();
        EXPECT_TRUE(dialogs_->saw(c.refusal)) << c.employee;
        // Without the discount right the discount panels do not open, and the taxes stay.
        w.AdvGlowButton18Click();
        w.cmb_descuentototalClick();
        w.AdvGlowButton29Click();
        EXPECT_TRUE(w.PanelAcciones->isHidden()) << c.employee;
        EXPECT_EQ(snapshot(), before) << c.employee;
    }
    // seen is cleared at the start of each round, so this counts the last one: deleting gives an
    // alert, while the discount and tax buttons do nothing without a message.
    EXPECT_EQ(alerts(), 1);
}

// A field that shows a value when it gets the focus selects it, so what is typed
// replaces it: "10" typed over the "0" a discount shows gives 10, not 100 or 010.
TEST_F(LineEditing, TypingIntoAFieldThatShowsAValueReplacesIt) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    // The window has to be shown and active, or its fields could not take the keyboard focus the
    // test depends on.
    w.show();
    QApplication::setActiveWindow(&w);
    w.AdvGlowButton18Click();
    ASSERT_FALSE(w.Paneldto->isHidden());
    EXPECT_EQ(w.DBEdit3->text(), "0");
    // The first round types over "0" and the second over the "10" left by the first, where a
    // missed selection could leave more than two digits.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "touched" : "touched again after a click elsewhere");
        // Moving the focus away first makes the click a new focus change, which is what triggers
        // the selection.
        w.EditBarras->setFocus();
        // The click lands at the left edge of the field. If it merely placed the cursor there,
        // typing "10" before the "0" would give 100.
        QTest::mouseClick(w.DBEdit3, Qt::LeftButton, {}, QPoint(4, w.DBEdit3->height() / 2));
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.DBEdit3->hasFocus());
        QTest::keyClicks(w.DBEdit3, "10");
        EXPECT_EQ(w.DBEdit3->text(), "10");
    }
    // Applies what was typed, so the stored discount confirms that the field's value was taken as
    // 10 %.
    w.AdvGlowButton19Click();
    EXPECT_DOUBLE_EQ(rows(saleId())[0].descuento, 10);
}
