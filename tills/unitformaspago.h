#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmFormasPago;
}
class DbNavigator;
class TouchButton;

// "Formas de Pago": the payment methods (ModHotel.Modo_Pago). Keys, the single
// default method and the methods that cannot be deleted are rules of the data
// module. Closing the window frees it.
class TFrmFormasPago : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmFormasPago(QWidget* parent = nullptr);
    ~TFrmFormasPago() override;

    void FormCreate();
    void DBGrid1DblClick();

    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QLineEdit* DBEdit1;     // id_modo_pago
    QLineEdit* DBEdit2;     // modo_pago
    QCheckBox* DBCheckBox1; // activo
    QCheckBox* DBCheckBox2; // defecto
    DbNavigator* JvDBNavigator1;
    TouchButton* BtnIdioma;
    TouchButton* Button1; // "traducir", never shown

  private:
    std::unique_ptr<Ui::TFrmFormasPago> ui;
};

extern TFrmFormasPago* FrmFormasPago;
