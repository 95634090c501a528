/*
 * Checks table bookings from the overlap rule up to the planning window that enters, draws,
 * searches, exports and prints them. The fixture adds three tables, book() writes bookings
 * straight into reservahora, and typeBooking() enters them through the window's controls. What is
 * typed goes into the shared dataset ModHotel->ReservaHora, whose state tells whether an entry is
 * still open, and saving stores it only if no other booking of that table overlaps. One test posts
 * from four threads at once, to show that the rule also holds between workstations.
 */
#include "core/desktop.h"
#include "core/unitfunciones_textos.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "dining/dayplanner.h"
#include "dining/reservations.h"
#include "dining/unitplanninghora.h"
#include "printing/unitfunciones_print.h"
#include "tests/dining/diningfixture.h"
#include "widgets/dbnavigator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QToolButton>

class Reservations : public DiningTest {
  protected:
    void SetUp() override {
        DiningTest::SetUp();
        table("01", "01");
        table("02", "01");
        table("03", "02");
    }
    // Inserts directly, without the overlap check, so a test can set up whatever it needs. The 4
    // persons, the note "ventana" and presentado "N" are fixed, and the planner and search tests
    // expect to see them.
    void book(const QString& id, const QString& mesa, const QString& from, const QString& to,
              const QDate& day = QDate::currentDate(), const QString& name = "Pérez") {
        shopExec(
            "insert into reservahora (id_reserva, fecha_ini, fecha_fin, hora_inicio, hora_fin, num_mesa, "
            "personas, anombrede, observaciones, presentado) values (?, ?, ?, ?, ?, ?, 4, ?, 'ventana', 'N')",
            {id, day, day, from, to, mesa, name});
    }
    int count() { return shopScalar("select count(*) from reservahora").toInt(); }
    std::unique_ptr<TFrmPlanningHora> planner() {
        auto w = std::make_unique<TFrmPlanningHora>();
        // The unique_ptr owns the window. Without this, closing the window would delete it and the
        // pointer would delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    static void choose(QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        // Makes a text that is not in the list fail the test, instead of passing -1 on and
        // clearing the box.
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
    // A new booking typed on the data page.
    void typeBooking(TFrmPlanningHora& w, const QString& from, const QString& to, const QString& mesa = "") {
        w.cmbnuevaClick();
        choose(w.DBLookupComboBox1, from);
        w.horaInicioChange();
        choose(w.DBLookupComboBox2, to);
        w.horaFinChange();
        if (!mesa.isEmpty()) {
            w.DBLookupComboBox3->setCurrentIndex(w.DBLookupComboBox3->findData(mesa));
            w.mesaChange();
        }
        w.DBEdit3->setText("García");
        // Setting a text from code does not emit textEdited, so the signal is sent here as if the
        // name had been typed.
        emit w.DBEdit3->textEdited("García");
    }
};

// The results fit one rule: a booking is hit when it starts at or before the new end and ends
// after the new start. The two edges therefore differ: against 20:00-22:00, a new booking from
// 22:00 is free, while one that ends at 20:00 is refused.
TEST_F(Reservations, BookingsOfOneTableOverlapAsTheRuleSays) {
    book("1", "01", "20:00", "22:00");
    struct Case {
        const char *from, *to, *mesa;
        int days;
        bool overlaps;
    } cases[] = {
        {"22:00", "23:00", "01", 0, false}, // the booked one ends when the new one starts
        {"19:00", "20:00", "01", 0, true},  // the booked one starts when the new one ends
        {"20:30", "21:00", "01", 0, true},  // inside
        {"19:00", "23:00", "01", 0, true},  // around
        {"21:00", "23:00", "01", 0, true},  // ends within
        {"18:00", "19:30", "01", 0, false}, // before
        {"20:00", "22:00", "02", 0, false}, // another table
        {"20:00", "22:00", "01", 1, false}, // another day
    };
    for (const Case& c : cases) {
        // The id is empty for a booking that is not stored yet, so there is no row to leave out of
        // the comparison.
        reservations::Booking b{"", QDate::currentDate().addDays(c.days), QTime::fromString(c.from, "HH:mm"),
                                QTime::fromString(c.to, "HH:mm"), c.mesa};
        EXPECT_EQ(reservations::overlaps(shop(), b), c.overlaps) << c.from << "-" << c.to << " " << c.mesa;
    }
    // A booking never overlaps itself when it is changed.
    EXPECT_FALSE(
        reservations::overlaps(shop(), {"1", QDate::currentDate(), QTime(20, 0), QTime(21, 0), "01"}));
    // Table 01 is booked until 22:00 and drops out, while the other two come back as number and
    // description, the form the window's list shows.
    EXPECT_EQ(reservations::freeTables(shop(), {"", QDate::currentDate(), QTime(21, 0), QTime(22, 0), ""}),
              QStringList({"02-Mesa 02", "03-Mesa 03"}));
}

TEST_F(Reservations, ANewBookingTakesTheFirstFreeTableAndADoubleBookingIsNeverStored) {
    book("1", "01", "20:00", "22:00");
    auto w = planner();
    typeBooking(*w, "20:30", "21:30");
    EXPECT_EQ(ModHotel->ReservaHora->text("num_mesa"), "02"); // 01 is taken then
    ASSERT_TRUE(w->GuardarReserva());
    EXPECT_EQ(count(), 2);
    // The new key is not assumed, only that it is not '1'. The final 1 is the result of comparing
    // the two dates, so the booking ends on the day it starts.
    EXPECT_EQ(shopScalar("select concat(num_mesa, ' ', hora_inicio, ' ', hora_fin, ' ', anombrede, ' ', "
                         "fecha_fin = fecha_ini) from reservahora where id_reserva <> '1'")
                  .toString(),
              "02 20:30:00 21:30:00 García 1");

    // Table 01 chosen by hand for 21:00: refused, whatever the user answers, and the free tables offered.
    typeBooking(*w, "21:00", "22:00", "01");
    // Booking 1 holds table 01 until 22:00, and the one just stored holds table 02 until 21:30, so
    // 03 is the only table left to offer.
    EXPECT_FALSE(w->GuardarReserva());
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(dialogs_->saw("No existe disponibilidad para Mesa: seleccionada"));
    EXPECT_TRUE(w->paneldisponibilidad->isVisibleTo(w.get()));
    QStringList offered;
    for (int i = 0; i < w->listalibres->count(); ++i)
        offered << w->listalibres->item(i)->text();
    EXPECT_EQ(offered, QStringList({"03-Mesa 03"}));
    w->cmbcancelarlibresClick();
    // Cancelling the offer closes only the panel. The entry stays open with what was typed and can
    // still be saved on another table.
    EXPECT_EQ(ModHotel->ReservaHora->state(), Dataset::State::Insert);
    EXPECT_EQ(count(), 2);

    // The navigator's save is checked the same way.
    w->DBNavigator1->button(DbNavigator::Post)->click();
    // The button must go through the same check as GuardarReserva(); a plain post of the dataset
    // would have stored the double booking.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(ModHotel->ReservaHora->state(), Dataset::State::Insert);

    // "Seleccionar y Guardar" stores it on the table chosen from the list.
    w->listalibres->setCurrentRow(0);
    // Takes the table from the selected row, which is why a row is set first, and the entry that
    // was refused twice is now stored.
    w->cmbseleccionarClick();
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(shopScalar("select num_mesa from reservahora where hora_inicio = '21:00'").toString(), "03");
    EXPECT_FALSE(w->paneldisponibilidad->isVisibleTo(w.get()));
}

TEST_F(Reservations, AChangedBookingIsCheckedAgainstTheOthersButNotItself) {
    book("1", "01", "20:00", "22:00");
    book("2", "01", "22:00", "23:00");
    auto w = planner();
    w->ModificarReserva("2");
    ASSERT_EQ(ModHotel->ReservaHora->state(), Dataset::State::Edit);
    choose(w->DBLookupComboBox1, "21:00");
    w->horaInicioChange();
    choose(w->DBLookupComboBox2, "23:00");
    w->horaFinChange();
    // Moved to 21:00-23:00, the booking runs into the last hour of booking 1. The refusal must
    // leave the stored row at its old 22:00.
    EXPECT_FALSE(w->GuardarReserva());
    EXPECT_EQ(shopScalar("select hora_inicio from reservahora where id_reserva = '2'").toString(),
              "22:00:00");
    choose(w->DBLookupComboBox1, "22:30");
    w->horaInicioChange();
    choose(w->DBLookupComboBox2, "23:30");
    w->horaFinChange();
    // 22:30-23:30 overlaps only the stored 22:00-23:00 of this same booking, which must not count
    // against it.
    EXPECT_TRUE(w->GuardarReserva());
    EXPECT_EQ(shopScalar("select hora_inicio from reservahora where id_reserva = '2'").toString(),
              "22:30:00");
    // Changing one while another is being edited says so, and leaves the edit alone.
    w->ModificarReserva("1");
    // Booking 1 is already open for editing, so this second request has to be turned down without
    // moving the dataset to booking 2.
    w->ModificarReserva("2");
    EXPECT_TRUE(dialogs_->saw(TextoMensaje("guardarins")));
    EXPECT_EQ(ModHotel->ReservaHora->text("id_reserva"), "1");
    // Closing while editing asks; No keeps the window and the edit.
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(w->FormCloseQuery());
    EXPECT_EQ(ModHotel->ReservaHora->state(), Dataset::State::Edit);
}

// Follows bookings through the planner: each table is a lane, counted from 0, and a booking is a
// block between two half-hour slots. Changing the date, marking an arrival or deleting a booking
// is expected to show in items() straight away, with no separate refresh.
TEST_F(Reservations, ThePlannerDrawsTheDayByTableAndTheArrivalChangesTheColourAtOnce) {
    book("1", "01", "20:00", "22:00");
    book("2", "03", "13:00", "14:30", QDate::currentDate(), "Ruiz");
    book("3", "02", "20:00", "21:00", QDate::currentDate().addDays(1));
    auto w = planner();
    dining::DayPlanner* p = w->Planner1;
    EXPECT_EQ(p->lanes(), QStringList({"01 - Mesa 01", "02 - Mesa 02", "03 - Mesa 03"}));
    ASSERT_EQ(p->items().size(), 2);
    const auto first = p->items()[0];
    EXPECT_EQ(first.lane, 0);
    EXPECT_EQ(first.lines, QStringList({"P:4 - Pérez", "Id:1", "Obs:ventana"}));
    // Half-hour slots 1..48: 20:00 is slot 41, 22:00 slot 45.
    EXPECT_EQ(first.begin, 41);
    EXPECT_EQ(first.end, 45);
    EXPECT_EQ(p->scale(), 18); // 846 / 47
    // The block spans 45 - 41 = 4 slots, so two hours are 4 x 18 = 72 pixels wide.
    EXPECT_EQ(p->itemRect(first).width(), 4 * 18);
    EXPECT_EQ(first.from, QColor(253, 244, 77));
    EXPECT_EQ(p->items()[1].lane, 2);

    // The arrival has to reach both the stored row and the block, whose colour is read again
    // without loading the day anew from the test.
    w->MarcarPresentado("1");
    EXPECT_EQ(shopScalar("select presentado from reservahora where id_reserva = '1'").toString(), "Y");
    EXPECT_EQ(p->items()[0].from, QColor(217, 234, 252));

    // The new date replaces the two bookings of today with the single one of tomorrow.
    w->DateTimePicker1->setDate(QDate::currentDate().addDays(1));
    ASSERT_EQ(p->items().size(), 1);
    EXPECT_EQ(p->items()[0].id, "3");
    w->EliminarReserva("3");
    EXPECT_TRUE(p->items().isEmpty());
    EXPECT_EQ(count(), 2);

    // A double click on the block opens its reservation.
    w->DateTimePicker1->setDate(QDate::currentDate());
    ASSERT_EQ(p->items().size(), 2);
    w->resize(1024, 768);
    w->show();
    // The window must be shown and laid out before the double click, since the click is aimed at
    // coordinates inside the planner.
    QCoreApplication::processEvents();
    QTest::mouseDClick(p, Qt::LeftButton, {}, p->itemRect(p->items()[1]).center());
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabDatos);
    EXPECT_EQ(ModHotel->ReservaHora->text("id_reserva"), "2");
    w->PageControl1->setCurrentWidget(w->TabPlaning);
    // Opens the same booking without the mouse, after going back to the planning page, and the
    // fields must then show its name, table and hour.
    w->AbrirReserva("2");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabDatos);
    EXPECT_EQ(w->DBEdit3->text(), "Ruiz");
    EXPECT_EQ(w->DBLookupComboBox3->currentData().toString(), "03");
    EXPECT_EQ(w->DBLookupComboBox1->currentText(), "13:00");
}

