/*
 * Runs the payment window Tfrmpagar and the cash window it opens against a test shop, then checks
 * the rows left in pagoscobros, the paid flags, the cash drawer, the window texts and the customer
 * display. Cash windows are modal, so a test queues its answers first, with pay() or
 * cancelPayment(), and the tender uses them up in that order as it opens each window. Automatic
 * rounds are driven by calling the timer slots directly; manual ones click cmbnuevo once per
 * payment and then cmbaceptar. The sale is number 7 and the invoice F12, except in the test that
 * goes through the sales screen.
 */
#include "sales/unitentradassalidascaja.h"
#include "sales/unitpagar.h"
#include "tests/sales/salesfixture.h"
#include "tests/sales/tillfixture.h"
#include "tests/support/ptypair.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

class Tender : public TillTest {
  protected:
    void SetUp() override {
        TillTest::SetUp();
        // The open sale the tender takes the payments of: a payment for a sale that is
        // gone or closed is refused.
        shopExec("insert into ventadirecta (id_venta, cerrada) values (7, 'N')");
    }
    // Sets both the sale and the invoice number whatever the modo, so a test can tell which of
    // them the tender writes. show() comes last because showing the window starts the automatic
    // round, which needs the fields filled in.
    std::unique_ptr<Tfrmpagar> tender(const QString& modo, double importe, bool autopago) {
        auto t = std::make_unique<Tfrmpagar>();
        t->modo = modo;
        t->importe = importe;
        t->autopago = autopago;
        t->idventa = 7;
        t->idfactura = 12;
        t->serie = "F";
        t->show();
        return t;
    }
    // The cash window as the tender opens it: what it was pre-filled with, then the
    // cashier's keys (empty: the amount as offered), the method and Aceptar.
    struct Offered {
        QString importe;
        QString descripcion;
        // Starts as true so that a test expecting the type hidden fails if the cash window never
        // filled this in.
        bool typeShown = true;
    };
    // Only queues the answer; the lambda runs later, when the tender opens the window. The strings
    // are captured by value, but offered is a bare pointer and must outlive that moment.
    void pay(const QString& keys, const QString& method = {}, Offered* offered = nullptr) {
        dialogs_->modal([=, this](QDialog* d) {
            auto* w = qobject_cast<TFrmEntradasSalidasCaja*>(d);
            EXPECT_TRUE(w);
            // ASSERT_TRUE cannot be used in a lambda that returns a value, so a wrong dialog is
            // rejected by hand before w is used.
            if (!w) return int(QDialog::Rejected);
            w->show();
            // Read before any key is pressed, because typing replaces the offered amount.
            if (offered)
                *offered = {w->spinimporte->text(), w->DBEdit3->text(), w->radiotipo->isVisibleTo(w)};
            // Digits are passed as their value and the comma as 10: "20" presses 2 and then 0.
            // With no keys the offered amount stays.
            for (QChar k : keys)
                w->SpeedButtonClick(k == ',' ? 10 : k.digitValue());
            // An empty method matches no labelled button, so the method the window preselected is
            // kept.
            for (TFrmEntradasSalidasCaja::TBoton* b : w->botones)
                if (b->text() == method) w->formasclick(b);
            w->TodosDerechaClick();
            return w->result();
        });
    }
    void cancelPayment() {
        dialogs_->modal([](QDialog* d) {
            auto* w = qobject_cast<TFrmEntradasSalidasCaja*>(d);
            w->show();
            w->BitBtnCancelarClick();
            return w->result();
        });
    }
    // Runs the automatic round the window starts when shown, and its closing.
    static void runAutomatic(Tfrmpagar& t) {
        // Timer1 is fired only if the round left it active, which is how a finished round closes
        // the window. After a cancelled payment it is not active and the window stays open.
        t.Timer2Timer();
        if (t.Timer1->isActive()) t.Timer1Timer();
    }
    // Expected amounts are written with a point and converted to the default locale, as the
    // windows show them. No thousands separator is added.
    QString amount(const char* text) const { return QString(text).replace(".", QLocale().decimalPoint()); }
};

