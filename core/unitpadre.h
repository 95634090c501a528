#pragma once
#include "core/regconfig.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class TFrmPadre;
}
class TFrmCargando;

// The main window: it starts the program (server, settings, both connections,
// update scripts, shared datasets, working date, currency), keeps the timers that
// watch the connections, and ends the program.
class TFrmPadre : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* Version = "5.04";

    explicit TFrmPadre(TFrmCargando* splash = nullptr, QWidget* parent = nullptr);
    ~TFrmPadre() override;

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void ActualizaBD();
    void TimerTimer();
    void Timer1Timer();
    void Timer2Timer();
    void timercloseTimer();
    void timercocinaTimer();
    void timeropencartTimer();
    static bool IsConnectedToInternet();

    // Asks the program to end (after a lost connection or a refused start).
    void terminate();
    bool terminated() const { return terminated_; }

    // Folder of the program and of its update scripts ($VEK_PROGRAM_DIR when set).
    static QString programDir();

    RegConfig* regconfig = nullptr;
    QString idioma = "es";
    QDateTime fechaservidor;
    QString idcaja;
    QString idcamarero;
    bool cashguardactivo = false;
    bool visoractivo = false;
    // Currency text and its place in formatted amounts (0 before, 1 after, 2 before
    // with a blank, 3 after with a blank).
    QString CurrencyString = QStringLiteral("€");
    int CurrencyFormat = 0;

    QLabel* LabelVersion;
    QLabel* lblfecha;
    QGroupBox* PanelMaestros;
    QGroupBox* PanelCaja;
    QGroupBox* PanelAlmacen;
    QGroupBox* PanelGestCajas;
    QGroupBox* PanelConfigura;
    QTimer* Timer;
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* timerclose;
    QTimer* timercocina;
    QTimer* timeropencart;

    // What the start-up told the user, in order (splash steps and messages).
    QStringList startLog;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void splashStep(const QString& text);
    bool connectCommon();
    bool ensureSchema();
    void startServer();
    bool serverProcessRunning() const;
    void runUpdateScript(const QString& file, class Dataset& query);
    void workingDate();
    void currency();

    std::unique_ptr<Ui::TFrmPadre> ui;
    TFrmCargando* splash_;
    bool terminated_ = false;
    bool shown_ = false;
    bool commonLost_ = false;
    bool shopLost_ = false;
};

// The start-up loader: opens the shared datasets while the splash advances.
void AbrirTablasInicio();

// Loads the sample catalogue when the program creates the shop database (./run).
void setCreateWithSample(bool on);

extern TFrmPadre* FrmPadre;
