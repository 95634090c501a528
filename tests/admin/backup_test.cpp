/*
 * Makes, damages and restores real copies of the databases, through the backup window and through
 * the functions beneath it. A copy is a folder with a manifest and either SQL dumps or the
 * server's data files, depending on whether the server counts as the program's own. The fixture
 * points settings, environment and the window's seams at temporary folders, and most checks
 * compare row counts by table. Later tests run a busy till, a restore or other workstations
 * alongside, each on its own connection. A restore cuts the connections to the databases it
 * replaces, so they have to be made again before the test reads from them.
 */
#include "admin/backupcopy.h"
#include "admin/unitbackup.h"
#include "core/desktop.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/restoreclosure.h"
#include "db/schemainstaller.h"
#include "db/sqltransaction.h"
#include "tests/admin/secondserver.h"
#include "tests/admin/shopdata.h"
#include "tests/support/dbfixture.h"
#include "tests/support/secondworkstation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

// Gives an empty text when the file cannot be opened, so a check on how a manifest starts fails if
// the manifest is missing.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces one line of a copy's manifest (the row count it promises for a table).
void promiseRows(const QString& folder, const QString& table, qint64 rows) {
    // A row line reads like "rows shop.tiquet 999 999": the count stands twice and both are
    // replaced. The name is matched with the blank after it, so a table whose name merely begins
    // the same is left alone. The copy's files stay as they are, so the restore gets as far as
    // comparing rows and fails there.
    const QString path = QDir(folder).filePath("vek-backup.txt");
    QStringList lines = readAll(path).split('\n');
    for (QString& l : lines)
        if (l.startsWith("rows " + table + " ")) l = QString("rows %1 %2 %2").arg(table).arg(rows);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n').toUtf8());
}

// The window's seams and two environment variables are changed for each test. By default the
// server counts as another machine, so copies are made with the dump tool; tests of the own server
// set VEK_DB_DIR again.
class BackupTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopdata::fillShop(shop());
        // Seen from this workstation the test server is another machine: its own
        // server would live in a folder that does not exist.
        qputenv("VEK_DB_DIR", tmp_->filePath("own-server").toUtf8());
        // The user's data folder, and with it the trash, moves into the test's temporary folder.
        // Default copies and deleted ones then land where the tests can look for them.
        qputenv("XDG_DATA_HOME", tmp_->filePath("home-data").toUtf8());
        QDir().mkpath(tmp_->filePath("home-data"));
        // The seams are static and shared by all windows of this type, so they are kept here and
        // put back in TearDown. A restart becomes a count, and the folder dialog answers with
        // chosen_, where an empty text stands for a cancelled dialog.
        saved_ = TFrmBackup::seams;
        TFrmBackup::seams.restartProgram = [this] { ++restarts_; };
        TFrmBackup::seams.chooseFolder = [this](QWidget*, const QString&) { return chosen_; };
        settings().WriteString("CONFIGURACION", "backuppath", tmp_->filePath("copias") + "/");
    }
    void TearDown() override {
        TFrmBackup::seams = saved_;
        DbTest::TearDown();
    }

    // A copy made through the window, as the user makes it.
    void backupThroughWindow(TFrmBackup& w) {
        // The click starts a worker and returns, with the progress panel up. The order matters:
        // wait for the worker first, then call the timer's handler by hand so that the window
        // takes up the result and hides the panel.
        w.AdvGlowButton1Click();
        EXPECT_TRUE(w.Panel1->isVisibleTo(&w));
        w.waitForWorker();
        w.Timer1Timer();
        EXPECT_FALSE(w.Panel1->isVisibleTo(&w));
    }

    // The target is read from the settings at each call. After a test points them at another
    // server, the same call counts the rows there. Keys look like "shop.tiquet".
    QMap<QString, qint64> counts() { return backupcopy::rowCounts(backupcopy::targetFromSettings()); }

    // A restore into the test's own databases cuts every connection to them, the
    // test's among them: they are made again at their next use.
    void reconnectAfterRestore() {
        // Fetched without opening, as the second argument asks, and closed, so that a dead
        // connection is not taken for a live one.
        for (const char* name :
             {"test-shop", "test-common", TModHotel::connectionName, Tmodzelta::connectionName})
            if (QSqlDatabase::contains(name)) QSqlDatabase::database(name, false).close();
    }

    TFrmBackup::Seams saved_;
    // A restore that succeeds through the window asks for one restart, a failed one for none.
    int restarts_ = 0;
    QString chosen_;
};

