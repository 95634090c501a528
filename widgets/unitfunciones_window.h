#pragma once
#include <QString>

class Dataset;
class QComboBox;
class QDialog;
class QTableView;
class QWidget;

// Window helpers: scaling, grid sorting and export, combo fillers, modal windows.
namespace TFrmFunciones {

// The main window's size at its last resize (the main window stores it after
// scaling itself); other windows grow by its ratio to the 1024 x 768 design.
extern int anchoactual;
extern int altoactual;
// Scales a window laid out for 1024 x 768 and its controls to its current size,
// always from their design geometry and fonts. A window other than "FrmPadre"
// and "FrmVentas" that is not maximized first takes its design size times the
// main window's ratio. A control that cannot be scaled is named in a message.
void redimensionacomponentes(QWidget* window);
// Sorts the rows already read by the field (a grid title click): ascending the
// first time, then switching direction; then goes to the first row.
void ordenagrid(Dataset& dataset, const QString& field);
// Lets the title clicks of the grid (over a DatasetModel) sort its dataset.
void sortOnTitleClick(QTableView* grid);
// Asks for a file name and writes the grid as "html", "csv" or "xls" (a real
// .xlsx workbook), adding the extension when the name lacks it, then opens it.
// Returns the file written, empty when the user cancelled.
QString exportagrid(QTableView* grid, const QString& kind);
// The combo fillers walk the dataset from its first row and leave it after
// the last; a field the dataset lacks raises ProgramError.
void RellenaCombo(QComboBox* combo, Dataset& dataset, const QString& field);
void RellenaComboNoT(QComboBox* combo, Dataset& dataset, const QString& field);
void RellenaCombo2(QComboBox* combo, Dataset& dataset, const QString& keyField, const QString& nameField,
                   bool emptyEntry);
void RellenaCombo2Columnas(QComboBox* combo, Dataset& dataset, const QString& keyField,
                           const QString& nameField, bool allEntry);
// Shows the window modally as a normal tool window centred on the screen.
int MuestraModal(QDialog* window);
// Closes the dataset and runs its statement again.
void Refrescar(Dataset& dataset);
// Shows the text read-only in the notice window and returns the window's text.
QString SacaTexto(const QString& text);

} // namespace TFrmFunciones
