#pragma once
#include "catalogue/articlecsv.h"

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class Tfrmimportarpcsv;
}
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTableWidget;
class QWidget;
class TouchButton;

// "CSV": imports or updates articles from a file of separated values. Each column
// of the file is linked to an article field; each line's article is found by the
// key field, updated or (when asked) created, its family found or created by name
// and, for an employee who may change stock, its stock in one warehouse set by a
// count of its own. Every line is written on its own: a cancelled or failed import
// keeps the lines before, and the end tells what each line did.
class Tfrmimportarpcsv : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmimportarpcsv(QWidget* parent = nullptr);
    ~Tfrmimportarpcsv() override;

    void FormCreate();
    void BtnBuscarFicheroClick();
    // "Abrir Fichero": reads the file and lists the fields of its first line; false
    // (with the reason in the main window's alert) when it cannot be read.
    bool BtnAbrirClick();
    void BtnOtroFicheroClick();
    // The title linked to the file's column (empty: ignored).
    void setLink(int column, const QString& title);
    QString link(int column) const;
    // "Importar": false when the import was refused before any line.
    bool BtnImportarClick();
    void BtnOkClick();

    QStringList fileLines;
    articlecsv::Result result;
    bool cancelRequested = false;

    QWidget *panelfichero, *panelprincipal, *panelprogreso;
    QLineEdit* EditFichero;
    QComboBox *comboseparador, *Comboprimary, *comboalmacen;
    QCheckBox *checkprimera, *checkcomillas, *checkadd, *checkstock;
    QTableWidget* campos;
    QProgressBar* progreso;
    QLabel *LabelActualizados, *LabelErrores, *LabelResumen;
    QPlainTextEdit* memolog;
    TouchButton *BtnBuscarFichero, *BtnAbrir, *BtnOtroFichero, *BtnImportar, *BtnCancelarImport, *BtnOk,
        *BtnIdioma;

  private:
    QStringList warehouseIds_;
    std::unique_ptr<Ui::Tfrmimportarpcsv> ui;
};

extern Tfrmimportarpcsv* frmimportarpcsv;
