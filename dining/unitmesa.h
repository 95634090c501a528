#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmMesa;
}
class DbNavigator;
class TouchButton;

// "Mesas": the tables of the dining rooms (ModHotel.Mesa): number, label,
// room and the rate their sales are priced at.
class TFrmMesa : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmMesa(QWidget* parent = nullptr);
    ~TFrmMesa() override;

    void FormCreate();
    void DBGrid1DblClick();
    // After a navigator button: a deletion reads the tables again.
    void DBNavigator1Click(int button);
    // "Tarifa Por Defecto": the table's sales at standard prices.
    void AdvGlowButton1Click();
    // The room or rate chosen by name goes into the row.
    void DBLookupComboBox1Change(int index);
    void DBLookupComboBox2Change(int index);
    bool FormCloseQuery();

    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QLineEdit* DBEdit1;           // Num_Mesa
    QLineEdit* DBEdit2;           // descripcion
    QComboBox* DBLookupComboBox1; // room
    QComboBox* DBLookupComboBox2; // rate
    DbNavigator* DBNavigator1;
    TouchButton* AdvGlowButton1;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void showLookups();
    std::unique_ptr<Ui::TFrmMesa> ui;
    bool showing_ = false;
};

extern TFrmMesa* FrmMesa;
