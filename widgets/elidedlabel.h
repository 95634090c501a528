#pragma once
#include <QLabel>

// A label whose text may be longer than the room a window gives it: it never widens its
// window, shows what fits with an ellipsis, and the whole text in its tooltip. Names a shop
// types (a till, a warehouse, an employee) have no length a layout can plan for.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
