#include "invoicing/unittiquets.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffrights.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "invoicing/documentparts.h"
#include "invoicing/invoicedocs.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitselserie.h"
#include "printing/unitfunciones_print.h"
#include "widgets/dbnavigator.h"
#include "widgets/unitfunciones_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>

#include "ui_unittiquets.h"

TFrmTiquets* FrmTiquets = nullptr;

namespace {
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}
} // namespace

TFrmTiquets::TFrmTiquets(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTiquets>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    editticket = ui->editticket;
    editventa = ui->editventa;
    editserie = ui->editserie;
    desde = ui->desde;
    hasta = ui->hasta;
    horadesde = ui->horadesde;
    horahasta = ui->horahasta;
    comboforma = ui->comboforma;
    comboimporte = ui->comboimporte;
    combocliente = ui->combocliente;
    labelcount = ui->labelcount;
    labeltotal = ui->labeltotal;
    labelticket = ui->labelticket;
    grid = ui->grid;
    gridlineas = ui->gridlineas;
    gridpagos = ui->gridpagos;
    memonotas = ui->memonotas;
    btnanular = ui->btnanular;
    btnreembolso = ui->btnreembolso;
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    editticket->setValidator(digits);
    editventa->setValidator(digits);
    editserie->setText(TModHotel::serieFactura());
    desde->setDate(QDate::currentDate());
    hasta->setDate(QDate::currentDate());
    horadesde->setTime(QTime(0, 0, 0));
    horahasta->setTime(QTime(23, 59, 59));
    comboimporte->addItems({"Todos", "Positivos", "Negativos"});
    combocliente->addItems({"Todos", "Sí", "No"});
    connect(ui->BtnSalir, &QPushButton::clicked, this, &QDialog::close);
    ui->BtnCambiarCliente->setVisible(bool(InvoicingWindows::chooseCustomer));
    connect(ui->BtnCambiarCliente, &QPushButton::clicked, this, &TFrmTiquets::CambiarClienteClick);
    connect(ui->BtnCSV, &QPushButton::clicked, this, [this] { TFrmFunciones::exportagrid(grid, "csv"); });

    tiquets = new Dataset("tiquets", TModHotel::connectionName, this);
    auto* m = new DatasetModel(tiquets, this);
    m->setColumns({"serie", "id_tiquet", "fecha_tiquet", "horatiquet", "nomcliente", "apecliente", "total"},
                  {"Serie", "Ticket", "Fecha", "Hora", "Cliente Nombre", "Cliente Apellidos", "Total"});
    grid->setModel(m);
    grid->horizontalHeader()->setStretchLastSection(true);
    lineas = new Dataset("lintiquet", TModHotel::connectionName, this);
    documentparts::addLineTotal(lineas);
    auto* ml = new DatasetModel(lineas, this);
    ml->setColumns(
        {"id_linea", "complementog", "observaciones", "precio", "cantidad", "descuento", "avgiva",
         "impuesto2", "totlinea"},
        {"Linea", "Producto", "Observaciones", "Precio", "Cantidad", "% Desc.", "% Imp.", "% Imp2", "Total"});
    gridlineas->setModel(ml);
    pagos = new Dataset("pagosticket", TModHotel::connectionName, this);
    auto* mp = new DatasetModel(pagos, this);
    mp->setColumns({"fecha", "hora", "modo", "importe", "descripcion"},
                   {"Fecha", "Hora", "Forma de Pago", "Importe", "Descripcion"});
    gridpagos->setModel(mp);
    resumen = new Dataset("resumen", TModHotel::connectionName, this);
    lineaslista = new Dataset("lineaslista", TModHotel::connectionName, this);
    empresa = new Dataset("empresa", Tmodzelta::connectionName, this);
    empresa->setSql("select * from empresa");

    comboforma->addItem("");
    QSqlQuery q = db::run(shop(), "select id_modo_pago, modo_pago from modo_pago order by id_modo_pago");
    while (q.next())
        comboforma->addItem(q.value(0).toString() + " - " + q.value(1).toString());
    const int employee = FrmPadre ? FrmPadre->idcamarero : 0;
    btnanular->setVisible(staffrights::has(shop(), employee, "anulartickets"));
    labeltotal->setVisible(staffrights::has(shop(), employee, "puedeimprimircierre"));

    for (QLineEdit* e : {editticket, editventa, editserie})
        connect(e, &QLineEdit::textChanged, this, &TFrmTiquets::busquedafiltro);
    for (QDateEdit* d : {desde, hasta})
        connect(d, &QDateEdit::dateChanged, this, &TFrmTiquets::busquedafiltro);
    for (QTimeEdit* d : {horadesde, horahasta})
        connect(d, &QTimeEdit::timeChanged, this, &TFrmTiquets::busquedafiltro);
    for (QComboBox* b : {comboforma, comboimporte, combocliente})
        connect(b, &QComboBox::currentIndexChanged, this, &TFrmTiquets::busquedafiltro);
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        tiquets->moveTo(i.row());
        mostrarTicket();
        PageControl1->setCurrentIndex(1);
    });
    connect(btnanular, &QPushButton::clicked, this, &TFrmTiquets::AnularTicketClick);
    connect(btnreembolso, &QPushButton::clicked, this, &TFrmTiquets::CompletarReembolsoClick);
    connect(ui->BtnImprimir, &QPushButton::clicked, this, &TFrmTiquets::ImprimirTicketClick);
    connect(ui->BtnRecalc, &QPushButton::clicked, this, &TFrmTiquets::RecalcClick);
    connect(ui->BtnNotas, &QPushButton::clicked, this, &TFrmTiquets::EditarNotasClick);
    connect(ui->BtnGuardar, &QPushButton::clicked, this, &TFrmTiquets::GuardarNotasClick);
    connect(ui->BtnLista, &QPushButton::clicked, this, &TFrmTiquets::ImprimirListaClick);
    connect(ui->BtnUnoAUno, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < tiquets->recordCount(); ++i) {
            tiquets->moveTo(i);
            ImprimirTicketClick();
        }
    });
    connect(ui->BtnVolver, &QPushButton::clicked, this, [this] { PageControl1->setCurrentIndex(0); });
    // Walking the found documents shows each one with its lines and payments.
    ui->navegador->setDataset(tiquets);
    ui->navegador->setVisibleButtons(
        {DbNavigator::First, DbNavigator::Prior, DbNavigator::Next, DbNavigator::Last});
    connect(tiquets, &Dataset::currentChanged, this, [this] {
        if (!locating_) mostrarTicket();
    });
    TFrmFunciones::cargartextos(this);
    FrmTiquets = this;
    loading_ = false;
    busquedafiltro();
}

