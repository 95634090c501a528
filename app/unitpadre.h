#pragma once
#include "core/mainwindowstate.h"

#include <QChar>
#include <QDateTime>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <memory>

class QDialog;

namespace Ui {
class TFrmPadre;
}
class TFrmCargando;
class TouchButton;
class OpencartWorker;

// The section buttons of the main menu bar.
#define VEK_PADRE_SECTION_BUTTONS(X)                                                                         \
    X(Cmb_Ventas)                                                                                            \
    X(Cmb_Maestros)                                                                                          \
    X(Cmb_Almacen)                                                                                           \
    X(Cmb_GestionCajas)                                                                                      \
    X(Cmb_Configura)

// The buttons that open a window of their own, with the window and how it is shown
// (true: modal, the main window waits; false: beside the main window).
#define VEK_PADRE_WINDOW_BUTTONS(X)                                                                          \
    X(Cmb_Consultas, "TFrmConsultas", true)                                                                  \
    X(Cmb_Tiquets, "TFrmTiquets", true)                                                                      \
    X(Cmb_admincajas, "TFrmAdminCajas", true)                                                                \
    X(Cmb_Facturas, "TFrmFacturas", true)                                                                    \
    X(Cmb_Clientes, "TFrmClientes", true)                                                                    \
    X(Cmb_Totales, "TFrmHistoCierres", true)                                                                 \
    X(Cmb_Categorias, "TFrmTipoComG", true)                                                                  \
    X(Cmb_Productos, "TFrmComplementoG", true)                                                               \
    X(Cmb_Tarifas, "TFrmTarifas", true)                                                                      \
    X(cmb_promociones, "TFrmPromociones", true)                                                              \
    X(cmbtallas, "TFrmTallas", true)                                                                         \
    X(cmbcolores, "TFrmColores", true)                                                                       \
    X(cmbfabricantes, "Tfrmfabricante", true)                                                                \
    X(cmbopencart, "Tfrmopencart", true)                                                                     \
    X(Cmb_Almacenes, "TFrmAlmacenes", false)                                                                 \
    X(Cmb_Proveedores, "TFrmProveedores", false)                                                             \
    X(Cmb_EntAlbaranes, "TFrmEntradaAlbaranes", true)                                                        \
    X(Cmb_Inventario, "TFrmInventario", false)                                                               \
    X(Cmb_TraspAlmacen, "TFrmTraspasoAlmacenes", false)                                                      \
    X(Cmb_Stock, "TFrmStock", true)                                                                          \
    X(cmbpfacturas, "Tfrmpfactura", false)                                                                   \
    X(Cmb_Salones, "TFrmSalones", true)                                                                      \
    X(Cmb_Mesas, "TFrmMesa", true)                                                                           \
    X(cmbpanelcocina, "Tpanelcocina", false)                                                                 \
    X(cmb_reservas, "TFrmPlanningHora", false)                                                               \
    X(cmb_notascocina, "TFrmNotasCocina", false)                                                             \
    X(Cmb_ConfigGeneral, "TFrmConfiguracion", false)                                                         \
    X(Cmb_Cajas, "TFrmCajas", false)                                                                         \
    X(Cmb_ConfigEmpresa, "TFrmEmpresa", true)                                                                \
    X(Cmb_FormasdePago, "TFrmFormasPago", false)                                                             \
    X(Cmb_Camareros, "TFrmCamareros", false)                                                                 \
    X(AdvGlowButton3, "TFrmBackup", false)                                                                   \
    X(AdvGlowButton5, "TFrmTipoCliente", false)                                                              \
    X(AdvGlowButton6, "TFrmTipoDoc", false)                                                                  \
    X(cmbmantenimiento, "Tfrmmantenimiento", false)

// The buttons that open the pages of the web POS in the workstation's browser.
#define VEK_PADRE_WEB_BUTTONS(X)                                                                             \
    X(cmbmobile)                                                                                             \
    X(cmbcarta)

// Buttons of the layout that stay hidden: their functions are not part of the program.
#define VEK_PADRE_HIDDEN_BUTTONS(X)                                                                          \
    X(Cmb_Presupuestos)                                                                                      \
    X(Cmb_fabricacion)                                                                                       \
    X(Cmb_GestPedidos)                                                                                       \
    X(cmbbitcoin)                                                                                            \
    X(cmbetiquetas)                                                                                          \
    X(cmdimpresorascocina)

// The main window: it starts the program (server, settings, both connections,
// update scripts, shared datasets, working date, currency), finishes the start when
// shown (language, this workstation's till and warehouse, the employee login), holds
// the touch menu of every task and keeps the timers that watch the connections.
class TFrmPadre : public MainWindowState {
    Q_OBJECT
  public:
    explicit TFrmPadre(TFrmCargando* splash = nullptr, QWidget* parent = nullptr);
    ~TFrmPadre() override;

    void FormCreate();
    void FormShow();
    void FormResize();
    bool FormCloseQuery();
    void FormClose();
    void ActualizaBD();
    void TimerTimer();
    void Timer1Timer();
    void Timer2Timer();
    void timercloseTimer();
    void timercocinaTimer();
    void timeropencartTimer();
    // Looks whether another workstation restores a backup (unitpadre_restore.cpp): while
    // it does, a notice keeps every window of this one out of reach; after, the
    // connections the restore cut are made again.
    void timerrestoreTimer();
    // The notice's text while it is shown, else empty.
    QString restoreNoticeText() const;
    // Web POS (unitpadre_web.cpp): the pages' settings file, the look at their web
    // server and the branding files, once per start; the pages in the browser.
    void webPosStart();
    void cmbmobileClick(); // "MOBILE"
    void cmbcartaClick();  // "CARTA"

