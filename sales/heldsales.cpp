#include "sales/heldsales.h"

#include "db/database.h"
#include "db/preparedsql.h"

#include <QHash>

namespace heldsales {

namespace {

// The lock's name, as the server computes it in the lists too.
const char* const lockOf = "concat('vek_venta_', %1)";

QHash<QString, qlonglong>& heldBy() {
    static QHash<QString, qlonglong> held; // connection name -> the sale it holds
    return held;
}

QString unheldNew() {
    return QString(
               "(v.cerrada = 'M' and exists (select 1 from ventadir_comg l where l.id_venta = v.id_venta) "
               "and is_free_lock(%1) = 1)")
        .arg(QString(lockOf).arg("v.id_venta"));
}

} // namespace

bool hold(QSqlDatabase db, qlonglong sale) {
    qlonglong& held = heldBy()[db.connectionName()];
    const qlonglong heldBefore = held;
    const QString name = QString(lockOf).arg("?");
    // A connection opened again since holds nothing any more, whatever is noted here.
    if (held == sale && sale > 0 &&
        db::scalar(db, "select coalesce(is_used_lock(" + name + ") = connection_id(), 0)", {sale}).toInt() ==
            1)
        return true;
    const bool release = held > 0 && held != sale;
    held = 0;
    if (sale <= 0) {
        if (release) prepared::run(db, "select release_lock(" + name + ")", {heldBefore}).finish();
        return true;
    }
    // The next sale is taken and the one left behind let go in one trip.
    auto& taken = release ? prepared::run(db, "select get_lock(" + name + ", 0), release_lock(" + name + ")",
                                          {sale, heldBefore})
                          : prepared::run(db, "select get_lock(" + name + ", 0)", {sale});
    const bool got = taken.next() && taken.value(0).toInt() == 1;
    taken.finish();
    if (got) held = sale;
    return got;
}

QString listedSql() {
    return "(v.cerrada = 'N' or " + unheldNew() + ")";
}

bool listable(QSqlDatabase db, qlonglong sale) {
    return db::scalar(db, "select count(*) from ventadirecta v where v.id_venta = ? and " + listedSql(),
                      {sale})
               .toInt() > 0;
}

qlonglong leftBehind(QSqlDatabase db, int till) {
    if (till <= 0) return 0;
    return db::scalar(db,
                      "select v.id_venta from ventadirecta v where v.id_caja = ? and " + unheldNew() +
                          " order by v.id_venta limit 1",
                      {till})
        .toLongLong();
}

} // namespace heldsales
