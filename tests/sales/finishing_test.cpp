/*
 * Takes sales to their end through the sales screen: ticket, invoice, room charge, closing without
 * payment and cancelling, and also endings that fail because of a printer, a cut connection, a
 * refused write or another workstation. The tests queue the answers for keypads, tenders and
 * message boxes first and then press the button, because the press opens those dialogs and uses
 * the answers up. Results are read back from the sale, ticket, payment and stock rows, the printed
 * PDF files and the count of drawer openings. The hook saleclosing::afterStatement is shared by
 * all closings, so the tests that set it empty it again right after the click.
 */
#include "core/mainwindowstate.h"
#include "core/unitfunciones_money.h"
#include "db/dberror.h"
#include "sales/saleclosing.h"
#include "tests/sales/finishfixture.h"
#include "tests/support/secondworkstation.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

class Finishing : public FinishTest {
  protected:
    // The column name is joined into the SQL text because a placeholder can stand for a value but
    // not for a column; series and number are bound. Pass column names written in the test, not
    // data.
    QString ticketField(int number, const QString& column, const QString& serie = "F") {
        return shopScalar("select " + column + " from tiquet where serie = ? and id_tiquet = ?",
                          {serie, number})
            .toString();
    }
};

TEST_F(Finishing, F1ClosesThePaidSaleWithItsTicketPrintsItAndStartsTheNext) {
    TFrmVentas& w = open();
    // Nothing to finish yet: no tender, no ticket.
    w.BitBtn1Click();
    // No tender was queued for this press, so the finish has to stop at the empty sale before it
    // opens a dialog.
    EXPECT_EQ(dialogs_->seen.size(), 0u);
    EXPECT_EQ(tickets(), 0);

    w.PonerLineas("00001", 0); // 10.00 net at 21 %: 12.10
    // The pending quantity goes to the next line added and is then spent. The room charge test
    // shows it: after a line of 2, the following line is stored with quantity 1.
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00003", 0); // 2 x 4.00 net at 10 %: 8.80
    double asked = 0;
    // An empty amount accepts what the cash window proposes. After 50 by card for a sale of 20.90,
    // that is -29.10, the change, recorded as a second payment with the default method.
    tenderPays({{"50", "Tarjeta"}, {"", ""}}, &asked); // by card, the change in cash
    QTest::keyClick(&w, Qt::Key_F1);

    EXPECT_DOUBLE_EQ(asked, 20.90);
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_EQ(saleField(1, "id_tiquet"), "1");
    EXPECT_EQ(saleField(1, "id_modo_pago"), "2"); // the first method paid, not the change's
    EXPECT_EQ(saleField(1, "modo_pago"), "Tarjeta");
    EXPECT_DOUBLE_EQ(saleField(1, "bi").toDouble(), 18.00);
    EXPECT_DOUBLE_EQ(ticketField(1, "total").toDouble(), 20.90);
    EXPECT_DOUBLE_EQ(ticketField(1, "bi").toDouble(), 18.00);
    EXPECT_EQ(ticketField(1, "id_modo_pago"), "2");
    EXPECT_EQ(ticketField(1, "id_apcajas"), "7");
    // Closing links both rows, 50 and -29.10, to the ticket and rewrites their description. The
    // fixture's onAccount() relies on this, as it counts rows without a ticket number and without
    // "Ticket" in the description.
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_venta = 1 and id_tiquet = 1 "
                         "and descripcion = 'Venta 1 Ticket F1'")
                  .toInt(),
              2);
    // The change is stored as a negative amount, so the payments add up to the sale's total: 50 -
    // 29.10 = 20.90.
    EXPECT_DOUBLE_EQ(shopScalar("select sum(importe) from pagoscobros where id_venta = 1").toDouble(), 20.90);

    ASSERT_EQ(report::paperJobs().size(), 1);
    const QString text = pdfText(report::paperJobs()[0].file);
    EXPECT_TRUE(text.contains("Ticket F-1")) << text.toStdString();
    EXPECT_TRUE(text.contains("Agua mineral"));
    EXPECT_TRUE(text.contains("Bocadillo de jamón"));

    // The next sale is on the screen, empty, with the next ticket number.
    EXPECT_EQ(saleId(), 2);
    EXPECT_EQ(saleField(2, "cerrada"), "M");
    EXPECT_EQ(w.Label4->text(), "2");
    EXPECT_EQ(w.QLineas->recordCount(), 0);
    EXPECT_EQ(w.Edit2->text(), amount(0));
    EXPECT_EQ(dialogs_->pending(), 0);
}

TEST_F(Finishing, AnUnpaidTenderLeavesTheSaleOpenWithItsPaymentsOnAccount) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    // The "x" makes the cash window end without a payment. The 5.00 already taken stays in the
    // ledger with no ticket, and the sale is not closed because 7.10 is still due.
    tenderPays({{"5", ""}, {"x", ""}}); // 5.00 given, then the cashier gives up
    w.BitBtn1Click();
    EXPECT_EQ(saleId(), 1);
    EXPECT_EQ(saleField(1, "cerrada"), "M");
    EXPECT_EQ(tickets(), 0);
    EXPECT_EQ(onAccount(1), 1);
    EXPECT_TRUE(report::paperJobs().isEmpty());

    // The rest is paid later: the tender asks only what is still due.
    tenderPays({{"", ""}});
    w.BitBtn1Click();
    // The newest ledger row holds the second payment: 12.10 less the 5.00 on account gives 7.10.
    // Sorting by the key in descending order is what picks it out from the earlier 5.00.
    EXPECT_DOUBLE_EQ(
        shopScalar("select importe from pagoscobros where id_venta = 1 order by id_pagoscobros desc limit 1")
            .toDouble(),
        7.10);
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_EQ(onAccount(1), 0);
    // The earlier 5.00 is linked to the ticket together with the 7.10, so a closing takes up all
    // the payments on account of its sale and not just those of the last tender.
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_tiquet = 1").toInt(), 2);
}

TEST_F(Finishing, TheNetBaseIsThatOfTheLinesAsTheyStandAtClosing) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0); // 10.00 net
    w.PonerLineas("00003", 0); // 4.00 net
    w.PonerLineas("00002", 0); // 1.20 net
    // Other windows changed the lines since: a discount, a quantity, a line removed.
    shopExec("update ventadir_comg set descuento = 10 where id_venta = 1 and id_complementog = '00001'");
    shopExec("update ventadir_comg set cantidad = 3 where id_venta = 1 and id_complementog = '00003'");
    shopExec("delete from ventadir_comg where id_venta = 1 and id_complementog = '00002'");
    w.calculartotal();
    // The total has to be kept here: once the sale is closed the screen holds the next sale, and
    // sale.total() would speak of that one.
    const double shown = w.sale.total();
    tenderPays({{"", ""}});
    w.BitBtn1Click();
    EXPECT_DOUBLE_EQ(saleField(1, "bi").toDouble(), 21.00); // 9.00 + 12.00
    EXPECT_DOUBLE_EQ(ticketField(1, "bi").toDouble(), 21.00);
    // The total is the one shown and paid.
    EXPECT_DOUBLE_EQ(ticketField(1, "total").toDouble(), shown);
    EXPECT_DOUBLE_EQ(shopScalar("select sum(importe) from pagoscobros where id_tiquet = 1").toDouble(),
                     shown);
}

