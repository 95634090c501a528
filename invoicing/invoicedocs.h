#pragma once
#include "core/invoicefigures.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariant>
#include <stdexcept>

// The writes of invoices and annulments. Each call is one transaction: the
// document, its lines, its stock and its ledger rows are all written or none.
// Numbers are the highest of their series plus one; when another workstation
// takes the same number first, the server refuses the second and the next one
// is taken, so no number is given twice. The annulments move stock, so they run
// on the shop connection of the data module (TModHotel::connectionName).
namespace invoicedocs {

// A refusal the user is shown as it is; nothing was written.
struct Refused : std::runtime_error {
    explicit Refused(const QString& text) : std::runtime_error(text.toStdString()), text(text) {}
    QString text;
};

struct Who {
    QString idEmpresa = "001";
    QString idCentro = "01";
    QString idEntidad;
    int idCaja = 0;
    QString idCamarero;
    QDate fecha = QDate::currentDate();
    QTime hora = QTime::currentTime();
};

// The current row of the common database's entidad (its first).
QString currentEntidad();

qlonglong nextInvoiceNumber(QSqlDatabase database, const QString& serie);

// ----- invoicing a sale
// A new header numbered in the series, with the customer; its number.
qlonglong createInvoice(QSqlDatabase database, const QString& serie, const QString& dni, const Who& who);
// The open lines (not invoiced) of these sales become lines of the invoice; with
// payments, also the sales' payments that belong to no invoice. Returns the lines linked.
int linkSales(QSqlDatabase database, const QString& serie, qlonglong number, const QList<qlonglong>& sales,
              bool payments);
// A new invoice of these sales in one write: the header numbered in the series and
// the sales' open lines linked (with payments, their payments too). Refused, with
// nothing written, when no line is left open: the sales were invoiced already.
qlonglong invoiceSales(QSqlDatabase database, const QString& serie, const QString& dni, const Who& who,
                       const QList<qlonglong>& sales, bool payments);
// Every line of the invoice is open again.
void unlinkAll(QSqlDatabase database, const QString& serie, qlonglong number);
// The invoice moves to another series, numbered there; its lines go with it.
qlonglong changeSeries(QSqlDatabase database, const QString& serie, qlonglong number,
                       const QString& newSerie);
// Takes back everything the invoicing wrote: lines open, the sales' payments
// detached, the header gone.
void cancelInvoice(QSqlDatabase database, const QString& serie, qlonglong number);
// Remarks and customer stored; the invoice's own sales without a customer get it.
void finishInvoice(QSqlDatabase database, const QString& serie, qlonglong number,
                   const QString& observaciones);

// ----- small changes the windows make, each in a retried transaction of its own on a
// document the guard finds still there (Refused, with its sentence, when another
// workstation removed it meanwhile).
enum class Field { Customer, Remarks, Paid };
void setInvoice(QSqlDatabase database, const QString& serie, qlonglong number, Field field,
                const QVariant& value);
void setTicket(QSqlDatabase database, const QString& serie, qlonglong idTiquet, Field field,
               const QVariant& value);
// The ticket's stored total becomes the sum of its lines' amounts as shown; returned.
double recomputeTicketTotal(QSqlDatabase database, const QString& serie, qlonglong idTiquet);
// The parked sales of an invoice close with it.
void closeSales(QSqlDatabase database, const QList<qlonglong>& sales);

// Net, tax and gross of an invoice, as it prints and stores them.
using Totals = invoicefigures::Totals;
Totals invoiceTotals(QSqlDatabase database, const QString& serie, qlonglong number);
// What the invoice's ledger rows add up to.
double invoicePaid(QSqlDatabase database, const QString& serie, qlonglong number);

// ----- the invoice browser
// Marks the invoice paid with the method, recording in the till only what is
// still due (nothing when its payments already cover it). Returns the amount
// recorded. Refused when it is paid already.
double markPaid(QSqlDatabase database, const QString& serie, qlonglong number, const QString& idModoPago,
                const QVariant& idApcajas, const QString& descripcion, const Who& who);
// A negative invoice in the series with its closed sale, the negated lines and
// the stock put back; the original is marked and the new one names it. Refused when
// it was annulled before, is itself an annulment or was cancelled. Returns the new number.
qlonglong annulInvoice(QSqlDatabase database, const QString& serie, qlonglong number, const QString& newSerie,
                       const Who& who);

// ----- the ticket browser
struct TicketAnnulment {
    QString serie;
    qlonglong idTiquet = 0;
    qlonglong idVenta = 0;
    double refund = 0; // what is to be paid back (positive for a sale)
};
// The negative ticket, its closed sale, the negated lines (no invoice link) and
// the stock back; the original marked, the new ticket naming it and waiting for its
// refund. Refused when it was annulled before or is itself an annulment.
TicketAnnulment annulTicket(QSqlDatabase database, const QString& serie, qlonglong idTiquet,
                            const QString& newSerie, const QVariant& idApcajas, const Who& who);
// The annulment of a ticket still waiting for its refund (idTiquet 0 when none). Only a
// view: paying it out needs claimRefund.
TicketAnnulment pendingRefund(QSqlDatabase database, const QString& serie, qlonglong idTiquet);
// Claims the waiting refund for this connection before anything is paid: the ticket is
// re-read locked, and a lock of the server held by the connection keeps every other
// workstation off it until completeRefund or releaseRefund (a workstation that stops
// halfway lets it go with its connection). Refused when another workstation is paying it
// or has paid it already; the ticket's state is then as the server holds it.
TicketAnnulment claimRefund(QSqlDatabase database, const QString& serie, qlonglong idTiquet);
// Gives a claimed refund up unpaid: it waits again, for any workstation.
void releaseRefund(QSqlDatabase database, const TicketAnnulment& annulment);
// The claimed refund is paid out: its ledger rows join the annulling ticket, the ticket no
// longer waits, and the claim ends.
void completeRefund(QSqlDatabase database, const TicketAnnulment& annulment);

} // namespace invoicedocs
