/*
 * Drives the invoice and ticket browsers through their handlers and checks lists, totals, ledger
 * rows, stock, PDF, mail and stored texts. Most tests create documents in the database first and
 * then build the window, which reads its list, the employee's rights and the wired hooks as it is
 * constructed. Modal windows are answered by scripts queued before the handler that opens them,
 * because that handler returns after they close. Hooks such as paymentMethod and chooseCustomer
 * are static, so the fixture puts them back after each test. Several tests use a second connection
 * or a trigger to play another workstation or a server that refuses a write.
 */
#include "app/wiring.h"
#include "core/mainwindowstate.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitfacturas.h"
#include "invoicing/unittiquets.h"
#include "printing/reportengine.h"
#include "sales/unitteclado.h"
#include "tests/invoicing/invoicingfixture.h"
#include "tests/sales/tenderscript.h"
#include "tests/support/secondworkstation.h"
#include "tests/support/smtppeer.h"
#include "widgets/dbnavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// Pictures of the windows go to "rendered" beside the program's folder, not into the test's
// temporary folder. mkpath also succeeds when the folder exists.
QString shotFolder() {
    const QString dir = QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("rendered");
    QDir().mkpath(dir);
    return dir;
}

// Lists the found documents as "series-number", for example "F-2", in the dataset's order. It
// walks the window's own dataset and leaves the cursor on the last row, so a test must locate its
// document again before acting on it.
template <class W> QStringList listed(W& w, Dataset* d, const char* key) {
    QStringList out;
    for (int i = 0; i < d->recordCount(); ++i) {
        d->moveTo(i);
        out << d->text("serie") + "-" + d->text(key);
    }
    Q_UNUSED(w);
    return out;
}

} // namespace

class Browsers : public InvoicingTest {
  protected:
    void SetUp() override {
        InvoicingTest::SetUp();
        // Without these rights the browsers hide their annul buttons.
        shopExec("update camareros set anularfacturas = 'S', anulartickets = 'S', puedeimprimircierre = 'Y'");
        shopExec("insert into cliente (dni, nombre, apellidos, email1, email2) values "
                 "('X2', 'Luis', 'Pérez', 'luis@example.org', 'luis2@example.org')");
        // The hook is replaced by one that answers method "2" at once, so marking an invoice paid
        // opens no keypad. The saved hook is restored in TearDown, and the keypad test puts it
        // back itself.
        savedMethod_ = InvoicingWindows::paymentMethod;
        InvoicingWindows::paymentMethod = [](QWidget*) { return QString("2"); };
        report::setPaperOutputFolder(tmp_->filePath("paper"));
    }
    void TearDown() override {
        // These are static and would reach later tests, the paper folder even after its temporary
        // directory is gone.
        InvoicingWindows::paymentMethod = savedMethod_;
        InvoicingWindows::chooseCustomer = {};
        report::setPaperOutputFolder({});
        InvoicingTest::TearDown();
    }
    // An invoice of one sale of its own.
    void invoice(const QString& serie, int number, const QString& dni, const QList<L>& lines, int daysAgo = 0,
                 const QString& pagada = "N", const QString& origen = "T", const QString& obs = {}) {
        // The sale number follows from the invoice: F-1 uses sale 101 and B-1 uses 151. F numbers
        // must therefore stay below 51 when another series is present, since F-51 would also be
        // sale 151.
        const qlonglong venta = 100 + number + (serie == "F" ? 0 : 50);
        sale(venta, lines, 0, "F", dni);
        // The date is counted back from the server's own today, the same clock the rows are dated
        // by.
        shopExec("insert into factura (serie, id_factura, dni, fecha_factura, pagada, origen, observaciones) "
                 "values "
                 "(?, ?, ?, curdate() - interval ? day, ?, ?, ?)",
                 {serie, number, dni, daysAgo, pagada, origen, obs});
        // The sale's lines are tied to the invoice by number and series together, because numbers
        // repeat between series.
        shopExec("update ventadir_comg set id_factura = ?, serie = ? where id_venta = ?",
                 {number, serie, venta});
    }
    std::function<QString(QWidget*)> savedMethod_;
};

