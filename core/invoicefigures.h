#pragma once
#include <QSqlDatabase>
#include <QString>

// The figures of an invoice, from its lines: one tax row per VAT percent (its base
// and tax each rounded once, over the lines' amounts as shown, each to the cent),
// one row per second-tax percent, and the totals as the sums of those rows. The
// printed invoice, the stored bi, ci and tf and every window showing an invoice
// read these, so they agree to the cent.
namespace invoicefigures {

// Over an alias vc of ventadir_comg and a condition on it: avgiva, baseimponible,
// iva and Total (base and VAT, without the second tax) by VAT percent.
QString vatRowsSql(const QString& where);
// impuesto2, baseimponible and impuesto by second-tax percent above 0.
QString secondTaxRowsSql(const QString& where);

struct Totals {
    double bi = 0, ci = 0, tf = 0;
};
// bi the sum of the VAT rows' bases, ci of their taxes and the second taxes, tf = bi + ci.
Totals invoiceTotals(QSqlDatabase database, const QString& serie, qlonglong number);

} // namespace invoicefigures
