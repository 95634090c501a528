#include "core/invoicefigures.h"

#include "core/salefigures.h"
#include "core/unitfunciones_money.h"
#include "db/database.h"

#include <QSqlQuery>

namespace invoicefigures {

namespace {

// A line's net after its discount, and its amount as shown: with both taxes, to the cent.
const QString net = salefigures::lineNetSql("vc");
const QString shown = salefigures::lineAmountSql("vc");

// Rounded once, half away from zero, on the decimal value.
QString cents(const QString& sum) {
    return "round(cast(" + sum + " as decimal(30,6)), 2)";
}

} // namespace

QString vatRowsSql(const QString& where) {
    // The rate's taxes are what its lines' amounts hold beyond its base; the second tax
    // is told apart at its own rate.
    return QString(
               "select g.avgiva, g.base as baseimponible, g.bruto - g.base - g.tax2 as iva, "
               "g.bruto - g.tax2 as Total from (select ifnull(vc.avgiva,0) as avgiva, %1 as base, "
               "sum(%2) as bruto, %3 as tax2 from ventadir_comg vc where %4 group by ifnull(vc.avgiva,0)) g "
               "order by g.avgiva")
        .arg(cents("sum(" + net + ")"), shown, cents("sum(" + net + " * ifnull(vc.impuesto2,0)/100)"), where);
}

QString secondTaxRowsSql(const QString& where) {
    return QString("select vc.impuesto2, %1 as baseimponible, %2 as impuesto from ventadir_comg vc "
                   "where %3 and vc.impuesto2 > 0 group by vc.impuesto2 order by vc.impuesto2")
        .arg(cents("sum(" + net + ")"), cents("sum(" + net + " * vc.impuesto2/100)"), where);
}

Totals invoiceTotals(QSqlDatabase database, const QString& serie, qlonglong number) {
    const QString where = "vc.id_factura = ? and vc.serie = ?";
    QSqlQuery rows = db::run(database,
                             "select coalesce(sum(baseimponible), 0), coalesce(sum(iva), 0) from (" +
                                 vatRowsSql(where) + ") r",
                             {number, serie});
    Totals t;
    if (rows.next()) {
        t.bi = TFrmFunciones::Redondea(2, rows.value(0).toDouble());
        t.ci = rows.value(1).toDouble();
    }
    t.ci += db::scalar(database, "select coalesce(sum(impuesto), 0) from (" + secondTaxRowsSql(where) + ") r",
                       {number, serie})
                .toDouble();
    t.ci = TFrmFunciones::Redondea(2, t.ci);
    t.tf = TFrmFunciones::Redondea(2, t.bi + t.ci);
    return t;
}

} // namespace invoicefigures
