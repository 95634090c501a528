/*
 * Runs the ticket browser: the filter fields feed busquedafiltro(), which opens the list in
 * tiquets, works out the total and has mostrarTicket() show the current ticket through pages_. A
 * ticket has no lines of its own here; they are reached through its sale in ventadirecta.
 * Annulling takes two steps, first the annulment itself and then the refund through the tender
 * window, and a refund not paid out stays pending and can be completed later. Methods that change
 * a ticket search again and, where it still matters, return to it with locate().
 */
#include "invoicing/unittiquets.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/salefigures.h"
#include "core/staffrights.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/columnwidth.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "invoicing/documentpages.h"
#include "invoicing/documentparts.h"
#include "invoicing/invoicedocs.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitselserie.h"
#include "printing/unitfunciones_print.h"
#include "widgets/columnwidth.h"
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

// Set at the end of the constructor and cleared by the destructor, so it is null whenever no such
// window is open.
TFrmTiquets* FrmTiquets = nullptr;

namespace {
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}
} // namespace

// As long as loading_ is true no search runs, so the filters can be filled and connected in peace.
// The datasets and their models must exist before the first search at the end.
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
    // One validator serves both number boxes and belongs to the window. It lets an empty text
    // through, which means no condition.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    editticket->setValidator(digits);
    editventa->setValidator(digits);
    // Starts with the workstation's own series, and only today's tickets are listed, so the first
    // search stays small.
    editserie->setText(TModHotel::serieFactura());
    desde->setDate(QDate::currentDate());
    hasta->setDate(QDate::currentDate());
    horadesde->setTime(QTime(0, 0, 0));
    // The upper limit is included in the search, so the last second of the day has to be named for
    // the whole day to be found.
    horahasta->setTime(QTime(23, 59, 59));
    // The positions in this list and the next are what busquedafiltro() tests; position 0 adds no
    // condition in either.
    comboimporte->addItems({"Todos", "Positivos", "Negativos"});
    combocliente->addItems({"Todos", "Sí", "No"});
    connect(ui->BtnSalir, &QPushButton::clicked, this, &QDialog::close);
    ui->BtnCambiarCliente->setVisible(bool(InvoicingWindows::chooseCustomer));
    connect(ui->BtnCambiarCliente, &QPushButton::clicked, this, &TFrmTiquets::CambiarClienteClick);
    connect(ui->BtnCSV, &QPushButton::clicked, this, [this] { TFrmFunciones::exportagrid(grid, "csv"); });

    tiquets = new Dataset("tiquets", TModHotel::connectionName, this);
    auto* m = new DatasetModel(tiquets, this);
    // Field and heading belong together by position. nomcliente and apecliente exist only as names
    // in the select of busquedafiltro().
    m->setColumns({"serie", "id_tiquet", "fecha_tiquet", "horatiquet", "nomcliente", "apecliente", "total"},
                  {"Serie", "Ticket", "Fecha", "Hora", "Cliente Nombre", "Cliente Apellidos", "Total"});
    grid->setModel(m);
    grid->horizontalHeader()->setStretchLastSection(true);
    pages_ = new DocumentPages(
        this, {PageControl1, grid, gridlineas, gridpagos, ui->navegador}, tiquets, "id_tiquet",
        {"id_linea", "complementog", "observaciones", "precio", "cantidad", "descuento", "avgiva",
         "impuesto2", "totlinea"},
        {"Linea", "Producto", "Observaciones", "Precio", "Cantidad", "% Desc.", "% Imp.", "% Imp2", "Total"},
        [this] { mostrarTicket(); });
    // Shared with pages_, which loads them for the current ticket; ImprimirListaClick() borrows
    // pagos for a while.
    lineas = pages_->lines;
    pagos = pages_->payments;
    resumen = new Dataset("resumen", TModHotel::connectionName, this);
    lineaslista = new Dataset("lineaslista", TModHotel::connectionName, this);
    empresa = new Dataset("empresa", Tmodzelta::connectionName, this);
    empresa->setSql("select * from empresa");

    comboforma->addItem("");
    // The id goes in front of the name because the search later cuts it off again at " - ".
    QSqlQuery q = db::run(shop(), "select id_modo_pago, modo_pago from modo_pago order by id_modo_pago");
    while (q.next())
        comboforma->addItem(q.value(0).toString() + " - " + q.value(1).toString());
    // Without a main window the employee is 0. The rights only hide the button and the total; the
    // total is still worked out in each search.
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
    connect(btnanular, &QPushButton::clicked, this, &TFrmTiquets::AnularTicketClick);
    connect(btnreembolso, &QPushButton::clicked, this, &TFrmTiquets::CompletarReembolsoClick);
    connect(ui->BtnImprimir, &QPushButton::clicked, this, &TFrmTiquets::ImprimirTicketClick);
    connect(ui->BtnRecalc, &QPushButton::clicked, this, &TFrmTiquets::RecalcClick);
    connect(ui->BtnNotas, &QPushButton::clicked, this, &TFrmTiquets::EditarNotasClick);
    connect(ui->BtnGuardar, &QPushButton::clicked, this, &TFrmTiquets::GuardarNotasClick);
    connect(ui->BtnLista, &QPushButton::clicked, this, &TFrmTiquets::ImprimirListaClick);
    // Prints the listed tickets one after another. Each is made the current one first, since
    // ImprimirTicketClick() takes no argument and prints whichever ticket is current.
    connect(ui->BtnUnoAUno, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < tiquets->recordCount(); ++i) {
            tiquets->moveTo(i);
            ImprimirTicketClick();
        }
    });
    connect(ui->BtnVolver, &QPushButton::clicked, pages_, &DocumentPages::backToSearch);
    TFrmFunciones::cargartextos(this);
    limitToWidth(memonotas, db::columnWidth(shop(), "tiquet", "observaciones"));
    FrmTiquets = this;
    // Only now may a filter signal search; the call after it fills the list for the first time.
    loading_ = false;
    busquedafiltro();
}

