#pragma once
#include "core/unitfunciones_ledger.h"
#include "sales/unitentradassalidascaja.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class Tfrmpagar;
}
class Dataset;
class QLabel;
class QTableView;
class QTimer;
class TouchButton;

// The tender: collects the payments of one document (a sale, an invoice or the
// refund of an annulled ticket) one at a time through the cash in/out window,
// each as a ledger row of the open session, with the change given back as a
// negative row. The caller creates it, sets the public fields, shows it modally
// and reads back whether the document is paid.
class Tfrmpagar : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmpagar(QWidget* parent = nullptr);
    ~Tfrmpagar() override;

    void FormShow();
    void cmbnuevoClick();   // Añadir Pago
    void cmbaceptarClick(); // Salir
    void Timer1Timer();
    void Timer2Timer();

    // Set by the caller.
    QString modo;       // "venta", "factura" or "anulacion"
    double importe = 0; // negative for an annulment
    int idventa = 0;
    int idfactura = 0;
    QString serie;
    bool autopago = true;
    QString ventarapida;
    bool abrircajon = true;

    // What the payments add up to, and what is still due (negative: change due).
    double totalPagado() const;
    double saldo() const;
    // Written on "Salir": the document is paid to the cent. A sale tells the sales
    // screen (sale.aceptado); an invoice's current row of ModHotel.Factura (in edit
    // by the caller) gets Pagada.
    bool pagada = false;

    // The sales screen's tender keeps the payments it takes (held) for the closing,
    // which writes them in its own transaction; otherwise each payment is written
    // as it is taken. That tender is built once and made ready for each sale with
    // startSale; it reads the till, session, employee, payment methods and the
    // sale's earlier payments once per sale.
    bool holdPayments = false;
    QList<TFrmFunciones::LedgerRow> held;
    void startSale(int venta, double amount, const QString& quickSale);
    // Writes the payments held on account of the sale (the tender was left unpaid,
    // or its closing failed), while the sale is open. False when the server could
    // not take them: they stay held while the tender stays on their sale (a tender
    // made ready for another sale drops them).
    bool writeHeldOnAccount();

    QLabel* labelimporte;
    QLabel* DBText1; // Entregado
    QLabel* DBText2; // Pendiente
    QTableView* gridpagos;
    TouchButton* cmbnuevo;
    TouchButton* cmbaceptar;
    QTimer* Timer1;
    QTimer* Timer2;
    Dataset* pagos;
    Dataset* total;

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    static QString changeCaption();
    void openPayments();
    void showTotals();
    QString description() const;
    qint64 paidCents() const;
    qint64 dueCents() const;

    void readSale();
    void showHeld();
    void fitColumns();

    std::unique_ptr<Ui::Tfrmpagar> ui;
    bool shown_ = false;
    QHash<QString, int> fittedWidths_;   // of a column, by its caption and values
    QHash<QString, int> captionWidths_;  // of a caption
    bool columnsFitted_ = false;         // to the payments and captions the grid shows now
    TillFacts facts_;                    // as read for the sale being paid
    QVector<QVector<QVariant>> earlier_; // its payments recorded before this tender
    qint64 earlierCents_ = 0;
    int heldFor_ = 0; // the sale the held payments belong to
    std::unique_ptr<TFrmEntradasSalidasCaja> caja_;
};

extern Tfrmpagar* frmpagar;
