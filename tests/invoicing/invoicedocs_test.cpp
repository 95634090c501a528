/*
 * Runs invoicing and ticket annulment against a shop database and checks the rows, stock and
 * messages they leave behind. A typical test writes sales with sale(), takes a number with
 * createInvoice(), ties the sale's lines to it with linkSales(), and then totals, pays, moves,
 * cancels or annuls the invoice by its series and number. That order matters, because the later
 * calls find their lines through the link. Expected numbers assume empty document tables at the
 * start of a test and a stock of 10 for the articles used. A broken business rule arrives as
 * Refused and a database error as DbError.
 */
#include "core/unitfunciones_ledger.h"
#include "db/database.h"
#include "tests/invoicing/invoicingfixture.h"

#include <QSqlQuery>
#include <QThread>
#include <atomic>

using namespace invoicedocs;
using InvoiceDocs = InvoicingTest;

TEST_F(InvoiceDocs, InvoicingASaleNumbersItInItsSeriesAndLinksOnlyItsOpenLines) {
    // F-1 to F-9 exist: the next is 10 (by number, not by text); a new series starts at 1.
    for (int i = 1; i <= 9; ++i)
        shopExec("insert into factura (serie, id_factura) values ('F', ?)", {i});
    sale(30, {{"00001", 2, 5.00, 21}, {"00002", 1, 3.00, 10, 50}});
    sale(31, {{"00001", 1, 5.00, 21}});
    shopExec("update ventadir_comg set id_factura = 4, serie = 'F' where id_venta = 30 and id_linea = 2");

    const qlonglong n = createInvoice(shop(), "F", "12345678Z", who());
    EXPECT_EQ(n, 10);
    EXPECT_EQ(createInvoice(shop(), "B", "12345678Z", who()), 1);
    EXPECT_EQ(linkSales(shop(), "F", n, {30}, false), 1);
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura = 10 and serie = 'F'"), 1);
    // Sale 31 was not in the list given to linkSales(), so its line must still be open.
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_venta = 31 and id_factura is null"), 1);
    // Worked from the one linked line: 2 x 5.00 = 10.00 base, 21% of that is 2.10 tax, and the
    // total is 12.10.
    const Totals t = invoiceTotals(shop(), "F", n);
    EXPECT_DOUBLE_EQ(t.bi, 10.00);
    EXPECT_DOUBLE_EQ(t.ci, 2.10);
    EXPECT_DOUBLE_EQ(t.tf, 12.10);
    QSqlQuery h = db::run(shop(), "select dni, origen, id_empresa, id_centro, fecha_factura from factura "
                                  "where serie = 'F' and id_factura = 10");
    // An ASSERT stops the test here if the row is missing, since the values read below exist only
    // after next() succeeds.
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString(), "12345678Z");
    EXPECT_EQ(h.value(1).toString(), "T");
    EXPECT_EQ(h.value(2).toString(), "001");
    EXPECT_EQ(h.value(3).toString(), "01");
    EXPECT_EQ(h.value(4).toDate(), QDate::currentDate());

    // Finishing gives the customer to this invoice's sale only.
    finishInvoice(shop(), "F", n, "Entregar por la tarde");
    // The sale takes the customer given to createInvoice(). Sale 31 has no line on this invoice,
    // so its customer stays empty.
    EXPECT_EQ(saleDni(30), "12345678Z");
    EXPECT_EQ(saleDni(31), "");
    EXPECT_EQ(
        shopScalar("select observaciones from factura where serie = 'F' and id_factura = 10").toString(),
        "Entregar por la tarde");
}

