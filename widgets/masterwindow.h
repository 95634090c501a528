#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class Dataset;
class DbNavigator;
class QCheckBox;
class QTabWidget;
class QLineEdit;
class QTableView;

// Keeps an edit field or a check box on one field of a dataset's current row and
// puts what the user types or ticks into the row, starting an edit of the row
// (or a new row when there is none) as a data-aware field does.
class FieldLink : public QObject {
    Q_OBJECT
  public:
    // A read-only edit only shows the field.
    FieldLink(Dataset* dataset, const QString& field, QLineEdit* edit);
    // The check box stands for the field holding `checked`; unticking writes `unchecked`.
    FieldLink(Dataset* dataset, const QString& field, QCheckBox* box, const QString& checked,
              const QString& unchecked);

    // Shows the current row's value again.
    void show();

  private:
    void follow();
    void write(const QString& value);

    QPointer<Dataset> dataset_;
    QString field_;
    QPointer<QLineEdit> edit_;
    QPointer<QCheckBox> box_;
    QString checked_, unchecked_;
};

// Keeps the grid's selected row and the dataset's current row together.
void followGrid(QTableView* grid, Dataset* dataset);

// A master window of two pages: the first a grid of the dataset (opened when it
// is not), the second the record's page with its large touch navigator (no first
// and last, deletions asked by the table's own rules). The first page is shown.
void setupMasterWindow(QTabWidget* pages, QTableView* grid, DbNavigator* navigator, Dataset* dataset,
                       const QStringList& fields, const QStringList& captions);
