/*
 * Starts the main window on test databases under many conditions and checks what the start leaves
 * in the settings, the databases, the script files and the log. Building the window performs the
 * start, so a test arranges its settings, rows and files first and afterwards asks whether the
 * program ended. Further tests call the timer handlers directly to meet lost connections and a
 * restore without waiting for the clock. The last ones run the built program as a separate
 * process, since exit codes, output and process limits can be seen only from outside.
 */
#include "app/unitpadre.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/restoreclosure.h"
#include "db/sqltransaction.h"
#include "tests/support/dbfixture.h"
#include "tests/support/noserver.h"
#include "widgets/unitcargando.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

namespace {
// The file is flushed and closed when f goes out of scope, so the text is on disk on return. A
// failed open marks the test failed but leaves only this helper.
void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}
// A file that cannot be opened gives a null string, which compares equal to an empty one.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}
} // namespace

// Holds the main window for the tests that need working databases. The two data modules are
// created before any window, and the window is deleted before the base fixture clears up what it
// is connected to.
class ProgramStart : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        ModZelta = new Tmodzelta();
        ModHotel = new TModHotel();
    }
    void TearDown() override {
        delete padre;
        DbTest::TearDown();
    }
    // The pointer is simply replaced, so a test that starts twice deletes the first window itself.
    // Everything the start is to find must be in place before this call.
    TFrmPadre* start() {
        padre = new TFrmPadre(nullptr);
        return padre;
    }
    TFrmPadre* padre = nullptr;
};

TEST_F(ProgramStart, ConnectsBothDatabasesAndStampsTheWorkingDateAndCurrency) {
    // The table is emptied and the currency blanked, so what is read afterwards can only have been
    // put there by the start.
    shopExec("delete from dia");
    db::run(common(), "update empresa set moneda = ''");
    start();
    ASSERT_FALSE(padre->terminated()) << padre->startLog.join(" | ").toStdString();
    EXPECT_EQ(padre->LabelVersion->text(), "5.04");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "Version", ""), "5.04");
    EXPECT_TRUE(settings().ReadString("CONFIGURACION", "Directorio", "").endsWith("/"));

    // The expected date is asked of the server, so the check holds even if its clock or time zone
    // differs from the workstation's.
    QDate today = shopScalar("select curdate()").toDate();
    EXPECT_EQ(padre->fechaservidor.date(), today);
    EXPECT_EQ(shopScalar("select count(*) from dia").toInt(), 1);
    EXPECT_EQ(shopScalar("select dia from dia").toDate(), today);
    EXPECT_EQ(shopScalar("select comercio from dia").toString(), "T");

    EXPECT_EQ(padre->CurrencyString, "€");
    EXPECT_EQ(db::scalar(common(), "select moneda from empresa").toString(), "€");
    EXPECT_FALSE(db::scalar(common(), "select formatofecha from empresa").toString().isEmpty());
    // The casts give the list one element type; the panels are of different classes and the loop
    // needs just the common base.
    for (QWidget* p :
         {(QWidget*)padre->PanelMaestros, (QWidget*)padre->PanelCaja, (QWidget*)padre->PanelConfigura})
        EXPECT_TRUE(p->isHidden());
}

TEST_F(ProgramStart, TheWorkingDateRowIsRewrittenNotDuplicated) {
    shopExec("delete from dia");
    // An old date and a different letter are planted, so both columns show whether the row was
    // rewritten. A start that added a row would leave 2, one that skipped the step would leave
    // "X".
    shopExec("insert into dia (dia, comercio) values ('2001-01-01', 'X')");
    start();
    EXPECT_EQ(shopScalar("select count(*) from dia").toInt(), 1);
    EXPECT_EQ(shopScalar("select comercio from dia").toString(), "T");
    EXPECT_NE(shopScalar("select dia from dia").toDate(), QDate(2001, 1, 1));
}

