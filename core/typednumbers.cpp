/*
 * Turns what was typed, or a number already at hand, into a value that has passed a field's rules,
 * or into a message saying why not. Text goes through parsing first, then through the same check a
 * ready number takes, so both obey one set of rules. The ask functions sit on top: they show the
 * message or put the yes/no question, and give back either a usable value or nothing. Everything
 * below them works without dialogs and keeps no state between calls.
 */
#include "core/typednumbers.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"

#include <cmath>

namespace {

// Locale separators come as strings, while the parser compares single characters; an empty or
// longer one is replaced by the fallback.
QChar singleChar(const QString& text, QChar otherwise) {
    return text.size() == 1 ? text.at(0) : otherwise;
}

// True for empty text too, which lets ".5" and "5." through; readWith refuses the case where both
// sides are empty. Only 0 to 9 count, so a sign, a blank or an exponent makes the text no number.
bool digitsOnly(QStringView text) {
    for (QChar c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The digits of an integer part written plainly or in whole groups of three; none
// when a separator stands anywhere else.
std::optional<QString> integerDigits(QStringView text, QChar group) {
    // A null group switches grouping off: the part must then be digits alone.
    if (group.isNull() || !text.contains(group)) {
        if (!digitsOnly(text)) return std::nullopt;
        return text.toString();
    }
    const auto groups = text.split(group);
    const QStringView first = groups.first();
    // A first group with a leading zero is no grouping: "0,001" is not a thousand.
    if (first.isEmpty() || first.size() > 3 || first.at(0) == '0' || !digitsOnly(first)) return std::nullopt;
    QString digits = first.toString();
    for (qsizetype i = 1; i < groups.size(); ++i) {
        // Every group after the first needs exactly three digits: "1,234,567" gives 1234567, but
        // "12,5" and "1,23,456" are refused.
        if (groups.at(i).size() != 3 || !digitsOnly(groups.at(i))) return std::nullopt;
        digits += groups.at(i).toString();
    }
    return digits;
}

// The text read with one decimal point and one group separator.
std::optional<double> readWith(QStringView text, QChar point, QChar group) {
    const qsizetype at = text.indexOf(point);
    const QStringView whole = at < 0 ? text : text.left(at);
    const QStringView fraction = at < 0 ? QStringView() : text.mid(at + 1);
    if (!digitsOnly(fraction)) return std::nullopt; // a second point, or a group after the point
    const auto digits = integerDigits(whole, group);
    // A lone point, or no text at all, has no digits on either side and is not taken for zero.
    if (!digits || (digits->isEmpty() && fraction.isEmpty())) return std::nullopt;
    bool ok = false;
    const QString plain = (digits->isEmpty() ? QStringLiteral("0") : *digits) +
                          (fraction.isEmpty() ? QString() : "." + fraction.toString());
    // The text is rebuilt with "." and no groups, so the C locale reads it whatever the user's
    // locale is. Digits too many for a double end as no number instead of infinity.
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString quoted(const QString& text) {
    return QStringLiteral("«") + text + QStringLiteral("»");
}

} // namespace

// Takes the sign off first, since the readers below accept digits and separators only; a second
// sign therefore fails.
std::optional<double> typednumbers::parse(const QString& input, const QLocale& locale) {
    QString text = input.trimmed();
    bool negative = false;
    const QString minus = locale.negativeSign();
    if (text.startsWith('-') || text.startsWith(QChar(0x2212))) {
        negative = true;
        text.remove(0, 1);
    } else if (!minus.isEmpty() && text.startsWith(minus)) {
        negative = true;
        text.remove(0, minus.size());
    } else if (text.startsWith('+')) {
        text.remove(0, 1);
    }
    const QChar point = singleChar(locale.decimalPoint(), '.');
    // The fallback group is the mark the decimal point doesn't use, so the two never coincide
    // through it.
    QChar group = singleChar(locale.groupSeparator(), point == ',' ? '.' : ',');
    // Where the locale groups with a fixed blank, the blank people type is taken for it.
    if (group == QChar(0x00A0) || group == QChar(0x202F)) text.replace(' ', group);
    // The locale's reading goes first because it settles ambiguous text: with "," as point and "."
    // as group, "1.234" is 1234. "12.5" fails here, its last group being one digit long, and the
    // next attempt reads it as 12.5.
    std::optional<double> value = readWith(text, point, group);
    // "." is a decimal point everywhere, and so is a comma that cannot be a group
    // separator ("12,5" where the point is "."); either way without groups, so a text
    // that mixes both marks is read in the locale's way or not at all.
    if (!value && point != '.') value = readWith(text, '.', QChar());
    if (!value && point != ',') value = readWith(text, ',', QChar());
    if (value && negative) *value = -*value;
    return value;
}

typednumbers::Reading typednumbers::read(const QString& text, const Field& field, const QLocale& locale) {
    const QString typed = text.trimmed();
    std::optional<double> value;
    // Zero from an empty field still goes through check, so a range that excludes 0 refuses it.
    if (typed.isEmpty() && field.emptyIsZero)
        value = 0.0;
    else if (!typed.isEmpty())
        value = parse(typed, locale);
    if (value) return check(*value, field, locale);
    Reading r;
    const QString name = quoted(field.name);
    r.message = typed.isEmpty()
                    ? spanishOrEnglish("Escriba un número en " + name + ".", "Type a number in " + name + ".")
                    : spanishOrEnglish(name + " no es un número: " + quoted(typed) + ".",
                                       name + " is not a number: " + quoted(typed) + ".");
    return r;
}

// The order of the tests decides which message is given: whole number, then sign, then range.
// Confirmation comes last, so nobody is asked to confirm a negative that would be refused anyway.
typednumbers::Reading typednumbers::check(double value, const Field& field, const QLocale& locale) {
    Reading r;
    const QString name = quoted(field.name);
    if (!std::isfinite(value)) {
        r.message = spanishOrEnglish(name + " no es un número.", name + " is not a number.");
        return r;
    }
    // Negative zero compares equal to 0 and is stored as plain 0.0, so no minus sign reaches later
    // text.
    r.value = value == 0 ? 0.0 : value;
    if (field.whole && r.value != std::floor(r.value)) {
        r.status = Reading::Status::Fraction;
        r.message = spanishOrEnglish(name + " lleva un número entero, sin decimales.",
                                     name + " takes a whole number.");
        return r;
    }
    if (r.value < 0 && field.negative == Negative::Refused) {
        r.status = Reading::Status::NegativeRefused;
        r.message = spanishOrEnglish(name + " no puede ser negativo.", name + " cannot be negative.");
        return r;
    }
    // A field that takes negatives reaches as far below zero as above, unless it says otherwise.
    const double minimum =
        field.negative != Negative::Refused && field.minimum >= 0 ? -field.maximum : field.minimum;
    if (r.value < minimum || r.value > field.maximum) {
        r.status = Reading::Status::OutOfRange;
        const QString from = shown(minimum, 3, locale), to = shown(field.maximum, 3, locale);
        r.message = spanishOrEnglish(name + " debe estar entre " + from + " y " + to + ".",
                                     name + " must be between " + from + " and " + to + ".");
        return r;
    }
    if (r.value < 0 && field.negative == Negative::Confirm) {
        // The value is already in the result here, so a yes in asked can return it without another
        // check.
        r.status = Reading::Status::NegativeToConfirm;
        const QString amount = shown(r.value, 3, locale);
        r.message =
            spanishOrEnglish(name + " es negativo (" + amount + "). ¿Es una devolución y lo guardo así?",
                             name + " is negative (" + amount + "). Is it a return, and shall I keep it?");
        return r;
    }
    r.status = Reading::Status::Good;
    return r;
}

namespace {

// Nothing is returned both for a refused value and for a negative the user declines; only the
// first shows a message, as the second has had its question.
std::optional<double> asked(const typednumbers::Reading& r) {
    if (r.good()) return r.value;
    if (r.status == typednumbers::Reading::Status::NegativeToConfirm) {
        if (dialogs::askYesNo(r.message)) return r.value;
        return std::nullopt;
    }
    dialogs::ShowMessage(r.message);
    return std::nullopt;
}

} // namespace

std::optional<double> typednumbers::ask(const QString& text, const Field& field) {
    return asked(read(text, field));
}

std::optional<double> typednumbers::ask(double value, const Field& field) {
    return asked(check(value, field));
}

// Leaves out group separators and trailing zeros: 1234.500 at three decimals becomes 1234.5 with
// the locale's own point.
QString typednumbers::shown(double value, int decimals, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', decimals);
    const QString point = plain.decimalPoint();
    // Zeros are cut only after a decimal point; without this test 1200 at no decimals would shrink
    // to 12.
    if (decimals > 0 && text.contains(point)) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    // A tiny negative such as -0.0004 rounds to "-0.000" at three decimals and is trimmed to "-0".
    if (text == "-0") text = "0";
    return text;
}
