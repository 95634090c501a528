/*
 * Drives the keypad dialog through its one-letter modes and checks what each confirmation or
 * cancellation leaves in the sale, the till, the employee session and the database. The mode is
 * passed through the global modoteclado, so each fixture's keypad() sets it before building and
 * showing the dialog. A test then types with press(), real key events or a direct setText(),
 * confirms with SpeedButtonEntrarClick() or gives up with SpeedButtonBorrarClick(), and reads the
 * result. In these tests a visible dialog after a confirmation means the input was refused.
 * Messages are collected in dialogs_, which loops clear between cases so that one case cannot pass
 * on another's message.
 */
#include "core/employeecode.h"
#include "core/unitfunciones_money.h"
#include "sales/unitteclado.h"
#include "sales/workstation.h"
#include "tests/sales/salesfixture.h"
#include "tests/sales/tillfixture.h"
#include "tests/support/ptypair.h"
#include "tills/unitadmincajas.h"
#include "widgets/touchbutton.h"

#include <QDir>
#include <QSerialPort>
#include <QTest>

namespace {

// Asks the default locale on each call, so the expected texts follow whatever locale the tests run
// under.
QString sep() {
    return QLocale().decimalPoint();
}

// "," in a case stands for the workstation's separator.
QString local(const char* text) {
    // With a "." locale "12,10" becomes "12.10"; with a "," locale it stays as it is.
    return QString(text).replace(",", sep());
}

// Presses the keypad's digit keys ("," the separator key).
void press(TFrmTeclado& k, const QString& keys) {
    // A digit is its own button number and the separator is button 10, so "2,5" clicks 2, 10 and
    // 5. Keys may hold digits and commas only: digitValue() gives -1 for other characters, and
    // that would be passed on as a button number.
    for (QChar c : keys)
        k.SpeedButtonClick(c == ',' ? 10 : c.digitValue());
}

// Tells a refused entry by its colour. The match is on the exact text, spaces included, so writing
// the same red in another form in the style sheet would make these checks fail.
bool red(const TFrmTeclado& k) {
    return k.Edit1->styleSheet().contains("255, 0, 0");
}

} // namespace

// The modes that work on the open sale of the sales screen.
class KeypadOnSale : public SalesTest {
  protected:
    // The base fixture comes first because the statements below need its shop database. Codes are
    // stored as digests, so waiters 3 and 4 get theirs through employeecode::digest(), and a test
    // can type the plain code.
    void SetUp() override {
        SalesTest::SetUp();
        shopExec("update camareros set clavecamarero = ? where id_camarero = 3",
                 {employeecode::digest("1111")});
        shopExec(
            "insert into camareros (id_camarero, nombre, activo, clavecamarero) values (4, 'Luis', 'S', ?)",
            {employeecode::digest("2468")});
        open();
        scan("8410001"); // "Agua mineral": net 10, 21 % VAT, gross 12.10; 10 in stock
        // line() would hand back a default Line if the scan had added nothing, so a failure here
        // stops the test before its body. The scan has also taken one unit, which is why the stock
        // tests start from 9 and not 10.
        ASSERT_EQ(lines(saleId()).size(), 1);
    }
    // The caller owns the dialog although the screen is its parent. It has to be destroyed before
    // the screen, as Qt deletes the children of a dying parent and the unique_ptr would then
    // delete it again.
    std::unique_ptr<TFrmTeclado> keypad(QChar mode) {
        modoteclado = mode;
        auto k = std::make_unique<TFrmTeclado>(screen.get());
        k->show();
        return k;
    }
    // Fetches the lines again on each call, so a check after a confirmation does not compare
    // against a copy taken before it.
    Line line() { return lines(saleId()).value(0); }
};

