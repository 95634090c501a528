/*
 * Keeps everything on one value, idcaja, the till of the selected list row, which opening, closing
 * and withdrawing act on. Selecting a row reads the till's state, shows the matching panel and,
 * for an open till, loads totals and balance. Closing lays a panel over the window and tries the
 * close straight away; the panel stays up when that attempt throws, and from it the user can
 * retry, withdraw or cancel. The sessions themselves are handled by tillsessions, and the windows
 * around this one are reached through static hooks that may be empty. Without a linked till the
 * dialog gives up during creation and rejects itself.
 */
#include "tills/unitadmincajas.h"

#include "core/labellist.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "tills/tillsessions.h"
#include "tills/unitcajas.h"
#include "widgets/touchbutton.h"

#include "ui_unitadmincajas.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTimer>

TFrmAdminCajas* FrmAdminCajas = nullptr;
// These start empty, and calling an empty std::function throws, so each use below tests its hook
// first.
std::function<void(QWidget*)> TFrmAdminCajas::movementsWindow;
std::function<void(const QString&, qlonglong, bool)> TFrmAdminCajas::closingReport;
std::function<void(TFrmAdminCajas&, const QString&)> TFrmAdminCajas::withdrawalKeypad;

namespace {

const char* const openingFailed = "Hubo un error en la apertura de caja, consulte con su proveedor";
const char* const alreadyOpen = "Este punto de venta ya está abierto.";
const char* const notOpen = "Este punto de venta no está abierto.";

// Follows the default locale: 12345.5 reads 12,345.50 in English and 12.345,50 in Spanish. It
// serves labels and the keypad's offer; amounts written to the database go through TrataPrecio
// instead.
QString money(double amount) {
    return QLocale().toString(amount, 'f', 2);
}

} // namespace

TFrmAdminCajas::TFrmAdminCajas(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmAdminCajas>()) {
    ui->setupUi(this);
    LabelCajaTrabajo = ui->LabelCajaTrabajo;
    ListBoxCajas = ui->ListBoxCajas;
    LabelEstado = ui->LabelEstado;
    PanelAbrirCaja = ui->PanelAbrirCaja;
    PanelCerrarCaja = ui->PanelCerrarCaja;
    LabelSaldo = ui->LabelSaldo;
    Panel1 = ui->Panel1;
    LabelCambioFinal = ui->LabelCambioFinal;
    SpeedButtonSubir = ui->SpeedButtonSubir;
    SpeedButtonBajar = ui->SpeedButtonBajar;
    BtnAbrirCaja = ui->BtnAbrirCaja;
    BtnCerrarCaja = ui->BtnCerrarCaja;
    BtnMovimientos = ui->BtnMovimientos;
    BtnCerrarCierre = ui->BtnCerrarCierre;
    BtnExtraerSaldo = ui->BtnExtraerSaldo;
    BtnCancelar = ui->BtnCancelar;
    BtnSalir = ui->BtnSalir;
    BtnIdioma = ui->BtnIdioma;

    // The closing panel covers the window from its top left corner while it is shown.
    layout()->removeWidget(Panel1);
    // Out of the layout, the panel gets no geometry from it any more: showClosingPanel and
    // resizeEvent size it by hand.
    Panel1->hide();
    LabelEstado->hide();
    PanelCerrarCaja->hide();

    // Also fires when the arrow buttons move the row, so their slots need no refresh of their own.
    connect(ListBoxCajas, &QListWidget::currentRowChanged, this, [this] { ListBoxCajasClick(); });
    connect(SpeedButtonSubir, &QPushButton::clicked, this, &TFrmAdminCajas::SpeedButtonSubirClick);
    connect(SpeedButtonBajar, &QPushButton::clicked, this, &TFrmAdminCajas::SpeedButtonBajarClick);
    connect(BtnAbrirCaja, &QPushButton::clicked, this, &TFrmAdminCajas::BtnAbrirCajaClick);
    connect(BtnCerrarCaja, &QPushButton::clicked, this, &TFrmAdminCajas::BtnCerrarCajaClick);
    connect(BtnMovimientos, &QPushButton::clicked, this, &TFrmAdminCajas::BtnMovimientosClick);
    connect(BtnCerrarCierre, &QPushButton::clicked, this, &TFrmAdminCajas::BtnCerrarCierreClick);
    connect(BtnExtraerSaldo, &QPushButton::clicked, this, &TFrmAdminCajas::BtnExtraerSaldoClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmAdminCajas::BtnCancelarClick);
    connect(BtnSalir, &QPushButton::clicked, this, &QDialog::reject);
    FrmAdminCajas = this;
    FormCreate();
}

