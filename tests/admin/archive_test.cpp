/*
 * Drives the maintenance window through its button handlers against real databases and compares
 * whole tables before and after. The fixture starts the program, loads a small known data set into
 * six tables, and reads each table and its archive twin, whose name ends in 2, as text in key
 * order. A typical test takes a snapshot, archives up to a date, restores, and compares with the
 * snapshot. Failures are provoked by changing the schema or the rows between two clicks, and then
 * both sides must be as they were. Further tests check who may use the console and which windows
 * the system menu opens.
 */
#include "admin/unitbackup.h"
#include "admin/unitmantenimiento.h"
#include "app/unitpadre.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "tests/support/dbfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Keys of each archived table, to read its rows in a fixed order.
const QMap<QString, QString> keys = {
    {"pagoscobros", "id_pagoscobros"},       {"apcajas", "id_apcajas"},
    {"ventadir_comg", "id_venta, id_linea"}, {"ventadirecta", "id_venta"},
    {"tiquet", "serie, id_tiquet"},          {"factura", "serie, id_factura"},
};

// A test starts with the data of loadBase and employee 1 at work. The main window is built in
// SetUp because the tests set its current employee and click its menu.
class ArchiveTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        padre = startProgram();
        ASSERT_NE(padre, nullptr);
        shopExec(
            "insert into camareros (id_camarero, nombre, activo) values (1, 'Ana', 'S'), (2, 'Luis', 'S'), "
            "(3, 'Eva', 'S')");
        // The three employees differ in one privilege row each. The console test relies on
        // employee 1 being let in and on 2 and 3 being turned away.
        shopExec("insert into camarero_priv (id_camarero, priv) values (2, '69'), (3, '60'), (1, '22')");
        padre->idcamarero = 1;
        loadBase();
    }
    void TearDown() override {
        // The main window goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }

    // Two ticket series (F and B), sales and lines behind them, cash movements,
    // till sessions (one still open) and invoices, one a room charge ("H").
    void loadBase() {
        // The fixed ids below can be inserted again since the six tables are emptied first. The
        // archive twins are not touched here, so a test that calls this again must have brought
        // its archived rows back before.
        for (const QString& t : keys.keys())
            shopExec("delete from " + t);
        shopExec(
            "insert into tiquet (serie, id_tiquet, fecha_tiquet) values ('F', 1, '2024-01-10'), "
            "('F', 2, '2024-05-20'), ('F', 3, '2024-07-01'), ('B', 1, '2024-03-01'), ('B', 2, '2024-08-01')");
        shopExec(
            "insert into ventadirecta (id_venta, fecha_venta, cerrada, serie, id_tiquet) values "
            "(1, '2024-01-10', 'S', 'F', 1), (2, '2024-05-20', 'S', 'F', 2), (3, '2024-07-01', 'S', 'F', 3), "
            "(4, '2024-03-01', 'S', 'B', 1), (5, '2024-08-01', 'S', 'B', 2)");
        // Two lines for each of the five sales, ten in all. A cut at 1 June 2024 takes sales 1, 2
        // and 4, so six lines go and four stay.
        for (int s = 1; s <= 5; ++s)
            shopExec(
                "insert into ventadir_comg (id_venta, id_linea, cantidad, precio) values (?, 1, 1, 2.5), "
                "(?, 2, 3, 1.25)",
                {s, s});
        shopExec("insert into pagoscobros (id_pagoscobros, fecha, importe, tipo) values (1, '2024-01-10', 5, "
                 "'E'), "
                 "(2, '2024-05-20', 6, 'E'), (3, '2024-07-01', 7, 'E')");
        // The closing date decides, not the opening one. With a cut at 1 June, session 1 (closed 1
        // February) is old, session 2 stays although it was opened in February, because it closed
        // on 15 June, and session 3 has no closing date at all.
        shopExec("insert into apcajas (id_apcajas, id_caja, fecha_apertura, fecha_cierre, abierta) values "
                 "(1, 1, '2024-01-01', '2024-02-01', 'N'), (2, 1, '2024-02-02', '2024-06-15', 'N'), "
                 "(3, 1, '2024-06-16', null, 'S')");
        // F-2 and R-1 are the delicate rows. F-2 is a room charge and stays despite its early
        // date. R-1 has a null origin, and in SQL a null compared with 'H' is neither equal nor
        // different, so a plain "not equal" condition would leave it behind.
        shopExec("insert into factura (serie, id_factura, fecha_factura, origen) values "
                 "('F', 1, '2024-01-15', 'T'), ('F', 2, '2024-02-01', 'H'), ('F', 3, '2024-09-01', 'T'), "
                 "('R', 1, '2024-04-01', null), ('R', 2, '2024-10-01', 'T')");
    }

    // Every row of a table as text, in key order.
    QStringList rows(const QString& table) {
        QStringList out;
        // An archive table shares the keys of its source, so "tiquet2" is looked up as "tiquet".
        // No source name ends in 2, which is what makes the last character enough to tell the two
        // apart.
        QSqlQuery q = db::run(shop(), "select * from " + table + " order by " +
                                          keys.value(table.chopped(table.endsWith('2') ? 1 : 0)));
        while (q.next()) {
            QStringList fields;
            // Fields are joined in column order, so a row compares equal between two snapshots
            // when each column gives the same text. A null and an empty text both give an empty
            // field.
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.value(i).toString();
            out << fields.join('|');
        }
        return out;
    }
    // The keys of an archive table's rows, multiple columns joined with a dash, as in "B-1" or
    // "2-1". It takes archive names: the last character is cut off without a check, so a source
    // name would find no key columns.
    QStringList keysOf(const QString& table) {
        QStringList out;
        QSqlQuery q = db::run(shop(), "select concat_ws('-', " + keys.value(table.chopped(1)) + ") from " +
                                          table + " order by " + keys.value(table.chopped(1)));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // A snapshot of twelve tables, the six sources and their twins. Two equal snapshots mean that
    // no row moved, vanished, appeared or changed its text on either side.
    QMap<QString, QStringList> everything() {
        QMap<QString, QStringList> out;
        for (const QString& t : keys.keys()) {
            out.insert(t, rows(t));
            out.insert(t + "2", rows(t + "2"));
        }
        return out;
    }
    // Picks the date and clicks, as the user would. The click handler does its work before it
    // returns, so callers look at the tables and the dialogs straight away.
    void archiveBefore(Tfrmmantenimiento& w, QDate date) {
        w.DateTimePicker1->setDate(date);
        w.btncreaClick();
    }

    TFrmPadre* padre = nullptr;
};

TEST_F(ArchiveTest, ArchivingMovesExactlyTheOldRowsAndRestoringBringsEveryOneBack) {
    auto* w = new Tfrmmantenimiento();
    // The window is not shown, so isVisible would be false for both panels. isVisibleTo tells
    // whether a panel would appear once its window does.
    EXPECT_TRUE(w->panelcrea->isVisibleTo(w));
    EXPECT_FALSE(w->panelrecupera->isVisibleTo(w));
    // The archive tables start empty with exactly their source's columns.
    for (const QString& t : keys.keys()) {
        // The names are joined in ordinal position, so a column that is missing, added or moved on
        // one side makes the two texts differ.
        const QString cols = "select group_concat(column_name order by ordinal_position) from "
                             "information_schema.columns where table_schema = database() and table_name = ?";
        EXPECT_EQ(shopScalar(cols, {t + "2"}).toString(), shopScalar(cols, {t}).toString())
            << t.toStdString();
        EXPECT_EQ(shopScalar("select count(*) from " + t + "2").toInt(), 0) << t.toStdString();
    }
    const QMap<QString, QStringList> before = everything();

    archiveBefore(*w, QDate(2024, 6, 1));
    EXPECT_TRUE(dialogs_->saw("OK")) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_EQ(keysOf("pagoscobros2"), QStringList({"1", "2"}));
    EXPECT_EQ(keysOf("apcajas2"), QStringList({"1"}));
    EXPECT_EQ(keysOf("ventadir_comg2"), QStringList({"1-1", "1-2", "2-1", "2-2", "4-1", "4-2"}));
    EXPECT_EQ(keysOf("ventadirecta2"), QStringList({"1", "2", "4"}));
    EXPECT_EQ(keysOf("tiquet2"), QStringList({"B-1", "F-1", "F-2"}));
    // The room charge stays whatever its date; an invoice without an origin is not one.
    EXPECT_EQ(keysOf("factura2"), QStringList({"F-1", "R-1"}));
    EXPECT_EQ(shopScalar("select group_concat(id_venta order by id_venta) from ventadirecta").toString(),
              "3,5");
    EXPECT_EQ(
        shopScalar("select group_concat(concat(serie, id_factura) order by serie, id_factura) from factura")
            .toString(),
        "F2,F3,R2");
    // What is left has to match what went: ten lines less six, three sessions less one, three cash
    // movements less two.
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg").toInt(), 4);
    EXPECT_EQ(shopScalar("select count(*) from apcajas").toInt(), 2);
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros").toInt(), 1);
    EXPECT_FALSE(w->panelcrea->isVisibleTo(w));
    EXPECT_TRUE(w->panelrecupera->isVisibleTo(w));
    delete w;

    // A later opening finds the archive and offers only its restore.
    w = new Tfrmmantenimiento();
    EXPECT_FALSE(w->panelcrea->isVisibleTo(w));
    EXPECT_TRUE(w->panelrecupera->isVisibleTo(w));
    w->btnrecuperaClick();
    // The snapshot covers the archive tables too, so the restore has to empty them as well as
    // refill the sources.
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(w->panelcrea->isVisibleTo(w));
    EXPECT_FALSE(w->panelrecupera->isVisibleTo(w));
    delete w;
}

// The rule holds for each series by itself: a later document in one series does not make up for
// another series left with none. Accepted dates are tried with the same steps, to show that the
// refusal is not too broad.
TEST_F(ArchiveTest, ADateThatWouldLeaveASeriesWithoutDocumentsIsRefused) {
    struct Case {
        const char* name;
        QDate date;
        QString setup;
        QString refusal; // empty: archived
    };
    // In the first case B keeps its ticket of 1 August, but the last one of F is of 1 July. In the
    // second, F-2 becomes an ordinary invoice and F-3 goes, so F would be left empty although R
    // keeps one of October. In the fourth, F-9 is a room charge that stays, and that is enough for
    // series F.
    const QList<Case> cases = {
        {"series F has no ticket after the date, B has",
         QDate(2024, 7, 15),
         {},
         "You must leave at least one ticket in the database"},
        {"every invoice of series F before the date", QDate(2024, 6, 1),
         "update factura set origen = 'T' where serie = 'F' and id_factura = 2; "
         "delete from factura where serie = 'F' and id_factura = 3",
         "You must leave at least one invoice in the database"},
        {"every till session closed before the date", QDate(2024, 6, 1),
         "update apcajas set fecha_cierre = '2024-05-01' where id_apcajas = 2; delete from apcajas where "
         "id_apcajas = 3",
         "You must leave at least one cash opening in the database"},
        {"a room charge keeps its series' number",
         QDate(2024, 6, 1),
         "delete from factura where serie = 'F' and id_factura = 3; "
         "update factura set id_factura = 9 where serie = 'F' and id_factura = 2",
         {}},
        {"a date before every document", QDate(2023, 1, 1), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadBase();
        // The statements run one at a time, so none of them may hold a semicolon inside a text. An
        // empty setup gives no statement.
        for (const QString& s : c.setup.split(';', Qt::SkipEmptyParts))
            shopExec(s);
        auto* w = new Tfrmmantenimiento();
        const QMap<QString, QStringList> before = everything();
        // Messages pile up over the cases. Without this, the OK of an earlier case would count for
        // this one.
        dialogs_->seen.clear();
        archiveBefore(*w, c.date);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(dialogs_->saw("OK")) << dialogs_->texts().join(" | ").toStdString();
            // The restore is offered only when some row was archived.
            int archived = 0;
            for (const QString& t : keys.keys())
                archived += shopScalar("select count(*) from " + t + "2").toInt();
            // The date of 2023 is accepted and says OK but moves nothing, so the window must go on
            // offering to archive.
            EXPECT_EQ(w->panelrecupera->isVisibleTo(w), archived > 0);
            EXPECT_EQ(w->panelcrea->isVisibleTo(w), archived == 0);
        } else {
            EXPECT_TRUE(dialogs_->saw(c.refusal)) << dialogs_->texts().join(" | ").toStdString();
            EXPECT_EQ(everything(), before);
            EXPECT_TRUE(w->panelcrea->isVisibleTo(w));
        }
        // Empties the archive for the next case, whose loadBase inserts the same ids again. After
        // a refusal there is nothing to bring back.
        w->btnrecuperaClick();
        delete w;
    }
}

// Archiving and restoring are each all or nothing. Both are made to fail after some tables have
// been handled, and the snapshots must show no trace of the part that had run.
TEST_F(ArchiveTest, AFailureHalfWayLeavesBothSidesAsTheyWere) {
    auto* w = new Tfrmmantenimiento();
    const QMap<QString, QStringList> before = everything();
    // The ticket archive now refuses rows: the cash, session, line and sale copies
    // have run by the time it fails.
    shopExec("alter table tiquet2 add column extra int not null");
    archiveBefore(*w, QDate(2024, 6, 1));
    // The added column takes no null and has no default, so an insert that does not name it is
    // refused with this message from the server.
    EXPECT_TRUE(dialogs_->saw("doesn't have a default value")) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_FALSE(dialogs_->saw("OK"));
    // The table gets its own columns back, so that the second try below can succeed.
    shopExec("alter table tiquet2 drop column extra");
    EXPECT_EQ(everything(), before);

    archiveBefore(*w, QDate(2024, 6, 1));
    // The earlier messages were not cleared, but an OK was ruled out just above, so this one
    // belongs to the second try.
    ASSERT_TRUE(dialogs_->saw("OK"));
    const QMap<QString, QStringList> archived = everything();
    // A ticket numbered meanwhile with an archived number: the restore fails on it
    // after the invoices went back, and nothing moves.
    shopExec("insert into tiquet (serie, id_tiquet, fecha_tiquet) values ('F', 1, '2024-12-01')");
    dialogs_->seen.clear();
    w->btnrecuperaClick();
    EXPECT_TRUE(dialogs_->saw("Duplicate entry")) << dialogs_->texts().join(" | ").toStdString();
    QMap<QString, QStringList> now = everything();
    // Takes out the one row the test itself added. The original F-1 is in the archive at this
    // point, so the filter on the first two fields, "F|1|", can match just the new ticket.
    now["tiquet"].removeAll(rows("tiquet").filter(QRegularExpression("^F\\|1\\|")).value(0));
    EXPECT_EQ(now, archived);
    EXPECT_TRUE(w->panelrecupera->isVisibleTo(w));
    delete w;
}

// Employees 99 and 0 do not exist and are refused like one without the privilege.
TEST_F(ArchiveTest, TheConsoleRunsOnlyForAnEmployeeAllowedTheSystemSection) {
    struct Case {
        int employee;
        bool allowed;
    };
    const QList<Case> cases = {{1, true}, {2, false}, {3, false}, {99, false}, {0, false}};
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.employee);
        // Set before the window is built, since the state of the console's tab is checked as soon
        // as the window exists.
        padre->idcamarero = c.employee;
        auto* w = new Tfrmmantenimiento();
        EXPECT_EQ(w->PageControl1->isTabEnabled(1), c.allowed);
        dialogs_->seen.clear();
        // A new id for each case, 11 to 15, so the count below sees the insert of this case alone.
        w->memoconsola->setPlainText(
            QString("insert into cajas (id_caja, nombre) values (%1, 'consola')").arg(++id));
        // The handler is called directly, even where the tab is disabled. It must refuse by itself
        // and not lean on the tab being out of reach.
        w->btnconsolaClick();
        EXPECT_EQ(shopScalar("select count(*) from cajas where id_caja = ?", {id}).toInt(),
                  c.allowed ? 1 : 0);
        EXPECT_EQ(dialogs_->saw("OK"), c.allowed);
        EXPECT_EQ(dialogs_->saw("No tiene permiso para usar la consola"), !c.allowed);
        delete w;
    }

    padre->idcamarero = 1;
    auto* w = new Tfrmmantenimiento();
    dialogs_->seen.clear();
    w->memoconsola->setPlainText("selec * frm cajas");
    w->btnconsolaClick();
    EXPECT_TRUE(dialogs_->saw("You have an error in your SQL syntax"))
        << dialogs_->texts().join(" | ").toStdString();
    // What runs there stays on the console's own connection.
    w->memoconsola->setPlainText("set @vek_console = 5");
    w->btnconsolaClick();
    // A user variable lives in one server session. Reading null here shows that the shop's
    // connection is not the one that ran the statement.
    EXPECT_TRUE(db::scalar(ModHotel->zeltahotel(), "select @vek_console").isNull());
    delete w;
}

