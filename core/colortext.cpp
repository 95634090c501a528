/*
 * Converts between QColor and the colour text kept in settings and tables. Reading tries the forms
 * in a fixed order: a "$" hexadecimal number, a decimal number, a name from the table, then
 * whatever QColor itself understands. The first three end in fromNumber, which takes the bytes
 * apart. Writing goes from colour to number, and from there to a standard name or hexadecimal
 * text.
 */
#include "core/colortext.h"

#include <QHash>

namespace colortext {

namespace {

QColor fromNumber(quint32 value, const QColor& fallback) {
    // Colours of the system scheme (high byte set) have no fixed value; the common ones are given one.
    switch (value) {
    case 0xFF00000F:
        return QColor(240, 240, 240); // clBtnFace
    case 0xFF000005:
        return Qt::white; // clWindow
    case 0xFF000008:
        return Qt::black; // clWindowText
    case 0xFF00000D:
        return QColor(0, 120, 215); // clHighlight
    case 0xFF000018:
        return QColor(255, 255, 225); // clInfoBk
    default:
        break;
    }
    // Above three bytes only the system numbers listed in the switch have a colour; the rest give
    // the fallback.
    if (value > 0xFFFFFF) return fallback;
    // Red is the lowest byte, the reverse of "#rrggbb": 0xF0CAA6 gives red 166, green 202 and blue
    // 240.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Keys must be in lower case, because fromText lowers its text before the lookup.
const QHash<QString, quint32>& names() {
    static const QHash<QString, quint32> table{
        {"clblack", 0x000000},    {"clmaroon", 0x000080},       {"clgreen", 0x008000},
        {"clolive", 0x008080},    {"clnavy", 0x800000},         {"clpurple", 0x800080},
        {"clteal", 0x808000},     {"clgray", 0x808080},         {"clgrey", 0x808080},
        {"clsilver", 0xC0C0C0},   {"clred", 0x0000FF},          {"cllime", 0x00FF00},
        {"clyellow", 0x00FFFF},   {"clblue", 0xFF0000},         {"clfuchsia", 0xFF00FF},
        {"claqua", 0xFFFF00},     {"clwhite", 0xFFFFFF},        {"clltgray", 0xC0C0C0},
        {"cldkgray", 0x808080},   {"clmoneygreen", 0xC0DCC0},   {"clskyblue", 0xF0CAA6},
        {"clcream", 0xF0FBFF},    {"clmedgray", 0xA4A0A0},      {"clbtnface", 0xFF00000F},
        {"clwindow", 0xFF000005}, {"clwindowtext", 0xFF000008}, {"clhighlight", 0xFF00000D},
        {"clinfobk", 0xFF000018},
    };
    return table;
}

} // namespace

QColor fromText(const QString& text, const QColor& fallback) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return fallback;
    bool ok = false;
    if (t.startsWith('$')) {
        // A bad number after "$" gives the fallback at once; no other form is tried.
        const quint32 value = t.mid(1).toUInt(&ok, 16);
        return ok ? fromNumber(value, fallback) : fallback;
    }
    const qint64 number = t.toLongLong(&ok);
    // The number may be a signed 32-bit one: "-16777211" wraps to 0xFF000005, which fromNumber
    // turns into white.
    if (ok) return fromNumber(quint32(number), fallback);
    if (auto it = names().constFind(t.toLower()); it != names().constEnd()) return fromNumber(*it, fallback);
    // "#rrggbb" and the web's colour names, as other programs may have written them.
    QColor named = QColor::fromString(t);
    return named.isValid() ? named : fallback;
}

// Alpha is not kept. Names that share a value come back as the one listed here: "clDkGray" is read
// as 0x808080 and written as "clGray".
QString toText(const QColor& color) {
    const quint32 value =
        quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
    // A standard colour is kept by its name, as the older stations wrote it.
    static const std::pair<quint32, const char*> standard[] = {
        {0x000000, "clBlack"},      {0x000080, "clMaroon"},  {0x008000, "clGreen"}, {0x008080, "clOlive"},
        {0x800000, "clNavy"},       {0x800080, "clPurple"},  {0x808000, "clTeal"},  {0x808080, "clGray"},
        {0xC0C0C0, "clSilver"},     {0x0000FF, "clRed"},     {0x00FF00, "clLime"},  {0x00FFFF, "clYellow"},
        {0xFF0000, "clBlue"},       {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},  {0xFFFFFF, "clWhite"},
        {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    };
    for (const auto& [number, name] : standard)
        if (number == value) return QString::fromLatin1(name);
    // The padding keeps leading zeros: red 1, green 2, blue 3 is 0x030201 and becomes "$00030201".
    return QStringLiteral("$00") + QString::number(value, 16).toUpper().rightJustified(6, '0');
}

} // namespace colortext
