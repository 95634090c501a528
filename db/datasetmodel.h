#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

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
    // Lets the grid's cells be typed into: a cell edit moves to its row and puts the
    // value into the row (edit started as a data-aware field does); saving is the
    // navigator's.
    void setEditable(bool on) { editable_ = on; }
    QString fieldAt(int column) const;
    // The column's caption as the window gave it, before it is put in the
    // workstation's language; the field's name when it was given none.
    QString captionAt(int column) const;
    // Puts a caption in the workstation's language when a header is shown; the
    // window texts fill it at start, so a grid given its columns at any time
    // speaks the workstation's language. Unset: captions as given.
    static std::function<QString(const QString&)>& captionText();
    // The characters the column's field holds (Dataset::fieldWidth); 0: no width.
    int fieldWidth(int column) const;

    // A long list read a page at a time: while more() holds, a grid scrolled to the end of
    // the dataset's rows asks next() for the following ones, added after them.
    using Page = QVector<QVector<QVariant>>;
    void setPaging(std::function<bool()> more, std::function<Page()> next);
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    QStringList fields() const;
    QPointer<Dataset> dataset_;
    QStringList fields_;
    QStringList captions_;
    bool editable_ = false;
    std::function<bool()> more_;
    std::function<Page()> next_;
};