TEST_F(InvoiceDocs, TwoWorkstationsInvoicingOneSeriesAtOnceGetConsecutiveNumbers) {
    // Starting from 20 rather than an empty series makes both threads compete for the number after
    // an existing maximum.
    shopExec("insert into factura (serie, id_factura) values ('F', 20)");
    constexpr int perThread = 15;
    // Both workers may add to this counter at the same moment, so it has to be atomic.
    std::atomic<int> failures{0};
    auto work = [&](int which) {
        // A Qt SQL connection may only be used in the thread that created it, so each worker opens
        // its own instead of sharing shop().
        QSqlDatabase other = db::threadConnection(TModHotel::connectionName);
        for (int i = 0; i < perThread; ++i) {
            try {
                createInvoice(other, "F", "12345678Z", who());
            } catch (const DbError&) {
                // The error is counted rather than left to escape, because an exception leaving a
                // thread's function would end the whole test program.
                ++failures;
            }
        }
        Q_UNUSED(which);
    };
    std::unique_ptr<QThread> a(QThread::create(work, 1)), b(QThread::create(work, 2));
    a->start();
    b->start();
    // Both threads must finish before the counts are read, and before the locals that the lambda
    // holds by reference go out of scope.
    a->wait();
    b->wait();
    EXPECT_EQ(failures, 0);
    // Count and maximum work together. 31 rows with a highest number of 50 mean that the 30 new
    // invoices fill 21 to 50, given that a number is not used twice in a series; a gap would push
    // the maximum past 50.
    EXPECT_EQ(count("select count(*) from factura where serie = 'F'"), 1 + 2 * perThread);
    EXPECT_EQ(count("select max(id_factura) from factura where serie = 'F'"), 20 + 2 * perThread);
}

TEST_F(InvoiceDocs, CancellingTakesBackEverythingTheInvoicingWrote) {
    sale(40, {{"00001", 2, 5.00, 21}});
    sale(41, {{"00002", 1, 3.00, 10}});
    // 12.10 is sale 40 in full: 2 x 5.00 plus 21%.
    TFrmFunciones::LedgerRow pay = paymentOf(40, 12.10);
    TFrmFunciones::writeLedgerRow(shop(), pay);
    const qlonglong n = createInvoice(shop(), "F", "12345678Z", who());
    // With true as the last argument the payments of the sales are stamped with the invoice too,
    // as the next check shows. Without that check, the test for null after cancelling could pass
    // with nothing ever having been stamped.
    linkSales(shop(), "F", n, {40, 41}, true);
    EXPECT_EQ(count("select count(*) from pagoscobros where id_factura = ? and serie_fac = 'F'", {n}), 1);
    cancelInvoice(shop(), "F", n);
    EXPECT_EQ(count("select count(*) from factura"), 0);
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura is not null or serie is not null"),
              0);
    EXPECT_EQ(count("select count(*) from pagoscobros where id_factura is not null or serie_fac is not null"),
              0);
    EXPECT_EQ(count("select count(*) from pagoscobros where id_venta = 40"), 1); // the payment itself stays
}

TEST_F(InvoiceDocs, AnotherSeriesRenumbersAmongAllInvoicesOfThatSeries) {
    // Written by another company and centre: still counted, the key is series and number.
    shopExec("insert into factura (serie, id_factura, id_empresa, id_centro) values ('B', 7, '002', '05')");
    sale(50, {{"00001", 1, 5.00, 21}});
    const qlonglong n = createInvoice(shop(), "F", "12345678Z", who());
    linkSales(shop(), "F", n, {50}, false);
    // B-7 is the highest in the target series, so the invoice becomes B-8, and its sale line has
    // to follow to the new key.
    EXPECT_EQ(changeSeries(shop(), "F", n, "B"), 8);
    EXPECT_EQ(count("select count(*) from factura where serie = 'F'"), 0);
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura = 8 and serie = 'B'"), 1);
}

TEST_F(InvoiceDocs, MarkingPaidRecordsOnlyWhatIsStillDue) {
    sale(60, {{"00001", 10, 8.264462809917355, 21}}); // 100.00 with VAT
    const qlonglong n = createInvoice(shop(), "F", "12345678Z", who());
    linkSales(shop(), "F", n, {60}, false);
    // This payment belongs to no sale (0). It counts towards the invoice only through the number
    // and series set by hand below.
    TFrmFunciones::LedgerRow part = paymentOf(0, 30.00);
    part.idFactura = n;
    part.serieFac = "F";
    TFrmFunciones::writeLedgerRow(shop(), part);

    // 100.00 due less the 30.00 already in the ledger leaves 70.00, which is both the value
    // returned and the amount written.
    EXPECT_DOUBLE_EQ(markPaid(shop(), "F", n, "2", 1, "Factura F" + QString::number(n), who()), 70.00);
    const QList<Row> rows = movements("id_factura is not null");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[1].importe, 70.00);
    // The balance runs on from the earlier payment: 30.00 + 70.00.
    EXPECT_DOUBLE_EQ(rows[1].saldo, 100.00);
    EXPECT_EQ(rows[1].descripcion, "Factura F1");
    EXPECT_EQ(rows[1].modoPago, "2");
    EXPECT_EQ(shopScalar("select documento from pagoscobros order by id_pagoscobros desc limit 1").toString(),
              "1-F");
    EXPECT_DOUBLE_EQ(invoicePaid(shop(), "F", n), 100.00);
    // Three columns read as one string: paid "Y", payment mode "2", till session 1.
    EXPECT_EQ(shopScalar("select concat(pagada, id_modo_pago, id_apcajas) from factura").toString(), "Y21");

    // A second time is refused and writes nothing.
    try {
        markPaid(shop(), "F", n, "1", 1, "x", who());
        // Reached only if no exception was thrown. An exception of another type is not caught here
        // and also fails the test.
        ADD_FAILURE() << "marked twice";
    } catch (const Refused& r) {
        EXPECT_EQ(r.text, "Esta Factura ya está marcada como pagada");
    }
    EXPECT_EQ(movements("id_factura is not null").size(), 2);
}

