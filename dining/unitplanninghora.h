#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <memory>

namespace Ui {
class TFrmPlanningHora;
}
class Dataset;
class DbNavigator;
class TouchButton;
namespace dining {
class DayPlanner;
}

// "Reservas": the tables booked by date and hour. A day planner shows one lane
// per table; reservations are made and changed on the data page, where a table
// already booked for those hours is refused before anything is stored; they are
// found, exported and deleted on the search page.
class TFrmPlanningHora : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPlanningHora(QWidget* parent = nullptr);
    ~TFrmPlanningHora() override;

    // The customer window, which lives elsewhere: "Buscar" lets the user pick the
    // customer (it calls setCustomer), "Ir a la Ficha de Cliente" shows one. Unset,
    // the booking is made under a typed name and phone.
    struct Windows {
        std::function<void(TFrmPlanningHora&)> chooseCustomer;
        std::function<void(TFrmPlanningHora&, const QString& dni)> showCustomer;
    };
    static Windows windows;

    void FormCreate();
    // The hour axis from the visible hours, and the day of "Fecha Planing:".
    void DibujarEjes();
    void DibujarPlanning();
    // The planner's item actions, by reservation id.
    void AbrirReserva(const QString& id);     // double-click
    void MarcarPresentado(const QString& id); // "Marcar como Presentado"
    void ModificarReserva(const QString& id); // "Modificar Reserva"
    void EliminarReserva(const QString& id);  // "Eliminar Reserva"
    void cmbnuevaClick();                     // "Nueva Reserva"
    void cmbimprimirClick();                  // "Imprimir Planning"
    // Data page.
    void fechaChange();
    void horaInicioChange();
    void horaFinChange();
    void mesaChange();
    // Stores the reservation being edited when its table is free then; otherwise
    // says so and offers the free tables. True when it was stored.
    bool GuardarReserva();
    void cmbseleccionarClick();    // "Seleccionar y Guardar"
    void cmbcancelarlibresClick(); // "Cancelar" of the free tables
    void setCustomer(const QString& dni, const QString& name);
    void cmbbuscarClick();
    void cmbfichaClick();
    // Bookable hours.
    void cmbhorariosClick();
    void cmbguardarhorarioClick();
    void cmbcancelarhorarioClick();
    // Search page.
    void Buscar();
    void cmbmodificarClick();
    void cmbeliminarClick();
    void cmbexportarClick();
    bool FormCloseQuery();

    // 1 while the window is open (the customer window reads it).
    int Tag = 0;

    QTabWidget* PageControl1;
    QWidget* TabPlaning;
    QWidget* TabBuscador;
    QWidget* TabDatos;
    QDateEdit* DateTimePicker1;
    dining::DayPlanner* Planner1;
    QFrame* panelhorarios;
    QComboBox* combodesde;
    QComboBox* combohasta;
    QLineEdit* editid;
    QLineEdit* editcliente;
    QDateEdit* fechadesde;
    QDateEdit* fechahasta;
    QComboBox* combohoraini;
    QComboBox* combohorafin;
    QTableView* DBGrid1;
    QLabel* Labelresultado;
    QLabel* labelobservaciones;
    QLineEdit* DBEdit1; // id_reserva
    QDateEdit* DBDateEdit1;
    QComboBox* DBLookupComboBox1; // hora_inicio
    QComboBox* DBLookupComboBox2; // hora_fin
    QComboBox* DBLookupComboBox3; // num_mesa
    QLineEdit* DBEdit2;           // personas
    QLineEdit* DBEdit3;           // anombrede
    QLineEdit* DBEdit4;           // dni_cliente
    QPlainTextEdit* DBMemo1;      // observaciones
    DbNavigator* DBNavigator1;
    QFrame* paneldisponibilidad;
    QListWidget* listalibres;
    TouchButton* cmbficha;
    Dataset* QBuscador; // the search's rows

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void fillHours();
    void showRow();
    void proposeTable();
    void write(const QString& field, const QVariant& value);
    bool editing() const;
    void openReservation(const QString& id);
    std::unique_ptr<Ui::TFrmPlanningHora> ui;
    bool showing_ = false;
};

extern TFrmPlanningHora* FrmPlanningHora;
