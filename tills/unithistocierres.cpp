#include "tills/unithistocierres.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_print.h"
#include "tills/unitadmincajas.h"
#include "tills/unitcajas.h"
#include "tills/unitpagoscobros.h"
#include "widgets/columnwidth.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unithistocierres.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QSqlQuery>

TFrmHistoCierres* FrmHistoCierres = nullptr;
// Static, so the hooks can be filled before any window exists. Either may be left empty, so each
// is tested before it is called.
TFrmHistoCierres::Windows TFrmHistoCierres::windows;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// The sums per payment method of a session, of the rows the condition keeps.
QString sumsSql(const QString& condition) {
    // The condition is pasted in front of the session test, so it must be empty or end in "and":
    // "p.importe > 0 and" gives "where p.importe > 0 and p.id_apcajas = ?". The inner join leaves
    // out movements whose payment method is not in modo_pago.
    return "select m.modo_pago as modo_pago, sum(p.importe) as importe from pagoscobros p join modo_pago m "
           "on "
           "m.id_modo_pago = p.id_modo_pago where " +
           condition + " p.id_apcajas = ? group by 1 order by 1";
}

// The movements of a session with their method's and employee's names.
QString movementsSql(const QString& condition) {
    // Left joins here, unlike in the sums: a movement without a known method or employee must
    // still be listed, with an empty name. The condition follows the same rule as in sumsSql.
    return "select p.*, m.modo_pago as NomModoPago, c.nombre as NomCamarero from pagoscobros p left join "
           "modo_pago "
           "m on m.id_modo_pago = p.id_modo_pago left join camareros c on c.id_camarero = p.id_camarero "
           "where " +
           condition + " p.id_apcajas = ? order by p.id_pagoscobros";
}

} // namespace

TFrmHistoCierres::TFrmHistoCierres(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmHistoCierres>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ComboCaja = ui->ComboCaja;
    DateDesde = ui->DateDesde;
    DateHasta = ui->DateHasta;
    gridaperturas = ui->gridaperturas;
    tabs = ui->tabs;
    GridMovimientos = ui->GridMovimientos;
    GridSaldos = ui->GridSaldos;
    GridCobros = ui->GridCobros;
    GridPagos = ui->GridPagos;
    BtnRecalcular = ui->BtnRecalcular;
    BitBtnAbrirCaja = ui->BitBtnAbrirCaja;
    BtnAnadir = ui->BtnAnadir;
    BtnBuscador = ui->BtnBuscador;
    // These four datasets are the window's own and must exist before FormCreate, which binds the
    // grids and signals to them. The movements have no dataset here because they use the shared
    // one.
    Qapcajas = new Dataset("Qapcajas", TModHotel::connectionName, this);
    cobros = new Dataset("cobros", TModHotel::connectionName, this);
    pagos = new Dataset("pagos", TModHotel::connectionName, this);
    saldos = new Dataset("saldos", TModHotel::connectionName, this);
    FrmHistoCierres = this;
    FormCreate();
}

TFrmHistoCierres::~TFrmHistoCierres() {
    // Only the window the global points to may clear it; a newer one may have replaced it.
    if (FrmHistoCierres == this) FrmHistoCierres = nullptr;
}