TEST_F(Finishing, WithThePrinterOffTheTicketIsNumberedAndF4PrintsTheLastOne) {
    TFrmVentas& w = open();
    EXPECT_EQ(w.Cmb_Imprimir->text(), "Impresora Habilitada");
    w.Cmb_Imprimir->click();
    // The button does more than change its caption: it stores the choice in the settings, which
    // the closing below then follows by numbering the ticket without printing it.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "impresorahabilitada", ""), "N");
    EXPECT_EQ(w.Cmb_Imprimir->text(), "Impresora Deshabilitada");
    w.PonerLineas("00002", 0);
    tenderPays({{"", ""}});
    w.BitBtn1Click();
    EXPECT_EQ(saleField(1, "id_tiquet"), "1");
    EXPECT_TRUE(report::paperJobs().isEmpty());

    // F4: the latest sale with a ticket, from any workstation, shown first.
    shopExec("insert into ventadirecta (id_venta, id_tiquet, serie, cerrada) values (7, 9, 'G', 'S')");
    // The report window is answered by this function, which must be queued before F4 is pressed.
    // The check on the object name makes sure that it is the report window and not some other
    // dialog.
    dialogs_->modal([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "FrmReports");
        return int(QDialog::Accepted);
    });
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(dialogs_->pending(), 0);
    // The printed mark on sale 7 tells which sale F4 chose. Sale 7 has both the higher sale id and
    // the higher ticket number, 9 against 1, so the test does not fix which of the two decides.
    EXPECT_EQ(shopScalar("select imppretiquet from ventadirecta where id_venta = 7").toString(), "S");

    // The toggle speaks the workstation's language.
    for (auto [idioma, on, off] : {std::tuple{"en", "Printer Enabled", "Printer Disabled"},
                                   std::tuple{"nl", "Printer actief", "Printer niet actief"}}) {
        // Each round begins with the printer off, as the test left it above. The first click
        // switches it on and the second off again, so both captions are read and the next language
        // starts from the same state.
        settings().WriteString("CONFIGURACION", "idioma", idioma);
        w.Cmb_Imprimir->click();
        EXPECT_EQ(w.Cmb_Imprimir->text(), on) << idioma;
        w.Cmb_Imprimir->click();
        EXPECT_EQ(w.Cmb_Imprimir->text(), off) << idioma;
    }
}

TEST_F(Finishing, APrinterThatFailsLeavesTheTicketAndSaysSo) {
    report::setFailingPrinters({""});
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    tenderPays({{"", ""}});
    w.BitBtn1Click();
    // The sale stays closed and keeps ticket 1 although no paper came out. A failed print must not
    // undo the closing, since the payments are already linked to that number.
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_EQ(ticketField(1, "id_tiquet"), "1");
    EXPECT_TRUE(dialogs_->saw("está guardado pero no se ha impreso"));
    EXPECT_EQ(saleId(), 2);

    // An English workstation reads the notice in English only.
    // The program's composed texts follow the language the main window read at start.
    struct EnglishMainWindow : MainWindowState {
        void applyDeniedButtons(int) override {}
        void showLinkedTill(const QString&) override {}
        void closeSoon() override {}
    } english;
    english.idioma = "en";
    settings().WriteString("CONFIGURACION", "idioma", "en");
    // The Spanish notice of sale 1 is still in the list of dialogs seen. Without this clearing,
    // the last check, that no Spanish text appears, would fail because of the earlier sale.
    dialogs_->seen.clear();
    w.PonerLineas("00002", 0);
    tenderPays({{"", ""}});
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw("The ticket of sale 2 is saved but was not printed"))
        << dialogs_->texts().join(" | ").toStdString();
    EXPECT_FALSE(dialogs_->saw("no se ha impreso"));
}

TEST_F(Finishing, TheInvoiceRouteLeavesTheSaleOpenUnlessAnInvoiceIsMade) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    shopExec("update ventadirecta set dni = '12345678Z' where id_venta = 1");

    // No invoicing window on this workstation: said, and nothing closed.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_TRUE(dialogs_->saw("La facturación no está disponible"));
    EXPECT_EQ(saleField(1, "cerrada"), "M");
    EXPECT_FALSE(w.CheckFactura->isChecked());
    EXPECT_EQ(saleId(), 1);

    // Invoicing given up: the sale is open again as it was.
    int shown = 0;
    // The hook stands in for the invoicing window and is called while the sale is already marked
    // closed, as the check inside shows. Giving up is reported through facturacancelada, on which
    // the screen puts the row back to "M".
    TFrmVentas::windows.invoice = [&shown](TFrmVentas& screen, const QString& dni) {
        ++shown;
        EXPECT_EQ(dni, "12345678Z");
        EXPECT_EQ(db::scalar(ModHotel->zeltahotel(), "select cerrada from ventadirecta where id_venta = 1")
                      .toString(),
                  "S");
        screen.sale.facturacancelada = true;
        screen.sale.setFactura(false);
    };
    w.AdvGlowButton1Click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(saleField(1, "cerrada"), "M");
    EXPECT_EQ(saleId(), 1);

    // Invoiced: closed without a ticket, nothing printed, the next sale starts.
    TFrmVentas::windows.invoice = [&shown](TFrmVentas&, const QString&) { ++shown; };
    w.AdvGlowButton1Click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_TRUE(shopScalar("select id_tiquet from ventadirecta where id_venta = 1").isNull());
    EXPECT_EQ(tickets(), 0);
    EXPECT_TRUE(report::paperJobs().isEmpty());
    EXPECT_EQ(saleId(), 2);
}

// Sets up room 101 with two stays, one checked out in 2024 and one that runs from yesterday to
// three days from now. A charge that looked up the room number alone could land on the departed
// guest. Room 102 has no stay at all and serves as the refused case.
class RoomCharge : public FinishTest {
  protected:
    void SetUp() override {
        FinishTest::SetUp();
        shopExec(
            "insert into cardex (id_tipo_hab, id_habitacion, dni, fecha_ini, fecha_fin, check_out) values "
            "('DB', '101', '12345678Z', '2024-05-01', '2024-05-05', 'S'), "
            "('DB', '101', '87654321X', curdate() - interval 1 day, curdate() + interval 3 day, 'N')");
    }
    // The keypad's room number, as a guest's room is typed there.
    void room(const QString& number) {
        // The keypad hands its result back through the sale of the global screen FrmVentas, not
        // through a return value. The room number therefore has to be set before accept() lets the
        // screen go on and read it.
        expectKeypad([number](QDialog* d) {
            if (FrmVentas) FrmVentas->sale.habitacion = number;
            d->accept();
        });
    }
};