// The test keeps a window that is closing from clearing the pointer of another one opened after
// it.
TFrmTiquets::~TFrmTiquets() {
    if (FrmTiquets == this) FrmTiquets = nullptr;
}

// Collects conditions and values side by side, as the values are bound by position. The pieces are
// kept in separate variables because they go into more than one statement; each statement must
// join its texts and its value lists in the same order.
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
    // Finds the ticket from a sale number. The comma ties the value to the condition, so that both
    // are added or neither.
    if (!editventa->text().isEmpty())
        where +=
            " and (t.id_tiquet, t.serie) in (select id_tiquet, serie from ventadirecta where id_venta = ?)",
            p << editventa->text().toLongLong();
    // A ticket of exactly 0 counts as positive, so the two choices together cover every ticket
    // that has a total.
    if (comboimporte->currentIndex() == 1) where += " and t.total >= 0";
    if (comboimporte->currentIndex() == 2) where += " and t.total < 0";
    const QString withoutCustomer = where;
    const QVariantList withoutCustomerParams = p;
    if (combocliente->currentIndex() == 1) where += " and t.dni in (select dni from cliente)";
    // The test for null is needed: in SQL, null "not in" a list is neither true nor false, and a
    // ticket without a customer would be dropped. One whose dni matches no customer is found as
    // well.
    if (combocliente->currentIndex() == 2)
        where += " and (t.dni is null or t.dni not in (select dni from cliente))";
    // Date and time are compared separately, so the hours apply to each day of the range. From the
    // 1st to the 3rd, 10:00 to 12:00 finds the tickets of those two hours on all three days, not
    // one stretch from the 1st at 10:00 to the 3rd at 12:00.
    QString dates =
        " and t.fecha_tiquet >= ? and t.fecha_tiquet <= ? and t.horatiquet >= ? and t.horatiquet <= ?";
    QVariantList dp{desde->date(), hasta->date(), horadesde->time().toString("HH:mm:ss"),
                    horahasta->time().toString("HH:mm:ss")};
    QString method;
    QVariantList mp;
    // Looks the method up among the ticket's payments. As a subselect it lists a ticket once even
    // if it was paid in several parts.
    if (comboforma->currentIndex() > 0) {
        method = " and (t.id_tiquet, t.serie) in (select id_tiquet, serie_fac from pagoscobros where "
                 "id_modo_pago = ?)";
        mp << comboforma->currentText().section(" - ", 0, 0).trimmed();
    }
    where += dates + method;
    // Dates before method, as in the text just joined; the other way round a date would be
    // compared with the method's id.
    p << dp << mp;
    // Gives the pair in the order series, number, which the tuples in abrirResumen() and
    // ImprimirListaClick() rely on.
    encontrados = "select t.serie, t.id_tiquet from tiquet t" + withoutCustomer + dates + method;
    encontradosParams = withoutCustomerParams + dp + mp;
    tiquets->close();
    // Left joins, so a ticket without a known customer or till is still listed, with those names
    // empty.
    tiquets->setSql(
        "select t.*, c.nombre as nomcliente, c.apellidos as apecliente, k.nombre as NomCaja from tiquet t "
        "left join cliente c on c.dni = t.dni left join cajas k on k.id_caja = t.id_caja" +
        where + " order by t.id_tiquet desc");
    tiquets->setParams(p);
    tiquets->open();
    labelcount->setText(QString::number(tiquets->recordCount()) + " ");
    // Added up from the sale lines and not from the total stored with each ticket. The where
    // clause is part of the text that arg() works on, so no condition may ever contain a percent
    // sign followed by a digit; values go in through p.
    const double total =
        db::scalar(
            shop(),
            QString("select %1 from ventadir_comg vc where vc.id_venta in (select v.id_venta "
                    "from ventadirecta v where (v.id_tiquet, v.serie) in (select t.id_tiquet, t.serie from "
                    "tiquet t" +
                    where + "))")
                .arg(salefigures::totalSql("vc")),
            p)
            .toDouble();
    // Uses the main window's currency settings when there is one, and otherwise a plain number
    // with two decimals in the system's style.
    labeltotal->setText(
        FrmPadre ? TFrmFunciones::currencyText(total, FrmPadre->CurrencyString, FrmPadre->CurrencyFormat)
                 : QLocale().toString(total, 'f', 2));
    // The detail page has nothing to show for an empty list, so the first page is brought forward.
    if (tiquets->isEmpty()) PageControl1->setCurrentIndex(0);
    mostrarTicket();
}

