#pragma once
#include <QColor>
#include <QString>

// Colours kept as text in settings and tables (a family's colour, the sales
// grid's colour): a colour name ("clYellow"), or a number whose bytes are
// 00 blue green red, written "$00BBGGRR" or in decimal.
namespace colortext {

// The colour the text stands for; `fallback` when the text is empty or no colour.
QColor fromText(const QString& text, const QColor& fallback = Qt::white);
// The text a colour is kept as: the name of a standard colour ("clRed"), otherwise
// "$00" and its blue, green and red in hexadecimal; fromText reads both back.
QString toText(const QColor& color);

} // namespace colortext
