#include "db/schemainstaller.h"

#include "db/dberror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <atomic>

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

MissingTables::MissingTables(const QString& database, const QStringList& tables)
    : DbError(QString("The database %1 lacks the tables %2").arg(database, tables.join(", "))),
      database_(database), tables_(tables) {}

static std::function<void(const QString&)>& buildHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

void setBuildHook(std::function<void(const QString& step)> hook) {
    buildHook() = std::move(hook);
}

static void step(const QString& where) {
    if (buildHook()) buildHook()(where);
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

namespace {

const QString recordTable = "schema_migrations";
// The build's own rows in the record; migration files end in ".sql", these never do.
const QString madeMark = "build: made";
const QString sampleMark = "build: with sample";
const QString completeMark = "build: complete";
const QString stepMark = "build: step ";

// One of the two databases and the files that build it.
struct Target {
    QString name;
    QString which; // "shop" or "common"
    QStringList scripts(bool withSample) const {
        if (which == "common") return {"common.sql", "common-seed.sql"};
        QStringList s{"shop.sql", "shop-seed.sql"};
        if (withSample) s << "sample.sql";
        return s;
    }
};

enum class State { Missing, Complete, Unfinished, Foreign };

struct Found {
    State state = State::Missing;
    bool marked = false; // complete, and says so
    bool made = false;   // carries the mark that this program made it
    bool withSample = false;
    QStringList missing;
};

QString scriptText(const QString& file) {
    QString text = resource(file);
    if (text.isNull()) throw DbError("The schema file " + file + " is missing from the program");
    return text;
}

// The table a "create table" statement makes, or nothing for any other statement.
QString createdTable(const QString& statement) {
    static const QRegularExpression re(
        R"(^\s*create\s+table\s+(?:if\s+not\s+exists\s+)?`?([A-Za-z0-9_$]+)`?)",
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(statement);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QStringList tablesCreatedBy(const QString& script) {
    QStringList out;
    for (const QString& s : splitStatements(script))
        if (QString t = createdTable(s); !t.isEmpty()) out << t;
    return out;
}

QStringList tablesOf(QSqlDatabase server, const QString& database) {
    QSqlQuery q = db::run(server, "select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = ?",
                          {database});
    QStringList out;
    while (q.next())
        out << q.value(0).toString().toLower();
    return out;
}

QStringList buildMarks(QSqlDatabase server, const QString& database) {
    QStringList out;
    try {
        QSqlQuery q = db::run(
            server,
            QString("select name from %1.%2 where name like 'build: %'").arg(ident(database), recordTable));
        while (q.next())
            out << q.value(0).toString();
    } catch (const DbError&) {
        // A record table of another program's making: no marks of ours.
    }
    return out;
}

bool holdsRows(QSqlDatabase server, const QString& database, const QString& table) {
    return db::scalar(server,
                      QString("select exists(select 1 from %1.%2)").arg(ident(database), ident(table)))
        .toBool();
}

Found inspect(QSqlDatabase server, const Target& t) {
    Found f;
    if (!databaseExists(server, t.name)) return f;
    const QStringList tables = tablesOf(server, t.name);
    const QStringList marks = tables.contains(recordTable) ? buildMarks(server, t.name) : QStringList();
    if (marks.contains(completeMark)) {
        f.state = State::Complete;
        f.marked = true;
        return f;
    }
    if (marks.contains(madeMark)) {
        f.state = State::Unfinished;
        f.made = true;
        f.withSample = marks.contains(sampleMark);
        return f;
    }
    QStringList expected;
    for (const QString& file : t.scripts(false))
        expected << tablesCreatedBy(scriptText(file));
    for (const QString& table : expected)
        if (!tables.contains(table)) f.missing << table;
    if (f.missing.isEmpty()) {
        // Made complete by an earlier version, which wrote no marks.
        f.state = State::Complete;
        return f;
    }
    // An earlier version stopped in the middle of its build leaves only tables of the
    // schema (and the helpers of its migrations), none with a row: finishing that
    // loses nothing. Anything else is not ours to change.
    QStringList allowed = expected;
    allowed << recordTable;
    for (const QString& file : migrationFiles(t.which))
        allowed << tablesCreatedBy(migrationText(t.which, file));
    for (const QString& table : tables) {
        if (!allowed.contains(table) || (table != recordTable && holdsRows(server, t.name, table))) {
            f.state = State::Foreign;
            return f;
        }
    }
    f.state = State::Unfinished;
    return f;
}

void ensureRecordTable(QSqlDatabase server, const QString& database) {
    if (tablesOf(server, database).contains(recordTable)) return;
    db::run(server, QString("create table if not exists %1.%2 (name varchar(255) not null primary key, "
                            "applied_at datetime not null) engine=InnoDB default charset=utf8mb4 "
                            "collate=utf8mb4_unicode_ci")
                        .arg(ident(database), recordTable));
}

// Marks a database as this program's before any table of the build is made, so that
// a start after an interruption knows it may finish it.
void markMade(QSqlDatabase server, const Target& t, bool withSample) {
    step(t.which + "/record");
    ensureRecordTable(server, t.name);
    step(t.which + "/made");
    QString sql = QString("insert ignore into %1.%2 (name, applied_at) values (?, now())")
                      .arg(ident(t.name), recordTable);
    QVariantList marks{madeMark};
    if (withSample) {
        sql += ", (?, now())";
        marks << sampleMark;
    }
    db::run(server, sql, marks);
}

void makeDatabase(QSqlDatabase server, const Target& t, bool withSample) {
    step(t.which + "/create");
    db::run(server,
            QString("create database if not exists %1 character set utf8mb4 collate utf8mb4_unicode_ci")
                .arg(ident(t.name)));
    markMade(server, t, withSample);
}

// Runs what is left of the schema files: a table that exists is kept (a table is
// made whole or not at all), and each data statement runs in one transaction with its
// row in the record, so that it runs exactly once however often the build is stopped
// and however many workstations finish it.
void buildDatabase(QSqlDatabase server, const Target& t, bool withSample) {
    const QStringList existing = tablesOf(server, t.name);
    QStringList done = buildMarks(server, t.name);
    db::run(server, "use " + ident(t.name));
    for (const QString& file : t.scripts(withSample)) {
        const QStringList statements = splitStatements(scriptText(file));
        for (int i = 0; i < statements.size(); ++i) {
            const QString& statement = statements[i];
            const QString where = t.which + "/" + file + "#" + QString::number(i);
            if (QString table = createdTable(statement); !table.isEmpty()) {
                if (existing.contains(table)) continue;
                step(where);
                // Another workstation finishing the same build may have made it meanwhile.
                static const QRegularExpression create(R"(^\s*create\s+table\s+(?!if\s+not\s+exists))",
                                                       QRegularExpression::CaseInsensitiveOption);
                db::run(server, QString(statement).replace(create, "CREATE TABLE IF NOT EXISTS "));
                continue;
            }
            const QString mark = stepMark + file + " #" + QString::number(i);
            if (done.contains(mark)) continue;
            step(where);
            // The record goes first: it holds off another workstation at the same step
            // until this one commits, and then refuses it.
            db::run(server, "start transaction");
            try {
                db::run(server,
                        QString("insert into %1 (name, applied_at) values (?, now())").arg(recordTable),
                        {mark});
                if (buildMarks(server, t.name).contains(completeMark)) {
                    // Another workstation finished the whole build meanwhile.
                    db::rollbackQuietly(server);
                    return;
                }
                step(where + " recorded");
                db::run(server, statement);
                db::run(server, "commit");
            } catch (const DbError& e) {
                db::rollbackQuietly(server);
                if (!e.isDuplicateKey() || !buildMarks(server, t.name).contains(mark)) throw;
                // That step ran on another workstation while this one waited.
            } catch (...) {
                db::rollbackQuietly(server);
                throw;
            }
        }
    }
}

// The last word of a build: the database is complete. The rows of its steps go in the
// same transaction; they are of no use once it is.
void markComplete(QSqlDatabase server, const Target& t) {
    step(t.which + "/complete");
    ensureRecordTable(server, t.name);
    db::run(server, "start transaction");
    try {
        db::run(server,
                QString("delete from %1.%2 where name like 'build: step %'").arg(ident(t.name), recordTable));
        db::run(server,
                QString("insert ignore into %1.%2 (name, applied_at) values (?, now()), (?, now())")
                    .arg(ident(t.name), recordTable),
                {madeMark, completeMark});
        db::run(server, "commit");
    } catch (...) {
        db::rollbackQuietly(server);
        throw;
    }
}

QStringList applyMigrations(QSqlDatabase server, const Target& t) {
    QStringList applied;
    const QStringList files = migrationFiles(t.which);
    if (files.isEmpty()) return applied; // nothing to apply: no rights beyond connecting are needed
    db::run(server, "use " + ident(t.name));
    ensureRecordTable(server, t.name);
    for (const QString& file : files) {
        if (db::scalar(server, QString("select count(*) from %1 where name = ?").arg(recordTable), {file})
                .toInt() > 0)
            continue;
        // DDL commits by itself on this server, so every migration is written to be run
        // again after it stopped half-way; its data statements still go together, and
        // the record is written only once every statement has run.
        const QStringList statements = splitStatements(migrationText(t.which, file));
        const QString where = t.which + "/" + file;
        db::run(server, "start transaction");
        try {
            for (int i = 0; i < statements.size(); ++i) {
                step(where + "#" + QString::number(i));
                db::run(server, statements[i]);
            }
            step(where + " recorded");
            db::run(server, QString("insert into %1 (name, applied_at) values (?, now())").arg(recordTable),
                    {file});
            db::run(server, "commit");
        } catch (...) {
            db::rollbackQuietly(server);
            throw;
        }
        applied << t.which + "/" + file;
    }
    return applied;
}

} // namespace

Result ensureDatabases(const db::ConnectionSettings& settings, const QString& shopName,
                       const QString& commonName, bool withSample, bool createNew) {
    Result r;
    db::ConnectionSettings s = settings;
    s.database.clear();
    // A name of its own for each call: two workstations in one process (the tests) may both be at it.
    static std::atomic<int> calls{0};
    const QString name = "vek-schema-installer-" + QString::number(++calls);
    {
        QSqlDatabase server = db::configure(name, s);
        try {
            db::open(server);
            const Target common{commonName, "common"}, shop{shopName, "shop"};
            Found c = inspect(server, common), h = inspect(server, shop);
            if (c.state == State::Foreign) throw MissingTables(commonName, c.missing);
            if (h.state == State::Foreign) throw MissingTables(shopName, h.missing);
            if (c.state == State::Missing || h.state == State::Missing) {
                const bool firstBuild = (c.state == State::Missing && h.state == State::Missing) ||
                                        c.state == State::Unfinished || h.state == State::Unfinished;
                if (!createNew || !firstBuild)
                    throw DbError(QString("Unknown database '%1'")
                                      .arg(c.state == State::Missing ? commonName : shopName),
                                  QString(), 1049);
                // Both marks of a first build come before either database gets its tables:
                // the common database is never left complete beside a missing shop.
                if (c.state == State::Missing) {
                    makeDatabase(server, common, false);
                    c = {State::Unfinished, false, true, false, {}};
                    r.createdCommon = true;
                }
                if (h.state == State::Missing) {
                    makeDatabase(server, shop, withSample);
                    h = {State::Unfinished, false, true, withSample, {}};
                    r.createdShop = true;
                }
            }
            // An unfinished build found without the mark (an earlier version's, or an empty
            // database) gets it first: the rows its seeds add must not make it look foreign.
            if (c.state == State::Unfinished && !c.made) markMade(server, common, false);
            if (h.state == State::Unfinished && !h.made) markMade(server, shop, false);
            if (c.state == State::Unfinished) buildDatabase(server, common, false);
            if (h.state == State::Unfinished) buildDatabase(server, shop, h.withSample);
            r.migrationsApplied << applyMigrations(server, common);
            r.migrationsApplied << applyMigrations(server, shop);
            for (const auto& [t, f] : {std::pair{common, c}, std::pair{shop, h}}) {
                if (f.state == State::Unfinished) {
                    markComplete(server, t);
                } else if (!f.marked) {
                    // A database complete before this version marked its builds: the mark is
                    // only bookkeeping there, so an account without the right to write it
                    // still starts.
                    try {
                        markComplete(server, t);
                    } catch (const DbError&) {
                    }
                }
            }
        } catch (...) {
            server.close();
            throw;
        }
        server.close();
    }
    QSqlDatabase::removeDatabase(name);
    return r;
}

} // namespace schema
