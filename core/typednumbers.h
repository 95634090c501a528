#pragma once
#include <QLocale>
#include <QString>
#include <optional>

// Numbers typed by people: amounts, quantities, diners, percentages. Every window
// reads what is typed through here, so "12,5", "12.5" and "1.234,50" mean the same
// everywhere and "0,001" is never a thousand. Amounts written into SQL or files are
// not read here: they keep "." as the decimal point.
namespace typednumbers {

// What a negative value means in a field.
enum class Negative {
    Refused, // means nothing there (a price, diners, a counted quantity)
    Confirm, // may be meant (goods sent back): asked before it stands
    Allowed,
};

struct Field {
    QString name; // as the person sees it, named in every message
    double minimum = 0;
    double maximum = 999999999;
    Negative negative = Negative::Refused;
    bool whole = false;      // refuses a fraction (diners, copies)
    bool emptyIsZero = true; // an empty text reads as 0; otherwise it is refused
};

// The number in the text, or none. Read first in the locale's way: its decimal point,
// and its group separator only between whole groups of three digits after a first
// group of one to three, before the point ("1.234,50" in Spanish, "1,234.50" in
// English; "0,001" is never a thousand, "1.23.4" nothing). Otherwise "." (or a comma
// where the locale's point is ".") is taken as the decimal point of a number without
// groups: "12.5" in Spanish, "12,5" in English. Where a text could be either, the
// locale's reading wins ("1.234" is 1234 in Spanish, 1.234 in English).
std::optional<double> parse(const QString& text, const QLocale& locale = QLocale());

struct Reading {
    enum class Status { Good, NotANumber, Fraction, OutOfRange, NegativeRefused, NegativeToConfirm };
    Status status = Status::NotANumber;
    double value = 0;
    QString message; // for the person at the screen; a question when it is to confirm
    bool good() const { return status == Status::Good; }
};

// The text read for the field: its number and whether it stands, with a sentence
// that names the field when it does not.
Reading read(const QString& text, const Field& field, const QLocale& locale = QLocale());
// The field's rules on a number already read (a spin box's value).
Reading check(double value, const Field& field, const QLocale& locale = QLocale());

// As read, through the dialogs: a refusal is shown, a negative that may be meant is
// asked. The value when it stands, none when it was refused or not confirmed.
std::optional<double> ask(const QString& text, const Field& field);
std::optional<double> ask(double value, const Field& field);

// The number as people see it in the locale, without trailing zeros past the decimals
// it needs (for a field a window fills in).
QString shown(double value, int decimals = 3, const QLocale& locale = QLocale());

} // namespace typednumbers
