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
};

// Adds (or replaces) a named QMYSQL connection; does not open it.
QSqlDatabase configure(const QString& connectionName, const ConnectionSettings& settings);
// Opens the connection and sets the session the shop expects (SQL mode, utf8mb4,
// the workstation's time zone). Throws DbError with the server's text on failure.
void open(QSqlDatabase& database);
bool tryOpen(QSqlDatabase& database, QString* error = nullptr);
ConnectionSettings settingsOf(const QSqlDatabase& database);

// A connection of its own for the calling thread, with the settings of a main one.
// It is removed when the thread ends.
QSqlDatabase threadConnection(const QString& mainConnectionName);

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
