#pragma once
#include "db/database.h"
#include "db/dberror.h"

#include <QString>
#include <QStringList>
#include <functional>

// Creates the shop and common databases on an empty server and keeps them up to
// date: the schema files travel inside the program; later changes are numbered
// migration files, each applied once and recorded in the database it changed.
//
// A database the program makes carries its own account of the build in the
// migrations' record: a mark that the program made it, one row per data statement
// of the schema files that ran, and, written last, a mark that it is complete. A
// start that finds a database of its own without that last mark finishes it before
// anything reads it; nothing is dropped.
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

// A database the program did not make (or one that already holds a shop's data)
// lacks tables of the schema: it is left exactly as it is.
class MissingTables : public DbError {
  public:
    MissingTables(const QString& database, const QStringList& tables);
    QString database() const { return database_; }
    QStringList tables() const { return tables_; }

  private:
    QString database_;
    QStringList tables_;
};

// Connects to the server with the given settings (no database). With createNew, a
// server that holds neither database gets both, with their tables and required rows
// (and the sample catalogue when asked); one database without the other is an error
// (a wrong name), never a reason to make an empty one, unless the one found is the
// rest of a first build that was stopped. A database of the program's own whose
// build did not end is finished; then the migrations not yet recorded are applied.
// Throws MissingTables for a database of another kind that lacks tables, and
// DbError when the server refuses or a database is missing.
Result ensureDatabases(const db::ConnectionSettings& server, const QString& shopName,
                       const QString& commonName, bool withSample, bool createNew = true);

bool databaseExists(QSqlDatabase server, const QString& name);

// Where the numbered migration files are read from (the program's own by default;
// tests point it at a folder of their own).
void setMigrationsFolder(const QString& folder);

// Test seam: called before each statement that makes, finishes or migrates a
// database, with the step it belongs to ("shop/shop.sql#12", "common/made",
// "shop/016a-staff-privilege-key.sql#2"). A test stops a build there by throwing.
void setBuildHook(std::function<void(const QString& step)> hook);

} // namespace schema