TEST_F(InvoiceDocs, AnnullingAnInvoiceOnceGivesTheNegativeInvoiceAndStockBack) {
    // F-20 is the highest in the series, so the annulment of F-12 must become F-21 and not F-13.
    shopExec("insert into factura (serie, id_factura, dni) values ('F', 20, '12345678Z')");
    sale(70, {{"00001", 2, 5.00, 21}, {"00002", 0.35, 3.00, 10}});
    shopExec("insert into factura (serie, id_factura, dni, pagada) values ('F', 12, '12345678Z', 'Y')");
    shopExec("update ventadir_comg set id_factura = 12, serie = 'F' where id_venta = 70");
    // The highest sale number is now 90, so the sale that carries the negated lines is expected to
    // be 91.
    shopExec("insert into ventadirecta (id_venta, cerrada) values (90, 'S')");

    const qlonglong n = annulInvoice(program(), "F", 12, "F", who());
    EXPECT_EQ(n, 21);
    QSqlQuery l = db::run(shop(), "select id_linea, cantidad, id_venta, id_complementog from ventadir_comg "
                                  "where id_factura = 21 and serie = 'F' order by id_linea");
    QList<QString> got;
    while (l.next())
        got << QString("%1 %2 %3 %4")
                   .arg(l.value(0).toInt())
                   .arg(l.value(1).toDouble())
                   .arg(l.value(2).toInt())
                   .arg(l.value(3).toString());
    EXPECT_EQ(got, (QList<QString>{"1 -2 91 00001", "2 -0.35 91 00002"}));
    // sale() does not touch the stock, so it still stood at 10 before the annulment. Giving back 2
    // makes 12, and giving back 0.35 makes 10.35 for the other article.
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 10.35);
    // The string splits into closed "S", table "00" and the customer copied from the annulled
    // invoice.
    EXPECT_EQ(
        shopScalar("select concat(cerrada, num_mesa, dni) from ventadirecta where id_venta = 91").toString(),
        "S0012345678Z");
    const Totals t = invoiceTotals(shop(), "F", 21);
    // Tax is rounded to cents: 0.35 x 3.00 = 1.05, and with 10% that is 1.155, giving 1.16. The
    // first line gives 12.10.
    EXPECT_DOUBLE_EQ(t.tf, -(12.10 + 1.16));
    EXPECT_DOUBLE_EQ(shopScalar("select tp from factura where id_factura = 21").toDouble(), t.tf);
    // The original keeps its lines and totals and names its annulment.
    EXPECT_DOUBLE_EQ(invoiceTotals(shop(), "F", 12).tf, 12.10 + 1.16);
    // Series "F" and number 21 of the annulling invoice, stored on the annulled one. The second
    // attempt below is refused with this same reference.
    EXPECT_EQ(
        shopScalar("select concat(anulada_serie, anulada_por) from factura where id_factura = 12").toString(),
        "F21");

    try {
        annulInvoice(program(), "F", 12, "F", who());
        ADD_FAILURE() << "annulled twice";
    } catch (const Refused& r) {
        EXPECT_TRUE(r.text.contains("ya está anulada por la factura F21")) << r.text.toStdString();
    }
    // The three are F-20, F-12 and F-21; the refused attempt added none.
    EXPECT_EQ(count("select count(*) from factura"), 3);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);
}

