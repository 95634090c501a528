#include "widgets/wrappingcheckbox.h"

#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace {
constexpr int lineFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
}

WrappingCheckBox::WrappingCheckBox(QWidget* parent) : QCheckBox(parent) {
    // A check box will not shrink below its one-line caption by itself; this one may.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::captionLeft() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

// Both hints ask for the height of the lines at the width the box has now, so a layout
// that does not ask heightForWidth still gives it room for every line.
QSize WrappingCheckBox::sizeHint() const {
    const QSize line = QCheckBox::sizeHint();
    // Before its layout has placed it, the box's size is no width it will have.
    return {line.width(), testAttribute(Qt::WA_Resized) ? heightForWidth(width()) : line.height()};
}

QSize WrappingCheckBox::minimumSizeHint() const {
    // The longest word on a line of its own.
    int word = 0;
    for (const QString& w : text().split(' ', Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(w));
    return {captionLeft() + word + 2, sizeHint().height()};
}

int WrappingCheckBox::heightForWidth(int width) const {
    const int room = std::max(1, width - captionLeft());
    const int lines = fontMetrics().boundingRect(QRect(0, 0, room, 10000), lineFlags, text()).height();
    return std::max({style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this), lines + 4,
                     QCheckBox::sizeHint().height()});
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton box = option;
    const int side = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int high = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    box.rect = QRect(0, (height() - high) / 2, side, high);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    const QRect caption(captionLeft(), 0, width() - captionLeft(), height());
    p.drawItemText(caption, lineFlags, option.palette, isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = caption;
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void WrappingCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    // Another number of lines: the layout gives the new height.
    if (heightForWidth(event->size().width()) != heightForWidth(event->oldSize().width())) updateGeometry();
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}
