#pragma once
#include "sales/salesplit.h"
#include <QDialog>
#include <QLabel>

#include <QSqlDatabase>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmSeparartiquets;
}
class Dataset;
class DatasetModel;
class TouchButton;

// "Dividir Venta": splits the sales screen's sale in two. A second open sale is
// made on the same table and units of lines move between the two, one at a time;
// every move is written at once, so the server always holds both sales whole.
// Stock is not touched: the units stay sold, only their sale changes.
class TFrmSeparartiquets : public QDialog {
    Q_OBJECT
  public:
    // The sale to split is the sales screen's (0 when there is none).
    explicit TFrmSeparartiquets(QWidget* parent = nullptr, qlonglong saleId = -1);
    ~TFrmSeparartiquets() override;

    // Makes the second sale and reads both line lists (once).
    void FormShow();
    // One unit of the current line of the source to the new sale, and back.
    void BitBtnpasarunoClick();
    void BitBtnquitarunoClick();
    // "Aceptar": the sale the screen continues with is in continuingSale.
    void BitBtn1Click();
    // "Cancelar": what this window moved goes back, and the new sale goes when it is left empty.
    void BitBtnSalirClick();

    qlonglong sourceSale() const { return source_; }
    qlonglong newSale() const { return target_; }
    // After "Aceptar" or "Cancelar": the sale the sales screen shows next.
    qlonglong continuingSale = 0;

    QLabel* Label9; // source sale
    QLabel* Label4; // new sale
    QLabel* LabelTotalOri;
    QLabel* LabelTotal2;
    QTableView* DBGrid1;
    QTableView* DBGrid2;
    Dataset* QLineasOri;
    Dataset* QLineas2;
    TouchButton* BitBtnpasaruno;
    TouchButton* BitBtnquitaruno;
    TouchButton* BitBtn1;
    TouchButton* BitBtnSalir;

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    void createSale();
    void reread();
    // Moves one unit (what is left when less than one) of the line from one sale to the other.
    void move(Dataset* from, qlonglong fromSale, qlonglong toSale);
    void finish(bool accepted);
    // Deletes the sale's header when it is open and has no lines; whether it did.
    static bool dropIfEmpty(QSqlDatabase database, qlonglong sale);

    std::unique_ptr<Ui::TFrmSeparartiquets> ui;
    qlonglong source_ = 0;
    qlonglong target_ = 0;
    bool shown_ = false;
    bool done_ = false;
    QList<salesplit::Move> moves_; // what this window moved, in order
};

extern TFrmSeparartiquets* FrmSeparartiquets;
