#pragma once
#include <QDialog>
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
    void openPayments();
    void showTotals();
    QString description() const;
    qint64 paidCents() const;
    qint64 dueCents() const;

    std::unique_ptr<Ui::Tfrmpagar> ui;
    bool shown_ = false;
};

extern Tfrmpagar* frmpagar;
