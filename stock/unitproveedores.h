#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmProveedores;
}
class Dataset;
class DbNavigator;
class TouchButton;

// "Maestro de Proveedores": the suppliers (ModHotel.Proveedores) with their search,
// and, opened from a delivery note, the hand-over of a supplier to that note.
class TFrmProveedores : public QDialog {
    Q_OBJECT
  public:
    // forNote: opened from the goods-received window, whose open note header
    // (ModHotel.Albaran) receives the supplier through "Asignar a Albarán".
    explicit TFrmProveedores(QWidget* parent = nullptr, bool forNote = false);
    ~TFrmProveedores() override;

    void FormCreate();
    // Lists the suppliers whose fields contain the typed filters, by name.
    void Buscar();
    // Shows the chosen supplier on page "Proveedor".
    void JvDBGrid1DblClick();
    // "Asignar a Albarán": the shown supplier goes into the open note header, left
    // in edit for that window's save; a refusal is shown and the window stays.
    void AdvGlowButton1Click();
    void BtnExcelClick();
    void BtnCsvClick();

    QTabWidget* AdvOfficePager1;
    QLineEdit* EditNif;
    QLineEdit* EditNombre;
    QLineEdit* EditProvincia;
    QLineEdit* EditPoblacion;
    QTableView* JvDBGrid1; // the search result
    DbNavigator* DBNavigator1;
    QLineEdit* DBEdit1; // Id_Proveedor, read-only
    QLineEdit* DBEdit3; // Razon_Social
    TouchButton* AdvGlowButton1;
    TouchButton* BtnIdioma;
    Dataset* QBuscar; // the search's own query

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmProveedores> ui;
};

extern TFrmProveedores* FrmProveedores;