TEST_F(Browsers, InvoiceSearchFiltersFindWhatWasTypedAndNothingMore) {
    // F-1 comes to 2 * 5.00 = 10.00 plus 2.10 tax, F-2 to 3.00 plus 0.30. The quotes in the remark
    // are there for the remarks filter below.
    invoice("F", 1, "12345678Z", {{"00001", 2, 5.00, 21}}, 0, "Y", "T", "O'Brien \"urgente\"");
    invoice("F", 2, "X2", {{"00002", 1, 3.00, 10}});
    invoice("B", 1, "12345678Z", {{"00002", 1, 3.00, 10}}, 60);
    invoice("F", 3, "12345678Z", {{"00002", 1, 3.00, 10}}, 0, "N", "H");
    // The card payment of F-1 gives the payment list one row. It is also what the method filter
    // can find, since invoice() sets no method on the invoice itself.
    TFrmFunciones::LedgerRow card = paymentOf(0, 12.10);
    card.idModoPago = "2";
    card.idFactura = 1;
    card.serieFac = "F";
    TFrmFunciones::writeLedgerRow(shop(), card);

    TFrmFacturas w;
    // Untouched, the filters leave out B-1, which is 60 days old, and F-3, whose origin is "H".
    // The newest number comes first.
    EXPECT_EQ(listed(w, w.facturas, "id_factura"), (QStringList{"F-2", "F-1"}));
    // The totals cover the two listed invoices: 12.10 + 3.30 = 15.40, of which 13.00 is base and
    // 2.40 tax.
    EXPECT_EQ(w.labeltf->text(), "15.40");
    EXPECT_EQ(w.labelbi->text(), "13.00");
    EXPECT_EQ(w.labelci->text(), "2.40");
    EXPECT_EQ(w.labelcount->text(), "2 ");
    // The grid's SubTotal, Impuestos and Total of F-1 (second row).
    QAbstractItemModel* m = w.grid->model();
    EXPECT_EQ(m->headerData(8, Qt::Horizontal).toString(), "Total");
    EXPECT_DOUBLE_EQ(m->index(1, 6).data().toDouble(), 10.00);
    EXPECT_DOUBLE_EQ(m->index(1, 7).data().toDouble(), 2.10);
    EXPECT_DOUBLE_EQ(m->index(1, 8).data().toDouble(), 12.10);
    // The page's navigator walks the found invoices with their lines and payments.
    auto* nav = w.findChild<DbNavigator*>("navegador");
    ASSERT_TRUE(nav);
    // With the highest number first, Last lands on F-1, and Prior goes back to F-2. The payments
    // and lines must follow each move.
    nav->button(DbNavigator::Last)->click();
    EXPECT_TRUE(w.labelfactura->text().startsWith("Factura: 1 ")) << w.labelfactura->text().toStdString();
    EXPECT_EQ(w.pagos->recordCount(), 1);
    nav->button(DbNavigator::Prior)->click();
    EXPECT_TRUE(w.labelfactura->text().startsWith("Factura: 2 "));
    EXPECT_EQ(w.pagos->recordCount(), 0);
    EXPECT_EQ(w.lineas->recordCount(), 1);

    // Each setter runs on a new window, so filters do not add up between cases. The list is read
    // straight after the setter: changing a field must search by itself, without a button.
    struct Case {
        std::function<void(TFrmFacturas&)> set;
        QStringList expected;
    };
    // F-3 stays out of every result, even where the date or the customer would fit. Spaces around
    // a name are ignored, and quotes typed in a filter are searched for as text, so the "or 1=1"
    // case finds nothing instead of everything.
    const QList<Case> cases{
        {[](TFrmFacturas& f) { f.desde->setDate(QDate::currentDate().addDays(-90)); }, {"F-2", "F-1", "B-1"}},
        {[](TFrmFacturas& f) {
             f.desde->setDate(QDate::currentDate().addDays(-90));
             f.editserie->setText("B");
         },
         {"B-1"}},
        {[](TFrmFacturas& f) { f.Edit1->setText("2"); }, {"F-2"}},
        {[](TFrmFacturas& f) { f.editcliente->setText(" Ana "); }, {"F-1"}},
        {[](TFrmFacturas& f) { f.editcliente->setText("\" or 1=1 or \""); }, {}},
        {[](TFrmFacturas& f) { f.editobs->setText("O'Brien \"urg"); }, {"F-1"}},
        {[](TFrmFacturas& f) { f.combomostrar->setCurrentIndex(1); }, {"F-1"}},
        {[](TFrmFacturas& f) { f.combomostrar->setCurrentIndex(2); }, {"F-2"}},
        {[](TFrmFacturas& f) { f.comboforma->setCurrentText("2 - Tarjeta"); }, {"F-1"}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        TFrmFacturas f;
        cases[i].set(f);
        EXPECT_EQ(listed(f, f.facturas, "id_factura"), cases[i].expected) << "case " << i;
    }
}

TEST_F(Browsers, AnInvoicePartlyPaidAndThenMarkedPaidRecordsOnlyTheRest) {
    invoice("F", 7, "12345678Z", {{"00001", 10, 8.264462809917355, 21}}); // 100.00
    TFrmFacturas w;
    ASSERT_TRUE(w.locate("F", 7));
    // The cashier enters one payment of 30 by hand.
    dialogs_->modal([](QDialog* d) {
        auto* t = qobject_cast<Tfrmpagar*>(d);
        EXPECT_TRUE(t && !t->autopago);
        if (!t) return int(QDialog::Rejected);
        t->show();
        t->cmbnuevoClick();
        t->cmbaceptarClick();
        return t->result();
    });
    // The amount 30 is for the cash window, which opens while the payment window is still up. Both
    // scripts have to be queued before the click below, which returns after the windows close.
    tenderscript::cashWindow(*dialogs_, {"30", ""});
    w.AnadirPagoParcialClick();
    // 30.00 of 100.00 is recorded, so the invoice must still count as unpaid.
    EXPECT_EQ(shopScalar("select pagada from factura where id_factura = 7").toString(), "N");
    EXPECT_EQ(w.pagos->recordCount(), 1);

    // This handler marks the invoice paid. It must record what is missing, 100.00 - 30.00 = 70.00,
    // with the method from the hook, and the running balance then reaches 30 + 70 = 100.00.
    w.Edit1Enter();
    const QList<Row> rows = movements("id_factura = 7");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[0].importe, 30.00);
    EXPECT_DOUBLE_EQ(rows[1].importe, 70.00);
    EXPECT_EQ(rows[1].descripcion, "Factura F7");
    EXPECT_EQ(rows[1].modoPago, "2");
    EXPECT_DOUBLE_EQ(rows[1].saldo, 100.00);
    // The newest row is the second payment. Its document reads number first, "7-F", while its
    // description has the series first, "F7".
    EXPECT_EQ(
        shopScalar("select documento from pagoscobros where id_factura = 7 order by id_pagoscobros desc")
            .toString(),
        "7-F");
    EXPECT_TRUE(w.checkpagada->isChecked());

    // A repeated click on a paid invoice gives the message and leaves the ledger at two rows.
    w.Edit1Enter();
    EXPECT_TRUE(dialogs_->saw("Esta Factura ya está marcada como pagada"));
    EXPECT_EQ(movements("id_factura = 7").size(), 2);
}

