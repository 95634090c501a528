#include "core/salefigures.h"

#include "core/unitfunciones_money.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace salefigures {

namespace {

qint64 cents(double amount) {
    return std::llround(TFrmFunciones::Redondea(2, amount) * 100);
}

// Built from literals only: other units build their statements from these while the
// program starts.
QString column(const QString& alias, const char* name) {
    return QString("ifnull(%1%2,0)").arg(alias.isEmpty() ? QString() : alias + ".", name);
}

} // namespace

QString lineNetSql(const QString& alias) {
    return QString("(%1 * %2 * (1 - %3/100))")
        .arg(column(alias, "cantidad"), column(alias, "precio"), column(alias, "descuento"));
}

QString lineAmountSql(const QString& alias) {
    // Cast to a decimal first, so the server rounds the decimal value people see
    // (2.505 stored as 2.50499... gives 2.51), as Redondea does.
    return QString("round(cast(%1 * (1 + %2/100 + %3/100) as decimal(30,6)), 2)")
        .arg(lineNetSql(alias), column(alias, "avgiva"), column(alias, "impuesto2"));
}

QString totalSql(const QString& alias) {
    return "sum(" + lineAmountSql(alias) + ")";
}

double lineAmount(double quantity, double netPrice, double discountPercent, double vatPercent,
                  double secondTaxPercent) {
    // In the server's two steps: to a decimal of six places, then to the cent.
    return TFrmFunciones::Redondea(
        2, TFrmFunciones::Redondea(6, TFrmFunciones::lineTotal(quantity, netPrice, discountPercent,
                                                               vatPercent, secondTaxPercent)));
}

QList<double> discountsTaking(double amount, const QList<Line>& lines) {
    const int n = int(lines.size());
    QList<double> gross(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        gross[i] = TFrmFunciones::lineTotal(lines[i].quantity, lines[i].netPrice, 0, lines[i].vatPercent,
                                            lines[i].secondTaxPercent);
        sum += gross[i];
    }
    QList<double> percents(n, sum > 0 ? amount * 100 / sum : 0);
    if (!(sum > 0)) return percents;
    auto shown = [&](int i, double percent) {
        return cents(lineAmount(lines[i].quantity, lines[i].netPrice, percent, lines[i].vatPercent,
                                lines[i].secondTaxPercent));
    };
    qint64 missed = cents(amount);
    for (int i = 0; i < n; ++i)
        missed += shown(i, percents[i]) - shown(i, 0);
    // missed > 0: the lines still hold that many cents too many.
    QList<int> largest(n);
    std::iota(largest.begin(), largest.end(), 0);
    std::stable_sort(largest.begin(), largest.end(), [&](int a, int b) { return gross[a] > gross[b]; });
    for (int i : largest) {
        if (missed == 0 || !(gross[i] > 0)) break;
        const qint64 wanted = shown(i, percents[i]) - (missed > 0 ? 1 : -1);
        if (wanted < 0 || wanted > shown(i, 0)) continue;
        // The percent whose amount is that cent exactly, so no rounding moves it.
        const double percent = (1 - double(wanted) / 100 / gross[i]) * 100;
        if (percent < 0 || percent > 100 || shown(i, percent) != wanted) continue;
        percents[i] = percent;
        missed += missed > 0 ? -1 : 1;
    }
    return percents;
}

} // namespace salefigures
