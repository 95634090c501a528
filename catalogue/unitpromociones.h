#pragma once
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmPromociones;
}
class DbNavigator;
class TouchButton;

// "Promociones Especiales": the discount coupons (ModHotel.promociones), searched by
// code, name and discount, edited on their page, and cloned into a run of coupons
// numbered after the current one. Keys, defaults of a new coupon and the refusal of
// a code in use are the data module's. Closing the window frees it.
class TFrmPromociones : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPromociones(QWidget* parent = nullptr);
    ~TFrmPromociones() override;

    void FormCreate();
    // The search of page "Buscador" into ModHotel.promociones.
    void calcula();
    void DBGrid1DblClick();
    void PageControl1Change();
    // "Ok" of "Clonar cupón:": SpinEdit1 coupons after the current one, all or none.
    void BitBtn1Click();
    // Which of the clone panel goes with the navigator's button just pressed.
    void JvDBNavigator1Click(int button);

    QTabWidget* PageControl1;
    QLineEdit* Edit1; // "Código:"
    QLineEdit* Edit2; // "Nombre:"
    QLineEdit* Edit3; // "Descuento:"
    QLabel* Label4;   // count + " Records"
    QTableView* DBGrid1;
    QLineEdit* DBEdit1; // codbarras
    QLineEdit* DBEdit2; // nombre
    QDoubleSpinBox* DBSpinEdit1;
    QCheckBox* DBCheckBox1; // utilizada
    QDateEdit* DBDateEdit1;
    QDateEdit* DBDateEdit2;
    QPlainTextEdit* DBMemo1;
    QGroupBox* DBRadioGroup1; // ilimitado: "Uso Ilimitado" Y, "Uso Unico" N
    QRadioButton* DBRadioGroup1_0;
    QRadioButton* DBRadioGroup1_1;
    QGroupBox* DBRadioGroup2; // tipodto: "%" P, the currency M
    QRadioButton* DBRadioGroup2_0;
    QRadioButton* DBRadioGroup2_1;
    DbNavigator* JvDBNavigator1;
    QFrame* Panelclonar;
    QSpinBox* SpinEdit1;
    TouchButton* BitBtn1;
    TouchButton* BtnIdioma;

  private:
    // The fields a line edit cannot show: discount, dates, remarks, the two choices.
    void linkOtherFields();
    void showOtherFields();
    void writeField(const QString& field, const QVariant& value);

    std::unique_ptr<Ui::TFrmPromociones> ui;
    bool showing_ = false;
};

extern TFrmPromociones* FrmPromociones;
