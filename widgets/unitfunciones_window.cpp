/*
 * Helpers that windows share for scaling, sorting, exporting, filling combo boxes and showing
 * dialogs. They hold no state apart from the main window's last size, which
 * redimensionacomponentes reads to resize other windows. An export goes from the save dialog to
 * gridexport::write, which reports to a progress panel and can be stopped from it, and then to the
 * program that opens the file. The combo fillers check their fields first and then share one loop
 * over the dataset, differing in the leading entry and in how a row becomes text.
 */
#include "widgets/unitfunciones_window.h"
#include "core/desktop.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "widgets/gridexport.h"
#include "widgets/unitsacaavisos.h"
#include "widgets/windowscale.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProgressDialog>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <memory>
#include <stdexcept>

// Until the main window stores its own size, these equal the design size, a ratio of 1.
int TFrmFunciones::anchoactual = windowscale::DesignWidth;
int TFrmFunciones::altoactual = windowscale::DesignHeight;

void TFrmFunciones::redimensionacomponentes(QWidget* window) {
    if (!window) return;
    const QString name = window->objectName();
    if (name != "FrmPadre" && name != "FrmVentas" && !window->isMaximized())
        windowscale::resizeWindow(window, QSize(anchoactual, altoactual));
    // Comes after the resize, because the controls are scaled to the size the window has now.
    windowscale::scaleControls(window, window->size(),
                               [](QWidget* control) { dialogs::ShowMessage(control->objectName()); });
}

void TFrmFunciones::ordenagrid(Dataset& dataset, const QString& field) {
    if (field.isEmpty()) return;
    // Field names are compared without case: a list sorted ascending by "NAME" turns descending
    // when asked for "name", while a different field starts ascending. An empty field leaves both
    // the order and the current row alone.
    const bool sortedByIt = dataset.sortField().compare(field, Qt::CaseInsensitive) == 0;
    dataset.sortBy(field, sortedByIt ? !dataset.sortAscending() : true);
    dataset.first();
}