// With 10.00 due, the first window offers 10.00 and 20 is typed. That leaves 10 - 20 = -10, which
// the second window offers and which is accepted unchanged as the change.
TEST_F(Tender, ASalePaidWithMoreCashRecordsTheChangeAsANegativeRowInEveryLanguage) {
    struct Case {
        const char* idioma;
        const char* descripcion;
    } cases[] = {{"es", "Venta 7"}, {"en", "Sale 7"}, {"nl", "Sale 7"}};
    double balance = 0;
    for (const Case& c : cases) {
        padre->idioma = c.idioma;
        // Each language starts from an empty ledger, so the running balance begins at zero again:
        // 20 after the payment, 10 after the change.
        shopExec("delete from pagoscobros where tipo = 'E'");
        balance = 0;
        Offered first, second;
        pay("20", {}, &first);
        pay("", {}, &second);
        auto t = tender("venta", 10.00, true);
        runAutomatic(*t);
        EXPECT_EQ(first.importe, amount("10.00")) << c.idioma;
        EXPECT_EQ(first.descripcion, c.descripcion);
        EXPECT_FALSE(first.typeShown); // always "Cobro"
        EXPECT_EQ(second.importe, amount("-10.00")) << c.idioma;
        EXPECT_TRUE(t->pagada) << c.idioma;
        EXPECT_FALSE(t->isVisible());
        EXPECT_EQ(dialogs_->pending(), 0);

        QList<Row> r = movements();
        // Fatal on purpose: the loop below indexes two rows.
        ASSERT_EQ(r.size(), 2) << c.idioma;
        const double amounts[] = {20, -10};
        for (int i = 0; i < 2; ++i) {
            balance += amounts[i];
            EXPECT_EQ(r[i].tipo, "E");
            EXPECT_DOUBLE_EQ(r[i].importe, amounts[i]) << c.idioma;
            EXPECT_DOUBLE_EQ(r[i].saldo, balance) << c.idioma;
            EXPECT_EQ(r[i].descripcion, c.descripcion);
            EXPECT_EQ(r[i].venta.toInt(), 7);
            EXPECT_EQ(r[i].modoPago, "1");
            EXPECT_EQ(r[i].sesion.toInt(), 1);
        }
        EXPECT_EQ(t->DBText1->text(), amount("10.00"));
        EXPECT_EQ(t->DBText2->text(), amount("0.00"));
        EXPECT_EQ(t->pagos->recordCount(), 2);
        EXPECT_EQ(t->pagos->text("modo_pago"), "Contado");
        // The change handed back reads as change in the tender's list, not as a second payment.
        EXPECT_EQ(t->pagos->valueAt(1, "modo_pago").toString(),
                  QString(c.idioma) == "es" ? "Cambio" : "Change")
            << c.idioma;
    }
}