TEST_F(KeypadOnSale, ANewLinePriceIsTakenWithOrWithoutItsTax) {
    // At 21 % VAT a typed 12,10 with tax gives a net price of 12.10 / 1.21 = 10, a typed 20
    // without tax gives 20 * 1.21 = 24.20, and 6,05 with tax gives 5. The cases share one line, so
    // the last one leaves 6.05 for the checks after the loop.
    struct Case {
        bool taxIncluded; // the box "Precio con impuestos incluidos"
        const char* keys;
        double pvptiquet, precio;
    } cases[] = {
        {true, "12,10", 12.10, 10.00},
        {false, "20", 24.20, 20.00},
        {true, "6,05", 6.05, 5.00},
    };
    for (const Case& c : cases) {
        auto k = keypad('B');
        EXPECT_EQ(k->Label1->text(), "NUEVO PRECIO");
        EXPECT_TRUE(k->checkimpuesto->isVisible());
        // The dialog opens on the price with tax, to two decimals, even after the case in which a
        // net price was typed.
        EXPECT_EQ(k->Edit1->text(), QLocale().toString(line().pvptiquet, 'f', 2));
        k->checkimpuesto->setChecked(c.taxIncluded);
        press(*k, c.keys); // the first key replaces the price shown
        EXPECT_EQ(k->Edit1->text(), local(c.keys));
        k->SpeedButtonEntrarClick();
        EXPECT_FALSE(k->isVisible()) << c.keys;
        EXPECT_NEAR(line().pvptiquet, c.pvptiquet, 1e-9) << c.keys;
        EXPECT_NEAR(line().precio, c.precio, 1e-9) << c.keys;
    }
    // Nothing typed leaves the price; something that is no number is refused.
    auto empty = keypad('B');
    // An empty price confirms and closes without a change, unlike an empty quantity, which is
    // refused in a later test.
    empty->Edit1->clear();
    empty->SpeedButtonEntrarClick();
    EXPECT_FALSE(empty->isVisible());
    EXPECT_NEAR(line().pvptiquet, 6.05, 1e-9);
    auto bad = keypad('B');
    // The digit buttons cannot produce a letter, so the text is set directly to reach the check
    // made on confirmation.
    bad->Edit1->setText("12a");
    bad->SpeedButtonEntrarClick();
    EXPECT_TRUE(bad->isVisible());
    EXPECT_TRUE(red(*bad));
    bad->SpeedButtonBorrarClick();
    EXPECT_FALSE(screen->sale.aceptado);
    EXPECT_NEAR(line().pvptiquet, 6.05, 1e-9);

    // A price the sale's totals could not carry, or a negative one, is refused and
    // says why; the line and the screen's total stay as they were.
    const std::pair<const char*, const char*> refused[] = {
        {"-5", "Error, precio negativo"},
        {"1e17", "no es un número: «1e17»"},
        {"99000001", "Error, precio excesivo"},
        {"1e308", "no es un número: «1e308»"},
    };
    // Each refusal has its own message. The plain 99000001 is called excessive, while the two
    // values written with an exponent are reported as not being numbers and are quoted back as
    // typed.
    for (auto [typed, said] : refused) {
        dialogs_->seen.clear();
        auto k = keypad('B');
        k->Edit1->setText(typed);
        k->SpeedButtonEntrarClick();
        EXPECT_TRUE(k->isVisible()) << typed;
        EXPECT_TRUE(dialogs_->saw(said)) << typed;
        k->SpeedButtonBorrarClick();
        EXPECT_NEAR(line().pvptiquet, 6.05, 1e-9) << typed;
    }
    // Recalculates before comparing, so a refused price that had reached the sale would show here.
    // One unit at 6.05 gives a total of 6.05.
    screen->calculartotal();
    EXPECT_EQ(screen->Edit2->text(), QLocale().toString(6.05, 'f', 2));
}

TEST_F(KeypadOnSale, TheTaxBoxFollowsAndWritesItsSetting) {
    for (const char* stored : {"N", "S"}) {
        settings().WriteString("CONFIGURACION", "preciomiva", stored);
        auto k = keypad('B');
        // The stored value is the reverse of the tick: "N" shows the box ticked and "S" shows it
        // clear. Reading and writing have to keep the same inversion, or the box would change each
        // time the keypad opens.
        EXPECT_EQ(k->checkimpuesto->isChecked(), QString(stored) == "N");
        k->checkimpuesto->click();
        // The setting is checked before the dialog is left, so it has to be written at the click
        // itself and not on confirmation.
        EXPECT_EQ(settings().ReadString("CONFIGURACION", "preciomiva", ""),
                  QString(stored) == "N" ? "S" : "N");
        k->SpeedButtonBorrarClick();
    }
}

