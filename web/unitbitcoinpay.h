#pragma once
#include "web/bitcoinhelper.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class Tfrmbitcoinpay;
}
class QLabel;
class QSpinBox;
class TouchButton;

// A sale paid in bitcoin: the amount in BTC at the newest market price of the
// shop's currency, a fresh receiving address from the local bitcoin helper with its
// QR code (the payment request, kept as a bitcoinlabel row), the check of what the
// address has received, and the receipt. The opener sets importe and etiqueta and
// shows the window only when FormShow said yes.
class Tfrmbitcoinpay : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmbitcoinpay(QWidget* parent = nullptr);
    ~Tfrmbitcoinpay() override;

    // Takes the rate and asks the helper for an address. False, after saying why,
    // when there is no usable rate: the window is then not to be shown.
    bool FormShow();
    void cmbcomprobarClick(); // "Comprobar Pago"
    void cmbimprimirClick();  // "Imprimir"
    void cmbsalirClick();     // "Salir"

    double importe = 0;
    QString etiqueta;

    // What the window holds once shown.
    double rate() const { return rate_; }
    double amountBtc() const { return amount_; }
    QString address() const { return address_; }
    QString paymentUri() const;

    // BTC for an amount at a rate, at 8 decimals, an exact half to the even digit.
    static double toBtc(double amount, double rate);
    // The amount as the helper and the payment address read it: "." and no trailing zeros.
    static QString btcText(double btc);
    // A QR code of the text as a PNG picture.
    static QByteArray qrPng(const QString& text);

    QLabel* labelcambio;
    QLabel* imgqr;
    QLabel* lbladdress;
    QLabel* lblamount;
    QLabel* lblrecibido;
    QSpinBox* spinconfirmations;
    TouchButton* cmbcomprobar;
    TouchButton* cmbimprimir;
    TouchButton* cmbsalir;

  private:
    bool takeRate();
    bool nodeLogin(bitcoinhelper::Node& node);
    void sealStoredPassword(const QString& plain);
    void requestAddress();

    std::unique_ptr<Ui::Tfrmbitcoinpay> ui;
    QString currency_;
    double rate_ = 0;
    double amount_ = 0;
    QString address_;
    QString recibido_; // the caption "Recibido:" in the window's language
};

extern Tfrmbitcoinpay* frmbitcoinpay;