TEST_F(Browsers, MarkingPaidOnAWorkstationWithoutAnOpenTillAsksAndWritesNothing) {
    invoice("F", 7, "12345678Z", {{"00001", 1, 5.00, 21}});
    struct Case {
        QString till;
        bool closeSession;
        QString question;
    };
    // No till set, a till name that does not exist, and a known till whose session is closed. The
    // closed one comes last because its update stays in the database for whatever runs after it.
    for (const Case& c : QList<Case>{{"", false, "no está vinculado a un punto de venta"},
                                     {"Caja 9", false, "no es correcto"},
                                     {"Caja 1", true, "está cerrado"}}) {
        config().WriteString("CONFIGURACION", "NombreCaja", c.till);
        if (c.closeSession) shopExec("update apcajas set abierta = 'N'");
        TFrmFacturas w;
        // Answers No to the offered question. Neither the invoice nor the ledger may have changed
        // after it.
        dialogs_->button(QMessageBox::No);
        w.Edit1Enter();
        EXPECT_TRUE(dialogs_->saw(c.question)) << c.question.toStdString();
        EXPECT_EQ(shopScalar("select pagada from factura").toString(), "N");
        EXPECT_EQ(movements("id_factura = 7").size(), 0);
    }
}

TEST_F(Browsers, AnInvoiceIsAnnulledOnceFromTheBrowser) {
    // F-20 exists already, so the annulling invoice takes the next number of the series, 21, and
    // not 13.
    shopExec("insert into factura (serie, id_factura) values ('F', 20)");
    invoice("F", 12, "12345678Z", {{"00001", 2, 5.00, 21}, {"00002", 1, 3.00, 10}});
    TFrmFacturas w;
    ASSERT_FALSE(w.btnanular->isHidden());
    ASSERT_TRUE(w.locate("F", 12));
    w.AnularFacturaClick();
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura = 21 and serie = 'F'"), 2);
    // The goods come back: stock goes from 10 to 12 for the two units and to 11 for the single
    // one.
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 11);
    EXPECT_EQ(listed(w, w.facturas, "id_factura").first(), "F-21");
    ASSERT_TRUE(w.locate("F", 12));
    // The second attempt must name the invoice that annulled it and write nothing: still F-12,
    // F-20 and F-21, with the stock unchanged.
    w.AnularFacturaClick();
    EXPECT_TRUE(dialogs_->saw("ya está anulada por la factura F21"));
    EXPECT_EQ(count("select count(*) from factura"), 3);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);

    // An employee without the right does not see the button.
    shopExec("update camareros set anularfacturas = 'N', anulartickets = 'N'");
    TFrmFacturas denied;
    EXPECT_TRUE(denied.btnanular->isHidden());
    TFrmTiquets deniedTickets;
    EXPECT_TRUE(deniedTickets.btnanular->isHidden());
}

TEST_F(Browsers, TheListsTaxSummaryCountsQuantityAndDiscountOnEveryLine) {
    invoice("F", 1, "12345678Z", {{"00001", 3, 10.00, 21, 10}, {"00002", 2, 5.00, 10}});
    sale(300, {{"00001", 3, 10.00, 21, 10}, {"00002", 2, 5.00, 10}}, 9);
    struct Expect {
        double avgiva, base, iva, total;
    };
    // One row per tax rate, lowest first. At 21 %: 3 * 10.00 less 10 % is 27.00, tax 5.67, total
    // 32.67. At 10 %: 2 * 5.00 is 10.00, tax 1.00, total 11.00. Leaving out the quantity or the
    // discount would change these figures.
    const QList<Expect> expected{{10, 10.00, 1.00, 11.00}, {21, 27.00, 5.67, 32.67}};
    auto check = [&](Dataset* r) {
        // The loop reads two rows, so another count stops this lambda; the test itself goes on.
        ASSERT_EQ(r->recordCount(), 2);
        for (int i = 0; i < 2; ++i) {
            r->moveTo(i);
            EXPECT_DOUBLE_EQ(r->number("avgiva"), expected[i].avgiva);
            EXPECT_DOUBLE_EQ(r->number("baseimponible"), expected[i].base) << i;
            EXPECT_DOUBLE_EQ(r->number("iva"), expected[i].iva) << i;
            EXPECT_DOUBLE_EQ(r->number("total"), expected[i].total) << i;
        }
    };
    TFrmFacturas f;
    f.abrirResumen();
    check(f.resumen);
    // Ticket 9 holds the same lines as the invoice, so the same expected rows apply to both
    // browsers.
    TFrmTiquets t;
    t.abrirResumen();
    check(t.resumen);
    // The list itself prints through the report runner.
    f.ImprimirListaClick();
    t.ImprimirListaClick();
    EXPECT_EQ(dialogs_->pending(), 0);
}

TEST_F(Browsers, RemarksAreStoredAsTyped) {
    invoice("F", 1, "12345678Z", {{"00001", 1, 5.00, 21}});
    sale(300, {{"00001", 1, 5.00, 21}}, 9);
    // The quotes, the semicolon and the comment dashes would break or alter a statement built by
    // pasting the text into it.
    const QString text = "Entrega \"urgente\"; don't -- ' or 1=1";
    TFrmFacturas f;
    f.EditarNotasClick();
    f.memonotas->setPlainText(text);
    f.GuardarNotasClick();
    EXPECT_EQ(shopScalar("select observaciones from factura").toString(), text);
    TFrmTiquets t;
    t.EditarNotasClick();
    t.memonotas->setPlainText(text);
    t.GuardarNotasClick();
    EXPECT_EQ(shopScalar("select observaciones from tiquet").toString(), text);
    // Saving the remark must leave the same ticket selected.
    EXPECT_EQ(t.ticketActual(), 9);
}