// The whole road of a move to a new machine: a copy through the window, an empty second server, a
// restore there, then a comparison of counts and of contents.
TEST_F(BackupTest, ACopyFromAnotherServerRestoresIntoAnEmptyServerWithEveryRowAndByte) {
    const QMap<QString, qint64> before = counts();
    // Twenty sales with three lines each. It makes sure that the shop is really filled before the
    // counts are used as a measure.
    ASSERT_EQ(before.value("shop.ventadir_comg"), 60);

    auto* w = new TFrmBackup();
    backupThroughWindow(*w);
    ASSERT_TRUE(w->lastResult().ok) << w->lastResult().message.toStdString();
    ASSERT_EQ(w->lista->rowCount(), 1);
    const QString folder = w->lista->item(0, TFrmBackup::ColRuta)->text();
    EXPECT_TRUE(folder.startsWith(tmp_->filePath("copias") + "/")) << folder.toStdString();
    // The folder is named after the moment of the copy, from year to second, as in
    // 2024-06-01-10-42-07.
    EXPECT_TRUE(
        QDir(folder).dirName().contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d$")))
        << folder.toStdString();
    EXPECT_EQ(
        shopScalar("select count(*) from backup where ruta = ? and fecha = curdate()", {folder}).toInt(), 1);
    EXPECT_TRUE(readAll(QDir(folder).filePath("vek-backup.txt")).startsWith("method mariadb-dump\n"));
    // It holds every row of the shop: no one but this user may read it.
    const QFileDevice::Permissions mode = QFileInfo(QDir(folder).absolutePath()).permissions();
    EXPECT_TRUE(mode & QFileDevice::ReadOwner);
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The credentials went to the tools in a private file, not into the copy.
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext())
        EXPECT_FALSE(readAll(files.next()).contains(TestServer::rootPassword()))
            << files.filePath().toStdString();

    SecondServer empty;
    const QString started = empty.command("start");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // From here on the settings name the empty server, so the restore and the counts go there. The
    // window still shows the list it read from the first one.
    empty.useIn(settings());
    // The answer is set before the click, because the handler asks its question while it runs.
    dialogs_->button(QMessageBox::Yes);
    w->DBGrid1CellClick(0, TFrmBackup::ColRestaurar);
    w->waitForWorker();
    w->Timer1Timer();
    EXPECT_TRUE(w->lastResult().ok) << w->lastResult().message.toStdString();
    EXPECT_EQ(restarts_, 1);
    EXPECT_TRUE(dialogs_->saw("¿Restaurar Copia / Restore Backup?"));

    // Every row as it was, and the list holds the copy just restored.
    QMap<QString, qint64> expected = before;
    // The counts were taken before the copy was listed. The restore adds the row of the copy,
    // which the dump itself does not hold.
    expected["shop.backup"] = 1;
    EXPECT_EQ(counts(), expected);
    // A connection of its own, because the fixture's one still leads to the first server.
    QSqlDatabase restored = db::configure("restored-shop", empty.settings(shopName_));
    db::open(restored);
    // Equal counts say nothing about contents. A text full of awkward characters and a picture
    // holding every byte value show whether the dump and its reading keep them intact.
    EXPECT_EQ(db::scalar(restored, "select observaciones from ventadirecta where id_venta = 7").toString(),
              shopdata::trickyText);
    EXPECT_EQ(db::scalar(restored, "select foto from camareros where id_camarero = 1").toByteArray(),
              shopdata::everyByte());
    restored.close();
    // Qt expects no handle to be left when a connection is removed, so this one is emptied first.
    restored = QSqlDatabase();
    QSqlDatabase::removeDatabase("restored-shop");
    delete w;
}

// Each kind of damage has to be found before the restore touches the databases. The message must
// give the reason and also say that nothing was changed.
TEST_F(BackupTest, ADamagedCopyIsRefusedBeforeAnythingIsReplaced) {
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> damage;
        const char* why;
    };
    const QList<Case> cases = {
        {"truncated dump", [](const QString& f) { QFile(QDir(f).filePath("shop.sql")).resize(4000); },
         "dañada"},
        {"one byte changed",
         [](const QString& f) {
             QFile c(QDir(f).filePath("common.sql"));
             c.open(QIODevice::ReadWrite);
             c.seek(c.size() / 2);
             char ch;
             c.getChar(&ch);
             // Reading the byte moved the position on by one, so it is set back to write over the
             // same byte. The size stays the same, and a check of sizes alone would not notice
             // this damage.
             c.seek(c.size() / 2);
             c.putChar(char(ch ^ 0x20));
         },
         "dañada"},
        {"file missing", [](const QString& f) { QFile::remove(QDir(f).filePath("shop.sql")); },
         "Falta un fichero"},
        {"no manifest", [](const QString& f) { QFile::remove(QDir(f).filePath("vek-backup.txt")); },
         "manifiesto"},
    };
    const backupcopy::Target target = backupcopy::targetFromSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a copy of its own, in a folder named after the case, so one damage
        // cannot hide another.
        const backupcopy::Result made = backupcopy::makeBackup(target, tmp_->filePath(c.name));
        ASSERT_TRUE(made.ok) << made.message.toStdString();
        // An empty text means that the copy is in order. It shows that the refusal below comes
        // from the damage and not from the copy as it was made.
        EXPECT_EQ(backupcopy::checkCopy(made.folder), "");
        // Written after the copy: a restore that went ahead would take it away.
        shopExec("insert into cajas (id_caja, nombre) values ((select max(id_caja) + 1 from cajas c), ?)",
                 {QString("after copy %1").arg(c.name)});
        // Taken after the extra row, so the comparison at the end fails if the older copy was put
        // in.
        const QMap<QString, qint64> before = counts();
        c.damage(made.folder);
        const backupcopy::Result r = backupcopy::restoreBackup(target, made.folder);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains("no se ha cambiado nada")) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.why)) << r.message.toStdString();
        EXPECT_EQ(counts(), before);
    }
}

