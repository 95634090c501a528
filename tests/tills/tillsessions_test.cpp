/*
 * Drives the tills window, and the session functions beneath it, against a test database and then
 * reads the stored rows back. A till session is one row in apcajas, and its movements are rows in
 * pagoscobros, each carrying the running balance. Opening and closing each add a marker row of
 * amount 0 that records the balance at that moment. Most tests plant sessions and movements
 * directly, build the window, click through its handlers with scripted dialog answers, then
 * compare the tables with the labels and panels. Movements planted after the window is built stand
 * for other workstations.
 */
#include "core/labellist.h"
#include "core/regconfig.h"
#include "db/dberror.h"
#include "sales/unitteclado.h"
#include "tests/tills/tillfixture.h"
#include "tills/tillsessions.h"
#include "tills/unitadmincajas.h"
#include "tills/unitcajas.h"
#include "widgets/touchbutton.h"

#include <QLocale>
#include <cmath>
#include <memory>

namespace {

// The two markers share type V, so the description tells them apart. Both texts are compared
// exactly, including the comma that ends the closing one.
const QString openingMarker = "------------------";
const QString closingMarker = "-------------,";

// Formats with the default locale at the moment of the call, as the labels are expected to. A test
// that changes the locale therefore has to do so before building the window it compares with.
QString money(double v) {
    return QLocale().toString(v, 'f', 2);
}

} // namespace

// Holds the one tills window of a test. Tests use the raw pointer from admin(), while ownership
// stays with the fixture.
class TillSessions : public TillTest {
  protected:
    // The window goes first, while the main window and the databases still exist. The closing
    // report is a static hook and a test may leave in it a lambda that refers to its own locals,
    // so it is emptied before the next test.
    void TearDown() override {
        window.reset();
        TFrmAdminCajas::closingReport = {};
        TillTest::TearDown();
    }
    // Each call builds a fresh window from the current database state and then destroys the
    // previous one, so a pointer from an earlier call is dead afterwards.
    TFrmAdminCajas* admin() {
        window = std::make_unique<TFrmAdminCajas>();
        return window.get();
    }
    void select(const QString& name) {
        auto items = window->ListBoxCajas->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        window->ListBoxCajas->setCurrentItem(items[0]);
    }
    // The answer has to be set before the click, because the question is asked and answered inside
    // the handler. It acts on the window made by the latest admin() call.
    void closeWithYes() {
        dialogs_->button(QMessageBox::Yes);
        window->BtnCerrarCajaClick();
    }
    std::unique_ptr<TFrmAdminCajas> window;
};

// The opening has to write two rows that agree: the session with its initial float, and a marker
// in the movements with the same balance and time.
TEST_F(TillSessions, OpeningWritesTheSessionRowAndAMarkerThatStartsFromTheKeptBalance) {
    // The previous session ended with 125.40 in the till, which the closing kept for this opening.
    addSession(7, 1, "N");
    // The helper in the fixture computes the balance through DameSaldo, so this row ends with 0 +
    // 125.40, the figure the opening must pick up.
    move(1, 'E', 125.40, 7);
    TFrmAdminCajas* w = admin();
    ASSERT_EQ(w->idcaja, "1");
    EXPECT_FALSE(w->PanelAbrirCaja->isHidden());
    EXPECT_TRUE(w->PanelCerrarCaja->isHidden());

    w->BtnAbrirCajaClick();

    // The new session is expected to take the number after the highest one, 7 + 1 = 8.
    auto s = row("select * from apcajas where id_apcajas = 8");
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(s["id_caja"].toInt(), 1);
    EXPECT_EQ(s["id_camarero"].toString(), ""); // the user of a user login, which there is not
    // The date comes from the main window's server date, which the fixture sets, not from the
    // machine's clock.
    EXPECT_EQ(s["fecha_apertura"].toDate(), day);
    EXPECT_FALSE(s["hora_apertura"].isNull());
    EXPECT_DOUBLE_EQ(s["cambio_inicial"].toDouble(), 125.40);
    EXPECT_EQ(s["abierta"].toString(), "S");

    auto m = row("select * from pagoscobros where id_apcajas = 8");
    EXPECT_EQ(m["tipo"].toString(), "V");
    EXPECT_EQ(m["descripcion"].toString(), openingMarker);
    // A marker moves no money. Its amount is 0 and only its balance carries the float forward.
    EXPECT_EQ(m["importe"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(m["saldo"].toDouble(), 125.40);
    EXPECT_EQ(m["id_modo_pago"].toString(), "1");
    // The marker names the logged-in employee, Ana, although the session row above leaves its
    // employee empty.
    EXPECT_EQ(m["id_camarero"].toString(), "3");
    EXPECT_EQ(m["id_caja"].toInt(), 1);
    EXPECT_EQ(m["fecha"].toDate(), day);
    // Both rows must carry one and the same time, so the clock cannot be read separately for each.
    EXPECT_EQ(m["hora"].toTime(), s["hora_apertura"].toTime());
    EXPECT_EQ(m["documento"].toString(), "");
    EXPECT_TRUE(m["tipo_doc"].isNull());
    EXPECT_TRUE(m["id_tiquet"].isNull());
    EXPECT_TRUE(m["id_factura"].isNull());

    EXPECT_EQ(w->LabelEstado->text(), "Abierta");
    EXPECT_TRUE(w->PanelAbrirCaja->isHidden());
    EXPECT_FALSE(w->PanelCerrarCaja->isHidden());
    EXPECT_EQ(w->LabelSaldo->text(), money(125.40));
    EXPECT_TRUE(tillHasOpenSession("1"));

    // The first payment builds on the float the opening started from.
    move(1, 'E', 10, 8);
    // Asking for the balance after an amount of 0 simply reads the current one: 125.40 + 10 =
    // 135.40.
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), 135.40);
}