void TFrmFunciones::sortOnTitleClick(QTableView* grid) {
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, grid, [grid, header](int section) {
        // The model is looked up at the click, not when connecting, so a grid given another model
        // later still sorts; one that is not a DatasetModel ignores the click.
        auto* model = qobject_cast<DatasetModel*>(grid->model());
        if (!model || !model->dataset()) return;
        // A list read a page at a time is sorted whole, as a list read at once is.
        while (model->canFetchMore({}))
            model->fetchMore({});
        Dataset& ds = *model->dataset();
        ordenagrid(ds, model->fieldAt(section));
        header->setSortIndicatorShown(true);
        // Read back from the dataset after sorting, since ordenagrid decides the direction.
        header->setSortIndicator(section, ds.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}

namespace {

// A panel over the window while an export reads the search and writes its rows, with a
// button that stops it.
gridexport::Progress exportProgress(QWidget* window) {
    // std::function may be copied, so its copies share one panel, which closes and is destroyed
    // when the last of them goes.
    auto panel = std::make_shared<QProgressDialog>(window);
    panel->setObjectName("exportprogress");
    panel->setWindowTitle(spanishOrEnglish("Exportar", "Export"));
    panel->setCancelButtonText(spanishOrEnglish("Cancelar", "Cancel"));
    panel->setWindowModality(Qt::WindowModal);
    panel->setMinimumDuration(0);
    // Reaching the maximum at the end of Reading would otherwise reset and hide the panel before
    // Writing begins.
    panel->setAutoClose(false);
    panel->setAutoReset(false);
    return [panel](gridexport::Stage stage, int done, int total) {
        const QString text =
            stage == gridexport::Stage::Reading
                ? spanishOrEnglish("Leyendo las filas de la búsqueda: %1", "Reading the rows found: %1")
                : spanishOrEnglish("Escribiendo el archivo: %1 filas de %2",
                                   "Writing the file: %1 rows of %2");
        // The Reading text has a single placeholder, so it takes just the rows done; Writing with
        // 50 of 200 gives "50 rows of 200".
        panel->setLabelText(stage == gridexport::Stage::Reading ? text.arg(done) : text.arg(done).arg(total));
        // An unknown total of 0 makes the range 0 to 0, which Qt draws as a busy bar. With a known
        // total, the value is capped so that a count running past it stays in range.
        panel->setMaximum(std::max(total, 0));
        if (total > 0)
            panel->setValue(std::min(done, total));
        else
            panel->setValue(0); // shows the panel; with no total it moves on its own
        // Lets a click on the cancel button arrive before wasCanceled is read; the export keeps
        // the event loop waiting while it works.
        QCoreApplication::processEvents();
        return !panel->wasCanceled();
    };
}

} // namespace

QString TFrmFunciones::exportagrid(QTableView* grid, const QString& kind) {
    // Done before the dialog opens, so an unknown kind raises its error without asking for a name
    // first.
    const gridexport::Format format = gridexport::formatOf(kind);
    if (!grid) throw ProgramError("exportagrid: no grid");
    // Indexed by the Format value, so the order must follow the enum: Csv is 0, Html 1 and Xlsx 2.
    static const char* const filters[] = {"CSV (*.csv)", "HTML (*.html)", "Excel (*.xlsx)"};
    QFileDialog dialog(grid->window(), "Guardar como");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filters[int(format)]);
    // Qt takes the suffix without its dot, so ".csv" becomes "csv".
    dialog.setDefaultSuffix(gridexport::extension(format).mid(1));
    if (dialogs::runModal(&dialog) != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return {};
    // The dialog adds its suffix just to names that have none; this also turns "sales.old" into
    // "sales.old.csv".
    const QString path = gridexport::withExtension(chosen.first(), format);
    // False means the user stopped it; a file that cannot be written arrives as an exception and
    // passes through to the caller.
    if (!gridexport::write(*grid, path, format, exportProgress(grid->window()))) {
        dialogs::ShowMessage(spanishOrEnglish("Exportación cancelada: no se ha escrito ningún archivo.",
                                              "Export cancelled: no file was written."));
        return {};
    }
    // The file is complete by now, so this error concerns opening it and the message says it was
    // saved.
    if (!desktop::openFile(path))
        throw std::runtime_error(QString("El archivo %1 se ha guardado, pero no hay un programa que lo abra.")
                                     .arg(path)
                                     .toStdString());
    return path;
}

namespace {

// The fillers call this before fill, so a wrong field name raises while the combo box still has
// its entries and the dataset its current row.
void requireField(const Dataset& dataset, const QString& field) {
    if (!dataset.hasField(field))
        throw ProgramError(QString("%1: Field '%2' not found").arg(dataset.name(), field));
}

QString fieldText(const Dataset& dataset, const QString& field) {
    return dataset.value(field).toString();
}

// Fills the combo from every row, from the first, leaving the dataset after the
// last; the window's change handlers do not run while it fills.
template <typename Item>
void fill(QComboBox* combo, Dataset& dataset, const QStringList& leading, Item item) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(leading);
    for (dataset.first(); !dataset.eof(); dataset.next())
        combo->addItem(item());
    // Signals are still blocked here, so a caller that depends on the first entry being chosen
    // must act on it itself.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

} // namespace

void TFrmFunciones::RellenaCombo(QComboBox* combo, Dataset& dataset, const QString& field) {
    requireField(dataset, field);
    // The blank leading entry is the one selected after filling, so the combo box starts with no
    // value picked.
    fill(combo, dataset, {QString()}, [&] { return fieldText(dataset, field); });
}

void TFrmFunciones::RellenaComboNoT(QComboBox* combo, Dataset& dataset, const QString& field) {
    requireField(dataset, field);
    fill(combo, dataset, {}, [&] {
        // One minute stands for none; the server writes the hour with two digits.
        const QString t = fieldText(dataset, field);
        // Both spellings are matched whole and keep their number of digits: "00:01:00" becomes
        // "00:00:00", while "01:30:00" passes unchanged.
        if (t == "0:01:00") return QStringLiteral("0:00:00");
        if (t == "00:01:00") return QStringLiteral("00:00:00");
        return t;
    });
}

// A row with key 3 and name Bar becomes "3 - Bar". The entry carries no item data, so the key can
// be had back just from the text before the separator.
void TFrmFunciones::RellenaCombo2(QComboBox* combo, Dataset& dataset, const QString& keyField,
                                  const QString& nameField, bool emptyEntry) {
    requireField(dataset, keyField);
    requireField(dataset, nameField);
    fill(combo, dataset, emptyEntry ? QStringList{QString()} : QStringList{},
         [&] { return fieldText(dataset, keyField) + " - " + fieldText(dataset, nameField); });
}

void TFrmFunciones::RellenaCombo2Columnas(QComboBox* combo, Dataset& dataset, const QString& keyField,
                                          const QString& nameField, bool allEntry) {
    requireField(dataset, keyField);
    requireField(dataset, nameField);
    // The leading entry has the same "key;name;" shape as the rows, so code that splits an entry
    // at the semicolons reads 00 as its key.
    fill(combo, dataset, allEntry ? QStringList{"00;Todos;"} : QStringList{},
         [&] { return fieldText(dataset, keyField) + ";" + fieldText(dataset, nameField) + ";"; });
}

int TFrmFunciones::MuestraModal(QDialog* window) {
    // The window type is a group of bits, cleared whole before Qt::Tool is set so that the old
    // type does not mix with it.
    Qt::WindowFlags flags = window->windowFlags() & ~Qt::WindowType_Mask & ~Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags | Qt::Tool);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On an available area of 1920 x 1040 at the origin, the centre is (959, 519), and an 800
        // x 600 window goes to (559, 219).
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    // Qt applies modality when a window is shown, so one already visible has to be hidden first.
    window->hide();
    return dialogs::runModal(window);
}

// The current row is not remembered here; a caller that needs it must find it again afterwards.
void TFrmFunciones::Refrescar(Dataset& dataset) {
    dataset.close();
    dataset.open();
}

QString TFrmFunciones::SacaTexto(const QString& text) {
    TFrmSacaAvisos avisos;
    avisos.setText(text);
    dialogs::runModal(&avisos);
    // Read after runModal returns, while the window, a local object, still exists.
    return avisos.text();
}
