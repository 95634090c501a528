#pragma once
#include <QDialog>
#include <QString>
#include <QVariantList>
#include <memory>

#include "invoicing/documentpages.h"

namespace Ui {
class TFrmTiquets;
}
class Dataset;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

// The ticket browser: finds tickets, shows one with its lines and payments,
// reprints it, recomputes its total, edits its remarks and annuls it with a
// negative ticket and the refund through the tender.
class TFrmTiquets : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTiquets(QWidget* parent = nullptr);
    ~TFrmTiquets() override;

    void busquedafiltro();
    void mostrarTicket();
    void AnularTicketClick();
    // "Completar Reembolso": the refund of an annulment that was left unpaid.
    void CompletarReembolsoClick();
    void ImprimirTicketClick();
    // "Ver o Cambiar Cliente": the customer picker; the chosen customer becomes the ticket's.
    void CambiarClienteClick();
    void RecalcClick();
    void EditarNotasClick();
    void GuardarNotasClick();
    void ImprimirListaClick();
    void abrirResumen();
    bool locate(const QString& serie, qlonglong number);

    QString serieActual() const;
    qlonglong ticketActual() const;
    // Set when the refund of the last annulment was paid in full.
    bool anulacionpagada = false;

    QLineEdit* editticket;
    QLineEdit* editventa;
    QLineEdit* editserie;
    QDateEdit* desde;
    QDateEdit* hasta;
    QTimeEdit* horadesde;
    QTimeEdit* horahasta;
    QComboBox* comboforma;
    QComboBox* comboimporte;
    QComboBox* combocliente;
    QLabel* labelcount;
    QLabel* labeltotal;
    QLabel* labelticket;
    QTableView* grid;
    QTableView* gridlineas;
    QTableView* gridpagos;
    QTabWidget* PageControl1;
    QPlainTextEdit* memonotas;
    QPushButton* btnanular;
    QPushButton* btnreembolso;
    Dataset* tiquets;
    Dataset* lineas;
    Dataset* pagos;
    Dataset* resumen;
    Dataset* lineaslista;
    Dataset* empresa;
    QString encontrados;
    QVariantList encontradosParams;

  private:
    bool refund(qlonglong idTiquet, const QString& serie);
    // The workstation's till with its open session; without one the person is told so.
    DocumentPages::Till openTill();
    DocumentPages* pages_;
    std::unique_ptr<Ui::TFrmTiquets> ui;
    bool loading_ = true;
};

extern TFrmTiquets* FrmTiquets;
