/*
 * Widens the columns of table views so that titles and the first rows' texts fit. An event filter
 * on the application sees each grid being shown, connects to its model through follow and calls
 * fit at once. Later resets, inserted rows and layout changes of the model call fit again from the
 * event loop. Two dynamic properties on the grid steer this: one opts out of fitting, the other
 * remembers the model already followed.
 */
#include "widgets/gridfit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <algorithm>

namespace gridfit {

namespace {

// The rows measured: enough to see what a column holds, few enough to cost nothing.
constexpr int rowsMeasured = 50;

bool fitsItself(const QTableView* grid) {
    return grid->property("fixedColumns").toBool();
}

// Refits the grid whenever its model's rows are read again (once per burst of changes).
void follow(QTableView* grid) {
    QAbstractItemModel* model = grid->model();
    // A grid can be shown many times; the remembered model keeps the connections from piling up,
    // while a new model is followed afresh.
    if (!model || grid->property("gridfitModel").value<QObject*>() == model) return;
    grid->setProperty("gridfitModel", QVariant::fromValue<QObject*>(model));
    QPointer<QTableView> view(grid);
    auto later = [view] {
        // Waits for the event loop, so the model has finished its change before it is measured.
        // The grid may be gone by then, hence the guarded pointer.
        QTimer::singleShot(0, view, [view] {
            if (view) fit(view);
        });
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, later);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, later);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, later);
}

class Installer : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* grid = qobject_cast<QTableView*>(watched)) {
                follow(grid);
                fit(grid);
            }
        // The event is only watched and still reaches the grid.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void fit(QTableView* grid) {
    QAbstractItemModel* model = grid->model();
    if (!model || fitsItself(grid)) return;
    QHeaderView* header = grid->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics titleMetrics(bold);
    const QFontMetrics cellMetrics(grid->font());
    // Qt's item delegates leave this same margin on both sides of the text.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int rows = std::min(model->rowCount(), rowsMeasured);
    for (int column = 0; column < model->columnCount(); ++column) {
        // A column the grid sizes itself (stretched, or to its contents) keeps its way.
        if (grid->isColumnHidden(column) || header->sectionResizeMode(column) != QHeaderView::Interactive)
            continue;
        const QString title = model->headerData(column, Qt::Horizontal).toString().trimmed();
        // The caption in the header's bold face, with room for its margins and sort mark.
        int needed = title.isEmpty() ? 0 : titleMetrics.horizontalAdvance(title) + 16;
        // A last column that stretches gets its width from the header, so only its title is
        // measured.
        const bool last = header->stretchLastSection() && column == model->columnCount() - 1;
        if (!last)
            for (int row = 0; row < rows; ++row) {
                const QModelIndex index = model->index(row, column);
                const QVariant value = model->data(index, Qt::DisplayRole);
                if (!value.isValid()) continue;
                auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(index));
                // The delegate's text is what gets painted, and it may differ from the raw value,
                // for instance in number format.
                const QString text =
                    delegate ? delegate->displayText(value, grid->locale()) : value.toString();
                needed = std::max(needed, cellMetrics.horizontalAdvance(text) + 2 * margin + 4);
            }
        // Columns only grow, so a wider setting stays. A text of 90 pixels with margin 3 needs 90
        // + 6 + 4 = 100: a column of 80 becomes 100, one of 120 is kept.
        if (needed > grid->columnWidth(column)) grid->setColumnWidth(column, needed);
    }
}

void installForEveryGrid() {
    static Installer* installer = nullptr;
    // Further calls do nothing, as a second filter would fit each grid twice. Before the
    // application object exists the call has no effect and can be repeated later.
    if (installer || !qApp) return;
    installer = new Installer(qApp);
    qApp->installEventFilter(installer);
}

} // namespace gridfit
