/*
 * Turns a database into lines of text in a fixed order, so that two databases can be compared as
 * strings. The columns come first, then the indexes, then one line per table for its content.
 * DropDatabases is the cleanup for databases made for such a comparison.
 */
#include "tests/support/schemasignature.h"

#include "db/database.h"
#include "db/dberror.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Gives one string per row, with NULL spelled out: the cells shop, NULL and 3 become "shop | NULL
// | 3".
static QStringList rows(QSqlDatabase server, const QString& sql, const QVariantList& params = {}) {
    QSqlQuery q = db::run(server, sql, params);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.isNull(i) ? QString("NULL") : q.value(i).toString());
        out << cells.join(" | ");
    }
    return out;
}

QString schemaSignature(QSqlDatabase server, const QString& database) {
    QStringList out;
    out << rows(server,
                "select TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, "
                "EXTRA from information_schema.COLUMNS where TABLE_SCHEMA = ? "
                "order by TABLE_NAME, ORDINAL_POSITION",
                {database});
    out << rows(server,
                "select TABLE_NAME, INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, COLUMN_NAME "
                "from information_schema.STATISTICS where TABLE_SCHEMA = ? "
                "order by TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX",
                {database});
    // A backtick inside the name is doubled, so a`b becomes `a``b` and stays one identifier.
    const QString quoted = "`" + QString(database).replace("`", "``") + "`";
    for (const QString& table :
         rows(server,
              "select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = ? "
              "order by TABLE_NAME",
              {database})) {
        // Only the names are listed, because a checksum would also cover the times.
        if (table == "schema_migrations") {
            out << "record: " +
                       rows(server, "select name from " + quoted + ".schema_migrations order by name")
                           .join(", ");
            continue;
        }
        QSqlQuery q = db::run(server, "checksum table " + quoted + ".`" + table + "`");
        // CHECKSUM TABLE answers with one row, the table's name and then its checksum, hence
        // value(1) below.
        q.next();
        out << table + ": " +
                   db::scalar(server, "select count(*) from " + quoted + ".`" + table + "`").toString() +
                   " rows, checksum " + q.value(1).toString();
    }
    return out.join("\n");
}

DropDatabases::~DropDatabases() {
    for (const QString& name : names) {
        // Caught name by name, so one failed drop doesn't stop the others and no DbError leaves
        // the destructor, which would end the program.
        try {
            db::run(server, "drop database if exists `" + name + "`");
        } catch (const DbError&) {
        }
    }
}
