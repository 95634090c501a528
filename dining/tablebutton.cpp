/*
 * Provides the picture button for a table and the pictures the room view uses. The button
 * stretches its pixmap over its whole area, keeps a caption in the lower left corner and reports
 * presses and clicks as signals. The pictures are drawn in code on first use and kept in
 * function-local statics, since a QPixmap needs the running GUI application and could not be built
 * as a global before it.
 */
#include "dining/tablebutton.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dining {

TBoton::TBoton(const QStringList& cadenas, const QPixmap& picture, QWidget* parent)
    : QFrame(parent), Cadenas(cadenas), picture_(picture), caption_(new QLabel(this)) {
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    QFont font("Arial", 11);
    font.setBold(true);
    caption_->setFont(font);
    caption_->setStyleSheet("color: white; background: transparent;");
    // Without this the label would take the mouse events that fall on the caption, and the button
    // would miss them.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The first string is compared with "00", which gets no caption; otherwise the third is shown,
    // or nothing when the list is shorter.
    caption_->setText(cadenas.value(0) == "00" ? QString() : cadenas.value(2));
    caption_->adjustSize();
    placeCaption();
}

void TBoton::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void TBoton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(rect(), picture_);
}

void TBoton::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeCaption();
}

// The label hangs from the bottom edge, so it has to be placed again after every resize: in a
// button 73 high, a caption 17 high goes to y 54.
void TBoton::placeCaption() {
    caption_->adjustSize();
    caption_->move(5, height() - caption_->height() - 2);
}

void TBoton::mousePressEvent(QMouseEvent* event) {
    emit pressed(event);
    QFrame::mousePressEvent(event);
}

// A click counts only when the left button is released inside; dragging off before letting go
// cancels it.
void TBoton::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

namespace {

QPixmap tablePicture(const QColor& top, const QColor& edge) {
    QPixmap pm(146, 146);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 146);
    g.setColorAt(0, top.lighter(130));
    g.setColorAt(1, top);
    p.setBrush(g);
    p.setPen(QPen(edge, 6));
    // The 6 wide pen is centred on the outline, so the border reaches from 3 to 143 and stays
    // inside the 146 pixels.
    p.drawRoundedRect(QRectF(6, 6, 134, 134), 22, 22);
    return pm;
}

} // namespace

QPixmap freeTablePicture() {
    static const QPixmap pm = tablePicture(QColor(0x2e, 0x7d, 0x32), QColor(0x1b, 0x5e, 0x20));
    return pm;
}

QPixmap occupiedTablePicture() {
    static const QPixmap pm = tablePicture(QColor(0xc6, 0x28, 0x28), QColor(0x8e, 0x00, 0x00));
    return pm;
}

QPixmap receiptPicture(bool preticketPrinted) {
    auto make = [](const QColor& paper) {
        QPixmap pm(40, 40);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.moveTo(8, 2);
        path.lineTo(32, 2);
        path.lineTo(32, 36);
        // Draws the torn lower edge from right to left: x runs through 32, 26, 20 and 14, giving
        // four teeth that end at the left side, x 8.
        for (int x = 32; x > 8; x -= 6) {
            path.lineTo(x - 3, 32);
            path.lineTo(x - 6, 36);
        }
        path.closeSubpath();
        p.setBrush(paper);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawPath(path);
        for (int y = 9; y < 28; y += 6)
            p.drawLine(12, y, 28, y);
        return pm;
    };
    static const QPixmap plain = make(QColor(0xff, 0xfd, 0xe7));
    static const QPixmap printed = make(QColor(0x90, 0xca, 0xf9));
    return preticketPrinted ? printed : plain;
}

QPixmap roomPicture(const QByteArray& stored) {
    QPixmap pm;
    // Empty data, or data Qt cannot read as an image, falls through to the plain drawn room.
    if (!stored.isEmpty() && pm.loadFromData(stored)) return pm;
    static const QPixmap plain = [] {
        QPixmap room(800, 560);
        room.fill(QColor(0x5d, 0x40, 0x37));
        QPainter p(&room);
        p.setPen(QColor(0x6d, 0x4c, 0x41));
        for (int x = 0; x < 800; x += 40)
            p.drawLine(x, 0, x, 560);
        return room;
    }();
    return plain;
}

} // namespace dining
