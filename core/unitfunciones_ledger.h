#pragma once
#include "db/preparedsql.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariant>

// The cash ledger (pagoscobros): rows with the running balance of their till.
namespace TFrmFunciones {

// One row of the cash ledger (pagoscobros). Null values leave their column empty.
struct LedgerRow {
    QString tipo; // "V" session marker, "E" movement (signed amount), "S" cash taken out
    QString descripcion;
    QDate fecha;
    QTime hora;
    double importe = 0;
    QString idModoPago;
    QString documento;
    QString idCamarero;
    int idCaja = 0;
    QVariant idApcajas;
    QDate fechaReal;
    QVariant tipoDoc, idVenta, idTiquet, idFactura, serieFac;
    // Given by the write.
    qlonglong idPagoscobros = 0;
    double saldo = 0;
};
// Writes the row with the till's running balance computed while the till is
// locked: E adds the amount, S takes it out, V opens its session at 0 or
// carries the balance. Inside a transaction of the caller's the row joins it;
// otherwise it commits on its own. Sets idPagoscobros and saldo.
void writeLedgerRow(QSqlDatabase database, LedgerRow& row);
// The first half of writeLedgerRow, for a row that its caller inserts itself
// inside the transaction it holds: locks the till and gives the row its amount
// in cents, its balance and the next key (above `after`, a key found taken).
void priceLedgerRow(QSqlDatabase database, LedgerRow& row, qlonglong after = 0);
// Rows of one till that their caller writes inside the transaction it holds,
// with that till locked already (a closing writing the sale's payments): priced in
// order from the till's balance before them (`previous`), keyed from `firstKey` up,
// as one statement the caller sends with its others (a key found taken: it asks again
// with a higher `firstKey`). Sets each row's idPagoscobros and saldo.
prepared::Part ledgerRowsInsert(QList<LedgerRow>& rows, double previous, qlonglong firstKey);
// Appends a ledger row on the shop connection. The till and session must be
// numbers, and tipoDoc, idTiquet and idFactura stay empty when given empty.
// The balance written is the one computed under the till's lock (the same as
// the caller's DameSaldo unless another workstation wrote in between).
void InsertaPagoCobro(QChar tipo, const QString& descripcion, const QDate& fecha, const QTime& hora,
                      double importe, double saldo, const QString& idModoPago, const QString& documento,
                      const QString& idCamarero, const QString& idCaja, const QString& idApcajas,
                      const QString& tipoDoc = {}, const QString& idTiquet = {},
                      const QString& idFactura = {});
// The balance a new row of that kind and amount would give the till (0 before
// its first row); with hasta, the balance before that row.
double DameSaldo(const QString& idCaja, QChar tipo, double importe, const QString& hasta = {});
// The open session of the till, empty when it has none.
QString Dameapcajas(const QString& idCaja, QString& idApcajas);
QString Dameapcajas(const QString& idCaja);
// A sale got its ticket: its payments get the ticket, its series and
// " Ticket " + series + number on their description. Returns the rows linked.
int linkLedgerToTicket(qlonglong idVenta, qlonglong idTiquet, const QString& serie);
// The same on a connection of the caller's (a worker thread's, or inside its transaction).
int linkLedgerToTicket(QSqlDatabase database, qlonglong idVenta, qlonglong idTiquet, const QString& serie);
// The same as a statement the caller sends with its others.
prepared::Part ledgerTicketLink(qlonglong idVenta, qlonglong idTiquet, const QString& serie);

} // namespace TFrmFunciones
