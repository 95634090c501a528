#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class Dataset;
class DbNavigator;
class QCheckBox;
class QComboBox;
class QTabWidget;
class QLineEdit;
class QTableView;

// Keeps an edit field or a check box on one field of a dataset's current row and
// puts what the user types or ticks into the row, starting an edit of the row
// (or a new row when there is none) as a data-aware field does. An edit (and an
// editable combo box) takes at most its column's width.
class FieldLink : public QObject {
    Q_OBJECT
  public:
    // A read-only edit only shows the field.
    FieldLink(Dataset* dataset, const QString& field, QLineEdit* edit);
    // The check box stands for the field holding `checked`; unticking writes `unchecked`.
    FieldLink(Dataset* dataset, const QString& field, QCheckBox* box, const QString& checked,
              const QString& unchecked);

    // The combo box's entries carry the stored values as their data; an entry
    // without data stands for an empty (null) field.
    FieldLink(Dataset* dataset, const QString& field, QComboBox* combo);

    // Shows the current row's value again.
    void show();

  private:
    void follow();
    void write(const QVariant& value);
    void limit(); // the edit takes the width of its column, once the dataset names its table

    QPointer<Dataset> dataset_;
    QString field_;
    QPointer<QLineEdit> edit_;
    QPointer<QCheckBox> box_;
    QPointer<QComboBox> combo_;
    QString checked_, unchecked_;
    bool limited_ = false;
};

// Keeps the grid's selected row and the dataset's current row together.
void followGrid(QTableView* grid, Dataset* dataset);

// A read-only grid of those fields of the dataset, one row selected at a time,
// following the dataset's current row.
void setupGrid(QTableView* grid, Dataset* dataset, const QStringList& fields, const QStringList& captions);

// A master window of two pages: the first a grid of the dataset (opened when it
// is not), the second the record's page with its large touch navigator (no first
// and last, deletions asked by the table's own rules). The first page is shown.
void setupMasterWindow(QTabWidget* pages, QTableView* grid, DbNavigator* navigator, Dataset* dataset,
                       const QStringList& fields, const QStringList& captions);
