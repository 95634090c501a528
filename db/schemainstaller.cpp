/*
 * Creates the shop and common databases from SQL scripts built into the program and brings them up
 * to date with numbered migration files. ensureDatabases drives it all over one connection of its
 * own: it checks which databases exist, creates both or refuses, then applies the migrations not
 * yet recorded in each database's schema_migrations table. Scripts are cut into single statements
 * first and run in order. The migrations folder is shared state, so a change to it has to come
 * before ensureDatabases is called.
 */
#include "db/schemainstaller.h"

#include "db/dberror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace schema {

// Walks the script once, in one of four states: line comment, block comment, quoted text or plain
// SQL. Only a semicolon in plain SQL ends a statement, so "insert into t values ('a;b'); -- x"
// gives one statement with its semicolon removed. Comments are dropped and blank statements
// skipped.
QStringList splitStatements(const QString& script) {
    QStringList out;
    QString cur;
    QChar quote;
    bool lineComment = false, blockComment = false;
    for (int i = 0; i < script.size(); ++i) {
        QChar c = script[i];
        QChar n = i + 1 < script.size() ? script[i + 1] : QChar();
        if (lineComment) {
            if (c == '\n') lineComment = false;
            continue;
        }
        if (blockComment) {
            if (c == '*' && n == '/') {
                blockComment = false;
                ++i;
            }
            continue;
        }
        if (!quote.isNull()) {
            cur += c;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // text. Inside backticks a backslash is an ordinary character.
            if (c == '\\' && quote != '`') {
                if (i + 1 < script.size()) cur += script[++i];
            } else if (c == quote) {
                // A doubled quote stands for itself: in 'it''s' both middle quotes are copied and
                // the text goes on. A single one closes it.
                if (n == quote) {
                    cur += n;
                    ++i;
                } else {
                    quote = QChar();
                }
            }
            continue;
        }
        // Two dashes open a comment only before white space or at the end of the script, as in
        // MySQL; in "5--3" they are two minus signs.
        if (c == '-' && n == '-' && (i + 2 >= script.size() || script[i + 2].isSpace())) {
            lineComment = true;
            continue;
        }
        if (c == '#') {
            lineComment = true;
            continue;
        }
        if (c == '/' && n == '*') {
            blockComment = true;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') quote = c;
        if (c == ';') {
            if (!cur.trimmed().isEmpty()) out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last statement may come without a semicolon.
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

QString resource(const QString& relativePath) {
    QFile f(":/schema/" + relativePath);
    // A null string tells the caller that the file could not be opened.
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

void applyScript(QSqlDatabase database, const QString& script) {
    // Stops at the first statement that throws; undoing the ones before it is left to the caller.
    for (const QString& statement : splitStatements(script))
        db::run(database, statement);
}

bool databaseExists(QSqlDatabase server, const QString& name) {
    return db::scalar(server, "select count(*) from information_schema.SCHEMATA where SCHEMA_NAME = ?",
                      {name})
               .toInt() > 0;
}

static QString ident(const QString& name) {
    // Names cannot be bound as values, so they are quoted into the text, with each backtick inside
    // doubled: a`b becomes `a``b`.
    return "`" + QString(name).replace("`", "``") + "`";
}

static void createDatabase(QSqlDatabase server, const QString& name, const QStringList& scripts) {
    db::run(server,
            QString("create database %1 character set utf8mb4 collate utf8mb4_unicode_ci").arg(ident(name)));
    try {
        // The scripts' unqualified table names now refer to the new database.
        db::run(server, "use " + ident(name));
        for (const QString& file : scripts) {
            QString text = resource(file);
            if (text.isNull()) throw DbError("The schema file " + file + " is missing from the program");
            applyScript(server, text);
        }
    } catch (...) {
        // A half-made database would pass for a complete one at the next start.
        try {
            // A failure to drop is swallowed so that the caller gets the error that stopped the
            // creation.
            db::run(server, "drop database " + ident(name));
        } catch (const DbError&) {
        }
        throw;
    }
}

static QString& migrationsRoot() {
    static QString root = ":/schema/migrations";
    return root;
}

void setMigrationsFolder(const QString& folder) {
    // An empty folder brings back the migrations built into the program.
    migrationsRoot() = folder.isEmpty() ? ":/schema/migrations" : folder;
}

static QString migrationText(const QString& which, const QString& file) {
    QFile f(migrationsRoot() + "/" + which + "/" + file);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("The migration " + which + "/" + file + " cannot be read");
    return QString::fromUtf8(f.readAll());
}

// Migration files of one database, in the order of their numbers.
static QStringList migrationFiles(const QString& which) {
    QDir dir(migrationsRoot() + "/" + which);
    // Sorted by name as text, so the numbers need leading zeros: "0009" comes before "0010", but
    // "10" would come before "9".
    QStringList files = dir.entryList({"*.sql"}, QDir::Files, QDir::Name);
    return files;
}

static QStringList applyMigrations(QSqlDatabase server, const QString& dbName, const QString& which) {
    QStringList applied;
    const QStringList files = migrationFiles(which);
    if (files.isEmpty()) return applied; // nothing to apply: no rights beyond connecting are needed
    // The connection may still be on another database, from the creation or from the migrations
    // before these.
    db::run(server, "use " + ident(dbName));
    if (db::scalar(server,
                   "select count(*) from information_schema.TABLES where TABLE_SCHEMA = ? and "
                   "TABLE_NAME = 'schema_migrations'",
                   {dbName})
            .toInt() == 0)
        db::run(
            server,
            "create table schema_migrations (name varchar(255) not null primary key, "
            "applied_at datetime not null) engine=InnoDB default charset=utf8mb4 collate=utf8mb4_unicode_ci");
    for (const QString& file : files) {
        // A file is known by its name alone: renaming an applied one makes it run again, and
        // editing it has no effect where it is already recorded.
        if (db::scalar(server, "select count(*) from schema_migrations where name = ?", {file}).toInt() > 0)
            continue;
        // DDL commits by itself on this server; the data statements of a migration still
        // go together, and the record is written only once every statement has run.
        db::run(server, "start transaction");
        try {
            applyScript(server, migrationText(which, file));
            db::run(server, "insert into schema_migrations (name, applied_at) values (?, now())", {file});
            db::run(server, "commit");
        } catch (...) {
            try {
                // If the rollback fails as well, for instance because the connection is lost, the
                // first error is still the one thrown.
                db::run(server, "rollback");
            } catch (const DbError&) {
            }
            throw;
        }
        applied << which + "/" + file;
    }
    return applied;
}

Result ensureDatabases(const db::ConnectionSettings& settings, const QString& shopName,
                       const QString& commonName, bool withSample, bool createNew) {
    Result r;
    db::ConnectionSettings s = settings;
    // Connects without choosing a database, because the ones named may not exist yet.
    s.database.clear();
    const QString name = "vek-schema-installer";
    {
        QSqlDatabase server = db::configure(name, s);
        try {
            db::open(server);
            bool haveCommon = databaseExists(server, commonName);
            bool haveShop = databaseExists(server, shopName);
            // Creation needs both to be missing. When just one is, nothing is created beside the
            // data already there, and the error names the missing one; with both missing and
            // createNew off, it names the common one.
            if (createNew && !haveCommon && !haveShop) {
                createDatabase(server, commonName, {"common.sql", "common-seed.sql"});
                r.createdCommon = true;
                QStringList scripts{"shop.sql", "shop-seed.sql"};
                if (withSample) scripts << "sample.sql";
                createDatabase(server, shopName, scripts);
                r.createdShop = true;
            } else if (!haveCommon || !haveShop) {
                throw DbError(QString("Unknown database '%1'").arg(haveCommon ? shopName : commonName),
                              QString(), 1049);
            }
            // Databases created a moment ago pass through here too, and the common database is
            // finished before the shop's migrations start.
            r.migrationsApplied << applyMigrations(server, commonName, "common");
            r.migrationsApplied << applyMigrations(server, shopName, "shop");
        } catch (...) {
            server.close();
            throw;
        }
        server.close();
    }
    // Qt wants no QSqlDatabase object left for a connection that is removed, which is why server
    // lives in the inner block that has just ended.
    QSqlDatabase::removeDatabase(name);
    return r;
}

} // namespace schema