void TFrmHistoCierres::FormCreate() {
    TFrmFunciones::cargartextos(this);
    ComboCaja->addItem(QString());
    QSqlQuery tills = db::run(shop(), "select id_caja, nombre from cajas order by id_caja");
    while (tills.next())
        ComboCaja->addItem(tills.value(0).toString() + " - " + tills.value(1).toString(), tills.value(0));
    DateDesde->setDate(QDate::currentDate());
    DateHasta->setDate(QDate::currentDate());
    CalculaLimite();
    setupGrid(
        gridaperturas, Qapcajas,
        {"id_apcajas", "nomcaja", "fecha_apertura", "hora_apertura", "fecha_cierre", "hora_cierre",
         "cambio_finalreal", "saldo", "abiertatexto"},
        {"Id", "Punto de Venta", "Apertura", "Hora", "Cierre", "Hora", "Importe Final", "Saldo", "Abierta?"});
    Dataset* movements = ModHotel->PagosCobros;
    setupGrid(
        GridMovimientos, movements,
        {"fecha", "hora", "id_pagoscobros", "descripcion", "importe", "saldo", "NomModoPago", "NomCamarero"},
        {"Fecha", "Hora", "Id", "Descripción", "Importe", "Saldo", "Modo", "Empleado"});
    TFrmFunciones::sortOnTitleClick(GridMovimientos);
    setupGrid(GridSaldos, saldos, {"modo_pago", "importe"}, {"Modo de Pago", "Importe"});
    setupGrid(GridCobros, cobros, {"modo_pago", "importe"}, {"Modo de Pago", "Importe"});
    setupGrid(GridPagos, pagos, {"modo_pago", "importe"}, {"Modo de Pago", "Importe"});
    connect(Qapcajas, &Dataset::currentChanged, this, &TFrmHistoCierres::CargaMovimientos);
    connect(Qapcajas, &Dataset::rowsReset, this, &TFrmHistoCierres::CargaMovimientos);
    connect(tabs, &QTabWidget::currentChanged, this, &TFrmHistoCierres::CargaMovimientos);
    connect(ComboCaja, &QComboBox::currentIndexChanged, this, &TFrmHistoCierres::CalculaLimite);
    roomForNames(ComboCaja);
    for (QDateEdit* d : {DateDesde, DateHasta})
        connect(d, &QDateEdit::dateChanged, this, &TFrmHistoCierres::CalculaLimite);
    connect(BtnRecalcular, &QPushButton::clicked, this, [this] { BtnRecalcularClick(); });
    connect(BitBtnAbrirCaja, &QPushButton::clicked, this, [this] { BitBtnAbrirCajaClick(); });
    connect(BtnAnadir, &QPushButton::clicked, this, &TFrmHistoCierres::BtnAnadirClick);
    connect(BtnBuscador, &QPushButton::clicked, this, &TFrmHistoCierres::BtnBuscadorClick);
    connect(ui->BtnSesionesCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(gridaperturas, "csv"); });
    connect(ui->BtnSesionesExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(gridaperturas, "xls"); });
    auto pageGrid = [this] {
        return tabs->currentIndex() == 1   ? GridCobros
               : tabs->currentIndex() == 2 ? GridPagos
                                           : GridMovimientos;
    };
    connect(ui->BtnExportarCsv, &QPushButton::clicked, this,
            [pageGrid] { TFrmFunciones::exportagrid(pageGrid(), "csv"); });
    connect(ui->BtnExportarExcel, &QPushButton::clicked, this,
            [pageGrid] { TFrmFunciones::exportagrid(pageGrid(), "xls"); });
    CargaMovimientos();
}

// The sessions with their till's name, their last balance and whether they are open.
const char* const sessionsSql = "select a.*, c.nombre as nomcaja, (select p.saldo from pagoscobros p where "
                                "p.id_apcajas = a.id_apcajas order "
                                "by p.id_pagoscobros desc limit 1) as saldo, if(trim(a.abierta) = 'S', '✔', "
                                "'✘') as abiertatexto from apcajas "
                                "a left join cajas c on c.id_caja = a.id_caja";

// Builds the condition and its parameters side by side; they must stay in the same order because
// the placeholders are bound by position. With till 3 chosen the parameters are from date, to
// date, 3. Both dates are included in the range.
void TFrmHistoCierres::CalculaLimite() {
    const QString sql = sessionsSql;
    QString where = " where a.fecha_apertura >= ? and a.fecha_apertura <= ?";
    QVariantList params{DateDesde->date(), DateHasta->date()};
    if (ComboCaja->currentData().isValid()) {
        where += " and a.id_caja = ?";
        params << ComboCaja->currentData();
    }
    TFrmFunciones::AbrirQuery(*Qapcajas, sql + where + " order by a.id_apcajas", params);
    Qapcajas->setTable("apcajas");
    // Only the very first search falls back to every session. Later an empty result stays empty,
    // since the user chose those filters.
    if (firstSearch_ && Qapcajas->isEmpty()) {
        // A day without sessions opens on every session, the last one current.
        TFrmFunciones::AbrirQuery(*Qapcajas, sql + " order by a.id_apcajas");
        Qapcajas->last();
    }
    // Cleared whatever the first search found, so a first search with rows also uses up the
    // fallback.
    firstSearch_ = false;
}

