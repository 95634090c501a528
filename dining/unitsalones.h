#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmSalones;
}
class DbNavigator;
class TouchButton;

// "salones": the dining rooms (ModHotel.Salon), the link of this workstation
// to one of them (the setting NombreSalon) and the way to the layout designer.
class TFrmSalones : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmSalones(QWidget* parent = nullptr);
    ~TFrmSalones() override;

    void FormCreate();
    // "Vincular a este equipo": the map and the designer of this workstation start on this room.
    void AdvGlowButton1Click();
    // "Configurar Mapa de Mesas": the designer, beside this window.
    void AdvGlowButton2Click();
    // Closing with changes not saved asks first; false: the window stays.
    bool FormCloseQuery();

    QTableView* DBGrid1;
    QLineEdit* DBEdit1; // id_salon
    QLineEdit* DBEdit2; // nombre
    DbNavigator* DBNavigator1;
    QLabel* Label4; // the workstation's room
    TouchButton* AdvGlowButton1;
    TouchButton* AdvGlowButton2;
    TouchButton* BtnSalir;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    std::unique_ptr<Ui::TFrmSalones> ui;
};

extern TFrmSalones* FrmSalones;
