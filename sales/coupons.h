#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Discount coupons (promociones) as the sales screen redeems them. A single-use
// coupon (ilimitado "N") belongs to at most one sale at a time: it is taken by a
// conditional update that only changes a coupon still unused, so of two tills
// redeeming it at once only one gets it, and it is given back when its sale is
// cancelled or the coupon is taken off the sale. The sale that holds a coupon
// names it in ventadirecta.codbarras_promocion.
namespace coupons {

struct Coupon {
    QString code;
    bool singleUse = false; // ilimitado "N"
    bool used = false;      // utilizada "Y"
    double dto = 0;
    bool amount = false; // tipodto "M": dto is an amount of money, otherwise a percent
};

// The coupon of that code valid on the day (fecha_inicio <= day <= fecha_fin).
std::optional<Coupon> find(QSqlDatabase database, const QString& code, const QDate& day);

// Marks the coupon used; a single-use one only while it is still unused. False when
// another sale got it first. Runs inside the caller's transaction when one is open.
bool take(QSqlDatabase database, const QString& code);

// The coupon the sale holds, if any (empty when none).
QString heldBy(QSqlDatabase database, qlonglong idVenta);

// Takes the coupon off the sale: a single-use one becomes unused again, and the sale
// no longer names it. Nothing happens for a sale without a coupon.
void giveBack(QSqlDatabase database, qlonglong idVenta);

} // namespace coupons