TEST_F(RoomCharge, EveryLineBecomesAChargeOfTheGuestsStayAndLeavesTheSale) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0); // 12.10 gross at 21 %
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00003", 0); // 4.40 gross at 10 %
    w.PonerLineas("00002", 0); // 1.32 gross at 10 %
    room("101");
    w.SpeedButton1Click();

    // Sorting by article gives the rows a fixed order to compare with the table below. The lines
    // were sold as 00001, 00003, 00002, so the table is not in the order of sale.
    QSqlQuery q =
        db::run(shop(), "select id_tipo_hab, id_habitacion, fecha_ini, fecha_fin, id_empresa, id_centro, "
                        "id_tipo_comg, id_complementog, precio, cantidad, fecha_servico, iva from car_comg "
                        "order by id_complementog");
    struct Charge {
        const char* article;
        const char* family;
        double precio;
        int cantidad, iva;
    };
    // The price of a charge is the net price of one unit, with quantity and VAT rate kept beside
    // it: two of article 00003 are stored as 4.00, 2 and 10, not as 8.80.
    const Charge expected[] = {
        {"00001", "0001", 10.00, 1, 21}, {"00002", "0001", 1.20, 1, 10}, {"00003", "0002", 4.00, 2, 10}};
    for (const Charge& c : expected) {
        // This has to be an ASSERT: with a row missing, the reads that follow would run on a query
        // that stands on no record.
        ASSERT_TRUE(q.next()) << c.article;
        EXPECT_EQ(q.value(0).toString(), "DB");
        EXPECT_EQ(q.value(1).toString(), "101");
        EXPECT_EQ(q.value(2).toDate(), QDate::currentDate().addDays(-1)) << "the open stay, not the old one";
        EXPECT_EQ(q.value(3).toDate(), QDate::currentDate().addDays(3));
        EXPECT_EQ(q.value(4).toString(), "001");
        EXPECT_EQ(q.value(5).toString(), "01");
        EXPECT_EQ(q.value(6).toString(), c.family) << c.article;
        EXPECT_EQ(q.value(7).toString(), c.article);
        EXPECT_NEAR(q.value(8).toDouble(), c.precio, 1e-6) << c.article;
        EXPECT_EQ(q.value(9).toInt(), c.cantidad) << c.article;
        EXPECT_EQ(q.value(10).toDate(), QDate::currentDate());
        EXPECT_EQ(q.value(11).toInt(), c.iva) << c.article;
    }
    EXPECT_FALSE(q.next());
    EXPECT_EQ(lines(1).size(), 0);
    // The header stays as it was, without lines and without a ticket.
    EXPECT_EQ(saleField(1, "cerrada"), "M");
    EXPECT_EQ(tickets(), 0);
    // Ten were in stock and two were sold, so 8 remain. Moving the lines to the room removes them
    // from the sale, but the goods have left the store, so this is not handled like a cancelled
    // line.
    EXPECT_EQ(stockOf("00003"), 8); // taken when sold, and not put back
    ASSERT_EQ(report::paperJobs().size(), 1);
    const QString text = pdfText(report::paperJobs()[0].file);
    EXPECT_TRUE(text.contains("CARGO A HABITACIÓN")) << text.toStdString();
    EXPECT_TRUE(text.contains("Habitación: 101"));
    EXPECT_TRUE(text.contains("Bocadillo de jamón"));
    // The charged sale stays open with no lines, yet the screen does not keep it. It goes on to
    // sale 2, just as after a closing with a ticket.
    EXPECT_EQ(saleId(), 2);
    EXPECT_FALSE(w.CheckHabi->isChecked());
}

TEST_F(RoomCharge, ARoomWithoutAGuestIsRefusedAndTheLinesStay) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    w.PonerLineas("00002", 0);
    room("102");
    w.SpeedButton1Click();
    // The guest is looked for before anything is moved. A refusal after the first charge would
    // leave the sale split between the room and the screen, which the three checks below rule out.
    EXPECT_TRUE(dialogs_->saw("No hay ningún huésped alojado en esa habitación."));
    EXPECT_EQ(shopScalar("select count(*) from car_comg").toInt(), 0);
    EXPECT_EQ(lines(1).size(), 2);
    EXPECT_EQ(saleId(), 1);
    EXPECT_TRUE(report::paperJobs().isEmpty());

    // The keypad given up stops the charge as well.
    expectKeypad([](QDialog* d) {
        // The keypad reports giving up through the sale's aceptado flag as well as by rejecting
        // the dialog. The lines are still there for this second attempt because the refusal above
        // changed nothing.
        FrmVentas->sale.aceptado = false;
        d->reject();
    });
    w.SpeedButton1Click();
    EXPECT_EQ(shopScalar("select count(*) from car_comg").toInt(), 0);
    EXPECT_EQ(lines(1).size(), 2);
}

TEST_F(Finishing, ClosingWithoutPaymentKeepsTheStockAndNumbersNoTicket) {
    countDrawerOpenings();
    struct Case {
        const char* letter;
        // A pointer to a member lets one loop press a different button of the same screen in each
        // case; (w.*c.button) finds the actual button.
        TouchButton* TFrmVentas::*button;
        bool preTicketAndDrawer;
    };
    const Case cases[] = {{"R", &TFrmVentas::cmbrotura, false},
                          {"I", &TFrmVentas::cmbinvitacion, false},
                          {"A", &TFrmVentas::cmbautoconsumo, false},
                          {"O", &TFrmVentas::cmbotros, true}};
    TFrmVentas& w = open();
    for (const Case& c : cases) {
        const qlonglong venta = saleId();
        w.PonerLineas("00003", 0);
        // The stock is read after the line was sold. An unchanged figure after the closing thus
        // means that the unit is neither put back nor taken a second time.
        const double stock = stockOf("00003");
        // Print jobs and drawer openings add up over the whole loop, so each case compares with
        // the counts taken just before its own click.
        const int jobs = int(report::paperJobs().size());
        const int openings = drawerOpenings();
        // The tender still opens for these closings but is given no payments. The pending() check
        // at the end of the loop shows that the queued answer was really used.
        tenderPays({});
        (w.*c.button)->click();
        EXPECT_EQ(saleField(venta, "cerrada"), c.letter);
        EXPECT_TRUE(shopScalar("select id_tiquet from ventadirecta where id_venta = ?", {venta}).isNull());
        EXPECT_EQ(stockOf("00003"), stock) << c.letter;
        EXPECT_EQ(report::paperJobs().size() - jobs, c.preTicketAndDrawer ? 1 : 0) << c.letter;
        EXPECT_EQ(drawerOpenings() - openings, c.preTicketAndDrawer ? 1 : 0) << c.letter;
        EXPECT_EQ(saleId(), venta + 1) << c.letter;
        EXPECT_EQ(dialogs_->pending(), 0) << c.letter;
    }
    EXPECT_EQ(tickets(), 0);
    ASSERT_EQ(report::paperJobs().size(), 1);
    // "Otros" is the fourth case and each case uses up one sale, so its pre-ticket carries sale
    // number 4. The closing with F12 further down is sale 5 for the same reason.
    EXPECT_TRUE(pdfText(report::paperJobs()[0].file).contains("Pre-ticket venta 4"));

    // F12 is "Otros Conceptos"; with the printer off it prints nothing but still opens the drawer.
    w.Cmb_Imprimir->click();
    w.PonerLineas("00001", 0);
    tenderPays({});
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_EQ(saleField(5, "cerrada"), "O");
    EXPECT_EQ(report::paperJobs().size(), 1);
    // One opening comes from the "Otros" button in the loop and one from F12. The count of print
    // jobs stays at 1 because the printer was switched off in between.
    EXPECT_EQ(drawerOpenings(), 2);
}