TEST_F(KeypadOnSale, ALinesNewQuantityMovesTheStockByTheDifference) {
    ASSERT_DOUBLE_EQ(stockOf("00001"), 9);
    // Replacing a quantity gives back the old one and takes the new one, so the stock stays at 10
    // minus the line's quantity: from 9, changing 1 to 3 gives 9 + 1 - 3 = 7, and going back to 1
    // gives 9 again. The largest accepted quantity, 99000000, drives the stock far below zero and
    // is still stored.
    struct Case {
        const char* typed; // on the physical keyboard: "." and "," both give the separator
        double cantidad;
        double stock;
    } cases[] = {
        {"3", 3, 7}, {"1", 1, 9}, {"2.5", 2.5, 7.5}, {"99000000", 99000000, 10 - 99000000}, {"1", 1, 9}};
    for (const Case& c : cases) {
        // The line has to be in edit before the keypad is confirmed. That is what directs the
        // quantity to this line; otherwise it is kept for the next article.
        screen->QLineas->edit();
        auto k = keypad('Q');
        EXPECT_EQ(k->Label1->text(), "CANTIDAD");
        // Key events are needed here because the change of "." into the locale's separator happens
        // while typing; setText() would not exercise it.
        QTest::keyClicks(k->Edit1, c.typed);
        EXPECT_EQ(k->Edit1->text(), QString(c.typed).replace(".", sep()));
        k->SpeedButtonEntrarClick();
        EXPECT_FALSE(k->isVisible()) << c.typed;
        EXPECT_DOUBLE_EQ(line().cantidad, c.cantidad) << c.typed;
        EXPECT_DOUBLE_EQ(stockOf("00001"), c.stock) << c.typed;
        // The total follows the new quantity at 12.10 a unit, for example 3 * 12.10 = 36.30 and
        // 2.5 * 12.10 = 30.25.
        EXPECT_NEAR(screen->sale.total(), TFrmFunciones::Redondea(2, c.cantidad * 12.10), 0.001) << c.typed;
    }
    EXPECT_TRUE(stamped("00001"));
}

TEST_F(KeypadOnSale, AQuantityOutOfBoundsOrNoNumberIsRefusedAndWritesNothing) {
    // The first value is a hundredth above the largest accepted quantity and the second is beyond
    // the same size below zero; both bring up a message. Text that is no number, and an empty
    // field, only turn the field red.
    struct Case {
        const char* typed;
        bool alert;
    } cases[] = {{"99000000.01", true}, {"-99000001", true}, {"tres", false}, {"", false}, {"1.2.3", false}};
    for (const Case& c : cases) {
        dialogs_->seen.clear();
        screen->QLineas->edit();
        auto k = keypad('Q');
        // The separator is put in by hand because setText() skips the conversion done for typed
        // keys. "1.2.3" therefore arrives with two separators and fails as a number.
        k->Edit1->setText(QString(c.typed).replace(".", sep()));
        k->SpeedButtonEntrarClick();
        EXPECT_TRUE(k->isVisible()) << c.typed;
        EXPECT_TRUE(red(*k)) << c.typed;
        EXPECT_EQ(dialogs_->saw("Error, cantidad excesiva"), c.alert) << c.typed;
        k->SpeedButtonBorrarClick(); // the line's edit is given up
        // Cancelling has to return the dataset to Browse. If the edit stayed open, the following
        // case would start on a half-changed line.
        EXPECT_EQ(screen->QLineas->state(), Dataset::State::Browse);
        EXPECT_DOUBLE_EQ(line().cantidad, 1) << c.typed;
        EXPECT_DOUBLE_EQ(stockOf("00001"), 9) << c.typed;
    }
}

TEST_F(KeypadOnSale, WithoutALineInEditTheQuantityIsTheNextArticles) {
    auto k = keypad('Q');
    press(*k, "4");
    k->SpeedButtonEntrarClick();
    // The quantity waits in the sale as text and leaves the existing line alone. The next scan
    // uses it, so the second line starts with 4 units while the first keeps 1.
    EXPECT_EQ(screen->sale.pendingQuantity(), "4");
    EXPECT_DOUBLE_EQ(line().cantidad, 1);
    scan("8410002");
    EXPECT_DOUBLE_EQ(lines(saleId()).value(1).cantidad, 4);
}

