#include "core/unitfunciones.h"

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