TEST_F(ProgramStart, TheNameFileBesideTheProgramWinsAndAnEmptyNameIsRepaired) {
    settings().WriteString("CONFIGURACION", "nombrebd", "");
    // The file carries the real test database and the setting is empty, so connecting at all shows
    // that the file was used. Its line break must not become part of the name.
    writeFile(QDir(programDir()).filePath("bdzeltahotel.txt"), shopName_ + "\n");
    start();
    ASSERT_FALSE(padre->terminated()) << padre->startLog.join(" | ").toStdString();
    // The default "?" sets a missing entry apart from a repaired one. The setting gets the
    // standard name while the connection keeps the name from the file.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "nombrebd", "?"), "zeltahotel");
    EXPECT_EQ(ModHotel->zeltahotel().databaseName(), shopName_);
}

TEST_F(ProgramStart, UpdateScriptsRunOnceAndARefusedStatementIsReportedAndKept) {
    const QString hotelFile = QDir(programDir()).filePath("actualizabdzeltahotel.txt");
    // One statement a line, the refused one in the middle: the third table shows that the script
    // went on after the failure.
    writeFile(hotelFile, "create table upd_a (x int)\n"
                         "insert into no_such_table values (1)\n"
                         "create table upd_b (y int)\n");
    writeFile(QDir(programDir()).filePath("actualizabdzelta.txt"), "create table upd_c (z int)\n");
    start();
    ASSERT_FALSE(padre->terminated());
    EXPECT_EQ(shopScalar("select count(*) from information_schema.tables where table_schema = database() and "
                         "table_name in ('upd_a', 'upd_b')")
                  .toInt(),
              2);
    EXPECT_EQ(db::scalar(common(),
                         "select count(*) from information_schema.tables where table_schema = database() "
                         "and table_name = 'upd_c'")
                  .toInt(),
              1);
    EXPECT_TRUE(dialogs_->saw("insert into no_such_table values (1)"));
    // What remains in the file is exactly what did not run. The two statements that worked are
    // gone, so the next start does not repeat them.
    EXPECT_EQ(readFile(hotelFile), "insert into no_such_table values (1)\n");
    EXPECT_EQ(readFile(QDir(programDir()).filePath("actualizabdzelta.txt")), "");
}

TEST_F(ProgramStart, MissingUpdateScriptsAreNoFailure) {
    start();
    EXPECT_FALSE(padre->terminated());
    // The start must cope with the absent file and not leave an empty one behind.
    EXPECT_FALSE(QFile::exists(QDir(programDir()).filePath("actualizabdzeltahotel.txt")));
    EXPECT_TRUE(padre->startLog.contains("Updating ..."));
    EXPECT_TRUE(padre->startLog.contains("Loading . . ."));
}

TEST_F(ProgramStart, TheDatabasesAreCreatedWhenTheServerHasNone) {
    // Both names are new here, which is what tells a server without databases from a mistyped shop
    // name, where the common database does exist.
    const QString shop = shopName_ + "_new", common = commonName_ + "_new";
    settings().WriteString("CONFIGURACION", "nombrebd", shop);
    settings().WriteString("CONFIGURACION", "nombrebdzelta", common);
    start();
    ASSERT_FALSE(padre->terminated()) << padre->startLog.join(" | ").toStdString();
    // The class name is needed because the local string shop hides the fixture's function of the
    // same name.
    EXPECT_GT(db::scalar(DbTest::shop(),
                         "select count(*) from information_schema.tables where table_schema = ?", {shop})
                  .toInt(),
              50);
    EXPECT_EQ(ModZelta->empresa->recordCount(), 1);
    // The window goes first, as its connections use the databases about to be dropped. The pointer
    // is cleared because TearDown deletes it again, which is harmless on null.
    delete padre;
    padre = nullptr;
    db::run(DbTest::shop(), "drop database `" + shop + "`");
    db::run(DbTest::shop(), "drop database `" + common + "`");
}