TEST_F(InvoiceDocs, AnnullingATicketOnceLeavesItWaitingForItsRefundUntilPaid) {
    // The last argument is the ticket number: sale() also writes ticket 40. With ticket 57 below,
    // the annulment becomes 58.
    sale(80, {{"00001", 2, 5.00, 21}, {"00002", 0.35, 3.00, 10}}, 40);
    shopExec("insert into tiquet (serie, id_tiquet, total) values ('F', 57, 1)");
    // The sale was also invoiced as F-3: the negated lines must stay out of that invoice.
    shopExec("update ventadir_comg set id_factura = 3, serie = 'F' where id_venta = 80");

    const TicketAnnulment a = annulTicket(program(), "F", 40, "F", 1, who());
    EXPECT_EQ(a.idTiquet, 58);
    // The refund is a positive amount, 12.10 + 1.16, while the new ticket's total is stored as its
    // negative.
    EXPECT_DOUBLE_EQ(a.refund, 13.26);
    QSqlQuery t =
        db::run(shop(), "select total, observaciones, reembolso_pendiente, id_apcajas, id_modo_pago "
                        "from tiquet where serie = 'F' and id_tiquet = 58");
    ASSERT_TRUE(t.next());
    EXPECT_DOUBLE_EQ(t.value(0).toDouble(), -13.26);
    EXPECT_EQ(t.value(1).toString(), "- Ticket 40");
    EXPECT_EQ(t.value(2).toString(), "S");
    EXPECT_EQ(t.value(3).toInt(), 1);
    EXPECT_EQ(t.value(4).toString(), "1");
    EXPECT_EQ(shopScalar("select concat(cerrada, num_mesa, id_tiquet) from ventadirecta where id_venta = ?",
                         {a.idVenta})
                  .toString(),
              "S0058");
    EXPECT_EQ(
        count("select count(*) from ventadir_comg where id_venta = ? and id_factura is null and serie = 'F'",
              {a.idVenta}),
        2);
    EXPECT_DOUBLE_EQ(
        shopScalar("select sum(cantidad) from ventadir_comg where id_venta = ?", {a.idVenta}).toDouble(),
        -2.35);
    // These are the two original lines. A negated line copied with its invoice number would make
    // this 3 or 4 and cancel out F-3's total.
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura = 3"), 2);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 10.35);

    // Interrupted before any refund: the ticket says so, and the annulment is not repeated.
    EXPECT_EQ(pendingRefund(shop(), "F", 58).idVenta, a.idVenta);
    EXPECT_THROW(annulTicket(program(), "F", 40, "F", 1, who()), Refused);
    // Tickets 40, 57 and 58; the refused repeat added no fourth and, as the next check shows,
    // returned no stock again.
    EXPECT_EQ(count("select count(*) from tiquet"), 3);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);

    // The money movement is written first and the refund completed afterwards. By the end the
    // ledger row must name the ticket, and pendingRefund() must answer with ticket 0, meaning
    // nothing is waiting.
    TFrmFunciones::LedgerRow refund = paymentOf(a.idVenta, -13.26);
    TFrmFunciones::writeLedgerRow(shop(), refund);
    completeRefund(shop(), a);
    EXPECT_EQ(pendingRefund(shop(), "F", 58).idTiquet, 0);
    const QList<Row> rows = movements("id_venta = " + QString::number(a.idVenta));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].descripcion, QString("Venta %1 Ticket F58").arg(a.idVenta));
    // The query selects a column, not a count: the helper hands back the first value as a number,
    // here the ticket stored on the only ledger row of this sale.
    EXPECT_EQ(count("select id_tiquet from pagoscobros where id_venta = ?", {a.idVenta}), 58);
}

TEST_F(InvoiceDocs, AClosedTillRefusesATicketAnnulmentAndWritesNothing) {
    sale(85, {{"00001", 1, 5.00, 21}}, 5);
    // The null QVariant stands in the place of the till session, where the other tests pass 1.
    EXPECT_THROW(annulTicket(program(), "F", 5, "F", QVariant(), who()), Refused);
    // The one ticket is number 5, written by sale() itself.
    EXPECT_EQ(count("select count(*) from tiquet"), 1);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 10);
}

