/*
 * Brings the common and shop databases to the state the program expects, using SQL scripts read
 * from its Qt resources. ensureDatabases opens a connection of its own, creates what is missing
 * from the base scripts, then runs the migration files that schema_migrations does not list.
 * Scripts are cut by splitStatements and run one statement at a time on that connection, in the
 * database chosen by the "use" before them. An exception drops the database being created or rolls
 * back the migration, and then goes on to the caller.
 */
#include "core/schemainstaller.h"

#include "core/dberror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace schema {

// Walks the text once, being at any moment in a line comment, a block comment, a quoted text or
// plain SQL. Comments are left out and quoted text is copied whole, so "a; -- b;\n'c;d'" gives the
// two statements "a" and "'c;d'".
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
            // A backslash takes the next character with it, so \' does not end a string; in a
            // backquoted name it is an ordinary character.
            if (c == '\\' && quote != '`') {
                if (i + 1 < script.size()) cur += script[++i];
            } else if (c == quote) {
                // A doubled quote stands for one inside the text: 'it''s' remains a single string.
                if (n == quote) {
                    cur += n;
                    ++i;
                } else {
                    quote = QChar();
                }
            }
            continue;
        }
        // MySQL takes "--" as a comment only with white space or the end after it, so "5--3" stays
        // arithmetic.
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
    // The last statement needs no semicolon.
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

QString resource(const QString& relativePath) {
    QFile f(":/schema/" + relativePath);
    // The null string tells createDatabase that the file is not there, which it turns into an
    // error.
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

void applyScript(QSqlDatabase database, const QString& script) {
    for (const QString& statement : splitStatements(script))
        db::run(database, statement);
}

bool databaseExists(QSqlDatabase server, const QString& name) {
    return db::scalar(server, "select count(*) from information_schema.SCHEMATA where SCHEMA_NAME = ?",
                      {name})
               .toInt() > 0;
}

static QString ident(const QString& name) {
    // Names cannot be bound as "?" values, so they are quoted here, with inner backquotes doubled:
    // a`b becomes `a``b`.
    return "`" + QString(name).replace("`", "``") + "`";
}

static void createDatabase(QSqlDatabase server, const QString& name, const QStringList& scripts) {
    // Stays outside the try: if the database turns out to exist already, the create fails and the
    // drop below must not touch it.
    db::run(server,
            QString("create database %1 character set utf8mb4 collate utf8mb4_unicode_ci").arg(ident(name)));
    try {
        db::run(server, "use " + ident(name));
        for (const QString& file : scripts) {
            QString text = resource(file);
            if (text.isNull()) throw DbError("The schema file " + file + " is missing from the program");
            applyScript(server, text);
        }
    } catch (...) {
        // A half-made database would pass for a complete one at the next start.
        try {
            // If the drop is refused too, that second error is swallowed, and the throw below
            // passes on the one that stopped the creation.
            db::run(server, "drop database " + ident(name));
        } catch (const DbError&) {
        }
        throw;
    }
}

// Migration files of one database, in the order of their numbers.
static QStringList migrationFiles(const QString& which) {
    QDir dir(":/schema/migrations/" + which);
    // The order is that of text, so the numbers need equal width: "010-x.sql" follows "009-x.sql",
    // but "10-x.sql" would come before "9-x.sql".
    QStringList files = dir.entryList({"*.sql"}, QDir::Files, QDir::Name);
    return files;
}

static QStringList applyMigrations(QSqlDatabase server, const QString& dbName, const QString& which) {
    QStringList applied;
    db::run(server, "use " + ident(dbName));
    db::run(server,
            "create table if not exists schema_migrations (name varchar(255) not null primary key, "
            "applied_at datetime not null) engine=InnoDB default charset=utf8mb4 collate=utf8mb4_unicode_ci");
    for (const QString& file : migrationFiles(which)) {
        // The file name alone identifies a migration, so a renamed file would run again.
        if (db::scalar(server, "select count(*) from schema_migrations where name = ?", {file}).toInt() > 0)
            continue;
        // DDL commits by itself on this server; the data statements of a migration still
        // go together, and the record is written only once every statement has run.
        db::run(server, "start transaction");
        try {
            applyScript(server, resource("migrations/" + which + "/" + file));
            db::run(server, "insert into schema_migrations (name, applied_at) values (?, now())", {file});
            db::run(server, "commit");
        } catch (...) {
            try {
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
                       const QString& commonName, bool withSample) {
    Result r;
    db::ConnectionSettings s = settings;
    // The connection names no database, since the one in the settings may not exist yet. The
    // change is made to a copy, not to the caller's settings.
    s.database.clear();
    const QString name = "vek-schema-installer";
    {
        QSqlDatabase server = db::configure(name, s);
        db::open(server);
        if (!databaseExists(server, commonName)) {
            createDatabase(server, commonName, {"common.sql", "common-seed.sql"});
            r.createdCommon = true;
        }
        if (!databaseExists(server, shopName)) {
            QStringList scripts{"shop.sql", "shop-seed.sql"};
            if (withSample) scripts << "sample.sql";
            createDatabase(server, shopName, scripts);
            // Set after createDatabase has returned, so the flag means a complete database.
            r.createdShop = true;
        }
        // Databases created a moment ago pass through here too, and get whatever files their
        // schema_migrations table does not list.
        r.migrationsApplied << applyMigrations(server, commonName, "common");
        r.migrationsApplied << applyMigrations(server, shopName, "shop");
        server.close();
    }
    // Qt wants no QSqlDatabase object of a connection left when it is removed; the inner block has
    // ended the life of server by now.
    QSqlDatabase::removeDatabase(name);
    return r;
}

} // namespace schema
