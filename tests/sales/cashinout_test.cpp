/*
 * Drives the window that records money put into or taken out of a till, and checks the rows it
 * writes, the amounts it accepts and its exchange with a cash machine. A typical test opens a
 * window, sets the movement type, enters an amount by pad, keyboard or paste, and accepts; then it
 * compares the window's state, the dialogs seen and the stored rows. The machine tests add a
 * simulated partner that shares a folder with the window, and both sides advance on timers, so
 * those tests must let events run. Database rows persist between the cases of one test, which is
 * why several checks compare with a count taken before.
 */
#include "sales/unitentradassalidascaja.h"
#include "tests/sales/tillfixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

namespace {

// The cash machine at the other end of the two files: it takes each order out of
// "command.txt" and, when its answer is not empty, writes it into "response.txt".
class CashMachine : public QObject {
  public:
    CashMachine(const QString& dir, std::function<QString(const QString&)> answer)
        : dir_(dir), answer_(std::move(answer)) {
        // The timer fires only while events are processed, so the machine answers during
        // eventually() and not in the middle of a plain sequence of calls.
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
    }
    QList<QByteArray> orders; // each command file as it was written

  private:
    void poll() {
        QFile command(QDir(dir_).filePath("command.txt"));
        if (!command.open(QIODevice::ReadOnly)) return;
        const QByteArray order = command.readAll();
        command.close();
        // The order is removed before it is answered, so the next tick finds no file and does not
        // handle the same order twice.
        command.remove();
        orders << order;
        // The answer function gets the order without its line ending, while the list above keeps
        // the raw bytes so that a test can check the ending too.
        const QString reply = answer_(QString::fromUtf8(order).trimmed());
        if (reply.isEmpty()) return;
        QFile response(QDir(dir_).filePath("response.txt"));
        response.open(QIODevice::WriteOnly);
        response.write(reply.toUtf8());
    }
    QString dir_;
    std::function<QString(const QString&)> answer_;
    QTimer timer_;
};

} // namespace

class CashInOut : public TillTest {
  protected:
    std::unique_ptr<TFrmEntradasSalidasCaja> window() {
        auto w = std::make_unique<TFrmEntradasSalidasCaja>();
        w->show();
        return w;
    }
    // Presses the amount keys: digits, "," and "<" for "<--".
    static void press(TFrmEntradasSalidasCaja& w, const QString& keys) {
        // Digits are passed as their own value, the separator as 10 and erase as 11: "1,<" becomes
        // the clicks 1, 10, 11.
        for (QChar k : keys)
            w.SpeedButtonClick(k == ',' ? 10 : k == '<' ? 11 : k.digitValue());
    }
    static TFrmEntradasSalidasCaja::TBoton* method(TFrmEntradasSalidasCaja& w, const QString& caption) {
        for (TFrmEntradasSalidasCaja::TBoton* b : w.botones)
            if (b->text() == caption) return b;
        return nullptr;
    }
    // Counts the session's opening marker as well, so a till without movements gives 1;
    // movements() does not list that marker.
    qlonglong rows() { return shopScalar("select count(*) from pagoscobros").toLongLong(); }
    // Reads the default locale at the moment of the call, so it follows a test that changes it.
    QString sep() const { return QLocale().decimalPoint(); }
};

// The sign rule is that a payout ends up negative however it was typed, while an income keeps the
// sign given. The balances accumulate over the four windows: 0 - 20 = -20, then -25, then -25 +
// 12.5 = -12.5, and finally -15.5.
TEST_F(CashInOut, MoneyOutIsStoredNegativeAndEachRowCarriesTheTillsBalance) {
    recordDrawer();
    struct Case {
        int tipo;
        const char* typed; // on the physical keyboard, "." for the separator
        double importe;
        double saldo;
    } cases[] = {
        {0, "20", -20, -20}, // "Pago" of 20
        {1, "-5", -5, -25},  // "Cobro" of -5 keeps its sign
        {1, "12.5", 12.5, -12.5},
        {0, "-3", -3, -15.5}, // a payout typed negative stays negative
    };
    for (const Case& c : cases) {
        auto w = window();
        w->setTipo(c.tipo);
        QTest::keyClicks(w->spinimporte, QString(c.typed).replace(".", sep()));
        w->DBEdit3->setText("Cambio");
        w->TodosDerechaClick();
        EXPECT_TRUE(w->posted()) << c.typed;
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    QList<Row> r = movements();
    ASSERT_EQ(r.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].tipo, "E");
        EXPECT_DOUBLE_EQ(r[i].importe, cases[i].importe) << cases[i].typed;
        EXPECT_DOUBLE_EQ(r[i].saldo, cases[i].saldo) << cases[i].typed;
        EXPECT_EQ(r[i].descripcion, "Cambio");
        EXPECT_EQ(r[i].modoPago, "1"); // the default method
        EXPECT_EQ(r[i].camarero, "1");
        EXPECT_EQ(r[i].sesion.toInt(), 1);
    }
    EXPECT_EQ(drawerOpenings(), 4);
    // Accepting must also end the insert, or the shared dataset would still hold an open row for
    // the next window.
    EXPECT_FALSE(ModHotel->PagosCobros->state() == Dataset::State::Insert);
}

