/*
 * Runs the window that turns sales into an invoice which is already stored while the user edits
 * it. start() creates it and keeps its key in serie_ and n_, and the button handlers then change
 * that stored invoice directly, most of them calling reload() so that the labels and the grid show
 * what the database holds. finish() and CancelarClick() are the two ends: the first sets
 * finalizada, the second takes the invoice back and sets n_ to 0. start() must therefore come
 * before any other handler.
 */
#include "invoicing/unitfacturar.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/columnwidth.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "invoicing/documentparts.h"
#include "invoicing/invoicedocs.h"
#include "invoicing/invoicingwindows.h"
#include "printing/unitfunciones_print.h"
#include "widgets/columnwidth.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include "ui_unitfacturar.h"

TFrmFacturar* FrmFacturar = nullptr;

// Defined here, where ui_unitfacturar.h makes the form type complete, because destroying the owned
// ui object needs that.
TFrmFacturar::~TFrmFacturar() = default;

namespace {
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}
QString money(double v) {
    return QString::number(v, 'f', 2);
}
} // namespace

TFrmFacturar::TFrmFacturar(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmFacturar>()) {
    ui->setupUi(this);
    Comboserie = ui->Comboserie;
    Edit3 = ui->Edit3;
    Edit4 = ui->Edit4;
    labelcliente = ui->labelcliente;
    Memo1 = ui->Memo1;
    labelbi = ui->labelbi;
    labelci = ui->labelci;
    labeltf = ui->labeltf;
    DBGrid1 = ui->DBGrid1;
    connect(ui->BtnVistaPrevia, &QPushButton::clicked, this, &TFrmFacturar::VistaPreviaClick);
    connect(ui->BtnFinalizar, &QPushButton::clicked, this, &TFrmFacturar::FinalizarSinCobrarClick);
    connect(ui->BtnCobroParcial, &QPushButton::clicked, this, &TFrmFacturar::FinalizarCobroParcialClick);
    connect(ui->BtnCobrarTotal, &QPushButton::clicked, this, &TFrmFacturar::FinalizarCobrarTotalClick);
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &TFrmFacturar::CancelarClick);
    connect(ui->BtnLink, &QPushButton::clicked, this, &TFrmFacturar::BtnLinkClick);
    connect(ui->BtnUnlink, &QPushButton::clicked, this, &TFrmFacturar::BtnUnlinkClick);
    connect(ui->BtnCambiar, &QPushButton::clicked, this, &TFrmFacturar::CambiarClick);

    // Has no query until reload() sets one, so the grid stays empty until start() has made the
    // invoice.
    lineas = new Dataset("lineasfactura", TModHotel::connectionName, this);
    auto* model = new DatasetModel(lineas, this);
    documentparts::addLineTotal(lineas);
    // Fields and headings pair up by position, eight of each: a column added or moved in one list
    // must be in the other too.
    const QStringList fields{"complementog", "cantidad",  "precio",   "descuento",
                             "avgiva",       "impuesto2", "totlinea", "observaciones"};
    model->setColumns(fields,
                      {"Producto", "Cantidad", "Precio", "Dto", "% Imp.", "Imp2.", "Total", "Observaciones"});
    DBGrid1->setModel(model);
    documentparts::showAmounts(DBGrid1, fields);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    // The signal also fires when code changes the combo. settingSeries_ masks those changes, so
    // that only a choice by the user renumbers the invoice.
    connect(Comboserie, &QComboBox::currentTextChanged, this, [this] {
        if (!settingSeries_) ComboserieChange();
    });
    TFrmFunciones::cargartextos(this);
    limitToWidth(Memo1, db::columnWidth(shop(), "factura", "observaciones"));
}