TEST_F(ArchiveTest, TheSystemMenuOpensBothMaintenanceWindows) {
    // Set before the backup window opens, because its label is expected to show this folder.
    settings().WriteString("CONFIGURACION", "backuppath", tmp_->filePath("copias") + "/");
    padre->cmbmantenimientoClick();
    ASSERT_NE(frmmantenimiento, nullptr);
    EXPECT_TRUE(frmmantenimiento->panelcrea->isVisibleTo(frmmantenimiento));
    delete frmmantenimiento;
    padre->AdvGlowButton3Click();
    ASSERT_NE(FrmBackup, nullptr);
    EXPECT_EQ(FrmBackup->Label1->text(), tmp_->filePath("copias") + "/");
    delete FrmBackup;
}

} // namespace

// An archive table dropped after the window opened (by another workstation or by
// hand) is named; neither archiving nor bringing back moves a row.
TEST_F(ArchiveTest, AMissingArchiveTableIsNamedAndNothingMoves) {
    auto* w = new Tfrmmantenimiento();
    // Takes the table away while act runs, and checks that act named it and moved nothing.
    auto without = [&](const QString& table, const std::function<void()>& act) {
        SCOPED_TRACE(table.toStdString());
        // Renamed and not dropped, so that its rows return afterwards and the snapshots can be
        // compared. A snapshot cannot be taken in between, as it reads this table too.
        shopExec("rename table " + table + " to keep_" + table);
        dialogs_->seen.clear();
        act();
        EXPECT_TRUE(dialogs_->saw("Falta la tabla " + table + " en la base de datos"))
            << dialogs_->texts().join(" | ").toStdString();
        EXPECT_FALSE(dialogs_->saw("SQL syntax"));
        EXPECT_FALSE(dialogs_->saw("OK"));
        shopExec("rename table keep_" + table + " to " + table);
    };
    const QMap<QString, QStringList> before = everything();
    // The window was built while the table still existed, so the click itself has to notice that
    // it is gone.
    without("tiquet2", [&] { archiveBefore(*w, QDate(2024, 6, 1)); });
    EXPECT_EQ(everything(), before);

    archiveBefore(*w, QDate(2024, 6, 1));
    ASSERT_TRUE(dialogs_->saw("OK"));
    const QMap<QString, QStringList> archived = everything();
    // Here the archive holds rows. All of them must still be there afterwards, with none brought
    // back in part.
    without("factura2", [&] { w->btnrecuperaClick(); });
    EXPECT_EQ(everything(), archived);
    delete w;
}
