#pragma once
#include "core/unitfunciones_ledger.h"
#include "widgets/touchbutton.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <memory>
#include <optional>

namespace Ui {
class TFrmEntradasSalidasCaja;
}
class Dataset;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QWidget;

// What the cash window needs of this workstation's till, read once per sale by the
// tender that opens it for each payment of that sale.
struct TillFacts {
    QString idCaja;     // empty: no till of the workstation's name
    QVariant idApcajas; // the till's open session; null: none
    QString employeeName;
    struct Method {
        QString id, name;
        bool byDefault = false;
    };
    QList<Method> methods; // the active ones, in ascending id
    QString saleState;     // cerrada of the sale being paid, as it was read
};

// One cash movement of this workstation's till, written as one ledger row: a
// payment of the tender or a free cash in or out. Creating the window starts the
// row in the shared ledger dataset (ModHotel.PagosCobros); the opener may fill its
// fields (importe, descripcion, id_venta, id_factura, serie_fac) and the public
// fields below before showing it. "Aceptar" writes the row with the till's running
// balance; every other way out discards it.
//
// The payment method named by cajonformapago may be a cash machine: its button
// writes "command.txt" into the folder rutadircajon and waits for the machine's
// "response.txt".
class TFrmEntradasSalidasCaja : public QDialog {
    Q_OBJECT
  public:
    // A payment-method button: datos holds the method's id_modo_pago. (The sales
    // screen's grid buttons are another TBoton: this one belongs to this window.)
    class TBoton : public TouchButton {
      public:
        using TouchButton::TouchButton;
        QStringList datos;
    };

    // With facts, the row starts from them and "Aceptar" keeps it (see startPayment).
    explicit TFrmEntradasSalidasCaja(QWidget* parent = nullptr, const TillFacts* facts = nullptr);
    ~TFrmEntradasSalidasCaja() override;

    void FormCreate();
    void FormShow();
    // Digit buttons (Tag 0-9), the decimal separator (10) and "<--" (11).
    void SpeedButtonClick(int tag);
    void formasclick(TBoton* button);
    void timercajonTimer();
    void cmbcancelarcajonClick();
    void TodosDerechaClick(); // Aceptar
    void BitBtnCancelarClick();
    void Timer1Timer();

    // "pagar" (the tender), "movimientos" (the till history) or empty.
    QString modo;
    // "S": accept by itself once shown.
    QString ventarapida;
    // "Aceptar" opens the cash drawer; the tender opens it itself.
    bool abrircajon = true;
    // A payment of a sale being finished goes in only while the sale is open; the
    // refund of an annulment belongs to a sale closed on purpose.
    bool saleMustBeOpen = true;

    // The tender of the sales screen keeps one window for all its payments: each
    // payment starts here, from the facts the tender read for the sale, and "Aceptar"
    // hands the row back (heldRow) for the closing to write instead of writing it.
    void startPayment(const TillFacts& facts);
    const TFrmFunciones::LedgerRow& heldRow() const { return held_; }
    // Done with this payment: a row left unsaved is discarded.
    void release();

    // Chooses the movement type: 0 "Pago" (money out), 1 "Cobro" (money in); -1 none.
    void setTipo(int tipo);
    int tipo() const;
    // The ledger row being filled; nullptr when the window started none.
    Dataset* row() const;

    // What "Aceptar" wrote: whether a row, its key, amount and the till's balance after it.
    bool posted() const { return posted_; }
    qlonglong idPagoscobros() const { return idPagoscobros_; }
    double importeEscrito() const { return importe_; }
    double saldo() const { return saldo_; }

    // The exchange files of the cash machine.
    static QString commandFile();
    static QString responseFile();

    QGroupBox* radiotipo;
    QRadioButton* radioPago;
    QRadioButton* radioCobro;
    QLineEdit* spinimporte;
    QLineEdit* DBEdit3;
    QLabel* lblempleado;
    QGroupBox* panelformas;
    QWidget* touchkeyboard;
    QStackedWidget* paginas;
    QWidget* panelcajon;
    TouchButton* cmbcancelarcajon;
    QPlainTextEdit* memocajon;
    TouchButton* TodosDerecha;
    TouchButton* BitBtnCancelar;
    QList<TBoton*> botones;
    QTimer* Timer1;
    QTimer* timercajon;

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startRow();
    void buildMethodButtons();
    void amountEdited(const QString& text);
    bool amountKey(QKeyEvent* event);
    void typeAmount(const QString& text);
    void descriptionKey(const QString& key);
    bool rowPending() const;
    void discardRow();
    void refuse(const QString& es, const QString& other);
    void sendToCashMachine(const QString& command);
    bool writeCommand(const QString& line);

    std::unique_ptr<Ui::TFrmEntradasSalidasCaja> ui;
    bool started_ = false; // this window started the row it fills
    bool replace_ = false; // the shown amount is replaced by the first key
    bool posted_ = false;
    qlonglong idPagoscobros_ = 0;
    double importe_ = 0;
    double saldo_ = 0;
    QString idCaja_;
    QString sentCommand_;            // the cash machine's order now awaited
    std::optional<TillFacts> facts_; // given by the tender: nothing is read for the row
    TFrmFunciones::LedgerRow held_;  // the payment accepted, kept for its writer
};

extern TFrmEntradasSalidasCaja* FrmEntradasSalidasCaja;
