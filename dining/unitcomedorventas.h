#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace Ui {
class TFrmComedorVentas;
}
class TouchButton;
namespace dining {
class TBoton;
}

// The touch map of one dining room, opened from the sales screen: every table
// of the room at its place, free or occupied, and a receipt icon per open sale.
// Touching a table seats the screen's sale there (or joins it to the sale open
// there); touching an icon switches the screen to that sale.
class TFrmComedorVentas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmComedorVentas(QWidget* parent = nullptr);
    ~TFrmComedorVentas() override;

    // The sales screen the map works for; the program's wiring fills it when it
    // opens the map.
    struct SalesScreen {
        std::function<qlonglong()> saleId;
        // Parks the screen's sale (it stays open, state "N").
        std::function<void()> park;
        // Shows that sale on the screen: header, lines, table, rate, customer and total.
        std::function<void(qlonglong sale)> load;
        // The number of diners of a sale seated with no lines yet (setting comensales).
        std::function<void()> askDiners;
        // The waiter's code when the waiter changed (setting IDCamareroVentas).
        std::function<void()> checkWaiter;
    };
    SalesScreen screen;

    void FormCreate();
    // Draws the current room again from what is stored.
    void DibujarSalon();
    void BtnSiguienteClick();
    void BtnAnteriorClick();
    void BtnRefrescarClick();
    void BtnSinMesaClick();
    // A table touched ("00": the sales without a table).
    void BotonClick(const QString& table);
    // A receipt icon touched.
    void ReciboClick(qlonglong sale);
    void checkautoClick();
    void JvSpinEdit1Change();
    void FormClose();

    // What is drawn now.
    QString room() const { return roomId_; }
    QList<dining::TBoton*> tables() const { return tables_; }
    dining::TBoton* table(const QString& number) const;
    struct Receipt {
        qlonglong sale;
        QString caption;
        QString table; // "00" for the bottom panel
        bool preticket;
        QToolButton* icon;
        QLabel* label;
    };
    QList<Receipt> receipts() const { return receipts_; }

    QLabel* LabelSalon;
    QLabel* Image1;
    QFrame* PanelInferior;
    QCheckBox* checkauto;
    QSpinBox* JvSpinEdit1;
    QTimer* timerauto;
    TouchButton* BtnAnterior;
    TouchButton* BtnSiguiente;
    TouchButton* BtnRefrescar;
    TouchButton* BtnSalir;
    TouchButton* BtnSinMesa;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void clear();
    void moveRoom(int step);
    std::unique_ptr<Ui::TFrmComedorVentas> ui;
    QString roomId_;
    QList<dining::TBoton*> tables_;
    QList<Receipt> receipts_;
    QList<QWidget*> drawn_; // everything one drawing made, freed before the next
    bool busy_ = false;
    bool closed_ = false;
};

extern TFrmComedorVentas* FrmComedorVentas;