// What a restore says, and what a closed shop answers a write, is in the chosen
// language only.
TEST_F(BackupTest, ARefusalIsToldInTheChosenLanguageOnly) {
    // A folder without a manifest is the quickest way to a refusal: no copy has to be made for it.
    const QString empty = tmp_->filePath("sin-manifiesto");
    QDir().mkpath(empty);
    const backupcopy::Target target = backupcopy::targetFromSettings();
    // Filled in by hand. No lock is taken and no row written, since just the wording of the
    // sentence is tested.
    db::Closure closure;
    closure.closed = true;
    closure.who = "till-2";
    closure.since = QDateTime(QDate::currentDate(), QTime(10, 42));
    // The hour is formatted with the default locale, so the expected sentence fits whatever short
    // form the machine uses.
    const QString at = QLocale().toString(QTime(10, 42), QLocale::ShortFormat);
    struct Case {
        const char* idioma;
        QString restore;
        QString closed;
        const char* otherLanguage;
    };
    const QList<Case> cases = {
        {"es",
         "La copia no se puede restaurar; no se ha cambiado nada: La copia no tiene manifiesto "
         "(vek-backup.txt).",
         "La tienda está cerrada mientras se restaura una copia en till-2 (desde las " + at +
             "). No se ha guardado nada de esto: espere a que termine la restauración y vuelva a intentarlo.",
         "the"},
        {"en", "The copy cannot be restored, nothing was changed: The copy has no manifest (vek-backup.txt).",
         "The shop is closed while a backup is restored on till-2 (since " + at +
             "). Nothing of this was saved: wait until the restore ends, then try again.",
         "la"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        settings().WriteString("CONFIGURACION", "idioma", c.idioma);
        const backupcopy::Result r = backupcopy::restoreBackup(target, empty);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.restore);
        const QString refused = db::closedError(closure).message();
        EXPECT_EQ(refused, c.closed);
        // Split at blanks, so that the other language's article is found as a whole word: "la"
        // does not match inside a longer word.
        for (const QString& text : {r.message, refused})
            EXPECT_FALSE(text.split(' ').contains(c.otherLanguage)) << text.toStdString();
    }
    settings().WriteString("CONFIGURACION", "idioma", "es");
}

// The copy itself is sound, but its manifest promises 999 tickets. The restore therefore runs to
// its final check, fails there and has to put back what it had replaced.
TEST_F(BackupTest, ARestoreThatDoesNotVerifyPutsTheEarlierDataBack) {
    const backupcopy::Target target = backupcopy::targetFromSettings();
    const backupcopy::Result made = backupcopy::makeBackup(target, tmp_->filePath("copias"));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    // Four sales made after the copy. They are in the earlier data and not in the copy, so the
    // counts tell which of the two is in place at the end.
    shopdata::addSales(shop(), 500, 4);
    const QMap<QString, qint64> before = counts();
    promiseRows(made.folder, "shop.tiquet", 999);

    auto* w = new TFrmBackup();
    dialogs_->button(QMessageBox::Yes);
    w->DBGrid1CellClick(0, TFrmBackup::ColRestaurar);
    w->waitForWorker();
    w->Timer1Timer();
    EXPECT_FALSE(w->lastResult().ok);
    EXPECT_EQ(restarts_, 0);
    EXPECT_TRUE(dialogs_->saw("no coinciden")) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_TRUE(dialogs_->saw("Se han repuesto")) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_EQ(counts(), before);
    // The window's connections work again.
    EXPECT_EQ(db::scalar(ModHotel->zeltahotel(), "select count(*) from ventadirecta").toInt(), 24);
    // The failed restore opened the shop again: another workstation connects and writes.
    reconnectAfterRestore();
    SecondWorkstation other(shopName_, commonName_);
    other.exec("insert into cajas (id_caja, nombre) values (990, 'after a failed restore')");
    EXPECT_EQ(shopScalar("select count(*) from cajas where id_caja = 990").toInt(), 1);
    // A finished restore, failed or not, must leave no marker row and no lock, or the shop would
    // stay closed to the others.
    EXPECT_EQ(shopScalar("select count(*) from restoremarker").toInt(), 0);
    EXPECT_FALSE(db::closureOf(shop(), shopName_).closed);
    delete w;
}