// The window of hours is kept as a visible flag on the rows of hora. Both the planner's axis and
// the lookups follow that flag, so one save changes them together.
TEST_F(Reservations, TheBookableHoursWindowHidesTheHoursOutsideItFromTheAxisAndTheLookups) {
    auto w = planner();
    w->cmbhorariosClick();
    EXPECT_EQ(w->combodesde->currentText(), "00:00");
    EXPECT_EQ(w->combohasta->currentText(), "23:30");
    struct Case {
        const char *from, *to, *message;
    } refused[] = {{"16:00", "13:00", "Las hora de inicio no puede ser igual o mayor que la hora final"},
                   {"13:00", "13:00", "Las hora de inicio no puede ser igual o mayor que la hora final"},
                   {"", "16:00", "Debe seleccionar una hora de inicio valida"},
                   {"13:00", "", "Debe seleccionar una hora final valida"}};
    for (const Case& c : refused) {
        // Emptied for each case, because two of the cases expect the same text and an earlier
        // message would otherwise satisfy the later one.
        dialogs_->seen.clear();
        w->combodesde->setCurrentIndex(w->combodesde->findText(c.from));
        w->combohasta->setCurrentIndex(w->combohasta->findText(c.to));
        w->cmbguardarhorarioClick();
        EXPECT_TRUE(dialogs_->saw(c.message)) << c.from << "-" << c.to;
    }
    // None of the refused ranges may change the flags: all 48 half hours from 00:00 to 23:30 are
    // still visible.
    EXPECT_EQ(shopScalar("select count(*) from hora where visible = 'Y'").toInt(), 48);
    choose(w->combodesde, "13:00");
    choose(w->combohasta, "16:00");
    w->cmbguardarhorarioClick();
    EXPECT_EQ(shopScalar("select min(hora) from hora where visible = 'Y'").toString(), "13:00:00");
    EXPECT_EQ(shopScalar("select max(hora) from hora where visible = 'Y'").toString(), "16:00:00");
    // Both ends are included: 13:00 to 16:00 in half hours gives 7 rows.
    EXPECT_EQ(shopScalar("select count(*) from hora where visible = 'Y'").toInt(), 7);
    EXPECT_EQ(w->Planner1->hours().first(), QTime(13, 0));
    EXPECT_EQ(w->Planner1->hours().last(), QTime(16, 0));
    EXPECT_EQ(w->DBLookupComboBox1->count(), 7);
    EXPECT_EQ(w->DBLookupComboBox1->itemText(0), "13:00");
    // Seven hours leave six steps between the first and the last, so the same width of 846 is
    // divided by 6 and not by 7.
    EXPECT_EQ(w->Planner1->scale(), 141); // 846 / 6
}