TEST_F(Finishing, AfterAPreTicketOnlyAnEmployeeWithTheRightClosesWithoutPayment) {
    struct Case {
        const char* what;
        QString insert; // the employee 3 row
        bool refused;
    };
    // The right to close as an invitation, fininvitacion, is given in both rows, so
    // modtraspreticket alone makes the difference. A missing employee row has to count as a denied
    // right and not as no restriction.
    const Case cases[] = {
        {"right denied",
         "insert into camareros (id_camarero, nombre, modtraspreticket, fininvitacion) values (3, 'Ana', "
         "'N', 'S')",
         true},
        {"no employee row", "", true},
        {"right given",
         "insert into camareros (id_camarero, nombre, modtraspreticket, fininvitacion) values (3, 'Ana', "
         "'S', 'S')",
         false},
    };
    TFrmVentas& w = open();
    for (const Case& c : cases) {
        // The table is emptied first so that a row from the case before cannot grant or deny the
        // right. For the case with an empty insert, it simply stays empty.
        shopExec("delete from camareros");
        if (!c.insert.isEmpty()) shopExec(c.insert);
        const qlonglong venta = saleId();
        w.PonerLineas("00002", 0);
        // Printing without finishing marks the sale with imppretiquet "S" while it stays open.
        // That mark is what makes the closing below ask for the extra right.
        w.BitBtn6Click(); // "Imprimir sin Finalizar"
        EXPECT_EQ(saleField(venta, "imppretiquet"), "S") << c.what;
        dialogs_->seen.clear();
        // A tender is queued only where the closing should get as far as opening one. In a refused
        // case the answer would stay in the queue and be used by a dialog of the next case.
        if (!c.refused) tenderPays({});
        w.cmbinvitacion->click();
        EXPECT_EQ(dialogs_->saw("Ya se ha impreso el ticket, no dispone de sufientes privilegios"), c.refused)
            << c.what;
        EXPECT_EQ(saleField(venta, "cerrada"), c.refused ? "M" : "I") << c.what;
        if (c.refused) w.BitBtn2Click(); // parked, for the next case
    }
}

TEST_F(Finishing, F9CancelsTheSaleAndPutsItsStockBack) {
    TFrmVentas& w = open();
    w.sale.setPendingQuantity("3");
    w.PonerLineas("00003", 0);
    w.PonerLineas("00001", 0);
    EXPECT_EQ(stockOf("00003"), 7);
    // Cancelling asks for a confirmation, answered here, and goes through a tender, answered on
    // the next line. Both answers must be waiting before F9 is pressed.
    dialogs_->button(QMessageBox::Yes);
    tenderPays({});
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(saleField(1, "cerrada"), "C");
    // Both lines give back their full quantity: 7 + 3 for article 00003 and 9 + 1 for article
    // 00001 bring each back to 10.
    EXPECT_EQ(stockOf("00003"), 10);
    EXPECT_EQ(stockOf("00001"), 10);
    EXPECT_EQ(tickets(), 0);
    EXPECT_EQ(saleId(), 2);
}

TEST_F(Finishing, TheDrawerKeyOpensOnlyForAnAcceptedEmployeeCode) {
    countDrawerOpenings();
    settings().WriteString("CONFIGURACION", "IDCamareroCajon", "S");
    TFrmVentas& w = open();
    // The refused code comes first. With both presses asking for a code and one opening counted at
    // the end, the opening can be traced to the accepted code.
    for (bool accepted : {false, true}) {
        expectKeypad([accepted](QDialog* d) {
            FrmVentas->sale.camareroaceptado = accepted;
            d->accept();
        });
        QTest::keyClick(&w, Qt::Key_F3);
    }
    EXPECT_EQ(keypads, QStringList({"C", "C"}));
    EXPECT_EQ(drawerOpenings(), 1);
}

TEST_F(Finishing, LabelsOfTheSaleCarryTheArticleAndItsQuantity) {
    shopExec("insert into colores (id_color, nombre) values ('01', 'Rojo')");
    shopExec("insert into tallas (id_talla, nombre) values ('02', 'XL')");
    shopExec("update complementog set id_color = '01', id_talla = '02', unidad = 'ud', pvr = 15 "
             "where id_complementog = '00001'");
    // This variation has a colour, a lot and an expiry date but an empty size. Its label shows
    // that an empty part is left out together with its dash.
    shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, lote, caducidad, color, talla) "
             "values (40, '00003', '7700003', 'L', 'L-7', '2025-03-31', 'Verde', '')");
    stock("00003", 40, 10);
    // This row has no workstation in puesto. Making the list for this workstation clears that
    // workstation's own old labels, and a delete without that condition would take this row too.
    shopExec("insert into auxiliar (id, campo1) values (1, 'a label someone left')");
    TFrmVentas& w = open();
    // The quantity is typed with a decimal comma, as on the keypad of a Spanish workstation, and
    // has to arrive as 2.5.
    w.sale.setPendingQuantity("2,5");
    w.PonerLineas("00001", 0);
    w.PonerLineas("00003", 40);
    dialogs_->modal([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "FrmReports");
        return int(QDialog::Accepted);
    });
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(dialogs_->pending(), 0);

    QSqlQuery q =
        db::run(shop(), "select campo1, campo2, campo3, campo4, campo5, campo6, campo7, real1, real2, "
                        "real3 from auxiliar where puesto <> '' order by id");
    ASSERT_TRUE(q.next());
    // The code is the five digits of the article followed by the quantity in thousandths, also in
    // five digits: 00001 and 2.5 give 00001 02500 without the space. The single unit of article
    // 00003 below gives 00003 01000 in the same way.
    EXPECT_EQ(q.value(0).toString(), "0000102500");
    EXPECT_EQ(q.value(1).toString(), "AG1");
    EXPECT_EQ(q.value(2).toString(), "Agua mineral");
    EXPECT_EQ(q.value(3).toString(), "Bebidas");
    EXPECT_EQ(q.value(4).toString(), "00001");
    // Each part that has a value is added with a dash before it, so the text starts with a dash.
    // For the variation below the order is colour, lot and expiry date.
    EXPECT_EQ(q.value(5).toString(), "-Rojo-XL");
    EXPECT_EQ(q.value(6).toString(), "ud");
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 30.25); // 2.5 x 12.10
    EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(q.value(9).toDouble(), 15);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "0000301000");
    EXPECT_EQ(q.value(5).toString(),
              "-Verde-L-7-" + QLocale().toString(QDate(2025, 3, 31), QLocale::ShortFormat));
    EXPECT_FALSE(q.next()) << "the list starts empty and gets one label per line";
    EXPECT_EQ(shopScalar("select count(*) from auxiliar where campo1 = 'a label someone left'").toInt(), 1)
        << "a row of no workstation's list is left alone";
}

