#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Connection and statement plumbing shared by the data modules, the datasets and
// worker threads.
namespace db {

struct ConnectionSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 4306;
    QString user = QStringLiteral("root");
    QString password;
    QString database; // empty: connect to the server only
    QString socket;   // a local server's socket instead of its port (host "localhost")
};

// Adds (or replaces) a named QMYSQL connection; does not open it.
QSqlDatabase configure(const QString& connectionName, const ConnectionSettings& settings);
// Opens the connection and sets the session the shop expects (SQL mode, utf8mb4,
// the workstation's time zone). Throws DbError with the server's text on failure, and
// the refusal of db/restoreclosure.h when a restore holds its database closed.
void open(QSqlDatabase& database);
bool tryOpen(QSqlDatabase& database, QString* error = nullptr);
ConnectionSettings settingsOf(const QSqlDatabase& database);

// A connection of its own for the calling thread, with the settings of a main one.
// It is removed when the thread ends.
QSqlDatabase threadConnection(const QString& mainConnectionName);

// A second connection of the calling thread with the settings of a main one, for
// one kind of short work that ends each unit in COMMIT or ROLLBACK. It runs
// without autocommit: the server starts a transaction with the first statement
// after each end, so a unit spends no statement starting one (a SqlTransaction on
// it starts none). Every unit must end, reads included, or the server keeps its
// tables locked against changes of their structure. It follows the main one when
// that is configured again, and is removed when the thread ends.
QSqlDatabase workConnection(const QString& mainConnectionName, const QString& purpose);
// Whether the connection runs without autocommit (a work connection).
bool startsTransactionsItself(const QSqlDatabase& database);
// Closes and removes the calling thread's work connections of a main one.
void removeWorkConnections(const QString& mainConnectionName);

// Ends the connection's transaction without its changes; a connection that is gone
// has had its transaction dropped by the server, so that is no error.
void rollbackQuietly(QSqlDatabase database);

// Runs a statement with positional ("?") or named (":name") bound values.
// Throws DbError with the server's message.
QSqlQuery run(QSqlDatabase database, const QString& sql, const QVariantList& params = {},
              const QHash<QString, QVariant>& named = {});
// The first column of the first row, or an invalid QVariant when there is none.
QVariant scalar(QSqlDatabase database, const QString& sql, const QVariantList& params = {});

// A text as an SQL literal, escaped by the server's client library rules
// (quotes and backslashes), for the few statements that must carry literals.
QString quote(const QSqlDatabase& database, const QString& text);

bool isLocalHost(const QString& host);

} // namespace db
