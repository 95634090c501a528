#pragma once
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TFrmPacks;
}
class Dataset;
class DbNavigator;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;
class TouchButton;

// "Composición de producto": the components of the article being edited (the
// current row of ModHotel.complementog) with their quantities. The pack's cost is
// the sum of its components' costs times their quantities, recomputed after every
// change of a component, and a pack can never contain itself at any depth.
class TFrmPacks : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPacks(QWidget* parent = nullptr);
    ~TFrmPacks() override;

    void FormCreate();
    // After the navigator's action on the component rows.
    void JvDBNavigator1Click(int button);
    // The component search over the catalogue, run by every change of its fields.
    void buscar();
    // "Añadir" (or a double click on a result): asks for the quantity.
    void BtnAnadirClick();
    // "Aceptar" of the quantity: the chosen result becomes a component. False when
    // it was refused (the pack would contain itself) or could not be stored.
    bool BtnAceptarClick();
    void BtnCancelarBusquedaClick();
    void BtnCancelarCantidadClick();

    // Whether a pack holding the component would contain itself: the component is
    // the pack, or holds it at some depth.
    static bool wouldContainItself(const QString& pack, const QString& component);

    QLabel *LabelCategoria, *LabelProducto, *LabelFiltrados;
    QTableView *DBGrid1, *GridBusqueda;
    DbNavigator* JvDBNavigator1;
    QWidget *panelbusqueda, *panelcantidad;
    QLineEdit *EditCodBarras, *EditProducto;
    QComboBox* ComboCategoria;
    QDoubleSpinBox* SpinCantidad;
    TouchButton *BtnAnadir, *BtnCancelarBusqueda, *BtnAceptar, *BtnCancelarCantidad, *BtnIdioma;
    // The article's component rows, with their family's and article's names.
    Dataset* qpack;
    Dataset* qbusqueda;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The pack's cost after its components changed.
    void recost();
    QString empresa_, centro_, familia_, articulo_;
    std::unique_ptr<Ui::TFrmPacks> ui;
};

extern TFrmPacks* FrmPacks;
