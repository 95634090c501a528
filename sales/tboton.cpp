/*
 * Paints a touch button as a bevelled panel in its colour with a picture, a caption or both. The
 * setters store values and ask for a repaint; paintEvent() lays everything out from the current
 * size. It keeps the scaled picture in scaled_, so that repaints at the same size need no new
 * scaling.
 */
#include "sales/tboton.h"

#include <QPainter>
#include <qdrawutil.h>

TBoton::TBoton(Kind kind, QWidget* parent) : TouchButton(parent), kind_(kind) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void TBoton::setColor(const QColor& color) {
    color_ = color.isValid() ? color : QColor(Qt::white);
    update();
}

void TBoton::setPicture(const QPixmap& picture, bool stretch) {
    picture_ = picture;
    stretch_ = stretch;
    // paintEvent() rescales only when the size differs, so without this reset a new picture drawn
    // at the same size would still show the old one.
    scaled_ = QPixmap();
    update();
}

// Bytes that are empty or no readable image clear the picture already there, and the caption then
// gets the whole button.
bool TBoton::setPictureData(const QByteArray& bytes, bool stretch) {
    QPixmap picture;
    if (!bytes.isEmpty()) picture.loadFromData(bytes);
    setPicture(picture, stretch);
    return !picture.isNull();
}

void TBoton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cells touch each other; the face is drawn a pixel inside so neighbours stay apart.
    const QRect face = rect().adjusted(1, 1, -1, -1);
    QColor fill = color_;
    if (isDown()) fill = fill.darker(125);
    QPalette shades;
    shades.setColor(QPalette::Button, fill);
    shades.setColor(QPalette::Light, fill.lighter(150));
    shades.setColor(QPalette::Midlight, fill.lighter(115));
    shades.setColor(QPalette::Dark, fill.darker(170));
    shades.setColor(QPalette::Mid, fill.darker(130));
    // Outer bevel raised, inner lowered.
    qDrawShadePanel(&p, face, shades, isDown(), 1, nullptr);
    qDrawShadePanel(&p, face.adjusted(2, 2, -2, -2), shades, !isDown(), 1, &shades.brush(QPalette::Button));
    QRect inside = face.adjusted(4, 4, -4, -4);

    const QString caption = text();
    QRect captionArea = inside;
    QRect pictureArea = inside;
    QFont f = font();
    if (!caption.isEmpty() && !picture_.isNull()) {
        // The caption takes as many lines at the top as it needs, up to half the button; the picture the
        // rest.
        f.setPointSizeF(
            TouchButton::fitPointSize(f, QRect(0, 0, inside.width(), inside.height() / 2), caption));
        // Measured with the font already fitted. On a 100 by 100 button the inside is 90 by 90, so
        // the caption may take 45 pixels of height; if it needs 30, the picture gets the lower 60.
        const QFontMetrics fm(f);
        const int needed =
            fm.boundingRect(QRect(0, 0, inside.width(), inside.height()), Qt::TextWordWrap, caption).height();
        captionArea.setHeight(std::min(needed, inside.height() / 2));
        pictureArea.setTop(captionArea.bottom() + 1);
    } else if (!caption.isEmpty()) {
        f.setPointSizeF(TouchButton::fitPointSize(f, inside, caption));
    }
    if (!picture_.isNull() && pictureArea.height() > 4) {
        // Unstretched, a picture is only ever shrunk: 200 by 100 in an area of 90 by 60 becomes 90
        // by 45, while 40 by 30 stays as it is.
        const QSize want =
            stretch_ ? pictureArea.size()
                     : (picture_.width() > pictureArea.width() || picture_.height() > pictureArea.height()
                            ? picture_.size().scaled(pictureArea.size(), Qt::KeepAspectRatio)
                            : picture_.size());
        if (scaled_.size() != want)
            scaled_ = picture_.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QRect target(QPoint(0, 0), scaled_.size());
        target.moveCenter(pictureArea.center());
        p.setClipRect(pictureArea);
        p.drawPixmap(target, scaled_);
        // The caption lies outside the picture's area and would be cut away by its clip.
        p.setClipping(false);
    }
    if (!caption.isEmpty()) {
        p.setFont(f);
        p.setPen(Qt::black);
        const int align = picture_.isNull() ? Qt::AlignVCenter : Qt::AlignTop;
        p.drawText(captionArea, align | Qt::AlignHCenter | Qt::TextWordWrap, caption);
    }
}
