/*
 * Checks how typed text becomes numbers and dates, and how both are written back. Tables of cases
 * go through parse, which knows only text and locale, and then through read, which adds the limits
 * of a field and a message for the user. The number functions take their locale as an argument,
 * whereas the date functions use the default locale of the process, so the date tests set it and
 * put the C locale back at the end.
 */
#include "core/typednumbers.h"
#include "core/unitfunciones_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace F = TFrmFunciones;
namespace N = typednumbers;

namespace {

const QLocale spanish(QLocale::Spanish, QLocale::Spain);
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Marks a text that parse must refuse. NaN compares unequal even to itself, so the loop has to
// look for it with isnan.
constexpr double refused = NAN;

} // namespace

TEST(TypedNumbers, AmountsInEitherLocale) {
    struct Case {
        const char* text;
        double es;
        double en;
    };
    // A mark counts as grouping only where the groups fit. In Spanish "1.234" is 1234, since three
    // digits follow the point, but "12.5" cannot be grouped and is read as 12.5. A leading zero
    // rules grouping out too: "0.500" is 0.5 in Spanish, and "0,001" is 0.001 in English.
    const Case cases[] = {
        {"1.234,50", 1234.5, refused},
        {"1,234.50", refused, 1234.5}, // both marks: the locale's way only
        {"0,001", 0.001, 0.001},       // never a thousand
        {"12,5", 12.5, 12.5},
        {"12.5", 12.5, 12.5},
        {"1.23.4", refused, refused},
        {"abc", refused, refused},
        {"12a", refused, refused},
        {"1e5", refused, refused},
        {"-3", -3, -3},
        {"+3", 3, 3},
        {" 7 ", 7, 7},
        {"1.234", 1234, 1.234}, // the locale's reading wins
        {"1,234", 1.234, 1234},
        {"0.500", 0.5, 0.5},
        {"1.234.567,8", 1234567.8, refused},
        {"1,234,567.8", refused, 1234567.8},
        {"12,34,5", refused, refused},
        {"1,23", 1.23, 1.23},
        {"1.234,5", 1234.5, refused},
        {"1.2345,6", refused, refused},
        {",5", 0.5, 0.5},
        {".5", 0.5, 0.5},
        {"5,", 5, 5},
        {"-", refused, refused},
        {",", refused, refused},
        {"", refused, refused},
        {"1 234,5", refused, refused},
        {"--3", refused, refused},
    };
    for (const Case& c : cases) {
        for (const auto& [locale, expected] : {std::pair{spanish, c.es}, std::pair{english, c.en}}) {
            const auto got = N::parse(c.text, locale);
            if (std::isnan(expected))
                EXPECT_FALSE(got.has_value())
                    << c.text << " in " << locale.name().toStdString() << " gave " << got.value_or(0);
            else if (!got)
                ADD_FAILURE() << c.text << " in " << locale.name().toStdString() << " was refused";
            else
                EXPECT_DOUBLE_EQ(*got, expected) << c.text << " in " << locale.name().toStdString();
        }
    }
}

TEST(TypedNumbers, TheBlankOfALocaleThatGroupsWithOne) {
    const QLocale french(QLocale::French, QLocale::France);
    // The Spanish table refuses this same text: a blank is accepted only where the locale groups
    // with one. The next line has the narrow no-break space, U+202F, in its place.
    EXPECT_EQ(N::parse("1 234,5", french), 1234.5);
    EXPECT_EQ(N::parse(QString("1") + QChar(0x202F) + "234,5", french), 1234.5);
    EXPECT_EQ(N::parse("12.5", french), 12.5);
}

