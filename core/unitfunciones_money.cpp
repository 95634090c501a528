#include "core/unitfunciones_money.h"

// Prices are stored as doubles; each helper works in extended precision and
// rounds once, back to a double, so that a chain of helpers loses as little as
// possible before the amount is rounded for people or for SQL.

double TFrmFunciones::SumaIVA(double amount, double percent) {
    long double a = amount;
    return double(a + a * percent / 100.0L);
}

double TFrmFunciones::RestaIVA(double amount, double percent) {
    return double(static_cast<long double>(amount) / (static_cast<long double>(percent) / 100.0L + 1.0L));
}

double TFrmFunciones::RestaIVAPVP(double amount, double percent) {
    return RestaIVA(amount, percent);
}

double TFrmFunciones::RestaDto(double amount, double percent) {
    return double((1.0L - static_cast<long double>(percent) / 100.0L) * amount);
}

double TFrmFunciones::lineTotal(double quantity, double netPrice, double discountPercent, double vatPercent,
                                double secondTaxPercent) {
    // Both taxes are taken on the discounted amount, never one on top of the other:
    // SumaIVA(d, vat) + SumaIVA(d, second) - d, summed in extended precision.
    long double d = static_cast<long double>(quantity) * RestaDto(netPrice, discountPercent);
    return double(d + d * vatPercent / 100.0L + d * secondTaxPercent / 100.0L);
}

double TFrmFunciones::Redondea(int decimals, double value) {
    if (decimals < 0 || decimals > 6) return value;
    // Round the shortest decimal text that gives back the same double, so that
    // 2.505 (stored as 2.50499999...) rounds as the 2.505 the user typed.
    QString shortest = QString::number(value, 'g', 15);
    double clean = shortest.toDouble();
    double factor = std::pow(10.0, decimals);
    double scaled = clean * factor;
    // Scaling can bring back a representation error (1.005 * 100 = 100.49999...).
    double scaledClean = QString::number(scaled, 'g', 15).toDouble();
    double rounded = std::round(scaledClean) / factor;
    return rounded == 0 ? 0.0 : rounded;
}

QString TFrmFunciones::TrataPrecio(double amount) {
    double r = Redondea(2, amount);
    QString text = QString::number(r, 'f', 2);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    if (text == "-0") text = "0";
    return text.replace(',', '.');
}
