#pragma once
#include <QList>
#include <QString>

// A sale's figures from its lines: each line's amount as shown (with both taxes, to the
// cent) and the sale's total as the sum of those amounts. The sales screen, the tender,
// the closing, the ticket and the invoice take them from here, so the printed lines add
// up to the printed total, to what was paid and to what the ledger holds.
namespace salefigures {

// Over the columns of ventadir_comg, named with the alias given ("vc" reads vc.cantidad;
// an empty alias, the bare column names). A missing quantity, price, discount or tax
// counts as 0.
// The line's net: quantity times net price, less its discount.
QString lineNetSql(const QString& alias);
// The line's amount as shown: its net with both taxes, rounded half away from zero to the cent.
QString lineAmountSql(const QString& alias);
// The sale's total: the sum of its lines' amounts as shown (null without lines).
QString totalSql(const QString& alias);

// The line's amount as shown, in memory, equal to lineAmountSql's to the cent.
double lineAmount(double quantity, double netPrice, double discountPercent, double vatPercent,
                  double secondTaxPercent = 0);

struct Line {
    double quantity = 0, netPrice = 0, vatPercent = 0, secondTaxPercent = 0;
};
// The discount percent of each line that takes an amount exactly off the sale's total as
// shown (the sum of its lines without discounts, each to the cent): every line its share
// of the amount and, where the lines' own rounding would miss the amount by a cent or
// two, those cents moved on the largest lines. The amount lies between 0 and the lines' sum.
QList<double> discountsTaking(double amount, const QList<Line>& lines);

} // namespace salefigures
