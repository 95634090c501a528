#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmTipoCliente;
}
class DbNavigator;
class TouchButton;

// "Tipos de Cliente": the customer types (ModHotel.Tipo_cliente) with the rate their
// customers buy at. Keys, the delete question and the type new customers get are
// the data module's. Closing the window frees it.
class TFrmTipoCliente : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTipoCliente(QWidget* parent = nullptr);
    ~TFrmTipoCliente() override;

    void FormCreate();
    void DBGrid1DblClick();
    // "Desvincular de Tarifa": the current type loses its rate (saved with the navigator).
    void AdvGlowButton1Click();
    // The rates offered in "Tarifa:", by name, after an empty entry for none.
    void fillRates();

    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QLineEdit* DBEdit1;           // id_tipo_cliente
    QLineEdit* DBEdit2;           // tipo_cliente
    QComboBox* DBLookupComboBox1; // id_tarifa
    DbNavigator* JvDBNavigator1;
    TouchButton* AdvGlowButton1;
    TouchButton* BtnIdioma;

  private:
    std::unique_ptr<Ui::TFrmTipoCliente> ui;
};

extern TFrmTipoCliente* FrmTipoCliente;
