#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmCajas;
}
class DbNavigator;
class TouchButton;

// "Puntos de Venta": the tills of the shop (ModHotel.Cajas) and the link of this
// workstation to one of them (the setting NombreCaja).
class TFrmCajas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmCajas(QWidget* parent = nullptr);
    ~TFrmCajas() override;

    void FormCreate();
    void DBGrid1DblClick();
    // After a navigator button: a new till gets the next code; a save or a
    // deletion computes the next code again.
    void DBNavigator1Click(int button);
    // "Vincular a este Equipo": this workstation works as the till on screen.
    void AdvGlowButton2Click();

    // The next till code as it is shown ("01" ... "09", "10", ...).
    static QString nextTillCode();

    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QLineEdit* DBEdit1; // id_caja
    QLineEdit* DBEdit2; // Nombre
    QLineEdit* DBEdit3; // Descripcion
    DbNavigator* DBNavigator1;
    QLabel* Label17;      // the workstation's till
    QLabel* LabelNuevoId; // the next code, hidden
    TouchButton* AdvGlowButton2;
    TouchButton* BtnIdioma;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmCajas> ui;
};

extern TFrmCajas* FrmCajas;
