#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <memory>

namespace Ui {
class TFrmTarifas;
}
class Dataset;
class DbNavigator;
class TouchButton;

// "Tarifas": the price lists (ModHotel.Tarifa) and, per list, the price of every
// article in it (comg_tarifa): a new list gets a row for every article sold at the
// till, priced at the article's own price; single prices, the "Activo" flag and the
// bulk changes of "Opciones" over the rows of the search are each written in one
// transaction, prices to the cent, and stamp each article changed (date_mod) for the
// online shop. Every statement names the list shown; no shared dataset is narrowed
// to it. Closing the window frees it.
class TFrmTarifas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTarifas(QWidget* parent = nullptr);
    ~TFrmTarifas() override;

    // The kinds of bulk change of "Opciones", in the order of its rows.
    enum class Bulk { Amount, Percent, SalePrice, OverCost, Activate, Deactivate };

    void FormCreate();
    // The rate shown ("Id:"); empty when there is none.
    QString idTarifa() const;
    // The rows of the rate shown with the filters of "Lista de Precios" into Comg_Tarifa.
    void calcula();
    void DBGrid1DblClick();
    // A navigator button pressed (after its action succeeded).
    void JvDBNavigator1Click(int button);
    // Creates the rate's price rows: one per article sold at the till, at its own price.
    void creaprecios(const QString& idTarifa);
    // A click on a cell of the price grid: "Edtar" opens the price panel, "Activo" switches.
    void DBGrid2CellClick(int row, int column);
    // The price panel's "Aceptar" and "Cancelar".
    void BtnAceptarClick();
    void BtnCancelarClick();
    // "Exportar a CSV".
    void BtnExportarClick();
    // "Aplicar" of a row of "Opciones".
    void aplicar(Bulk kind);

    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QLineEdit* DBEdit1;     // id_tarifa
    QLineEdit* DBEdit2;     // nombre
    QCheckBox* DBCheckBox1; // autoreduce
    DbNavigator* JvDBNavigator1;
    QTabWidget* PageControl2;
    QComboBox* ComboBox1; // "Categoria:"
    QLineEdit* Edit1;     // "Producto:"
    QCheckBox* CheckBox1; // "Mostrar solo activos en la tarifa"
    QCheckBox* CheckBox2; // "Mostrar solo productos con precio modificado"
    QTableView* DBGrid2;
    QFrame* PanelPrecio;
    QLineEdit* EditPrecio;
    QCheckBox* CheckImpuestos;
    TouchButton* BtnAceptar;
    TouchButton* BtnCancelar;
    TouchButton* BtnExportar;
    QComboBox* ComboSigno1;
    QLineEdit* EditImporte;
    QLabel* LabelMoneda;
    QComboBox* ComboSigno2;
    QLineEdit* EditPorcentaje;
    QSpinBox* SpinEdit1;
    TouchButton* BtnAplicar[6];
    QProgressBar* ProgressBar1;
    // The window's search result: per row id_tipo_comg, id_complementog, pvptarifa, pvp,
    // activo, the family and article names, and what the price checks need.
    Dataset* Comg_Tarifa;

    // Grid columns of DBGrid2.
    enum Column { Categoria, Producto, PvpStd, PvpTrf, Edtar, Activo };

  private:
    void showInnerPages();
    // Runs the writes for the article in one transaction with its date_mod stamp, then
    // searches again with the same article selected.
    void writeRows(const std::function<void()>& writes, const QString& keep);
    // Another workstation deleted the rate: the lists are read again.
    void rateGone(const QString& id);

    std::unique_ptr<Ui::TFrmTarifas> ui;
    bool nueva_ = false; // the rate being inserted gets its rows when it is saved
    QString articuloPanel_;
};

extern TFrmTarifas* FrmTarifas;
