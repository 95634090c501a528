#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// A weighing scale's replies, read as whole frames: whatever arrived is kept until its
// frame's end (CR, LF or ETX), so a frame split across two reads is read once, whole,
// and the frames of a scale that sends without being asked are never mixed.
namespace scaleframes {

// The last whole frame in buffer (without its end), taking it and everything before it
// out of buffer; what follows stays for the next read. None when no frame is whole.
std::optional<QByteArray> takeLastFrame(QByteArray& buffer);

// The 1-based positions of the whole and the decimal digits (settings pesoini..pesodfin).
struct Positions {
    int ini = 0, fin = 0, dini = 0, dfin = 0;
};

enum class Reading {
    None,     // no digits at those positions
    Weight,   // quantity holds the weight, with the given decimal point
    Negative, // the scale shows a weight below zero: not a quantity to sell
};
Reading read(const QByteArray& frame, const Positions& at, QChar decimalPoint, QString& quantity);

} // namespace scaleframes