TEST_F(KeypadOnSale, CourseAndDinersMustBeWholeNumbers) {
    auto course = keypad('O');
    EXPECT_EQ(course->Label1->text(), "ORDEN DE COCINA");
    press(*course, "2,5");
    course->SpeedButtonEntrarClick();
    EXPECT_TRUE(course->isVisible());
    EXPECT_TRUE(red(*course));
    // The field still follows the refused "2,5", yet a single key gives 2: after a refusal, as
    // after opening, the first key replaces the text instead of adding to it.
    press(*course, "2");
    course->SpeedButtonEntrarClick();
    EXPECT_FALSE(course->isVisible());
    EXPECT_EQ(shopScalar("select bloque_cocina from ventadir_comg where id_venta = ?", {saleId()}).toInt(),
              2);
    // Shown again, the course is there and the first key replaces it.
    auto again = keypad('O');
    EXPECT_EQ(again->Edit1->text(), "2");
    press(*again, "3");
    EXPECT_EQ(again->Edit1->text(), "3");
    again->SpeedButtonBorrarClick();

    Dataset& header = *ModHotel->ventadirecta;
    ASSERT_TRUE(header.locate("id_venta", saleId()));
    // The number of diners goes into the sale's header record, so the header is in edit before the
    // keypad opens and is posted after it closes. The course above needed neither step and was in
    // the database straight after confirmation.
    header.edit();
    auto diners = keypad('N');
    EXPECT_EQ(diners->Label1->text(), "NUM.COMENSALES");
    EXPECT_EQ(diners->Edit1->text(), "1");
    diners->Edit1->setText("x");
    diners->SpeedButtonEntrarClick();
    EXPECT_TRUE(red(*diners));
    press(*diners, "4");
    diners->SpeedButtonEntrarClick();
    EXPECT_FALSE(diners->isVisible());
    header.post();
    EXPECT_EQ(saleField(saleId(), "comensales"), "4");
}