// The limit is 99000000 inclusive and applies to the size of the amount: one unit above it is
// refused for both types, and so is one cent beyond it on the negative side. The messages follow
// the language, and "nl" gets the English text.
TEST_F(CashInOut, RefusedMovementsSayWhyAndWriteNothing) {
    struct Case {
        const char* idioma;
        int tipo;
        const char* typed;
        bool noDefaultMethod;
        const char* said; // empty: accepted
    } cases[] = {
        {"es", 1, "99000000", false, ""},
        {"es", 0, "99000000", false, ""},
        {"es", 1, "99000001", false, "Error, importe excesivo"},
        {"es", 0, "99000001", false, "Error, importe excesivo"},
        {"es", 1, "-99000000.01", false, "Error, importe excesivo"},
        {"es", -1, "5", false, "Debe especificar un tipo de movimiento (pago o cobro)."},
        {"en", -1, "5", false, "The movement type field is required. Especify income or withdrawal"},
        {"es", 1, "5", true, "Debe especificar una forma de pago/cobro."},
        {"nl", 1, "5", true, "You must imput a payment method"},
    };
    for (const Case& c : cases) {
        padre->idioma = c.idioma;
        // Written for each case in both directions, because the flag stays in the database and
        // would otherwise carry over from the case before.
        shopExec("update modo_pago set defecto = ? where id_modo_pago = '1'",
                 {c.noDefaultMethod ? "N" : "Y"});
        const qlonglong before = rows();
        dialogs_->seen.clear();
        auto w = window();
        w->setTipo(c.tipo);
        QTest::keyClicks(w->spinimporte, QString(c.typed).replace(".", sep()));
        w->TodosDerechaClick();
        if (QString(c.said).isEmpty()) {
            EXPECT_TRUE(w->posted()) << c.typed;
            EXPECT_EQ(rows(), before + 1);
            continue;
        }
        EXPECT_FALSE(w->posted()) << c.said;
        EXPECT_EQ(rows(), before) << c.said;
        // Stops the test here if the count differs, since the next lines index the first dialog.
        ASSERT_EQ(dialogs_->seen.size(), 1) << c.said;
        EXPECT_EQ(dialogs_->seen[0].kind, dialogs::Kind::Alert);
        EXPECT_EQ(dialogs_->seen[0].text, QString::fromUtf8(c.said));
        // The row stays open for correction.
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(ModHotel->PagosCobros->state(), Dataset::State::Insert);
    }
}

// What is pasted into the amount is read as the workstation shows amounts, with or
// without group separators; text that is no amount is refused, never taken as 0.00.
TEST_F(CashInOut, PastedAmountsAreReadInTheWorkstationsLocaleOrRefused) {
    struct Case {
        const char* locale;
        const char* pasted;
        double importe; // NAN: refused
    };
    // The same text can be valid in one locale and not in the other: "12,345.67" is 12345.67 for
    // en_US but refused for es_ES. "1,2,3" is refused because its groups do not have three digits.
    const Case cases[] = {
        {"en_US", "1,250.00", 1250}, {"en_US", "12,345.67", 12345.67},
        {"en_US", "12.5", 12.5},     {"en_US", "abc", NAN},
        {"en_US", "", NAN},          {"en_US", "12;34", NAN},
        {"en_US", "1,2,3", NAN},     {"es_ES", "1.250,00", 1250},
        {"es_ES", "12,5", 12.5},     {"es_ES", "12,345.67", NAN},
        {"es_ES", "  ", NAN},
    };
    const QLocale was;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.pasted + "\"");
        // Set before the window is created, so that the window is built and read under the same
        // locale.
        QLocale::setDefault(QLocale(c.locale));
        const qlonglong before = rows();
        dialogs_->seen.clear();
        auto w = window();
        w->setTipo(1);
        // Setting the text directly bypasses the key handling, which would have dropped letters
        // and extra separators before they could be judged.
        w->spinimporte->setText(c.pasted);
        w->TodosDerechaClick();
        // NAN does not compare equal even to itself, so the refused cases have to be recognised
        // with isnan.
        if (std::isnan(c.importe)) {
            EXPECT_FALSE(w->posted());
            EXPECT_EQ(rows(), before);
            ASSERT_EQ(dialogs_->seen.size(), 1);
            EXPECT_EQ(dialogs_->seen[0].text, QString("El importe \"%1\" no es válido.").arg(c.pasted));
            EXPECT_TRUE(w->isVisible());
        } else {
            EXPECT_TRUE(w->posted());
            ASSERT_EQ(rows(), before + 1);
            EXPECT_DOUBLE_EQ(movements().last().importe, c.importe);
        }
    }
    QLocale::setDefault(was);
}