bool TFrmHistoCierres::informeDeSesion(qlonglong idApcajas, bool mail) {
    if (!TFrmFunciones::AbrirQuery(*Qapcajas, QString(sessionsSql) + " where a.id_apcajas = ?",
                                   {idApcajas}) ||
        Qapcajas->isEmpty())
        return false;
    Qapcajas->setTable("apcajas");
    enviarmail = mail;
    return BitBtnAbrirCajaClick();
}

// Callers treat 0 as "no session": the recalculation and the report stop on it, and
// CargaMovimientos uses it as an id in its queries.
qlonglong TFrmHistoCierres::sessionId() const {
    return Qapcajas->isOpen() && !Qapcajas->isEmpty() ? Qapcajas->value("id_apcajas").toLongLong() : 0;
}

// Only the movement list depends on the tab; the three sums are loaded on every call. The
// condition strings end in "and" because movementsSql and sumsSql put the session test right
// behind them.
void TFrmHistoCierres::CargaMovimientos() {
    const qlonglong id = sessionId();
    const QString condition = tabs->currentIndex() == 1   ? "p.importe > 0 and"
                              : tabs->currentIndex() == 2 ? "p.importe < 0 and"
                                                          : "";
    Dataset* movements = ModHotel->PagosCobros;
    // Replaces whatever query the shared dataset held, so any other user of PagosCobros sees these
    // rows from now on.
    TFrmFunciones::AbrirQuery(*movements, movementsSql(condition), {id});
    movements->setTable("pagoscobros");
    TFrmFunciones::AbrirQuery(*cobros, sumsSql("p.importe > 0 and"), {id});
    TFrmFunciones::AbrirQuery(*pagos, sumsSql("p.importe < 0 and"), {id});
    TFrmFunciones::AbrirQuery(*saldos, sumsSql(""), {id});
}

