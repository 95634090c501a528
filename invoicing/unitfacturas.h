#pragma once
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TFrmFacturas;
}
class Dataset;
class DocumentPages;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

// The invoice browser: finds invoices, shows one with its lines and payments,
// takes payments, marks it paid, annuls it, edits its remarks, prints, exports
// and mails it, and prints the list with its tax summary.
class TFrmFacturas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmFacturas(QWidget* parent = nullptr);
    ~TFrmFacturas() override;

    void busqueda();
    void mostrarFactura(); // lines and payments of the current invoice
    void Edit1Enter();     // marks the current invoice paid
    void AnadirPagoParcialClick();
    void PagarTotalPendienteClick();
    void EditarNotasClick();
    void GuardarNotasClick();
    void AnularFacturaClick();
    void ImprimirFacturaClick();
    void EnviarFacturaClick();
    void EnviarFacturasClick();
    void ExportarPDFClick(const QString& folder);
    void ImprimirListaClick();
    // The tax summary of the found invoices, by invoice and VAT percent.
    void abrirResumen();

    QString serieActual() const;
    qlonglong facturaActual() const;
    bool locate(const QString& serie, qlonglong number);

    QLineEdit* Edit1;
    QDateEdit* desde;
    QDateEdit* hasta;
    QLineEdit* editcliente;
    QLineEdit* editserie;
    QLineEdit* editobs;
    QComboBox* comboforma;
    QComboBox* combomostrar;
    QLabel* labelcount;
    QLabel* labelbi;
    QLabel* labelci;
    QLabel* labeltf;
    QTableView* grid;
    QTableView* gridlineas;
    QTableView* gridpagos;
    QTabWidget* PageControl1;
    QCheckBox* checkpagada;
    QPlainTextEdit* memonotas;
    QPushButton* btnanular;
    QLabel* labelfactura;
    Dataset* facturas;
    Dataset* lineas;
    Dataset* pagos;
    Dataset* resumen;
    Dataset* empresa;
    QString encontradas; // the found invoices' statement, with its values
    QVariantList encontradasParams;

  private:
    bool tillReady(QString& idCaja, QString& session);
    bool sendMail(const QString& serie, qlonglong number);
    void pay(bool autopago);
    std::unique_ptr<Ui::TFrmFacturas> ui;
    DocumentPages* pages_;
    bool loading_ = true;
};

extern TFrmFacturas* FrmFacturas;