// Pad and keyboard feed the same field, so "3" on the pad followed by a typed "4" gives 34. A
// character that does not fit is dropped and the rest still counts: in "1.2.3" the second
// separator goes and the 3 becomes the second decimal, giving 1.23.
TEST_F(CashInOut, TheAmountPadKeepsAnAmountOfMoney) {
    struct Case {
        const char* buttons; // amount keys ("," separator, "<" erases)
        const char* typed;   // then the physical keyboard ("." and "," both give the separator)
        const char* shown;   // "." standing for the separator
    } cases[] = {
        {"5", "", "5"},                                // the first key replaces the amount shown
        {"1,25", "", "1.25"},   {"1,259", "", "1.25"}, // a third decimal is ignored
        {"1,,2", "", "1.2"},                           // and a second separator
        {"12<", "", "1"},       {"12<<<", "", ""},
        {"", "-12,5", "-12.5"}, {"", "1-2", "12"}, // "-" only in front
        {"", "--3", "-3"},      {"", "1.2.3", "1.23"},
        {"", "1,234", "1.23"},  {"", "a1b", "1"}, // letters are dropped
        {"3", "4", "34"},
    };
    for (const Case& c : cases) {
        auto w = window();
        ASSERT_TRUE(w->row());
        // Starts from a known 10.00, fully selected, so the first key replaces it, and a row that
        // failed to follow the field would still show 10.
        w->row()->setValue("importe", 10.0);
        w->spinimporte->setText("10" + sep() + "00");
        w->spinimporte->selectAll();
        press(*w, c.buttons);
        QTest::keyClicks(w->spinimporte, c.typed);
        EXPECT_EQ(w->spinimporte->text(), QString(c.shown).replace(".", sep()))
            << c.buttons << " " << c.typed;
        // An emptied field converts to 0, so after "12<<<" the row must hold 0 and not the last
        // digit erased.
        double amount = QString(c.shown).toDouble();
        EXPECT_DOUBLE_EQ(w->row()->number("importe"), amount) << c.buttons << " " << c.typed;
    }
}

TEST_F(CashInOut, WithoutATillNothingIsRecorded) {
    // Covers both ways of having no till: no name configured, and a name that matches none.
    for (const char* name : {"", "Caja que no existe"}) {
        config().WriteString("CONFIGURACION", "NombreCaja", name);
        dialogs_->seen.clear();
        auto w = window();
        EXPECT_TRUE(dialogs_->saw("Este equipo no tiene ningún punto de venta asignado")) << name;
        EXPECT_EQ(w->row(), nullptr);
        w->setTipo(1);
        press(*w, "5");
        w->TodosDerechaClick();
        EXPECT_FALSE(w->posted());
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(rows(), 1) << name; // the session's opening marker only
    }
}

TEST_F(CashInOut, LeavingWithAnUnsavedRowAsksFirstAndThenDiscardsIt) {
    auto w = window();
    w->setTipo(1);
    press(*w, "7");
    // Sets the answer the next question will receive: No must keep the window open, Yes must let
    // it go. The first attempt uses reject() and the second close(), so both ways out are covered.
    dialogs_->button(QMessageBox::No);
    w->reject();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(dialogs_->saw("Hay cambios sin guardar"));
    dialogs_->button(QMessageBox::Yes);
    w->close();
    EXPECT_FALSE(w->isVisible());
    // Browse shows that the pending insert was dropped from the shared dataset and not just hidden
    // with the window.
    EXPECT_EQ(ModHotel->PagosCobros->state(), Dataset::State::Browse);
    EXPECT_EQ(rows(), 1);

    // "Cancelar" discards without asking.
    auto c = window();
    press(*c, "7");
    dialogs_->seen.clear();
    c->BitBtnCancelarClick();
    EXPECT_TRUE(dialogs_->seen.isEmpty());
    EXPECT_EQ(c->result(), QDialog::Rejected);
    EXPECT_EQ(rows(), 1);
}