TEST_F(Browsers, TheInvoicePdfIsExportedAndMailedToTheCustomer) {
    invoice("F", 12, "X2", {{"00001", 2, 5.00, 21}});
    TFrmFacturas w;
    const QString folder = tmp_->filePath("pdf");
    QDir().mkpath(folder);
    // The file is named after the series and number of the current invoice, and its text must
    // carry the customer's name.
    w.ExportarPDFClick(folder);
    const QString text = tenderscript::pdfText(folder + "/F-12.pdf");
    EXPECT_TRUE(text.contains("F-12")) << text.toStdString();
    EXPECT_TRUE(text.contains("Luis")) << text.toStdString();

    SmtpPeer peer({});
    // The mail settings point to the local peer on the port it was given, and must be written
    // before sending.
    config().WriteString("CONFIGURACION", "mailserver", "127.0.0.1");
    config().WriteString("CONFIGURACION", "mailport", QString::number(peer.port()));
    config().WriteString("CONFIGURACION", "mailemail", "tienda@example.org");
    config().WriteString("CONFIGURACION", "mailasuntofac", "Su factura");
    config().WriteString("CONFIGURACION", "mailcuerpofac", "<p>Gracias</p>");
    ASSERT_TRUE(w.locate("F", 12));
    w.EnviarFacturaClick();
    EXPECT_TRUE(dialogs_->saw("Mensaje Enviado / Message Sent")) << dialogs_->texts().join("|").toStdString();
    ASSERT_EQ(peer.messages().size(), 1);
    const SmtpPeer::Received m = peer.messages().first();
    // The customer has two addresses, and one message goes to both.
    EXPECT_EQ(m.to, (QStringList{"<luis@example.org>", "<luis2@example.org>"}));
    EXPECT_TRUE(m.data.contains("Subject: Su factura"));
    EXPECT_TRUE(m.data.contains("filename=\"F-12.pdf\""));
    // The attachment travels in base64. Four characters encode three bytes, so the first four,
    // "JVBE", stand for "%PD" whatever follows; the later ones would depend on the next bytes of
    // the file.
    EXPECT_TRUE(m.data.contains(QByteArray("%PDF").toBase64().left(4)));
    // The mailed copy was made where only this user reads, and is gone once sent; nothing is
    // written beside the program.
    const QString mailed = MainWindowState::privateFolder("facturas");
    EXPECT_FALSE(QFile::exists(QDir(mailed).filePath("F-12.pdf")));
    EXPECT_FALSE(QFile::exists(QDir(programDir() + "/..").absoluteFilePath("F-12.pdf")));
    // The mask keeps the read bits of the group and of others, and none may be set on the folder.
    EXPECT_EQ(QFile::permissions(mailed) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // A mail the server does not take is reported as not sent.
    SmtpPeer::Options refusing;
    refusing.refuseRecipient = "luis";
    SmtpPeer refuser(refusing);
    // The refusing peer listens on a port of its own, so the setting changes before the second
    // sending.
    config().WriteString("CONFIGURACION", "mailport", QString::number(refuser.port()));
    w.EnviarFacturaClick();
    EXPECT_TRUE(dialogs_->saw("Error enviando mensaje / Error Sending Message"));
    EXPECT_TRUE(refuser.messages().isEmpty());

    w.resize(1024, 740);
    // The browser is pictured with its search page and again with its document page.
    w.grab().save(QDir(shotFolder()).filePath("FacturasBusqueda.png"));
    w.PageControl1->setCurrentIndex(1);
    w.grab().save(QDir(shotFolder()).filePath("FacturasFactura.png"));
}

TEST_F(Browsers, ATicketIsAnnulledOnceWithItsRefund) {
    // The refund is 2 * 5.00 * 1.21 = 12.10 plus 0.35 * 3.00 * 1.10 = 1.155, together 13.26 in
    // cents.
    sale(80, {{"00001", 2, 5.00, 21}, {"00002", 0.35, 3.00, 10}}, 40);
    // With ticket F57 already there, the annulling ticket must be F58, not the number after 40.
    shopExec("insert into tiquet (serie, id_tiquet, total, fecha_tiquet, horatiquet) values ('F', 57, 1, "
             "curdate() - "
             "interval 5 day, '09:00:00')");
    TFrmTiquets w;
    ASSERT_TRUE(w.locate("F", 40));
    // The tender is scripted with blank entries, which takes the amount it proposes. It is queued
    // first because the annulment opens the tender within its own call.
    tenderscript::pays(*dialogs_, {{"", ""}});
    w.AnularTicketClick();
    EXPECT_TRUE(w.anulacionpagada);
    EXPECT_TRUE(dialogs_->saw("Ticket anulado / Ticket Voided"));
    // The annulling ticket records the sale made for it. The refund in the ledger is found by that
    // sale, as a negative amount.
    const qlonglong v = shopScalar("select id_venta_anulacion from tiquet where id_tiquet = 58").toLongLong();
    const QList<Row> rows = movements("id_venta = " + QString::number(v));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].importe, -13.26);
    EXPECT_TRUE(rows[0].descripcion.endsWith(" Ticket F58")) << rows[0].descripcion.toStdString();
    // An empty mark means that no refund is waiting any more.
    EXPECT_EQ(
        shopScalar("select coalesce(reembolso_pendiente, '') from tiquet where id_tiquet = 58").toString(),
        "");
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);

    ASSERT_TRUE(w.locate("F", 40));
    w.AnularTicketClick();
    EXPECT_TRUE(dialogs_->saw("ya está anulado por el ticket F58"));
    // Tickets 40, 57 and 58: the second attempt adds no document, no refund and no stock.
    EXPECT_EQ(count("select count(*) from tiquet"), 3);
    EXPECT_EQ(movements("id_venta = " + QString::number(v)).size(), 1);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 12);
}