QString TFrmTiquets::serieActual() const {
    return pages_->serie();
}

// 0 stands for no current ticket.
qlonglong TFrmTiquets::ticketActual() const {
    return pages_->number();
}

bool TFrmTiquets::locate(const QString& serie, qlonglong number) {
    return pages_->locate(serie, number);
}

// Finds the ticket's sale, the one with the lowest number if there are several, and shows that
// sale's lines. The refund button is set before the early return, so it is hidden when there is no
// ticket instead of keeping its last state.
void TFrmTiquets::mostrarTicket() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    const qlonglong venta =
        db::scalar(
            shop(),
            "select id_venta from ventadirecta where id_tiquet = ? and serie = ? order by id_venta limit 1",
            {n, s})
            .toLongLong();
    pages_->loadLines("select * from ventadir_comg where id_venta = ? order by id_linea", {venta});
    pages_->loadPayments();
    const bool pending = n > 0 && tiquets->text("reembolso_pendiente") == "S";
    btnreembolso->setVisible(pending);
    if (n == 0) {
        labelticket->clear();
        return;
    }
    // The eight texts are filled in together after the number, and the refund note takes marker
    // %10, which Qt reads as ten and not as %1 followed by a 0. The till's name has no marker and
    // is added at the end.
    labelticket->setText(
        spanishOrEnglish("Ticket: %1   Serie %2   Fecha: %3   Hora %4   Cliente: %5 %6 %7   Observaciones: %8"
                         "   Total: %9%10",
                         "Ticket: %1   Series %2   Date: %3   Time %4   Customer: %5 %6 %7   Notes: %8"
                         "   Total: %9%10")
            .arg(n)
            .arg(s, tiquets->value("fecha_tiquet").toDate().toString("dd/MM/yyyy"),
                 tiquets->value("horatiquet").toTime().toString("HH:mm:ss"), tiquets->text("dni"),
                 tiquets->text("nomcliente"), tiquets->text("apecliente"), tiquets->text("observaciones"),
                 QString::number(tiquets->number("total"), 'f', 2))
            .arg(pending ? "   " + spanishOrEnglish("Reembolso pendiente", "Refund pending") : QString()) +
        "   " + tiquets->text("NomCaja"));
}