TFrmAdminCajas::~TFrmAdminCajas() {
    // If a second dialog was created meanwhile, the global names that one and has to survive this
    // destruction.
    if (FrmAdminCajas == this) FrmAdminCajas = nullptr;
}

int TFrmAdminCajas::employee() {
    return FrmPadre ? FrmPadre->idcamarero : 0;
}

// Ends in one of two states: the first till selected with its panel showing, or closedAtCreation_
// set and the list empty.
void TFrmAdminCajas::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    if (!tillsessions::mayPrintClosing(employee())) {
        BtnMovimientos->setEnabled(false);
        LabelSaldo->hide();
    }

    const QString linked = RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", "");
    if (linked.isEmpty()) {
        if (dialogs::askYesNo("Atencion no hay ninguna caja definida como caja de trabajo, no es posible "
                              "abrir/cerrar caja; ¿Deséa definir la caja de trabajo?",
                              "ATENCION")) {
            // The parent is the main window, not this dialog, which is about to end; the till
            // window is shown without blocking and frees itself on close.
            auto* tills = new TFrmCajas(FrmPadre);
            tills->setAttribute(Qt::WA_DeleteOnClose);
            tills->show();
        }
        // Set whatever the answer was: linking a till over there does not revive this dialog, a
        // new one has to be created.
        closedAtCreation_ = true;
        return;
    }

    QSqlQuery q = db::run(ModHotel->zeltahotel(), "select id_caja, nombre from cajas order by id_caja");
    {
        // Filling the list and choosing row 0 would otherwise emit currentRowChanged. The blocker
        // ends with this scope, and the call at the end of the method does the first refresh once.
        const QSignalBlocker quiet(ListBoxCajas);
        while (q.next()) {
            auto* item = new QListWidgetItem(q.value(1).toString(), ListBoxCajas);
            item->setData(Qt::UserRole, q.value(0).toString());
        }
        if (ListBoxCajas->count() > 0) ListBoxCajas->setCurrentRow(0);
    }
    // The linked till is just displayed here: the selection starts at the lowest id_caja, which
    // may be another till.
    LabelCajaTrabajo->setText(linked);
    ListBoxCajasClick();
}

int TFrmAdminCajas::exec() {
    if (closedAtCreation_) return QDialog::Rejected;
    return QDialog::exec();
}

void TFrmAdminCajas::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Covers show(), which does not pass through exec(). The zero timer waits for the event loop,
    // so the dialog is not rejected in the middle of being shown.
    if (closedAtCreation_) QTimer::singleShot(0, this, &QDialog::reject);
}

void TFrmAdminCajas::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!Panel1->isHidden()) Panel1->setGeometry(rect());
}

// The common refresh, used after a selection, after an attempt to open, and when a session turns
// out to have been closed elsewhere.
void TFrmAdminCajas::ListBoxCajasClick() {
    QListWidgetItem* item = ListBoxCajas->currentItem();
    if (!item) {
        // No till to work on: nothing to open or close.
        idcaja.clear();
        LabelEstado->clear();
        PanelAbrirCaja->hide();
        PanelCerrarCaja->hide();
        return;
    }
    idcaja = item->data(Qt::UserRole).toString();
    try {
        LabelEstado->setText(EstadoCaja(idcaja));
        // The label's text decides, so EstadoCaja has to return exactly "Abierta" for an open
        // till; a translated word would bring up the opening panel instead.
        const bool open = LabelEstado->text() == "Abierta";
        PanelAbrirCaja->setVisible(!open);
        PanelCerrarCaja->setVisible(open);
        if (!open) return;
        EntradasSAlidasCaja(idcaja);
        saldo = currentBalance();
        LabelSaldo->setText(money(saldo));
    } catch (const DbError&) {
        // A failed read shows no message box, and saldo keeps the last figure read.
        LabelSaldo->setText("No disponible");
    }
}