// False means that no invoice remains and the window should not be shown. With parked, the sales'
// loose payments join the invoice too, and finish() closes the sales.
bool TFrmFacturar::start(const QList<qlonglong>& sales, const QString& dni, bool parked) {
    sales_ = sales;
    desdeaparcados = parked;
    dni_ = dni.trimmed();
    serie_ = TModHotel::serieFactura();
    settingSeries_ = true;
    Comboserie->clear();
    QSqlQuery q = db::run(shop(), "select serie from serie order by id_serie");
    while (q.next())
        Comboserie->addItem(q.value(0).toString());
    // The configured series may be absent from the table; it is added because setCurrentText() on
    // a plain list selects only entries that exist.
    if (Comboserie->findText(serie_) < 0) Comboserie->addItem(serie_);
    Comboserie->setCurrentText(serie_);
    settingSeries_ = false;
    Edit4->setText(serie_);
    invoicedocs::Who who;
    who.idEntidad = invoicedocs::currentEntidad();
    try {
        n_ = invoicedocs::invoiceSales(shop(), serie_, dni_, who, sales_, parked);
    } catch (const invoicedocs::Refused& r) {
        // Another workstation invoiced the sale first: there is nothing to offer.
        dialogs::ShowMessage(r.text);
        n_ = 0;
        cancelada = true;
        return false;
    }
    // The invoice is stored by now, so going on without a customer means cancelling it. The window
    // is normally not visible yet, and the caller learns of it from the result.
    if (dni_.isEmpty() && !askCustomer()) {
        CancelarClick();
        return false;
    }
    reload();
    return true;
}

// A blank answer opens the picker again, so false comes only when no picker is wired or the write
// is refused.
bool TFrmFacturar::askCustomer() {
    if (!InvoicingWindows::chooseCustomer) {
        dialogs::ShowMessage("La factura necesita un cliente. / The invoice needs a customer.");
        return false;
    }
    // The invoice is not stored without its customer.
    QString chosen;
    while (chosen.isEmpty())
        chosen = InvoicingWindows::chooseCustomer(this, dni_).trimmed();
    dni_ = chosen;
    return store(invoicedocs::Field::Customer, dni_);
}

void TFrmFacturar::reload() {
    Edit3->setText(QString::number(n_));
    Edit4->setText(serie_);
    lineas->close();
    // Number and series are needed together, since each series counts on its own: number 15 can
    // exist in two of them.
    lineas->setSql(
        "select * from ventadir_comg where id_factura = ? and serie = ? order by id_venta, id_linea");
    lineas->setParams({n_, serie_});
    lineas->open();
    const invoicedocs::Totals t = invoicedocs::invoiceTotals(shop(), serie_, n_);
    labelbi->setText(money(t.bi));
    labelci->setText(money(t.ci));
    labeltf->setText(money(t.tf));
    QSqlQuery c = db::run(shop(),
                          "select concat(coalesce(nombre, ''), ' ', coalesce(apellidos, '')) from cliente "
                          "where dni = ?",
                          {dni_});
    labelcliente->setText(dni_ + "  " + (c.next() ? c.value(0).toString().trimmed() : QString()));
}

void TFrmFacturar::ComboserieChange() {
    const QString chosen = Comboserie->currentText();
    if (chosen == serie_ || n_ == 0) return;
    // The list of series may hold names longer than an invoice's series column.
    const int width = db::columnWidth(shop(), "factura", "serie");
    // Counts whole characters, as toUcs4() gives one entry for a character that takes two QChars.
    // With a width of 2, "ABC" is turned down; a width of 0 or less skips the check.
    if (width > 0 && chosen.toUcs4().size() > width) {
        dialogs::ShowMessage(
            QString("La serie \"%1\" pasa de los %2 caracteres que admite una factura: elija otra / "
                    "The series \"%1\" is longer than the %2 characters an invoice holds: "
                    "choose another")
                .arg(chosen)
                .arg(width));
        settingSeries_ = true;
        Comboserie->setCurrentText(serie_);
        settingSeries_ = false;
        return;
    }
    // The old series is still needed to find the invoice, so serie_ changes only afterwards. If
    // the highest number in B is 7, A 15 becomes B 8.
    n_ = invoicedocs::changeSeries(shop(), serie_, n_, chosen);
    serie_ = chosen;
    // Also brings back lines the user had unlinked, as they are open again; false leaves payments
    // alone.
    invoicedocs::linkSales(shop(), serie_, n_, sales_, false);
    reload();
}

