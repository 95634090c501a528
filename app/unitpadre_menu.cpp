// The main window once shown: first-start language, this workstation's till and
// warehouse, the employee login and the touch menu.
#include "app/unitidioma.h"
#include "app/unitpadre.h"
#include "app/wiring.h"
#include "core/dialogs.h"
#include "core/staffrights.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "printing/unitfunciones_devices.h"
#include "sales/unitteclado.h"
#include "web/unitopencart_log.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitpadre.h"

#include <QDesktopServices>
#include <QDialog>
#include <QHash>
#include <QMouseEvent>
#include <QUrl>
#include <functional>

namespace {

void notAvailable(const QString& caption) {
    dialogs::ShowMessage(caption + "\n\n" +
                         TFrmFunciones::knownTranslation("Esta función todavía no está disponible."));
}

// Support pages of the maker by language: the site is a setting of the installation.
struct HelpPage {
    const char* idioma;
    // The key in the CONFIGURACION section that holds the site for this language; path is appended
    // to its value.
    const char* setting;
    const char* path;
};
// Each path starts with a slash, and AdvGlowButton2Click relies on that when it joins site and
// path. A language without a row here opens no page and shows no message.
constexpr HelpPage helpPages[] = {{"es", "ayudaweb_es", "/soporte-tecnico/"},
                                  {"en", "ayudaweb_en", "/support/"},
                                  {"nl", "ayudaweb_nl", "/technische-ondersteuning/"}};

} // namespace

void TFrmPadre::setupMenu() {
    LabelVersion = ui->LabelVersion;
    lblfecha = ui->lblfecha;
    lblvek = ui->lblvek;
    lblcolaweb = ui->lblcolaweb;
    lblalmacen = ui->lblalmacen;
    Label6 = ui->Label6;
    Label7 = ui->Label7;
    JvImage1 = ui->JvImage1;
    JvImage2 = ui->JvImage2;
    panelopencartloading = ui->panelopencartloading;
    barraopencart = ui->barraopencart;
    Panel1 = ui->Panel1;
    PanelMaestros = ui->PanelMaestros;
    PanelCaja = ui->PanelCaja;
    PanelAlmacen = ui->PanelAlmacen;
    PanelGestCajas = ui->PanelGestCajas;
    PanelConfigura = ui->PanelConfigura;
    Cmb_PantallaVentas = ui->Cmb_PantallaVentas;
    AdvGlowButton1 = ui->AdvGlowButton1;
    AdvGlowButton2 = ui->AdvGlowButton2;
#define VEK_BIND_BUTTON(button, ...) button = ui->button;
    VEK_PADRE_SECTION_BUTTONS(VEK_BIND_BUTTON)
    VEK_PADRE_WINDOW_BUTTONS(VEK_BIND_BUTTON)
    VEK_PADRE_WEB_BUTTONS(VEK_BIND_BUTTON)
    VEK_PADRE_HIDDEN_BUTTONS(VEK_BIND_BUTTON)
#undef VEK_BIND_BUTTON

#define VEK_CONNECT_CLICK(button, ...)                                                                       \
    connect(button, &QPushButton::clicked, this, &TFrmPadre::button##Click);
    VEK_PADRE_SECTION_BUTTONS(VEK_CONNECT_CLICK)
    VEK_PADRE_WINDOW_BUTTONS(VEK_CONNECT_CLICK)
    VEK_PADRE_WEB_BUTTONS(VEK_CONNECT_CLICK)
#undef VEK_CONNECT_CLICK
    connect(Cmb_PantallaVentas, &QPushButton::clicked, this, &TFrmPadre::Cmb_PantallaVentasClick);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmPadre::AdvGlowButton1Click);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TFrmPadre::AdvGlowButton2Click);
    for (QWidget* w : {(QWidget*)panelopencartloading, (QWidget*)barraopencart,
                       (QWidget*)ui->lblsincronizando, (QWidget*)ui->lblverregistro})
        w->installEventFilter(this);
}

