/*
 * Paints the lines grid cells and their vector pictures. The base delegate's paint asks
 * initStyleOption for the text and alignment, with displayText formatting the number, and the
 * glyph picked for the row then goes on top.
 */
#include "sales/linecells.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

// Drawn on a 24 x 24 grid scaled to the box.
void drawGlyph(QPainter& p, QRectF box, Glyph glyph) {
    if (glyph == Glyph::None) return;
    // The painter is shared with the caller, and the scaling, pens and rotation below would
    // otherwise carry over into later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Pen widths scale too: in a box 12 wide the factor is 0.5, so a 2.6 pen draws 1.3 wide.
    p.scale(box.width() / 24, box.height() / 24);
    // A white cross on a coloured disc: upright (add) or turned (delete).
    auto disc = [&p](const QColor& colour, qreal angle) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
        // Moves the origin to the disc's centre so that the cross turns about its own middle.
        p.translate(12, 12);
        p.rotate(angle);
        p.drawLine(QPointF(0, -5.5), QPointF(0, 5.5));
        p.drawLine(QPointF(-5.5, 0), QPointF(5.5, 0));
    };
    switch (glyph) {
    case Glyph::Delete:
        disc(QColor(200, 30, 30), 45);
        break;
    case Glyph::Add:
        disc(QColor(30, 140, 60), 0);
        break;
    case Glyph::Note:
        p.setPen(QPen(QColor(120, 90, 0), 1.2));
        p.setBrush(QColor(255, 214, 60));
        p.drawRect(QRectF(4, 2.5, 16, 19));
        p.setPen(QPen(QColor(90, 60, 0), 1.6));
        for (qreal y : {7.5, 11.5, 15.5})
            p.drawLine(QPointF(7, y), QPointF(17, y));
        break;
    case Glyph::Up:
    case Glyph::Down: {
        QPainterPath arrow;
        const bool up = glyph == Glyph::Up;
        // Both arrows mirror each other about y = 12: tip 4 and base 16 for up, tip 20 and base 8
        // for down.
        arrow.moveTo(12, up ? 4 : 20);
        arrow.lineTo(21, up ? 16 : 8);
        arrow.lineTo(3, up ? 16 : 8);
        arrow.closeSubpath();
        p.fillPath(arrow, QColor(20, 60, 140));
        break;
    }
    case Glyph::Edit: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(6, 14);
        pencil.lineTo(16, 4);
        pencil.lineTo(20, 8);
        pencil.lineTo(10, 18);
        pencil.closeSubpath();
        p.fillPath(pencil, QColor(40, 40, 40));
        break;
    }
    case Glyph::None:
        break;
    }
    p.restore();
}

LineCell::LineCell(int decimals, Picture picture, bool beside, QObject* parent)
    : QStyledItemDelegate(parent), decimals_(decimals), picture_(std::move(picture)), beside_(beside) {}

QString LineCell::displayText(const QVariant& value, const QLocale& locale) const {
    // A null number would convert to 0 and show as 0.00 instead of blank.
    if (decimals_ < 0 || value.isNull()) return QStyledItemDelegate::displayText(value, locale);
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? locale.toString(v, 'f', decimals_) : QStyledItemDelegate::displayText(value, locale);
}

void LineCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Set after the base call, which fills in the model's own alignment.
    if (decimals_ >= 0) option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

void LineCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!picture_) return;
    const Glyph glyph = picture_(index.row());
    // A 60 x 30 cell gives 30 - 10 = 20, leaving 5 above and below; tiny cells stop at 8.
    const qreal side = std::max(8, std::min(option.rect.width(), option.rect.height()) - 10);
    QRectF box(0, 0, side, side);
    if (beside_)
        box.moveCenter(QPointF(option.rect.right() - side / 2 - 4, option.rect.center().y()));
    else
        box.moveCenter(QRectF(option.rect).center());
    drawGlyph(*painter, box, glyph);
}
