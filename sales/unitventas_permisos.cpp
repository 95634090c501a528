// Who works at the sales screen and what each employee may do there: the buttons
// shown, the screen's keys and the change of employee.
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffrights.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "sales/saleheader.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "widgets/touchbutton.h"

#include "ui_unitventas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSqlQuery>

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

bool isDescendant(const QObject* child, const QObject* ancestor) {
    for (const QObject* o = child; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

} // namespace

// Sees the keys of the whole application before any control does, so the screen's
// keys work whichever of its controls has the focus.
class KeyPreview : public QObject {
  public:
    explicit KeyPreview(TFrmVentas* screen) : QObject(screen), screen_(screen) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            screen_->previewKey(watched, event);
        else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ShortcutOverride)
            // Every press is followed by its release: whatever comes next is a key of its own.
            screen_->lastKey_ = nullptr;
        return false;
    }

  private:
    TFrmVentas* screen_;
};

void TFrmVentas::setupPrivileges() {
    BitBtn3 = new TouchButton(QStringLiteral("Cambiar Empleado"), ui->Panelcabecera);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setFocusPolicy(Qt::NoFocus);
    BitBtn3->setMinimumSize(64, 48);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmVentas::BitBtn3Click);
    qApp->installEventFilter(new KeyPreview(this));
    // The settings tab, like a button, asks for its right again when it is opened.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && PageControl1->widget(index) == ui->tabconf && !mayAct("configurarventas"))
            PageControl1->setCurrentIndex(PageControl1->indexOf(tabtactil));
    });
}

void TFrmVentas::previewKey(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || !isVisible()) return;
    // A key a control passed on reaches its parents as the same event: it is acted on once.
    if (event == lastKey_ && lastKeyReceiver_ && watched != lastKeyReceiver_ &&
        isDescendant(lastKeyReceiver_, watched))
        return;
    lastKey_ = event;
    lastKeyReceiver_ = watched;
    auto* key = static_cast<QKeyEvent*>(event);
    teclaPantalla(key->key(), key->modifiers());
}

bool TFrmVentas::teclaPantalla(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers others = modifiers & ~Qt::KeypadModifier;
    if (others != Qt::NoModifier) return false;
    if (key == Qt::Key_Delete) {
        if (panelAbierto()) return false;
        BtnBorrarlineaClick();
        if (QLineas->isOpen()) QLineas->last();
        return true;
    }
    if ((key == Qt::Key_Plus || key == Qt::Key_Minus) && modifiers.testFlag(Qt::KeypadModifier)) {
        cambiarCantidad(key == Qt::Key_Plus ? 1 : -1);
        return true;
    }
    return FormKeyDown(key);
}

void TFrmVentas::permisoscamareros() {
    // The privilege columns, each with what it shows.
    struct Shown {
        const char* column;
        QList<QWidget*> controls;
    };
    auto named = [this](const char* name) { return findChild<QWidget*>(name); };
    const QList<Shown> table = {
        {"invitacion", {cmb_descuentototal}},
        {"cancelartiquet", {cmbcancelarventa}},
        {"finrotura", {cmbrotura}},
        {"fininvitacion", {cmbinvitacion}},
        {"preticket", {BitBtn6}},
        {"finalizarventas", {BitBtn1, AdvGlowButton1}},
        {"finautoconsumo", {cmbautoconsumo}},
        {"finotros", {cmbotros}},
        {"dividirventa", {named("JvTransparentButton1")}},
        {"eliminarimpuestos", {AdvGlowButton29}},
        {"aparcarticket", {BitBtn2}},
        {"cambiartarifa", {named("BitBtnCambTarifa")}},
        {"recuperarpendientes", {AdvGlowButton14, cmbcuentapendientes}},
        {"abrircajon", {BitBtnCajon}},
    };
    QStringList columns;
    for (const Shown& s : table)
        columns << s.column;
    columns << "configurarventas";
    QSqlQuery row = db::run(shop(), "select " + columns.join(", ") + " from camareros where id_camarero = ?",
                            {sale.idCamarero()});
    // An employee the shop does not know may use none of them.
    const bool found = row.next();
    for (int i = 0; i < table.size(); ++i) {
        const bool shown = found && staffrights::grants(table[i].column, row.value(i));
        for (QWidget* w : table[i].controls)
            if (w) w->setVisible(shown);
    }
    const int conf = PageControl1->indexOf(ui->tabconf);
    if (conf >= 0)
        PageControl1->setTabVisible(
            conf, found && staffrights::grants("configurarventas", row.value(table.size())));
    // The article register is offered exactly when the main menu offers it to this employee.
    if (FrmPadre)
        if (auto* articles = FrmPadre->findChild<QWidget*>("Cmb_Productos"))
            cmbcomplementog->setVisible(articles->isEnabled());
}

void TFrmVentas::BitBtn3Click() {
    const int before = sale.idCamarero();
    const QString beforeName = sale.camarero();
    sale.setCamareroAnterior(Label11->text());
    bool chosen = true;
    bool prompt = setting("IDCamareroVentasFin", "N") == "S" || setting("IDCamareroVentas", "N") == "S" ||
                  setting("idcambioempleado", "N") == "S";
    if (setting("idcambioempleado", "N") == "N") {
        sale.camareroaceptado = false;
        if (windows.chooseEmployee) windows.chooseEmployee(*this);
        // An employee with an access code proves it: the list alone never gives another's
        // rights. A chooser that took the code already says so, and so does a workstation
        // set to switch without codes.
        if (sale.idCamarero() != before && !sale.camareroaceptado &&
            setting("cambioempleadolibre", "N") != "S" &&
            !db::scalar(shop(), "select coalesce(clavecamarero, '') from camareros where id_camarero = ?",
                        {sale.idCamarero()})
                 .toString()
                 .isEmpty())
            prompt = true;
    }
    if (prompt) chosen = askEmployeeCode();
    if (!chosen) {
        // Nothing changes without a valid code.
        sale.setCamarero(before, beforeName);
        if (FrmPadre) FrmPadre->idcamarero = before;
        return;
    }
    applyEmployee();
    const qlonglong venta = sale.idVenta();
    if (venta <= 0) return;
    // A sale another workstation closed keeps the employee it was closed with.
    if (!saleheader::setEmployee(shop(), venta, sale.idCamarero())) {
        saleNoLongerOpen(venta);
        return;
    }
    saleHeader(venta, true);
}