// Both connections die under the program (as when the server stops): the 30 s check says so and ends it.
TEST_F(ProgramStart, ALostConnectionEndsTheProgramWithItsMessage) {
    start();
    ASSERT_FALSE(padre->terminated());
    for (const char* name : {TModHotel::connectionName, Tmodzelta::connectionName}) {
        // The second argument keeps Qt from opening the connection, so the handle is the one in
        // use. Each connection tells its own id, and the fixture's separate connection cuts it.
        qlonglong id = db::scalar(QSqlDatabase::database(name, false), "select connection_id()").toLongLong();
        db::run(shop(), QString("kill connection %1").arg(id));
    }
    padre->TimerTimer();
    EXPECT_TRUE(padre->terminated());
    // Two connections are lost, so the same message is expected twice, once for each.
    QStringList expected(2, "Conexión con base de datos perdida / Lost DB connection ");
    EXPECT_EQ(dialogs_->texts(), expected);
    padre->TimerTimer(); // once per lost connection
    EXPECT_EQ(dialogs_->seen.size(), 2);
}

// Another workstation restores a backup: it holds the shop closed and cuts this one's
// connections. The main window says so over every window instead of ending the program,
// a write meanwhile is refused with the reason, and when the restore ends the window
// goes away and the workstation carries on, on new connections.
TEST_F(ProgramStart, WhileAnotherWorkstationRestoresTheMainWindowSaysSoAndGoesOnAfter) {
    start();
    ASSERT_FALSE(padre->terminated());
    // The server ties such locks to the session that took them, so the other workstation needs a
    // connection of its own that stays open until the restore is over.
    QSqlDatabase restorer = db::configure("restorer", TestServer::settings());
    db::open(restorer);
    // With a wait of 0 each call answers at once, 1 when the lock was taken. The sum of 2
    // therefore means that both databases are held.
    EXPECT_EQ(db::scalar(restorer, "select get_lock(?, 0) + get_lock(?, 0)",
                         {db::restoreLockName(shopName_), db::restoreLockName(commonName_)})
                  .toInt(),
              2);
    db::run(restorer,
            "replace into `" + shopName_ + "`.restoremarker (id, puesto, desde) values (1, 'till-2', ?)",
            {QDateTime(QDate::currentDate(), QTime(10, 42))});
    for (const char* name : {TModHotel::connectionName, Tmodzelta::connectionName}) {
        qlonglong id = db::scalar(QSqlDatabase::database(name, false), "select connection_id()").toLongLong();
        db::run(restorer, QString("kill connection %1").arg(id));
    }

    // The 30 s check meets the cut connections first: it looks, and waits.
    padre->TimerTimer();
    EXPECT_FALSE(padre->terminated());
    EXPECT_TRUE(dialogs_->texts().isEmpty()) << dialogs_->texts().join(" | ").toStdString();
    // The time is formatted with the same locale rules as the expected notice, so the test does
    // not depend on how the machine writes 10:42.
    const QString at = QLocale().toString(QTime(10, 42), QLocale::ShortFormat);
    const QString notice = padre->restoreNoticeText();
    EXPECT_TRUE(notice.startsWith(
        "La tienda está cerrada mientras se restaura una copia en till-2 (desde las " + at + ")."))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains("Este puesto podrá usarse de nuevo")) << notice.toStdString();
    EXPECT_FALSE(notice.contains("restore")) << notice.toStdString();
    // A further check with the marker unchanged must leave the notice word for word as it was.
    padre->timerrestoreTimer();
    EXPECT_EQ(padre->restoreNoticeText(), notice);

    // With English chosen the notice is in English only (the restorer's row changed, so it is told again).
    settings().WriteString("CONFIGURACION", "idioma", "en");
    db::run(restorer,
            "replace into `" + shopName_ + "`.restoremarker (id, puesto, desde) values (1, 'till-3', ?)",
            {QDateTime(QDate::currentDate(), QTime(10, 42))});
    padre->timerrestoreTimer();
    const QString english = padre->restoreNoticeText();
    EXPECT_TRUE(
        english.startsWith("The shop is closed while a backup is restored on till-3 (since " + at + ")."))
        << english.toStdString();
    EXPECT_TRUE(english.contains("This workstation can be used again")) << english.toStdString();
    EXPECT_FALSE(english.contains("tienda") || english.contains("puesto")) << english.toStdString();
    settings().WriteString("CONFIGURACION", "idioma", "es");

    // Stays false both when the insert goes through and when it fails for another reason, so the
    // test passes only on the refusal meant for a restore.
    bool refused = false;
    try {
        QSqlDatabase d = ModHotel->zeltahotel();
        db::writeTransaction(d, [&] {
            SqlTransaction t(d);
            db::run(d, "insert into cajas (id_caja, nombre) values (990, 'during the restore')");
            t.commit();
        });
    } catch (const DbError& e) {
        refused = e.isClosedForRestore();
        // The reason names till-3, the workstation now in the marker, so it was not taken from the
        // row read at the first notice.
        EXPECT_TRUE(e.message().contains("till-3")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("No se ha guardado nada de esto")) << e.message().toStdString();
    }
    EXPECT_TRUE(refused);

    // The restore ends.
    db::run(restorer, "delete from `" + shopName_ + "`.restoremarker");
    // The marker is gone before the locks are let go, so nobody who gets a lock finds a restore
    // still announced.
    db::run(restorer, "select release_all_locks()");
    padre->timerrestoreTimer();
    EXPECT_EQ(padre->restoreNoticeText(), "");
    db::run(ModHotel->zeltahotel(), "insert into cajas (id_caja, nombre) values (991, 'after the restore')");
    // Counts 1 out of the two possible rows: 991 was written after the restore, while 990, refused
    // during it, was neither kept nor written later.
    EXPECT_EQ(shopScalar("select count(*) from cajas where id_caja in (990, 991)").toInt(), 1);
    EXPECT_EQ(db::scalar(ModZelta->zelta(), "select count(*) from empresa").toInt(), 1);
    padre->TimerTimer();
    EXPECT_FALSE(padre->terminated());
    EXPECT_TRUE(dialogs_->texts().isEmpty()) << dialogs_->texts().join(" | ").toStdString();
    restorer.close();
    // Qt wants no handle left on a connection when it is removed, so the variable is emptied
    // first.
    restorer = QSqlDatabase();
    QSqlDatabase::removeDatabase("restorer");
}

