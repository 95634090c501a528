#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <memory>

namespace Ui {
class TFrmTraspasoAlmacenes;
}
class Dataset;
class TouchButton;

// "Traspaso Entre Almacenes": stock moved from one warehouse to another. Each line
// is carried out as soon as it is entered: its quantity leaves the source and
// enters the destination together with the line's mark, in one transaction, so no
// line is ever moved twice; removing a line carried out moves it back.
class TFrmTraspasoAlmacenes : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTraspasoAlmacenes(QWidget* parent = nullptr);
    ~TFrmTraspasoAlmacenes() override;

    void FormCreate();
    void Buscar();
    void AbrirTraspaso();
    void BtnNuevoClick();
    void BtnGuardarCabeceraClick();
    void BtnCancelarCabeceraClick();
    void BtnVolverClick();
    void BuscarProductos();
    void PedirCantidad();
    // "Aceptar" of the quantity panel: the line is added and carried out.
    void BtnAceptarClick();
    void BtnCancelarLineaClick();
    void BorrarLinea();
    void BtnEliminarClick();
    void CargaLineas();

    QTabWidget* PageControl1;
    QLineEdit* EditIdTraspaso;
    QDateEdit* DateDesde;
    QDateEdit* DateHasta;
    QComboBox* ComboProveedor;
    QComboBox* ComboDestino;
    QTableView* DBGrid1;
    TouchButton* BtnNuevo;
    QGroupBox* GroupNuevo;
    QComboBox* ComboNuevoProveedor;
    QComboBox* ComboNuevoDestino;
    QDateEdit* DateNuevo;
    QLineEdit* EditNuevoId;
    QLineEdit* EditObservaciones;
    TouchButton* BtnGuardarCabecera;
    TouchButton* BtnCancelarCabecera;
    QLabel* LabelId;
    QLabel* LabelFecha;
    QLabel* LabelProveedor;
    QLabel* LabelDestino;
    TouchButton* BtnVolver;
    TouchButton* BtnExportarHtml;
    TouchButton* BtnExportarExcel;
    TouchButton* BtnExportarCsv;
    QLineEdit* criterio;
    QCheckBox* CheckInmediato;
    QTableView* GridLineas;
    QTableView* GridProductos;
    QGroupBox* PanelCantidad;
    QDoubleSpinBox* EditCantidad;
    TouchButton* BtnAceptar;
    TouchButton* BtnCancelarLinea;
    TouchButton* BtnEliminar;

    Dataset* QAux1;
    Dataset* QProductos;
    QTimer* TimerBusqueda;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Another workstation deleted the open transfer: the sentence is shown and the
    // list comes back without it.
    void transferGone(const QString& sentence);

    std::unique_ptr<Ui::TFrmTraspasoAlmacenes> ui;
};

extern TFrmTraspasoAlmacenes* FrmTraspasoAlmacenes;
