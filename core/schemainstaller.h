#pragma once
#include "core/database.h"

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

// Connects to the server with the given settings (no database), creates each
// database that is missing with its tables and required rows (and the sample
// catalogue when asked), then applies the migrations not yet recorded.
// Throws DbError when the server refuses.
Result ensureDatabases(const db::ConnectionSettings& server, const QString& shopName,
                       const QString& commonName, bool withSample);

bool databaseExists(QSqlDatabase server, const QString& name);

} // namespace schema