TEST_F(ProgramStart, TheClockShowsTheWorkstationsDateAndTakesItAsWorkingDate) {
    start();
    // A date far in the past, so that the tick has to replace it for the check to pass.
    padre->fechaservidor = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    padre->Timer1Timer();
    EXPECT_EQ(padre->fechaservidor.date(), QDate::currentDate());
    EXPECT_TRUE(padre->lblfecha->text().contains(" - "));
}

using NoServer = NoServerTest;

// Nothing answers on the configured port: the splash walks through its tries and the program ends.
TEST_F(NoServer, WithoutSettingsTheProgramTriesTheLocalServerAndEndsWhenNoneAnswers) {
    QTemporaryDir empty;
    qputenv("VEK_DB_DIR", empty.path().toUtf8()); // no server of ours runs there
    // Written before the window is built, because the port is read during the start.
    settings().WriteString("CONFIGURACION", "dbport", "4399");
    // The server script is asked to start the local server: once at once, once more at the second try.
    const QString calls = empty.filePath("calls");
    const QString script = empty.filePath("dbserver");
    // Instead of starting a server the script adds a line to a file: its first argument and two
    // environment values. This shows how often it was called and with what.
    writeFile(script, QString("#!/bin/sh\necho \"$1 $VEK_DB_PORT $VEK_SHOP_DB\" >> '%1'\n").arg(calls));
    // Without the execute permission the script could not be run, and the file of calls would stay
    // absent.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("VEK_DBSERVER", script.toUtf8());
    ModZelta = new Tmodzelta();
    ModHotel = new TModHotel();
    TFrmCargando splash;
    FrmCargando = &splash;
    auto* padre = new TFrmPadre(&splash);
    EXPECT_TRUE(padre->terminated());
    // The web pages' account is made for the shop database this workstation names.
    EXPECT_EQ(readFile(calls), "start 4399 zeltahotel\nstart 4399 zeltahotel\n");
    // Three tries are logged but the script was called twice, so the third try is made without
    // asking for the server again.
    EXPECT_EQ(padre->startLog, (QStringList{"Connecting . . .", "Connecting, 2 . . .", "Connecting, 3 . . .",
                                            "Connection Error."}));
    EXPECT_TRUE(dialogs_->saw("Connection Error."));
    // Opening is declined here because no server answers; only the stored parameters are of
    // interest, and they show the values used when nothing is configured.
    QSqlDatabase zelta = QSqlDatabase::database(Tmodzelta::connectionName, false);
    EXPECT_EQ(zelta.hostName(), "127.0.0.1");
    EXPECT_EQ(zelta.userName(), "root");
    EXPECT_EQ(zelta.databaseName(), "zelta");
    EXPECT_EQ(ModHotel->zeltahotel().databaseName(), "zeltahotel");
    EXPECT_EQ(ModHotel->zeltahotel().port(), 4399);
    // This fixture does not own the window or the modules, so the test removes them itself, the
    // window first. The splash lives on the stack, so its global pointer is cleared before it
    // goes.
    delete padre;
    FrmCargando = nullptr;
    delete ModHotel;
    ModHotel = nullptr;
    delete ModZelta;
    ModZelta = nullptr;
}

