/*
 * Presents a dataset to Qt views as a table, reading cells straight from it and keeping no copy of
 * the rows. The dataset's signals are turned into model signals, and cell edits go back through
 * its edit state. The dataset is held by a pointer that Qt clears when it is destroyed, so the
 * methods test it before use and then report an empty table.
 */
#include "db/datasetmodel.h"

#include "db/dataset.h"

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
    connect(dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // A negative row has no cells to repaint.
        if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DatasetModel::setColumns(const QStringList& fields, const QStringList& captions) {
    beginResetModel();
    fields_ = fields;
    captions_ = captions;
    endResetModel();
}

QStringList DatasetModel::fields() const {
    // Chosen fields stay as columns while the dataset is closed; without them the columns exist
    // only while it is open.
    if (!fields_.isEmpty()) return fields_;
    return dataset_ && dataset_->isOpen() ? dataset_->fieldNames() : QStringList();
}

QString DatasetModel::fieldAt(int column) const {
    // A column out of range gives an empty name, which fieldWidth() turns into 0.
    return fields().value(column);
}

int DatasetModel::fieldWidth(int column) const {
    const QString field = fieldAt(column);
    return dataset_ && !field.isEmpty() ? dataset_->fieldWidth(field) : 0;
}

void DatasetModel::setPaging(std::function<bool()> more, std::function<Page()> next) {
    more_ = std::move(more);
    next_ = std::move(next);
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && more_ && next_ && dataset_ && dataset_->isOpen() && more_();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The page is read before the insertion is announced, because views must be told the exact
    // range: 100 rows and a page of 50 announce rows 100 to 149. An empty page announces nothing.
    const Page rows = next_();
    if (rows.isEmpty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    dataset_->appendRows(rows);
    endInsertRows();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataset_ || !dataset_->isOpen()) return 0;
    return dataset_->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fields().size();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataset_ || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return dataset_->valueAt(index.row(), fieldAt(index.column()));
}

std::function<QString(const QString&)>& DatasetModel::captionText() {
    // One function shared by all models; callers set it through the returned reference.
    static std::function<QString(const QString&)> text;
    return text;
}

QString DatasetModel::captionAt(int column) const {
    return column >= 0 && column < captions_.size() ? captions_[column] : fieldAt(column);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    // Columns past the end of a shorter caption list show their field name, untranslated.
    if (section < captions_.size()) {
        const auto& text = captionText();
        return text ? text(captions_[section]) : captions_[section];
    }
    return fieldAt(section);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_ && index.isValid()) f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!editable_ || role != Qt::EditRole || !index.isValid() || !dataset_ || !dataset_->isOpen())
        return false;
    if (dataset_->recNo() != index.row()) {
        // Another row is being changed: it is saved first, as leaving a row of a grid does.
        if (dataset_->state() != Dataset::State::Browse && !dataset_->tryPost()) return false;
        dataset_->moveTo(index.row());
    }
    // A row already being edited or inserted carries on, so changes to several of its cells gather
    // until one save.
    if (dataset_->state() == Dataset::State::Browse) dataset_->edit();
    dataset_->setValue(fieldAt(index.column()), value);
    return true;
}