void TFrmAdminCajas::SpeedButtonSubirClick() {
    if (ListBoxCajas->currentRow() > 0) ListBoxCajas->setCurrentRow(ListBoxCajas->currentRow() - 1);
}

void TFrmAdminCajas::SpeedButtonBajarClick() {
    const int row = ListBoxCajas->currentRow();
    // With three tills the last row that can still move down is 1; with nothing selected the row
    // is -1 and nothing happens.
    if (row >= 0 && row < ListBoxCajas->count() - 1) ListBoxCajas->setCurrentRow(row + 1);
}

double TFrmAdminCajas::currentBalance() const {
    return TFrmFunciones::DameSaldo(idcaja, 'E', 0);
}

void TFrmAdminCajas::EntradasSAlidasCaja(const QString& caja) {
    const tillsessions::Totals t = tillsessions::openSessionTotals(caja);
    cambioinicial = t.cambioInicial;
    TotEntradas = t.totEntradas;
    TotSalidas = t.totSalidas;
    TotEntradasContado = t.totEntradasContado;

    // The totals row lives in the shared scratch table beside the workstations' label
    // lists: it carries a name of its own, so it never erases a label list nor reads one.
    const QString mine = "#caja " + labellist::workstation();
    QSqlDatabase shop = ModHotel->zeltahotel();
    // Deleting before inserting keeps repeated calls from piling up rows, so the select below
    // finds just the totals written now.
    db::run(shop, "delete from auxiliar where puesto = ?", {mine});
    db::run(shop, "insert into auxiliar (id, campo1, campo2, campo3, puesto) values (?, ?, ?, ?, ?)",
            {ModHotel->keys.next(*ModHotel->Auxiliar), TFrmFunciones::TrataPrecio(TotEntradas),
             TFrmFunciones::TrataPrecio(TotSalidas), TFrmFunciones::TrataPrecio(TotEntradasContado), mine});
    TFrmFunciones::AbrirQuery(*ModHotel->consulta2,
                              "Select campo1 TotEntradas, campo2 TotSalidas, campo3 TotEntradasContado FROM "
                              "auxiliar where puesto = ?",
                              {mine});
}

void TFrmAdminCajas::BtnAbrirCajaClick() {
    if (idcaja.isEmpty()) return;
    tillsessions::Outcome outcome;
    try {
        outcome = tillsessions::openSession(idcaja.toInt(), tillsessions::Stamp::now());
    } catch (const DbError&) {
        dialogs::ShowMessage(openingFailed);
    } catch (const std::exception&) {
        dialogs::ShowMessage(openingFailed);
    }
    if (outcome.result == tillsessions::Result::AlreadyOpen) dialogs::ShowMessage(alreadyOpen);
    // Runs after a failure too, so the panels follow what the database says and not what was
    // attempted.
    ListBoxCajasClick();
}

void TFrmAdminCajas::BtnCerrarCajaClick() {
    if (idcaja.isEmpty()) return;
    const bool spanish = !FrmPadre || FrmPadre->idioma == "es";
    if (!dialogs::askYesNo(spanish ? "Confirme que desea cerrar la caja."
                                   : "Do you really want to close the point of sale?"))
        return;
    // The panel goes up before the attempt because cerrarcaja hides it on both normal outcomes and
    // leaves it standing when closeSession throws.
    showClosingPanel();
    cerrarcaja();
}