TFrmTiquets::~TFrmTiquets() {
    if (FrmTiquets == this) FrmTiquets = nullptr;
}

void TFrmTiquets::busquedafiltro() {
    if (loading_) return;
    QString where;
    QVariantList p;
    if (editticket->text().isEmpty()) {
        where = " where t.id_tiquet is not null";
    } else {
        where = " where t.id_tiquet = ?";
        p << editticket->text().toLongLong();
    }
    // An emptied field finds the tickets without a series, as it always did.
    where += " and t.serie = ?";
    p << editserie->text();
    if (!editventa->text().isEmpty())
        where +=
            " and (t.id_tiquet, t.serie) in (select id_tiquet, serie from ventadirecta where id_venta = ?)",
            p << editventa->text().toLongLong();
    if (comboimporte->currentIndex() == 1) where += " and t.total >= 0";
    if (comboimporte->currentIndex() == 2) where += " and t.total < 0";
    const QString withoutCustomer = where;
    const QVariantList withoutCustomerParams = p;
    if (combocliente->currentIndex() == 1) where += " and t.dni in (select dni from cliente)";
    if (combocliente->currentIndex() == 2)
        where += " and (t.dni is null or t.dni not in (select dni from cliente))";
    QString dates =
        " and t.fecha_tiquet >= ? and t.fecha_tiquet <= ? and t.horatiquet >= ? and t.horatiquet <= ?";
    QVariantList dp{desde->date(), hasta->date(), horadesde->time().toString("HH:mm:ss"),
                    horahasta->time().toString("HH:mm:ss")};
    QString method;
    QVariantList mp;
    if (comboforma->currentIndex() > 0) {
        method = " and (t.id_tiquet, t.serie) in (select id_tiquet, serie_fac from pagoscobros where "
                 "id_modo_pago = ?)";
        mp << comboforma->currentText().section(" - ", 0, 0).trimmed();
    }
    where += dates + method;
    p << dp << mp;
    encontrados = "select t.serie, t.id_tiquet from tiquet t" + withoutCustomer + dates + method;
    encontradosParams = withoutCustomerParams + dp + mp;
    tiquets->close();
    tiquets->setSql(
        "select t.*, c.nombre as nomcliente, c.apellidos as apecliente, k.nombre as NomCaja from tiquet t "
        "left join cliente c on c.dni = t.dni left join cajas k on k.id_caja = t.id_caja" +
        where + " order by t.id_tiquet desc");
    tiquets->setParams(p);
    tiquets->open();
    labelcount->setText(QString::number(tiquets->recordCount()) + " ");
    const double total =
        db::scalar(
            shop(),
            QString("select round(sum(%1), 2) from ventadir_comg vc where vc.id_venta in (select v.id_venta "
                    "from ventadirecta v where (v.id_tiquet, v.serie) in (select t.id_tiquet, t.serie from "
                    "tiquet t" +
                    where + "))")
                .arg(documentparts::grossOfLine),
            p)
            .toDouble();
    labeltotal->setText(QString::number(total) + (FrmPadre ? FrmPadre->CurrencyString : QString()));
    if (tiquets->isEmpty()) PageControl1->setCurrentIndex(0);
    mostrarTicket();
}

