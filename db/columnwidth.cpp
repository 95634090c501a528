#include "db/columnwidth.h"

#include "db/database.h"
#include "db/dberror.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>

namespace db {

namespace {
// A long text's limit is in bytes, four to a character at worst; a limit past a
// million characters is no limit a person meets.
int widthOf(const QString& type, qlonglong characters, qlonglong bytes) {
    const QString t = type.toLower();
    qlonglong width = 0;
    if (t == "char" || t == "varchar")
        width = characters;
    else if (t.endsWith("text"))
        width = bytes / 4;
    return width > 0 && width < 1'000'000 ? int(width) : 0;
}
} // namespace

int columnWidth(QSqlDatabase database, const QString& table, const QString& column) {
    if (table.isEmpty() || column.isEmpty()) return 0;
    static QMutex lock;
    static QHash<QString, QHash<QString, int>> cache; // database.table -> column -> width
    const QString key = database.databaseName() + "." + table.toLower();
    QMutexLocker guard(&lock);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QHash<QString, int> widths;
        QSqlQuery q =
            run(database,
                "select COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH "
                "from information_schema.COLUMNS where TABLE_SCHEMA = database() and TABLE_NAME = ?",
                {table});
        while (q.next())
            widths.insert(q.value(0).toString().toLower(),
                          widthOf(q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong()));
        if (widths.isEmpty()) return 0; // not a table (yet): asked again next time
        it = cache.insert(key, widths);
    }
    return it->value(column.toLower(), 0);
}

QString tooLongMessage(const QString& column, const QString& serverText) {
    return db::textInLanguage()("El texto de \"%1\" es más largo de lo que admite el campo: acórtelo y "
                                "guarde de nuevo.")
               .arg(column) +
           "\n\n" + serverText;
}

} // namespace db