TEST_F(Reservations, TheSearchFiltersByIdDatesHoursAndNameAndExportsToCsv) {
    book("1", "01", "20:00", "22:00", QDate::currentDate(), "Pérez");
    book("2", "02", "13:00", "14:00", QDate::currentDate(), "Ruiz 50%");
    book("3", "03", "21:00", "23:00", QDate::currentDate().addDays(3), "Pérez");
    auto w = planner();
    w->PageControl1->setCurrentWidget(w->TabBuscador);
    // At first only the bookings of today are listed. The third is three days ahead and appears
    // once the end date is moved.
    EXPECT_EQ(w->QBuscador->recordCount(), 2);
    EXPECT_EQ(w->Labelresultado->text(),
              "Registros Filtrados: 2  (Doble click para ir a los datos de la reserva)");
    w->fechahasta->setDate(QDate::currentDate().addDays(5));
    EXPECT_EQ(w->QBuscador->recordCount(), 3);
    // The upper hour is compared with the end of a booking: with "22:00", booking 3 is left out
    // because it ends at 23:00, though it starts at 21:00, while booking 1, which ends at 22:00,
    // stays in.
    struct Case {
        const char *id, *name, *from, *to;
        QStringList found;
    } cases[] = {
        {"", "", "Todos", "Todos", {"2", "1", "3"}}, // by date, then hour
        {"", "Pérez", "Todos", "Todos", {"1", "3"}}, {"", "50%", "Todos", "Todos", {"2"}}, // typed literally
        {"", "0%", "Todos", "Todos", {"2"}},         {"3", "", "Todos", "Todos", {"3"}},
        {"", "", "20:00", "Todos", {"1", "3"}},      {"", "", "Todos", "22:00", {"2", "1"}},
        {"", "' or 1=1 -- ", "Todos", "Todos", {}},
    };
    for (const Case& c : cases) {
        w->editid->setText(c.id);
        w->editcliente->setText(c.name);
        choose(w->combohoraini, c.from);
        choose(w->combohorafin, c.to);
        QStringList found;
        // Reads the rows in the order of the list, so the comparison also covers the sorting by
        // date and hour.
        for (int i = 0; i < w->QBuscador->recordCount(); ++i)
            found << w->QBuscador->valueAt(i, "id_reserva").toString();
        EXPECT_EQ(found, c.found) << c.id << "/" << c.name << "/" << c.from << "/" << c.to;
    }
    // Narrows the list to booking 2, which then supplies the observations label, the exported row
    // and the booking deleted at the end.
    w->editcliente->setText("Ruiz");
    choose(w->combohoraini, "Todos");
    choose(w->combohorafin, "Todos");
    w->editid->clear();
    EXPECT_EQ(w->labelobservaciones->text(), "ventana");

    // Exported under a name without extension: ".csv" is added and the file opened.
    QStringList opened;
    // Replaces the opening of files for a moment, so that the test records the path instead of
    // starting a program on the machine.
    desktop::setOpener([&opened](const QUrl& u) {
        opened << u.toLocalFile();
        return true;
    });
    const QString folder = tmp_->path();
    // Registered before the click, because the file dialog blocks inside cmbexportarClick() until
    // it is answered.
    dialogs_->modal([folder](QDialog* d) {
        auto* f = qobject_cast<QFileDialog*>(d);
        EXPECT_NE(f, nullptr);
        if (f) f->selectFile(QDir(folder).filePath("reservas"));
        return int(QDialog::Accepted);
    });
    w->cmbexportarClick();
    // Takes the recorder out again before the list it refers to goes out of scope.
    desktop::setOpener({});
    const QString file = QDir(folder).filePath("reservas.csv");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(opened, QStringList({file}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("Ruiz 50%"));

    // Deletes the current record of the search, which is booking 2 because the name filter still
    // applies.
    w->cmbeliminarClick();
    EXPECT_EQ(shopScalar("select count(*) from reservahora where id_reserva = '2'").toInt(), 0);
}

// Two workstations book the same table for overlapping hours at the same moment.
TEST_F(Reservations, TwoWorkstationsBookingOneTableAtOnceStoreOneBooking) {
    QSemaphore start;
    QMutex lock;
    QList<bool> stored;
    QStringList errors;
    // The body of one workstation. Its connection and record are made inside the thread, because a
    // Qt SQL connection belongs to the thread that created it.
    auto station = [&](int n) {
        try {
            QSqlDatabase database = db::threadConnection(TModHotel::connectionName);
            Dataset r("r", database.connectionName());
            r.setSql("select * from reservahora where id_reserva = ?");
            r.setParams({QString()});
            r.open();
            r.append();
            // Each thread has a key of its own, so the losing bookings must be turned down for the
            // overlap and not for a repeated key.
            r.setValue("id_reserva", QString::number(100 + n));
            r.setValue("fecha_ini", QDate::currentDate());
            r.setValue("fecha_fin", QDate::currentDate());
            r.setValue("hora_inicio", QTime(20, 0));
            // The product is 0 for each n, so the four threads ask for exactly the same hour,
            // 20:00 to 21:00.
            r.setValue("hora_fin", QTime(21, 0 + n * 0));
            r.setValue("num_mesa", "02");
            // Waits with the record already filled in, so that only the post itself competes.
            start.acquire();
            const bool ok = reservations::post(r) == reservations::Posted::Stored;
            // Locked after the post, since holding the mutex during it would make the bookings
            // take turns and hide a race.
            QMutexLocker l(&lock);
            stored << ok;
        } catch (const DbError& e) {
            QMutexLocker l(&lock);
            errors << e.message();
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back(QThread::create(station, n));
        threads.back()->start();
    }
    // Gives one permit to each of the four threads; one that arrives late still finds its own.
    start.release(4);
    QDeadlineTimer deadline(60000);
    for (auto& t : threads)
        ASSERT_TRUE(t->wait(deadline));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // One post wins. The other three must come back with a result other than Stored and without a
    // database error, and the row count below confirms it.
    EXPECT_EQ(stored.count(true), 1);
    EXPECT_EQ(shopScalar("select count(*) from reservahora where num_mesa = '02'").toInt(), 1);
}

TEST_F(Reservations, ThePrintedPlanningListsTheDayTableByTableThroughTheReportRunner) {
    book("1", "01", "20:00", "22:00");
    book("2", "03", "13:00", "14:30", QDate::currentDate(), "Ruiz");
    book("3", "02", "20:00", "21:00", QDate::currentDate().addDays(1), "Mañana");
    auto w = planner();
    // The runner writes the document as a PDF the test reads back instead of printing it.
    const auto real = TFrmFunciones::reportRunner;
    QStringList keys;
    const QString folder = tmp_->path();
    TFrmFunciones::reportRunner = [&](const TFrmFunciones::ReportRun& run) {
        keys << run.key;
        // The run arrives as const, so a copy is redirected to a PDF in the test's folder, while
        // the key is recorded as the window sent it.
        TFrmFunciones::ReportRun pdf = run;
        pdf.pdf = true;
        pdf.file = "planning";
        pdf.folder = folder;
        return real(pdf);
    };
    w->cmbimprimirClick();
    TFrmFunciones::reportRunner = real;
    EXPECT_EQ(keys, QStringList({"PlanningReservas"}));
    QProcess p;
    // The last "-" sends the text to standard output, and "-layout" keeps words of one printed row
    // together, so that "20:00 - 22:00" can be found as one piece.
    p.start("pdftotext", {"-layout", QDir(folder).filePath("planning.pdf"), "-"});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Planning de reservas")) << text.toStdString();
    EXPECT_TRUE(text.contains("01 - Mesa 01"));
    EXPECT_TRUE(text.contains("20:00 - 22:00"));
    EXPECT_TRUE(text.contains("03 - Mesa 03"));
    EXPECT_TRUE(text.contains("Ruiz"));
    // Booking 3 is for tomorrow, so its name must be missing and the printed total must count only
    // the two of today.
    EXPECT_FALSE(text.contains("Mañana"));
    EXPECT_TRUE(text.contains("2 reservas"));
}