TEST_F(KeypadOnSale, NegativeOrBrokenDinersAndCoursesAreRefusedNamingTheField) {
    Dataset& header = *ModHotel->ventadirecta;
    ASSERT_TRUE(header.locate("id_venta", saleId()));
    struct Case {
        QChar mode;
        const char* typed;
        // A case with a null text is one that must be accepted, and it must also raise no message
        // at all. The texts expected for refusals include the keypad's own heading, so the user
        // can tell which field is meant.
        const char* said; // nullptr: taken
    } cases[] = {
        {'N', "-3", "«NUM.COMENSALES» no puede ser negativo."},
        {'N', "2,5", "«NUM.COMENSALES» lleva un número entero"},
        {'N', "tres", "«NUM.COMENSALES» no es un número: «tres»."},
        {'N', "1.23.4", "«NUM.COMENSALES» no es un número"},
        {'N', "6", nullptr},
        {'O', "-1", "«ORDEN DE COCINA» no puede ser negativo."},
        {'O', "3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs_->seen.clear();
        // Entering edit only from Browse lets the 'N' cases follow one another whether or not the
        // cancel of the previous one ended the header's edit.
        if (c.mode == 'N' && header.state() == Dataset::State::Browse) header.edit();
        auto k = keypad(c.mode);
        k->Edit1->setText(c.typed);
        k->SpeedButtonEntrarClick();
        if (c.said) {
            EXPECT_TRUE(k->isVisible());
            EXPECT_TRUE(red(*k));
            EXPECT_TRUE(dialogs_->saw(c.said)) << dialogs_->texts().join("|").toStdString();
            k->SpeedButtonBorrarClick();
        } else {
            EXPECT_FALSE(k->isVisible());
            EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join("|").toStdString();
        }
    }
    // The header is posted only after the 'O' cases, so this also checks that storing a course on
    // the same sale does not lose the 6 diners entered before it.
    header.post();
    EXPECT_EQ(saleField(saleId(), "comensales"), "6");
    EXPECT_EQ(shopScalar("select bloque_cocina from ventadir_comg where id_venta = ?", {saleId()}).toInt(),
              3);
}

TEST_F(KeypadOnSale, OnlyAWaitersRightCodeLeavesTheWaiterPrompt) {
    auto k = keypad('C');
    EXPECT_EQ(k->Label1->text(), "CONTRASEÑA EMPLEADO");
    EXPECT_EQ(k->Edit1->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(k->touchkeyboard->isVisible());
    // "24" is the start of the valid code 2468, so the beginning of a code must not be enough. The
    // empty text must not match a waiter either.
    for (const char* wrong : {"9999", "", "24"}) {
        k->Edit1->setText(wrong);
        k->SpeedButtonEntrarClick();
        EXPECT_TRUE(k->isVisible()) << wrong;
        EXPECT_FALSE(screen->sale.camareroaceptado) << wrong;
    }
    EXPECT_TRUE(dialogs_->saw("Contraseña Incorrecta / Wrong Password"));
    EXPECT_EQ(screen->sale.idCamarero(), 3);
    // Neither CANCELAR, Esc nor the close box leaves it.
    k->SpeedButtonBorrarClick();
    k->reject();
    k->close();
    QTest::keyClick(k.get(), Qt::Key_Escape);
    EXPECT_TRUE(k->isVisible());
    // The last text set was the refused "24". These keys log in only if that text is no longer in
    // front of them.
    press(*k, "2468");
    k->SpeedButtonEntrarClick();
    EXPECT_FALSE(k->isVisible());
    EXPECT_TRUE(screen->sale.camareroaceptado);
    EXPECT_EQ(screen->sale.idCamarero(), 4);
    // The change of waiter has to reach the sale, the label on the screen and the global
    // nombrecamarero together.
    EXPECT_EQ(screen->sale.camarero(), "Luis");
    EXPECT_EQ(screen->Label11->text(), "Luis");
    EXPECT_EQ(nombrecamarero, "Luis");
}

// A digest an older installation made without the installation key still logs in,
// once, and is replaced by the keyed one.
TEST_F(KeypadOnSale, AnOlderUnkeyedDigestLogsInOnceAndIsReplaced) {
    const QString older = "a2id:+61YFcayNl8V9+Fi+4EicDmmcgdqR0YgBwSftHq9XFg="; // the code 5555
    shopExec("insert into camareros (id_camarero, nombre, activo, clavecamarero) values (5, 'Eva', 'S', ?)",
             {older});
    // The row was inserted by SQL, behind this dataset, so the dataset is closed rather than left
    // with the rows it had loaded.
    ModHotel->Camareros->close();
    auto k = keypad('C');
    // A code one digit off is tried first, so the login that follows cannot be put down to the
    // older form being accepted for any input.
    press(*k, "5556");
    k->SpeedButtonEntrarClick();
    EXPECT_TRUE(k->isVisible());
    k->Edit1->clear();
    press(*k, "5555");
    k->SpeedButtonEntrarClick();
    EXPECT_FALSE(k->isVisible());
    EXPECT_EQ(screen->sale.idCamarero(), 5);
    // This comparison relies on digest() giving the same text each time for the same code.
    EXPECT_EQ(shopScalar("select clavecamarero from camareros where id_camarero = 5").toString(),
              employeecode::digest("5555"));
}

TEST_F(KeypadOnSale, ARoomChargeFindsTheGuestStayingInTheRoom) {
    // Of three stays in room 101 one is checked out. Of the two still checked in, the one ending
    // on 5 January comes before the one ending on the 2nd, so 22222222B is expected.
    shopExec("insert into cardex (id_habitacion, dni, fecha_fin, check_out) values "
             "('101', '11111111A', '2030-01-01', 'S'), ('101', '22222222B', '2030-01-05', 'N'), "
             "('101', '33333333C', '2030-01-02', 'N')");
    QStringList shown;
    // Records which guest would be shown and opens no window. The hook is static and refers to the
    // local list, so it has to be cleared before this test returns.
    TFrmTeclado::windows.showCustomer = [&shown](const QString& dni) -> QWidget* {
        shown << dni;
        return nullptr;
    };
    // Unknown rooms, and a text that is no room, find nobody.
    for (const char* room : {"999", "101' or '1'='1"}) {
        dialogs_->seen.clear();
        auto k = keypad('E');
        k->Edit1->setText(room);
        k->SpeedButtonEntrarClick();
        EXPECT_TRUE(k->isVisible()) << room;
        EXPECT_TRUE(dialogs_->saw("No hay ningún huésped alojado en esa habitación.")) << room;
        k->SpeedButtonBorrarClick();
        EXPECT_FALSE(screen->sale.aceptado);
    }
    EXPECT_TRUE(shown.isEmpty());
    auto k = keypad('E');
    EXPECT_EQ(k->Label1->text(), "NUM. HABITACION");
    k->SpeedButtonEntrarClick(); // nothing typed: nothing happens
    EXPECT_TRUE(k->isVisible());
    // Enters the room through the on-screen keyboard's handler, a different path from the digit
    // buttons.
    for (QChar c : QString("101"))
        k->touchkeyboardKey(c);
    // Answering No keeps the keypad open with the room still in it, so the next confirmation looks
    // the guest up again. That is why the same guest is recorded twice.
    dialogs_->button(QMessageBox::No);
    k->SpeedButtonEntrarClick();
    EXPECT_TRUE(k->isVisible());
    dialogs_->button(QMessageBox::Yes);
    k->SpeedButtonEntrarClick();
    EXPECT_FALSE(k->isVisible());
    EXPECT_EQ(shown, (QStringList{"22222222B", "22222222B"})); // the newest stay still checked in
    EXPECT_TRUE(dialogs_->saw("¿El Cliente Seleccionado es Correcto?"));
    EXPECT_EQ(dialogs_->seen.last().caption, "Cargos");
    EXPECT_EQ(screen->sale.habitacion, "101");
    EXPECT_EQ(screen->sale.modopago, "1");
    TFrmTeclado::windows = {};

    // Both flags are set beforehand so that finding them false afterwards proves the cancel
    // cleared them.
    screen->sale.setCargoHabitacion(true);
    screen->sale.aceptado = true;
    auto cancelled = keypad('E');
    cancelled->SpeedButtonBorrarClick();
    EXPECT_FALSE(cancelled->isVisible());
    EXPECT_FALSE(screen->sale.aceptado);
    EXPECT_FALSE(screen->sale.cargoHabitacion());
}

// The modes of the till, the invoices and the login, and the devices.
class KeypadAtTill : public TillTest {
  protected:
    // The parent is optional: the withdrawal test passes the till administration window, and the
    // others open the keypad without one.
    std::unique_ptr<TFrmTeclado> keypad(QChar mode, QWidget* parent = nullptr) {
        modoteclado = mode;
        auto k = std::make_unique<TFrmTeclado>(parent);
        k->show();
        return k;
    }
};

TEST_F(KeypadAtTill, AWithdrawalIsTakenInCashFromTheAdministeredTill) {
    // Puts 100 into till 1, so the balances below run 100 - 30 = 70, 70 - 20 = 50 and 50 - 5.5 =
    // 44.5. The empty amount in the last case leaves 44.5.
    TFrmFunciones::InsertaPagoCobro('E', "venta", QDate::currentDate(), QTime::currentTime(), 100, 0, "1", "",
                                    "1", "1", "1");
    struct Case {
        const char* setup; // how the methods are named
        const char* keys;
        bool written;
        const char* method;
        double saldo;
    } cases[] = {
        {"", "30", true, "1", 70},
        // The method named "Contado" is cash, whatever its number.
        {"update modo_pago set modo_pago = 'Efectivo' where id_modo_pago = '1'; "
         "insert into modo_pago (id_modo_pago, modo_pago, activo) values ('4', 'Contado', 'Y')",
         "20", true, "4", 50},
        // No method of that name: "1", not the first method there is.
        {"delete from modo_pago where id_modo_pago in ('1', '4')", "5,5", true, "1", 44.5},
        {"", "", false, "", 44.5},
    };
    TFrmAdminCajas admin;
    admin.idcaja = "1";
    for (const Case& c : cases) {
        // A setup may hold several statements; they are split at "; " and run one by one. Their
        // effects stay for the later cases, so the order of the cases matters.
        for (const QString& sql : QString(c.setup).split("; ", Qt::SkipEmptyParts))
            shopExec(sql);
        dialogs_->seen.clear();
        auto k = keypad('D', &admin);
        k->llamador = "admincajas";
        EXPECT_EQ(k->Label1->text(), "IMPORTE");
        press(*k, c.keys);
        k->SpeedButtonEntrarClick();
        EXPECT_FALSE(k->isVisible()) << c.keys; // closes either way
        EXPECT_TRUE(
            dialogs_->saw(c.written ? "La extracción se ha registrado correctamente." : "Importe no válido"))
            << c.keys;
        QList<Row> r = movements("tipo = 'S'");
        EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), c.saldo) << c.keys;
        if (c.written) {
            ASSERT_FALSE(r.isEmpty());
            EXPECT_EQ(r.last().modoPago, c.method) << c.keys;
            EXPECT_DOUBLE_EQ(r.last().saldo, c.saldo);
        }
    }
    // Four confirmations but three withdrawals: the invalid amount must not leave a movement
    // behind.
    EXPECT_EQ(movements("tipo = 'S'").size(), 3);
}