    // Menu: section buttons show their panel; the sales button checks warehouse,
    // till and session first; every other button opens its window.
    void Cmb_VentasClick();
    void Cmb_MaestrosClick();
    void Cmb_AlmacenClick();
    void Cmb_GestionCajasClick();
    void Cmb_ConfiguraClick();
    void Cmb_PantallaVentasClick();
#define VEK_DECLARE_CLICK(button, window, modal) void button##Click();
    VEK_PADRE_WINDOW_BUTTONS(VEK_DECLARE_CLICK)
#undef VEK_DECLARE_CLICK
    void AdvGlowButton1Click(); // SALIR
    void AdvGlowButton2Click(); // AYUDA ONLINE
    void panelopencartloadingClick();

    // Enables every menu button, then disables those the employee may not press
    // (the Tags of the employee's camarero_priv rows). Used at login and when the
    // employee changes at the sales screen.
    void applyDeniedButtons(int idCamarero) override;
    void showLinkedTill(const QString& text) override;
    void showLinkedWarehouse(const QString& text) override;
    void closeSoon() override;
    // Every touch button of the menu, in layout order (not those of windows opened in it).
    QList<TouchButton*> touchButtons() const;
    // The touch button of that Tag, or nullptr.
    TouchButton* buttonByTag(int tag) const;
    // The section panel now shown, or nullptr.
    QGroupBox* visibleSection() const;

    // Asks the program to end (after a lost connection or a refused start).
    void terminate();
    bool terminated() const {
        return terminated_;
    }

    QLabel* LabelVersion;
    QLabel* lblfecha;
    QLabel* lblvek;
    QLabel* lblalmacen;
    // What of the web POS print queue is waiting, while something is.
    QLabel* lblcolaweb;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* JvImage1;
    QLabel* JvImage2;
    QFrame* panelopencartloading;
    QProgressBar* barraopencart;
    QGroupBox* Panel1;
    QGroupBox* PanelMaestros;
    QGroupBox* PanelCaja;
    QGroupBox* PanelAlmacen;
    QGroupBox* PanelGestCajas;
    QGroupBox* PanelConfigura;
#define VEK_DECLARE_BUTTON(button, ...) TouchButton* button;
    VEK_PADRE_SECTION_BUTTONS(VEK_DECLARE_BUTTON)
    VEK_PADRE_WINDOW_BUTTONS(VEK_DECLARE_BUTTON)
    VEK_PADRE_WEB_BUTTONS(VEK_DECLARE_BUTTON)
    VEK_PADRE_HIDDEN_BUTTONS(VEK_DECLARE_BUTTON)
#undef VEK_DECLARE_BUTTON
    TouchButton* Cmb_PantallaVentas;
    TouchButton* AdvGlowButton1;
    TouchButton* AdvGlowButton2;
    QTimer* Timer;
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* timerclose;
    QTimer* timercocina;
    QTimer* timeropencart;
    QTimer* timerrestore;
    // The online-shop push while one runs (threadopencart), else nullptr.
    OpencartWorker* threadopencart = nullptr;

    // What the start-up told the user, in order (splash steps and messages).
    QStringList startLog;
    // How long the start waits for a local server it had to start, in milliseconds:
    // after asking for it, for its process to appear, and for it to answer. A test
    // that expects no server makes them short.
    struct ServerWaits {
        int afterStart = 3000;
        int forProcess = 5000;
        int forAnswer = 10000;
    };
    static ServerWaits serverWaits;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void splashStep(const QString& text);
    bool connectCommon();
    bool createDatabasesIfNew();
    void startServer();
    bool serverProcessRunning() const;
    bool runUpdateScript(const QString& file, class Dataset& query);
    void workingDate();
    void currency();

    // Menu and show handler (unitpadre_menu.cpp).
    void setupMenu();
    void showSection(QGroupBox* panel, TouchButton* button);
    void openMenuWindow(TouchButton* button, const QString& windowClass, bool modal);
    void chooseFirstLanguage();
    void linkTill();
    void linkWarehouse();
    void greetOnPoleDisplay();
    void login();

    std::unique_ptr<Ui::TFrmPadre> ui;
    // The web POS print queue timercocina runs.
    std::shared_ptr<class PrintQueue> printQueue_;
    // What of a failing online-shop push was told.
    std::shared_ptr<class PushFailureNotice> opencartFailures_;
    QList<TouchButton*> menuButtons_;
    TFrmCargando* splash_;
    bool terminated_ = false;
    bool shown_ = false;
    bool commonLost_ = false;
    bool shopLost_ = false;
    std::unique_ptr<class RestoreWatch> restoreWatch_;
    QDialog* restoreNotice_ = nullptr;
};

// The start-up loader: opens the shared datasets while the splash advances.
void AbrirTablasInicio();

// Loads the sample catalogue when the program creates the shop database (./run).
void setCreateWithSample(bool on);
