#pragma once
#include <QString>
#include <QStyledItemDelegate>

class Dataset;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Fields bound to a column take the column's width (db::columnWidth), counted in
// characters as the server counts them: typing stops at the width, and a pasted
// text keeps what fits of it, cut between whole characters. A width of 0 leaves
// the field as it is. FieldLink and the grids of setupGrid do this themselves; a
// window that binds a field by hand calls limitToColumn on it.
void limitToWidth(QLineEdit* edit, int characters);
void limitToWidth(QPlainTextEdit* memo, int characters);
// The width of the dataset's field; an editable combo box limits its edit.
void limitToColumn(QLineEdit* edit, const Dataset* dataset, const QString& field);
void limitToColumn(QPlainTextEdit* memo, const Dataset* dataset, const QString& field);
void limitToColumn(QComboBox* combo, const Dataset* dataset, const QString& field);

// A field that takes an amount (a price, a quantity) keeps room to show one up to
// 99.999,99 whole, written as the workstation writes numbers, however its layout is squeezed.
void roomForAmount(QLineEdit* edit);

// A combo box listing names the shop types (tills, warehouses, suppliers) keeps room for
// a few words of a name, not for the longest one, so a long name never widens its window.
void roomForNames(QComboBox* combo);

// A grid cell's editor takes the width of its column's field, when the grid's model
// is a DatasetModel.
class ColumnWidthDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};
