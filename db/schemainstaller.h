#pragma once
#include "db/database.h"

#include <QString>
#include <QStringList>

// Creates the shop and common databases on an empty server and keeps them up to
// date: the schema files travel inside the program; later changes are numbered
// migration files, each applied once and recorded in the database it changed.
namespace schema {

// Splits a script into statements at semicolons outside quotes and comments.
QStringList splitStatements(const QString& script);
// The text of a schema file shipped with the program ("shop.sql", "migrations/shop/001-x.sql").
QString resource(const QString& relativePath);
// Runs every statement of a script; the first refusal raises DbError.
void applyScript(QSqlDatabase database, const QString& script);

struct Result {
    bool createdShop = false;
    bool createdCommon = false;
    QStringList migrationsApplied;
};

// Connects to the server with the given settings (no database). With createNew, a
// server that holds neither database gets both, with their tables and required rows
// (and the sample catalogue when asked); one database without the other is an error
// (a wrong name), never a reason to make an empty one. Then the migrations not yet
// recorded are applied. Throws DbError when the server refuses or a database is missing.
Result ensureDatabases(const db::ConnectionSettings& server, const QString& shopName,
                       const QString& commonName, bool withSample, bool createNew = true);

bool databaseExists(QSqlDatabase server, const QString& name);

// Where the numbered migration files are read from (the program's own by default;
// tests point it at a folder of their own).
void setMigrationsFolder(const QString& folder);

} // namespace schema