QString TFrmTiquets::serieActual() const {
    return tiquets->isEmpty() ? QString() : tiquets->text("serie");
}

qlonglong TFrmTiquets::ticketActual() const {
    return tiquets->isEmpty() ? 0 : tiquets->value("id_tiquet").toLongLong();
}

bool TFrmTiquets::locate(const QString& serie, qlonglong number) {
    const int row = documentparts::rowOfDocument(*tiquets, "id_tiquet", serie, number);
    if (row < 0) return false;
    locating_ = true;
    tiquets->moveTo(row);
    locating_ = false;
    mostrarTicket();
    return true;
}

void TFrmTiquets::mostrarTicket() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    const qlonglong venta =
        db::scalar(
            shop(),
            "select id_venta from ventadirecta where id_tiquet = ? and serie = ? order by id_venta limit 1",
            {n, s})
            .toLongLong();
    lineas->close();
    lineas->setSql("select * from ventadir_comg where id_venta = ? order by id_linea");
    lineas->setParams({venta});
    lineas->open();
    pagos->close();
    pagos->setSql("select p.*, m.modo_pago as modo from pagoscobros p left join modo_pago m on "
                  "m.id_modo_pago = p.id_modo_pago where p.id_tiquet = ? and p.serie_fac = ? order by "
                  "p.id_pagoscobros");
    pagos->setParams({n, s});
    pagos->open();
    const bool pending = n > 0 && tiquets->text("reembolso_pendiente") == "S";
    btnreembolso->setVisible(pending);
    if (n == 0) {
        labelticket->clear();
        return;
    }
    labelticket->setText(
        QString("Ticket: %1   Serie %2   Fecha: %3   Hora %4   Cliente: %5 %6 %7   Observaciones: %8"
                "   Total: %9%10")
            .arg(n)
            .arg(s, tiquets->value("fecha_tiquet").toDate().toString("dd/MM/yyyy"),
                 tiquets->value("horatiquet").toTime().toString("HH:mm:ss"), tiquets->text("dni"),
                 tiquets->text("nomcliente"), tiquets->text("apecliente"), tiquets->text("observaciones"),
                 QString::number(tiquets->number("total"), 'f', 2))
            .arg(pending ? "   Reembolso pendiente / Refund pending" : "") +
        "   " + tiquets->text("NomCaja"));
}

