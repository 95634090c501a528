#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class TFrmEntradaAlbaranes;
}
class Dataset;
class TouchButton;

// "Entrada de Albaranes": the delivery notes of suppliers (ModHotel.Albaran) and
// their lines; accepting a line puts it into stock at once (see stock/albaranes.h).
// A note is identified by its number and its supplier.
class TFrmEntradaAlbaranes : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmEntradaAlbaranes(QWidget* parent = nullptr);
    ~TFrmEntradaAlbaranes() override;

    // The window the picture button of a new note opens to choose its supplier:
    // the supplier window with "Asignar a Albarán", by default.
    static std::function<void(QWidget* parent)> chooseSupplier;
    // Opens the article window ("Registro de Productos"); unset, the button does nothing.
    static std::function<void(QWidget* parent)> openArticles;

    // Link mode: opened by a supplier invoice to link one of the notes to it.
    void setLinkMode(const QString& idFactura, const QString& idProveedor, std::function<void()> linked);
    // Shows the note: the note-number filter and the start date set, the search
    // rerun and the note opened when it is found.
    void showNote(const QString& idAlbaran, const QDate& fecha);

    void FormCreate();
    // The note list for the filters.
    void Buscar();
    // Opens the note of that row of the list on page "Albarán".
    void gridalbaranesOpen(int row);
    void NuevoAlbaranClick();
    void GuardarClick();
    void CancelarClick();
    void BtnBuscaProveedorClick();
    // "...": the open note's header back in the group to change it.
    void AdvGlowButton15Click();
    void VolverClick();
    // Product search of the open note.
    void CalculaLimite();
    void AnadirSeleccionadoClick();
    void AceptarClick();
    void CancelarLineaClick();
    // The line of that row of the line grid, asked first; its stock goes back when it was stored.
    void BorrarLinea(int row);
    // Stores every line of the note that is not stored yet.
    void BitBtnFinalizarClick();
    void EliminarAlbaranClick();
    void EliminarAlbaranSinStockClick();
    void VincularClick();
    void MargenClick();
    void GenerarEtiquetasClick();

    // The taxed price the margin and rounding give ("Aplicar Margen Sobre Precio de Compra").
    static double precioConMargen(double compra, double margen, double impuesto, double redondeo);

    // What the window shows of the open note.
    QString idAlbaran() const { return openNote_; }
    QString idProveedor() const { return openSupplier_; }

    QTabWidget* AdvOfficePager1;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QDateEdit* DateDesde;
    QDateEdit* DateHasta;
    QLineEdit* Edit2;
    QRadioButton* RadioIndiferente;
    QRadioButton* RadioSi;
    QRadioButton* RadioNo;
    QTableView* gridalbaranes;
    QGroupBox* GroupNuevo;
    QLineEdit* EditIdAlbaran;
    QDateEdit* DateAlbaran;
    QComboBox* ComboProveedor;
    QLineEdit* EditObservaciones;
    QLabel* LblIdAlbaran;
    QLabel* LblFecha;
    QLabel* LblProveedor;
    QLabel* LblObservaciones;
    QLabel* LblSubTotal;
    QLabel* LblImpuestos;
    QLabel* LblTotal;
    TouchButton* BtnVincular;
    QTableView* JvDBGrid1;
    QLineEdit* busqueda;
    QCheckBox* CheckVinculados;
    QCheckBox* CheckInmediato;
    QTableView* gridresultado;
    QGroupBox* Panelcant;
    QLabel* LblDetalle;
    QLabel* LblStock;
    QLineEdit* EditCantidad;
    QLineEdit* EditPrecio;
    QComboBox* ComboAlmacen;
    QLineEdit* EditIva;
    QLineEdit* EditIva2;
    QCheckBox* CheckIva2;
    QLineEdit* spinprecioventa;
    QLineEdit* spinpvp;
    QRadioButton* RadioConImpuestos;
    QCheckBox* CheckGuardaPrecios;
    TouchButton* BtnAceptar;
    TouchButton* BtnCancelarLinea;
    Dataset* QAlb_Comg;  // the open note's lines
    Dataset* QResultado; // the product search
    QTimer* TimerBusqueda;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void openNote(const QString& idAlbaran, const QString& idProveedor);
    void reloadLines();
    void showHeader();
    void fillSuppliers();
    QString supplierId(const QString& name) const;
    QString supplierName(const QString& id) const;
    QString currentWarehouse() const;
    void deleteNote(bool moveStock);
    // Another workstation deleted the open note: the sentence is shown and the list
    // comes back without it.
    void noteGone(const QString& sentence);
    void netChanged();
    void grossChanged();

    std::unique_ptr<Ui::TFrmEntradaAlbaranes> ui;
    QString openNote_, openSupplier_;
    // The header being changed through the group: its key before the change.
    QString editedNote_, editedSupplier_;
    QString linkFactura_, linkProveedor_;
    std::function<void()> linked_;
    bool adding_ = false;
};

extern TFrmEntradaAlbaranes* FrmEntradaAlbaranes;