// With the program's own server the copy is of data files, taken while the server runs. One copy
// goes through four restores in turn: a damaged file, a count that does not fit, a good restore,
// and one with the data folder gone.
TEST_F(BackupTest, TheOwnServerIsCopiedHotAndRestoredEvenIntoAnEmptyDataFolder) {
    SecondServer own;
    const QString started = own.command("start");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    schema::ensureDatabases(own.settings(), shopName_, commonName_, false);
    {
        // The handle lives in a block so that it is gone when the connection is removed below.
        QSqlDatabase d = db::configure("own-shop", own.settings(shopName_));
        db::open(d);
        shopdata::fillShop(d, 30);
        d.close();
    }
    QSqlDatabase::removeDatabase("own-shop");
    // The folder, the script and the settings now all name the second server. That makes the
    // target count as the program's own, which the assertion below confirms before anything else
    // relies on it.
    qputenv("VEK_DB_DIR", own.dir().toUtf8());
    qputenv("VEK_DBSERVER", own.script().toUtf8());
    own.useIn(settings());
    const backupcopy::Target target = backupcopy::targetFromSettings();
    ASSERT_TRUE(backupcopy::isOwnLocalServer(target));

    const QMap<QString, qint64> atCopy = counts();
    const backupcopy::Result made = backupcopy::makeBackup(target, tmp_->filePath("copias"));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    EXPECT_TRUE(readAll(QDir(made.folder).filePath("vek-backup.txt")).startsWith("method mariadb-backup\n"));
    // The table's own file has to be in the copy, which shows that the data folder was copied and
    // not a dump of it.
    EXPECT_TRUE(QFileInfo::exists(QDir(made.folder).filePath("data/" + shopName_ + "/ventadirecta.ibd")));

    auto addLater = [&] {
        QSqlDatabase d = db::configure("own-shop", own.settings(shopName_));
        db::open(d);
        shopdata::addSales(d, 900, 5);
        d.close();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase("own-shop");
    };
    addLater();
    // Five sales later than the copy, so the data from before a restore and the data of the copy
    // can be told apart by their counts.
    const QMap<QString, qint64> later = counts();
    ASSERT_NE(later, atCopy);

    // A damaged file: refused, the server keeps running on the later data.
    const QString file = QDir(made.folder).filePath("data/" + shopName_ + "/tiquet.ibd");
    const qint64 size = QFileInfo(file).size();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // A single byte at the end is enough damage. Cutting the file back to its old size
        // afterwards makes the copy whole again for the next steps.
        f.write("x");
    }
    backupcopy::Result r = backupcopy::restoreBackup(target, made.folder);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("no se ha cambiado nada")) << r.message.toStdString();
    EXPECT_EQ(counts(), later);
    QFile(file).resize(size);

    // A restore that does not verify: the data folder from before goes back.
    promiseRows(made.folder, "shop.ventadir_comg", 1);
    // The files are right this time and the promised count is wrong, so the failure comes after
    // the data was exchanged and the earlier folder has to return.
    r = backupcopy::restoreBackup(target, made.folder);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("Se han repuesto")) << r.message.toStdString();
    EXPECT_EQ(counts(), later);
    // The true count goes back into the manifest, since the same copy is restored twice more.
    promiseRows(made.folder, "shop.ventadir_comg", atCopy.value("shop.ventadir_comg"));

    // Every row as at the copy, and the list holds the copy just restored. While the
    // restored data is checked, no workstation reaches the server to write into it.
    QMap<QString, qint64> restoredCounts = atCopy;
    restoredCounts["shop.backup"] = 1;
    QStringList reachedWhileChecked;
    // The progress function runs inside the restore, so the attempt to connect falls exactly in
    // the checking step. Other steps are passed over by their text.
    r = backupcopy::restoreBackup(target, made.folder, [&](const QString& step) {
        if (step != "Comprobando los datos restaurados") return;
        QSqlDatabase d = db::configure("own-shop", own.settings(shopName_));
        reachedWhileChecked << (db::tryOpen(d) ? "reached" : "refused");
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase("own-shop");
    });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // The exact text also proves that the checking step was reported once: two attempts would read
    // "refused, refused", and none would leave it empty.
    EXPECT_EQ(reachedWhileChecked.join(", ").toStdString(), "refused");
    EXPECT_EQ(counts(), restoredCounts);

    // The server's data folder lost altogether: the copy brings back all of it.
    ASSERT_TRUE(own.command("stop").isEmpty());
    QDir(QDir(own.dir()).filePath("data")).removeRecursively();
    r = backupcopy::restoreBackup(target, made.folder);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(counts(), restoredCounts);
    // Folders with this name must be gone after the restores that succeeded and the one that was
    // undone.
    EXPECT_TRUE(QDir(own.dir()).entryList({"data.before-restore-*"}, QDir::Dirs).isEmpty());
}

// A restore brings back the backup table as the copy held it, which lists neither
// that copy nor any later one: the list is made again from the copies on disk.
TEST_F(BackupTest, AfterARestoreTheListHoldsEveryCopyStillOnDisk) {
    const backupcopy::Target target = backupcopy::targetFromSettings();
    const QString base = tmp_->filePath("copias");
    const backupcopy::Result first = backupcopy::makeBackup(target, base);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    const backupcopy::Result second = backupcopy::makeBackup(target, base);
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    const backupcopy::Result third = backupcopy::makeBackup(target, base);
    ASSERT_TRUE(third.ok) << third.message.toStdString();
    // The third is deleted to the trash, as the window does: row and folder go.
    QFile::moveToTrash(third.folder);
    // The stored path ends with a separator, which the folder in the result lacks, so the row is
    // matched by its beginning.
    shopExec("delete from backup where ruta like ?", {QDir::toNativeSeparators(third.folder) + "%"});

    auto* w = new TFrmBackup();
    // The list shows the newest first, so row 0 is the second copy and row 1 the first.
    ASSERT_EQ(w->lista->rowCount(), 2);
    dialogs_->button(QMessageBox::Yes);
    w->DBGrid1CellClick(1, TFrmBackup::ColRestaurar); // the older one
    w->waitForWorker();
    w->Timer1Timer();
    ASSERT_TRUE(w->lastResult().ok) << w->lastResult().message.toStdString();
    reconnectAfterRestore();
    QStringList listed;
    QSqlQuery q = db::run(shop(), "select ruta from backup order by id desc");
    while (q.next())
        listed << QDir::cleanPath(q.value(0).toString());
    // Restoring the first copy brings back a table that knows neither copy. Both must be listed
    // again in the order they were made, and the third must not, since its folder is in the trash.
    // Paths are cleaned on both sides because the stored ones end with a separator.
    EXPECT_EQ(listed, (QStringList{QDir::cleanPath(second.folder), QDir::cleanPath(first.folder)}));
    EXPECT_EQ(shopScalar("select count(*) from backup where fecha = curdate()").toInt(), 2);
    w->refreshList();
    EXPECT_EQ(w->lista->rowCount(), 2);
    delete w;
}