TEST_F(KeypadAtTill, AnInvoicesPaymentMethodIsChosenByItsButton) {
    auto k = keypad('H');
    EXPECT_FALSE(k->Edit1->isVisible());
    EXPECT_TRUE(k->Panelmodopago->isVisible());
    QStringList captions;
    for (TBotonFormasPago* b : k->botonesModoPago)
        captions << b->text();
    EXPECT_EQ(captions, (QStringList{"Contado", "Tarjeta", "Vale"}));
    // Before any choice the invoice already has the default method.
    EXPECT_EQ(k->modopago, "1");
    EXPECT_TRUE(k->botonesModoPago[0]->isChecked());
    // Escape, reject() and the cancel button all leave this mode open, so an invoice cannot leave
    // it without a method.
    QTest::keyClick(k.get(), Qt::Key_Escape);
    k->reject();
    k->SpeedButtonBorrarClick();
    EXPECT_TRUE(k->isVisible());
    // One click both chooses and closes with Accepted, with no separate confirmation. The second
    // button gives method "2".
    QTest::mouseClick(k->botonesModoPago[1], Qt::LeftButton);
    EXPECT_FALSE(k->isVisible());
    EXPECT_EQ(k->modopago, "2");
    EXPECT_EQ(k->result(), QDialog::Accepted);

    // In the other modes the default method is still known (a room charge takes it).
    auto other = keypad('E');
    EXPECT_EQ(other->LabelModoPago->text(), "1");
    EXPECT_FALSE(other->Panelmodopago->isVisible());
}