bool TFrmHistoCierres::BtnRecalcularClick() {
    const qlonglong id = sessionId();
    if (id == 0) return false;
    QSqlDatabase db = shop();
    // What the running balance comes to: the float the session started from (its
    // opening marker's balance), then every movement, withdrawals taken out.
    const QString start = "(select coalesce((select p0.saldo from pagoscobros p0 where p0.id_apcajas = ? and "
                          "p0.tipo = 'V' order by p0.id_pagoscobros limit 1), 0))";
    const double computed = TFrmFunciones::Redondea(
        2, db::scalar(
               db,
               "select " + start +
                   " + coalesce(sum(case when tipo = 'S' then -importe when tipo = 'V' then 0 else importe "
                   "end), 0) from pagoscobros where id_apcajas = ?",
               {id, id})
               .toDouble());
    if (!dialogs::askYesNo("Saldo calculado = " + QString::number(computed, 'g', 15) +
                               " ¿aplicar el calculo?",
                           QApplication::applicationDisplayName(), QMessageBox::Question))
        return false;
    bool gone = false;
    try {
        db::writeTransaction(db, [&] {
            SqlTransaction tx(db);
            // Another workstation may have deleted the session while the question waited.
            const QVariant till =
                db::scalar(db, "select id_caja from apcajas where id_apcajas = ? for update", {id});
            gone = !till.isValid();
            if (gone) return;
            db::run(db, "select id_caja from cajas where id_caja = ? for update", {till});
            QSqlQuery rows =
                db::run(db,
                        "select id_pagoscobros, importe, tipo, saldo from pagoscobros where id_apcajas = ? "
                        "order by id_pagoscobros for update",
                        {id});
            QVector<QPair<qlonglong, double>> balances;
            double running = 0;
            bool first = true;
            while (rows.next()) {
                const QString tipo = rows.value(2).toString();
                if (first && tipo == "V")
                    running = rows.value(3).toDouble(); // the float carried from the last closing
                else if (tipo == "S")
                    running -= rows.value(1).toDouble();
                else if (tipo != "V")
                    running += rows.value(1).toDouble();
                first = false;
                running = TFrmFunciones::Redondea(2, running);
                balances.append({rows.value(0).toLongLong(), running});
            }
            rows.finish();
            for (const auto& [row, balance] : balances)
                db::run(db, "update pagoscobros set saldo = ? where id_pagoscobros = ?", {balance, row});
            db::run(db, "update apcajas set cambio_final = ? where id_apcajas = ?", {running, id});
            tx.commit();
        });
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    Qapcajas->refresh();
    CargaMovimientos();
    if (gone) dialogs::ShowMessage("La sesión de caja ya no existe; no se ha guardado nada.");
    return !gone;
}

QString TFrmHistoCierres::closingFolder() {
    return MainWindowState::privateFolder("cierres");
}

// Runs seven queries for the current session into the shared consulta datasets and hands them to
// the report "InformeCaja". With enviarmail unset the report call's result is returned; otherwise
// a PDF is written, checked and passed to the mail hook. Each failing step returns false.
bool TFrmHistoCierres::BitBtnAbrirCajaClick() {
    const qlonglong id = sessionId();
    if (id == 0) return false;
    QSqlDatabase db = shop();
    // An open session's closing figure is brought up to its last movement, so the report does not
    // show an old one. A session that is not open keeps its stored figure.
    if (Qapcajas->text("abierta").trimmed() == "S")
        db::run(
            db,
            "update apcajas set cambio_final = (select saldo from pagoscobros where id_apcajas = ? order by "
            "id_pagoscobros desc limit 1) where id_apcajas = ?",
            {id, id});
    // The %1 takes an extra condition that must be empty or end in "and", as in the helpers above.
    const QString all =
        "select pagoscobros.*, modo_pago.* from pagoscobros join modo_pago on "
        "pagoscobros.id_modo_pago = modo_pago.id_modo_pago where %1 pagoscobros.id_apcajas = ? "
        "order by id_pagoscobros asc";
    const QString sums =
        "select modo_pago.modo_pago as modo_pago, sum(pagoscobros.importe) as importe from "
        "pagoscobros join modo_pago on pagoscobros.id_modo_pago = modo_pago.id_modo_pago where %1 "
        "pagoscobros.id_apcajas = ? group by 1 order by 1 asc";
    // Each dataset is paired with its query: the session with its till, all movements, the sums of
    // receipts, payments and both, then the receipts and the payments one by one. Every query has
    // a single placeholder, the session id, which lets the loop below treat them alike.
    const struct {
        Dataset* set;
        QString sql;
    } sources[] = {
        {ModHotel->consulta,
         "select apcajas.*, cajas.nombre as CajaNombre from apcajas join cajas on cajas.id_caja = "
         "apcajas.id_caja where apcajas.id_apcajas = ?"},
        {ModHotel->consulta2, all.arg("")},
        {ModHotel->consulta3, sums.arg("pagoscobros.importe > 0 and")},
        {ModHotel->consulta4, sums.arg("pagoscobros.importe < 0 and")},
        {ModHotel->consulta5, sums.arg("")},
        {ModHotel->consulta6, all.arg("pagoscobros.importe > 0 and")},
        {ModHotel->consulta7, all.arg("pagoscobros.importe < 0 and")},
    };
    // Stops at the first query that fails, so no report is made from a mix of this session's rows
    // and older ones.
    for (const auto& s : sources)
        if (!TFrmFunciones::AbrirQuery(*s.set, s.sql, {id})) return false;
    Dataset* m = ModHotel->consulta;
    if (!enviarmail)
        return TFrmFunciones::LLamaReportsExt("InformeCaja", false, m, ModHotel->consulta2,
                                              ModHotel->consulta3, ModHotel->consulta4, ModHotel->consulta5,
                                              ModHotel->consulta6, ModHotel->consulta7);
    // The PDF is made for this closing: no file of an earlier one can be mailed in its place.
    const QString folder = closingFolder();
    // The name must match the "cierre" handed to the report call, to which ".pdf" is added;
    // otherwise the check below would look for the wrong file.
    const QString pdf = QDir(folder).filePath("cierre.pdf");
    QFile::remove(pdf);
    const bool written = TFrmFunciones::LLamaReportsPDFEXT(
        "InformeCaja", "cierre", folder, m, ModHotel->consulta2, ModHotel->consulta3, ModHotel->consulta4,
        ModHotel->consulta5, ModHotel->consulta6, ModHotel->consulta7);
    // Both are required: a report that claims success without leaving a file has nothing to mail.
    if (!written || !QFile::exists(pdf)) {
        dialogs::alert("Error enviando mensaje / Error Sending Message");
        return false;
    }
    if (!MainWindowState::IsConnectedToInternet()) {
        dialogs::alert("Error, no está conectado a Internet / Internet connection not avaiable");
        return false;
    }
    // The hook answers with an empty text when the mail was sent. When no hook is set, the text
    // "no mail service" makes the run count as failed.
    const QString error = windows.mailClosing ? windows.mailClosing(pdf) : QStringLiteral("no mail service");
    if (!error.isEmpty()) {
        dialogs::alert("Error enviando mensaje / Error Sending Message\n" + error);
        return false;
    }
    dialogs::alert("Mensaje Enviado / Message Sent");
    return true;
}

// Goes through three conditions before a movement can be entered: the workstation names a till,
// that till exists, and it has an open session. When one is not met, the user is offered a window
// to put it right and the method ends, so the button has to be pressed again afterwards.
void TFrmHistoCierres::BtnAnadirClick() {
    RegConfig& config = RegConfig::current();
    const QString name = config.ReadString("CONFIGURACION", "NombreCaja", "");
    if (name.isEmpty()) {
        if (dialogs::askYesNo(
                "Este puesto de trabajo no está vinculado a un punto de venta, no es posible realizar "
                "movimientos. ¿Deséa vincular este puesto de trabajo a un punto de venta ahora?",
                "ATENCION")) {
            auto* w = new TFrmAdminCajas(this);
            w->setAttribute(Qt::WA_DeleteOnClose);
            // Shown without waiting, unlike the modal search window; it frees itself on closing.
            w->show();
        }
        return;
    }
    // The configuration stores the till by name, not id. If two tills share the name, the one with
    // the lowest id is taken.
    const QVariant till =
        db::scalar(shop(), "select id_caja from cajas where nombre = ? order by id_caja limit 1", {name});
    if (till.isNull()) {
        if (dialogs::askYesNo(
                "El punto de venta vinculado a este puesto de trabajo no es correcto. ¿Deséa revisar la "
                "vinculación con puntos de venta ahora?",
                "ATENCION")) {
            auto* w = new TFrmCajas(this);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
        return;
    }
    // An empty session id means the till has no open session to book a movement on.
    if (TFrmFunciones::Dameapcajas(till.toString()).isEmpty()) {
        if (dialogs::askYesNo(
                "El punto de venta vinculado está cerrado, no es posible realizar movimientos de caja. "
                "¿Desea realizar la apertura del punto de venta?",
                "ATENCION")) {
            auto* w = new TFrmAdminCajas(this);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
        return;
    }
    if (windows.cashMovement) windows.cashMovement(this);
    // Read again even if nothing was entered, since the hook does not report what happened.
    // Without a hook this just refreshes the window.
    Qapcajas->refresh();
    CargaMovimientos();
}

void TFrmHistoCierres::BtnBuscadorClick() {
    // The search window has WA_DeleteOnClose and may already be gone when runModal returns. The
    // QPointer is null in that case, and deleting null does nothing; a plain pointer would be
    // freed twice.
    QPointer<TFrmPagosCobros> w = new TFrmPagosCobros(this);
    dialogs::runModal(w);
    delete w.data();
    // The search ran on the same shared movements dataset, so the current session's rows must be
    // loaded back into it.
    CargaMovimientos();
}
