#pragma once
#include "widgets/touchbutton.h"

#include <QDialog>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <memory>

namespace Ui {
class TFrmCambioTarifa;
}
class TFrmVentas;

// A rate's button: Cadenas = [id_tarifa, nombre], the name as its caption.
class TBoton2 : public TouchButton {
    Q_OBJECT
  public:
    using TouchButton::TouchButton;
    QStringList Cadenas;
};

// "Cambio de Tarifa": a button per rate puts the sales screen's open sale on that
// rate ("TARIFA STANDARD" back on the articles' own prices) and closes; "Venta en
// curso y sucesivas" keeps the rate for the sales that follow.
class TFrmCambioTarifa : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmCambioTarifa(TFrmVentas* ventas, QWidget* parent = nullptr);
    ~TFrmCambioTarifa() override;

    // The rate buttons, built anew from the rates in their order.
    void FormShow();
    // A rate chosen.
    void TBoton2Click(TBoton2* button);
    // "TARIFA STANDARD".
    void BitBtn1Click();
    QList<TBoton2*> botones() const;

    QScrollArea* ScrollBox1;
    QWidget* Panel1;
    QGroupBox* radiotipo;
    QRadioButton* radiotipo_0; // "Solo la venta en curso"
    QRadioButton* radiotipo_1; // "Venta en curso y sucesivas"
    TouchButton* BitBtn1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void choose(const QString& text, const QString& idTarifa);

    std::unique_ptr<Ui::TFrmCambioTarifa> ui;
    TFrmVentas* ventas_;
    QList<TBoton2*> botones_;
};

extern TFrmCambioTarifa* FrmCambioTarifa;
