#include "sales/scaleframes.h"

#include <algorithm>

namespace scaleframes {

namespace {

bool isEnd(char c) {
    return c == '\r' || c == '\n' || c == '\x03';
}

// The digits of the frame at the 1-based positions from..to; anything else counts for nothing.
QString digitsAt(const QByteArray& frame, int from, int to) {
    QString out;
    for (int pos = std::max(from, 1); pos <= to && pos <= frame.size(); ++pos) {
        const char c = frame.at(pos - 1);
        if (c >= '0' && c <= '9') out += QChar(c);
    }
    return out;
}

} // namespace

std::optional<QByteArray> takeLastFrame(QByteArray& buffer) {
    int last = -1;
    for (int i = int(buffer.size()) - 1; i >= 0 && last < 0; --i)
        if (isEnd(buffer.at(i))) last = i;
    if (last < 0) return std::nullopt;
    // CR LF, or a run of ends: the frame is what comes before them.
    int end = last;
    while (end >= 0 && isEnd(buffer.at(end)))
        --end;
    std::optional<QByteArray> frame;
    if (end >= 0) {
        int start = end;
        while (start > 0 && !isEnd(buffer.at(start - 1)))
            --start;
        frame = buffer.mid(start, end - start + 1);
    }
    buffer.remove(0, last + 1);
    return frame;
}

Reading read(const QByteArray& frame, const Positions& at, QChar decimalPoint, QString& quantity) {
    const QString whole = digitsAt(frame, at.ini, at.fin);
    const QString decimals = digitsAt(frame, at.dini, at.dfin);
    if (whole.isEmpty() && decimals.isEmpty()) return Reading::None;
    // A sign anywhere up to the weight's last digit is the weight's own.
    const int last = std::min<int>(std::max(at.fin, at.dfin), int(frame.size()));
    if (frame.left(last).contains('-')) return Reading::Negative;
    quantity = whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!decimals.isEmpty()) quantity += decimalPoint + decimals;
    return Reading::Weight;
}

} // namespace scaleframes