// Returns the till even when it is closed, having told the user so. The caller must look at the
// session before going on. Without a main window the message is in Spanish.
DocumentPages::Till TFrmTiquets::openTill() {
    const DocumentPages::Till till = DocumentPages::workstationTill();
    if (till.session.isEmpty()) {
        const bool es = !FrmPadre || FrmPadre->idioma == "es";
        dialogs::alert(
            es ? "El punto de venta está cerrado, no es posible realizar movimientos, abra el punto de venta"
               : "This Point of sale is closed, please open the point of sale to add movements");
    }
    return till;
}

// Pays out the refund of an annulled ticket: claim it, run the tender, then either complete the
// claim or give it back. Every way out after the claim does one of the two. A refusal of the claim
// itself goes to the caller with nothing to undo. True only when the tender reported the refund as
// paid.
bool TFrmTiquets::refund(qlonglong idTiquet, const QString& serie) {
    // Tested before the claim, so that none is taken where no tender window could ever settle it.
    if (!InvoicingWindows::tender) return false;
    // Claimed before the tender opens: two workstations never pay one refund out.
    const invoicedocs::TicketAnnulment a = invoicedocs::claimRefund(shop(), serie, idTiquet);
    anulacionpagada = false;
    InvoicingWindows::Tender t;
    t.modo = "anulacion";
    // The sign is turned for the tender: a refund figure of 20 is passed as -20.
    t.importe = -a.refund;
    t.idventa = int(a.idVenta);
    t.autopago = true;
    // Read from the database each time, as the tender's answer alone does not tell whether part of
    // the money was paid.
    auto refunded = [&] {
        return db::scalar(shop(), "select coalesce(sum(importe), 0) from pagoscobros where id_venta = ?",
                          {a.idVenta})
            .toDouble();
    };
    // The refund is asked for until it is paid out; a round in which nothing more
    // is paid leaves the annulment waiting, to be completed from this window.
    try {
        // Suppose the first round pays 10 of 20 and returns false: the sum has changed, so the
        // tender opens again, now without autopago. If that round is closed with nothing paid, the
        // sum equals the one before and the loop ends unpaid. The doubles can be compared exactly
        // because the same query over the same rows produced them.
        for (;;) {
            const double before = refunded();
            anulacionpagada = InvoicingWindows::tender(this, t);
            if (anulacionpagada || refunded() == before) break;
            t.autopago = false;
        }
    } catch (...) {
        // Without this an error in the tender would leave the claim standing. The error itself
        // still goes on to the caller.
        invoicedocs::releaseRefund(shop(), a);
        throw;
    }
    if (anulacionpagada)
        invoicedocs::completeRefund(shop(), a);
    else
        invoicedocs::releaseRefund(shop(), a);
    return anulacionpagada;
}

// The till must be open before anything is written. The series picker comes next, since
// serieFactura() is read after it, and then the annulment, which stands even if the refund is
// refused or left unpaid.
void TFrmTiquets::AnularTicketClick() {
    const qlonglong n = ticketActual();
    if (n == 0) return;
    const QString s = serieActual();
    const DocumentPages::Till till = openTill();
    if (till.session.isEmpty()) return;
    const QString idCaja = till.idCaja, session = till.session;
    Tfrmselserie::pick(this);
    invoicedocs::Who who;
    who.idEmpresa = Tmodzelta::idEmpresaCentro();
    who.idCentro = Tmodzelta::idCentro();
    who.idEntidad = invoicedocs::currentEntidad();
    who.idCaja = idCaja.toInt();
    // Takes the server's date when it is known, so that a wrong clock on the workstation does not
    // date the document, and today's local date when it is not.
    if (FrmPadre)
        who.fecha = FrmPadre->fechaservidor.isValid() ? FrmPadre->fechaservidor.date() : QDate::currentDate();
    invoicedocs::TicketAnnulment a;
    try {
        a = invoicedocs::annulTicket(shop(), s, n, TModHotel::serieFactura(), session.toInt(), who);
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
        return;
    }
    // Stays false if refund() is refused, so the user is then told that the refund is pending.
    bool paid = false;
    try {
        // Uses the number and series that the annulment returned, not those of the ticket on
        // screen.
        paid = refund(a.idTiquet, a.serie);
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
    }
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

// Picks up a refund left pending by an earlier annulment. The ticket is tested before the till, so
// the message about a closed till does not appear when there is nothing to refund. The search
// follows each outcome, as payments may have changed even without completion.
void TFrmTiquets::CompletarReembolsoClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    if (n == 0 || openTill().session.isEmpty()) return;
    try {
        if (refund(n, s)) dialogs::alert("Ticket anulado / Ticket Voided");
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
    }
    busquedafiltro();
    locate(s, n);
}

