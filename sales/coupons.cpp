/*
 * Reads and updates discount coupons and the sale's link to them. The used flag from find is only
 * a snapshot; the update in take decides. Since take writes promociones alone, giveBack can
 * release a coupon only once the caller has stored its code in the sale.
 */
#include "sales/coupons.h"

#include "db/database.h"

#include <QSqlQuery>

namespace coupons {

std::optional<Coupon> find(QSqlDatabase database, const QString& code, const QDate& day) {
    QSqlQuery q = db::run(database,
                          "select codbarras, ilimitado, utilizada, dto, tipodto from promociones "
                          "where codbarras = ? and fecha_inicio <= ? and fecha_fin >= ?",
                          {code, day, day});
    if (!q.next()) return std::nullopt;
    Coupon c;
    c.code = q.value(0).toString();
    // A null ilimitado reads as not single-use, matching the condition in take.
    c.singleUse = q.value(1).toString() == "N";
    c.used = q.value(2).toString() == "Y";
    c.dto = q.value(3).toDouble();
    c.amount = q.value(4).toString() == "M";
    return c;
}

bool take(QSqlDatabase database, const QString& code) {
    // The connection counts the rows found, so an unlimited coupon already marked used still counts.
    QSqlQuery q = db::run(database,
                          "update promociones set utilizada = 'Y' where codbarras = ? and "
                          "(ilimitado is null or ilimitado <> 'N' or utilizada is null or utilizada <> 'Y')",
                          {code});
    // Zero rows means a single-use coupon already used, or a code that is not in the table.
    return q.numRowsAffected() > 0;
}

QString heldBy(QSqlDatabase database, qlonglong idVenta) {
    return db::scalar(database, "select codbarras_promocion from ventadirecta where id_venta = ?", {idVenta})
        .toString();
}

void giveBack(QSqlDatabase database, qlonglong idVenta) {
    // Read first, because the second update erases the code the first one needs.
    const QString code = heldBy(database, idVenta);
    if (code.isEmpty()) return;
    db::run(database, "update promociones set utilizada = 'N' where codbarras = ? and ilimitado = 'N'",
            {code});
    db::run(database, "update ventadirecta set codbarras_promocion = null where id_venta = ?", {idVenta});
}

} // namespace coupons