TEST_F(ProgramStart, AWrongShopNameIsAConnectionErrorNotANewEmptyShop) {
    // Only the shop name is wrong and the common database is there, so the start must not create a
    // shop. The count of 0 on the server confirms it.
    settings().WriteString("CONFIGURACION", "nombrebd", shopName_ + "_typo");
    start();
    EXPECT_TRUE(padre->terminated());
    EXPECT_TRUE(dialogs_->saw("Connection Error."));
    EXPECT_EQ(db::scalar(shop(), "select count(*) from information_schema.SCHEMATA where SCHEMA_NAME = ?",
                         {shopName_ + "_typo"})
                  .toInt(),
              0);
}

TEST_F(ProgramStart, AnErrorLateInTheStartIsShownAndTheProgramGoesOn) {
    // Takes away the table of the working date, which makes that step fail after the connections
    // have been made.
    shopExec("drop table dia");
    start();
    EXPECT_FALSE(padre->terminated());
    ASSERT_FALSE(dialogs_->seen.isEmpty());
    EXPECT_TRUE(dialogs_->saw("dia")) << dialogs_->texts().join(" | ").toStdString();
    // The currency step after it still ran.
    EXPECT_EQ(db::scalar(common(), "select moneda from empresa").toString(), padre->CurrencyString);
}

TEST_F(ProgramStart, UpdateScriptsThatCannotBeEmptiedAreNotRunAndWithoutTheCommonScriptNeitherRuns) {
    const QString hotelFile = QDir(programDir()).filePath("actualizabdzeltahotel.txt");
    writeFile(hotelFile, "create table upd_x (x int)\n");
    start(); // no actualizabdzelta.txt: the step ends before the shop script
    EXPECT_EQ(readFile(hotelFile), "create table upd_x (x int)\n");
    delete padre;
    padre = nullptr;

    const QString zeltaFile = QDir(programDir()).filePath("actualizabdzelta.txt");
    writeFile(zeltaFile, "create table upd_y (y int)\n");
    // A script that ran but kept its text would be found again at the next start, so one that
    // cannot be emptied must not run at all.
    QFile::setPermissions(zeltaFile, QFileDevice::ReadOwner);
    if (QFileInfo(zeltaFile).isWritable()) return; // a user who may write any file cannot see this case
    // A second start in the same test gets fresh data modules, as SetUp gives to the first.
    ModZelta = new Tmodzelta();
    ModHotel = new TModHotel();
    start();
    EXPECT_TRUE(dialogs_->saw("el fichero no se puede vaciar"));
    EXPECT_EQ(db::scalar(common(),
                         "select count(*) from information_schema.tables where table_schema = database() "
                         "and table_name = 'upd_y'")
                  .toInt(),
              0);
}