TEST_F(CashInOut, TheActiveMethodsAreButtonsAndTheChosenOneIsWritten) {
    auto w = window();
    QStringList captions;
    for (TFrmEntradasSalidasCaja::TBoton* b : w->botones)
        captions << b->text();
    EXPECT_EQ(captions, (QStringList{"Contado", "Tarjeta"})); // "Vale" is not active
    EXPECT_TRUE(method(*w, "Contado")->isChecked());
    EXPECT_EQ(w->row()->text("id_modo_pago"), "1");
    // Choosing a method releases the previous one and changes the row's id_modo_pago from 1 to 2,
    // which the stored movement confirms below.
    w->formasclick(method(*w, "Tarjeta"));
    EXPECT_FALSE(method(*w, "Contado")->isChecked());
    EXPECT_TRUE(method(*w, "Tarjeta")->isChecked());
    w->setTipo(1);
    press(*w, "8");
    w->TodosDerechaClick();
    ASSERT_EQ(movements().size(), 1);
    EXPECT_EQ(movements()[0].modoPago, "2");

    // Without a default method none is chosen.
    shopExec("update modo_pago set defecto = 'N'");
    auto n = window();
    for (TFrmEntradasSalidasCaja::TBoton* b : n->botones)
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    EXPECT_EQ(n->row()->text("id_modo_pago"), "");
}

// Adds a shared folder and the settings that turn the machine on for the method captioned
// "Tarjeta". Choosing that method, not accepting the window, is what sends the order.
class CashMachineExchange : public CashInOut {
  protected:
    void SetUp() override {
        CashInOut::SetUp();
        dir_ = tmp_->filePath("cajon");
        QDir().mkpath(dir_);
        // Owner-only rights are set explicitly so that the result does not depend on the umask;
        // the window refuses a folder that others may write to.
        QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        config().WriteString("CONFIGURACION", "rutadircajon", dir_);
        config().WriteString("CONFIGURACION", "cajonintactivo", "Y");
        config().WriteString("CONFIGURACION", "cajonformapago", "Tarjeta");
    }
    QString response() const { return QDir(dir_).filePath("response.txt"); }
    // The window shows the machine panel for as long as an order is pending, so the current page
    // tells whether it is waiting.
    bool waiting(TFrmEntradasSalidasCaja& w) { return w.paginas->currentWidget() == w.panelcajon; }
    QString dir_;
};

