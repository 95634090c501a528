/*
 * Declares the search window over the cash movements. FormCreate sets up the filters and
 * CalculaLimite applies them, leaving the sum for total(). The window frees itself on closing, so
 * it has to be created with new.
 */
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmPagosCobros;
}
class Dataset;

// "Buscador de Movimientos": the whole cash ledger under filters, with the total.
class TFrmPagosCobros : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPagosCobros(QWidget* parent = nullptr);
    ~TFrmPagosCobros() override;

    void FormCreate();
    void CalculaLimite();
    // The sum of the last search, rounded to two decimals.
    double total() const { return total_; }

    QDateEdit* DateDesde;
    QDateEdit* DateHasta;
    QComboBox* ComboEmpleado;
    QLineEdit* EditDescripcion;
    QComboBox* ComboModoPago;
    QComboBox* ComboCaja;
    QLineEdit* EditImporte;
    QLineEdit* EditId;
    QRadioButton* RadioTodos;
    QRadioButton* RadioCobros;
    QRadioButton* RadioPagos;
    QCheckBox* CheckNoVentas;
    QLabel* LabelRegistros;
    QTableView* DBGrid1;
    QLabel* LabelTotal;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmPagosCobros> ui;
    // Query and parameters of the shared movements dataset as found on opening, for closeEvent to
    // restore.
    QString formerSql_;
    QVariantList formerParams_;
    double total_ = 0;
};

extern TFrmPagosCobros* FrmPagosCobros;