// Covers the choice of payment method for both markers. In the last case no method is called
// Contado, so the lowest id, 2, is taken even though 3 is inserted before it.
TEST_F(TillSessions, MarkersTakeTheMethodNamedContadoElseTheFirst) {
    const struct {
        const char* methods;
        const char* expected;
    } cases[] = {
        {"('1', 'Tarjeta'), ('2', 'Contado')", "2"},
        {"('1', 'Tarjeta'), ('2', 'contado')", "1"}, // the name as written, not another case
        {"('3', 'Visa'), ('2', 'Tarjeta')", "2"},
    };
    int session = 0;
    for (const auto& c : cases) {
        shopExec("delete from modo_pago");
        shopExec(QString("insert into modo_pago (id_modo_pago, modo_pago) values %1").arg(c.methods));
        // Every pass closes what it opens. A session left open would make the next opening report
        // AlreadyOpen instead of starting a new one.
        auto opened = tillsessions::openSession(1, tillsessions::Stamp::now());
        auto closed = tillsessions::closeSession(1, tillsessions::Stamp::now());
        ASSERT_EQ(closed.idApcajas, opened.idApcajas);
        // The tables start without sessions, so the three passes get the numbers 1, 2 and 3.
        EXPECT_EQ(opened.idApcajas, ++session);
        for (const QString& d : {openingMarker, closingMarker})
            EXPECT_EQ(row("select id_modo_pago from pagoscobros where id_apcajas = ? and descripcion = ?",
                          {session, d})["id_modo_pago"]
                          .toString(),
                      c.expected)
                << c.methods << " " << d.toStdString();
    }
}

