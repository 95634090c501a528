#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <utility>

// Whether statements read whole tables: each statement is explained with the
// values it ran with, and every step of its plan that reads all rows of a stored
// table (or all of one of its indexes) is reported.
namespace planaudit {

struct Statement {
    QString sql;
    QVariantList params;
};

struct WholeRead {
    QString sql;
    QString table;
    QString type; // "ALL" (every row) or "index" (every index entry)
};

// Statements that differ only in their values are explained once.
QList<WholeRead> wholeTableReads(QSqlDatabase database, const QList<Statement>& statements);

// Collects the statements the prepared-statement layer runs while it lives.
class Recording {
  public:
    Recording();
    ~Recording();
    QList<Statement> statements;
};

} // namespace planaudit
