#pragma once
#include <QByteArray>
#include <QString>

class Dataset;
class DbNavigator;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

// What the catalogue's small list windows share.
namespace namedlists {

// A grid of the dataset's key and name with its large touch navigator (no first
// and last; deletions ruled by the data module) and the two fields of the row.
void setup(Dataset* dataset, const QString& keyField, QTableView* grid, DbNavigator* navigator,
           QLineEdit* key, QLineEdit* name);
// A picture file chosen in a dialog that lists every format the picture loader reads; empty when none.
QString choosePicture(QWidget* parent);
// The stored picture fitted into the label (cleared when there is none).
void showPicture(QLabel* label, const QByteArray& bytes);

} // namespace namedlists