TEST_F(InvoiceDocs, AnAnnulmentRefusedHalfwayLeavesNothingWritten) {
    // The quantities are chosen for the trigger below: -2 is accepted and -9 is under the limit of
    // -5, so the failure comes after work has already been done.
    sale(80, {{"00001", 2, 5.00, 21}, {"00002", 9, 3.00, 10}}, 40);
    shopExec("update ventadir_comg set id_factura = 12, serie = 'F' where id_venta = 80");
    shopExec("insert into factura (serie, id_factura, dni) values ('F', 12, '12345678Z')");
    // The server refuses the second negated line, after the first one has moved its stock.
    shopExec("create trigger refuse_line before insert on ventadir_comg for each row "
             "if new.cantidad < -5 then signal sqlstate '45000' set message_text = 'refused'; end if");
    // Snapshot of row counts, stock and annulment marks in one string. The coalesce calls are
    // needed because concat gives null if one part is null, and two null snapshots would compare
    // equal whatever had changed.
    const auto before = [this] {
        return shopScalar(
                   "select concat((select count(*) from tiquet), '/', (select count(*) from factura), '/', "
                   "(select count(*) from ventadirecta), '/', (select count(*) from ventadir_comg), '/', "
                   "(select group_concat(cantidad order by id_complementog) from almacen_complementg), '/', "
                   "coalesce((select anulado_por from tiquet where id_tiquet = 40), '-'), '/', "
                   "coalesce((select anulada_por from factura where id_factura = 12), '-'))")
            .toString();
    };
    const QString untouched = before();
    EXPECT_THROW(annulTicket(program(), "F", 40, "F", 1, who()), DbError);
    EXPECT_EQ(before(), untouched);
    EXPECT_THROW(annulInvoice(program(), "F", 12, "F", who()), DbError);
    EXPECT_EQ(before(), untouched);
    // Once the server takes the lines, the same annulments go through.
    shopExec("drop trigger refuse_line");
    // 41 and 13 directly follow 40 and 12, so the attempts that failed used up no numbers.
    EXPECT_EQ(annulTicket(program(), "F", 40, "F", 1, who()).idTiquet, 41);
    EXPECT_EQ(annulInvoice(program(), "F", 12, "F", who()), 13);
}

TEST_F(InvoiceDocs, AnAnnulmentIsNeverItselfAnnulled) {
    sale(70, {{"00001", 2, 5.00, 21}}, 40);
    shopExec("insert into factura (serie, id_factura, dni) values ('F', 12, '12345678Z')");
    shopExec("update ventadir_comg set id_factura = 12, serie = 'F' where id_venta = 70");
    // One sale is annulled twice over, through its invoice and through its ticket. Neither blocks
    // the other, and each gives its stock back.
    EXPECT_EQ(annulInvoice(program(), "F", 12, "F", who()), 13);
    EXPECT_EQ(annulTicket(program(), "F", 40, "F", 1, who()).idTiquet, 41);
    const auto state = [this] {
        return shopScalar(
                   "select concat((select count(*) from factura), '/', (select count(*) from tiquet), '/', "
                   "(select count(*) from ventadirecta), '/', (select count(*) from ventadir_comg), '/', "
                   "(select cantidad from almacen_complementg where id_complementog = '00001'))")
            .toString();
    };
    const QString before = state();
    // Two invoices, two tickets, three sales (the original and one for each annulment), three
    // lines, and a stock of 10 + 2 + 2 = 14.
    EXPECT_EQ(before, "2/2/3/3/14");
    struct Case {
        // The two annulments return different types; wrapping them as void functions lets one loop
        // run both.
        std::function<void()> annul;
        QString told;
    };
    const QList<Case> cases{
        {[this] { annulInvoice(program(), "F", 13, "F", who()); },
         "La factura F13 es la anulación de la factura F12 y no se puede anular"},
        {[this] { annulTicket(program(), "F", 41, "F", 1, who()); },
         "El ticket F41 es una anulación del ticket F40 y no se puede anular"},
    };
    for (const Case& c : cases) {
        try {
            c.annul();
            ADD_FAILURE() << "annulled: " << c.told.toStdString();
        } catch (const Refused& r) {
            // Only the start is compared, so the message may go on after this text.
            EXPECT_TRUE(r.text.startsWith(c.told)) << r.text.toStdString();
        }
        // Checked after each case, so a refusal that still wrote something is reported against the
        // call that caused it.
        EXPECT_EQ(state(), before) << c.told.toStdString();
    }
}