bool TFrmTiquets::refund(qlonglong idTiquet, const QString& serie) {
    const invoicedocs::TicketAnnulment a = invoicedocs::pendingRefund(shop(), serie, idTiquet);
    if (a.idTiquet == 0) return true;
    if (!InvoicingWindows::tender) return false;
    anulacionpagada = false;
    InvoicingWindows::Tender t;
    t.modo = "anulacion";
    t.importe = -a.refund;
    t.idventa = int(a.idVenta);
    t.autopago = true;
    // The refund is asked for until it is paid out; a round in which nothing more
    // is paid leaves the annulment waiting, to be completed from this window.
    for (;;) {
        const double before =
            db::scalar(shop(), "select coalesce(sum(importe), 0) from pagoscobros where id_venta = ?",
                       {a.idVenta})
                .toDouble();
        anulacionpagada = InvoicingWindows::tender(this, t);
        if (anulacionpagada) break;
        const double after =
            db::scalar(shop(), "select coalesce(sum(importe), 0) from pagoscobros where id_venta = ?",
                       {a.idVenta})
                .toDouble();
        if (after == before) break;
        t.autopago = false;
    }
    if (anulacionpagada) invoicedocs::completeRefund(shop(), a);
    return anulacionpagada;
}

void TFrmTiquets::AnularTicketClick() {
    const qlonglong n = ticketActual();
    if (n == 0) return;
    const QString s = serieActual();
    const QString nombre = RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", "");
    const QString idCaja =
        db::scalar(shop(), "select id_caja from cajas where nombre = ?", {nombre}).toString();
    const QString session = idCaja.isEmpty() ? QString() : TFrmFunciones::Dameapcajas(idCaja);
    const bool es = !FrmPadre || FrmPadre->idioma == "es";
    if (session.isEmpty()) {
        dialogs::alert(
            es ? "El punto de venta está cerrado, no es posible realizar movimientos, abra el punto de venta"
               : "This Point of sale is closed, please open the point of sale to add movements");
        return;
    }
    Tfrmselserie::pick(this);
    invoicedocs::Who who;
    who.idEmpresa = Tmodzelta::idEmpresaCentro();
    who.idCentro = Tmodzelta::idCentro();
    who.idEntidad = invoicedocs::currentEntidad();
    who.idCaja = idCaja.toInt();
    if (FrmPadre)
        who.fecha = FrmPadre->fechaservidor.isValid() ? FrmPadre->fechaservidor.date() : QDate::currentDate();
    invoicedocs::TicketAnnulment a;
    try {
        a = invoicedocs::annulTicket(shop(), s, n, TModHotel::serieFactura(), session.toInt(), who);
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
        return;
    }
    const bool paid = refund(a.idTiquet, a.serie);
    PageControl1->setCurrentIndex(0);
    busquedafiltro();
    if (paid)
        dialogs::alert("Ticket anulado / Ticket Voided");
    else
        dialogs::alert(
            QString("Ticket anulado; el reembolso del ticket %1%2 está pendiente. / Ticket voided; the "
                    "refund of ticket %1%2 is pending.")
                .arg(a.serie)
                .arg(a.idTiquet));
}

void TFrmTiquets::CompletarReembolsoClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    if (n == 0) return;
    const QString nombre = RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", "");
    const QString idCaja =
        db::scalar(shop(), "select id_caja from cajas where nombre = ?", {nombre}).toString();
    if (idCaja.isEmpty() || TFrmFunciones::Dameapcajas(idCaja).isEmpty()) {
        dialogs::alert(
            "El punto de venta está cerrado, no es posible realizar movimientos, abra el punto de venta");
        return;
    }
    if (refund(n, s)) dialogs::alert("Ticket anulado / Ticket Voided");
    busquedafiltro();
    locate(s, n);
}