// A backup folder that fills up is said in words, with the space the copy needs and
// the space there is, and no half copy stays behind.
TEST_F(BackupTest, AFullBackupFolderIsSaidWithTheSpaceNeededAndFound) {
    // A dump tool that meets a full disk, as mariadb-dump reports it.
    const QString bin = tmp_->filePath("full-bin");
    QDir().mkpath(bin);
    QFile fake(QDir(bin).filePath("mariadb-dump"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // Complains on the error output and ends with a failing code, as the real tool does. Errno 28
    // means that no space is left on the device.
    fake.write("#!/bin/sh\necho 'mariadb-dump: Got errno 28 on write' >&2\nexit 5\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The fake tool's folder comes first in the search path, so it is found before the real one.
    // The old path is put back right after the copy, for the tests that follow.
    qputenv("PATH", bin.toUtf8() + ":" + path);
    const backupcopy::Result made =
        backupcopy::makeBackup(backupcopy::targetFromSettings(), tmp_->filePath("copias"));
    qputenv("PATH", path);
    EXPECT_FALSE(made.ok);
    EXPECT_TRUE(made.message.contains("La carpeta de copias está llena")) << made.message.toStdString();
    EXPECT_TRUE(made.message.contains(QDir::toNativeSeparators(tmp_->filePath("copias"))))
        << made.message.toStdString();
    // Two sizes in words are expected, a number and a unit each, such as "12.3 MiB". The figures
    // depend on the machine and are left open.
    EXPECT_TRUE(made.message.contains(
        QRegularExpression("necesita unos [0-9][^ ]* [KMGk]?i?B y quedan [0-9][^ ]* [KMGT]?i?B libres")))
        << made.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(made.folder));
    // A failed copy must not be listed either, or the user would be offered a restore from a
    // folder that does not exist.
    EXPECT_EQ(shopScalar("select count(*) from backup").toInt(), 0);
}

// With no folder chosen the copy goes among the user's own data, never into the program's
// folder, and the window says where it went and how much it takes.
TEST_F(BackupTest, ACopyWithNoFolderSetGoesUnderTheDataFolderAndSaysWhereAndHowLarge) {
    settings().WriteString("CONFIGURACION", "backuppath", "");
    // The path is empty when the window is built, and it is the window that then settles on the
    // default folder.
    auto* w = new TFrmBackup();
    backupThroughWindow(*w);
    ASSERT_TRUE(w->lastResult().ok) << w->lastResult().message.toStdString();
    const QString folder = w->lastResult().folder;
    EXPECT_TRUE(folder.startsWith(tmp_->filePath("home-data") + "/vek/backup/")) << folder.toStdString();
    EXPECT_FALSE(folder.startsWith(programDir())) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("vek-backup.txt")));
    qint64 bytes = 0;
    // Adds up the files in all subfolders, hidden ones too, to compare with the size the result
    // gives.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    EXPECT_EQ(w->lastResult().bytes, bytes);
    // Formatted with the window's own locale and one decimal, so that the expected sentence has
    // the same decimal sign and unit as the dialog.
    const QString size = w->locale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    EXPECT_TRUE(dialogs_->saw(QString("Copia de seguridad hecha en %1 (%2).").arg(folder, size)))
        << dialogs_->texts().join(" | ").toStdString();
    EXPECT_EQ(shopScalar("select ruta from backup").toString(), folder + "/");
    delete w;
}

// Goes through the window's smaller duties in one session: its folder, the list, opening, and
// deleting. Each part starts from the state the one before left.
TEST_F(BackupTest, TheWindowKeepsItsFolderListAndDeletesToTheTrash) {
    settings().WriteString("CONFIGURACION", "backuppath", "");
    auto* w = new TFrmBackup();
    const QString underData = tmp_->filePath("home-data") + "/vek/backup/";
    // Building the window is enough to write the default folder into the settings, before a copy
    // is made.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "backuppath", ""), underData);
    EXPECT_EQ(w->Label1->text(), underData);

    chosen_ = tmp_->filePath("elsewhere");
    w->AdvGlowButton2Click();
    // The chosen folder is stored with a closing slash, which the dialog's answer lacks.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "backuppath", ""), chosen_ + "/");
    EXPECT_EQ(w->Label1->text(), chosen_ + "/");
    chosen_.clear(); // cancelled: nothing changes
    w->AdvGlowButton2Click();
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "backuppath", ""), tmp_->filePath("elsewhere") + "/");

    // A folder that cannot be made: the user is told, nothing is recorded.
    QFile blocker(tmp_->filePath("a-file"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    settings().WriteString("CONFIGURACION", "backuppath", tmp_->filePath("a-file") + "/");
    backupThroughWindow(*w);
    EXPECT_FALSE(w->lastResult().ok);
    EXPECT_TRUE(dialogs_->saw("No se ha podido hacer la copia de seguridad"))
        << dialogs_->texts().join(" | ").toStdString();
    EXPECT_EQ(shopScalar("select count(*) from backup").toInt(), 0);

    settings().WriteString("CONFIGURACION", "backuppath", tmp_->filePath("copias") + "/");
    backupThroughWindow(*w);
    ASSERT_TRUE(w->lastResult().ok) << w->lastResult().message.toStdString();
    backupThroughWindow(*w);
    ASSERT_EQ(w->lista->rowCount(), 2);
    const QString newest = w->lista->item(0, TFrmBackup::ColRuta)->text();

    QList<QUrl> opened;
    // Catches the address that would go to the desktop. The function refers to a local list, so it
    // is taken away again right after the click.
    desktop::setOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    w->DBGrid1CellClick(0, TFrmBackup::ColAbrir);
    desktop::setOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QDir(opened[0].toLocalFile()).absolutePath(), QDir(newest).absolutePath());

    // With No as the answer, both the row and the folder must stay.
    dialogs_->button(QMessageBox::No);
    w->DBGrid1CellClick(0, TFrmBackup::ColBorrar);
    EXPECT_EQ(w->lista->rowCount(), 2);
    EXPECT_TRUE(QFileInfo::exists(newest));

    dialogs_->button(QMessageBox::Yes);
    w->DBGrid1CellClick(0, TFrmBackup::ColBorrar);
    EXPECT_TRUE(dialogs_->saw("¿Borrar Copia / Delete Backup?"));
    EXPECT_EQ(w->lista->rowCount(), 1);
    EXPECT_EQ(shopScalar("select count(*) from backup where ruta = ?", {newest}).toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(newest));
    // The copy is moved and not destroyed. The trash lies under the data folder set in the
    // fixture, where Qt puts files deleted on the same file system.
    EXPECT_TRUE(QFileInfo::exists(tmp_->filePath("home-data/Trash/files/" + QDir(newest).dirName())));

    // A folder already gone is no reason to keep its row.
    const QString other = w->lista->item(0, TFrmBackup::ColRuta)->text();
    // Deleted behind the window's back while the row is still listed. The deletion must go on to
    // remove the row although there is no folder to move.
    QDir(other).removeRecursively();
    dialogs_->button(QMessageBox::Yes);
    w->DBGrid1CellClick(0, TFrmBackup::ColBorrar);
    EXPECT_EQ(w->lista->rowCount(), 0);
    delete w;
}