TEST_F(ProgramStart, TheWorkingDateStaysOneRowWhenTwoWorkstationsStartOnAnEmptyTable) {
    shopExec("delete from dia");
    shopExec("insert into dia (dia, comercio) values ('2001-01-01', 'X')");
    // The second row differs in both columns and is refused all the same, so the table itself
    // holds the rule of one row, whatever the order in which two workstations write.
    EXPECT_THROW(shopExec("insert into dia (dia, comercio) values ('2001-01-02', 'Y')"), DbError);
}

// Asking for the options, or giving one the program does not know, prints them and
// ends: no server is started, no settings are written, no window is shown.
TEST(CommandLine, HelpAndUnknownOptionsPrintTheOptionsAndStartNothing) {
    // The program is looked for relative to the test's own folder, so the test does not depend on
    // the directory it is run from.
    const QString vek = QDir(QCoreApplication::applicationDirPath()).filePath("../vek");
    ASSERT_TRUE(QFileInfo(vek).isExecutable()) << vek.toStdString();
    struct Case {
        QStringList args;
        int exitCode;
        bool onError;
    };
    // Help asked for goes to standard output with code 0, a mistake goes to standard error with
    // code 2. The last case shows that a known option followed by a stray word is a mistake too.
    const Case cases[] = {
        {{"--help"}, 0, false},
        {{"-h"}, 0, false},
        {{"--bogus"}, 2, true},
        {{"--with-sample", "extra"}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These paths lie in a fresh temporary folder and do not exist yet, so finding one of them
        // afterwards would show that a server was prepared or settings were written.
        env.insert("VEK_DB_DIR", home.filePath("server"));
        env.insert("VEK_CONFIG_DIR", home.filePath("config"));
        env.insert("VEK_DBSERVER", home.filePath("no-server-script"));
        // Lets the program start on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(vek, c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString out =
            QString::fromLocal8Bit(c.onError ? p.readAllStandardError() : p.readAllStandardOutput());
        EXPECT_TRUE(out.contains("--with-sample")) << out.toStdString();
        EXPECT_TRUE(out.contains("--store-setting")) << out.toStdString();
        if (c.onError) {
            EXPECT_TRUE(out.contains("unknown option")) << out.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(home.filePath("server")));
        EXPECT_FALSE(QFileInfo::exists(home.filePath("config")));
    }
}

// A crash writes none of the passwords the program holds to disk: no core file, and
// the process is not dumpable, from before it reads a password on its input.
TEST(CommandLine, TheProgramWritesNoCoreFile) {
    const QString vek = QDir(QCoreApplication::applicationDirPath()).filePath("../vek");
    ASSERT_TRUE(QFileInfo(vek).isExecutable()) << vek.toStdString();
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEK_CONFIG_DIR", home.filePath("config"));
    p.setProcessEnvironment(env);
    p.start(vek, {"--store-setting", "CONFIGURACION", "mailpasswd"});
    ASSERT_TRUE(p.waitForStarted());
    // It waits for the password on its input meanwhile.
    const QString limits = QString("/proc/%1/limits").arg(p.processId());
    QString line;
    // The process first has the limit it inherited and lowers it a little later, so the line is
    // read again up to 200 times, 50 ms apart, about 10 seconds. The pattern wants two zeros, the
    // soft and the hard limit; with the hard one at 0 an ordinary process cannot raise it again.
    for (int i = 0; i < 200 && !line.contains(QRegularExpression("\\s0\\s+0\\s")); ++i) {
        QFile f(limits);
        if (f.open(QIODevice::ReadOnly))
            for (const QString& l : QString::fromLatin1(f.readAll()).split('\n'))
                if (l.startsWith("Max core file size")) line = l;
        if (!line.contains(QRegularExpression("\\s0\\s+0\\s"))) QThread::msleep(50);
    }
    EXPECT_TRUE(line.contains(QRegularExpression("^Max core file size\\s+0\\s+0\\s"))) << line.toStdString();
    p.write("secreto\n");
    // Closing the channel ends the input, so a program reading to the end does not wait for more.
    // Exit code 0 shows that it did its work under the lowered limit.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
}