TEST_F(Finishing, ASaleAtMinimumStockSaysSoInTheWorkstationsLanguage) {
    // Article 00003 starts with 10 in stock. The four sales leave 9, 8, 7 and 6, so every case is
    // at or under the minimum of 9, and the silence of the last case comes from the AvisosStock
    // setting alone.
    shopExec("update almacen_complementg set stock_minimo = 9 where id_complementog = '00003'");
    struct Case {
        const char* avisos;
        const char* idioma;
        QString text;
    };
    const Case cases[] = {{"S", "es", "Existen productos en Stock Mínimo"},
                          {"S", "en", "There are some products under minimum stock value"},
                          {"S", "nl", "De minimum stock is bereikt voor sommige producten"},
                          {"N", "es", ""}};
    TFrmVentas& w = open();
    w.Cmb_Imprimir->click(); // no ticket printed: the alerts are the stock's only
    for (const Case& c : cases) {
        settings().WriteString("CONFIGURACION", "AvisosStock", c.avisos);
        settings().WriteString("CONFIGURACION", "idioma", c.idioma);
        dialogs_->seen.clear();
        w.PonerLineas("00002", 0); // plenty of stock
        w.PonerLineas("00003", 0); // 9 left of a minimum of 9, then fewer
        tenderPays({{"", ""}});
        w.BitBtn1Click();
        QStringList alerts;
        for (const DialogScript::Seen& s : dialogs_->seen)
            if (s.kind == dialogs::Kind::Alert) alerts << s.text;
        // Comparing the whole list also fixes the number of alerts: one per closing, and none for
        // article 00002, which has stock enough.
        EXPECT_EQ(alerts, c.text.isEmpty() ? QStringList() : QStringList{c.text}) << c.idioma << c.avisos;
    }
}

// The connection is cut between two statements of the closing: the sale stays
// open with its payments on account, and closing it again works.
TEST_F(Finishing, AConnectionCutInTheMiddleOfAClosingLeavesTheSaleOpen) {
    TFrmVentas& w = open();
    // Each pass cuts one step later and works on the sale that the pass before moved on to. The
    // ticket numbers therefore run along with cut: after pass 3 is finished, three tickets exist.
    for (int cut = 1; cut <= 5; ++cut) {
        const qlonglong venta = saleId();
        w.PonerLineas("00001", 0);
        w.PonerLineas("00002", 0);
        // The id has to be read anew in every pass, because the screen comes back on a new
        // connection after each cut, as a check further down confirms.
        const qlonglong connection =
            db::scalar(ModHotel->zeltahotel(), "select connection_id()").toLongLong();
        int reached = 0;
        saleclosing::afterStatement = [&](int step) {
            reached = step;
            // KILL ends the server session that runs the closing, so its next statement fails and
            // the server rolls back what was not committed.
            if (step == cut) shopExec("KILL " + QString::number(connection));
        };
        tenderPays({{"20", ""}, {"", ""}});
        w.BitBtn1Click();
        saleclosing::afterStatement = {};
        // The hook was not called again after the cut, so the closing did not quietly go on from
        // the middle over a new connection, where the earlier statements would be missing.
        EXPECT_EQ(reached, cut);
        EXPECT_TRUE(dialogs_->saw("Se ha perdido la conexión con la base de datos al cerrar la venta"))
            << cut;
        EXPECT_EQ(saleField(venta, "cerrada"), "M") << cut;
        // Only the sales of the earlier passes have a ticket. In pass 3 there are two, so the
        // number this closing had begun to use was rolled back and is free for the second try.
        EXPECT_EQ(tickets(), cut - 1) << cut;
        // The 20 and the change stay in the ledger without a ticket: the two lines come to 12.10 +
        // 1.32 = 13.42, so the change is -6.58. This is why the second tender below has nothing
        // left to take.
        EXPECT_EQ(onAccount(venta), 2) << cut;
        EXPECT_EQ(saleId(), venta) << "the sale stays on the screen";
        EXPECT_NE(db::scalar(ModHotel->zeltahotel(), "select connection_id()").toLongLong(), connection);

        // Finished again: nothing more to pay, the next ticket number, none skipped.
        tenderPays({});
        w.BitBtn1Click();
        EXPECT_EQ(saleField(venta, "cerrada"), "S") << cut;
        EXPECT_EQ(saleField(venta, "id_tiquet"), QString::number(cut)) << cut;
        EXPECT_EQ(onAccount(venta), 0) << cut;
        EXPECT_EQ(
            shopScalar("select count(*) from pagoscobros where id_venta = ? and id_tiquet = ?", {venta, cut})
                .toInt(),
            2)
            << cut;
        EXPECT_EQ(saleId(), venta + 1);
        dialogs_->seen.clear();
    }
}

TEST_F(Finishing, WhenTheSettingsSaySoTheFinishingEmployeeTypesACode) {
    settings().WriteString("CONFIGURACION", "IDCamareroVentasFin", "S");
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    // No code accepted: nothing is finished.
    expectKeypad([](QDialog* d) {
        FrmVentas->sale.camareroaceptado = false;
        d->reject();
    });
    w.BitBtn1Click();
    EXPECT_EQ(saleField(1, "cerrada"), "M");
    EXPECT_EQ(tickets(), 0);
    // Luis's code: the sale is his.
    shopExec("insert into camareros (id_camarero, nombre) values (5, 'Luis')");
    // The new employee needs rights before the code is typed, since finishing a sale checks the
    // rights of whoever finishes it.
    grantEveryRight({5});
    expectKeypad([](QDialog* d) {
        // Two things are handed back: setCamarero() puts the employee on the sale, and
        // camareroaceptado lets the finish go on. The first keypad above set the flag to false, so
        // it has to be set to true here.
        FrmVentas->sale.setCamarero(5, "Luis");
        FrmVentas->sale.camareroaceptado = true;
        d->accept();
    });
    tenderPays({{"", ""}});
    w.BitBtn1Click();
    EXPECT_EQ(keypads, QStringList({"C", "C"}));
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_EQ(saleField(1, "id_camarero"), "5");
}

