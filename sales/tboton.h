#pragma once
#include "widgets/touchbutton.h"

#include <QColor>
#include <QPixmap>
#include <QStringList>

// One cell of the sales screen's touch grids: a family, an article, or a page,
// favourites or close button. It is drawn as a raised panel in its colour with
// its picture and, above it, its caption in black, wrapped and shrunk to fit.
// Family buttons carry Cadenas = [id_tipo_comg, tipo_comg], article buttons
// [id_complementog, complementog, id_tipo_comg]; page buttons keep their page
// offset in Tag.
class TBoton : public TouchButton {
    Q_OBJECT
  public:
    enum class Kind { Family, Article, Favourites, Previous, Next, Close, Level };

    TBoton(Kind kind, QWidget* parent);

    Kind kind() const { return kind_; }
    QStringList Cadenas;
    // The grid cell it sits in (0 is the top left one, six to a row).
    int cell = 0;

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // The picture; stretched to the button, or kept in proportion and centred.
    void setPicture(const QPixmap& picture, bool stretch);
    bool hasPicture() const { return !picture_.isNull(); }
    bool stretched() const { return stretch_; }
    // Reads a picture from a column's bytes; false (and no picture) when they are none.
    bool setPictureData(const QByteArray& bytes, bool stretch);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
    QColor color_ = Qt::white;
    QPixmap picture_;
    QPixmap scaled_; // the picture at the size last drawn
    bool stretch_ = true;
};
