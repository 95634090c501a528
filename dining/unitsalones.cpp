/*
 * Edits the dining rooms through the shared dataset ModHotel->Salon and ties this workstation to
 * one room by a setting. The grid, navigator and edit boxes work on that one dataset, so its edit
 * state decides what the window may do: a pending row is posted before the designer opens, and
 * closing asks before dropping it.
 */
#include "dining/unitsalones.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "dining/unitconfigcomedor.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitsalones.h"

#include <QCloseEvent>
#include <QTabWidget>

TFrmSalones* FrmSalones = nullptr;

namespace {

bool pending(const Dataset* d) {
    return d->state() == Dataset::State::Edit || d->state() == Dataset::State::Insert;
}

} // namespace

TFrmSalones::TFrmSalones(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmSalones>()) {
    ui->setupUi(this);
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBNavigator1 = ui->DBNavigator1;
    Label4 = ui->Label4;
    AdvGlowButton1 = ui->AdvGlowButton1;
    AdvGlowButton2 = ui->AdvGlowButton2;
    BtnSalir = ui->BtnSalir;
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmSalones::AdvGlowButton1Click);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TFrmSalones::AdvGlowButton2Click);
    connect(BtnSalir, &QPushButton::clicked, this, [this] { close(); });
    FrmSalones = this;
    FormCreate();
}

TFrmSalones::~TFrmSalones() {
    // A newer window may have taken over the global pointer; only its current owner clears it.
    if (FrmSalones == this) FrmSalones = nullptr;
}

void TFrmSalones::FormCreate() {
    TFrmFunciones::cargartextos(this);
    Dataset* rooms = ModHotel->Salon;
    // The grid and the record share one page here; the helper's pages are not shown.
    auto* pages = new QTabWidget(this);
    pages->hide();
    setupMasterWindow(pages, DBGrid1, DBNavigator1, rooms, {"id_salon", "nombre"}, {"Id", "Nombre"});
    new FieldLink(rooms, "id_salon", DBEdit1);
    new FieldLink(rooms, "nombre", DBEdit2);
    Label4->setText(RegConfig::current().ReadString("CONFIGURACION", "NombreSalon", ""));
}

void TFrmSalones::AdvGlowButton1Click() {
    // The link is the room's name as it stands in the edit box, posted or not, rather than its id.
    RegConfig::current().WriteString("CONFIGURACION", "NombreSalon", DBEdit2->text());
    Label4->setText(DBEdit2->text());
}

void TFrmSalones::AdvGlowButton2Click() {
    Dataset* rooms = ModHotel->Salon;
    // A row that fails to post keeps the designer closed and stays pending here.
    if (pending(rooms) && !rooms->tryPost()) return;
    auto* designer = new TFrmConfigComedor(this);
    designer->show();
}

bool TFrmSalones::FormCloseQuery() {
    Dataset* rooms = ModHotel->Salon;
    if (!pending(rooms)) return true;
    // Yes discards the pending row and lets the window close; no leaves the edit untouched.
    if (!dialogs::askYesNo(TextoMensaje("pregpost"))) return false;
    rooms->cancel();
    return true;
}

void TFrmSalones::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject() on a visible dialog, so FormCloseQuery runs again; the
    // cancelled row is no longer pending, so no second question appears.
    QDialog::closeEvent(event);
}

// Escape arrives here without a closeEvent, hence the same check.
void TFrmSalones::reject() {
    if (FormCloseQuery()) QDialog::reject();
}
