#pragma once
#include <QStyledItemDelegate>
#include <functional>

class QPainter;

// The pictures of the sales screen's lines grid.
enum class Glyph { None, Delete, Add, Note, Up, Down, Edit };

// Draws the picture in the box (a square), sharp at any size.
void drawGlyph(QPainter& p, QRectF box, Glyph glyph);

// A cell of a sale's lines grid: an amount in the workstation's decimals (right
// aligned; decimals < 0 shows the value as it is), and a picture chosen per row,
// centred in the cell or at its right edge beside the text.
class LineCell : public QStyledItemDelegate {
  public:
    using Picture = std::function<Glyph(int row)>;
    LineCell(int decimals, Picture picture, bool beside, QObject* parent);

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    int decimals_;
    Picture picture_;
    bool beside_;
};
