#include "sales/unitpagar.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "sales/unitentradassalidascaja.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"

#include "ui_unitpagar.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTimer>

Tfrmpagar* frmpagar = nullptr;

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

} // namespace

Tfrmpagar::Tfrmpagar(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmpagar>()) {
    ui->setupUi(this);
    labelimporte = ui->labelimporte;
    DBText1 = ui->DBText1;
    DBText2 = ui->DBText2;
    gridpagos = ui->gridpagos;
    cmbnuevo = ui->cmbnuevo;
    cmbaceptar = ui->cmbaceptar;
    connect(cmbnuevo, &QPushButton::clicked, this, &Tfrmpagar::cmbnuevoClick);
    connect(cmbaceptar, &QPushButton::clicked, this, &Tfrmpagar::cmbaceptarClick);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Tfrmpagar::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &Tfrmpagar::Timer2Timer);

    pagos = new Dataset("pagos", TModHotel::connectionName, this);
    total = new Dataset("total", TModHotel::connectionName, this);
    total->addCalculatedField("saldo", [this](const Dataset& d) -> QVariant {
        return workstation::fromCents(workstation::cents(importe) - workstation::cents(d.number("total")));
    });
    auto* model = new DatasetModel(pagos, this);
    model->setColumns({"fecha", "hora", "modo_pago", "importe", "descripcion"},
                      {"Fecha", "Hora", "Forma de Pago", "Importe", "Descripcion"});
    gridpagos->setModel(model);
    // Each column as wide as its caption and the payments it shows; the description takes the rest.
    gridpagos->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gridpagos->horizontalHeader()->setStretchLastSection(true);

    TFrmFunciones::cargartextos(this);
    frmpagar = this;
}

Tfrmpagar::~Tfrmpagar() {
    if (frmpagar == this) frmpagar = nullptr;
}

void Tfrmpagar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrmpagar::openPayments() {
    const QString lookup = "select p.*, m.modo_pago from pagoscobros p "
                           "left join modo_pago m on m.id_modo_pago = p.id_modo_pago ";
    if (modo == "factura") {
        pagos->setSql(lookup + "where p.id_factura = ? and p.serie_fac = ? order by p.id_pagoscobros");
        pagos->setParams({idfactura, serie});
        total->setSql("select sum(importe) as total from pagoscobros "
                      "where id_factura = ? and serie_fac = ?");
        total->setParams({idfactura, serie});
    } else {
        pagos->setSql(lookup + "where p.id_venta = ? order by p.id_pagoscobros");
        pagos->setParams({idventa});
        total->setSql("select sum(importe) as total from pagoscobros where id_venta = ?");
        total->setParams({idventa});
    }
    // Read again whole: the sum has no key to stay on.
    pagos->close();
    pagos->open();
    total->close();
    total->open();
    showTotals();
}

void Tfrmpagar::showTotals() {
    DBText1->setText(workstation::formatAmount(totalPagado()));
    DBText2->setText(workstation::formatAmount(saldo()));
}

void Tfrmpagar::FormShow() {
    openPayments();
    if (autopago) Timer2->start();
}

qint64 Tfrmpagar::paidCents() const {
    return total->isOpen() && !total->isEmpty() ? workstation::cents(total->number("total")) : 0;
}

qint64 Tfrmpagar::dueCents() const {
    // An amount given with more decimals than money has is due to the cent.
    return workstation::cents(importe) - paidCents();
}

double Tfrmpagar::totalPagado() const {
    return workstation::fromCents(paidCents());
}

double Tfrmpagar::saldo() const {
    return workstation::fromCents(dueCents());
}

QString Tfrmpagar::description() const {
    const QString language = workstation::language();
    if (modo == "factura") {
        const QString number = serie + QString::number(idfactura);
        if (language == "es") return "Factura " + number;
        if (language == "en") return "Invoice " + number;
        if (language == "nl") return "Factuur " + number;
        return {};
    }
    return (language == "es" ? "Venta " : "Sale ") + QString::number(idventa);
}

void Tfrmpagar::cmbnuevoClick() {
    if (!total->isOpen()) openPayments();
    const double due = saldo();
    const QString amount = " " + workstation::formatAmount(due) + workstation::currency();
    workstation::showOnPoleDisplay(setting(due >= 0 ? "totalpagar" : "adevolver", ""), amount);

    const QString cuandoabro = setting("cuandoabro", "A");
    if (abrircajon && cuandoabro == "A") {
        workstation::openDrawer();
        abrircajon = false;
    }

    auto caja = std::make_unique<TFrmEntradasSalidasCaja>(this);
    caja->modo = "pagar";
    caja->saleMustBeOpen = modo == "venta";
    caja->setTipo(1);
    caja->radiotipo->hide();
    caja->abrircajon = false;
    if (Dataset* row = caja->row()) {
        row->setValue("importe", due);
        if (modo == "factura") {
            row->setValue("id_factura", idfactura);
            row->setValue("serie_fac", serie);
        } else {
            row->setValue("id_venta", idventa);
        }
        row->setValue("descripcion", description());
    }
    if (ventarapida == "S") caja->ventarapida = "S";
    const int result = dialogs::runModal(caja.get());
    if (result != QDialog::Accepted || !caja->posted()) {
        // A payment given up stops the automatic round; the cashier goes on by hand.
        autopago = false;
        abrircajon = false;
    }
    caja.reset();

    if (abrircajon && cuandoabro == "D") {
        workstation::openDrawer();
        abrircajon = false;
    }
    openPayments();
}

void Tfrmpagar::Timer2Timer() {
    Timer2->stop();
    while (autopago && dueCents() != 0) {
        const qint64 before = paidCents();
        cmbnuevoClick();
        // A round that recorded nothing would come back to the same amount for ever.
        if (paidCents() == before) autopago = false;
    }
    if (autopago) Timer1->start();
}

void Tfrmpagar::Timer1Timer() {
    Timer1->stop();
    cmbaceptarClick();
}

void Tfrmpagar::cmbaceptarClick() {
    Timer1->stop();
    Timer2->stop();
    if (!total->isOpen()) openPayments();
    pagada = dueCents() == 0;
    if (modo == "venta" && FrmVentas) FrmVentas->sale.aceptado = pagada;
    if (modo == "factura" && ModHotel) {
        Dataset& factura = *ModHotel->Factura;
        if (factura.state() == Dataset::State::Edit || factura.state() == Dataset::State::Insert)
            factura.setValue("pagada", pagada ? "Y" : "N");
    }
    done(pagada ? QDialog::Accepted : QDialog::Rejected);
}

void Tfrmpagar::reject() {
    // Esc and the close box are "Salir": the caller always learns whether it is paid.
    cmbaceptarClick();
}
