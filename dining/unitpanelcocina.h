#pragma once
#include <QDate>
#include <QDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTime>
#include <QTimer>
#include <memory>

namespace Ui {
class Tpanelcocina;
}
class QGroupBox;
class QFrame;
class TouchButton;

// "Cocina": the kitchen display. One card per open sale of today with kitchen lines
// sent and not yet served, grouped by course; the cook serves a line ("Ok") or the
// whole order. Everything it shows is in the database, so several displays show the
// same orders; it reads them again every few seconds on a worker of its own.
class Tpanelcocina : public QDialog {
    Q_OBJECT
  public:
    struct Line {
        int idLinea = 0;
        QString articulo;
        double pendiente = 0; // sent less served
        QString nota;
        QString observaciones;
        QString color; // the family's colour text; empty: white
        bool operator==(const Line&) const = default;
    };
    struct Course {
        int numero = 0;
        QList<Line> lineas;
        bool operator==(const Course&) const = default;
    };
    struct Order {
        qlonglong idVenta = 0;
        int turno = 0;
        QDate fecha;
        QTime hora;
        QString mesa;
        QString camarero;
        QString observaciones;
        QList<Course> cursos;
        bool operator==(const Order&) const = default;
    };
    // One read of the worker: ok false when the server refused it.
    struct Reading {
        bool ok = false;
        QList<Order> orders;
    };
    struct Options {
        bool porFecha = false;  // "Fecha/Hora" rather than "Número"
        bool estePanel = false; // only the articles of this workstation's till
        QString idCaja;         // TFrmPadre.idcaja
    };
    // Reads the pending orders on that connection (the caller's thread's own).
    static QList<Order> readOrders(QSqlDatabase database, const Options& options);

    explicit Tpanelcocina(QWidget* parent = nullptr);
    ~Tpanelcocina() override;

    void FormCreate();
    // Reads the orders now and shows them (on this thread).
    void refrescar();
    // The timer: the next read on the worker; the cards change only when the orders did.
    void Timer1Timer();
    // An option changed: timer stopped, orders read again, timer started again.
    void opcionCambiada();
    // "Ok" of a line, and "Marcar Todo como Servido" of an order.
    void servirLinea(qlonglong idVenta, int idLinea);
    void servirPedido(qlonglong idVenta);
    void BitBtnSalirClick();

    // What the display shows: the orders, their cards in order, and a card's texts.
    const QList<Order>& pedidos() const { return orders_; }
    QList<QFrame*> tarjetas() const { return cards_; }
    // The turn as shown: less resetnumero as often as it is above it.
    static int turnoMostrado(int turno, int reset);

    QGroupBox* radioorden;
    QGroupBox* radioproductos;
    QSpinBox* resetnumero;
    QSpinBox* spinrefresco;
    QSpinBox* panelcocinafont;
    QLabel* lblcuenta;
    QScrollArea* ScrollBox1;
    TouchButton* BitBtnSalir;
    QTimer* Timer1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Options options() const;
    void showOrders(const QList<Order>& orders);
    void buildCards();
    QFrame* buildCard(const Order& order, int width);
    void serve(qlonglong idVenta, int idLinea);

    std::unique_ptr<Ui::Tpanelcocina> ui;
    QList<Order> orders_;
    QList<QFrame*> cards_;
    QFutureWatcher<Reading> reading_;
    bool built_ = false;
};

extern Tpanelcocina* panelcocina;
