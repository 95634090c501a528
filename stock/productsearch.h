#pragma once
#include <QObject>
#include <functional>

class Dataset;
class QCheckBox;
class QLineEdit;
class QTableView;
class QTimer;

// The product search the count, transfer and goods-received windows share: the box
// searches at each key when "Buscar inmediatamente" is ticked, else a second after
// the last key; in the box Down and Up move in the result, Escape hides it and Enter
// (a search still waiting runs first) takes the product shown, as a click on the
// result's last column does. The window says how to search and what taking one does.
class ProductSearch : public QObject {
    Q_OBJECT
  public:
    ProductSearch(QLineEdit* box, QCheckBox* immediate, QTableView* result, Dataset* rows,
                  std::function<void()> search, std::function<void()> take, QObject* parent);

    // The pause after the last key (the window's TimerBusqueda).
    QTimer* timer() const { return timer_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* box_;
    QTableView* result_;
    Dataset* rows_;
    QTimer* timer_;
    std::function<void()> search_, take_;
};
