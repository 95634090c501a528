#pragma once
#include <QCheckBox>

// A check box whose caption wraps onto further lines when its column is narrower than
// the caption, taking the height the lines need, instead of widening its window or
// being cut at the edge.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit WrappingCheckBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    // Left of the caption: the box and the gap after it.
    int captionLeft() const;
};
