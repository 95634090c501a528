#pragma once
#include "widgets/touchbutton.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TFrmTeclado;
}
class QTimer;

// True once the employee login (mode "U") has a valid code or was cancelled; the
// login keypad cannot be closed before.
extern bool loginvalido;
// The name of the employee whose code the keypad accepted last (mode "C").
extern QString nombrecamarero;

// A payment-method button of the keypad: datos holds the method's id_modo_pago
// and its name; the hint is the id.
class TBotonFormasPago : public TouchButton {
    Q_OBJECT
  public:
    using TouchButton::TouchButton;
    QStringList datos;
};

// The one modal touch keypad. The caller sets modoteclado before creating it; the
// mode decides the caption, what is checked and where the accepted value goes:
//   B  new price of the sales screen's current line
//   C  waiter's code (the sales screen's employee)
//   D  amount of a cash withdrawal (llamador "admincajas": the till administration's till)
//   E  room number of a charge to a hotel room
//   H  payment method of an invoice (read back from modopago)
//   N  number of diners of the shared sale header
//   O  kitchen course of the current line
//   Q  quantity: of the line being edited, else of the next article
//   U  employee login code
// The keypad writes its result into the caller's data and closes itself.
class TFrmTeclado : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTeclado(QWidget* parent = nullptr);
    ~TFrmTeclado() override;

    void FormCreate();
    void FormShow();
    // A digit (Tag 0-9) or the decimal separator (Tag 10).
    void SpeedButtonClick(int tag);
    void SpeedButtonEntrarClick(); // ACEPTAR
    void SpeedButtonBorrarClick(); // CANCELAR
    // A key of the on-screen letter keyboard: its character, or backspace.
    void touchkeyboardKey(const QString& key);
    // Chooses a payment method; in mode H that is the answer and the keypad closes.
    void ModoPagoClick(const QString& idModoPago);
    void checkimpuestoClick();
    // The card reader: what it sent is the code, and ACEPTAR is pressed.
    void Timer1Timer();
    // The cash recycler reports the amount it was given, in cents: shown as given
    // and as the change against the value typed.
    void cashRecyclerStatus(qint64 cents);

    QChar modo() const { return modo_; }
    // Mode H: the payment method chosen (the default one until the user chooses).
    QString modopago;
    // Esc and the close box: refused while the login has no valid code, and in mode C.
    void reject() override;
    void done(int result) override;

    // Windows the keypad opens that live elsewhere. A hook that is not set skips
    // its step.
    struct Windows {
        // Mode E: the customer window TFrmClientes shown beside the keypad on the
        // guest's customer; the keypad closes it after its question.
        std::function<QWidget*(const QString& dni)> showCustomer;
        // Mode D: the cash withdrawal the caller of the keypad records (the till
        // administration's "Extraer Saldo"), with the amount typed and the method.
        std::function<void(QWidget* caller, double amount, const QString& method)> withdraw;
    };
    static Windows windows;

    QString llamador;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLabel* Label2;
    QLabel* Label3;
    QCheckBox* checkimpuesto;
    TouchButton* SpeedButtonEntrar;
    TouchButton* SpeedButtonBorrar;
    QWidget* touchkeyboard;
    QWidget* Panelmodopago;
    QLabel* LabelModoPago;
    QList<TBotonFormasPago*> botonesModoPago;
    QTimer* Timer1;

    static constexpr const char* Backspace = "\u2190";

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildPaymentButtons();
    void openCardReader();
    void releaseDevices();
    bool mayClose() const;
    // A value that cannot be taken: Edit1 turns red and keeps the focus.
    void refuse();
    bool number(double& value) const;
    bool integer(int& value) const;
    bool numericMode() const;

    // ACEPTAR by mode.
    void acceptLogin();
    void acceptPrice();
    void acceptWaiter();
    void acceptWithdrawal();
    void acceptRoom();
    void acceptDiners();
    void acceptCourse();
    void acceptQuantity();

    std::unique_ptr<Ui::TFrmTeclado> ui;
    QChar modo_;
    bool replace_ = false; // a value put there before the first key is replaced by it
    bool released_ = false;
};

// The main window's cash-recycler status: passed to the keypad while one is
// shown with the recycler on (TFrmPadre.cashguardactivo), dropped otherwise.
void cashguardStatus(qint64 cents);

extern TFrmTeclado* FrmTeclado;