// A mouse release on the shop panel or on one of its direct children counts as a click on the
// panel. The isWidgetType test must come before the static_cast, since a filter may be handed any
// QObject. Returning true keeps the release from the widget itself.
bool TFrmPadre::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
        (watched == panelopencartloading ||
         static_cast<QWidget*>(watched)->parentWidget() == panelopencartloading)) {
        panelopencartloadingClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmPadre::FormShow() {
    if (terminated_) return;
    idioma = regconfig->ReadString("CONFIGURACION", "idioma", "");
    if (idioma.isEmpty()) chooseFirstLanguage();
    if (idioma.isEmpty()) idioma = "es"; // nothing chosen: the window keeps its Spanish texts
    TFrmFunciones::cargartextos(this);

    resize(1024, 768);
    setWindowState(windowState() | Qt::WindowMaximized);

    linkTill();
    linkWarehouse();
    Timer->start();
    timerrestore->start();

    Dataset& camareros = *ModHotel->Camareros;
    idcamarero = camareros.isEmpty() ? 0 : camareros.integer("id_camarero");

    greetOnPoleDisplay();

    if (regconfig->ReadString("CONFIGURACION", "hosteleria", "S") == "N") Cmb_GestionCajas->hide();

    webPosStart();
    // The web POS print queue and the online-shop push run on these.
    timercocina->start();
    timeropencart->start();

    if (regconfig->ReadString("CONFIGURACION", "Login", "N") == "S") login();
}

// Returns nothing: the choice is expected in idioma, which FormShow tests again after this call.
void TFrmPadre::chooseFirstLanguage() {
    TFrmIdioma chooser(this);
    dialogs::runModal(&chooser);
}

// Sets idcaja and the till label from the stored till name. If NombreCaja names a till that is no
// longer in cajas, the first query comes back empty, the second takes the lowest id_caja, and that
// till's name is stored so the next start finds it directly. With no tills at all, idcaja and the
// setting stay as they were and the label is empty.
void TFrmPadre::linkTill() {
    Dataset& q = *ModHotel->consulta6;
    const QString nombre = regconfig->ReadString("CONFIGURACION", "NombreCaja", "");
    bool found = false;
    if (!nombre.isEmpty()) {
        TFrmFunciones::AbrirQuery(q, "select * from cajas where nombre = ?", {nombre});
        found = q.isOpen() && !q.isEmpty();
    }
    if (found) {
        idcaja = q.text("id_caja");
    } else {
        // The first till serves a new workstation, or one whose till was removed.
        TFrmFunciones::AbrirQuery(q, "select * from cajas order by id_caja");
        if (q.isOpen() && !q.isEmpty()) {
            idcaja = q.text("id_caja");
            regconfig->WriteString("CONFIGURACION", "NombreCaja", q.text("nombre"));
        }
    }
    // q holds the result of whichever query ran last, so this one line covers both the named till
    // and the fallback.
    lblvek->setText(q.isOpen() && !q.isEmpty() ? q.text("nombre") : QString());
}

// Unlike linkTill, this fills in only an empty setting and does not look a stored name up in the
// table. That check comes in Cmb_PantallaVentasClick.
void TFrmPadre::linkWarehouse() {
    if (regconfig->ReadString("CONFIGURACION", "NombreAlmacen", "").isEmpty()) {
        Dataset& q = *ModHotel->consulta6;
        TFrmFunciones::AbrirQuery(q, "select * from almacen order by id_almacen");
        if (q.isOpen() && !q.isEmpty())
            regconfig->WriteString("CONFIGURACION", "NombreAlmacen", q.text("nom_almacen"));
    }
    lblalmacen->setText(regconfig->ReadString("CONFIGURACION", "NombreAlmacen", ""));
}

// The greeting itself is shown by the pole-display service when it comes.
void TFrmPadre::greetOnPoleDisplay() {
    // Assigned before the early return, so the flag is also cleared when the display is switched
    // off.
    visoractivo = regconfig->ReadString("CONFIGURACION", "Visor", "N") == "S";
    if (!visoractivo) return;
    // A display that cannot be opened or a setting it cannot read only loses the greeting.
    try {
        TFrmFunciones::setVisorPort(regconfig->ReadString("CONFIGURACION", "PuertoVisor", "COM6"));
        TFrmFunciones::muestravisor(regconfig->ReadString("CONFIGURACION", "bienvenida", ""),
                                    regconfig->ReadString("CONFIGURACION", "bienvenida2", ""));
    } catch (const std::exception&) {
    }
}

// Takes its result from shared state, not from the dialog: an active timerclose means cancelled,
// loginvalido means accepted, and the current row of Camareros is the employee whose denials are
// applied.
void TFrmPadre::login() {
    modoteclado = 'U';
    TFrmTeclado keypad(this);
    dialogs::runModal(&keypad);
    if (timerclose->isActive()) return; // cancelled: the program ends
    Dataset& camareros = *ModHotel->Camareros;
    if (!loginvalido || camareros.isEmpty()) {
        // The keypad gave no employee: nobody may work unnoticed.
        timerclose->start();
        return;
    }
    applyDeniedButtons(camareros.integer("id_camarero"));
}

QList<TouchButton*> TFrmPadre::touchButtons() const {
    return menuButtons_;
}

// Returns the first match in layout order. Code that must reach every button with a given Tag has
// to loop itself, as applyDeniedButtons does.
TouchButton* TFrmPadre::buttonByTag(int tag) const {
    for (TouchButton* b : touchButtons())
        if (b->Tag() == tag) return b;
    return nullptr;
}

void TFrmPadre::applyDeniedButtons(int idCamarero) {
    staffrights::MenuDenials denied;
    try {
        denied = staffrights::menuDenials(ModHotel->zeltahotel(), idCamarero);
    } catch (const DbError& e) {
        // Rights that cannot be read are none: the menu stays shut, and says why.
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    // An employee the shop does not know may press nothing.
    for (TouchButton* b : touchButtons())
        b->setEnabled(denied.known && !denied.tags.contains(b->Tag()));
}

// isHidden looks at the panel's own state, whereas isVisible would also be false while the main
// window itself is not shown.
QGroupBox* TFrmPadre::visibleSection() const {
    for (QGroupBox* p : {PanelCaja, PanelMaestros, PanelAlmacen, PanelGestCajas, PanelConfigura})
        if (!p->isHidden()) return p;
    return nullptr;
}

void TFrmPadre::showSection(QGroupBox* panel, TouchButton* button) {
    // The panels share one place in the layout: hiding the others leaves this one there.
    for (QGroupBox* p : {PanelCaja, PanelMaestros, PanelAlmacen, PanelGestCajas, PanelConfigura})
        if (p != panel) p->hide();
    panel->show();
    // A click toggles a checkable button before its slot runs, so pressing the current section
    // again would uncheck it. Setting all five leaves just the given button checked.
    for (TouchButton* b : {Cmb_Ventas, Cmb_Maestros, Cmb_Almacen, Cmb_GestionCajas, Cmb_Configura})
        b->setChecked(b == button);
}

// Only shows the panel; the checks on warehouse, till and session belong to
// Cmb_PantallaVentasClick.
void TFrmPadre::Cmb_VentasClick() {
    showSection(PanelCaja, Cmb_Ventas);
}
void TFrmPadre::Cmb_MaestrosClick() {
    showSection(PanelMaestros, Cmb_Maestros);
}
void TFrmPadre::Cmb_AlmacenClick() {
    showSection(PanelAlmacen, Cmb_Almacen);
}
void TFrmPadre::Cmb_GestionCajasClick() {
    showSection(PanelGestCajas, Cmb_GestionCajas);
}
void TFrmPadre::Cmb_ConfiguraClick() {
    showSection(PanelConfigura, Cmb_Configura);
}

// Looks up the factory for the class name and takes ownership of the window it makes: a modal
// dialog is deleted here after it returns, any other window deletes itself on closing.
void TFrmPadre::openMenuWindow(TouchButton* button, const QString& windowClass, bool modal) {
    const MenuWindowFactory factory = menuWindow(windowClass);
    if (!factory) {
        notAvailable(button->text());
        return;
    }
    QWidget* window = factory();
    if (!window) return; // the window refused to open and has said why
    if (!modal) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        // The menu alone frees a window it runs modally, once the run is over (the run never
        // frees it, even one that frees itself on close).
        dialogs::runModal(dialog);
        delete dialog;
        return;
    }
    // A modal window that is not a QDialog blocks input to the others, but show() returns at once,
    // so the caller goes on while it is still open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

// The row for Cmb_Stock, for example, becomes Cmb_StockClick() calling openMenuWindow(Cmb_Stock,
// "TFrmStock", true). The header declares the slots from the same list, so a new row needs no code
// here.
#define VEK_DEFINE_CLICK(button, window, modal)                                                              \
    void TFrmPadre::button##Click() {                                                                        \
        openMenuWindow(button, window, modal);                                                               \
    }
VEK_PADRE_WINDOW_BUTTONS(VEK_DEFINE_CLICK)
#undef VEK_DEFINE_CLICK

void TFrmPadre::Cmb_PantallaVentasClick() {
    // Both locates leave the shared rows on this workstation's warehouse and till,
    // which the sales screen reads.
    // An empty name names no warehouse or till, not one whose name was left empty.
    const QString almacen = regconfig->ReadString("CONFIGURACION", "NombreAlmacen", "");
    if (almacen.isEmpty() || !ModHotel->Almacen->locate("nom_almacen", almacen)) {
        // Opened modally here, although the menu button opens it beside the main window. The sales
        // screen does not follow by itself: the user presses the button again once the warehouse
        // is set.
        openMenuWindow(Cmb_Almacenes, "TFrmAlmacenes", true);
        return;
    }
    const QString caja = regconfig->ReadString("CONFIGURACION", "NombreCaja", "");
    if (caja.isEmpty() || !ModHotel->Cajas->locate("nombre", caja)) {
        openMenuWindow(Cmb_Cajas, "TFrmCajas", true);
        return;
    }
    Dataset& q = *ModHotel->consulta;
    // idcaja was set by linkTill. A row with abierta = 'S' means this till has an open session; if
    // the query fails, no window opens.
    if (!TFrmFunciones::AbrirQuery(q, "select * from apcajas where abierta = 'S' and id_caja = ?", {idcaja}))
        return;
    if (!q.isEmpty())
        openMenuWindow(Cmb_PantallaVentas, "TFrmVentas", true);
    else
        openMenuWindow(Cmb_admincajas, "TFrmAdminCajas", true); // a session is opened there
}

void TFrmPadre::AdvGlowButton1Click() {
    // Goes through closeEvent, the same path as closing the window by its frame.
    close();
}

void TFrmPadre::AdvGlowButton2Click() {
    for (const HelpPage& page : helpPages) {
        if (idioma != page.idioma) continue;
        QString site = regconfig->ReadString("CONFIGURACION", page.setting, "").trimmed();
        if (site.isEmpty()) {
            dialogs::ShowMessage("No hay ninguna página de soporte configurada.");
            return;
        }
        while (site.endsWith('/'))
            site.chop(1);
        QDesktopServices::openUrl(QUrl(site + page.path));
        return;
    }
}

void TFrmPadre::panelopencartloadingClick() {
    auto* window = new Topencart_log(this);
    dialogs::runModal(window);
    // The parent would otherwise keep each log window alive until the main window is destroyed.
    delete window;
}

// Every other window scales itself by the main window's size stored here.
void TFrmPadre::FormResize() {
    // Runs before the two assignments, so it starts with the size stored by the previous resize.
    TFrmFunciones::redimensionacomponentes(this);
    TFrmFunciones::anchoactual = width();
    TFrmFunciones::altoactual = height();
}

void TFrmPadre::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}