TEST_F(Finishing, TheLayoutButtonsShowTheOpenSalesTicketAndGuestCharge) {
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    QStringList shown;
    // Two windows will open, one for each button, and every queued answer serves a single dialog.
    // Both buttons use the same report window, hence the same object name twice.
    for (int i = 0; i < 2; ++i)
        dialogs_->modal([&shown](QDialog* d) {
            shown << d->objectName();
            return int(QDialog::Accepted);
        });
    w.cmbconftickets->click();
    w.cmbconfhabi->click();
    EXPECT_EQ(shown, QStringList({"FrmReports", "FrmReports"}));
    EXPECT_EQ(saleField(1, "cerrada"), "M"); // only shown: the sale stays as it is
    EXPECT_EQ(tickets(), 0);
}

// The screen, the tender, the stored ticket and the printed ticket round the same
// sums by the same rule, so what is charged is what is printed.
TEST_F(Finishing, TheScreenTheChargeTheTicketRowAndThePrintedTicketShowOneTotal) {
    struct Line {
        const char* article;
        double net, vat, quantity;
    };
    struct Case {
        const char* what;
        QList<Line> lines;
        double total;
    };
    // The amounts are chosen to fall on half a cent. Two lines of 1.265 round to 1.27 each and
    // make 2.54, while rounding their sum would give 2.53. A double cannot hold 1.005 exactly and
    // lies just below it, so plain binary rounding would give 1.00 instead of 1.01.
    const Case cases[] = {
        {"4.50 net at 21 % is 5.445", {{"00001", 4.50, 21, 1}}, 5.45},
        {"1.15 net at 10 % twice is two lines of 1.27",
         {{"00003", 1.15, 10, 1}, {"00003", 1.15, 10, 1}},
         2.54},
        {"three of 0.335 net without VAT is 1.005", {{"00002", 0.335, 0, 3}}, 1.01},
    };
    TFrmVentas& w = open();
    int ticket = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Line& l : c.lines) {
            // Net price, price with VAT and rate are changed together so that they agree with one
            // another; otherwise the result would depend on which of the two prices a line is
            // built from.
            shopExec("update complementog set precio = ?, pvp = ?, avgiva = ?, impuesto2 = 0 "
                     "where id_complementog = ?",
                     {l.net, l.net * (1 + l.vat / 100), l.vat, l.article});
            w.sale.setPendingQuantity(QString::number(l.quantity));
            w.PonerLineas(l.article, 0);
        }
        const qlonglong venta = saleId();
        EXPECT_EQ(w.Edit2->text(), amount(c.total));
        double asked = 0;
        // The list is emptied before the closing so that exactly one job is expected and entry 0
        // is this case's ticket.
        report::paperJobs().clear();
        tenderPays({{"", ""}}, &asked);
        QTest::keyClick(&w, Qt::Key_F1);
        ++ticket;
        EXPECT_DOUBLE_EQ(asked, c.total);
        EXPECT_DOUBLE_EQ(ticketField(ticket, "total").toDouble(), c.total);
        EXPECT_DOUBLE_EQ(
            shopScalar("select sum(importe) from pagoscobros where id_venta = ?", {venta}).toDouble(),
            c.total);
        ASSERT_EQ(report::paperJobs().size(), 1);
        const QString text = pdfText(report::paperJobs()[0].file);
        EXPECT_TRUE(text.contains(printedAmount(c.total))) << text.toStdString();
        // Each line's stored amount is in cents, without binary noise.
        QSqlQuery q = db::run(shop(), "select total from ventadir_comg where id_venta = ?", {venta});
        // An amount that does not change when rounded to two decimals again was stored in whole
        // cents. The comparison is exact on purpose, as a tolerance would hide the noise it looks
        // for.
        while (q.next())
            EXPECT_EQ(q.value(0).toDouble(), TFrmFunciones::Redondea(2, q.value(0).toDouble()));
    }
}

// The change is not a second, negative payment on the ticket: the ticket shows what
// the customer handed over and the change, in the workstation's language.
TEST_F(Finishing, TheTicketShowsWhatWasHandedOverAndTheChange) {
    struct Case {
        const char* idioma;
        const char* handedOver;
        const char* change;
    };
    const Case cases[] = {{"es", "Entregado", "Cambio"}, {"en", "Tendered", "Change"}};
    TFrmVentas& w = open();
    int ticket = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        settings().WriteString("CONFIGURACION", "idioma", c.idioma);
        w.PonerLineas("00001", 0); // 12.10
        const qlonglong venta = saleId();
        report::paperJobs().clear();
        tenderPays({{"50", ""}, {"", ""}}); // 50 in cash, 37.90 back
        QTest::keyClick(&w, Qt::Key_F1);
        ++ticket;
        // The ledger holds 50 and -37.90, and the sale keeps the amount handed over in a column of
        // its own. The ticket's total stays 12.10, untouched by either figure.
        EXPECT_DOUBLE_EQ(saleField(venta, "pagadocliente").toDouble(), 50);
        EXPECT_DOUBLE_EQ(ticketField(ticket, "total").toDouble(), 12.10);
        ASSERT_EQ(report::paperJobs().size(), 1);
        const QString text = pdfText(report::paperJobs()[0].file);
        // The pattern allows no line break between the label and the amount, so both must stand on
        // one printed line. The amount is escaped because the decimal point of the English format
        // would otherwise match any character.
        EXPECT_TRUE(text.contains(QRegularExpression(
            QString(c.handedOver) + " +[^\\n]*" + QRegularExpression::escape(printedAmount(50, c.idioma)))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(
            QString(c.change) + " +[^\\n]*" + QRegularExpression::escape(printedAmount(37.90, c.idioma)))))
            << text.toStdString();
        // The payment row for the change is negative in the ledger; on paper the sign must be
        // gone, since the label already says that it is change.
        EXPECT_FALSE(text.contains("-" + printedAmount(37.90, c.idioma))) << text.toStdString();
    }

    // Paid exactly, nothing was handed over beyond the total: nothing is kept.
    w.PonerLineas("00001", 0);
    const qlonglong exact = saleId();
    tenderPays({{"", ""}});
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_TRUE(shopScalar("select pagadocliente from ventadirecta where id_venta = ?", {exact}).isNull());
}