// Amounts of a thousand and more are written and read back without a thousands separator.
TEST_F(Tender, ALargeNoteGivesItsFullChange) {
    // This locale groups thousands with a comma, so 2000 could appear as "2,000". Such a separator
    // must not get into the amount when it is read back: the change is 10 - 2000 = -1990.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Offered first, second;
    pay("2000", {}, &first);
    pay("", {}, &second);
    auto t = tender("venta", 10.00, true);
    runAutomatic(*t);
    EXPECT_TRUE(t->pagada);
    QList<Row> r = movements();
    ASSERT_EQ(r.size(), 2);
    EXPECT_DOUBLE_EQ(r[0].importe, 2000);
    EXPECT_DOUBLE_EQ(r[1].importe, -1990);
    EXPECT_DOUBLE_EQ(r[1].saldo, 10);
    // The default locale applies to the whole process, so it is set back to C for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

// Of 100.00 due, 30 + 70 covers the invoice and 30 alone does not. In the third case 40 is typed
// and the empty entry accepts the remaining 60. The invoice row is not reset between cases, so the
// second case also proves that an uncovered tender turns an earlier "Y" back into "N".
TEST_F(Tender, AnInvoiceIsMarkedPaidOnlyWhenItsPaymentsCoverIt) {
    shopExec("insert into factura (serie, id_factura, pagada) values ('F', 12, 'N')");
    Dataset& factura = *ModHotel->Factura;
    struct Case {
        const char* idioma;
        QStringList payments; // keys, then the method
        QStringList methods;
        const char* pagada;
        const char* descripcion;
    } cases[] = {
        {"es", {"30", "70"}, {"Contado", "Tarjeta"}, "Y", "Factura F12"},
        {"en", {"30"}, {"Tarjeta"}, "N", "Invoice F12"},
        {"nl", {"40", ""}, {"Tarjeta", "Contado"}, "Y", "Factuur F12"},
    };
    for (const Case& c : cases) {
        padre->idioma = c.idioma;
        shopExec("delete from pagoscobros where tipo = 'E'");
        factura.open();
        ASSERT_TRUE(factura.locate("id_factura", 12));
        // The record must be in edit state before the tender is accepted, and post() below stores
        // the change. The flag is then read with a separate query, so it is the stored value that
        // is checked.
        factura.edit();
        auto t = tender("factura", 100.00, false);
        for (int i = 0; i < c.payments.size(); ++i) {
            pay(c.payments[i], c.methods[i]);
            t->cmbnuevoClick();
        }
        t->cmbaceptarClick();
        factura.post();
        EXPECT_EQ(shopScalar("select pagada from factura where id_factura = 12").toString(), c.pagada)
            << c.idioma;
        EXPECT_EQ(t->pagada, QString(c.pagada) == "Y");
        QList<Row> r = movements();
        ASSERT_EQ(r.size(), c.payments.size());
        for (int i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].descripcion, c.descripcion);
            EXPECT_EQ(r[i].factura.toInt(), 12);
            EXPECT_EQ(r[i].serie.toString(), "F");
            // The tender also carries sale number 7, but an invoice payment must be linked to the
            // invoice alone.
            EXPECT_TRUE(r[i].venta.isNull());
            EXPECT_EQ(r[i].modoPago, c.methods[i] == "Contado" ? "1" : "2");
        }
    }
}

// The amount due is itself negative, so accepting the offer gives a single row of -12.50 that
// settles it, with no second window.
TEST_F(Tender, AnAnnulmentRefundsWithOneNegativeRow) {
    pay("");
    auto t = tender("anulacion", -12.50, true);
    runAutomatic(*t);
    QList<Row> r = movements();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].tipo, "E");
    EXPECT_DOUBLE_EQ(r[0].importe, -12.50);
    EXPECT_DOUBLE_EQ(r[0].saldo, -12.50);
    EXPECT_EQ(r[0].descripcion, "Venta 7");
    EXPECT_TRUE(t->pagada);
    // A refund is paid out by its method: it is no change.
    ASSERT_EQ(t->pagos->recordCount(), 1);
    EXPECT_EQ(t->pagos->text("modo_pago"), "Contado");
}

// Only the first attempt can open the drawer. With "A" it opens even if that attempt is cancelled;
// with "D" it waits for the payment, and after a cancelled first attempt the later payments do not
// open it either.
TEST_F(Tender, TheDrawerOpensOnceBeforeOrAfterTheFirstPaymentAndNotForACancelledOne) {
    struct Case {
        const char* cuandoabro;
        bool cancelFirst;
        int openings;
    } cases[] = {{"A", false, 1}, {"D", false, 1}, {"D", true, 0}, {"A", true, 1}};
    for (const Case& c : cases) {
        recordDrawer();
        // Removes the count of the previous case, so that openings do not add up from one case to
        // the next.
        QFile::remove(tmp_->filePath("lp.count"));
        config().WriteString("CONFIGURACION", "cuandoabro", c.cuandoabro);
        shopExec("delete from pagoscobros where tipo = 'E'");
        auto t = tender("venta", 15.00, false);
        if (c.cancelFirst) {
            cancelPayment();
            t->cmbnuevoClick();
        }
        // Two payments: the drawer still opens at most once.
        pay("5");
        t->cmbnuevoClick();
        pay("");
        t->cmbnuevoClick();
        t->cmbaceptarClick();
        EXPECT_EQ(drawerOpenings(), c.openings) << c.cuandoabro << " " << c.cancelFirst;
        EXPECT_TRUE(t->pagada);
    }
}

