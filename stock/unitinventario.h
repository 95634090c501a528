#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <memory>

namespace Ui {
class TFrmInventario;
}
class Dataset;
class TouchButton;

// "Inventarios": physical stock counts of one warehouse. Each article counted sets
// its stock to the counted quantity by moving the difference, and the line keeps
// the stock found, so that removing the line or the count moves the difference back
// (what was sold or received since stays).
class TFrmInventario : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmInventario(QWidget* parent = nullptr);
    ~TFrmInventario() override;

    void FormCreate();
    // The counts under the filters, by number.
    void Buscar();
    // Opens the current count on the count page.
    void AbrirInventario();
    void BtnNuevoClick();
    void BtnGuardarCabeceraClick();
    void BtnCancelarCabeceraClick();
    void BtnVolverClick();
    // The products of the count's warehouse matching the search text.
    void BuscarProductos();
    // The quantity panel for the current product of the result grid.
    void PedirCantidad();
    // "Guardar" of the quantity panel: the product is counted.
    void BtnGuardarLineaClick();
    void BtnCancelarLineaClick();
    // The delete column of the line grid: the line is removed, its stock moved back.
    void BorrarLinea();
    // "Eliminar Inventario", after its question.
    void BtnEliminarClick();
    void CargaLineas();
    QString currentWarehouse() const;

    QTabWidget* PageControl1;
    QLineEdit* EditIdInventario;
    QComboBox* ComboAlmacen;
    QDateEdit* DateDesde;
    QDateEdit* DateHasta;
    QLineEdit* EditProducto;
    QTableView* DBGrid1;
    TouchButton* BtnNuevo;
    QGroupBox* GroupNuevo;
    QLineEdit* EditNuevoId;
    QDateEdit* DateNuevo;
    QComboBox* ComboNuevoAlmacen;
    QPlainTextEdit* MemoObservaciones;
    TouchButton* BtnGuardarCabecera;
    TouchButton* BtnCancelarCabecera;
    QLabel* LabelId;
    QLabel* LabelFecha;
    QLabel* LabelAlmacen;
    TouchButton* BtnVolver;
    TouchButton* BtnExportarCsv;
    TouchButton* BtnExportarHtml;
    TouchButton* BtnExportarExcel;
    QLineEdit* criterio;
    QCheckBox* CheckInmediato;
    QTableView* GridLineas;
    QTableView* GridProductos;
    QGroupBox* PanelCantidad;
    QDoubleSpinBox* EditCantidad;
    TouchButton* BtnGuardarLinea;
    TouchButton* BtnCancelarLinea;
    TouchButton* BtnEliminar;

    Dataset* Inventario_complementg;
    Dataset* QProductos;
    QTimer* TimerBusqueda;

  private:
    // Another workstation deleted the open count: the sentence is shown and the list
    // comes back without it.
    void countGone(const QString& sentence);

    std::unique_ptr<Ui::TFrmInventario> ui;
};

extern TFrmInventario* FrmInventario;
