#include "db/preparedsql.h"

#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <map>
#include <memory>

namespace prepared {

namespace {

struct Kept {
    QPointer<QSqlDriver> driver; // a connection set up again has a new driver
    std::unique_ptr<QSqlQuery> query;
};

thread_local std::map<QString, std::map<QString, Kept>> kept;
Recorder recorder;

DbError errorOf(const QSqlQuery& q, const QString& sql) {
    QSqlError e = q.lastError();
    return DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), sql,
                   e.nativeErrorCode().toInt());
}

// Errors after which the kept statement itself is no longer usable.
bool staleStatement(int code) {
    return code == 1243 || code == 2006 || code == 2013 || code == 2056;
}

QSqlQuery& prepareKept(QSqlDatabase& database, const QString& sql, bool fresh) {
    Kept& k = kept[database.connectionName()][sql];
    if (fresh || !k.query || k.driver != database.driver()) {
        auto q = std::make_unique<QSqlQuery>(database);
        q->setForwardOnly(true);
        if (!q->prepare(sql)) throw errorOf(*q, sql);
        k.query = std::move(q);
        k.driver = database.driver();
    }
    return *k.query;
}

bool execWith(QSqlQuery& q, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    return q.exec();
}

} // namespace

QSqlQuery& run(QSqlDatabase database, const QString& sql, const QVariantList& params) {
    if (recorder) recorder(sql, params);
    if (!database.isOpen()) db::open(database);
    QSqlQuery* q = &prepareKept(database, sql, false);
    if (execWith(*q, params)) return *q;
    DbError first = errorOf(*q, sql);
    // A statement kept from before the connection was lost is prepared again, but
    // only outside a transaction: inside one, the work before it is gone with the
    // connection and must not be half redone.
    if (!staleStatement(first.code()) || SqlTransaction::active(database)) throw first;
    if (!database.isOpen()) db::open(database);
    q = &prepareKept(database, sql, true);
    if (!execWith(*q, params)) throw errorOf(*q, sql);
    return *q;
}

QVariant scalar(QSqlDatabase database, const QString& sql, const QVariantList& params) {
    QSqlQuery& q = run(database, sql, params);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

void forget(const QSqlDatabase& database) {
    kept.erase(database.connectionName());
}

void setRecorder(Recorder r) {
    recorder = std::move(r);
}

} // namespace prepared
