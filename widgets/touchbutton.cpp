/*
 * Paints a push button in two passes: the style draws the button without its text, then the
 * caption is drawn wrapped in a font small enough to fit. The same captionRect serves for
 * measuring and for drawing, so what was measured is what appears. The size is worked out again at
 * each paint, so a new text, font or button size needs no extra call.
 */
#include "widgets/touchbutton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

TouchButton::TouchButton(QWidget* parent) : QPushButton(parent) {}

TouchButton::TouchButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QRect TouchButton::captionRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    return r.adjusted(4, 2, -4, -2);
}

qreal TouchButton::fittedPointSize() const {
    return fitPointSize(font(), captionRect(), text());
}

// A 9-point font is tried at 9, 8.5 and so on down to 6.5; if that fails too, 6 is returned
// without being measured. A font of 6 points or less comes back unchanged.
qreal TouchButton::fitPointSize(QFont f, const QRect& area, const QString& text) {
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // pointSizeF is -1 for a font set in pixels; QFontInfo then gives the size in points.
    qreal size = f.pointSizeF() > 0 ? f.pointSizeF() : QFontInfo(f).pointSizeF();
    // Shrink until the wrapped caption fits, words kept whole.
    while (size > 6) {
        f.setPointSizeF(size);
        QFontMetricsF fm(f);
        QRectF needed = fm.boundingRect(QRectF(area), flags, text);
        bool wordsFit = true;
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            if (fm.horizontalAdvance(word) > area.width()) wordsFit = false;
        if (wordsFit && needed.height() <= area.height() && needed.width() <= area.width()) break;
        size -= 0.5;
    }
    return size;
}

void TouchButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Without this the style would draw the caption too, unwrapped, under the one drawn below.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    QFont f = font();
    f.setPointSizeF(fittedPointSize());
    p.setFont(f);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(captionRect(), Qt::AlignCenter | Qt::TextWordWrap, caption);
}

QSize TouchButton::sizeHint() const {
    QSize s = QPushButton::sizeHint();
    // A natural size of 300 x 30 becomes 220 x 64: a long caption wraps instead of widening the
    // layout.
    return QSize(qMin(s.width(), 220), qMax(s.height(), 64));
}

QSize TouchButton::minimumSizeHint() const {
    return QSize(96, 56);
}