TEST_F(CashMachineExchange, AnAnswerThatEchoesTheOrderAndSaysPaidCompletesTheMovement) {
    // Echoes the order and adds the word for paid, for example "charge,1250,indicted", which is
    // the one form of answer that completes a movement here.
    CashMachine machine(dir_, [](const QString& order) { return order + ",indicted"; });
    // The order carries the direction in its verb and a positive amount in cents, while the stored
    // row carries the sign: a payout of 20 is sent as "pay,2000" and saved as -20. For 0.29 the
    // product with 100 falls just below 29 in floating point, so cutting off the decimals would
    // ask for 28.
    struct Case {
        int tipo;
        const char* keys;
        const char* order;
        double stored;
    } cases[] = {
        {1, "12,5", "charge,1250", 12.5},
        {0, "20", "pay,2000", -20},
        {1, "0,29", "charge,29", 0.29}, // whole cents: never 28
    };
    for (const Case& c : cases) {
        // One machine serves the three cases, so its list is emptied to check that each window
        // sends a single order.
        machine.orders.clear();
        auto w = window();
        w->setTipo(c.tipo);
        press(*w, c.keys);
        w->formasclick(method(*w, "Tarjeta"));
        EXPECT_TRUE(waiting(*w));
        EXPECT_EQ(w->memocajon->toPlainText(), c.order);
        // Nobody presses accept: while events run, the machine writes its answer and the window's
        // own timer reads it and posts the row.
        ASSERT_TRUE(eventually([&] { return w->posted(); })) << c.order;
        ASSERT_EQ(machine.orders.size(), 1);
        EXPECT_EQ(machine.orders[0], QByteArray(c.order) + "\r\n"); // one line, nothing else
        EXPECT_FALSE(QFile::exists(response()));
        EXPECT_FALSE(waiting(*w));
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    QList<Row> r = movements();
    ASSERT_EQ(r.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(r[i].importe, cases[i].stored);
        EXPECT_EQ(r[i].modoPago, "2");
    }
}

TEST_F(CashMachineExchange, AnyOtherAnswerKeepsWaitingUntilTheCashierCancels) {
    // Captured by reference, so each pass of the loop changes what the machine answers. A cancel
    // gets no reply, otherwise a new response file could appear after the wait has ended.
    QString reply;
    CashMachine machine(dir_,
                        [&reply](const QString& order) { return order == "cancel" ? QString() : reply; });
    // Each answer misses in one way: not paid, another amount, another verb, text before the
    // order, or no order at all. "charge,12500,indicted" begins with "charge,1250", so comparing
    // only the beginning would wrongly accept it.
    for (const char* answer : {"charge,1250,declined", "charge,12500,indicted", "pay,1250,indicted",
                               "xcharge,1250,indicted", "indicted"}) {
        reply = answer;
        machine.orders.clear();
        auto w = window();
        w->setTipo(1);
        press(*w, "12,5");
        w->formasclick(method(*w, "Tarjeta"));
        ASSERT_TRUE(eventually([&] { return QFile::exists(response()); })) << answer;
        // Two polls: the second must still compare against the order, not the answer read first.
        w->timercajonTimer();
        w->timercajonTimer();
        EXPECT_TRUE(waiting(*w)) << answer;
        EXPECT_FALSE(w->posted()) << answer;
        // Only "Cancelar Cobro" leaves the wait; "Aceptar" (a quick sale's too) waits for the machine.
        w->reject();
        w->TodosDerechaClick();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->posted());
        w->cmbcancelarcajonClick();
        EXPECT_FALSE(waiting(*w));
        // The first entry is the charge and the second the cancel, so the machine has been told to
        // stop as well as the window.
        ASSERT_TRUE(eventually([&] { return machine.orders.size() == 2; })) << answer;
        EXPECT_EQ(machine.orders[1], QByteArray("cancel\r\n"));
        // The answer to the order given up is gone, so it cannot complete the next one.
        EXPECT_FALSE(QFile::exists(response())) << answer;
        w->BitBtnCancelarClick();
    }
    // After five abandoned orders just the opening marker remains.
    EXPECT_EQ(rows(), 1);
}

TEST_F(CashMachineExchange, AnOldAnswerLeftInTheFolderIsNotTakenForTheNewOrder) {
    CashMachine machine(dir_,
                        [](const QString&) { return QString(); }); // a machine that has not answered yet
    QFile old(response());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This text is exactly the answer that would complete the order sent below, so it must be gone
    // before the window first looks for a reply.
    old.write("charge,1250,indicted");
    old.close();
    auto w = window();
    w->setTipo(1);
    press(*w, "12,5");
    w->formasclick(method(*w, "Tarjeta"));
    EXPECT_FALSE(QFile::exists(response()));
    w->timercajonTimer();
    EXPECT_TRUE(waiting(*w));
    EXPECT_FALSE(w->posted());
    // Confirms that the order did go out, so the wait above was a real one and not an order that
    // was never sent.
    EXPECT_TRUE(eventually([&] { return machine.orders.size() == 1; }));
}

TEST_F(CashMachineExchange, TheMachineIsNotAskedWithoutAMovementTypeOrThroughAFolderAnyoneMayWrite) {
    // No type is set on purpose: without it the order could be neither a charge nor a pay, so
    // choosing the method must not write a command file.
    auto w = window();
    press(*w, "5");
    w->formasclick(method(*w, "Tarjeta"));
    EXPECT_TRUE(dialogs_->saw("Debe especificar un tipo de movimiento (pago o cobro)."));
    EXPECT_FALSE(waiting(*w));
    EXPECT_FALSE(QFile::exists(QDir(dir_).filePath("command.txt")));

    // Same folder, now open to other users; a refused order leaves no command file and does not
    // enter the wait.
    QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther);
    w->setTipo(1);
    dialogs_->seen.clear();
    w->formasclick(method(*w, "Tarjeta"));
    EXPECT_TRUE(dialogs_->saw("la puede escribir cualquier usuario"));
    EXPECT_FALSE(waiting(*w));
    EXPECT_FALSE(QFile::exists(QDir(dir_).filePath("command.txt")));
    // The method is still chosen: the cashier may take the card by hand.
    w->TodosDerechaClick();
    EXPECT_TRUE(w->posted());
}
