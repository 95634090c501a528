/*
 * Pins down how TFrmFunciones writes dates, times and amounts as SQL text, and how Redondea
 * rounds. Amounts are checked under a Spanish locale, and rounding is checked on values whose
 * binary form lies slightly off the decimal one.
 */
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_text.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(SqlLiterals, DatesAndTimesUseTheServersForm) {
    EXPECT_EQ(TFrmFunciones::TrataFecha(QDate(2024, 3, 5)), "2024-03-05");
    // The QDateTime form drops the time, and a year below 1000 is padded to four digits.
    EXPECT_EQ(TFrmFunciones::TrataFecha(QDateTime(QDate(999, 12, 31), QTime(23, 1))), "0999-12-31");
    EXPECT_EQ(TFrmFunciones::tratahora(QTime(7, 5, 9)), "07:05:09");
    EXPECT_EQ(TFrmFunciones::tratahora(QTime(23, 59, 59)), "23:59:59");
}

TEST(SqlLiterals, AmountsAreRoundedAndWrittenWithAPointWhateverTheLocale) {
    // Spanish writes a decimal comma, which would break a number inside an SQL statement. The
    // default locale belongs to the whole process, so it is put back at the end.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Trailing zeros are dropped, so 2.004 gives "2", and -0.001 gives "0" without a minus sign.
    const std::pair<double, const char*> cases[] = {
        {2.456, "2.46"}, {2.004, "2"},      {1234.5, "1234.5"}, {12.5, "12.5"},          {3, "3"},
        {-0.001, "0"},   {-2.345, "-2.35"}, {2.505, "2.51"},    {1000000.1, "1000000.1"}};
    for (auto [amount, text] : cases)
        EXPECT_EQ(TFrmFunciones::TrataPrecio(amount), text) << amount;
    QLocale::setDefault(QLocale::c());
}

TEST(Rounding, HalfAwayFromZeroOnTheDecimalValue) {
    // Each row is value, decimals, expected, while Redondea takes the decimals first. 1.005 is
    // stored slightly below itself yet must give 1.01; 1.495 at 0 decimals gives 1, because going
    // through 1.50 would wrongly give 2.
    const std::tuple<double, int, double> cases[] = {
        {2.505, 2, 2.51},
        {1.495, 0, 1},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {0.125, 2, 0.13},
        {12.5941, 2, 12.59},
        {1.005, 2, 1.01},
        {0, 2, 0},
        {-1.005, 2, -1.01},
        {1.23456, 7, 1.23456},
        // a sum's error is below the 15 digits the value is read at
        {0.1 + 0.2, 2, 0.3},
        {100.49999999999999, 0, 101},
        {2.675 * 3, 2, 8.03},
        // a tie in the 16th digit goes away from zero, as does the rounding after it
        {17284242887701250.0, 0, 17284242887701300.0},
        {-17284242887701250.0, 0, -17284242887701300.0}};
    for (auto [v, d, expected] : cases)
        EXPECT_DOUBLE_EQ(TFrmFunciones::Redondea(d, v), expected) << v << " at " << d;
    // NaN is unequal even to itself, so only isnan can check it.
    EXPECT_TRUE(std::isnan(TFrmFunciones::Redondea(2, std::nan(""))));
    EXPECT_EQ(TFrmFunciones::Redondea(2, -std::numeric_limits<double>::infinity()),
              -std::numeric_limits<double>::infinity());
    // The largest amounts round past the largest double at 15 digits: never to nothing.
    EXPECT_GT(TFrmFunciones::Redondea(0, std::numeric_limits<double>::max()), 1e308);
    EXPECT_LT(TFrmFunciones::Redondea(0, -std::numeric_limits<double>::max()), -1e308);
}
