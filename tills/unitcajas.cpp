#include "tills/unitcajas.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/keywriter.h"
#include "widgets/masterwindow.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include "ui_unitcajas.h"

#include <QKeyEvent>

TFrmCajas* FrmCajas = nullptr;

namespace {

KeyWriter& tillKeys() {
    static KeyWriter keys;
    return keys;
}

KeyWriter::Rule tillKeyRule() {
    KeyWriter::Rule r;
    r.column = "id_caja";
    r.width = 2;
    r.highest = "select max(id_caja) from cajas";
    return r;
}

// The rules of the tills this window relies on, added once to the shared dataset
// beside whatever rules it already has: a new till that meets another
// workstation's new till with the same code takes the next one, and a till that
// sessions or cash movements refer to cannot be deleted, since they would lose
// their till.
void addTillRules(Dataset* cajas) {
    if (cajas->property("vekTillRules").toBool()) return;
    cajas->setProperty("vekTillRules", true);
    tillKeys().add(cajas, tillKeyRule());
    cajas->onPostError = tillKeys().saveError(cajas->onPostError);
    Dataset::Event before = cajas->beforeDelete;
    cajas->beforeDelete = [before](Dataset& d) {
        const QVariant used = db::scalar(d.database(),
                                         "select exists(select 1 from apcajas where id_caja = ?) or "
                                         "exists(select 1 from pagoscobros where id_caja = ?)",
                                         {d.value("id_caja"), d.value("id_caja")});
        if (used.toInt() != 0) {
            dialogs::ShowMessage(
                "No es posible borrar el punto de venta: tiene sesiones o movimientos de caja.\n"
                "The point of sale cannot be deleted: it has sessions or cash movements.");
            throw Abort();
        }
        if (before) before(d);
    };
}

} // namespace

TFrmCajas::TFrmCajas(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmCajas>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    DBNavigator1 = ui->DBNavigator1;
    Label17 = ui->Label17;
    LabelNuevoId = ui->LabelNuevoId;
    AdvGlowButton2 = ui->AdvGlowButton2;
    BtnIdioma = ui->BtnIdioma;
    LabelNuevoId->hide();
    DBEdit2->installEventFilter(this);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TFrmCajas::AdvGlowButton2Click);
    connect(DBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { DBNavigator1Click(b); });
    FrmCajas = this;
    FormCreate();
}

TFrmCajas::~TFrmCajas() {
    if (FrmCajas == this) FrmCajas = nullptr;
}

void TFrmCajas::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    Dataset* cajas = ModHotel->Cajas;
    addTillRules(cajas);
    setupMasterWindow(PageControl1, DBGrid1, DBNavigator1, cajas, {"id_caja", "nombre", "descripcion"},
                      {"Id", "Nombre", "Descripcion"});
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmCajas::DBGrid1DblClick);
    new FieldLink(cajas, "id_caja", DBEdit1);
    new FieldLink(cajas, "nombre", DBEdit2);
    new FieldLink(cajas, "descripcion", DBEdit3);
    LabelNuevoId->setText(nextTillCode());
    Label17->setText(RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", ""));
}

QString TFrmCajas::nextTillCode() {
    addTillRules(ModHotel->Cajas);
    return tillKeys().next(*ModHotel->Cajas).toString();
}

void TFrmCajas::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

void TFrmCajas::DBNavigator1Click(int button) {
    Dataset* cajas = ModHotel->Cajas;
    switch (button) {
    case DbNavigator::Insert:
        // Taken now rather than when the window opened, so a till added meanwhile
        // elsewhere is counted; a clash at the save still moves on to the next code.
        LabelNuevoId->setText(tillKeys().assign(*cajas).toString());
        break;
    case DbNavigator::Post:
        // The grid shows the code as stored (1, not "01").
        cajas->refresh();
        LabelNuevoId->setText(nextTillCode());
        break;
    case DbNavigator::Delete:
        LabelNuevoId->setText(nextTillCode());
        break;
    default:
        break;
    }
}

void TFrmCajas::AdvGlowButton2Click() {
    RegConfig& config = RegConfig::current();
    config.WriteString("CONFIGURACION", "NombreCaja", DBEdit2->text());
    const QString linked = config.ReadString("CONFIGURACION", "NombreCaja", "");
    Label17->setText(linked);
    if (!FrmPadre) return;
    FrmPadre->showLinkedTill(linked);
    // The main window checks the session of idcaja and the sales screen works on
    // the till of NombreCaja: both name the same till from now on.
    const QVariant id = db::scalar(ModHotel->zeltahotel(),
                                   "select id_caja from cajas where nombre = ? "
                                   "order by id_caja limit 1",
                                   {linked});
    if (!id.isNull()) FrmPadre->idcaja = id.toString();
}

bool TFrmCajas::eventFilter(QObject* watched, QEvent* event) {
    // A till name never holds "-": the key does nothing there.
    if (watched == DBEdit2 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->text() == "-")
        return true;
    return QDialog::eventFilter(watched, event);
}
