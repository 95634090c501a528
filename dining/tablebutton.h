#pragma once
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QStringList>

namespace dining {

// One table of a room drawn on its background: its picture stretched over the
// whole button and its description at the bottom left. Cadenas holds the table's
// num_mesa, disponible, descripcion and esbarra, in this order.
class TBoton : public QFrame {
    Q_OBJECT
  public:
    TBoton(const QStringList& cadenas, const QPixmap& picture, QWidget* parent);

    QStringList Cadenas;
    QString table() const { return Cadenas.value(0); }
    QLabel* caption() const { return caption_; }
    void setPicture(const QPixmap& picture);
    bool occupied = false;

  signals:
    void clicked();
    void pressed(QMouseEvent* event);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void placeCaption();
    QPixmap picture_;
    QLabel* caption_;
};

// The pictures the room windows draw with: free and occupied tables, the
// receipt icon of an open sale (another one once its pre-ticket is printed)
// and the room's background, or the plain one when the room has none.
QPixmap freeTablePicture();
QPixmap occupiedTablePicture();
QPixmap receiptPicture(bool preticketPrinted);
QPixmap roomPicture(const QByteArray& stored);

} // namespace dining