void TFrmFacturar::BtnLinkClick() {
    invoicedocs::linkSales(shop(), serie_, n_, sales_, false);
    reload();
}

void TFrmFacturar::BtnUnlinkClick() {
    invoicedocs::unlinkAll(shop(), serie_, n_);
    reload();
}

// Turns a refusal into a message and false, on which callers stop; other exceptions pass through.
bool TFrmFacturar::store(invoicedocs::Field field, const QVariant& value) {
    try {
        invoicedocs::setInvoice(shop(), serie_, n_, field, value);
        return true;
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
        return false;
    }
}

void TFrmFacturar::VistaPreviaClick() {
    // Printing is given only the number and series, so the typed remarks have to be stored first.
    if (store(invoicedocs::Field::Remarks, Memo1->toPlainText()))
        TFrmFunciones::imprimefactura(int(n_), serie_, "i");
}

// Each early return leaves the window open with finalizada unset, so the user can try again or
// cancel.
void TFrmFacturar::finish(bool payment, bool autopago) {
    // An invoice without lines would be kept at 0.00.
    if (db::scalar(shop(), "select count(*) from ventadir_comg where id_factura = ? and serie = ?",
                   {n_, serie_})
            .toInt() == 0) {
        dialogs::ShowMessage(
            QString("La factura %1%2 no tiene líneas: enlace las de la venta (>>) o cancélela. / "
                    "Invoice %1%2 has no lines: link the sale's lines (>>) or cancel it.")
                .arg(serie_)
                .arg(n_));
        return;
    }
    // With no tender wired, the payment step is skipped and the invoice is still finished, its
    // paid mark untouched.
    if (payment && InvoicingWindows::tender) {
        InvoicingWindows::Tender t;
        t.modo = "factura";
        t.importe = invoicedocs::invoiceTotals(shop(), serie_, n_).tf;
        t.idfactura = int(n_);
        t.serie = serie_;
        t.autopago = autopago;
        const bool paid = InvoicingWindows::tender(this, t);
        // An incomplete payment doesn't stop the finish: the invoice is marked "N" and goes on to
        // be printed and closed.
        if (!store(invoicedocs::Field::Paid, paid ? "Y" : "N")) return;
    }
    if (!store(invoicedocs::Field::Remarks, Memo1->toPlainText())) return;
    TFrmFunciones::imprimefactura(int(n_), serie_, "i");
    if (desdeaparcados) invoicedocs::closeSales(shop(), sales_);
    invoicedocs::finishInvoice(shop(), serie_, n_, Memo1->toPlainText());
    // Set before the window closes, because reject() and CancelarClick() would otherwise cancel
    // the invoice.
    finalizada = true;
    accept();
}

void TFrmFacturar::FinalizarSinCobrarClick() {
    finish(false, false);
}

// Differs from the full payment only in autopago, which is handed to the tender; the amount asked
// is the whole total in both.
void TFrmFacturar::FinalizarCobroParcialClick() {
    finish(true, false);
}

void TFrmFacturar::FinalizarCobrarTotalClick() {
    finish(true, true);
}

void TFrmFacturar::CambiarClick() {
    if (!InvoicingWindows::chooseCustomer) return;
    const QString chosen = InvoicingWindows::chooseCustomer(this, dni_).trimmed();
    if (chosen.isEmpty()) return;
    if (!store(invoicedocs::Field::Customer, chosen)) return;
    // Changed only after the write succeeded, so a refusal leaves the former customer in place.
    dni_ = chosen;
    reload();
}

void TFrmFacturar::CancelarClick() {
    if (n_ > 0 && !finalizada) invoicedocs::cancelInvoice(shop(), serie_, n_);
    // Zero marks that there is no invoice, so a second call cancels nothing.
    n_ = 0;
    cancelada = true;
    // The base class is named on purpose: the override below would call this method again without
    // end.
    if (isVisible()) QDialog::reject();
}

// Escape and the window's close button arrive here as well.
void TFrmFacturar::reject() {
    // Closing the window is "Cancelar": an invoice is never left half made.
    if (!finalizada)
        CancelarClick();
    else
        QDialog::reject();
}