// Rows are counted from the text of the dump without a server, so brackets, commas and quotes
// inside values must not be taken for the edges of a row.
TEST(DumpRowCount, CountsRowsOfExtendedInsertsWhateverTheTextHolds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("d.sql");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Table a gets 3 + 2 + 1 = 6 rows from three statements. Its texts hold a row border, an
    // escaped quote, a backslash just before the closing quote and a lone bracket. Table c has its
    // rows on lines of their own, and a line break inside a text that is followed by a bracket.
    // The insert in the first line is a comment and does not count.
    f.write("-- INSERT INTO `fake` VALUES (1);\n"
            "CREATE TABLE `empty` (\n  `x` int\n);\n"
            "CREATE TABLE `a` (\n  `x` int\n);\n"
            "INSERT INTO `a` VALUES (1,'x),(y'),(2,'it\\'s (3)'),(3,NULL);\n"
            "INSERT INTO `a` VALUES (4,'\\\\'),(5,'(');\n"
            "INSERT INTO `b` VALUES (1,0x28292C28);\n"
            "INSERT INTO `c` VALUES\n(1,'a;b'),\n(2,'\n(x)'),\n(3,'');\n"
            "INSERT INTO `a` VALUES (6);\n");
    f.close();
    const QMap<QString, qint64> n = backupcopy::countDumpRows(path);
    EXPECT_EQ(n.value("a"), 6);
    EXPECT_EQ(n.value("c"), 3);
    EXPECT_EQ(n.value("b"), 1);
    EXPECT_FALSE(n.contains("fake"));
    // value() gives 0 for an unknown table as well, so the name itself is checked. An empty table
    // must be listed with 0, which differs from not being in the dump.
    EXPECT_TRUE(n.contains("empty"));
    EXPECT_EQ(n.value("empty"), 0);
}

} // namespace

namespace {

// A till that keeps closing sales (each with its lines and ticket in one
// transaction) on a connection of its own, until told to stop.
class BusyTill {
  public:
    // The settings are copied into the thread's function, since the caller's object may be gone
    // while the thread still runs.
    explicit BusyTill(const db::ConnectionSettings& s) : thread_([this, s] { run(s); }) {}
    ~BusyTill() { stop(); }
    // May be called more than once: the test stops the till itself and the destructor does so
    // again, when there is nothing left to join.
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int sales() const { return sales_; }
    QString error() const { return error_; }