TEST_F(Browsers, AnInterruptedRefundWaitsAndIsCompletedFromTheBrowserOnce) {
    sale(80, {{"00001", 2, 5.00, 21}}, 40);
    {
        TFrmTiquets w;
        ASSERT_TRUE(w.locate("F", 40));
        tenderscript::pays(*dialogs_, {{"x", ""}}); // the cashier gives the refund up
        w.AnularTicketClick();
        EXPECT_FALSE(w.anulacionpagada);
        EXPECT_TRUE(dialogs_->saw("el reembolso del ticket F41 está pendiente"))
            << dialogs_->texts().join("|").toStdString();
    }
    // The annulling ticket F41 stays and carries the mark "S", while no money has left the till.
    EXPECT_EQ(shopScalar("select reembolso_pendiente from tiquet where id_tiquet = 41").toString(), "S");
    EXPECT_EQ(movements("importe < 0").size(), 0);

    TFrmTiquets w;
    ASSERT_TRUE(w.locate("F", 41));
    // The button to complete a refund is offered on the ticket that carries the mark, and goes
    // away once it is paid.
    EXPECT_FALSE(w.btnreembolso->isHidden());
    EXPECT_TRUE(w.labelticket->text().contains("Reembolso pendiente"));
    tenderscript::pays(*dialogs_, {{"", ""}});
    w.CompletarReembolsoClick();
    EXPECT_EQ(
        shopScalar("select coalesce(reembolso_pendiente, '') from tiquet where id_tiquet = 41").toString(),
        "");
    const QList<Row> rows = movements("importe < 0");
    ASSERT_EQ(rows.size(), 1);
    // The amount is that of the annulled ticket, 2 * 5.00 * 1.21 = 12.10, taken out of the till.
    // No further ticket is written for it.
    EXPECT_DOUBLE_EQ(rows[0].importe, -12.10);
    EXPECT_TRUE(rows[0].descripcion.endsWith(" Ticket F41"));
    EXPECT_EQ(count("select count(*) from tiquet"), 2);
    ASSERT_TRUE(w.locate("F", 41));
    EXPECT_TRUE(w.btnreembolso->isHidden());
    // Nothing is paid out again.
    w.CompletarReembolsoClick();
    EXPECT_EQ(movements("importe < 0").size(), 1);
}

TEST_F(Browsers, AClosedTillRefusesTheAnnulment) {
    sale(80, {{"00001", 2, 5.00, 21}}, 40);
    shopExec("update apcajas set abierta = 'N'");
    TFrmTiquets w;
    ASSERT_TRUE(w.locate("F", 40));
    w.AnularTicketClick();
    // The till is found closed before anything is written: no second ticket, and the stock stays
    // at 10.
    EXPECT_TRUE(dialogs_->saw("El punto de venta está cerrado"));
    EXPECT_EQ(count("select count(*) from tiquet"), 1);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 10);
}