TEST_F(Tender, TheAutomaticRoundAlwaysEnds) {
    // A cancelled payment stops it; the window stays open for the cashier.
    {
        cancelPayment();
        auto t = tender("venta", 10.00, true);
        runAutomatic(*t);
        EXPECT_EQ(dialogs_->pending(), 0);
        EXPECT_TRUE(t->isVisible());
        EXPECT_FALSE(t->autopago);
        t->cmbaceptarClick();
        EXPECT_FALSE(t->pagada);
        EXPECT_TRUE(movements().isEmpty());
    }
    // An amount with more decimals than money has is paid to the cent: 12.345 is 12.35.
    {
        // Paying 12.35 against 12.345 leaves -0.005. That must count as settled, or the round
        // would open another window for it; one row shows that it does not.
        Offered offered;
        pay("", {}, &offered);
        auto t = tender("venta", 12.345, true);
        runAutomatic(*t);
        EXPECT_EQ(offered.importe, amount("12.35"));
        EXPECT_TRUE(t->pagada);
        ASSERT_EQ(movements().size(), 1);
        EXPECT_DOUBLE_EQ(movements()[0].importe, 12.35);
    }
    // A quick sale accepts by itself; without a till to write to, nothing is
    // recorded and the round stops instead of offering the same amount for ever.
    for (const char* caja : {"Caja 1", "Caja que no existe"}) {
        shopExec("delete from pagoscobros where tipo = 'E'");
        config().WriteString("CONFIGURACION", "NombreCaja", caja);
        const bool known = QString(caja) == "Caja 1";
        if (!known) dialogs_->button(QMessageBox::Ok); // "nocajatrabajo"
        dialogs_->modal([](QDialog* d) {
            auto* w = qobject_cast<TFrmEntradasSalidasCaja*>(d);
            // Nothing is clicked here: showing the window starts its own timer, and the script
            // waits for it to close by itself.
            w->show();
            EXPECT_TRUE(w->Timer1->isActive());
            EXPECT_TRUE(eventually([&] { return !w->isVisible(); }));
            return w->result();
        });
        auto t = tender("venta", 8.40, true);
        // The round runs in the next call, so the flag is set before its cash window opens.
        t->ventarapida = "S";
        runAutomatic(*t);
        EXPECT_EQ(dialogs_->pending(), 0);
        EXPECT_EQ(t->pagada, known) << caja;
        EXPECT_EQ(movements().size(), known ? 1 : 0) << caja;
    }
}

TEST_F(Tender, TheTenderAndTheCashWindowSpeakTheWorkstationsLanguage) {
    config().WriteString("CONFIGURACION", "idioma", "en");
    // The language is set before the windows are built, because their texts are checked straight
    // after construction, without showing them.
    padre->idioma = "en";
    {
        Tfrmpagar t;
        EXPECT_EQ(t.windowTitle(), "Take Payment");
        EXPECT_EQ(t.cmbnuevo->text(), "Add Payment");
        EXPECT_EQ(t.cmbaceptar->text(), "Exit");
        EXPECT_EQ(t.gridpagos->model()->headerData(2, Qt::Horizontal).toString(), "Payment Method");
        TFrmEntradasSalidasCaja w;
        EXPECT_EQ(w.windowTitle(), "Cash In / Out");
        EXPECT_EQ(w.radioCobro->text(), "Income");
        EXPECT_EQ(w.radioPago->text(), "Payout");
        EXPECT_EQ(w.cmbcancelarcajon->text(), "Cancel Payment");
    }
    // Every text of both windows has its English line in the shipped file.
    QFile written(QDir(programDir()).filePath("language/en/en.txt"));
    QFile shipped(":/language/en/en.txt");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QStringList added;
    // Takes the lines of the file in the program folder and removes one match for each shipped
    // line. What remains is a text the shipped file lacks, and the failure prints it. If there is
    // no such file, nothing was added.
    if (written.open(QIODevice::ReadOnly))
        added = QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString& l : QString::fromUtf8(shipped.readAll()).split('\n', Qt::SkipEmptyParts))
        added.removeOne(l);
    EXPECT_EQ(added, QStringList());
}