  private:
    void run(const db::ConnectionSettings& s) {
        const QString name = "busy-till";
        {
            // Created, used and closed within the thread, because Qt allows a connection to be
            // used just in the thread that made it.
            QSqlDatabase d = db::configure(name, s);
            try {
                db::open(d);
                const int first = db::scalar(d, "select max(id_venta) + 1 from ventadirecta").toInt();
                // The flag is looked at between two sales, so a till told to stop finishes the one
                // it has begun. A sale counts once its commit has gone through.
                for (int id = first; !stop_; ++id) {
                    db::run(d, "start transaction");
                    shopdata::addSales(d, id, 1);
                    db::run(d, "commit");
                    ++sales_;
                }
            } catch (const DbError& e) {
                error_ = e.message();
            }
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    std::atomic<bool> stop_{false};
    std::atomic<int> sales_{0};
    QString error_;
    // Declared last on purpose: members are built in this order, and the thread reads the flag and
    // the counter as soon as it starts.
    std::thread thread_;
};

} // namespace

// Run for both methods of copying. A till writes without pause while the copy is made, and the
// copy is then restored and searched for sales without all their parts.
TEST_F(BackupTest, ACopyTakenWhileSalesCloseHoldsEachSaleWholeOrNotAtAll) {
    SecondServer server;
    const QString started = server.command("start");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    schema::ensureDatabases(server.settings(), shopName_, commonName_, false);
    {
        QSqlDatabase d = db::configure("busy-shop", server.settings(shopName_));
        db::open(d);
        shopdata::fillShop(d, 50);
        d.close();
    }
    QSqlDatabase::removeDatabase("busy-shop");
    server.useIn(settings());
    qputenv("VEK_DBSERVER", server.script().toUtf8());
    struct Way {
        const char* name;
        QString ownServerDir;
        const char* method;
    };
    // The server is the same in both cases. What changes is the folder the program takes for its
    // own server's, and with it the method named at the top of the manifest.
    const QList<Way> ways = {{"own server", server.dir(), "method mariadb-backup\n"},
                             {"another machine", tmp_->filePath("not-ours"), "method mariadb-dump\n"}};
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        qputenv("VEK_DB_DIR", w.ownServerDir.toUtf8());
        const backupcopy::Target target = backupcopy::targetFromSettings();
        backupcopy::Result made;
        {
            BusyTill till(server.settings(shopName_));
            // Waits until the till is well under way, so that the copy begins amid open
            // transactions. An error ends the wait too, or a till that failed would hold the test
            // for ever.
            while (till.sales() < 20 && till.error().isEmpty())
                QThread::msleep(10);
            made = backupcopy::makeBackup(target, tmp_->filePath("copias"));
            // The till ends before the restore, which would cut its connection and leave an error
            // that has nothing to do with the copy.
            till.stop();
            ASSERT_TRUE(till.error().isEmpty()) << till.error().toStdString();
            ASSERT_GT(till.sales(), 20);
        }
        ASSERT_TRUE(made.ok) << made.message.toStdString();
        EXPECT_TRUE(readAll(QDir(made.folder).filePath("vek-backup.txt")).startsWith(w.method));
        const backupcopy::Result r = backupcopy::restoreBackup(target, made.folder);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        QSqlDatabase d = db::configure("busy-check", server.settings(shopName_));
        db::open(d);
        // Counts the sales that lack one of their parts: exactly three lines, a ticket and a
        // payment. One sale copied before its ticket was written would give 1 here.
        EXPECT_EQ(
            db::scalar(d, "select count(*) from ventadirecta v where (select count(*) from ventadir_comg l "
                          "where l.id_venta = v.id_venta) <> 3 or not exists (select 1 from tiquet t "
                          "where t.id_tiquet = v.id_tiquet) or not exists (select 1 from pagoscobros p "
                          "where p.id_venta = v.id_venta)")
                .toInt(),
            0);
        // The opposite case: lines copied without their sale, which the first question cannot see.
        EXPECT_EQ(db::scalar(d, "select count(*) from ventadir_comg l where not exists (select 1 from "
                                "ventadirecta v where v.id_venta = l.id_venta)")
                      .toInt(),
                  0);
        // More than the fifty of the start, so the copy does hold sales made by the till and the
        // checks above had something to find.
        EXPECT_GT(db::scalar(d, "select count(*) from ventadirecta").toInt(), 50);
        d.close();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase("busy-check");
    }
}

namespace {

// A restore on a thread of its own, as the backup window runs it, that stops once the
// shop is closed until the test (the other workstation) has done its part.
class RestoreOnItsThread {
  public:
    RestoreOnItsThread(const backupcopy::Target& target, const QString& folder) {
        // Target and folder are copied into the thread. It is started in the body of the
        // constructor, when the semaphores and the result already exist.
        thread_ = std::thread([this, target, folder] {
            bool told = false;
            result_ = backupcopy::restoreBackup(target, folder, [&](const QString& step) {
                // The stop happens once, at the step that reports the shop closed. The test is
                // told first, and then the restore waits until it may go on.
                if (told || step != "La tienda está cerrada para los demás puestos") return;
                told = true;
                closed_.release();
                goOn_.acquire();
            });
            // A restore that ended without closing the shop still has to wake the test, which
            // would otherwise wait for ever.
            if (!told) closed_.release();
        });
    }
    ~RestoreOnItsThread() { finish(); }
    // Waits until the shop is closed (or the restore ended without closing it).
    void waitUntilClosed() { closed_.acquire(); }
    // Lets the restore go on, waits for its end and gives the result, which must not be read
    // before the join. It can be called again, and the destructor does so: the thread is then no
    // longer joinable and the result is given as it is. If the restore has not yet reached its
    // stop, the permit is already there and it passes straight through.
    const backupcopy::Result& finish() {
        if (thread_.joinable()) {
            goOn_.release();
            thread_.join();
        }
        return result_;
    }