TEST(TypedNumbers, EachFieldRefusesWhatMeansNothingThereAndNamesItself) {
    using S = N::Reading::Status;
    const N::Field price{"Precio", 0, 1000000};
    // At least 1 and at most 999, with no negatives; the last argument asks for a whole number, so
    // "2,5" ends as Fraction.
    const N::Field diners{"Comensales", 1, 999, N::Negative::Refused, true};
    const N::Field percent{"Porcentaje", 0, 100};
    const N::Field received{"Cantidad", 0, 999999, N::Negative::Confirm};
    struct Case {
        const N::Field* field;
        const char* text;
        S status;
        double value;
    };
    // The order of the checks shows where two could apply. For the diners -3 is also below 1, yet
    // it is reported as a negative. For the received amount -3 asks for confirmation, but
    // -1.000.000 is larger in size than 999999 and is out of range at once. A refused number still
    // comes back in value; text that is no number gives 0.
    const Case cases[] = {
        {&price, "12,5", S::Good, 12.5},
        {&price, "12.5", S::Good, 12.5},
        {&price, "-3", S::NegativeRefused, -3},
        {&price, "abc", S::NotANumber, 0},
        {&price, "", S::Good, 0},
        {&price, "2000000", S::OutOfRange, 2000000},
        {&diners, "4", S::Good, 4},
        {&diners, "-3", S::NegativeRefused, -3},
        {&diners, "2,5", S::Fraction, 2.5},
        {&diners, "0", S::OutOfRange, 0},
        {&percent, "100", S::Good, 100},
        {&percent, "101", S::OutOfRange, 101},
        {&percent, "-5", S::NegativeRefused, -5},
        {&received, "-3", S::NegativeToConfirm, -3},
        {&received, "3", S::Good, 3},
        {&received, "-1.000.000", S::OutOfRange, -1000000},
        {&received, "x", S::NotANumber, 0},
    };
    for (const Case& c : cases) {
        const N::Reading r = N::read(c.text, *c.field, spanish);
        EXPECT_EQ(int(r.status), int(c.status)) << c.field->name.toStdString() << " " << c.text;
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.field->name.toStdString() << " " << c.text;
        if (r.good())
            EXPECT_TRUE(r.message.isEmpty()) << c.text;
        else
            EXPECT_TRUE(r.message.contains("«" + c.field->name + "»")) << r.message.toStdString();
    }
    // A field that must be filled says so.
    N::Field required = price;
    // With this off, a lone blank is NotANumber, where the same field above read an empty text as
    // a good 0.
    required.emptyIsZero = false;
    const N::Reading empty = N::read(" ", required, spanish);
    EXPECT_EQ(empty.status, S::NotANumber);
    EXPECT_TRUE(empty.message.contains("«Precio»"));
}

TEST(TypedNumbers, ShownAsTheFieldReadsItBack) {
    // At most three decimals, with no closing zeros and no grouping marks, so that the text has
    // one reading only.
    EXPECT_EQ(N::shown(1234.5, 3, spanish), "1234,5");
    EXPECT_EQ(N::shown(1234.5, 3, english), "1234.5");
    EXPECT_EQ(N::shown(2, 3, spanish), "2");
    // Rounded to three decimals this is zero, and the minus sign must go with it.
    EXPECT_EQ(N::shown(-0.0001, 3, spanish), "0");
    // The fraction .125 is exact in binary, so plain equality holds after the trip to text and
    // back.
    for (const QLocale& locale : {spanish, english})
        EXPECT_EQ(N::parse(N::shown(1234567.125, 3, locale), locale), 1234567.125);
}

TEST(TypedDates, TwoAndFourDigitYearsInEveryLocale) {
    struct Case {
        QLocale locale;
        const char* text;
        QDate date;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    // The same digits change meaning with the locale: "03/05/2024" is 5 March in English, while
    // "05/03/2024" is that day in Spanish. Of the two-digit years, 24 becomes 2024 and 99 becomes
    // 1999. A day that does not exist, such as 31 February, gives a null date and does not roll
    // over into March.
    const Case cases[] = {
        {spanish, "05/03/2024", QDate(2024, 3, 5)},
        {spanish, "5/3/2024", QDate(2024, 3, 5)},
        {spanish, "5/3/24", QDate(2024, 3, 5)},
        {spanish, "31/12/99", QDate(1999, 12, 31)},
        {spanish, "5-3-2024", QDate(2024, 3, 5)},
        {spanish, "2024-03-05", QDate(2024, 3, 5)},
        {english, "03/05/2024", QDate(2024, 3, 5)},
        {english, "3/5/24", QDate(2024, 3, 5)},
        {german, "05.03.2024", QDate(2024, 3, 5)},
        {german, "5.3.24", QDate(2024, 3, 5)},
        {spanish, "31/02/2024", QDate()},
        {spanish, "no es fecha", QDate()},
        {spanish, "", QDate()},
    };
    for (const Case& c : cases) {
        // readTypedDate takes no locale, so each case has to set the default one first.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(F::readTypedDate(c.text), c.date) << c.text << " in " << c.locale.name().toStdString();
    }
    QLocale::setDefault(spanish);
    EXPECT_EQ(F::ANO("05/03/2024"), "2024");
    EXPECT_EQ(F::Mes("05/03/2024"), "03");
    // The default locale belongs to the whole process and would otherwise reach the tests that run
    // later.
    QLocale::setDefault(QLocale::c());
}

TEST(TypedDates, PrintedWithFourDigitYears) {
    const QDate last(2025, 12, 31);
    QLocale::setDefault(spanish);
    EXPECT_EQ(F::printedDate(last), "31/12/2025");
    EXPECT_EQ(F::readTypedDate(F::printedDate(last)), last);
    QLocale::setDefault(english);
    EXPECT_EQ(F::printedDate(last), "12/31/2025");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(F::printedDate(last), "31.12.2025");
    // A null date prints as nothing, which readTypedDate turns back into a null date.
    EXPECT_EQ(F::printedDate(QDate()), "");
    QLocale::setDefault(QLocale::c());
}
