/*
 * Draws a label's text cut to the width it has now. The ignored horizontal policy lets a layout
 * disregard the text's length, the small minimum keeps a few letters visible, and each paint
 * chooses between QLabel's own drawing and an elided one, with the tooltip set to match.
 */
#include "widgets/elidedlabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QSize ElidedLabel::minimumSizeHint() const {
    // As wide as a few letters and an ellipsis; as high as the text.
    return QSize(fontMetrics().horizontalAdvance("Mmm…"), QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    const QString whole = text();
    const QRect room = contentsRect();
    if (fontMetrics().horizontalAdvance(whole) <= room.width()) {
        // Clears only a tooltip equal to the text, so a different one set elsewhere survives while
        // the text fits.
        if (toolTip() == whole) setToolTip({});
        QLabel::paintEvent(event);
        return;
    }
    if (toolTip() != whole) setToolTip(whole);
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QString shown = fontMetrics().elidedText(whole, Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), option.palette, isEnabled(), shown,
                          foregroundRole());
}
