#pragma once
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

// Net, tax and gross of an invoice's lines, each rounded to cents.
struct Totals {
    double bi = 0, ci = 0, tf = 0;
};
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
// the stock put back; the original is marked. Refused when it was annulled before
// or is itself an annulment. Returns the new number.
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
// the stock back; the original marked; the new ticket waiting for its refund.
TicketAnnulment annulTicket(QSqlDatabase database, const QString& serie, qlonglong idTiquet,
                            const QString& newSerie, const QVariant& idApcajas, const Who& who);
// The annulment of a ticket still waiting for its refund (idTiquet 0 when none).
TicketAnnulment pendingRefund(QSqlDatabase database, const QString& serie, qlonglong idTiquet);
// The refund is paid out: its ledger rows join the annulling ticket and the ticket no longer waits.
void completeRefund(QSqlDatabase database, const TicketAnnulment& annulment);

} // namespace invoicedocs