// Another till closed the sale on this screen meanwhile: a line is not added to it,
// its stock is not moved, it is not parked back open, and the screen says so and
// moves to a new sale.
TEST_F(Finishing, ASaleClosedMeanwhileTakesNoMoreChangesAndTheScreenMovesOn) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    const qlonglong venta = saleId();
    // The stock is read after the first line took its unit, so the comparison below covers just
    // the line that is refused.
    const double stock = stockOf("00001");
    shopExec("update ventadirecta set cerrada = 'S', id_tiquet = 41 where id_venta = ?", {venta});

    w.PonerLineas("00001", 0);
    EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta").arg(venta)));
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where id_venta = ?", {venta}).toInt(), 1);
    EXPECT_DOUBLE_EQ(stockOf("00001"), stock);
    EXPECT_EQ(saleId(), venta + 1);
    EXPECT_EQ(saleField(venta + 1, "cerrada"), "M");
    EXPECT_EQ(w.QLineas->recordCount(), 0);

    // Changing a line of a sale closed meanwhile changes nothing: neither the line
    // nor the stock.
    w.PonerLineas("00002", 0);
    const qlonglong second = saleId();
    const double cafes = stockOf("00002");
    shopExec("update ventadirecta set cerrada = 'S' where id_venta = ?", {second});
    // The notice names the sale by number, and clearing the list also keeps each check to the
    // action that comes right after it.
    dialogs_->seen.clear();
    w.cambiarCantidad(1);
    EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta").arg(second)));
    EXPECT_EQ(shopScalar("select cantidad from ventadir_comg where id_venta = ?", {second}).toDouble(), 1);
    EXPECT_DOUBLE_EQ(stockOf("00002"), cafes);
    ASSERT_EQ(saleId(), second + 1);

    // Parking a sale closed meanwhile leaves it closed.
    w.PonerLineas("00003", 0);
    const qlonglong parked = saleId();
    shopExec("update ventadirecta set cerrada = 'S' where id_venta = ?", {parked});
    dialogs_->seen.clear();
    // Parking writes the sale's state back, and without a look at the stored state it would turn a
    // closed sale into an open one.
    w.BitBtn2Click();
    EXPECT_EQ(saleField(parked, "cerrada"), "S");
    EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta").arg(parked)));

    // Nor does it take a payment, nor is it cancelled with its stock put back.
    w.PonerLineas("00003", 0);
    const qlonglong third = saleId();
    ASSERT_EQ(saleField(third, "cerrada"), "M");
    shopExec("update ventadirecta set cerrada = 'S', id_tiquet = 42 where id_venta = ?", {third});
    dialogs_->seen.clear();
    tenderPays({{"20", ""}});
    w.BitBtn1Click();
    // After this refusal the screen still holds the third sale: CancelarVenta() below gives its
    // notice for the same number, and the screen moves on from there.
    EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta; no se cobra.").arg(third)));
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_venta = ?", {third}).toInt(), 0);

    const double bocadillos = stockOf("00003");
    dialogs_->seen.clear();
    dialogs_->button(QMessageBox::Yes);
    tenderPays({});
    w.CancelarVenta();
    EXPECT_EQ(saleField(third, "cerrada"), "S");
    // The sale is closed, so its goods are sold. Putting them back on cancelling would count them
    // in stock although they have left.
    EXPECT_DOUBLE_EQ(stockOf("00003"), bocadillos);
    EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta").arg(third)));
    EXPECT_EQ(saleId(), third + 1);
}

// Another workstation removed the sale on this screen: a line is not changed on it and,
// removed while the cash window was open, it takes no payment.
TEST_F(Finishing, ASaleAnotherWorkstationRemovedTakesNoChangeNorPayment) {
    SecondWorkstation other(shopName_, commonName_);
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    const qlonglong venta = saleId();
    const double cafes = stockOf("00002");
    // The lines go before the header, so that no line is left without its sale in between. The
    // stock is not touched by these deletes, which is why it must still equal cafes afterwards.
    other.exec("delete from ventadir_comg where id_venta = ?", {venta});
    other.exec("delete from ventadirecta where id_venta = ?", {venta});
    w.cambiarCantidad(1);
    EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta").arg(venta)));
    // The count covers the whole table, so a line written again under the removed sale's number
    // would be found here.
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg").toInt(), 0);
    EXPECT_DOUBLE_EQ(stockOf("00002"), cafes);
    EXPECT_EQ(w.QLineas->recordCount(), 0);

    w.PonerLineas("00003", 0);
    const qlonglong third = saleId();
    dialogs_->seen.clear();
    // The function runs when the cash window opens. At that point the tender has already begun
    // with an existing sale, so it is the writing of the payment itself that must notice that the
    // sale is gone.
    dialogs_->when("FrmEntradasSalidasCaja", [&] {
        other.exec("delete from ventadir_comg where id_venta = ?", {third});
        other.exec("delete from ventadirecta where id_venta = ?", {third});
    });
    tenderPays({{"20", ""}});
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta; no se cobra.").arg(third)))
        << dialogs_->texts().join("|").toStdString();
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_venta = ?", {third}).toInt(), 0);
    EXPECT_EQ(tickets(), 0);
}

// The server committed the closing but its answer was lost: the screen finds the sale
// closed and goes on as after any closing, instead of offering to charge it again.
TEST_F(Finishing, AClosingWhoseAnswerWasLostIsFoundCommitted) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    const qlonglong venta = saleId();
    saleclosing::afterStatement = [](int step) {
        // Steps 1 to 5 are the ones after which a cut leaves the sale open. At step 6 the commit
        // is already done, so the error, 2013 as the MySQL client reports a lost connection,
        // arrives when the ticket exists.
        if (step == 6) throw DbError("Lost connection to server during query", QString(), 2013);
    };
    tenderPays({{"", ""}});
    w.BitBtn1Click();
    saleclosing::afterStatement = {};
    EXPECT_FALSE(dialogs_->saw("Se ha perdido la conexión con la base de datos al cerrar la venta"));
    EXPECT_EQ(saleField(venta, "cerrada"), "S");
    EXPECT_EQ(saleField(venta, "id_tiquet"), "1");
    EXPECT_EQ(tickets(), 1);
    EXPECT_EQ(saleId(), venta + 1);
    // The ticket is printed as after a normal closing. Treating the error as a failure would leave
    // the customer without paper and invite a second charge for a sale already paid.
    ASSERT_EQ(report::paperJobs().size(), 1);
    EXPECT_TRUE(pdfText(report::paperJobs()[0].file).contains("Ticket F-1"));
}