// Printing goes by sale and not by ticket number, so the sale is looked up first, as in
// mostrarTicket(). Without a sale nothing is printed.
void TFrmTiquets::ImprimirTicketClick() {
    const qlonglong venta =
        db::scalar(
            shop(),
            "select id_venta from ventadirecta where id_tiquet = ? and serie = ? order by id_venta limit 1",
            {ticketActual(), serieActual()})
            .toLongLong();
    if (venta > 0) TFrmFunciones::imprimeticket(int(venta), false);
}

// Offers the present customer as the starting point; an empty answer leaves the ticket as it is.
// After a refusal the list is loaded again, but after a database error it is left untouched.
void TFrmTiquets::CambiarClienteClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    if (n == 0 || !InvoicingWindows::chooseCustomer) return;
    const QString dni = InvoicingWindows::chooseCustomer(this, tiquets->text("dni")).trimmed();
    if (dni.isEmpty()) return;
    // The ticket and its sale name one customer: both change, or neither.
    try {
        invoicedocs::setTicket(shop(), s, n, invoicedocs::Field::Customer, dni);
    } catch (const invoicedocs::Refused& r) {
        // Gone or changed elsewhere: the list below shows it as it is now.
        dialogs::ShowMessage(r.text);
    } catch (const DbError& e) {
        dialogs::ShowMessage(
            dialogs::failureText(e, spanishOrEnglish("No se ha podido cambiar el cliente del ticket.",
                                                     "The ticket's customer could not be changed.")));
        return;
    }
    busquedafiltro();
    locate(s, n);
}

// Has the stored total worked out again by invoicedocs; the new search then brings the result into
// the list and the heading.
void TFrmTiquets::RecalcClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    if (n == 0) return;
    try {
        invoicedocs::recomputeTicketTotal(shop(), s, n);
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
    }
    busquedafiltro();
    locate(s, n);
}

void TFrmTiquets::EditarNotasClick() {
    if (ticketActual() == 0) return;
    memonotas->setPlainText(tiquets->text("observaciones"));
    memonotas->show();
}

// The search reopens the list and would lose the ticket, so its series and number are copied first
// and used to find it again.
void TFrmTiquets::GuardarNotasClick() {
    const qlonglong n = ticketActual();
    const QString s = serieActual();
    try {
        invoicedocs::setTicket(shop(), s, n, invoicedocs::Field::Remarks, memonotas->toPlainText());
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
    }
    busquedafiltro();
    locate(s, n);
    memonotas->hide();
}

// The sale lines do not carry the ticket's number, so the join with ventadirecta supplies it. The
// values must be the ones stored together with encontrados.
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
    // The ticket's series and number are selected beside the line's own columns, so that the
    // report can tell which ticket a line belongs to.
    lineaslista->setSql(
        "select v.serie as serie, v.id_tiquet as id_tiquet, vc.* from ventadirecta v join ventadir_comg "
        "vc on v.id_venta = vc.id_venta where (v.serie, v.id_tiquet) in (" +
        encontrados + ")");
    lineaslista->setParams(encontradosParams);
    lineaslista->open();
    pagos->close();
    // Payments hold the series in serie_fac, for tickets as for invoices. This replaces the
    // current ticket's payments in the shared dataset until the closing mostrarTicket() loads them
    // again.
    pagos->setSql("select * from pagoscobros p where (p.serie_fac, p.id_tiquet) in (" + encontrados + ")");
    pagos->setParams(encontradosParams);
    pagos->open();
    if (!empresa->isOpen()) empresa->open();
    TFrmFunciones::LLamaReportsExt("BusquedaTiquet", false, nullptr, empresa, nullptr, tiquets, resumen,
                                   lineaslista, pagos);
    mostrarTicket();
}
