#pragma once
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <functional>
#include <memory>

namespace Ui {
class TFrmAdminCajas;
}
class TouchButton;

// "Administrador de Cajas": opens and closes the sessions of any till, shows the
// balance of an open one and takes cash out of it at closing time. Whether the
// balance is shown, the movements can be opened and the closing report printed
// is the right of the employee logged in (TFrmPadre::idcamarero).
class TFrmAdminCajas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmAdminCajas(QWidget* parent = nullptr);
    ~TFrmAdminCajas() override;

    void FormCreate();
    // The till chosen in the list: its state, its panel, its totals and balance.
    void ListBoxCajasClick();
    void SpeedButtonSubirClick();
    void SpeedButtonBajarClick();
    void BtnAbrirCajaClick();    // "Abrir Punto de Venta"
    void BtnCerrarCajaClick();   // "Cerrar Punto de Venta", asks first
    void BtnMovimientosClick();  // "Mostrar Movimientos"
    void BtnCerrarCierreClick(); // "Cerrar Punto de Venta" of the closing panel
    void BtnExtraerSaldoClick(); // "Extraer Saldo": the keypad in withdrawal mode
    void BtnCancelarClick();     // "Cancelar" of the closing panel
    // Totals of the till's open session, kept here and in the scratch table auxiliar.
    void EntradasSAlidasCaja(const QString& caja);
    // Closes the selected till's session with its marker and closing figures.
    void cerrarcaja();

    // Cash taken out of the selected till's open session, as the keypad records it
    // in withdrawal mode ("admincajas"): an "S" ledger row of a positive amount
    // with the payment method given (else "Contado", else "1"). Says whether it
    // was recorded, and says so to the user.
    bool ExtraerSaldo(double importe, const QString& idModoPago = {});

    // True when the window closed itself while being created (no till linked to
    // this workstation); showing it then does nothing.
    bool closedAtCreation() const { return closedAtCreation_; }
    int exec() override;

    // The till history window, which lives in its own unit, connects these when it
    // is built. Until then "Mostrar Movimientos" says it is not available and a
    // closing prints nothing.
    static std::function<void(QWidget* parent)> movementsWindow;
    // Prints the closing report of the session just closed, or mails it as a PDF.
    static std::function<void(const QString& idcaja, qlonglong idApcajas, bool mail)> closingReport;
    // "Extraer Saldo": the keypad asking the amount to take out, offered the whole
    // balance; it records the withdrawal through ExtraerSaldo.
    static std::function<void(TFrmAdminCajas& admin, const QString& offered)> withdrawalKeypad;

    QString idcaja; // the till selected
    double cambioinicial = 0;
    double TotEntradas = 0;
    double TotSalidas = 0;
    double TotEntradasContado = 0;
    double saldo = 0;

    QLabel* LabelCajaTrabajo;
    QListWidget* ListBoxCajas;
    QLabel* LabelEstado;
    QGroupBox* PanelAbrirCaja;
    QFrame* PanelCerrarCaja;
    QLabel* LabelSaldo;
    QFrame* Panel1; // the closing panel
    QLabel* LabelCambioFinal;
    TouchButton* SpeedButtonSubir;
    TouchButton* SpeedButtonBajar;
    TouchButton* BtnAbrirCaja;
    TouchButton* BtnCerrarCaja;
    TouchButton* BtnMovimientos;
    TouchButton* BtnCerrarCierre;
    TouchButton* BtnExtraerSaldo;
    TouchButton* BtnCancelar;
    TouchButton* BtnSalir;
    TouchButton* BtnIdioma;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showClosingPanel();
    double currentBalance() const;
    static int employee();

    std::unique_ptr<Ui::TFrmAdminCajas> ui;
    bool closedAtCreation_ = false;
};

extern TFrmAdminCajas* FrmAdminCajas;
