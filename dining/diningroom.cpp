/*
 * Gives the dining-room windows their button geometry, the SQL test for an occupied table, room
 * navigation and the seating of a sale. Seating runs in one write transaction: seatSale holds the
 * table and the sale, reprices the lines, looks for another sale on the table, and then either
 * merges into it or writes the table on the current sale. The helpers in the unnamed namespace
 * open no transaction themselves and depend on seatSale for that and for the order they run in.
 * openRooms and stepRoom move the current row of the shared ModHotel->Salon dataset, so its other
 * users see the move too.
 */
#include "dining/diningroom.h"

#include "core/dialogs.h"
#include "core/documentguard.h"
#include "core/lineprices.h"
#include "core/regconfig.h"
#include "core/unitfunciones_money.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>
#include <cmath>

namespace dining {

// Slot 10 falls in row 1, column 1, at (88, 86). The row stops at 6 while the column keeps
// counting, so slot 63 gets column 9 and x = 728.
QRect defaultSlot(int slot) {
    const int row = std::min(slot / 9, 6);
    const int column = slot - row * 9;
    return QRect(8 + 80 * column, 8 + 78 * row, 73, 73);
}

QRect tablePlace(const QVariant& izq, const QVariant& top, const QVariant& width, const QVariant& height,
                 int& slot) {
    // The slot is used up before the stored values are looked at, so the counter advances on every
    // call.
    QRect r = defaultSlot(slot++);
    // A height of 0 or null keeps the default 73 by 73 whatever the width says; another height
    // takes both stored values.
    if (height.toInt() != 0) r.setSize(QSize(width.toInt(), height.toInt()));
    const QString left = izq.toString().trimmed();
    // The left value alone decides whether a stored position counts: when it is empty, 0 or not a
    // number, the default x and y stay and top is not read.
    if (!left.isEmpty() && left.toInt() != 0) r.moveTo(left.toInt(), top.toString().trimmed().toInt());
    return r;
}

// The outer parentheses let callers add this with "and" without the inner "or" splitting their
// conditions. A sale marked 'M' at "00" does not match.
QString occupyingSale() {
    return QStringLiteral("(cerrada = 'N' or (cerrada = 'M' and num_mesa <> '00'))");
}

// The inner join gives no row when the table has no rate or names one that is gone. The id then
// stays empty, which is how seatSale recognises a table without a rate.
TableRate tableRate(QSqlDatabase db, const QString& table) {
    TableRate rate;
    QSqlQuery q =
        db::run(db,
                "select t.id_tarifa, t.nombre from mesa m join tarifa t on t.id_tarifa = m.id_tarifa "
                "where m.num_mesa = ? and m.id_tarifa <> ''",
                {table});
    if (q.next()) {
        rate.id = q.value(0).toString();
        rate.text = rate.id + " - " + q.value(1).toString();
    }
    return rate;
}

// Takes no lock, so the answer may be outdated when it is used; seatSale repeats the search with
// "for update" before acting on it. Both take the lowest id_venta, so they choose alike when
// several sales share the table.
qlonglong otherSaleAt(QSqlDatabase db, const QString& table, qlonglong current) {
    if (table == "00") return 0;
    return db::scalar(db,
                      "select id_venta from ventadirecta where num_mesa = ? and id_venta <> ? and " +
                          occupyingSale() + " order by id_venta limit 1",
                      {table, current})
        .toLongLong();
}

Dataset* openRooms() {
    Dataset* rooms = ModHotel->Salon;
    if (rooms->isOpen())
        rooms->refresh();
    else
        rooms->open();
    const QString linked = RegConfig::current().ReadString("CONFIGURACION", "NombreSalon", "");
    if (linked.isEmpty() || !rooms->locate("nombre", linked)) rooms->first();
    return rooms;
}

// The result tells whether there are rooms, not whether the row moved: a step past the last room
// still returns true.
bool stepRoom(int step) {
    Dataset* rooms = ModHotel->Salon;
    if (!rooms->isOpen() || rooms->isEmpty()) return false;
    if (step > 0)
        rooms->next();
    else
        rooms->prior();
    return true;
}

bool saleSwitchable(QSqlDatabase db, qlonglong sale) {
    return db::scalar(db, "select count(*) from ventadirecta where id_venta = ? and cerrada in ('M', 'N')",
                      {sale})
               .toInt() > 0;
}

namespace {

// Discount first, then quantity, then tax. reprice and joinLines both go through here, so a
// repriced line and a merged one get their totals by the same arithmetic.
double storedTotal(double precio, double descuento, double cantidad, double avgiva) {
    return TFrmFunciones::SumaIVA(TFrmFunciones::RestaDto(precio, descuento) * cantidad, avgiva);
}

// The sale's lines at the rate's prices, or at the articles' own (of this centre first, as a
// line is rung up) when `rate` is empty; a line at price 0 or without such a price keeps its own.
void reprice(QSqlDatabase db, qlonglong sale, const QString& rate) {
    // The price expression stands in the select list, so its parameters must come before the sale
    // id.
    QSqlQuery q = db::run(db,
                          "select l.id_linea, " + lineprices::priceSql(rate) +
                              ", l.avgiva, l.descuento, l.cantidad from ventadir_comg l where l.id_venta = ? "
                              "and l.precio <> 0",
                          lineprices::priceParams(rate) << sale);
    struct Price {
        int line;
        double gross, net, total;
    };
    // The new prices are all worked out before the first update, so no line is changed while the
    // query over the same table is still being read.
    QList<Price> prices;
    while (q.next()) {
        if (q.value(1).isNull()) continue;
        const double gross = q.value(1).toDouble();
        const double avgiva = q.value(2).toDouble();
        // The price found includes tax: pvptiquet takes it as it is, while precio takes it without
        // tax and is the base of the total.
        const double net = TFrmFunciones::RestaIVAPVP(gross, avgiva);
        prices << Price{q.value(0).toInt(), gross, net,
                        storedTotal(net, q.value(3).toDouble(), q.value(4).toDouble(), avgiva)};
    }
    for (const Price& p : prices)
        db::run(db,
                "update ventadir_comg set pvptiquet = ?, precio = ?, total = ? where id_venta = ? and "
                "id_linea = ?",
                {p.gross, p.net, p.total, sale, p.line});
}

// What the joining sale says of its guests goes to the table's sale where that one says
// nothing, and the diners add up.
void joinHeader(QSqlDatabase db, qlonglong from, qlonglong to) {
    // Reads the joining sale's row, so it must run before seatSale deletes it. The diners treat
    // null as 0 and a sum of 0 goes back to null: 2 and null give 2, null and null stay null.
    db::run(db,
            "update ventadirecta t join ventadirecta f on f.id_venta = ? set "
            "t.dni = if(coalesce(t.dni, '') = '', f.dni, t.dni), "
            "t.alias = if(coalesce(t.alias, '') = '', f.alias, t.alias), "
            "t.observaciones = if(coalesce(t.observaciones, '') = '', f.observaciones, t.observaciones), "
            "t.comensales = nullif(coalesce(t.comensales, 0) + coalesce(f.comensales, 0), 0) "
            "where t.id_venta = ?",
            {from, to});
}

// Moves every line of `from` into `to`, adding to a line that sells the same.
void joinLines(QSqlDatabase db, qlonglong from, qlonglong to) {
    // The first free line number of the target: 1 when it has no lines, 6 when its highest is 5.
    int next = db::scalar(db, "select coalesce(max(id_linea), 0) from ventadir_comg where id_venta = ?", {to})
                   .toInt() +
               1;
    QSqlQuery lines =
        db::run(db,
                "select id_linea, id_complementog, coalesce(variacion, 0), coalesce(precio, 0), "
                "descuento, coalesce(observaciones, ''), coalesce(nota, ''), "
                "coalesce(bloque_cocina, 0), cantidad, coalesce(cocina, 0), "
                "coalesce(servido_cocina, 0) from ventadir_comg where id_venta = ? order by id_linea",
                {from});
    struct Line {
        int linea;
        QString articulo;
        int variacion;
        double precio, descuento;
        QString observaciones, nota;
        int bloque;
        double cantidad, cocina, servido;
    };
    QList<Line> moving;
    while (lines.next())
        moving << Line{lines.value(0).toInt(),    lines.value(1).toString(), lines.value(2).toInt(),
                       lines.value(3).toDouble(), lines.value(4).toDouble(), lines.value(5).toString(),
                       lines.value(6).toString(), lines.value(7).toInt(),    lines.value(8).toDouble(),
                       lines.value(9).toDouble(), lines.value(10).toDouble()};
    // The target is searched again for each line, so a line moved in earlier can take a later one:
    // two equal lines the target lacks end as one, the first moved and the second added to it.
    for (const Line& l : moving) {
        // Prices are compared to a tenth of a thousandth: both come from the same
        // arithmetic, yet a stored double need not match to the last bit.
        QSqlQuery match = db::run(
            db,
            "select id_linea, cantidad, coalesce(precio, 0), descuento, coalesce(avgiva, 0) from "
            "ventadir_comg "
            "where id_venta = ? and id_complementog = ? and coalesce(variacion, 0) = ? and "
            "abs(coalesce(precio, 0) - ?) < 0.00001 and abs(descuento - ?) < 0.00001 and "
            "coalesce(observaciones, '') = ? and coalesce(nota, '') = ? and coalesce(bloque_cocina, 0) = ? "
            "order by id_linea limit 1",
            {to, l.articulo, l.variacion, l.precio, l.descuento, l.observaciones, l.nota, l.bloque});
        if (match.next()) {
            const double cantidad = match.value(1).toDouble() + l.cantidad;
            // The total is computed afresh from the target line's own price, discount and tax with
            // the summed quantity; adding the two stored totals could carry rounding along. The
            // kitchen quantities are simply added.
            db::run(db,
                    "update ventadir_comg set cantidad = ?, total = ?, cocina = coalesce(cocina, 0) + ?, "
                    "servido_cocina = coalesce(servido_cocina, 0) + ? where id_venta = ? and id_linea = ?",
                    {cantidad,
                     storedTotal(match.value(2).toDouble(), match.value(3).toDouble(), cantidad,
                                 match.value(4).toDouble()),
                     l.cocina, l.servido, to, match.value(0).toInt()});
            db::run(db, "delete from ventadir_comg where id_venta = ? and id_linea = ?", {from, l.linea});
        } else {
            // Line numbers are looked up together with their sale, so a moved line needs one the
            // target does not use yet. The counter advances only here, not for merged lines.
            db::run(db,
                    "update ventadir_comg set id_venta = ?, id_linea = ? where id_venta = ? and id_linea = ?",
                    {to, next++, from, l.linea});
        }
    }
}

} // namespace

SeatResult seatSale(QSqlDatabase db, qlonglong current, const QString& table) {
    SeatResult result;
    try {
        return db::writeTransaction(db, [&] {
            // This result belongs to the transaction body; the outer one is returned only from the
            // catch below, where its kind is still Failed.
            SeatResult result;
            SqlTransaction t(db);
            // Holding the table's row makes two workstations seating at one table take turns,
            // so the second one finds the first one's sale; a table deleted meanwhile takes nothing.
            result.error = documentguard::check(db, documentguard::Document::Table, {table});
            if (!result.error.isEmpty()) {
                result.kind = SeatResult::TableGone;
                return result;
            }
            // On an error here the kind keeps its initial Failed, and the return comes before the
            // commit.
            result.error = documentguard::check(db, documentguard::Document::Sale, {current},
                                                documentguard::Expect::Open);
            if (!result.error.isEmpty()) return result;
            // Must be read before the update below overwrites tarifa. Null and empty count as the
            // default text, so a sale without a rate moving to a table without one is not
            // repriced.
            const bool rated =
                db::scalar(db, "select coalesce(nullif(tarifa, ''), ?) from ventadirecta where id_venta = ?",
                           {TableRate().text, current})
                    .toString() != TableRate().text;
            result.rate = tableRate(db, table);
            // A table without a rate sells at the articles' own prices: a sale that came with a
            // rate's prices goes back to them.
            if (!result.rate.id.isEmpty() || rated) reprice(db, current, result.rate.id);
            // Stays 0 for "00", so a sale sent there is never merged with the others waiting
            // without a table.
            qlonglong target = 0;
            if (table != "00") {
                target =
                    db::scalar(db,
                               "select id_venta from ventadirecta where num_mesa = ? and id_venta <> ? and " +
                                   occupyingSale() + " order by id_venta limit 1 for update",
                               {table, current})
                        .toLongLong();
            }
            if (target > 0) {
                // joinLines compares prices, so the repricing has to come first, or equal articles
                // would stay on separate lines. The old sale is deleted last, once its lines and
                // header have been taken over.
                joinLines(db, current, target);
                joinHeader(db, current, target);
                db::run(db, "delete from ventadirecta where id_venta = ?", {current});
                result.kind = SeatResult::Merged;
                result.sale = target;
            } else {
                db::run(db, "update ventadirecta set num_mesa = ?, tarifa = ? where id_venta = ?",
                        {table, result.rate.text, current});
                result.kind = SeatResult::Seated;
                result.sale = current;
            }
            t.commit();
            return result;
        });
    } catch (const DbError& e) {
        result.error = dialogs::failureText(e);
        return result;
    }
}

} // namespace dining