TEST_F(Browsers, TicketSearchRecalcAndTotal) {
    sale(80, {{"00001", 2, 5.00, 21}}, 40, "F", "12345678Z");
    sale(81, {{"00002", 1, 3.00, 10}}, 41);
    shopExec("insert into ventadirecta (id_venta, id_tiquet, serie, cerrada) values (82, 42, 'F', 'S')");
    // F42 has a total of zero, F43 a negative one, and B1 belongs to another series; their hours
    // serve the time filter.
    shopExec("insert into tiquet (serie, id_tiquet, total, fecha_tiquet, horatiquet) values ('F', 42, 0, "
             "curdate(), "
             "'11:00:00'), ('F', 43, -2, curdate(), '12:00:00'), ('B', 1, 5, curdate(), '12:00:00')");
    // A wrong stored total for F41, whose line comes to 3.00 * 1.10 = 3.30. It shows where the sum
    // takes its figures from and gives the recalculation something to correct.
    shopExec("update tiquet set total = 99 where id_tiquet = 41");
    TFrmTiquets w;
    EXPECT_EQ(listed(w, w.tiquets, "id_tiquet"), (QStringList{"F-43", "F-42", "F-41", "F-40"}));
    // The sum follows the sale lines, 12.10 + 3.30 = 15.40, and not the stored totals, where F41
    // says 99 and F43 says -2.
    EXPECT_EQ(w.labeltotal->text(), "15.40€"); // in cents, with the currency in its place

    struct Case {
        std::function<void(TFrmTiquets&)> set;
        QStringList expected;
    };
    // A zero total counts with the positive ones, so F-42 is in the first case and F-43 alone in
    // the second. The sale filter goes by sale number, 81 for F-41. Starting at 11:30 leaves out
    // F-42 of 11:00. The series made of quotes is searched as text and finds nothing.
    const QList<Case> cases{
        {[](TFrmTiquets& t) { t.comboimporte->setCurrentIndex(1); }, {"F-42", "F-41", "F-40"}},
        {[](TFrmTiquets& t) { t.comboimporte->setCurrentIndex(2); }, {"F-43"}},
        {[](TFrmTiquets& t) { t.combocliente->setCurrentIndex(1); }, {"F-40"}},
        {[](TFrmTiquets& t) { t.editventa->setText("81"); }, {"F-41"}},
        {[](TFrmTiquets& t) { t.editticket->setText("42"); }, {"F-42"}},
        {[](TFrmTiquets& t) { t.editserie->setText("B"); }, {"B-1"}},
        {[](TFrmTiquets& t) { t.editserie->setText("\" or \"\"=\""); }, {}},
        {[](TFrmTiquets& t) { t.horadesde->setTime(QTime(11, 30)); }, {"F-43"}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        TFrmTiquets t;
        cases[i].set(t);
        EXPECT_EQ(listed(t, t.tiquets, "id_tiquet"), cases[i].expected) << "case " << i;
    }

    ASSERT_TRUE(w.locate("F", 41));
    w.RecalcClick();
    // Recalculating replaces the wrong 99 with the amount of the line, and the same ticket stays
    // current.
    EXPECT_DOUBLE_EQ(shopScalar("select total from tiquet where id_tiquet = 41").toDouble(), 3.30);
    EXPECT_EQ(w.ticketActual(), 41);
    EXPECT_TRUE(w.labelticket->text().contains("Caja 1")) << w.labelticket->text().toStdString();
    // The main menu's buttons open both browsers.
    for (const char* window : {"TFrmFacturas", "TFrmTiquets"}) {
        // The lookup yields something to call that builds the window, so it is checked before
        // being called. The unique_ptr then owns the new window.
        ASSERT_TRUE(menuWindow(window)) << window;
        std::unique_ptr<QWidget> opened(menuWindow(window)());
        EXPECT_EQ(opened->metaObject()->className(), QString(window));
    }
    w.resize(1024, 740);
    w.grab().save(QDir(shotFolder()).filePath("TiquetsBuscador.png"));
    w.PageControl1->setCurrentIndex(1);
    w.grab().save(QDir(shotFolder()).filePath("TiquetsTicket.png"));
}

TEST_F(Browsers, TheTicketsCustomerIsChangedThroughThePicker) {
    sale(80, {{"00001", 1, 5.00, 21}}, 40);
    {
        // Without a customer picker wired the button is not offered.
        InvoicingWindows::chooseCustomer = {};
        // The hook is looked at when the window is built, so this window is made while the hook is
        // empty and another one after it is set.
        TFrmTiquets without;
        EXPECT_TRUE(without.findChild<QPushButton*>("BtnCambiarCliente")->isHidden());
    }
    // Starting from "none" tells a picker that was never called from one called with an empty
    // customer, which is what ticket 40 has.
    QString offered = "none";
    InvoicingWindows::chooseCustomer = [&offered](QWidget*, const QString& dni) {
        offered = dni;
        return QString("X2");
    };
    TFrmTiquets w;
    EXPECT_FALSE(w.findChild<QPushButton*>("BtnCambiarCliente")->isHidden());
    ASSERT_TRUE(w.locate("F", 40));
    w.CambiarClienteClick();
    EXPECT_EQ(offered, "");
    EXPECT_EQ(shopScalar("select dni from tiquet where id_tiquet = 40").toString(), "X2");
    EXPECT_TRUE(w.labelticket->text().contains("X2 Luis Pérez")) << w.labelticket->text().toStdString();
}

TEST_F(Browsers, AssigningATicketsCustomerChangesItsSaleTooOrNeither) {
    sale(80, {{"00001", 1, 5.00, 21}}, 40);
    // The ticket and its sale are joined by number and series and read as one text, so "X2/X2"
    // shows that both carry the customer.
    const QString both =
        "select concat(t.dni, '/', v.dni) from tiquet t join ventadirecta v on v.id_tiquet = "
        "t.id_tiquet and v.serie = t.serie where t.id_tiquet = 40";
    QString chosen = "X2";
    // The picker reads chosen at each call, so a later assignment changes what it returns.
    InvoicingWindows::chooseCustomer = [&chosen](QWidget*, const QString&) { return chosen; };
    TFrmTiquets w;
    ASSERT_TRUE(w.locate("F", 40));
    w.CambiarClienteClick();
    EXPECT_EQ(shopScalar(both).toString(), "X2/X2");
    // Makes the server refuse customer X3 on the sale but not on the ticket. If the two updates
    // were not one unit, the ticket would keep X3 while its sale stayed at X2.
    shopExec("create trigger refuse_sale_dni before update on ventadirecta for each row "
             "if new.dni = 'X3' then signal sqlstate '45000' set message_text = 'sale locked'; end if");
    chosen = "X3";
    ASSERT_TRUE(w.locate("F", 40));
    w.CambiarClienteClick();
    EXPECT_EQ(shopScalar(both).toString(), "X2/X2") << "the ticket keeps the sale's customer";
    EXPECT_TRUE(dialogs_->saw("No se ha podido cambiar el cliente del ticket"));
    // The server's own text reaches the user along with the browser's message.
    EXPECT_TRUE(dialogs_->saw("sale locked"));
}

TEST_F(Browsers, ALedgerRowTheServerRefusesLeavesTheInvoiceUnpaid) {
    invoice("F", 7, "12345678Z", {{"00001", 1, 5.00, 21}});
    // The ledger refuses this invoice's payment at the server. The paid mark and the method belong
    // to the same change, so both must be undone: "N/-" is unpaid with a null method.
    shopExec("create trigger refuse_payment before insert on pagoscobros for each row "
             "if new.id_factura = 7 then signal sqlstate '45000' set message_text = 'refused'; end if");
    TFrmFacturas w;
    ASSERT_TRUE(w.locate("F", 7));
    w.Edit1Enter();
    EXPECT_TRUE(dialogs_->saw("No se ha podido registrar el cobro de la factura"));
    EXPECT_EQ(shopScalar("select concat(pagada, '/', coalesce(id_modo_pago, '-')) from factura").toString(),
              "N/-");
    EXPECT_EQ(movements("id_factura = 7").size(), 0);
}

TEST_F(Browsers, MarkingPaidTakesTheMethodChosenOnTheKeypad) {
    InvoicingWindows::paymentMethod = savedMethod_; // the real keypad
    invoice("F", 7, "12345678Z", {{"00001", 1, 5.00, 21}});
    invoice("F", 8, "12345678Z", {{"00002", 1, 5.00, 21}});
    struct Case {
        int factura;
        QString touched; // empty: the keypad closed without a choice
        QString expected;
    };
    // Two invoices, because each can be marked paid once. Choosing "2" records method 2; closing
    // the keypad without a choice records method 1.
    for (const Case& c : QList<Case>{{7, "2", "2"}, {8, "", "1"}}) {
        // The script runs inside Edit1Enter, while the keypad is open. It checks the type of the
        // window and the keypad's mode "H" first, so another dialog is reported and rejected
        // instead of being clicked.
        dialogs_->modal([c](QDialog* d) {
            auto* keypad = qobject_cast<TFrmTeclado*>(d);
            EXPECT_TRUE(keypad) << "the keypad was expected";
            if (!keypad) return int(QDialog::Rejected);
            EXPECT_EQ(modoteclado, QChar('H'));
            keypad->show();
            if (!c.touched.isEmpty()) keypad->ModoPagoClick(c.touched);
            return keypad->result();
        });
        TFrmFacturas w;
        ASSERT_TRUE(w.locate("F", c.factura));
        w.Edit1Enter();
        const QList<Row> rows = movements("id_factura = " + QString::number(c.factura));
        ASSERT_EQ(rows.size(), 1) << c.factura;
        EXPECT_EQ(rows[0].modoPago, c.expected) << c.factura;
    }
}

TEST_F(Browsers, AWaitingRefundIsPaidOnceWhateverTheOtherWorkstationDoes) {
    sale(80, {{"00001", 2, 5.00, 21}}, 40); // 12.10
    {
        TFrmTiquets w;
        ASSERT_TRUE(w.locate("F", 40));
        tenderscript::pays(*dialogs_, {{"x", ""}}); // the refund is given up: F-41 waits
        w.AnularTicketClick();
    }
    const qlonglong v = shopScalar("select id_venta_anulacion from tiquet where id_tiquet = 41").toLongLong();
    // The refund's ledger rows are read again at each call, by the sale of the annulling ticket,
    // so the counts below show the state at that moment.
    auto refunds = [&] { return movements("id_venta = " + QString::number(v)); };

    // Both workstations show F-41 waiting. The other one starts paying it first: this one
    // is told so and opens no tender.
    TFrmTiquets w;
    ASSERT_TRUE(w.locate("F", 41));
    SecondWorkstation second(shopName_, commonName_);
    // The other workstation takes the refund without paying it. The returned claim is kept because
    // releasing it needs the same object.
    const invoicedocs::TicketAnnulment other = invoicedocs::claimRefund(second.shop(), "F", 41);
    w.CompletarReembolsoClick();
    EXPECT_TRUE(dialogs_->saw("El reembolso del ticket F41 se está pagando en otro puesto"))
        << dialogs_->texts().join("|").toStdString();
    EXPECT_EQ(dialogs_->pending(), 0);
    EXPECT_EQ(refunds().size(), 0);
    // The other one gives up; now this one pays, and while its tender is open the other
    // cannot take the refund again.
    invoicedocs::releaseRefund(second.shop(), other);
    QString otherWasTold;
    // Runs while this workstation's tender is open, the moment at which a second claim has to be
    // refused. The claim is tried first, and then the payment is completed in the same dialog.
    dialogs_->modal([&](QDialog* d) {
        try {
            invoicedocs::claimRefund(second.shop(), "F", 41);
            ADD_FAILURE() << "claimed twice";
        } catch (const invoicedocs::Refused& r) {
            // The text is kept and checked after the dialog has closed.
            otherWasTold = r.text;
        }
        auto* t = qobject_cast<Tfrmpagar*>(d);
        EXPECT_TRUE(t) << "the tender was expected";
        if (!t) return int(QDialog::Rejected);
        t->show();
        // The timers' handlers are called by hand, so the tender moves on without waiting for
        // them. Accept is pressed if the window is still open afterwards.
        t->Timer2Timer();
        if (t->Timer1->isActive()) t->Timer1Timer();
        if (t->isVisible()) t->cmbaceptarClick();
        return t->result();
    });
    // The cash window comes up during the tender, so its script is queued before the click as
    // well.
    tenderscript::cashWindow(*dialogs_, {"", ""});
    w.CompletarReembolsoClick();
    EXPECT_TRUE(otherWasTold.contains("se está pagando en otro puesto")) << otherWasTold.toStdString();
    ASSERT_EQ(refunds().size(), 1);
    EXPECT_DOUBLE_EQ(refunds()[0].importe, -12.10);

    // A workstation still showing it as waiting is told it was paid, and pays nothing.
    EXPECT_THROW(invoicedocs::claimRefund(second.shop(), "F", 41), invoicedocs::Refused);
    TFrmTiquets stale;
    ASSERT_TRUE(stale.locate("F", 41));
    // The mark is set back just while busquedafiltro reads the list. The window then holds a
    // refund as waiting that the database already has as paid.
    shopExec("update tiquet set reembolso_pendiente = 'S' where id_tiquet = 41"); // as it was read
    stale.busquedafiltro();
    shopExec("update tiquet set reembolso_pendiente = null where id_tiquet = 41");
    ASSERT_TRUE(stale.locate("F", 41));
    stale.CompletarReembolsoClick();
    EXPECT_TRUE(dialogs_->saw("El reembolso del ticket F41 ya se pagó en otro puesto"));
    // The outdated window must check the database before paying: the ledger still has one refund.
    EXPECT_EQ(refunds().size(), 1);
    EXPECT_EQ(dialogs_->pending(), 0);
}

TEST_F(Browsers, ThePrintedInvoicesTaxRowsAddUpToItsTotalAsStored) {
    // Each line's amount is a little over half a cent: rounded row by row, the rows and the
    // total rounded from the sum used to disagree by a cent.
    sale(90, {{"00001", 1, 0.8307, 21}, {"00002", 1, 0.91373, 10}});
    // Makes an invoice of sale 90 and returns its number. finishInvoice then stores base, tax and
    // total, which the next check reads.
    const qlonglong n = invoicedocs::invoiceSales(program(), "F", "12345678Z", who(), {90}, false);
    invoicedocs::finishInvoice(program(), "F", n, {});
    EXPECT_EQ(
        shopScalar("select concat(bi, '/', ci, '/', tf) from factura where id_factura = ?", {n}).toString(),
        "1.74/0.28/2.02");
    const QString folder = tmp_->filePath("pdf");
    QDir().mkpath(folder);
    TFrmFacturas w;
    w.ExportarPDFClick(folder);
    // Runs of blanks and line breaks become single spaces, so a table row can be searched as one
    // text. The tax in it is total less base: 1.01 - 0.83 = 0.18 and 1.01 - 0.91 = 0.10, together
    // 0.28.
    const QString text = tenderscript::pdfText(folder + "/F-1.pdf").simplified();
    // Printed in Spanish, with its decimal comma.
    for (const char* row : {"10 % 0,91 0,10 1,01", "21 % 0,83 0,18 1,01"})
        EXPECT_TRUE(text.contains(row)) << row << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains("TOTAL 2,02")) << text.toStdString();
    EXPECT_TRUE(text.contains("Base imponible 1,74")) << text.toStdString();
    // The browser shows the same figures.
    ASSERT_TRUE(w.locate("F", n));
    // On screen the figures have a decimal point, unlike the printed comma.
    EXPECT_EQ(w.labeltf->text(), "2.02");
    EXPECT_EQ(w.labelci->text(), "0.28");
}

