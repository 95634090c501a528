/*
 * Wires a small list window to its dataset and handles its pictures: setup joins grid, navigator
 * and the two edit fields to one dataset, so that they follow the same current row, while
 * choosePicture and showPicture pick a file and display stored bytes.
 */
#include "catalogue/namedlists.h"

#include "core/dialogs.h"
#include "db/dataset.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/unitimagenes.h"

#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace namedlists {

void setup(Dataset* dataset, const QString& keyField, QTableView* grid, DbNavigator* navigator,
           QLineEdit* key, QLineEdit* name) {
    // The dataset may already be open for another window; it is then used as it stands.
    if (!dataset->isOpen()) dataset->open();
    setupGrid(grid, dataset, {keyField, "nombre"}, {"Id", "Nombre"});
    navigator->setDataset(dataset);
    navigator->setVisibleButtons({DbNavigator::Prior, DbNavigator::Next, DbNavigator::Insert,
                                  DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                                  DbNavigator::Cancel, DbNavigator::Refresh});
    navigator->setConfirmDelete(false);
    TFrmImagenes::PonEstilo2(navigator);
    new FieldLink(dataset, keyField, key);
    new FieldLink(dataset, "nombre", name);
}

QString choosePicture(QWidget* parent) {
    QFileDialog dialog(parent, "Imagen");
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // Each format name becomes a pattern, "png" giving "*.png".
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(f);
    dialog.setNameFilter("All images (" + patterns.join(' ') + ")");
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void showPicture(QLabel* label, const QByteArray& bytes) {
    QPixmap picture;
    picture.loadFromData(bytes);
    // Empty bytes and bytes that are no readable picture both leave the pixmap null.
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace namedlists
