#pragma once
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <functional>
#include <memory>

namespace Ui {
class Tfrmmantenimiento;
}

// Maintenance: moves old sales, tickets, invoices, till sessions and cash movements
// into archive tables and brings them back ("Datos Antiguos"), and runs one SQL
// statement for an employee allowed the system section ("Consola DB").
class Tfrmmantenimiento : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmmantenimiento(QWidget* parent = nullptr);
    ~Tfrmmantenimiento() override;

    // The archived tables, in the order they are copied and deleted.
    static const QStringList& archivedTables();

    void FormShow();
    void btncreaClick();     // "Ejecutar" of panelcrea: archive before the chosen date
    void btnrecuperaClick(); // "Recuperar"
    void btnconsolaClick();  // "Ejecutar" of the console
    // Whether the employee may use the console: known, and allowed this window and
    // the employees window (what the console can do, it can do to the rights), nor
    // their section denied.
    static bool consoleAllowed(int idCamarero);
    // The employee the window was opened for (proved at the menu's prompt); the
    // console runs only on that employee's rights.
    void setOwner(int idCamarero);
    int owner() const { return owner_; }

    QTabWidget* PageControl1;
    QFrame* panelcrea;
    QFrame* panelrecupera;
    QDateEdit* DateTimePicker1;
    QPushButton* btncrea;
    QPushButton* btnrecupera;
    QPlainTextEdit* memoconsola;
    QPushButton* btnconsola;
    QLabel* lblconsola;

  private:
    QSqlDatabase shop() const;
    QSqlDatabase console();
    void showPanels(bool archiveExists);
    // Runs the moves in one transaction; shows "OK" and the panels after, or the
    // server's message.
    void moveRows(const std::function<void(QSqlDatabase)>& moves);
    // The message of the first series the archive would leave without a document,
    // or empty.
    QString numberingGuard(const QString& before);

    std::unique_ptr<Ui::Tfrmmantenimiento> ui;
    QString consoleName_;
    int owner_ = 0;
};

extern Tfrmmantenimiento* frmmantenimiento;