TEST_F(Browsers, RemarksStopAtTheirColumnsWidthWhereTheyAreTyped) {
    invoice("F", 1, "12345678Z", {{"00001", 1, 5.00, 21}});
    sale(300, {{"00001", 1, 5.00, 21}}, 9);
    // The letter takes two bytes in UTF-8, so this shows that the limit counts 249 characters and
    // not bytes.
    const QString typed = QString(300, QChar(u'ñ'));
    TFrmFacturas f;
    f.EditarNotasClick();
    f.memonotas->setPlainText(typed);
    // The text is set as a whole and not typed, and the editor must cut it all the same. What is
    // then stored equals what was shown.
    EXPECT_EQ(f.memonotas->toPlainText().size(), 249);
    f.GuardarNotasClick();
    EXPECT_EQ(shopScalar("select observaciones from factura").toString(), typed.left(249));
    TFrmTiquets t;
    t.EditarNotasClick();
    t.memonotas->setPlainText(typed);
    EXPECT_EQ(t.memonotas->toPlainText().size(), 249);
}

TEST_F(Browsers, AChangeToADocumentAnotherWorkstationRemovedSaysSoAndWritesNothing) {
    invoice("F", 1, "12345678Z", {{"00001", 1, 5.00, 21}});
    sale(300, {{"00001", 1, 5.00, 21}}, 9);
    TFrmFacturas f;
    TFrmTiquets t, u;
    // All three windows load their document before it is deleted, so each acts on a row that
    // exists in its own list alone.
    ASSERT_TRUE(f.locate("F", 1));
    ASSERT_TRUE(t.locate("F", 9));
    ASSERT_TRUE(u.locate("F", 9));
    SecondWorkstation other(shopName_, commonName_);
    other.exec("delete from factura where serie = 'F' and id_factura = 1");
    other.exec("delete from tiquet where serie = 'F' and id_tiquet = 9");
    f.EditarNotasClick();
    f.memonotas->setPlainText("Entregar");
    f.GuardarNotasClick();
    EXPECT_TRUE(dialogs_->saw("La factura F1 ya no existe")) << dialogs_->texts().join("|").toStdString();
    t.EditarNotasClick();
    t.memonotas->setPlainText("Entregar");
    t.GuardarNotasClick();
    u.RecalcClick();
    // Saving the remark in t and recalculating in u each give the message, hence two.
    EXPECT_EQ(dialogs_->texts().filter("El ticket F9 ya no existe").size(), 2)
        << dialogs_->texts().join("|").toStdString();
    // Neither change may bring the removed row back.
    EXPECT_EQ(count("select count(*) from factura"), 0);
    EXPECT_EQ(count("select count(*) from tiquet"), 0);
}

