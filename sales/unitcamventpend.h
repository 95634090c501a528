#pragma once
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TFrmCamVentPend;
}
class TouchButton;

// One waiter of the picker: the photo (or a silhouette) with the name over it.
class TBotonCamarero : public QFrame {
    Q_OBJECT
  public:
    explicit TBotonCamarero(QWidget* parent = nullptr);
    QStringList datos; // id_camarero, Nombre
    QLabel* imagen;
    QLabel* nombre;
  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// "Empleados": photo buttons of the active waiters; touching one makes that waiter
// the current one. Another employee than the one working now is taken only with
// that employee's own code, unless the workstation's setting cambioempleadolibre is "S".
class TFrmCamVentPend : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmCamVentPend(QWidget* parent = nullptr);
    ~TFrmCamVentPend() override;

    void FormCreate();
    // A touch on a waiter: taken (true), or refused without the right code.
    bool ImageClick(TBotonCamarero* button);
    QList<TBotonCamarero*> botones() const { return botones_; }

    // Asks the code of the employee about to be taken; empty when none was given.
    static std::function<QString(QWidget* parent, const QString& name)> askCode;

    TouchButton* idioma;
    TouchButton* BitBtnSalir;
    QWidget* panelcamareros;
    // The waiter chosen (0 while none).
    int elegido = 0;

  private:
    std::unique_ptr<Ui::TFrmCamVentPend> ui;
    QList<TBotonCamarero*> botones_;
};

extern TFrmCamVentPend* FrmCamVentPend;