// The screen keeps one tender for all its sales: each sale's tender shows that sale's
// amount and payments only, never what the one before showed.
TEST_F(Finishing, EachSalesTenderShowsThatSaleAloneAndTheNextTicketNumber) {
    TFrmVentas& w = open();
    struct Shown {
        double importe = 0;
        QString label, paid, due;
        int payments = -1;
    };
    QList<Shown> shown;
    // Queues a tender that notes what it shows before it does anything, then runs its timer steps
    // by hand in place of waiting for them. It calls accept only if the tender is still visible,
    // since the payments may already have closed it.
    auto look = [this, &shown] {
        dialogs_->modal([&shown](QDialog* d) {
            auto* t = qobject_cast<Tfrmpagar*>(d);
            EXPECT_TRUE(t) << "the tender was expected";
            if (!t) return int(QDialog::Rejected);
            t->show();
            // The values are copied at this moment, ahead of the timer steps, because the payments
            // change the labels and the dialog may be gone when they are compared.
            shown << Shown{t->importe, t->labelimporte->text(), t->DBText1->text(), t->DBText2->text(),
                           t->pagos->recordCount()};
            t->Timer2Timer();
            if (t->Timer1->isActive()) t->Timer1Timer();
            if (t->isVisible()) t->cmbaceptarClick();
            return t->result();
        });
    };

    w.PonerLineas("00001", 0); // 12.10
    // The tender's own answer goes into the queue first and the cash windows after it, because the
    // tender opens them while it runs.
    look();
    tenderscript::cashWindow(*dialogs_, {"20", ""});
    tenderscript::cashWindow(*dialogs_, {"", ""});
    w.BitBtn1Click();
    EXPECT_EQ(w.Label4->text(), "2");

    // Part of the second sale is paid, then the cashier leaves: that part stays on account.
    w.PonerLineas("00003", 0); // 4.40
    w.PonerLineas("00003", 0);
    const qlonglong second = saleId();
    look();
    tenderscript::cashWindow(*dialogs_, {"5", ""});
    tenderscript::cashWindow(*dialogs_, {"x", ""});
    w.BitBtn1Click();
    EXPECT_EQ(saleField(second, "cerrada"), "M");
    EXPECT_EQ(onAccount(second), 1);

    look();
    // The rest of the second sale, 3.80, is accepted as proposed and paid by card, while the 5.00
    // before it was paid with the default method.
    tenderscript::cashWindow(*dialogs_, {"", "Tarjeta"});
    w.BitBtn1Click();
    EXPECT_EQ(dialogs_->pending(), 0);

    ASSERT_EQ(shown.size(), 3);
    EXPECT_DOUBLE_EQ(shown[0].importe, 12.10);
    EXPECT_EQ(shown[0].label, amount(12.10));
    EXPECT_EQ(shown[0].payments, 0);
    EXPECT_DOUBLE_EQ(shown[1].importe, 8.80);
    EXPECT_EQ(shown[1].label, amount(8.80));
    EXPECT_EQ(shown[1].paid, amount(0));
    EXPECT_EQ(shown[1].due, amount(8.80));
    EXPECT_EQ(shown[1].payments, 0);
    // Shown again, it finds what was paid on account.
    EXPECT_EQ(shown[2].label, amount(8.80));
    EXPECT_EQ(shown[2].paid, amount(5));
    EXPECT_EQ(shown[2].due, amount(3.80));
    EXPECT_EQ(shown[2].payments, 1);

    EXPECT_EQ(saleField(second, "cerrada"), "S");
    EXPECT_EQ(saleField(second, "id_tiquet"), "2");
    // The method comes from the earliest payment of the sale, the 5.00 on account, even though the
    // tender that closed the sale took a card.
    EXPECT_EQ(saleField(second, "id_modo_pago"), "1"); // the first method paid
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_venta = ? and id_tiquet = 2 and "
                         "descripcion = ?",
                         {second, QString("Venta %1 Ticket F2").arg(second)})
                  .toInt(),
              2);
    EXPECT_DOUBLE_EQ(
        shopScalar("select importe from pagoscobros where id_venta = ? order by id_pagoscobros desc "
                   "limit 1",
                   {second})
            .toDouble(),
        3.80);
    EXPECT_EQ(saleId(), second + 1);
    EXPECT_EQ(w.Label4->text(), "3");
}

// The server refuses the payments the closing writes: nothing of the closing is
// written, the sale stays open and says so, and the payments taken are kept for
// the next try, which closes the sale with them.
TEST_F(Finishing, APaymentTheServerRefusesLeavesTheSaleOpenAndNothingWritten) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0); // 12.10
    const qlonglong venta = saleId();
    // The till's running balance before the sale's payments.
    const double balance =
        shopScalar("select coalesce((select saldo from pagoscobros where id_caja = (select "
                   "id_caja from ventadirecta where id_venta = ?) order by id_pagoscobros "
                   "desc limit 1), 0)",
                   {venta})
            .toDouble();
    // The trigger refuses every insert into the ledger. As the closing writes the payments in its
    // own transaction, the refusal takes the ticket and the sale's new state back with it.
    shopExec("create trigger no_payments before insert on pagoscobros for each row "
             "signal sqlstate '45000' set message_text = 'payments refused'");
    tenderPays({{"20", ""}, {"", ""}});
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw(QString("No se ha podido cerrar la venta %1; sigue abierta.").arg(venta)));
    EXPECT_TRUE(dialogs_->saw("payments refused"));
    EXPECT_EQ(saleField(venta, "cerrada"), "M");
    EXPECT_EQ(saleField(venta, "id_tiquet").toInt(), 0);
    EXPECT_EQ(tickets(), 0);
    // Unlike after a cut connection, no payment is on account in the ledger here. The 20 and the
    // change are held by the screen alone until the next try.
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_venta = ?", {venta}).toInt(), 0);
    EXPECT_EQ(saleId(), venta) << "the sale stays on the screen";

    shopExec("drop trigger no_payments");
    dialogs_->seen.clear();
    // The tender gets no new payment, so the closing must come from the amounts kept: 20 - 7.90
    // covers the 12.10. If they had been dropped, the sale would stay open here.
    tenderPays({}); // what was taken pays it already
    w.BitBtn1Click();
    EXPECT_EQ(dialogs_->pending(), 0);
    EXPECT_EQ(saleField(venta, "cerrada"), "S");
    EXPECT_EQ(tickets(), 1);
    QSqlQuery q = db::run(ModHotel->zeltahotel(),
                          "select importe, saldo, id_tiquet from pagoscobros where id_venta = ? order by "
                          "id_pagoscobros",
                          {venta});
    QList<double> amounts, balances;
    while (q.next()) {
        amounts << q.value(0).toDouble();
        balances << q.value(1).toDouble();
        EXPECT_EQ(q.value(2).toInt(), 1);
    }
    // Two rows, not four: the refused try left nothing behind, and the kept payments are written
    // once.
    EXPECT_EQ(amounts, (QList<double>{20, -7.90}));
    ASSERT_EQ(balances.size(), 2);
    // The balance runs on from the till's last row: first 20 more, then 7.90 less, which is 12.10
    // above the starting point. The order by key above is needed for these two to be compared in
    // turn.
    EXPECT_DOUBLE_EQ(balances[0], TFrmFunciones::Redondea(2, balance + 20));
    EXPECT_DOUBLE_EQ(balances[1], TFrmFunciones::Redondea(2, balance + 12.10));
    EXPECT_EQ(saleId(), venta + 1);
}
