#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class Dataset;

// A grid's view of a dataset: one column per field (or the fields chosen), the
// dataset's current row following the grid's selection through setCurrent().
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    // Shows only these fields, with these captions (captions may be shorter than fields).
    void setColumns(const QStringList& fields, const QStringList& captions = {});
    Dataset* dataset() const { return dataset_; }
    QString fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QStringList fields() const;
    QPointer<Dataset> dataset_;
    QStringList fields_;
    QStringList captions_;
};