  private:
    QSemaphore closed_;
    QSemaphore goOn_;
    backupcopy::Result result_;
    std::thread thread_;
};

// The refusal a step met, or an empty text when it went through.
QString refusalOf(const std::function<void()>& step, bool* closedForRestore) {
    // Catches the database layer's own error and lets others pass, so that an unexpected one fails
    // the test. The flag is written on both roads and does not keep a value from an earlier step.
    try {
        step();
    } catch (const DbError& e) {
        *closedForRestore = e.isClosedForRestore();
        return e.message();
    }
    *closedForRestore = false;
    return {};
}

} // namespace

// While a backup is restored, the other workstations cannot write into the data being
// replaced: what they had begun is not committed, and every write they try (through the
// shared writing transaction, on the sale road's prepared statements, or from a
// workstation that connects only now) is refused with a sentence that says why. After
// the restore the shop is open again.
TEST_F(BackupTest, WhileARestoreRunsTheOtherWorkstationsWritesAreRefusedAndTheyAreTold) {
    const backupcopy::Target target = backupcopy::targetFromSettings();
    const backupcopy::Result made = backupcopy::makeBackup(target, tmp_->filePath("copias"));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    // Counted before the other workstation begins its insert, as the measure for the end of the
    // test.
    const int tills = shopScalar("select count(*) from cajas").toInt();

    SecondWorkstation other(shopName_, commonName_);
    const QString otherName = other.shop().connectionName();
    // The sale road's connection, with a statement it keeps prepared.
    QSqlDatabase lines = db::workConnection(otherName, "lines");
    // Leaves a prepared statement on the connection. The rollback that follows ends any
    // transaction this read began, so that the connection is idle when the restore starts.
    prepared::scalar(lines, "select count(*) from ventadirecta where id_venta = ?", {1});
    db::rollbackQuietly(lines);
    SecondWorkstation begun(shopName_, commonName_);
    begun.exec("start transaction");
    // Written but not committed when the restore starts. This is the work the restore must not let
    // through later.
    begun.exec("insert into cajas (id_caja, nombre) values (901, 'begun before the restore')");

    RestoreOnItsThread restore(target, made.folder);
    // From here until finish the shop stays closed, so the four steps below run at a known moment
    // and not in a race with the restore.
    restore.waitUntilClosed();
    struct Step {
        const char* name;
        std::function<void()> write;
    };
    const QList<Step> steps = {
        {"the commit of what was begun before", [&] { begun.exec("commit"); }},
        {"the shared writing transaction",
         [&] {
             QSqlDatabase d = other.shop();
             db::writeTransaction(d, [&] {
                 SqlTransaction t(d);
                 db::run(d, "insert into cajas (id_caja, nombre) values (902, 'during the restore')");
                 t.commit();
             });
         }},
        {"a sale line's statement",
         [&] {
             prepared::run(lines, "update ventadirecta set observaciones = ? where id_venta = ?",
                           {"during the restore", 1});
             prepared::run(lines, "COMMIT");
         }},
        {"a workstation that connects now",
         [&] {
             // This workstation has no earlier connection, so the refusal has to come when it
             // opens one.
             QSqlDatabase late = db::configure("late-workstation", TestServer::settings(shopName_));
             db::open(late);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        bool closed = false;
        const QString refused = refusalOf(step.write, &closed);
        // The error must also be marked as a closed shop. A connection that was merely cut would
        // fail as well, but would not tell the user the reason.
        EXPECT_TRUE(closed) << refused.toStdString();
        EXPECT_TRUE(refused.contains("La tienda está cerrada mientras se restaura una copia en " +
                                     TFrmFunciones::DameNombrePC()))
            << refused.toStdString();
        EXPECT_TRUE(refused.contains("No se ha guardado nada de esto")) << refused.toStdString();
    }
    // Removed out here, once the step's own handle has gone out of scope.
    QSqlDatabase::removeDatabase("late-workstation");
    const backupcopy::Result r = restore.finish();
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    // Open again: a workstation connects and writes, and nothing of the refused writes is there.
    reconnectAfterRestore();
    SecondWorkstation after(shopName_, commonName_);
    after.exec("insert into cajas (id_caja, nombre) values (903, 'after the restore')");
    // One more than at the start: till 903, written after the restore. Tills 901 and 902 must have
    // left nothing.
    EXPECT_EQ(shopScalar("select count(*) from cajas").toInt(), tills + 1);
    EXPECT_EQ(shopScalar("select count(*) from cajas where id_caja in (901, 902)").toInt(), 0);
    EXPECT_NE(shopScalar("select observaciones from ventadirecta where id_venta = 1").toString(),
              "during the restore");
    EXPECT_EQ(shopScalar("select count(*) from restoremarker").toInt(), 0);
    // The test's handle is emptied before the working connections of that workstation are removed.
    lines = QSqlDatabase();
    db::removeWorkConnections(otherName);
}

// The shop is closed by the restorer's connection only: while it lives, a second restore
// is refused and changes nothing; once it is gone (a restorer that crashed) its row is
// left behind but closes nothing.
TEST_F(BackupTest, AMarkerLeftByARestorerThatDiedClosesNothing) {
    const backupcopy::Target target = backupcopy::targetFromSettings();
    const backupcopy::Result made = backupcopy::makeBackup(target, tmp_->filePath("copias"));
    ASSERT_TRUE(made.ok) << made.message.toStdString();

    // Plays a restorer by hand on a connection of its own: it takes the shop's restore lock and
    // writes the marker row, which are the two signs the others look for.
    QSqlDatabase restorer = db::configure("dying-restorer", TestServer::settings());
    db::open(restorer);
    // With a wait of 0 the server answers at once: 1 means that the lock was free and now belongs
    // to this connection.
    EXPECT_EQ(db::scalar(restorer, "select get_lock(?, 0)", {db::restoreLockName(shopName_)}).toInt(), 1);
    db::run(restorer,
            "replace into `" + shopName_ +
                "`.restoremarker (id, puesto, desde) values (1, 'till-9', now() - interval 3 hour)");
    // The server's number for this connection, asked for while it lives, so that it can be killed
    // from another one.
    const qlonglong id = db::scalar(restorer, "select connection_id()").toLongLong();

    shopExec("insert into cajas (id_caja, nombre) values (990, 'after the copy')");
    const QMap<QString, qint64> before = counts();
    const backupcopy::Result second = backupcopy::restoreBackup(target, made.folder);
    EXPECT_FALSE(second.ok);
    // The name comes from the marker row, so the user learns which workstation holds the shop
    // closed.
    EXPECT_TRUE(second.message.contains("copia en till-9")) << second.message.toStdString();
    EXPECT_TRUE(second.message.contains("No se ha restaurado nada")) << second.message.toStdString();
    // Till 990 was added after the copy and must still be counted, which shows that the second
    // restore did not begin.
    EXPECT_EQ(counts(), before);

    // The restorer dies: the server frees its lock with its connection.
    shopExec(QString("kill connection %1").arg(id));
    // The server has already dropped the connection. This clears what is left on this side before
    // its name is removed.
    restorer.close();
    restorer = QSqlDatabase();
    QSqlDatabase::removeDatabase("dying-restorer");
    EXPECT_EQ(shopScalar("select count(*) from restoremarker").toInt(), 1);
    // The row is still there and yet the shop counts as open: the lock decides, and it went with
    // the connection that held it.
    EXPECT_FALSE(db::closureOf(shop(), shopName_).closed);
    SecondWorkstation other(shopName_, commonName_);
    other.exec("insert into cajas (id_caja, nombre) values (991, 'while the row is left')");
    EXPECT_EQ(shopScalar("select count(*) from cajas where id_caja = 991").toInt(), 1);
}
