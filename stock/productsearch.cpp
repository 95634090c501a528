/*
 * Decides when a product search runs and when a product is taken, leaving both actions to the
 * callbacks search_ and take_. A running timer_ means that typed text still waits for its search,
 * which is what Enter checks in eventFilter. The widgets and the dataset belong to the window and
 * must live as long as this object is in use.
 */
#include "stock/productsearch.h"

#include "db/dataset.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

ProductSearch::ProductSearch(QLineEdit* box, QCheckBox* immediate, QTableView* result, Dataset* rows,
                             std::function<void()> search, std::function<void()> take, QObject* parent)
    : QObject(parent), box_(box), result_(result), rows_(rows), timer_(new QTimer(this)),
      search_(std::move(search)), take_(std::move(take)) {
    // Each start() begins the wait anew, so keys at 0, 400 and 900 ms lead to a single search at
    // 1900 ms.
    timer_->setSingleShot(true);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { search_(); });
    connect(box_, &QLineEdit::textChanged, this, [this, immediate] {
        if (immediate->isChecked())
            search_();
        else
            timer_->start();
    });
    connect(result_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == result_->model()->columnCount() - 1) take_();
    });
    box_->installEventFilter(this);
}

bool ProductSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down:
        if (rows_->isOpen() && !rows_->eof()) rows_->next();
        return true;
    case Qt::Key_Up:
        if (rows_->isOpen()) rows_->prior();
        return true;
    case Qt::Key_Escape:
        result_->hide();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // What was typed last is searched before Enter takes a product.
        if (timer_->isActive()) {
            timer_->stop();
            search_();
        }
        // After Escape the result is hidden and Enter takes nothing, even though the dataset still
        // has a current row.
        if (!result_->isHidden() && rows_->isOpen() && !rows_->isEmpty()) take_();
        // Returning true ends the key here, so Enter does not go on to press the dialog's default
        // button.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
