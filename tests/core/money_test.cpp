/*
 * Checks the price helpers against tables of worked values and against each other. The tax and
 * discount helpers take an amount and a percentage and keep the fractions they produce; rounding
 * is left to Redondea, which takes the number of decimals first. lineTotal is checked both by
 * fixed results and by rebuilding it from the smaller helpers.
 */
#include "core/unitfunciones_money.h"

#include <gtest/gtest.h>

namespace F = TFrmFunciones;

namespace {
// The helpers share one signature, so a function pointer lets a single table drive them.
struct TaxCase {
    const char* what;
    double (*helper)(double, double);
    double amount;
    double percent;
    double expected;
};
} // namespace

TEST(TaxHelpers, WorkedValuesInTheirArgumentOrder) {
    // Taking VAT out divides: 121 / 1.21 = 100, while subtracting 21 percent would give 95.59. The
    // swapped case pins the argument order: 21 plus 100 percent is 42, not 121.
    const TaxCase cases[] = {
        {"VAT added", F::SumaIVA, 100, 21, 121},
        {"VAT taken out", F::RestaIVA, 121, 21, 100},
        {"VAT taken out of a retail price", F::RestaIVAPVP, 121, 21, 100},
        {"discount", F::RestaDto, 80, 25, 60},
        {"no tax", F::SumaIVA, 37.45, 0, 37.45},
        {"no tax taken out", F::RestaIVA, 37.45, 0, 37.45},
        {"no discount", F::RestaDto, 37.45, 0, 37.45},
        {"arguments swapped", F::SumaIVA, 21, 100, 42},
        {"ten percent", F::SumaIVA, 10, 10, 11},
        {"ten percent taken out", F::RestaIVA, 12.1, 10, 11},
        {"full discount", F::RestaDto, 50, 100, 0},
        {"negative discount is a surcharge", F::RestaDto, 50, -10, 55},
        {"refund with VAT", F::SumaIVA, -100, 21, -121},
        {"refund without VAT", F::RestaIVA, -121, 21, -100},
        {"refund discounted", F::RestaDto, -80, 25, -60},
        {"many decimals", F::SumaIVA, 0.333333, 21, 0.40333293},
        {"reduced VAT on cents", F::RestaIVAPVP, 1.04, 4, 1},
        {"a fraction of a cent is kept", F::RestaDto, 0.01, 50, 0.005},
    };
    // EXPECT_DOUBLE_EQ allows four units in the last place, enough for binary fractions but far
    // below a rounded cent.
    for (const TaxCase& c : cases)
        EXPECT_DOUBLE_EQ(c.helper(c.amount, c.percent), c.expected) << c.what;
}

TEST(TaxHelpers, APriceWithVatTurnsIntoItsNetPriceAndBack) {
    const std::pair<double, double> prices[] = {{1.5, 21},  {2.95, 10},  {1234.56, 4},
                                                {0.01, 21}, {-7.99, 21}, {19.99, 7.5}};
    for (auto [pvp, vat] : prices) {
        double net = F::RestaIVAPVP(pvp, vat);
        // The two helpers must agree to the last bit, so this comparison has no tolerance.
        EXPECT_EQ(net, F::RestaIVA(pvp, vat)) << pvp;
        EXPECT_DOUBLE_EQ(F::SumaIVA(net, vat), pvp) << pvp << " at " << vat;
        // Once rounded to cents, the way back must land on exactly the same price.
        EXPECT_EQ(F::Redondea(2, F::SumaIVA(net, vat)), F::Redondea(2, pvp)) << pvp << " at " << vat;
    }
}

TEST(TaxHelpers, ALineTotalTakesBothTaxesOnTheDiscountedAmount) {
    struct Line {
        double quantity, price, discount, vat, secondTax, total;
    };
    const Line lines[] = {
        {1, 100, 0, 21, 0, 121},       {2, 10, 10, 21, 0, 21.78},
        {2, 10, 10, 21, 5, 22.68}, // 18 + 3.78 + 0.90, the second tax not on top of the first
        {-1, 10, 0, 21, 0, -12.1},     {3, 4.5, 100, 21, 5, 0},
        {0.75, 12.4, 0, 10, 0, 10.23}, {1, 0, 0, 21, 0, 0},
    };
    for (const Line& l : lines) {
        double total = F::lineTotal(l.quantity, l.price, l.discount, l.vat, l.secondTax);
        EXPECT_DOUBLE_EQ(total, l.total) << l.quantity << " x " << l.price << " -" << l.discount << "% +"
                                         << l.vat << "% +" << l.secondTax << "%";
        // For the line with both taxes, d is 2 x 9 = 18, and 21.78 + 18.90 - 18 = 22.68.
        // Subtracting d once is needed because both SumaIVA results contain the net amount.
        double d = l.quantity * F::RestaDto(l.price, l.discount);
        EXPECT_DOUBLE_EQ(total, F::SumaIVA(d, l.vat) + F::SumaIVA(d, l.secondTax) - d);
    }
}

TEST(Rounding, WorkedValuesWithTheMendedOnes) {
    struct Case {
        int decimals;
        double value, expected;
        const char* note;
    };
    // More decimals than the value has leave it unchanged, as in the case with 7. In 99999999.995
    // the tie carries through the whole number up to 100000000. The result for -0.004 may be a
    // negative zero, which compares equal to 0.
    const Case cases[] = {
        {2, 0.375, 0.38, ""},
        {2, 2.505, 2.51, "the value as typed, not its binary neighbour"},
        {0, 2.5, 3, ""},
        {0, 2.45, 2, ""},
        {7, 1.23456, 1.23456, ""},
        // Half away from zero on the value people see, where a pre-bump or ties to even would differ.
        {2, 0.125, 0.13, "a tie rounds away from zero"},
        {0, 1.495, 1, "a pre-bump would give 2"},
        {2, 12.5941, 12.59, "a pre-bump would give 12.60"},
        {0, -2.5, -3, "a negative tie rounds away from zero"},
        {2, -2.505, -2.51, ""},
        {2, -0.004, 0, ""},
        {2, 0.1 + 0.2, 0.3, ""},
        {6, 1.23456789, 1.234568, ""},
        {4, -1.23456789, -1.2346, ""},
        {2, 1234567.891, 1234567.89, ""},
        {6, 0.0000005, 0.000001, ""},
        {6, -0.0000005, -0.000001, ""},
        {3, 2.0005, 2.001, ""},
        {1, 0.05, 0.1, ""},
        {0, 0.49999, 0, ""},
        {2, 99999999.995, 100000000, ""},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(F::Redondea(c.decimals, c.value), c.expected)
            << c.value << " at " << c.decimals << " " << c.note;
}
