#include "tests/support/planaudit.h"

#include "db/database.h"
#include "db/preparedsql.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace planaudit {

QList<WholeRead> wholeTableReads(QSqlDatabase database, const QList<Statement>& statements) {
    QList<WholeRead> found;
    QSet<QString> seen;
    for (const Statement& s : statements) {
        if (seen.contains(s.sql)) continue;
        seen.insert(s.sql);
        // An insert of values reads no table, though its plan says "ALL"; settings and
        // statements without tables have no plan.
        const QString text = s.sql.simplified();
        if ((text.startsWith("INSERT", Qt::CaseInsensitive) &&
             text.contains(" VALUES ", Qt::CaseInsensitive) &&
             !text.contains("SELECT", Qt::CaseInsensitive)) ||
            text.startsWith("SET ", Qt::CaseInsensitive) || text.startsWith("DO ", Qt::CaseInsensitive) ||
            text.startsWith("SAVEPOINT ", Qt::CaseInsensitive) ||
            text.startsWith("ROLLBACK ", Qt::CaseInsensitive))
            continue;
        QSqlQuery plan = db::run(database, "EXPLAIN " + s.sql, s.params);
        const QSqlRecord columns = plan.record();
        const int table = columns.indexOf("table"), type = columns.indexOf("type");
        while (plan.next()) {
            const QString t = plan.value(table).toString(), how = plan.value(type).toString();
            // Results of unions, derived tables and materialised subqueries are the statement's own.
            if (t.isEmpty() || t.startsWith('<')) continue;
            if (how == "ALL" || how == "index") found << WholeRead{s.sql, t, how};
        }
    }
    return found;
}

Recording::Recording() {
    prepared::setRecorder([this](const QString& sql, const QVariantList& params) {
        statements << Statement{sql, params};
    });
}

Recording::~Recording() {
    prepared::setRecorder({});
}

} // namespace planaudit