TEST_F(KeypadAtTill, AWaitersCodeWithoutTheSalesScreenSetsTheEmployeeAndTheirButtons) {
    // A row here takes a button away from that employee. After employee 2 logs in, button 22 is
    // disabled, while button 11 stays enabled because its row belongs to employee 1.
    shopExec("insert into camarero_priv values (2, '22'), (1, '11')");
    config().WriteString("CONFIGURACION", "idcambioempleado", "S");
    auto k = keypad('C');
    press(*k, "5678");
    k->SpeedButtonEntrarClick();
    EXPECT_FALSE(k->isVisible());
    EXPECT_EQ(padre->idcamarero, 2);
    EXPECT_EQ(nombrecamarero, "Luis");
    EXPECT_FALSE(padre->buttonByTag(22)->isEnabled());
    EXPECT_TRUE(padre->buttonByTag(11)->isEnabled());
}

TEST_F(KeypadAtTill, WithoutPaymentMethodsTheKeypadSaysSoAndStillHidesTheCode) {
    shopExec("delete from modo_pago");
    auto k = keypad('U');
    EXPECT_TRUE(dialogs_->saw("Error"));
    // The missing payment methods are reported while the dialog is being prepared. That must not
    // cut the preparation short, or the code would be shown in clear while it is typed.
    EXPECT_EQ(k->Edit1->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(loginvalido);
    EXPECT_TRUE(k->botonesModoPago.isEmpty());
    press(*k, "1234");
    k->SpeedButtonEntrarClick();
    EXPECT_TRUE(loginvalido);
    EXPECT_EQ(padre->idcamarero, 1);
}

TEST_F(KeypadAtTill, TheCashRecyclerShowsWhatWasGivenOnlyWhileTheKeypadIsOpen) {
    config().WriteString("CONFIGURACION", "cashguard", "S");
    auto k = keypad('Q');
    EXPECT_TRUE(padre->cashguardactivo);
    k->Edit1->setText("12.5");
    // The amount arrives in hundredths: 2000 is shown as 20, and with 12.5 to pay the change is 20
    // - 12.5 = 7.5.
    cashguardStatus(2000);
    EXPECT_EQ(k->Edit2->text(), "20");
    EXPECT_EQ(k->Edit3->text(), "7.5");
    k->SpeedButtonEntrarClick();
    EXPECT_FALSE(padre->cashguardactivo);
    // Emptied so that a later status reaching the closed keypad would be noticed.
    k->Edit2->clear();
    cashguardStatus(5000);
    EXPECT_EQ(k->Edit2->text(), "");
    // The dialog is now destroyed, not just hidden, so the next status must not go through a
    // pointer to it.
    k.reset();
    cashguardStatus(5000); // no keypad: nothing to write into
}

// The proximity-card reader on one end of a pseudo-terminal pair made by socat.
class KeypadCardReader : public KeypadAtTill {
  protected:
    // The device folder is registered and the port name stored before a keypad is built, since
    // opening the keypad is what opens the reader. The port name exists only once the pair has
    // started.
    void SetUp() override {
        KeypadAtTill::SetUp();
        const QString dir = tmp_->filePath("dev");
        QDir().mkpath(dir);
        TFrmFunciones::setExtraDeviceFolder(dir);
        QString why;
        ASSERT_TRUE(card_.start(dir, &why)) << why.toStdString();
        config().WriteString("CONFIGURACION", "proximidad", "S");
        config().WriteString("CONFIGURACION", "puertoproximidad", card_.device());
    }
    // The reader is closed first, while its device still exists, and the base fixture's cleanup
    // comes last.
    void TearDown() override {
        workstation::closeCardReader();
        TFrmFunciones::setExtraDeviceFolder({});
        KeypadAtTill::TearDown();
    }
    // A card passed over the reader, read by the time this returns.
    bool swipe(const QByteArray& code) {
        // Sending only writes to the far end. The wait, in steps of up to 10 ms, lasts until the
        // bytes can be read, because the timer handler called next by the test uses only what has
        // already arrived. False means nothing came in time.
        card_.send(code);
        return eventually([] {
            return workstation::cardReader().bytesAvailable() > 0 ||
                   workstation::cardReader().waitForReadyRead(10);
        });
    }
    PtyPair card_;
};

TEST_F(KeypadCardReader, ACardGivesTheCodeOfTheLoginAndOfTheWaiter) {
    for (QChar mode : {QChar('U'), QChar('C')}) {
        auto k = keypad(mode);
        ASSERT_TRUE(workstation::cardReader().isOpen()) << QString(mode).toStdString();
        EXPECT_TRUE(k->Timer1->isActive());
        // The handler is called directly, so the test does not depend on the timer's interval.
        k->Timer1Timer(); // nothing read yet: nothing happens
        EXPECT_TRUE(k->isVisible());
        dialogs_->seen.clear();
        ASSERT_TRUE(swipe("0000\r\n"));
        k->Timer1Timer();
        EXPECT_TRUE(k->isVisible());
        EXPECT_TRUE(dialogs_->saw("Contraseña Incorrecta / Wrong Password"));
        ASSERT_TRUE(swipe("5678\r\n"));
        k->Timer1Timer();
        EXPECT_FALSE(k->isVisible()) << QString(mode).toStdString();
        EXPECT_EQ(padre->idcamarero, 2);
        // Closed, the keypad lets go of the reader.
        EXPECT_FALSE(k->Timer1->isActive());
        EXPECT_FALSE(workstation::cardReader().isOpen());
        // Back to employee 1, so that finding 2 after the second mode proves that its own card did
        // the login.
        padre->idcamarero = 1;
    }
    // Other modes never read cards.
    auto q = keypad('Q');
    EXPECT_FALSE(workstation::cardReader().isOpen());
    EXPECT_FALSE(q->Timer1->isActive());
}
