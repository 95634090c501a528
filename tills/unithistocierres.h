#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <memory>

namespace Ui {
class TFrmHistoCierres;
}
class Dataset;
class TouchButton;

// "Movimientos de Caja": the till sessions by opening date and till, the cash
// movements of the selected session with their sums per payment method, the repair
// of a session's running balance, manual movements and the closing report, printed
// or mailed as a PDF made for that closing.
class TFrmHistoCierres : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmHistoCierres(QWidget* parent = nullptr);
    ~TFrmHistoCierres() override;

    void FormCreate();
    // The sessions under the filters (the first time with none: every session, the last current).
    void CalculaLimite();
    // The movements and sums of the current session, for the page shown.
    void CargaMovimientos();
    // "Recalcular Saldo": every row's balance rewritten from the session's start, in one
    // transaction under the till's lock; withdrawals subtract. Returns whether it was applied.
    bool BtnRecalcularClick();
    // "Imprimir Informe": the closing report of the current session, shown, or
    // written as a PDF and mailed when enviarmail is set. Returns whether it was.
    bool BitBtnAbrirCajaClick();
    // The closing report of one session, as the till closing asks for it.
    bool informeDeSesion(qlonglong idApcajas, bool mail);
    // "Añadir Movimiento" through the cash window of this workstation's till.
    void BtnAnadirClick();
    void BtnBuscadorClick();
    // The current session's id, 0 when there is none.
    qlonglong sessionId() const;

    // The closing report goes by mail instead of to the screen.
    bool enviarmail = false;
    // Where the mailed closing report is written (a folder only this user reads).
    static QString closingFolder();

    QComboBox* ComboCaja;
    QDateEdit* DateDesde;
    QDateEdit* DateHasta;
    QTableView* gridaperturas;
    QTabWidget* tabs;
    QTableView* GridMovimientos;
    QTableView* GridSaldos;
    QTableView* GridCobros;
    QTableView* GridPagos;
    TouchButton* BtnRecalcular;
    TouchButton* BitBtnAbrirCaja;
    TouchButton* BtnAnadir;
    TouchButton* BtnBuscador;

    Dataset* Qapcajas;
    Dataset* cobros;
    Dataset* pagos;
    Dataset* saldos;

    // Windows of other areas this one opens; the program's wiring fills them.
    struct Windows {
        // The cash in/out window in mode "movimientos", modal.
        std::function<void(QWidget* parent)> cashMovement;
        // The closing mail with its PDF; the error text when it was not sent.
        std::function<QString(const QString& pdf)> mailClosing;
    };
    static Windows windows;

  private:
    std::unique_ptr<Ui::TFrmHistoCierres> ui;
    bool firstSearch_ = true;
};

extern TFrmHistoCierres* FrmHistoCierres;
