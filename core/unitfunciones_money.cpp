#include "core/unitfunciones_money.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <limits>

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

double TFrmFunciones::storedLineTotal(double netPrice, double discountPercent, double quantity,
                                      double vatPercent) {
    return Redondea(2, SumaIVA(RestaDto(netPrice, discountPercent) * quantity, vatPercent));
}

namespace {

// The value as its decimal text of 15 significant digits gives it back. Written by the
// standard library where that text is the correctly rounded one, which is every case
// but a true tie (an exact expansion of 16 digits ending in 5): there the tie goes away
// from zero, as Qt writes it. Amounts are rounded many times a line; Qt's own writing
// is several times slower.
double fifteenDigits(double value) {
    if (std::isnan(value)) return std::numeric_limits<double>::quiet_NaN();
    char text[40];
    const auto shortest = std::to_chars(text, text + sizeof text, value);
    // The shortest text that reads back as the value: its significant digits.
    int digits = 0, significant = 0;
    char last = 0;
    for (const char* c = text; c != shortest.ptr && *c != 'e'; ++c) {
        if (*c < '0' || *c > '9' || (digits == 0 && *c == '0')) continue;
        ++digits;
        if (*c != '0') {
            significant = digits;
            last = *c;
        }
    }
    if (significant <= 15) return value;
    if (significant != 16 || last != '5') {
        const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
        double back = 0;
        // Refused only past the largest double once written at 15 digits, where Qt's
        // reading below gives the infinity.
        if (std::from_chars(text, written.ptr, back).ec == std::errc()) return back;
    }
    return QString::number(value, 'g', 15).toDouble();
}

} // namespace

double TFrmFunciones::Redondea(int decimals, double value) {
    if (decimals < 0 || decimals > 6) return value;
    static constexpr double factors[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // Round the shortest decimal text that gives back the same double, so that
    // 2.505 (stored as 2.50499999...) rounds as the 2.505 the user typed.
    const double clean = fifteenDigits(value);
    const double factor = factors[decimals];
    // Scaling can bring back a representation error (1.005 * 100 = 100.49999...).
    const double scaledClean = fifteenDigits(clean * factor);
    const double rounded = std::round(scaledClean) / factor;
    return rounded == 0 ? 0.0 : rounded;
}

QString TFrmFunciones::currencyText(double amount, const QString& currency, int position,
                                    const QLocale& locale) {
    const QString figure = locale.toString(Redondea(2, amount), 'f', 2);
    switch (position) {
    case 0:
        return currency + figure;
    case 2:
        return currency + " " + figure;
    case 3:
        return figure + " " + currency;
    default:
        return figure + currency;
    }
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
