#pragma once
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <functional>
#include <memory>

namespace Ui {
class TFrmAparcados;
}
class Dataset;
class TouchButton;

// "Ventas Pendientes": the other open (parked) sales, filtered by date, customer and
// number, with the lines of the one chosen; one is recalled into the sales screen,
// or all of those listed go to one invoice.
class TFrmAparcados : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmAparcados(QWidget* parent = nullptr);
    ~TFrmAparcados() override;

    void FormCreate();
    // The list again with the dates, customer text and sale number typed.
    void buscar();
    // The lines of the sale at the list's cursor.
    void QAparcadosAfterScroll();
    // "Recuperar" (and a touch on the "Rec" column): the sale at the cursor becomes
    // the sales screen's, the one there parked (or dropped when it had no lines).
    void BitBtn1Click();
    // "Facturar todas": every listed sale to one invoice through the invoicing window.
    void cmbfacturarClick();
    void BitBtnSalirClick();

    // The invoicing window lives in another area: it links the sales to a new invoice
    // and, unless it is finished there, takes every link back.
    struct Windows {
        std::function<void(QWidget* parent, const QList<qlonglong>& sales, const QString& dni)> invoiceAll;
    };
    static Windows windows;

    QDateEdit* DateTimePicker1; // "Fecha Desde"
    QDateEdit* DateTimePicker2; // "Fecha Hasta"
    QLineEdit* Edit1;           // "Cliente:"
    QLineEdit* Edit2;           // "Venta:"
    QTableView* DBGrid1;
    QTableView* DBGrid2;
    Dataset* QAparcados;
    Dataset* QLineas;
    TouchButton* BitBtn1;
    TouchButton* cmbfacturar;
    TouchButton* BitBtnSalir;
    TouchButton* idioma;

  private:
    std::unique_ptr<Ui::TFrmAparcados> ui;
    qlonglong current_ = 0; // the sales screen's sale, never listed
    bool created_ = false;
};

extern TFrmAparcados* FrmAparcados;