// The sales screen finishing a sale learns from the tender whether it was paid.
class TenderOfASale : public SalesTest {};

TEST_F(TenderOfASale, TheSalesScreenLearnsWhetherTheSaleIsPaid) {
    open();
    scan("8410001");
    // The unpaid pass goes first, so the same sale is still open to payment in the second.
    for (bool pays : {false, true}) {
        // Preset to the opposite of the expected result, so the tender has to write the flag in
        // both passes.
        screen->sale.aceptado = !pays;
        dialogs_->modal([pays](QDialog* d) {
            auto* w = qobject_cast<TFrmEntradasSalidasCaja*>(d);
            w->show();
            if (pays)
                w->TodosDerechaClick();
            else
                w->BitBtnCancelarClick();
            return w->result();
        });
        Tfrmpagar t;
        t.modo = "venta";
        t.idventa = int(saleId());
        t.importe = screen->sale.total();
        t.show();
        t.Timer2Timer();
        if (t.Timer1->isActive())
            t.Timer1Timer();
        else
            t.cmbaceptarClick(); // the cashier leaves with the sale unpaid
        EXPECT_EQ(screen->sale.aceptado, pays);
        EXPECT_FALSE(t.isVisible());
    }
    // The one row comes from the second pass; the cancelled one must leave none.
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_venta = ?", {saleId()}).toInt(), 1);
}

// What is due, or the change to give back, on the customer pole display.
class TenderDisplay : public Tender {
  protected:
    // A pseudo-terminal stands in for the display's serial port, so the test can read the bytes
    // sent to it. The port is taken from pty_ and therefore set only after pty_ has started.
    void SetUp() override {
        Tender::SetUp();
        const QString dir = tmp_->filePath("dev");
        QDir().mkpath(dir);
        TFrmFunciones::setExtraDeviceFolder(dir);
        QString why;
        ASSERT_TRUE(pty_.start(dir, &why)) << why.toStdString();
        TFrmFunciones::setVisorPort(pty_.device());
        // Must match the width of 20 that lines() pads to.
        config().WriteString("CONFIGURACION", "NcaracVisor", "20");
        config().WriteString("CONFIGURACION", "totalpagar", "Total a Pagar:");
        config().WriteString("CONFIGURACION", "adevolver", "A Devolver:");
        padre->visoractivo = true;
        padre->CurrencyString = "EUR";
    }
    // The port and device folder are static settings that outlive the fixture, so they are cleared
    // here, after the display is closed.
    void TearDown() override {
        TFrmFunciones::closeVisor();
        TFrmFunciones::setVisorPort({});
        TFrmFunciones::setExtraDeviceFolder({});
        Tender::TearDown();
    }
    // One full screen: two lines padded with spaces to 20 Latin-1 characters, 40 bytes in all.
    // Longer text would not be cut.
    static QByteArray lines(const QString& a, const QString& b) {
        return a.toLatin1().leftJustified(20, ' ') + b.toLatin1().leftJustified(20, ' ');
    }
    PtyPair pty_;
};

TEST_F(TenderDisplay, TheDisplayShowsWhatIsDueAndThenTheChange) {
    pay("20");
    pay("");
    auto t = tender("venta", 10.00, true);
    runAutomatic(*t);
    // Two screens of 40 bytes make the 80 read: first the 10.00 due, then the change, shown with
    // its minus sign.
    EXPECT_EQ(pty_.received(80), lines("Total a Pagar:", " " + amount("10.00") + "EUR") +
                                     lines("A Devolver:", " " + amount("-10.00") + "EUR"));
    EXPECT_TRUE(t->pagada);
}
