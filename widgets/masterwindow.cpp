/*
 * Ties input widgets and a grid to one dataset by signals running both ways. The dataset's signals
 * lead to FieldLink::show, which copies the current row's field into its widget, while what the
 * user enters leads to write, which puts it into the row. The grid half keeps the dataset's record
 * number and the grid's current row equal, comparing the two before moving either, so that one
 * change does not echo back and forth. setupMasterWindow opens the dataset first, then builds the
 * grid on it and attaches the navigator.
 */
#include "widgets/masterwindow.h"

#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/unitimagenes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>

// The link is a child of its widget and is destroyed with it, which also drops its connections.
FieldLink::FieldLink(Dataset* dataset, const QString& field, QLineEdit* edit)
    : QObject(edit), dataset_(dataset), field_(field), edit_(edit) {
    // textEdited comes from typing and not from setText, so a value placed by show is not written
    // back to the row.
    if (!edit->isReadOnly())
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& t) { write(t); });
    follow();
}

FieldLink::FieldLink(Dataset* dataset, const QString& field, QCheckBox* box, const QString& checked,
                     const QString& unchecked)
    : QObject(box), dataset_(dataset), field_(field), box_(box), checked_(checked), unchecked_(unchecked) {
    connect(box, &QCheckBox::clicked, this, [this](bool on) { write(on ? checked_ : unchecked_); });
    follow();
}

FieldLink::FieldLink(Dataset* dataset, const QString& field, QComboBox* combo)
    : QObject(combo), dataset_(dataset), field_(field), combo_(combo) {
    // An entry without data gives an invalid QVariant, which write stores as the field's empty
    // value.
    connect(combo, &QComboBox::activated, this, [this](int index) { write(combo_->itemData(index)); });
    follow();
}

// Runs last in the constructors: it calls show at once, which needs the widget pointer and the
// checked text already set.
void FieldLink::follow() {
    connect(dataset_, &Dataset::rowsReset, this, &FieldLink::show);
    connect(dataset_, &Dataset::rowChanged, this, &FieldLink::show);
    connect(dataset_, &Dataset::currentChanged, this, &FieldLink::show);
    show();
}

// Called from show until the dataset names its table, which may happen after the link is made;
// limited_ then keeps the work from being repeated.
void FieldLink::limit() {
    if (limited_ || !dataset_ || dataset_->table().isEmpty()) return;
    limited_ = true;
    if (edit_ && !edit_->isReadOnly()) limitToColumn(edit_, dataset_, field_);
    if (combo_) limitToColumn(combo_, dataset_, field_);
}

void FieldLink::show() {
    limit();
    QString value;
    // These starting values stand when the dataset is closed, has no current row or lacks the
    // field: an edit is emptied, and a combo box looks for its entry without data.
    bool null = true;
    if (dataset_ && dataset_->isOpen() && dataset_->recNo() >= 0 && !dataset_->eof() &&
        dataset_->hasField(field_)) {
        value = dataset_->text(field_);
        null = dataset_->isNull(field_);
    }
    if (edit_) {
        // Typing puts the text into the row, which shows it again: the caret stays.
        if (edit_->text() != value) edit_->setText(value);
    } else if (box_) {
        // setChecked would emit toggled, and handlers of the window would take a move to another
        // row for a user's change.
        QSignalBlocker quiet(box_);
        box_->setChecked(value == checked_);
    } else if (combo_) {
        QSignalBlocker quiet(combo_);
        int shown = -1;
        for (int i = 0; i < combo_->count() && shown < 0; ++i) {
            const QVariant data = combo_->itemData(i);
            // Null matches the first entry without data, and a value the first entry whose data
            // has the same text. With entries holding nothing, "1" and "2", a null field shows
            // index 0, "2" shows index 2, and "7" leaves -1, a combo box with nothing chosen.
            if (null ? !data.isValid() : (data.isValid() && data.toString() == value)) shown = i;
        }
        combo_->setCurrentIndex(shown);
    }
}

void FieldLink::write(const QVariant& value) {
    Dataset* ds = dataset_;
    if (!ds || !ds->isOpen()) return;
    // The edit has to begin before setValue; in a state other than Browse the row is already being
    // changed and goes on as it is.
    if (ds->state() == Dataset::State::Browse) ds->edit();
    ds->setValue(field_, value);
}

void followGrid(QTableView* grid, Dataset* dataset) {
    auto select = [grid, dataset] {
        QItemSelectionModel* selection = grid->selectionModel();
        if (!selection || !dataset->isOpen()) return;
        const int row = dataset->recNo();
        if (row < 0 || row >= dataset->recordCount()) return;
        // Leaving here when the row already matches also keeps the column the user clicked.
        if (selection->currentIndex().row() == row) return;
        // With the selection model silent, the handler below does not call moveTo again, but the
        // view is not told of the change either, hence the explicit repaint afterwards.
        QSignalBlocker quiet(selection);
        selection->setCurrentIndex(grid->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid->viewport()->update();
    };
    QObject::connect(dataset, &Dataset::currentChanged, grid, select);
    QObject::connect(dataset, &Dataset::rowsReset, grid, select);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [dataset](const QModelIndex& current) {
                         // The index is invalid when the model has no current row, for example
                         // after a reset, and the dataset then stays where it is.
                         if (current.isValid() && current.row() != dataset->recNo())
                             dataset->moveTo(current.row());
                     });
    select();
}

void setupGrid(QTableView* grid, Dataset* dataset, const QStringList& fields, const QStringList& captions) {
    auto* model = new DatasetModel(dataset, grid);
    model->setColumns(fields, captions);
    grid->setModel(model);
    // A cell made editable takes its column's width.
    grid->setItemDelegate(new ColumnWidthDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Comes after setModel, which gives the grid a new selection model: followGrid connects to the
    // one present when it is called.
    followGrid(grid, dataset);
}

void setupMasterWindow(QTabWidget* pages, QTableView* grid, DbNavigator* navigator, Dataset* dataset,
                       const QStringList& fields, const QStringList& captions) {
    // A dataset already open is not run again, so its current row is kept and the grid starts on
    // it.
    if (!dataset->isOpen()) dataset->open();
    setupGrid(grid, dataset, fields, captions);
    pages->setCurrentIndex(0);

    navigator->setDataset(dataset);
    navigator->setVisibleButtons({DbNavigator::Prior, DbNavigator::Next, DbNavigator::Insert,
                                  DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                                  DbNavigator::Cancel, DbNavigator::Refresh});
    // Whatever a deletion asks is asked by the data module's rules of the table.
    navigator->setConfirmDelete(false);
    TFrmImagenes::PonEstilo2(navigator);
}
