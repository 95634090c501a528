#pragma once
#include "invoicing/invoicedocs.h"
#include <QDialog>
#include <QList>
#include <QVariant>
#include <memory>

namespace Ui {
class TFrmFacturar;
}
class Dataset;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QPushButton;

// The invoicing window: a sale (or the parked sales) becomes an invoice of the
// workstation's series with a customer, remarks and, if wanted, its payment.
// The header is written with its number at once, so two workstations never
// share one; "Cancelar" (or closing the window) takes back all it wrote.
class TFrmFacturar : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmFacturar(QWidget* parent = nullptr);
    ~TFrmFacturar() override;

    // Creates the invoice for these sales and links their open lines (with
    // desdeaparcados, their payments too); the customer is asked for until there is one.
    // False when no invoice could be made (nothing is left written).
    bool start(const QList<qlonglong>& sales, const QString& dni, bool desdeaparcados = false);

    void ComboserieChange();
    void BtnLinkClick();   // ">>"
    void BtnUnlinkClick(); // "<<"
    void VistaPreviaClick();
    void FinalizarSinCobrarClick();
    void FinalizarCobroParcialClick();
    void FinalizarCobrarTotalClick();
    void CambiarClick();
    void CancelarClick();

    qlonglong numero() const { return n_; }
    QString serie() const { return serie_; }
    bool desdeaparcados = false;
    bool cancelada = false;
    bool finalizada = false;

    QComboBox* Comboserie;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLabel* labelcliente;
    QPlainTextEdit* Memo1;
    QLabel* labelbi;
    QLabel* labelci;
    QLabel* labeltf;
    QTableView* DBGrid1;
    Dataset* lineas;

  public slots:
    // Closing the window is "Cancelar" unless it was finished.
    void reject() override;

  private:
    // A change of the header; false, with the sentence shown, when the invoice is gone.
    bool store(invoicedocs::Field field, const QVariant& value);
    void reload();
    bool askCustomer();
    void finish(bool payment, bool autopago);
    QString dni_;
    QString serie_;
    qlonglong n_ = 0;
    QList<qlonglong> sales_;
    bool settingSeries_ = false;
    std::unique_ptr<Ui::TFrmFacturar> ui;
};

extern TFrmFacturar* FrmFacturar;
