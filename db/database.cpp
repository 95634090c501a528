#include "db/database.h"

#include "db/columnwidth.h"
#include "db/dberror.h"
#include "db/restoreclosure.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QThread>
#include <QThreadStorage>
#include <QTimeZone>

namespace db {

namespace {
// The settings of every configured connection, readable from any thread (a
// QSqlDatabase handle may only be used in the thread that made it).
QMutex settingsLock;
QHash<QString, ConnectionSettings>& knownSettings() {
    static QHash<QString, ConnectionSettings> h;
    return h;
}
// The connections that run without autocommit.
QSet<QString>& implicitTransactions() {
    static QSet<QString> s;
    return s;
}

// The address of the thread object keeps the names of simultaneous threads apart, and gives one
// thread the same suffix on each call, which is how its connections are found again.
QString threadSuffix() {
    return QString("@%1").arg(reinterpret_cast<quintptr>(QThread::currentThread()));
}

QString workPrefix(const QString& mainName) {
    return mainName + "#";
}

// The handle lives in an inner block so that it is gone before removeDatabase, which expects no
// copy of the connection to be in use.
void closeAndRemove(const QString& name) {
    {
        QSqlDatabase d = QSqlDatabase::database(name, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

QSqlDatabase configure(const QString& name, const ConnectionSettings& s) {
    {
        QMutexLocker lock(&settingsLock);
        knownSettings()[name] = s;
    }
    if (QSqlDatabase::contains(name)) closeAndRemove(name);
    // This thread's work connections of the old settings are made again on their next use.
    removeWorkConnections(name);
    QSqlDatabase d = QSqlDatabase::addDatabase("QMYSQL", name);
    d.setHostName(s.host);
    d.setPort(s.port);
    d.setUserName(s.user);
    d.setPassword(s.password);
    d.setDatabaseName(s.database);
    // Found rows, not changed rows, count as affected: a save that matched its row
    // but changed nothing is still a save. The timeouts keep a vanished server from
    // freezing the till for minutes.
    QString options = "MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=60;MYSQL_OPT_WRITE_TIMEOUT=60;"
                      "CLIENT_FOUND_ROWS=1";
    if (!s.socket.isEmpty()) options += ";UNIX_SOCKET=" + s.socket;
    d.setConnectOptions(options);
    return d;
}

// Formats the offset as sign, two-digit hours and two-digit minutes: -12600 seconds gives '-',
// 12600 / 3600 = 3 and 1800 / 60 = 30, so -03:30.
static QString timeZoneOffset() {
    int secs = QDateTime::currentDateTime().offsetFromUtc();
    QChar sign = secs < 0 ? '-' : '+';
    secs = std::abs(secs);
    return QString("%1%2:%3")
        .arg(sign)
        .arg(secs / 3600, 2, 10, QChar('0'))
        .arg(secs % 3600 / 60, 2, 10, QChar('0'));
}

void open(QSqlDatabase& d) {
    if (!d.open()) {
        QSqlError e = d.lastError();
        throw explainLoss(d, DbError(e.text(), QString(), e.nativeErrorCode().toInt()));
    }
    run(d, "SET SESSION sql_mode='STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'");
    run(d, "SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci");
    // The workstation's named zone follows daylight saving; a server without zone
    // tables gets the current offset instead.
    try {
        run(d, "SET time_zone = ?", {QString::fromUtf8(QTimeZone::systemTimeZoneId())});
    } catch (const DbError&) {
        run(d, QString("SET time_zone='%1'").arg(timeZoneOffset()));
    }
    refuseIfClosed(d);
    if (startsTransactionsItself(d)) run(d, "SET autocommit = 0");
}

bool tryOpen(QSqlDatabase& d, QString* error) {
    try {
        open(d);
        return true;
    } catch (const DbError& e) {
        if (error) *error = e.message();
        // The connection may be up with only a session statement refused; closing it keeps a
        // half-prepared session from being used.
        d.close();
        return false;
    }
}

ConnectionSettings settingsOf(const QSqlDatabase& d) {
    ConnectionSettings s;
    s.host = d.hostName();
    s.port = d.port();
    s.user = d.userName();
    s.password = d.password();
    s.database = d.databaseName();
    return s;
}

namespace {
struct ThreadConnections {
    QStringList names;
    // QThreadStorage destroys this in the ending thread, the one that may use the handles. Names
    // removed earlier are skipped.
    ~ThreadConnections() {
        for (const QString& n : names)
            if (QSqlDatabase::contains(n)) closeAndRemove(n);
    }
};
QThreadStorage<ThreadConnections*> threadConnections;
} // namespace

namespace {
QSqlDatabase connectionLike(const QString& mainName, const QString& name) {
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase d = QSqlDatabase::database(name, false);
        if (!d.isOpen()) open(d);
        return d;
    }
    ConnectionSettings s;
    {
        // The lock must end with this block: configure takes it again, and so does open through
        // startsTransactionsItself, and a QMutex is not recursive.
        QMutexLocker lock(&settingsLock);
        if (!knownSettings().contains(mainName))
            throw ProgramError("No connection " + mainName + " is configured");
        s = knownSettings().value(mainName);
    }
    if (!threadConnections.hasLocalData()) threadConnections.setLocalData(new ThreadConnections);
    QStringList& names = threadConnections.localData()->names;
    // A name stays listed after removeWorkConnections, so a connection made again must not add it
    // twice.
    if (!names.contains(name)) names << name;
    QSqlDatabase d = configure(name, s);
    open(d);
    return d;
}
} // namespace

QSqlDatabase threadConnection(const QString& mainName) {
    return connectionLike(mainName, mainName + threadSuffix());
}

QSqlDatabase workConnection(const QString& mainName, const QString& purpose) {
    const QString name = workPrefix(mainName) + purpose + threadSuffix();
    // The name is registered before the connection opens, because open looks it up to decide
    // whether to turn autocommit off.
    if (!QSqlDatabase::contains(name)) {
        QMutexLocker lock(&settingsLock);
        implicitTransactions().insert(name);
    }
    return connectionLike(mainName, name);
}

bool startsTransactionsItself(const QSqlDatabase& d) {
    QMutexLocker lock(&settingsLock);
    return implicitTransactions().contains(d.connectionName());
}

void removeWorkConnections(const QString& mainName) {
    const QString suffix = threadSuffix();
    // connectionNames lists the connections of every thread; the suffix limits the removal to the
    // caller's own.
    for (const QString& n : QSqlDatabase::connectionNames())
        if (n.startsWith(workPrefix(mainName)) && n.endsWith(suffix)) closeAndRemove(n);
}

// The server's refusal as the program raises it. A text too long for its column is
// told in a sentence that names the column, the server's words behind it.
static DbError refusal(const QSqlError& e, const QString& sql) {
    const int code = e.nativeErrorCode().toInt();
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (code == 1406) {
        static const QRegularExpression column("'([^']*)'");
        text = tooLongMessage(column.match(text).captured(1), text);
    }
    return DbError(text, sql, code);
}

QSqlQuery run(QSqlDatabase d, const QString& sql, const QVariantList& params,
              const QHash<QString, QVariant>& named) {
    if (!d.isOpen()) open(d);
    QSqlQuery q(d);
    q.setForwardOnly(true);
    bool ok;
    if (params.isEmpty() && named.isEmpty()) {
        ok = q.exec(sql);
    } else {
        if (!q.prepare(sql)) throw explainLoss(d, refusal(q.lastError(), sql));
        for (const QVariant& v : params)
            q.addBindValue(v);
        for (auto it = named.begin(); it != named.end(); ++it)
            q.bindValue(it.key().startsWith(':') ? it.key() : ":" + it.key(), it.value());
        ok = q.exec();
    }
    if (!ok) throw explainLoss(d, refusal(q.lastError(), sql));
    return q;
}

QVariant scalar(QSqlDatabase d, const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(d, sql, params);
    if (q.next()) return q.value(0);
    return QVariant();
}

QString quote(const QSqlDatabase& d, const QString& text) {
    // The field's text type makes the driver quote the value; the surrounding quotes are part of
    // the result.
    QSqlField f("v", QMetaType(QMetaType::QString));
    f.setValue(text);
    return d.driver()->formatValue(f);
}

bool isLocalHost(const QString& host) {
    // An empty host counts as local; letter case and outer spaces do not matter.
    QString h = host.trimmed().toLower();
    return h.isEmpty() || h == "127.0.0.1" || h == "localhost" || h == "::1";
}

void rollbackQuietly(QSqlDatabase database) {
    try {
        run(database, "ROLLBACK");
    } catch (const DbError&) {
        // The connection is gone, and the server dropped the transaction with it.
    }
}

} // namespace db