// A session's movements are those recorded under it, whatever their date. The rows here fall on
// both sides of midnight, one in the opening second, and another till's 900 must stay out.
TEST_F(TillSessions, ASessionPastMidnightClosesWithEveryOneOfItsMovements) {
    const QDate next = day.addDays(1);
    addSession(1, 1, "S", day, QTime(20, 0));
    move(1, 'V', 0, 1, day, QTime(20, 0));
    move(1, 'E', 50, 1, day, QTime(20, 0)); // at the very second of the opening
    move(1, 'E', 20, 1, next, QTime(0, 30));
    move(1, 'E', -5, 1, next, QTime(1, 10)); // cash paid out
    move(2, 'E', 900, 99);                   // another till
    TFrmAdminCajas* w = admin();
    // 50 + 20 - 5 = 65. The payment out is an entry with a negative amount, so it lowers the
    // entries instead of counting as a withdrawal.
    EXPECT_EQ(w->LabelSaldo->text(), money(65));
    // A withdrawal is dated by the machine's clock, not by the server date the test sets. A
    // closing that picked rows by a range of dates would miss it.
    ASSERT_TRUE(w->ExtraerSaldo(30)); // 30 taken out of the till
    // Moves the program's date on, which is what makes the closing carry the next day.
    padre->fechaservidor = QDateTime(next, QTime(0, 0));
    // The withdrawal has shown a message of its own. Clearing it makes the closing question the
    // first entry.
    dialogs_->seen.clear();

    closeWithYes();

    EXPECT_EQ(dialogs_->seen[0].text, "Confirme que desea cerrar la caja.");
    auto s = row("select * from apcajas where id_apcajas = 1");
    EXPECT_EQ(s["abierta"].toString(), "N");
    EXPECT_DOUBLE_EQ(s["cambio_finalreal"].toDouble(), 35); // 0 + 50 + 20 - 5 - 30
    EXPECT_DOUBLE_EQ(s["cambio_final"].toDouble(), 35);
    EXPECT_EQ(s["fecha_cierre"].toDate(), next);
    EXPECT_FALSE(s["hora_cierre"].isNull());
    // The closing marker must be the last row written for the session, hence the highest id.
    auto m = row("select * from pagoscobros where id_apcajas = 1 order by id_pagoscobros desc limit 1");
    EXPECT_EQ(m["tipo"].toString(), "V");
    EXPECT_EQ(m["descripcion"].toString(), closingMarker);
    EXPECT_EQ(m["importe"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(m["saldo"].toDouble(), 35);
    EXPECT_EQ(m["id_camarero"].toString(), "3");
    EXPECT_EQ(m["fecha"].toDate(), next);
    EXPECT_EQ(m["hora"].toTime(), s["hora_cierre"].toTime());

    EXPECT_EQ(w->LabelEstado->text(), "Cerrada");
    EXPECT_TRUE(w->Panel1->isHidden());
    EXPECT_TRUE(w->PanelCerrarCaja->isHidden());
    EXPECT_FALSE(w->PanelAbrirCaja->isHidden());
    EXPECT_FALSE(tillHasOpenSession("1"));
}

// The totals shown when the window was built may be stale by the time of the closing, so closing
// has to read the movements again.
TEST_F(TillSessions, TheClosingCountsWhatOtherWorkstationsRecordedAfterTheTillWasShown) {
    addSession(4, 1, "S");
    move(1, 'V', 0, 4);
    move(1, 'E', 12.5, 4);
    TFrmAdminCajas* w = admin();
    EXPECT_DOUBLE_EQ(w->TotEntradas, 12.5);
    // Another workstation's sale and withdrawal, while this window stands open.
    move(1, 'E', 7.25, 4);
    // Type S takes a positive amount and lowers the balance: 12.5 + 7.25 - 4 = 15.75.
    move(1, 'S', 4, 4);

    closeWithYes();

    auto s = row("select * from apcajas where id_apcajas = 4");
    EXPECT_DOUBLE_EQ(s["cambio_finalreal"].toDouble(), 15.75);
    EXPECT_DOUBLE_EQ(s["cambio_final"].toDouble(), 15.75);
    // The window's own totals are refreshed too: entries 12.5 + 7.25 = 19.75, with the withdrawal
    // of 4 kept apart.
    EXPECT_DOUBLE_EQ(w->TotEntradas, 19.75);
    EXPECT_DOUBLE_EQ(w->TotSalidas, 4);
}

// The scratch table is shared with label lists, so replacing the totals row must not touch rows of
// another kind, whether from this workstation or from another.
TEST_F(TillSessions, TheShownTillsTotalsAreKeptInTheScratchTable) {
    addSession(2, 1, "S");
    move(1, 'V', 0, 2);
    move(1, 'E', 30, 2, day, QTime(12, 0), "1");
    move(1, 'E', 12.5, 2, day, QTime(12, 5), "2");
    move(1, 'S', 10, 2);
    // A label list of this workstation and one of another share the table: both stay.
    shopExec("insert into auxiliar (id, campo1, puesto) values (1, 'label', ?), (2, 'label', 'OTRA')",
             {labellist::workstation()});
    TFrmAdminCajas* w = admin();
    EXPECT_DOUBLE_EQ(w->TotEntradas, 42.5);
    EXPECT_DOUBLE_EQ(w->TotSalidas, 10);
    // Only the entry paid with method 1 counts here. The 12.5 paid with method 2 appears in the
    // total entries alone.
    EXPECT_DOUBLE_EQ(w->TotEntradasContado, 30);
    w->EntradasSAlidasCaja("1"); // shown again: the totals row is replaced, not added
    // Two label rows plus a single totals row. Adding instead of replacing would give 4.
    EXPECT_EQ(count("auxiliar"), 3);
    EXPECT_EQ(shopScalar("select count(*) from auxiliar where campo1 = 'label'").toInt(), 2);
    // The totals are also left open in a shared dataset, positioned on their one row, for whoever
    // reads them next.
    Dataset& totals = *ModHotel->consulta2;
    EXPECT_EQ(totals.recordCount(), 1);
    ASSERT_TRUE(totals.isOpen());
    EXPECT_EQ(totals.text("TotEntradas"), "42.5");
    EXPECT_EQ(totals.text("TotSalidas"), "10");
    EXPECT_EQ(totals.text("TotEntradasContado"), "30");
}

// The window still offers the opening because it was built before the other workstation opened the
// till. The refusal must therefore come from the database state, not from which panel is visible.
TEST_F(TillSessions, ASecondOpeningOfAnOpenTillIsRefusedAndWritesNothing) {
    TFrmAdminCajas* w = admin(); // shown while the till was still closed
    ASSERT_FALSE(w->PanelAbrirCaja->isHidden());
    auto first = tillsessions::openSession(1, tillsessions::Stamp::now()); // another workstation
    ASSERT_EQ(first.result, tillsessions::Result::Done);
    // Counted after the first opening, so its session and marker belong to the baseline and a
    // further row would show.
    const qlonglong sessions = count("apcajas"), rows = count("pagoscobros");

    w->BtnAbrirCajaClick();

    EXPECT_TRUE(dialogs_->saw("ya está abierto"));
    EXPECT_FALSE(dialogs_->saw("Hubo un error"));
    EXPECT_EQ(count("apcajas"), sessions);
    EXPECT_EQ(count("pagoscobros"), rows);
    EXPECT_EQ(tillsessions::openSession(1, tillsessions::Stamp::now()).result,
              tillsessions::Result::AlreadyOpen);
    EXPECT_EQ(count("apcajas"), sessions);
    // The window now shows the till as it is.
    EXPECT_EQ(w->LabelEstado->text(), "Abierta");
    EXPECT_FALSE(w->PanelCerrarCaja->isHidden());
}

// Session row and marker stand or fall together. Triggers that raise an error make the second of
// the two writes fail, which shows whether the first is undone.
TEST_F(TillSessions, AFailedOpeningOrClosingLeavesNothingWritten) {
    // The marker is refused after the session row was written: neither stays.
    shopExec("create trigger no_rows before insert on pagoscobros for each row "
             "signal sqlstate '45000' set message_text = 'refused'");
    TFrmAdminCajas* w = admin();
    w->BtnAbrirCajaClick();
    EXPECT_TRUE(dialogs_->saw("Hubo un error en la apertura de caja, consulte con su proveedor"));
    // The session row was already inserted when the marker was refused, so a count of 0 means it
    // was rolled back.
    EXPECT_EQ(count("apcajas"), 0);
    EXPECT_EQ(w->LabelEstado->text(), "Cerrada");
    EXPECT_FALSE(w->PanelAbrirCaja->isHidden());
    shopExec("drop trigger no_rows");

    // No payment method to put on the marker.
    shopExec("delete from modo_pago");
    // Without a payment method the marker cannot be written, so the opening has to fail as a whole
    // again.
    w->BtnAbrirCajaClick();
    EXPECT_EQ(count("apcajas"), 0);
    shopExec(
        "insert into modo_pago (id_modo_pago, modo_pago, activo, defecto) values ('1', 'Contado', 'Y', 'Y')");

    // The session is refused its closing figures after the closing marker was written.
    w->BtnAbrirCajaClick();
    ASSERT_EQ(w->LabelEstado->text(), "Abierta");
    // The session is addressed as number 1: the two failed openings must not use up a number.
    move(1, 'E', 20, 1);
    shopExec("create trigger no_close before update on apcajas for each row "
             "signal sqlstate '45000' set message_text = 'refused'");
    dialogs_->button(QMessageBox::Yes);
    // A failed closing lets the database error through to the caller, whereas a failed opening is
    // reported with a message.
    EXPECT_THROW(w->BtnCerrarCajaClick(), DbError);
    // The opening marker and the payment of 20. A third row would be a closing marker left behind
    // by the failed attempt.
    EXPECT_EQ(count("pagoscobros"), 2);
    EXPECT_EQ(row("select abierta from apcajas where id_apcajas = 1")["abierta"].toString(), "S");
    // The closing panel stays for another try.
    EXPECT_FALSE(w->Panel1->isHidden());
    EXPECT_EQ(w->LabelCambioFinal->text(), money(20));
    shopExec("drop trigger no_close");
    // Retries from the closing panel once the trigger is gone. This time the marker stays, taking
    // the rows from 2 to 3.
    w->BtnCerrarCierreClick();
    EXPECT_EQ(
        row("select abierta, cambio_final from apcajas where id_apcajas = 1")["cambio_final"].toDouble(), 20);
    EXPECT_EQ(count("pagoscobros"), 3);
    EXPECT_TRUE(w->Panel1->isHidden());
}

// The window is built once and the language changes afterwards, so the question must take its
// language at the click and not at construction.
TEST_F(TillSessions, AnsweringNoToTheClosingQuestionWritesNothing) {
    const struct {
        const char* idioma;
        const char* question;
    } cases[] = {{"es", "Confirme que desea cerrar la caja."},
                 {"en", "Do you really want to close the point of sale?"}};
    addSession(1, 1, "S");
    move(1, 'V', 0, 1);
    TFrmAdminCajas* w = admin();
    for (const auto& c : cases) {
        padre->idioma = c.idioma;
        dialogs_->seen.clear();
        dialogs_->button(QMessageBox::No);
        w->BtnCerrarCajaClick();
        ASSERT_EQ(dialogs_->seen.size(), 1);
        EXPECT_EQ(dialogs_->seen[0].text, c.question);
        // Just the opening marker planted above.
        EXPECT_EQ(count("pagoscobros"), 1);
        EXPECT_TRUE(tillHasOpenSession("1"));
        EXPECT_TRUE(w->Panel1->isHidden());
    }
}

// Checks a withdrawal made directly and one made through the keypad, which must leave the same
// kind of row and lower the same balance.
TEST_F(TillSessions, AWithdrawalLowersTheBalanceWithItsRow) {
    addSession(3, 1, "S");
    move(1, 'V', 0, 3);
    move(1, 'E', 100, 3);
    TFrmAdminCajas* w = admin();

    ASSERT_TRUE(w->ExtraerSaldo(30));

    EXPECT_TRUE(dialogs_->saw("La extracción se ha registrado correctamente."));
    auto s = row("select * from pagoscobros order by id_pagoscobros desc limit 1");
    EXPECT_EQ(s["tipo"].toString(), "S");
    EXPECT_EQ(s["descripcion"].toString(), "---------");
    // The amount is stored as positive 30. The type S makes it a subtraction, 100 - 30 = 70.
    EXPECT_DOUBLE_EQ(s["importe"].toDouble(), 30);
    EXPECT_DOUBLE_EQ(s["saldo"].toDouble(), 70);
    EXPECT_EQ(s["id_modo_pago"].toString(), "1");
    EXPECT_EQ(s["documento"].toString(), "E");
    EXPECT_EQ(s["tipo_doc"].toString(), "m");
    EXPECT_EQ(s["id_camarero"].toString(), "");
    EXPECT_EQ(s["id_caja"].toInt(), 1);
    EXPECT_EQ(s["id_apcajas"].toInt(), 3);
    EXPECT_EQ(s["fecha"].toDate(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), 70);

    // "Extraer Saldo" asks the amount on the keypad, which records it the same way.
    TFrmTeclado* seen = nullptr;
    // Runs while the keypad is open and plays the user's part. It checks that the keypad knows who
    // called it and offers the full balance, then records 20 itself instead of typing.
    dialogs_->modal([&](QDialog* d) {
        seen = qobject_cast<TFrmTeclado*>(d);
        EXPECT_EQ(modoteclado, QChar('D'));
        EXPECT_EQ(seen->llamador, "admincajas");
        EXPECT_EQ(seen->Edit1->text(), money(70));
        FrmAdminCajas->ExtraerSaldo(20);
        return QDialog::Accepted;
    });
    w->BtnExtraerSaldoClick();
    // Fails if the dialog never appeared or was not the keypad, in which case the checks inside
    // the handler would have proved nothing.
    ASSERT_TRUE(seen);
    // 70 - 20 = 50 left in the till. The 50 below is a different sum, the two withdrawals 30 + 20.
    EXPECT_EQ(w->LabelCambioFinal->text(), money(50));
    EXPECT_DOUBLE_EQ(w->TotSalidas, 50);
}

TEST_F(TillSessions, AWithdrawalThatIsNotAPositiveAmountOrHasNoOpenSessionWritesNothing) {
    addSession(3, 1, "S");
    move(1, 'V', 0, 3);
    TFrmAdminCajas* w = admin();
    const qlonglong rows = count("pagoscobros");
    // 0.004 is positive but comes to nothing in cents, NaN compares false with every number and so
    // slips past a plain "not above zero" check, and 1e9 is refused as too large.
    for (double amount : {0.0, -5.0, 0.004, std::nan(""), 1e9}) {
        dialogs_->seen.clear();
        EXPECT_FALSE(w->ExtraerSaldo(amount)) << amount;
        EXPECT_TRUE(dialogs_->saw("Importe no válido")) << amount;
    }
    // Ends the session behind the window's back. The amount of 10 is valid, so the next refusal
    // can only come from the session's state.
    shopExec("update apcajas set abierta = 'N'");
    EXPECT_FALSE(w->ExtraerSaldo(10));
    EXPECT_TRUE(dialogs_->saw("no está abierto"));
    EXPECT_EQ(count("pagoscobros"), rows);
}

// The right to print decides whether the balance and the movements are available and whether the
// closing is reported. It does not decide whether the till may be closed, which succeeds for all
// four employees.
TEST_F(TillSessions, TheRightsAreTheLoggedInEmployeesNotTheSharedRowsOne) {
    // Only an explicit Y grants the right. N, the NULL of employee 5 and the unknown employee 77
    // all count as no.
    const struct {
        int employee;
        bool allowed;
    } cases[] = {{3, true}, {4, false}, {5, false}, {77, false}};
    // Makes the report's mail argument true in the check below.
    RegConfig::current().WriteString("CONFIGURACION", "mailcierre", "Y");
    QList<std::tuple<QString, qlonglong, bool>> printed;
    TFrmAdminCajas::closingReport = [&](const QString& caja, qlonglong session, bool mail) {
        printed << std::make_tuple(caja, session, mail);
    };
    Dataset& camareros = *ModHotel->Camareros;
    camareros.open();
    int session = 0;
    for (const auto& c : cases) {
        padre->idcamarero = c.employee;
        // The shared employees stand on someone else, who would decide otherwise.
        ASSERT_TRUE(camareros.locate("id_camarero", c.allowed ? 4 : 3));
        tillsessions::openSession(1, tillsessions::Stamp::now());
        ++session;
        printed.clear();
        TFrmAdminCajas* w = admin();
        EXPECT_EQ(w->BtnMovimientos->isEnabled(), c.allowed) << c.employee;
        EXPECT_EQ(w->LabelSaldo->isHidden(), !c.allowed) << c.employee;
        closeWithYes();
        EXPECT_FALSE(tillHasOpenSession("1"));
        if (c.allowed) {
            ASSERT_EQ(printed.size(), 1);
            EXPECT_EQ(printed[0], std::make_tuple(QString("1"), qlonglong(session), true));
        } else {
            EXPECT_TRUE(printed.isEmpty()) << c.employee;
        }
    }
}

// The tills are listed by id, not by name: Almacen comes third although it is first in the
// alphabet.
TEST_F(TillSessions, TheListShowsEveryTillAndItsStateAndMovesWithinItsEnds) {
    shopExec("insert into cajas (id_caja, nombre) values (3, 'Almacen')");
    addSession(1, 2, "S");
    move(2, 'V', 0, 1);
    move(2, 'E', 8.5, 1);
    TFrmAdminCajas* w = admin();
    EXPECT_EQ(w->LabelCajaTrabajo->text(), "Barra");
    ASSERT_EQ(w->ListBoxCajas->count(), 3);
    EXPECT_EQ(w->ListBoxCajas->item(0)->text(), "Barra");
    EXPECT_EQ(w->ListBoxCajas->item(2)->text(), "Almacen");
    EXPECT_EQ(w->ListBoxCajas->currentRow(), 0);

    // Up on the first till and a second down on the last one must stay where they are. The panels
    // have to follow the state of whichever till is reached.
    const struct {
        void (TFrmAdminCajas::*button)();
        const char* till;
        const char* state;
    } steps[] = {
        {&TFrmAdminCajas::SpeedButtonSubirClick, "1", "Cerrada"},
        {&TFrmAdminCajas::SpeedButtonBajarClick, "2", "Abierta"},
        {&TFrmAdminCajas::SpeedButtonBajarClick, "3", "Cerrada"},
        {&TFrmAdminCajas::SpeedButtonBajarClick, "3", "Cerrada"},
        {&TFrmAdminCajas::SpeedButtonSubirClick, "2", "Abierta"},
    };
    for (const auto& s : steps) {
        (w->*s.button)();
        EXPECT_EQ(w->idcaja, s.till);
        EXPECT_EQ(w->LabelEstado->text(), s.state) << s.till;
        const bool open = QString(s.state) == "Abierta";
        EXPECT_EQ(w->PanelCerrarCaja->isHidden(), !open) << s.till;
        EXPECT_EQ(w->PanelAbrirCaja->isHidden(), open) << s.till;
    }
    EXPECT_EQ(w->LabelSaldo->text(), money(8.5));
}

TEST_F(TillSessions, CancellingTheClosingPanelShowsTheBalanceAgain) {
    addSession(1, 1, "S");
    move(1, 'V', 0, 1);
    move(1, 'E', 40, 1);
    TFrmAdminCajas* w = admin();
    // A failed closing leaves the closing panel up.
    shopExec("create trigger no_close before update on apcajas for each row "
             "signal sqlstate '45000' set message_text = 'refused'");
    dialogs_->button(QMessageBox::Yes);
    EXPECT_THROW(w->BtnCerrarCajaClick(), DbError);
    ASSERT_FALSE(w->Panel1->isHidden());
    // Recorded while the closing panel is up. Cancelling must read the movements again and show 40
    // + 2 = 42, not the 40 from before.
    move(1, 'E', 2, 1);

    w->BtnCancelarClick();

    EXPECT_TRUE(w->Panel1->isHidden());
    EXPECT_EQ(w->LabelSaldo->text(), money(42));
    EXPECT_DOUBLE_EQ(w->TotEntradas, 42);
    EXPECT_TRUE(tillHasOpenSession("1"));
}

TEST_F(TillSessions, AWorkstationWithoutATillIsOfferedTheTillsWindow) {
    RegConfig::current().WriteString("CONFIGURACION", "NombreCaja", "");
    // No comes first on purpose: the tills window is a global and must still be null then, which
    // could not be checked after a Yes had created it.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        dialogs_->seen.clear();
        dialogs_->button(answer);
        TFrmAdminCajas* w = admin();
        ASSERT_EQ(dialogs_->seen.size(), 1);
        EXPECT_EQ(dialogs_->seen[0].caption, "ATENCION");
        EXPECT_EQ(dialogs_->seen[0].text,
                  "Atencion no hay ninguna caja definida como caja de trabajo, no es posible "
                  "abrir/cerrar caja; ¿Deséa definir la caja de trabajo?");
        // The question is asked during construction, before the dialog runs. The window only notes
        // that it is to close, and exec() then returns Rejected.
        EXPECT_TRUE(w->closedAtCreation());
        EXPECT_EQ(w->exec(), QDialog::Rejected);
        EXPECT_EQ(FrmCajas != nullptr, answer == QMessageBox::Yes);
        if (FrmCajas) {
            EXPECT_TRUE(FrmCajas->isVisible());
        }
    }
    // The fixture owns only the sessions window, so the one opened by Yes is deleted here.
    delete FrmCajas;
}

// One open session is enough for a till to count as open. An empty till id counts as closed.
TEST_F(TillSessions, TheStateOfATillIsWhetherItHasAnOpenSession) {
    addSession(1, 1, "S");
    addSession(2, 1, "S");
    addSession(3, 2, "N");
    EXPECT_EQ(EstadoCaja("1"), "Abierta");
    EXPECT_EQ(EstadoCaja("2"), "Cerrada");
    EXPECT_EQ(EstadoCaja(""), "Cerrada");
    EXPECT_TRUE(tillHasOpenSession("1"));
    EXPECT_FALSE(tillHasOpenSession("2"));
    // The newest of two open sessions (left by older data) is the one closed.
    auto closed = tillsessions::closeSession(1, tillsessions::Stamp::now());
    EXPECT_EQ(closed.idApcajas, 2);
    // Session 1 is still open after session 2 was closed, so the till stays open.
    EXPECT_EQ(EstadoCaja("1"), "Abierta");
    EXPECT_EQ(tillsessions::closeSession(2, tillsessions::Stamp::now()).result,
              tillsessions::Result::NotOpen);
}

// The closing says the balance stays in the till: the next opening starts from it,
// less what was taken out, and the running balance goes on from there.
TEST_F(TillSessions, TheNextOpeningStartsFromTheFloatTheClosingKept) {
    TFrmAdminCajas* w = admin();
    w->BtnAbrirCajaClick();
    const int first = shopScalar("select max(id_apcajas) from apcajas").toInt();
    move(1, 'E', 80, first);
    move(1, 'E', -12.5, first);
    // 80 - 12.5 - 30 = 37.5, the float that the rest of the test follows into the next session.
    ASSERT_TRUE(w->ExtraerSaldo(30));
    closeWithYes();
    EXPECT_DOUBLE_EQ(row("select * from apcajas where id_apcajas = ?", {first})["cambio_final"].toDouble(),
                     37.5);

    w = admin();
    w->BtnAbrirCajaClick();
    const int second = shopScalar("select max(id_apcajas) from apcajas").toInt();
    // Without a new session the queries below would read the first one again.
    ASSERT_NE(second, first);
    EXPECT_DOUBLE_EQ(row("select * from apcajas where id_apcajas = ?", {second})["cambio_inicial"].toDouble(),
                     37.5);
    // The second session is not closed yet, so its opening marker is the only row of type V.
    EXPECT_DOUBLE_EQ(
        row("select * from pagoscobros where id_apcajas = ? and tipo = 'V'", {second})["saldo"].toDouble(),
        37.5);
    move(1, 'E', 10, second);
    EXPECT_DOUBLE_EQ(
        row("select * from pagoscobros where id_apcajas = ? and tipo = 'E'", {second})["saldo"].toDouble(),
        47.5);

    w = admin();
    closeWithYes();
    auto s = row("select * from apcajas where id_apcajas = ?", {second});
    // The final figure includes the float, 37.5 + 10, and not just what the session took in.
    EXPECT_DOUBLE_EQ(s["cambio_finalreal"].toDouble(), 47.5);
    EXPECT_DOUBLE_EQ(s["cambio_final"].toDouble(), 47.5);
}

// "Extraer Saldo" offers the whole balance as the workstation shows amounts, group
// separators included; accepting it as offered takes exactly that amount out.
TEST_F(TillSessions, TheWholeBalanceOfferedWithGroupSeparatorsIsTakenAsOffered) {
    // A copy of the current default, put back at the end because the default locale is shared by
    // the whole process.
    const QLocale was;
    for (const char* locale : {"en_US", "es_ES"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(locale));
        // Both tables are emptied so that session 3 can be inserted again and the balance starts
        // from 0 under the second locale.
        shopExec("delete from pagoscobros");
        shopExec("delete from apcajas");
        addSession(3, 1, "S");
        move(1, 'V', 0, 3);
        move(1, 'E', 12500, 3);
        TFrmAdminCajas* w = admin();
        QString offered;
        dialogs_->modal([&](QDialog* d) {
            auto* keypad = qobject_cast<TFrmTeclado*>(d);
            EXPECT_TRUE(keypad);
            // The cast to int is needed because the lambda's return type is deduced, and result()
            // below gives an int.
            if (!keypad) return int(QDialog::Rejected);
            offered = keypad->Edit1->text();
            // Accepts the offered text untouched, so the keypad has to read back "12,500.00" or
            // "12.500,00" by the rules of the locale that wrote it.
            keypad->SpeedButtonEntrarClick();
            return keypad->result();
        });
        w->BtnExtraerSaldoClick();
        EXPECT_EQ(offered, QLocale().toString(12500.0, 'f', 2));
        // Guards the test itself: without a separator in the text, reading it back would prove
        // nothing.
        EXPECT_TRUE(offered.contains(QLocale().groupSeparator()));
        EXPECT_DOUBLE_EQ(shopScalar("select importe from pagoscobros where tipo = 'S'").toDouble(), 12500);
        EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), 0);
    }
    QLocale::setDefault(was);
}
