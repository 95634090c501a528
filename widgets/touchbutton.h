#pragma once
#include <QPushButton>

// A large button for fingers: its caption wraps onto several lines and shrinks
// until it fits, so a long caption (or its translation) never overflows. Its Tag
// is the number by which an employee's denied buttons are named.
class TouchButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
  public:
    explicit TouchButton(QWidget* parent = nullptr);
    explicit TouchButton(const QString& text, QWidget* parent = nullptr);

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The point size the caption is drawn at in the button's current size.
    qreal fittedPointSize() const;
    // The largest size up to the font's own (not below 6 points) at which the text,
    // wrapped at spaces with its words kept whole, fits the area.
    static qreal fitPointSize(QFont font, const QRect& area, const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect captionRect() const;
    int tag_ = 0;
};