void TFrmAdminCajas::showClosingPanel() {
    LabelCambioFinal->setText(money(currentBalance()));
    Panel1->setGeometry(rect());
    Panel1->raise();
    Panel1->show();
}

void TFrmAdminCajas::cerrarcaja() {
    // A failure reaches the error window with nothing written, and the closing panel stays.
    const tillsessions::Outcome outcome =
        tillsessions::closeSession(idcaja.toInt(), tillsessions::Stamp::now());
    Panel1->hide();
    if (outcome.result == tillsessions::Result::NotOpen) {
        // Closed meanwhile at another workstation.
        dialogs::ShowMessage(notOpen);
        ListBoxCajasClick();
        return;
    }
    // The figures come from the closing itself, so they describe the session that was closed
    // without another read.
    cambioinicial = outcome.totals.cambioInicial;
    TotEntradas = outcome.totals.totEntradas;
    TotSalidas = outcome.totals.totSalidas;
    TotEntradasContado = outcome.totals.totEntradasContado;
    saldo = outcome.saldo;
    LabelEstado->setText("Cerrada");
    PanelCerrarCaja->hide();
    PanelAbrirCaja->show();
    // Comes last, when the window already shows the till as closed. Mail is asked for when
    // mailcierre is exactly "Y"; a missing setting counts as "N".
    if (closingReport && tillsessions::mayPrintClosing(employee()))
        closingReport(idcaja, outcome.idApcajas,
                      RegConfig::current().ReadString("CONFIGURACION", "mailcierre", "N") == "Y");
}

void TFrmAdminCajas::BtnCerrarCierreClick() {
    cerrarcaja();
}

void TFrmAdminCajas::BtnExtraerSaldoClick() {
    // The hook should return once the keypad is finished, since the totals are reread right after
    // it: offered 250.00 with 100.00 taken, the panel then shows 150.00.
    if (withdrawalKeypad) withdrawalKeypad(*this, money(currentBalance()));
    EntradasSAlidasCaja(idcaja);
    LabelCambioFinal->setText(money(currentBalance()));
}

bool TFrmAdminCajas::ExtraerSaldo(double importe, const QString& idModoPago) {
    tillsessions::Outcome outcome;
    // With no till selected withdraw is not called, and this starting value leads to the default
    // branch, which reports the till as not open.
    outcome.result = tillsessions::Result::NotOpen;
    try {
        if (!idcaja.isEmpty())
            outcome = tillsessions::withdraw(idcaja.toInt(), importe, idModoPago, tillsessions::Stamp::now());
    } catch (const DbError&) {
        dialogs::ShowMessage(TextoMensaje("extincorrecta"));
        return false;
    } catch (const std::exception&) {
        dialogs::ShowMessage(TextoMensaje("extincorrecta"));
        return false;
    }
    switch (outcome.result) {
    case tillsessions::Result::Done:
        dialogs::ShowMessage(TextoMensaje("extcorrecta"));
        return true;
    case tillsessions::Result::InvalidAmount:
        dialogs::ShowMessage("Importe no válido.\nInvalid amount.");
        return false;
    default:
        dialogs::ShowMessage(notOpen);
        return false;
    }
}

void TFrmAdminCajas::BtnCancelarClick() {
    // Withdrawals made from the panel have changed the totals. The session may also have been
    // closed elsewhere while the panel was up: then the full refresh switches the panels,
    // otherwise a new balance is enough.
    EntradasSAlidasCaja(idcaja);
    Panel1->hide();
    if (tillHasOpenSession(idcaja)) {
        saldo = currentBalance();
        LabelSaldo->setText(money(saldo));
    } else {
        ListBoxCajasClick();
    }
}

void TFrmAdminCajas::BtnMovimientosClick() {
    if (movementsWindow) {
        movementsWindow(this);
        return;
    }
    dialogs::ShowMessage(BtnMovimientos->text() + "\n\n" +
                         TFrmFunciones::knownTranslation("Esta función todavía no está disponible."));
}
