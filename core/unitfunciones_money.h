#pragma once
#include <QLocale>
#include <QString>

// Money and tax arithmetic: the one rounding every total goes through.
namespace TFrmFunciones {

QString TrataPrecio(double amount);
// An amount as people read it, shown or printed: rounded to cents, in the locale's form,
// with the company's currency text in its place (0 before, 1 after, 2 before with a
// blank, 3 after with a blank).
QString currencyText(double amount, const QString& currency, int position, const QLocale& locale = QLocale());
// Half away from zero at 0 to 6 decimals, on the decimal value people see; any other
// number of decimals gives the value back. The decimals come first; the other order
// does not compile, so a swapped call cannot round silently wrong.
double Redondea(int decimals, double value);
double Redondea(double value, int decimals) = delete;

// Percentages are given in percent (21 is 21 %). The tax and discount helpers
// round only to a double, never to cents.

// amount + amount * percent / 100: a tax added to a net amount.
double SumaIVA(double amount, double percent);
// amount / (percent / 100 + 1): the net amount of a tax-inclusive amount.
double RestaIVA(double amount, double percent);
// As RestaIVA, where the amount is a retail price (pvp, a rate price, a price typed at the till).
double RestaIVAPVP(double amount, double percent);
// (1 - percent / 100) * amount: a discount applied.
double RestaDto(double amount, double percent);
// A sale line's total: d = quantity * RestaDto(netPrice, discount), then
// SumaIVA(d, vat) + SumaIVA(d, second tax) - d (each tax taken on d).
double lineTotal(double quantity, double netPrice, double discountPercent, double vatPercent,
                 double secondTaxPercent = 0);
// The total a sale line stores: net after discount, times quantity, with VAT (the second
// tax is not part of it), to the cent.
double storedLineTotal(double netPrice, double discountPercent, double quantity, double vatPercent);

} // namespace TFrmFunciones