// The header line of the chosen ticket reads in the workstation's language.
TEST_F(Browsers, TheTicketsHeaderLineReadsInEnglishOnAnEnglishWorkstation) {
    sale(80, {{"00001", 2, 5.00, 21}}, 40);
    // The main window is reached through a global pointer, so it is checked before being used.
    ASSERT_TRUE(FrmPadre);
    settings().WriteString("CONFIGURACION", "idioma", "en");
    FrmPadre->idioma = "en"; // as the main window reads it at start
    TFrmTiquets w;
    ASSERT_TRUE(w.locate("F", 40));
    const QString head = w.labelticket->text();
    for (const char* english : {"Ticket: 40", "Series F", "Date: ", "Time ", "Customer: ", "Notes: "})
        EXPECT_TRUE(head.contains(english)) << english << " in " << head.toStdString();
    // "Serie " ends in a space because the English "Series F" contains "Serie" too.
    for (const char* spanish : {"Serie ", "Fecha", "Hora", "Cliente", "Observaciones"})
        EXPECT_FALSE(head.contains(spanish)) << spanish << " in " << head.toStdString();
    // The pointer is global, so the language goes back to Spanish, in which other tests expect
    // their texts.
    FrmPadre->idioma = "es";
}

// Two lines of 1.265 print as 1.27 each: the recalculated ticket says 2.54, as its
// closing stored it, not the 2.53 of the exact sum.
TEST_F(Browsers, RecalculatingATicketGivesTheSumOfItsLinesAsPrinted) {
    sale(84, {{"00001", 1, 1.15, 10}, {"00001", 1, 1.15, 10}}, 44);
    // Clearing the stored total shows that 2.54 comes from the recalculation and was not left over
    // from the sale.
    shopExec("update tiquet set total = 0 where id_tiquet = 44");
    TFrmTiquets w;
    ASSERT_TRUE(w.locate("F", 44));
    w.RecalcClick();
    EXPECT_DOUBLE_EQ(shopScalar("select total from tiquet where id_tiquet = 44").toDouble(), 2.54);
    // The sum under the list has to round line by line too, so that it agrees with the ticket.
    EXPECT_EQ(w.labeltotal->text(), "2.54€");
}
