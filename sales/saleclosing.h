#pragma once
#include "core/unitfunciones_ledger.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class DbError;

// Closing a sale: its state "S", its ticket numbered next in its series, the
// payments the tender took written and, with those it recorded earlier, linked to
// that ticket, in one transaction of the connection given. A crash or a lost
// connection anywhere in it leaves the sale open with nothing of the closing
// written (payments recorded earlier stay on account: with the sale, without a
// ticket). It reads no shared dataset, so any thread may close a sale on a
// connection of its own.
namespace saleclosing {

// The sale's total over its lines, for a query on ventadir_comg: the sum of the lines'
// amounts as shown, each with both taxes less its discount, to the cent (null without
// lines). The closing, the sales screen and the printed ticket give the same figure.
extern const QString linesTotalSql;
// Whether an article of the sale (bound: id_venta) is at or under its minimum stock,
// in any warehouse.
extern const QString underMinimumStockSql;

struct Request {
    qlonglong idVenta = 0;
    bool ticket = true; // false: closed for invoicing (state "S", no ticket)
    QString serie;      // the series of the ticket, written on the sale too
    int idCamarero = 0;
    int idCaja = 0;    // the till of the ticket; 0: none
    QString tarifa;    // the rate text, written with a ticket
    QString modoPago;  // the method chosen on the screen, kept when no payment names one
    QString idEmpresa; // company and centre of the ticket
    QString idCentro;
    QDateTime when = QDateTime::currentDateTime();
    // Payments taken for this sale and not yet in the ledger: written in the
    // closing, after the payments recorded earlier, with the till's running balance.
    QList<TFrmFunciones::LedgerRow> payments;
    // Also tell whether a line's article is at or under its minimum stock.
    bool checkMinimumStock = false;
};

struct Result {
    qlonglong idTiquet = 0;         // 0 without a ticket
    double bi = 0;                  // net base of the lines
    double total = 0;               // total of the lines with their taxes
    QString modoPago;               // the method recorded: the first one paid, else the one chosen
    QString previousState;          // the state the sale had before ("M" or "N")
    bool underMinimumStock = false; // asked with checkMinimumStock
};

// The sale cannot be closed as it stands (gone, or closed already); nothing was written.
struct Refused : std::runtime_error {
    explicit Refused(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// Closes the sale. A deadlock or lock time-out runs the whole transaction again;
// any other refusal of the server raises DbError with nothing written.
Result close(QSqlDatabase database, const Request& request);

// A sale closed for invoicing whose invoicing was given up goes back to the state
// it had; a sale with a ticket is never reopened. Returns whether it was.
bool reopen(QSqlDatabase database, qlonglong idVenta, const QString& state);

// After a closing whose answer was lost: the sale as that closing left it when the
// server did commit it, or nothing when the sale is still open.
std::optional<Result> findCommitted(QSqlDatabase database, qlonglong idVenta);

// Whether the error is the connection itself going away. The connection is then
// opened again at once (when the server answers), so that the cashier can simply
// try again.
bool connectionLost(const DbError& error, QSqlDatabase database);

// Sale states that end a sale on the screen: no closing starts from them.
bool isClosedState(const QString& cerrada);
// Holds the sale's row until the caller's transaction ends, so no other till closes
// it meanwhile; false when it is closed already.
bool lockOpenSale(QSqlDatabase database, qlonglong idVenta);
// Writes payments of the sale to the ledger in one transaction, while the sale is
// open (checked with it held); false, with nothing written, when it is closed.
bool writePaymentsWhileOpen(QSqlDatabase database, qlonglong idVenta,
                            QList<TFrmFunciones::LedgerRow>& payments);

// Test seam: called after each step of the closing (1: its isolation set, 2: its
// transaction begun, 3: the sale locked, 4: its amounts read, 5: the ticket, the sale's
// state and the payments written, in one trip), before the commit, and once after it
// (6: committed).
extern std::function<void(int step)> afterStatement;

} // namespace saleclosing
