#include "admin/backupcopy.h"

#include "core/regconfig.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "db/dberror.h"
#include "db/restoreclosure.h"
#include "db/sqltransaction.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <memory>

namespace backupcopy {

namespace {

const char* const manifestName = "vek-backup.txt";
// These two words are stored in the manifest and compared again on reading, so changing either one
// makes existing copies count as incomplete.
const char* const methodBackup = "mariadb-backup";
const char* const methodDump = "mariadb-dump";

// Atomic because several threads may open connections at once. Relaxed order is enough: the
// numbers need to differ, nothing else depends on them.
QAtomicInt connectionCounter;

// A connection of its own for one piece of work, closed and removed at the end,
// so a worker thread never touches the windows' connections.
class OwnConnection {
  public:
    explicit OwnConnection(const db::ConnectionSettings& s) {
        // The thread address alone would clash when one thread holds two connections or a later
        // thread gets the same address, so the counter makes each name unique.
        name_ = QString("backup-%1-%2")
                    .arg(reinterpret_cast<quintptr>(QThread::currentThread()))
                    .arg(connectionCounter.fetchAndAddRelaxed(1));
        QSqlDatabase d = db::configure(name_, s);
        try {
            db::open(d);
        } catch (...) {
            // Qt wants no handle to a connection alive when it is removed, so d is emptied first.
            // The destructor does not run when a constructor throws, which is why the name has to
            // be removed here too.
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw;
        }
    }
    ~OwnConnection() {
        {
            // The inner block ends the life of this handle before removeDatabase runs. The false
            // keeps Qt from reopening a connection that is about to go.
            QSqlDatabase d = QSqlDatabase::database(name_, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    // Hands out another handle to the same named connection. Callers must let it go before this
    // object dies, which is why they pass it straight into a call instead of storing it.
    QSqlDatabase get() const { return QSqlDatabase::database(name_, false); }

  private:
    QString name_;
};

// Quotes a database or table name for SQL, since names cannot be bound as parameters. A backquote
// inside is doubled: a`b becomes `a``b`.
QString backquoted(const QString& identifier) {
    QString s = identifier;
    s.replace('`', "``");
    return '`' + s + '`';
}

QString optionValue(const QString& v) {
    QString s = v;
    // The backslashes must be doubled before the quotes are escaped. The other way round, a"b
    // would first become a\"b and then a\\"b, which ends the value early.
    s.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + s + '"';
}

// The credentials go to the tools in a file only this user can read, never on a
// command line where every process of the machine could see them.
std::unique_ptr<QTemporaryFile> optionFile(const db::ConnectionSettings& s) {
    // The file is deleted when the returned pointer dies, so a caller must hold it until the last
    // tool that reads it has finished.
    auto f = std::make_unique<QTemporaryFile>(QDir::temp().filePath("vek-client-XXXXXX.cnf"));
    if (!f->open()) return nullptr;
    f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(f.get());
    out << "[client]\n"
        << "user=" << optionValue(s.user) << "\n"
        << "password=" << optionValue(s.password) << "\n"
        << "host=" << optionValue(s.host) << "\n"
        << "port=" << s.port << "\n"
        << "protocol=TCP\n";
    // There are two buffers to empty, the stream's and the file's. The file stays open while the
    // tool reads it by name, so whatever is left unflushed would be missing for the tool.
    out.flush();
    f->flush();
    return f;
}

// Gives the first of the names that is installed, so the preferred one goes first. The search path
// is tried before the two fixed folders. The result is empty when none is found, and runTool turns
// that into a message.
QString tool(const QStringList& names) {
    for (const QString& n : names) {
        QString p = QStandardPaths::findExecutable(n);
        if (p.isEmpty()) p = QStandardPaths::findExecutable(n, {"/usr/sbin", "/usr/local/bin"});
        if (!p.isEmpty()) return p;
    }
    return {};
}

struct ToolRun {
    QString program;
    QStringList arguments;
    // When set, standard output goes to this file and is not shown as progress; runTool then reads
    // standard error alone.
    QString stdoutFile;
    QString stdinFile;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Runs an outside tool to its end, passing its progress lines on. Empty when it
// succeeded, else the end of what it said.
QString runTool(const ToolRun& r, const Progress& progress) {
    if (r.program.isEmpty())
        return TFrmFunciones::knownTranslation(
            "No está instalada una de las herramientas de la base de datos.");
    QProcess p;
    p.setProgram(r.program);
    p.setArguments(r.arguments);
    p.setProcessEnvironment(r.environment);
    if (!r.stdoutFile.isEmpty()) p.setStandardOutputFile(r.stdoutFile);
    if (!r.stdinFile.isEmpty()) p.setStandardInputFile(r.stdinFile);
    p.start();
    if (!p.waitForStarted(-1)) return QFileInfo(r.program).fileName() + ": " + p.errorString();
    QStringList tail;
    QByteArray pending;
    auto take = [&] {
        pending += p.readAllStandardError();
        if (r.stdoutFile.isEmpty()) pending += p.readAllStandardOutput();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (line.isEmpty()) continue;
            tail << line;
            if (tail.size() > 8) tail.removeFirst();
            if (progress) progress(line);
        }
    };
    while (!p.waitForFinished(200))
        take();
    take();
    if (!pending.trimmed().isEmpty()) tail << QString::fromUtf8(pending).trimmed();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    return QFileInfo(r.program).fileName() + ": " + tail.join('\n');
}

// Hex SHA-256 of a file. An empty result means it could not be opened; an empty file still gives
// 64 characters, so the two cases stay apart.
QByteArray fileDigest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

QStringList filesBelow(const QString& root) {
    QStringList out;
    // Hidden files are listed too, so checkCopy also notices an added or missing dot file. The
    // iterator promises no order, hence the sort below.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// What is known about one copy. In rows the pair is the lowest and highest count a restored table
// may have; for a dump both are the same number.
struct Manifest {
    QString method;
    QString shop;
    QString common;
    QMap<QString, QPair<qint64, qint64>> rows; // "shop.table" / "common.table"
    QMap<QString, QByteArray> files;           // relative path -> digest
};

// Writes one entry per line, the kind of entry first. In a file line the digest comes before the
// path, so that a path with spaces can be read back as the rest of the line.
bool writeManifest(const QString& folder, const Manifest& m) {
    QFile f(QDir(folder).filePath(manifestName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream out(&f);
    out << "method " << m.method << "\n";
    out << "shop " << m.shop << "\n";
    out << "common " << m.common << "\n";
    for (auto it = m.rows.begin(); it != m.rows.end(); ++it)
        out << "rows " << it.key() << " " << it.value().first << " " << it.value().second << "\n";
    for (auto it = m.files.begin(); it != m.files.end(); ++it)
        out << "file " << it.value() << " " << it.key() << "\n";
    // This closing line proves that the manifest was written to its end; readManifest refuses one
    // without it.
    out << "end\n";
    out.flush();
    return f.flush() && out.status() == QTextStream::Ok;
}

bool readManifest(const QString& folder, Manifest& m, QString& why) {
    QFile f(QDir(folder).filePath(manifestName));
    if (!f.open(QIODevice::ReadOnly)) {
        why = TFrmFunciones::knownTranslation("La copia no tiene manifiesto (%1).").arg(manifestName);
        return false;
    }
    bool ended = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).chopped(1);
        const QString word = line.section(' ', 0, 0);
        if (word == "method")
            m.method = line.section(' ', 1);
        else if (word == "shop")
            m.shop = line.section(' ', 1);
        else if (word == "common")
            m.common = line.section(' ', 1);
        else if (word == "rows")
            m.rows.insert(line.section(' ', 1, 1),
                          {line.section(' ', 2, 2).toLongLong(), line.section(' ', 3, 3).toLongLong()});
        else if (word == "file")
            m.files.insert(line.section(' ', 2), line.section(' ', 1, 1).toLatin1());
        else if (word == "end")
            ended = true;
    }
    if (!ended || (m.method != methodBackup && m.method != methodDump) || m.shop.isEmpty() ||
        m.common.isEmpty() || m.files.isEmpty()) {
        why = TFrmFunciones::knownTranslation("El manifiesto de la copia está incompleto.");
        return false;
    }
    return true;
}

// Local time from year down to second, such as 2024-03-05-14-07-09, so folder names sort by age.
// It contains no colon, which some file systems refuse.
QString stamp() {
    return QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss");
}

QStringList tablesOf(QSqlDatabase d, const QString& database) {
    QStringList out;
    QSqlQuery q = db::run(d,
                          "select table_name from information_schema.tables where table_schema = ? "
                          "and table_type = 'BASE TABLE' order by table_name",
                          {database});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Keys start with the role, not the database name, so counts taken from a database of one name can
// be compared with those of a restore into another name.
QMap<QString, qint64> countsOn(QSqlDatabase d, const QString& database, const QString& role) {
    QMap<QString, qint64> out;
    for (const QString& t : tablesOf(d, database)) {
        const QVariant n =
            db::scalar(d, "select count(*) from " + backquoted(database) + "." + backquoted(t));
        out.insert(role + "." + t, n.toLongLong());
    }
    return out;
}

QMap<QString, qint64> countsOf(const Target& target, const QString& shop, const QString& common) {
    // One connection serves both databases because each query names its database in full. A
    // DbError is not caught here and goes on to the caller.
    OwnConnection c(target.server);
    QMap<QString, qint64> out = countsOn(c.get(), shop, "shop");
    const QMap<QString, qint64> more = countsOn(c.get(), common, "common");
    for (auto it = more.begin(); it != more.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void recordCopy(const Target& target, const QString& folder) {
    db::ConnectionSettings s = target.server;
    // The insert names the table without its database, so this connection needs the shop as its
    // default one.
    s.database = target.shop;
    OwnConnection c(s);
    db::run(c.get(), "insert into backup (fecha, ruta) values (?, ?)",
            {QDate::currentDate().toString("yyyy-MM-dd"), QDir::toNativeSeparators(folder) + "/"});
}

// After a restore the backup table is the one the copy held: without that copy
// and every later one, though their folders are still there. It is made again from
// what is on disk: the rows whose folder still holds a copy, and every copy beside
// the restored one, oldest first so the newest keeps the highest number.
void rebuildList(const Target& target, const QString& restored) {
    auto key = [](const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); };
    auto isCopy = [](const QString& path) { return QFileInfo::exists(QDir(path).filePath(manifestName)); };
    db::ConnectionSettings s = target.server;
    s.database = target.shop;
    OwnConnection c(s);
    QMap<QString, QPair<QString, QString>> copies; // cleaned path -> (fecha, ruta as stored)
    QSqlQuery q = db::run(c.get(), "select fecha, ruta from backup order by id");
    while (q.next())
        if (isCopy(q.value(1).toString()))
            copies.insert(key(q.value(1).toString()),
                          {q.value(0).toDate().toString("yyyy-MM-dd"), q.value(1).toString()});
    const QDir base = QFileInfo(key(restored)).absoluteDir();
    for (const QFileInfo& f : base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (f.fileName().startsWith("before-restore-") || !isCopy(f.absoluteFilePath()) ||
            copies.contains(key(f.absoluteFilePath())))
            continue;
        QDate made = QDate::fromString(f.fileName().left(10), "yyyy-MM-dd");
        if (!made.isValid())
            made = QFileInfo(QDir(f.absoluteFilePath()).filePath(manifestName)).lastModified().date();
        copies.insert(key(f.absoluteFilePath()),
                      {made.toString("yyyy-MM-dd"), QDir::toNativeSeparators(f.absoluteFilePath()) + "/"});
    }
    QList<QPair<QString, QString>> ordered = copies.values();
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : QDir(a.second).dirName() < QDir(b.second).dirName();
    });
    db::writeTransaction(c.get(), [&] {
        SqlTransaction t(c.get());
        db::run(c.get(), "delete from backup");
        for (const auto& [fecha, ruta] : ordered)
            db::run(c.get(), "insert into backup (fecha, ruta) values (?, ?)", {fecha, ruta});
        t.commit();
    });
}

// The space a copy of the two databases takes, about: what the server holds of them.
qint64 neededSpace(const Target& target) {
    OwnConnection c(target.server);
    return db::scalar(c.get(),
                      "select coalesce(sum(data_length + index_length), 0) from information_schema.tables "
                      "where table_schema in (?, ?)",
                      {target.shop, target.common})
        .toLongLong();
}

// A tool's words for a disk that filled up (errno 28, ENOSPC).
bool diskFull(const QString& toolText) {
    static const QRegularExpression full("errno:? ?28\\b|Errcode: 28\\b|No space left on device|ENOSPC",
                                         QRegularExpression::CaseInsensitiveOption);
    return full.match(toolText).hasMatch();
}

QString fullFolderText(const Target& target, const QString& base, const QString& toolText) {
    const QLocale locale;
    QString needed = TFrmFunciones::knownTranslation("desconocido");
    try {
        needed = locale.formattedDataSize(neededSpace(target));
    } catch (const DbError&) {
    }
    const QStorageInfo disk(base);
    return TFrmFunciones::knownTranslation(
               "La carpeta de copias está llena: %1. La copia necesita unos %2 y quedan %3 libres.")
               .arg(QDir::toNativeSeparators(base), needed, locale.formattedDataSize(disk.bytesAvailable())) +
           "\n" + toolText;
}

QString digestFiles(const QString& folder, const QString& below, Manifest& m) {
    const QString root = below.isEmpty() ? folder : QDir(folder).filePath(below);
    for (const QString& rel : filesBelow(root)) {
        const QString path = below.isEmpty() ? rel : below + "/" + rel;
        if (path == manifestName) continue;
        const QByteArray d = fileDigest(QDir(folder).filePath(path));
        if (d.isEmpty()) return TFrmFunciones::knownTranslation("No se puede leer %1.").arg(path);
        m.files.insert(path, d);
    }
    return {};
}

// The two databases dumped into folder (shop.sql, common.sql) with their manifest.
QString dumpInto(const Target& target, const QString& folder, const Progress& progress) {
    auto opt = optionFile(target.server);
    if (!opt)
        return TFrmFunciones::knownTranslation("No se puede escribir el fichero de opciones del cliente.");
    Manifest m;
    m.method = methodDump;
    m.shop = target.shop;
    m.common = target.common;
    const QString dump = tool({"mariadb-dump", "mysqldump"});
    const QList<QPair<QString, QString>> parts = {{"shop", target.shop}, {"common", target.common}};
    for (const auto& [role, database] : parts) {
        const QString file = QDir(folder).filePath(role + ".sql");
        if (progress) progress(database);
        ToolRun r;
        r.program = dump;
        r.arguments = {"--defaults-file=" + opt->fileName(),
                       "--single-transaction",
                       "--quick",
                       "--hex-blob",
                       "--routines",
                       "--triggers",
                       "--default-character-set=utf8mb4",
                       database};
        // Without --databases the file names only the tables, so a restore loads it
        // into whatever the workstation's databases are called.
        r.stdoutFile = file;
        const QString err = runTool(r, progress);
        if (!err.isEmpty()) return err;
        const QMap<QString, qint64> rows = countDumpRows(file);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.size() < 64)
            return "mariadb-dump: " + TFrmFunciones::knownTranslation("el volcado está vacío");
        f.seek(f.size() - qMin<qint64>(f.size(), 200));
        if (!f.readAll().contains("-- Dump completed"))
            return TFrmFunciones::knownTranslation("El volcado de %1 está incompleto.").arg(database);
        // The counts come from the file itself, so they are those of the dump's own
        // moment, whatever was written meanwhile.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            m.rows.insert(role + "." + it.key(), {it.value(), it.value()});
    }
    if (QString e = digestFiles(folder, {}, m); !e.isEmpty()) return e;
    if (!writeManifest(folder, m))
        return TFrmFunciones::knownTranslation("No se puede escribir el manifiesto.");
    return {};
}

QString hotCopyInto(const Target& target, const QString& folder, const Progress& progress) {
    auto opt = optionFile(target.server);
    if (!opt)
        return TFrmFunciones::knownTranslation("No se puede escribir el fichero de opciones del cliente.");
    QString datadir;
    QMap<QString, qint64> before;
    try {
        OwnConnection c(target.server);
        datadir = db::scalar(c.get(), "select @@datadir").toString();
    } catch (const DbError& e) {
        return e.message();
    }
    before = countsOf(target, target.shop, target.common);
    const QString program = tool({"mariadb-backup", "mariabackup"});
    const QString copy = QDir(folder).filePath("data");
    ToolRun r;
    r.program = program;
    r.arguments = {"--defaults-file=" + opt->fileName(), "--backup", "--target-dir=" + copy,
                   "--datadir=" + datadir};
    if (QString err = runTool(r, progress); !err.isEmpty()) return err;
    // Prepared now, so the copy in the folder is the consistent one a restore puts back.
    ToolRun prepare;
    prepare.program = program;
    prepare.arguments = {"--no-defaults", "--prepare", "--target-dir=" + copy};
    if (QString err = runTool(prepare, progress); !err.isEmpty()) return err;
    const QMap<QString, qint64> after = countsOf(target, target.shop, target.common);
    Manifest m;
    m.method = methodBackup;
    m.shop = target.shop;
    m.common = target.common;
    // The copy's point in time lies between the two counts: rows written while
    // it ran may or may not be in it.
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    for (const QString& k : keys) {
        if (!before.contains(k) || !after.contains(k)) continue; // created or dropped meanwhile
        m.rows.insert(k, {qMin(before[k], after[k]), qMax(before[k], after[k])});
    }
    if (QString e = digestFiles(folder, "data", m); !e.isEmpty()) return e;
    if (!writeManifest(folder, m))
        return TFrmFunciones::knownTranslation("No se puede escribir el manifiesto.");
    return {};
}

QString verifyCounts(const Target& target, const Manifest& m, const QString& shop, const QString& common) {
    QMap<QString, qint64> now;
    try {
        now = countsOf(target, shop, common);
    } catch (const DbError& e) {
        return e.message();
    }
    QStringList wrong;
    for (auto it = m.rows.begin(); it != m.rows.end(); ++it) {
        if (!now.contains(it.key())) {
            wrong << TFrmFunciones::knownTranslation("falta %1").arg(it.key());
            continue;
        }
        const qint64 n = now.value(it.key());
        if (n < it.value().first || n > it.value().second)
            wrong << QString("%1: %2 / %3").arg(it.key()).arg(n).arg(it.value().second);
    }
    if (wrong.isEmpty()) return {};
    return TFrmFunciones::knownTranslation("Las filas restauradas no coinciden con la copia: %1")
        .arg(wrong.mid(0, 10).join(", "));
}

QString loadDumps(const Target& target, const QString& folder, const Progress& progress) {
    auto opt = optionFile(target.server);
    if (!opt)
        return TFrmFunciones::knownTranslation("No se puede escribir el fichero de opciones del cliente.");
    const QList<QPair<QString, QString>> parts = {{"shop", target.shop}, {"common", target.common}};
    for (const auto& [role, database] : parts) {
        try {
            OwnConnection c(target.server);
            db::run(c.get(), "drop database if exists " + backquoted(database));
            db::run(c.get(), "create database " + backquoted(database) +
                                 " character set utf8mb4 collate utf8mb4_unicode_ci");
        } catch (const DbError& e) {
            return e.message();
        }
        if (progress) progress(database);
        ToolRun r;
        r.program = tool({"mariadb", "mysql"});
        r.arguments = {"--defaults-file=" + opt->fileName(), "--default-character-set=utf8mb4", database};
        r.stdinFile = QDir(folder).filePath(role + ".sql");
        if (QString err = runTool(r, progress); !err.isEmpty()) return err;
    }
    return {};
}

enum class Reach { Network, SocketOnly };

QProcessEnvironment serverEnvironment(const Target& target, Reach reach) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEK_DB_DIR", target.serverDir);
    env.insert("VEK_DB_PORT", QString::number(target.server.port));
    if (reach == Reach::SocketOnly) env.insert("VEK_DB_PRIVATE", "1");
    return env;
}

QString serverCommand(const Target& target, const QString& command, const Progress& progress,
                      Reach reach = Reach::Network) {
    ToolRun r;
    r.program = serverScript();
    r.arguments = {command};
    r.environment = serverEnvironment(target, reach);
    return runTool(r, progress);
}

// The own server as reached through its socket, while it takes no network connections.
Target throughSocket(const Target& target) {
    Target t = target;
    t.server.host = "localhost";
    t.server.socket = QDir(target.serverDir).filePath("mysqld.sock");
    return t;
}

// Long enough for the other workstations' main windows to look (every 2 s) and tell
// their users, before the server they are connected to stops or a short restore ends.
constexpr int noticeTime = 3000;

// Closes the two databases to every other workstation for the length of a restore:
// the named locks on a connection of its own (without a database, so the restore's
// own work and the cut below leave it alone), the row that says who restores, and
// every other connection to the two databases cut, so that nothing begun before
// commits into what the restore replaces. Opened again when it ends, whatever happened;
// a restorer that dies opens them with its connection.
class ShopClosure {
  public:
    explicit ShopClosure(const Target& target) : target_(target) {}
    ~ShopClosure() { reopen(); }
    ShopClosure(const ShopClosure&) = delete;
    ShopClosure& operator=(const ShopClosure&) = delete;

    // Empty when closed (cut: how many connections of others were cut), else why not;
    // nothing is changed then.
    QString close(int& cut) {
        cut = 0;
        try {
            lock_ = std::make_unique<OwnConnection>(target_.server);
        } catch (const DbError&) {
            return {}; // a server that does not answer has no one to close out
        }
        QString refused;
        try {
            refused = takeLocks();
            if (refused.isEmpty()) cut = cutOthers();
        } catch (const DbError& e) {
            refused = TFrmFunciones::knownTranslation(
                          "No se ha podido dejar fuera a los demás puestos; no se ha restaurado nada: %1")
                          .arg(e.message());
        }
        if (!refused.isEmpty()) reopen();
        return refused;
    }

    void reopen() {
        if (!lock_) return;
        if (held_) {
            // The row goes first: once the locks are free, another restore may write its own.
            try {
                OwnConnection c(target_.server);
                db::run(c.get(), "delete from " + backquoted(target_.shop) + ".restoremarker where id = 1");
            } catch (const DbError&) {
                // No table or no server: there is no row to take away.
            }
        }
        held_ = false;
        // Freed here, not by ending the connection: the server ends a connection a moment
        // after the client has let it go, and a workstation that looks meanwhile would
        // still find the shop closed.
        try {
            db::run(lock_->get(), "select release_all_locks()");
        } catch (const DbError&) {
            // The server restarted meanwhile: its locks went with it.
        }
        lock_.reset();
    }

  private:
    QString takeLocks() {
        QSqlDatabase d = lock_->get();
        QSqlQuery q = db::run(d, "select get_lock(?, 0) + get_lock(?, 0)",
                              {db::restoreLockName(target_.shop), db::restoreLockName(target_.common)});
        if (!q.next() || q.value(0).toInt() != 2) {
            db::run(d, "select release_all_locks()");
            return db::closedText(db::closureOf(d, target_.shop)) + " " +
                   TFrmFunciones::knownTranslation("No se ha restaurado nada.");
        }
        held_ = true;
        try {
            db::run(d,
                    "replace into " + backquoted(target_.shop) +
                        ".restoremarker (id, puesto, desde) values (1, ?, now())",
                    {TFrmFunciones::DameNombrePC()});
        } catch (const DbError&) {
            // A server without the shop (or a shop from before the table): the locks close it alone.
        }
        return {};
    }

    int cutOthers() {
        QSqlDatabase d = lock_->get();
        QList<qlonglong> others;
        {
            QSqlQuery list = db::run(d,
                                     "select id from information_schema.processlist where db in (?, ?) "
                                     "and id <> connection_id()",
                                     {target_.shop, target_.common});
            while (list.next())
                others << list.value(0).toLongLong();
        }
        int cut = 0;
        for (qlonglong id : others) {
            try {
                db::run(d, QString("kill connection %1").arg(id));
                ++cut;
            } catch (const DbError& e) {
                if (e.code() != 1094) throw; // 1094: it ended meanwhile
            }
        }
        return cut;
    }

    Target target_;
    std::unique_ptr<OwnConnection> lock_;
    bool held_ = false;
};

Result restoreDump(const Target& target, const QString& folder, const Manifest& m, const Progress& progress) {
    Result res;
    res.folder = folder;
    // What the server holds now is dumped first, so a failed load can be undone.
    const QString aside = QDir(folder).absoluteFilePath("../before-restore-" + stamp());
    QDir().mkpath(aside);
    QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (progress) progress(TFrmFunciones::knownTranslation("Guardando los datos actuales"));
    bool haveAside = false;
    {
        OwnConnection c(target.server);
        haveAside = db::scalar(c.get(),
                               "select count(*) from information_schema.schemata where schema_name in (?, ?)",
                               {target.shop, target.common})
                        .toInt() > 0;
        // With only one of the two there, the other is kept aside as the empty
        // database it amounts to, so the one that exists is never lost.
        if (haveAside)
            for (const QString& database : {target.shop, target.common})
                db::run(c.get(), "create database if not exists " + backquoted(database) +
                                     " character set utf8mb4 collate utf8mb4_unicode_ci");
    }
    if (haveAside) {
        if (QString e = dumpInto(target, aside, progress); !e.isEmpty()) {
            QDir(aside).removeRecursively();
            res.message = TFrmFunciones::knownTranslation(
                              "No se han podido apartar los datos actuales; no se ha restaurado nada: %1")
                              .arg(e);
            return res;
        }
    }
    QString err = loadDumps(target, folder, progress);
    if (err.isEmpty()) err = verifyCounts(target, m, target.shop, target.common);
    if (err.isEmpty()) {
        QDir(aside).removeRecursively();
        res.ok = true;
        return res;
    }
    res.message = TFrmFunciones::knownTranslation("La restauración ha fallado: %1").arg(err);
    if (!haveAside) return res;
    Manifest back;
    QString why;
    QString undo = readManifest(aside, back, why) ? loadDumps(target, aside, progress) : why;
    if (undo.isEmpty()) undo = verifyCounts(target, back, target.shop, target.common);
    if (undo.isEmpty()) {
        QDir(aside).removeRecursively();
        res.message +=
            "\n" + TFrmFunciones::knownTranslation("Se han repuesto los datos de antes de la restauración.");
    } else {
        res.message +=
            "\n" + TFrmFunciones::knownTranslation("Tampoco se han podido reponer los datos de antes de la "
                                                   "restauración (%1); se guardan en %2.")
                       .arg(undo, QDir::toNativeSeparators(aside));
    }
    return res;
}

Result restoreFolder(const Target& target, const QString& folder, const Manifest& m,
                     const Progress& progress) {
    Result res;
    res.folder = folder;
    const QString data = QDir(target.serverDir).filePath("data");
    const QString aside = QDir(target.serverDir).filePath("data.before-restore-" + stamp());
    if (progress) progress(TFrmFunciones::knownTranslation("Deteniendo el servidor de la base de datos"));
    if (QString e = serverCommand(target, "stop", progress); !e.isEmpty()) {
        res.message =
            TFrmFunciones::knownTranslation(
                "No se ha podido detener el servidor de la base de datos; no se ha restaurado nada: %1")
                .arg(e);
        serverCommand(target, "start", progress);
        return res;
    }
    const bool hadData = QFileInfo::exists(data);
    if (hadData && !QDir().rename(data, aside)) {
        res.message = TFrmFunciones::knownTranslation(
            "No se ha podido apartar la carpeta de datos; no se ha restaurado nada.");
        serverCommand(target, "start", progress);
        return res;
    }
    QDir().mkpath(data);
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ToolRun r;
    r.program = tool({"mariadb-backup", "mariabackup"});
    r.arguments = {"--no-defaults", "--copy-back", "--target-dir=" + QDir(folder).filePath("data"),
                   "--datadir=" + data};
    QString err = runTool(r, progress);
    // Checked while the server takes no network connections: no other workstation can
    // write into the restored data before it is known to be the copy.
    if (err.isEmpty()) {
        if (progress) progress(TFrmFunciones::knownTranslation("Arrancando el servidor de la base de datos"));
        err = serverCommand(target, "start", progress, Reach::SocketOnly);
    }
    if (err.isEmpty()) {
        if (progress) progress(TFrmFunciones::knownTranslation("Comprobando los datos restaurados"));
        err = verifyCounts(throughSocket(target), m, m.shop, m.common);
    }
    if (err.isEmpty()) err = serverCommand(target, "stop", progress);
    if (err.isEmpty()) err = serverCommand(target, "start", progress);
    if (err.isEmpty()) {
        if (hadData) QDir(aside).removeRecursively();
        res.ok = true;
        return res;
    }
    res.message = TFrmFunciones::knownTranslation("La restauración ha fallado: %1").arg(err);
    if (!hadData) return res;
    serverCommand(target, "stop", progress);
    QDir(data).removeRecursively();
    if (QDir().rename(aside, data) && serverCommand(target, "start", progress).isEmpty())
        res.message +=
            "\n" + TFrmFunciones::knownTranslation("Se han repuesto los datos de antes de la restauración.");
    else
        res.message +=
            "\n" + TFrmFunciones::knownTranslation(
                       "No se han podido reponer los datos de antes de la restauración; se guardan en %1.")
                       .arg(QDir::toNativeSeparators(aside));
    return res;
}

// Tells whether a connection can be opened; it is closed again at once. restoreBackup uses it to
// tell a server that is down from another one on the same port.
bool answers(const Target& target) {
    try {
        OwnConnection c(target.server);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace

// An empty variable counts the same as an unset one, and the user's data folder is used.
QString ownServerDir() {
    const QString d = qEnvironmentVariable("VEK_DB_DIR");
    if (!d.isEmpty()) return d;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath("vek/zeltaserver");
}

QString defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
               .filePath("vek/backup") +
           '/';
}

// The variable wins, then an executable next to the program, then the folder fixed when building.
// That last path is returned without a look, so a missing script shows up as a start error in
// runTool.
QString serverScript() {
    QString script = qEnvironmentVariable("VEK_DBSERVER");
    if (!script.isEmpty()) return script;
    script = QDir(QCoreApplication::applicationDirPath()).filePath("dbserver");
    if (QFileInfo(script).isExecutable()) return script;
    return QDir(VEK_SCRIPTS_DIR).filePath("dbserver");
}

Target targetFromSettings() {
    const RegConfig& c = RegConfig::current();
    // The database of the connection stays empty, so it can be opened even when the shop database
    // does not exist yet or was dropped.
    Target t;
    t.server.host = c.ReadString("CONFIGURACION", "ServidorRed", "127.0.0.1");
    t.server.port = c.ReadString("CONFIGURACION", "dbport", "4306").toInt();
    t.server.user = c.ReadString("CONFIGURACION", "dbuser", "root");
    t.server.password = c.ReadString("CONFIGURACION", "dbpassword", "");
    t.shop = c.ReadString("CONFIGURACION", "nombrebd", "zeltahotel");
    t.common = c.ReadString("CONFIGURACION", "nombrebdzelta", "zelta");
    t.serverDir = ownServerDir();
    return t;
}

// A local address is not enough, since a machine can run several servers. The one reached must
// report the very folder that lies below serverDir. No answer gives false, which makes makeBackup
// choose a dump.
bool isOwnLocalServer(const Target& target) {
    if (!db::isLocalHost(target.server.host)) return false;
    const QString ours = QDir(QDir(target.serverDir).filePath("data")).canonicalPath();
    // canonicalPath is empty for a folder that does not exist. Without this check two missing
    // folders would compare as equal.
    if (ours.isEmpty()) return false;
    try {
        OwnConnection c(target.server);
        // Canonical paths resolve symbolic links and drop a trailing slash, so two spellings of
        // the same folder match.
        const QString theirs = QDir(db::scalar(c.get(), "select @@datadir").toString()).canonicalPath();
        return theirs == ours;
    } catch (const DbError&) {
        return false;
    }
}

Result makeBackup(const Target& target, const QString& backupPath, const Progress& progress) {
    Result res;
    QString base = backupPath;
    if (base.isEmpty()) base = defaultFolder();
    QString folder = QDir(base).filePath(stamp());
    // Two copies in the same second get their own folders.
    for (int i = 2; QFileInfo::exists(folder); ++i)
        folder = QDir(base).filePath(stamp() + "-" + QString::number(i));
    res.folder = folder;
    // The copy holds everything the server does: only this user may read it.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        res.message = TFrmFunciones::knownTranslation("No se puede crear la carpeta %1.")
                          .arg(QDir::toNativeSeparators(folder));
        return res;
    }
    QString err;
    try {
        err = isOwnLocalServer(target) ? hotCopyInto(target, folder, progress)
                                       : dumpInto(target, folder, progress);
        if (err.isEmpty()) recordCopy(target, folder);
    } catch (const DbError& e) {
        err = e.message();
    }
    if (!err.isEmpty()) {
        // A half-made copy is not kept: it could be mistaken for a good one.
        QDir(folder).removeRecursively();
        res.message = diskFull(err) ? fullFolderText(target, base, err) : err;
        return res;
    }
    res.ok = true;
    for (const QString& rel : filesBelow(folder))
        res.bytes += QFileInfo(QDir(folder).filePath(rel)).size();
    return res;
}

QString checkCopy(const QString& folder) {
    Manifest m;
    QString why;
    if (!readManifest(folder, m, why)) return why;
    const QString dataRoot = m.method == methodBackup ? QStringLiteral("data") : QString();
    QStringList present = filesBelow(dataRoot.isEmpty() ? folder : QDir(folder).filePath(dataRoot));
    if (!dataRoot.isEmpty())
        for (QString& p : present)
            p = dataRoot + "/" + p;
    present.removeAll(manifestName);
    for (auto it = m.files.begin(); it != m.files.end(); ++it) {
        const QString path = QDir(folder).filePath(it.key());
        if (!QFileInfo::exists(path))
            return TFrmFunciones::knownTranslation("Falta un fichero en la copia: %1.").arg(it.key());
        if (fileDigest(path) != it.value())
            return TFrmFunciones::knownTranslation("La copia está dañada: %1 ha cambiado.").arg(it.key());
    }
    for (const QString& p : present)
        if (!m.files.contains(p))
            return TFrmFunciones::knownTranslation("La copia tiene un fichero que no tenía: %1.").arg(p);
    return {};
}

Result restoreBackup(const Target& target, const QString& folder, const Progress& progress) {
    Result res;
    res.folder = folder;
    if (progress) progress(TFrmFunciones::knownTranslation("Comprobando la copia"));
    if (QString why = checkCopy(folder); !why.isEmpty()) {
        res.message =
            TFrmFunciones::knownTranslation("La copia no se puede restaurar; no se ha cambiado nada: %1")
                .arg(why);
        return res;
    }
    Manifest m;
    QString why;
    readManifest(folder, m, why);
    // This thread's connections may enter the databases it closes; no other may.
    db::RestoringThread restoring;
    ShopClosure closure(target);
    int cut = 0;
    if (QString refused = closure.close(cut); !refused.isEmpty()) {
        res.message = refused;
        return res;
    }
    if (progress) progress(TFrmFunciones::knownTranslation("La tienda está cerrada para los demás puestos"));
    if (cut > 0) QThread::msleep(noticeTime);
    try {
        Result done;
        if (m.method == methodDump) {
            done = restoreDump(target, folder, m, progress);
        } else {
            // A copy of the data folder goes back into this workstation's own server:
            // the one the settings reach, or the own one when it no longer answers.
            const bool own =
                isOwnLocalServer(target) || (db::isLocalHost(target.server.host) &&
                                             QFileInfo::exists(target.serverDir) && !answers(target));
            if (!own) {
                res.message = TFrmFunciones::knownTranslation(
                    "Esta copia es de la carpeta de datos del servidor propio de este "
                    "puesto; solo se puede restaurar allí.");
                return res;
            }
            done = restoreFolder(target, folder, m, progress);
        }
        if (done.ok) {
            try {
                rebuildList(target, folder);
            } catch (const DbError& e) {
                // The data is back; only the list lags, and says so.
                done.message =
                    TFrmFunciones::knownTranslation("No se ha podido rehacer la lista de copias: %1")
                        .arg(e.message());
            }
        }
        return done;
    } catch (const DbError& e) {
        res.message = TFrmFunciones::knownTranslation("La restauración ha fallado: %1").arg(e.message());
        return res;
    }
}

QMap<QString, qint64> rowCounts(const Target& target) {
    return countsOf(target, target.shop, target.common);
}

// Does no checking: without a manifest the map is empty, and with an incomplete one it holds the
// rows read so far. checkCopy is the one to ask whether a copy is sound.
QMap<QString, QPair<qint64, qint64>> manifestCounts(const QString& folder) {
    Manifest m;
    QString why;
    readManifest(folder, m, why);
    return m.rows;
}

// Reads line by line and carries its state across lines. From "INSERT INTO `t` VALUES
// (1,'a(b'),(2,'c');" it counts 2 for t: each bracket opened at depth 0 is a row, and the one
// inside the text is skipped. A file that cannot be opened gives an empty map.
QMap<QString, qint64> countDumpRows(const QString& dumpFile) {
    QMap<QString, qint64> out;
    QFile f(dumpFile);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray head = "INSERT INTO `";
    const QByteArray create = "CREATE TABLE `";
    // An INSERT may run over several lines (one row per line); it ends at the first
    // semicolon outside a text.
    QString table;
    bool inInsert = false;
    bool inString = false;
    int depth = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        int i = 0;
        if (!inInsert) {
            if (line.startsWith(create)) {
                const int close = line.indexOf('`', create.size());
                // Adding 0 creates the entry for a table without rows but leaves a count already
                // there as it is.
                if (close > 0) out[QString::fromUtf8(line.mid(create.size(), close - create.size()))] += 0;
                continue;
            }
            if (!line.startsWith(head)) continue;
            const int close = line.indexOf('`', head.size());
            const int values = close < 0 ? -1 : line.indexOf(" VALUES", close);
            if (values < 0) continue;
            table = QString::fromUtf8(line.mid(head.size(), close - head.size()));
            inInsert = true;
            inString = false;
            depth = 0;
            // Skips the 7 characters of " VALUES". Starting there also keeps the brackets of a
            // column list before it from being counted as a row.
            i = values + 7;
        }
        // Looked up anew for each line, since an INSERT may go on over many lines while the table
        // stays the same.
        qint64& n = out[table];
        for (; i < line.size() && inInsert; ++i) {
            const char ch = line.at(i);
            if (inString) {
                // Skips the character after a backslash, so \' does not end the text. A doubled
                // quote needs no case of its own: the first one ends the text and the second opens
                // it again.
                if (ch == '\\')
                    ++i;
                else if (ch == '\'')
                    inString = false;
                continue;
            }
            if (ch == '\'')
                inString = true;
            else if (ch == '(') {
                if (depth == 0) ++n;
                ++depth;
            } else if (ch == ')')
                --depth;
            else if (ch == ';' && depth == 0)
                inInsert = false;
        }
    }
    return out;
}

} // namespace backupcopy