void TFrmTiquets::ImprimirTicketClick() {
    const qlonglong venta =
        db::scalar(
            shop(),
            "select id_venta from ventadirecta where id_tiquet = ? and serie = ? order by id_venta limit 1",
            {ticketActual(), serieActual()})
            .toLongLong();
    if (venta > 0) TFrmFunciones::imprimeticket(int(venta), false);
}

void TFrmTiquets::CambiarClienteClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    if (n == 0 || !InvoicingWindows::chooseCustomer) return;
    const QString dni = InvoicingWindows::chooseCustomer(this, tiquets->text("dni")).trimmed();
    if (dni.isEmpty()) return;
    // The ticket and its sale name one customer: both change, or neither.
    try {
        db::writeTransaction(shop(), [&] {
            SqlTransaction write(shop());
            db::run(shop(), "update tiquet set dni = ? where id_tiquet = ? and serie = ?", {dni, n, s});
            db::run(shop(), "update ventadirecta set dni = ? where id_tiquet = ? and serie = ?", {dni, n, s});
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::ShowMessage(
            dialogs::failureText(e, spanishOrEnglish("No se ha podido cambiar el cliente del ticket.",
                                                     "The ticket's customer could not be changed.")));
        return;
    }
    busquedafiltro();
    locate(s, n);
}

void TFrmTiquets::RecalcClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    if (n == 0) return;
    const double total =
        db::scalar(
            shop(),
            QString(
                "select round(sum(%1), 2) from ventadir_comg vc where vc.id_venta in (select id_venta from "
                "ventadirecta where id_tiquet = ? and serie = ?)")
                .arg(documentparts::grossOfLine),
            {n, s})
            .toDouble();
    db::run(shop(), "update tiquet set total = ? where id_tiquet = ? and serie = ?", {total, n, s});
    busquedafiltro();
    locate(s, n);
}

void TFrmTiquets::EditarNotasClick() {
    if (ticketActual() == 0) return;
    memonotas->setPlainText(tiquets->text("observaciones"));
    memonotas->show();
}

void TFrmTiquets::GuardarNotasClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    db::run(shop(), "update tiquet set observaciones = ? where id_tiquet = ? and serie = ?",
            {memonotas->toPlainText().left(249), n, s});
    busquedafiltro();
    locate(s, n);
    memonotas->hide();
}

void TFrmTiquets::abrirResumen() {
    resumen->close();
    resumen->setSql(documentparts::taxSummary(
        "v.serie, v.id_tiquet", "from ventadirecta v join ventadir_comg vc on vc.id_venta = v.id_venta where "
                                "(v.serie, v.id_tiquet) in (" +
                                    encontrados + ")"));
    resumen->setParams(encontradosParams);
    resumen->open();
}

void TFrmTiquets::ImprimirListaClick() {
    abrirResumen();
    lineaslista->close();
    lineaslista->setSql(
        "select v.serie as serie, v.id_tiquet as id_tiquet, vc.* from ventadirecta v join ventadir_comg "
        "vc on v.id_venta = vc.id_venta where (v.serie, v.id_tiquet) in (" +
        encontrados + ")");
    lineaslista->setParams(encontradosParams);
    lineaslista->open();
    pagos->close();
    pagos->setSql("select * from pagoscobros p where (p.serie_fac, p.id_tiquet) in (" + encontrados + ")");
    pagos->setParams(encontradosParams);
    pagos->open();
    if (!empresa->isOpen()) empresa->open();
    TFrmFunciones::LLamaReportsExt("BusquedaTiquet", false, nullptr, empresa, nullptr, tiquets, resumen,
                                   lineaslista, pagos);
    mostrarTicket();
}
