/*
 * Draws a day's reservations as blocks on a grid of lanes and hour slots, and turns mouse events
 * on them into signals that carry the item's id. The setters store their data and ask for a
 * repaint. itemRect converts slot positions to pixels, and painting and hit testing both go
 * through it, so a block reacts where it is drawn. Slots have to be set for items to show: without
 * positions itemRect returns an empty rectangle.
 */
#include "dining/dayplanner.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace dining {

DayPlanner::DayPlanner(QWidget* parent) : QWidget(parent) {
    // With this attribute Qt does not clear the background, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(axisHeight + laneHeight);
}

void DayPlanner::setSlots(const QList<int>& positions, const QList<QTime>& hours) {
    positions_ = positions;
    hours_ = hours;
    // Wider than its place, the planner scrolls rather than cutting the last hours off.
    setMinimumWidth(sizeHint().width());
    updateGeometry();
    update();
}

void DayPlanner::setLanes(const QStringList& captions) {
    lanes_ = captions;
    setMinimumHeight(axisHeight + laneHeight * std::max<qsizetype>(1, lanes_.size()));
    updateGeometry();
    update();
}

void DayPlanner::clearItems() {
    items_.clear();
    update();
}

void DayPlanner::addItem(const Item& item) {
    items_ << item;
    update();
}

int DayPlanner::scale() const {
    const int span = lastPosition() - firstPosition();
    // Positions 10 to 20 lie 10 apart, so 84.6 rounds to 85 pixels a slot; a single slot has no
    // distance to divide by and takes all 846.
    return span > 0 ? int(std::lround(846.0 / span)) : 846;
}

QSize DayPlanner::sizeHint() const {
    return QSize(laneHeader + scale() * std::max(1, lastPosition() - firstPosition() + 1),
                 axisHeight + laneHeight * std::max<qsizetype>(1, lanes_.size()));
}

QRect DayPlanner::itemRect(const Item& item) const {
    if (positions_.isEmpty()) return {};
    const int first = firstPosition();
    const int last = lastPosition() + 1; // the end of the last slot shown
    const int begin = std::max(item.begin, first);
    const int end = std::min(item.end, last);
    // A block cut off entirely by the shown range is dropped, but one whose begin equals its end
    // is kept while it starts inside the range. With slots 10 to 20, an item from 8 to 12 is
    // clipped to 10 to 12 and drawn at x 100, 170 wide.
    if (end <= begin && !(item.begin == item.end && begin >= first && begin < last)) return {};
    const int x = laneHeader + (begin - first) * scale();
    // Half a slot is the least width, so an item of no length can still be seen and clicked.
    const int w = std::max(scale() / 2, (end - begin) * scale());
    return QRect(x, axisHeight + item.lane * laneHeight + 3, w, laneHeight - 6);
}

QString DayPlanner::itemAt(const QPoint& point) const {
    // Later items are painted over earlier ones, so the search runs backwards to find the one on
    // top.
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        if (itemRect(items_[i]).contains(point)) return items_[i].id;
    return {};
}

void DayPlanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int s = scale();
    QFont small = font();
    small.setPointSize(9);
    p.setFont(small);
    // Hour axis and slot lines.
    p.fillRect(QRect(0, 0, width(), axisHeight), QColor(0xec, 0xef, 0xf1));
    for (int i = 0; i < positions_.size(); ++i) {
        const int x = laneHeader + (positions_[i] - firstPosition()) * s;
        p.setPen(QColor(0xcf, 0xd8, 0xdc));
        p.drawLine(x, axisHeight, x, height());
        p.setPen(Qt::black);
        // With fewer hours than positions, value(i) gives an invalid time and the label stays
        // blank.
        p.drawText(QRect(x + 2, 0, std::max(s, 40), axisHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   hours_.value(i).toString("HH:mm"));
    }
    // Lanes.
    for (int lane = 0; lane < lanes_.size(); ++lane) {
        const int y = axisHeight + lane * laneHeight;
        p.fillRect(QRect(0, y, laneHeader, laneHeight), lane % 2 ? QColor(0xf5, 0xf5, 0xf5) : Qt::white);
        p.setPen(QColor(0xcf, 0xd8, 0xdc));
        p.drawLine(0, y + laneHeight, width(), y + laneHeight);
        p.setPen(Qt::black);
        p.drawText(QRect(4, y, laneHeader - 8, laneHeight), Qt::AlignVCenter | Qt::TextWordWrap,
                   lanes_[lane]);
    }
    // Reservations, with a shadow.
    p.setRenderHint(QPainter::Antialiasing);
    for (const Item& item : items_) {
        const QRect r = itemRect(item);
        if (r.isEmpty()) continue;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawRect(r.translated(3, 3));
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, item.from);
        g.setColorAt(1, item.to);
        p.setBrush(g);
        p.setPen(QPen(QColor(0x60, 0x60, 0x60)));
        p.drawRect(r);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   item.lines.join("\n"));
    }
}

void DayPlanner::mouseDoubleClickEvent(QMouseEvent* event) {
    const QString id = itemAt(event->position().toPoint());
    if (!id.isEmpty()) emit itemDoubleClicked(id);
}

void DayPlanner::contextMenuEvent(QContextMenuEvent* event) {
    const QString id = itemAt(event->pos());
    if (!id.isEmpty()) emit itemMenuRequested(id, event->globalPos());
}

} // namespace dining
