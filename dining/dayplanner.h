#pragma once
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTime>
#include <QWidget>

namespace dining {

// A day drawn as one lane per table and the bookable hour slots across, each
// reservation a fixed block in its table's lane.
class DayPlanner : public QWidget {
    Q_OBJECT
  public:
    explicit DayPlanner(QWidget* parent = nullptr);

    struct Item {
        QString id;
        int lane = 0;
        int begin = 0; // slot positions (hora.posicion)
        int end = 0;
        QColor from, to;
        QStringList lines;
    };
    // The slots shown: their positions and hours, the first one at the left edge.
    void setSlots(const QList<int>& positions, const QList<QTime>& hours);
    void setLanes(const QStringList& captions);
    void clearItems();
    void addItem(const Item& item);
    QList<Item> items() const { return items_; }
    QStringList lanes() const { return lanes_; }
    QList<QTime> hours() const { return hours_; }
    int firstPosition() const { return positions_.isEmpty() ? 0 : positions_.first(); }
    int lastPosition() const { return positions_.isEmpty() ? 0 : positions_.last(); }
    // Width of one slot: 846 divided by the slots shown, rounded.
    int scale() const;
    // Where an item is drawn; an empty rectangle when it lies outside the hours shown.
    QRect itemRect(const Item& item) const;
    // The item drawn at that point; empty when none.
    QString itemAt(const QPoint& point) const;

    QSize sizeHint() const override;

  signals:
    void itemDoubleClicked(const QString& id);
    void itemMenuRequested(const QString& id, const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    static constexpr int laneHeader = 100;
    static constexpr int axisHeight = 28;
    static constexpr int laneHeight = 64;
    QList<int> positions_;
    QList<QTime> hours_;
    QStringList lanes_;
    QList<Item> items_;
};

} // namespace dining
