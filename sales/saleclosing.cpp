#include "sales/saleclosing.h"

#include "core/documentguard.h"
#include "core/salefigures.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"
#include "sales/workstation.h"

#include <QSqlQuery>

namespace saleclosing {

std::function<void(int step)> afterStatement;

const QString linesTotalSql = salefigures::totalSql({});

const QString underMinimumStockSql =
    "EXISTS (SELECT 1 FROM almacen_complementg WHERE stock_minimo <> 0 AND stock_minimo >= cantidad "
    "AND id_complementog IN (SELECT id_complementog FROM ventadir_comg WHERE id_venta = ?))";

namespace {

// "Transaction characteristics can't be changed while a transaction is in progress".
constexpr int transactionInProgress = 1568;
// Tickets another workstation numbered meanwhile are skipped this many times at most.
constexpr int numberTries = 100;

void step(int n) {
    if (afterStatement) afterStatement(n);
}

QVariant orNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Net base (summed over the lines, rounded once) and the total: the sum of the lines'
// amounts as the sales screen and the printed ticket show them.
const QString amountsSql =
    "SELECT "
    "(SELECT COALESCE(SUM(" +
    salefigures::lineNetSql({}) +
    "), 0) "
    " FROM ventadir_comg WHERE id_venta = ?), "
    "(SELECT COALESCE(" +
    saleclosing::linesTotalSql +
    ", 0) FROM ventadir_comg WHERE id_venta = ?), "
    // the method the sale was paid with first, and its name
    "(SELECT id_modo_pago FROM pagoscobros WHERE id_venta = ? AND id_modo_pago <> '' "
    " ORDER BY id_pagoscobros LIMIT 1), "
    "(SELECT modo_pago FROM modo_pago WHERE id_modo_pago = COALESCE((SELECT id_modo_pago FROM pagoscobros "
    " WHERE id_venta = ? AND id_modo_pago <> '' ORDER BY id_pagoscobros LIMIT 1), ?) LIMIT 1), "
    // the till's open session and the series' next ticket number
    "(SELECT id_apcajas FROM apcajas WHERE id_caja = ? AND abierta = 'S' ORDER BY id_apcajas DESC LIMIT 1), "
    "(SELECT COALESCE(MAX(id_tiquet), 0) + 1 FROM tiquet WHERE serie = ?), "
    // what the customer handed over: the change is a payment of its own, negative
    "(SELECT COALESCE(SUM(importe), 0) FROM pagoscobros WHERE id_venta = ? AND importe > 0)";

// With payments to write: the till's balance and the ledger's next key. The till is
// locked by then, and every writer of its rows takes that lock first, so the newest
// committed balance is the one to build on.
const QString ledgerSql = ", (SELECT saldo FROM pagoscobros WHERE id_pagoscobros = "
                          "(SELECT MAX(id_pagoscobros) FROM pagoscobros WHERE id_caja = ?)), "
                          "(SELECT COALESCE(MAX(id_pagoscobros), 0) + 1 FROM pagoscobros)";

// The first method named by the payments being written, empty when none names one.
QString firstMethod(const QList<TFrmFunciones::LedgerRow>& payments) {
    for (const TFrmFunciones::LedgerRow& p : payments)
        if (!p.idModoPago.trimmed().isEmpty()) return p.idModoPago;
    return {};
}

// What the payments being written hand over, in cents (the change rows are negative).
qint64 handedOverCents(const QList<TFrmFunciones::LedgerRow>& payments) {
    qint64 cents = 0;
    for (const TFrmFunciones::LedgerRow& p : payments) {
        const qint64 c = workstation::cents(p.importe);
        if (c > 0) cents += c;
    }
    return cents;
}

Result closeOnce(QSqlDatabase database, const Request& r) {
    // Read committed: the ticket number is read from what other workstations
    // committed, and linking the payments locks those rows only, never the gaps
    // beside them where other tills write their payments.
    if (!SqlTransaction::active(database)) {
        try {
            prepared::run(database, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
        } catch (const DbError& e) {
            if (e.code() != transactionInProgress) throw;
        }
    }
    step(1);
    SqlTransaction transaction(database, SqlTransaction::Join::Guarded);
    step(2);
    Result result;

    // The sale, held until the commit: no other workstation closes it meanwhile. With
    // payments to write, their till is held in the same statement: its balance is built on.
    const bool paying = !r.payments.isEmpty();
    const int till = paying ? r.payments.first().idCaja : 0;
    auto& sale =
        paying ? prepared::run(database,
                               "SELECT v.cerrada, v.observaciones, v.dni, c.id_caja FROM ventadirecta v "
                               "LEFT JOIN cajas c ON c.id_caja = ? WHERE v.id_venta = ? FOR UPDATE",
                               {till, r.idVenta})
               : prepared::run(database,
                               "SELECT cerrada, observaciones, dni FROM ventadirecta WHERE id_venta = ? "
                               "FOR UPDATE",
                               {r.idVenta});
    if (!sale.next())
        throw Refused(TFrmFunciones::knownTranslation("La venta %1 ya no existe.").arg(r.idVenta));
    result.previousState = sale.value(0).toString();
    const QVariant observaciones = sale.value(1);
    const QVariant dni = sale.value(2);
    // A till without its row in cajas, or payments of several tills, are priced row by
    // row under the ledger's own locks.
    bool tillHeld = paying && !sale.isNull(3);
    for (const TFrmFunciones::LedgerRow& p : r.payments)
        if (p.idCaja != till) tillHeld = false;
    sale.finish();
    if (isClosedState(result.previousState))
        throw Refused(TFrmFunciones::knownTranslation("La venta %1 ya está cerrada (%2).")
                          .arg(r.idVenta)
                          .arg(result.previousState));
    step(3);

    // The method of the ticket is the first one paid: of the payments recorded earlier,
    // else of those being written, else the one chosen on the screen.
    const QString heldMethod = firstMethod(r.payments);
    QVariantList params{
        r.idVenta, r.idVenta, r.idVenta, r.idVenta, heldMethod.isEmpty() ? r.modoPago : heldMethod,
        r.idCaja,  r.serie,   r.idVenta};
    QString sql = amountsSql;
    if (tillHeld) {
        sql += ledgerSql;
        params << till;
    }
    if (r.checkMinimumStock) {
        sql += ", (SELECT " + saleclosing::underMinimumStockSql + ")";
        params << r.idVenta;
    }
    auto& amounts = prepared::run(database, sql, params);
    // A sum the server cannot give (a line beyond what a double holds) must not close the
    // sale as a ticket of 0.00.
    if (!amounts.next() || amounts.isNull(0) || amounts.isNull(1))
        throw Refused(TFrmFunciones::knownTranslation("No se puede calcular el importe de la venta %1.")
                          .arg(r.idVenta));
    bool biRead = false, totalRead = false;
    result.bi = TFrmFunciones::Redondea(2, amounts.value(0).toDouble(&biRead));
    result.total = TFrmFunciones::Redondea(2, amounts.value(1).toDouble(&totalRead));
    if (!biRead || !totalRead || !std::isfinite(result.bi) || !std::isfinite(result.total))
        throw Refused(TFrmFunciones::knownTranslation("No se puede calcular el importe de la venta %1.")
                          .arg(r.idVenta));
    const QString paidWith = amounts.value(2).toString();
    result.modoPago = !paidWith.isEmpty() ? paidWith : !heldMethod.isEmpty() ? heldMethod : r.modoPago;
    const QVariant modoName = amounts.value(3);
    const QVariant session = amounts.value(4);
    qlonglong number = amounts.value(5).toLongLong();
    const double handedOver =
        workstation::fromCents(workstation::cents(amounts.value(6).toDouble()) + handedOverCents(r.payments));
    int column = 7;
    const double previousBalance = tillHeld ? amounts.value(column++).toDouble() : 0;
    const qlonglong firstKey = tillHeld ? amounts.value(column++).toLongLong() : 0;
    if (r.checkMinimumStock) result.underMinimumStock = amounts.value(column++).toInt() != 0;
    amounts.finish();
    // Kept only when the customer paid more than the total, so the ticket shows it and the change.
    const QVariant pagadocliente =
        result.total > 0 && handedOver > result.total ? QVariant(handedOver) : QVariant();
    step(4);

    const QDate date = r.when.date();
    const QTime time = r.when.time();
    const QVariant caja = r.idCaja > 0 ? QVariant(r.idCaja) : QVariant();
    QList<TFrmFunciones::LedgerRow> payments = r.payments;
    // Payments of several tills, or of a till without its row, each under its own till's lock.
    if (paying && !tillHeld)
        for (TFrmFunciones::LedgerRow& p : payments)
            TFrmFunciones::writeLedgerRow(database, p);
    // The writes need no answer but their failure: they go to the server in one trip, and
    // the commit after them. Another workstation may take the ticket's number or a ledger
    // key between the read and the write: the server refuses the second one, the writes go
    // back to the savepoint and go again under the numbers now next (none skipped).
    const bool numbered = r.ticket || (paying && tillHeld);
    qlonglong ledgerKey = firstKey;
    for (int attempt = 1;; ++attempt) {
        QList<prepared::Part> writes;
        if (numbered) writes << prepared::Part{"SAVEPOINT closing", {}};
        if (r.ticket)
            writes << prepared::Part{
                "INSERT INTO tiquet (serie, id_tiquet, id_empresa, id_centro, observaciones, fecha_tiquet, "
                "bi, total, fechasistema, horatiquet, id_caja, id_modo_pago, id_apcajas, dni) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {r.serie, number, r.idEmpresa, r.idCentro, observaciones, date, result.bi, result.total, date,
                 time, caja, orNull(result.modoPago), session, dni}};
        writes << prepared::Part{
            "UPDATE ventadirecta SET cerrada = 'S', id_camarero = ?, id_modo_pago = ?, "
            "modo_pago = COALESCE(?, modo_pago), fecha_venta = ?, hora = ?, bi = ?, serie = ?, "
            "id_tiquet = IF(?, ?, id_tiquet), tarifa = IF(?, ?, tarifa), "
            "pagadocliente = COALESCE(?, pagadocliente) WHERE id_venta = ?",
            {r.idCamarero, orNull(result.modoPago), modoName, date, time, result.bi, r.serie, r.ticket,
             r.ticket ? QVariant(number) : QVariant(), r.ticket, r.tarifa, pagadocliente, r.idVenta}};
        if (paying && tillHeld)
            writes << TFrmFunciones::ledgerRowsInsert(payments, previousBalance, ledgerKey);
        if (r.ticket) writes << TFrmFunciones::ledgerTicketLink(r.idVenta, number, r.serie);
        try {
            prepared::runTogether(database, writes, false);
            break;
        } catch (const DbError& e) {
            if (!numbered || !e.isDuplicateKey() || attempt >= numberTries) throw;
            prepared::run(database, "ROLLBACK TO SAVEPOINT closing").finish();
            auto& next = prepared::run(database,
                                       "SELECT (SELECT COALESCE(MAX(id_tiquet), 0) + 1 FROM tiquet WHERE "
                                       "serie = ?), (SELECT COALESCE(MAX(id_pagoscobros), 0) + 1 FROM "
                                       "pagoscobros)",
                                       {r.serie});
            next.next();
            if (r.ticket) number = std::max(number, next.value(0).toLongLong());
            ledgerKey = std::max(ledgerKey, next.value(1).toLongLong());
            next.finish();
        }
    }
    result.idTiquet = r.ticket ? number : 0;
    step(5);
    transaction.commit();
    step(6);
    return result;
}

} // namespace

bool isClosedState(const QString& cerrada) {
    return TModHotel::closedSaleStates().contains(cerrada.trimmed());
}

bool lockOpenSale(QSqlDatabase database, qlonglong idVenta) {
    return documentguard::check(database, documentguard::Document::Sale, {idVenta},
                                documentguard::Expect::Open)
        .isEmpty();
}

bool writePaymentsWhileOpen(QSqlDatabase database, qlonglong idVenta,
                            QList<TFrmFunciones::LedgerRow>& payments) {
    QList<TFrmFunciones::LedgerRow> written;
    const bool open = db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        if (!lockOpenSale(database, idVenta)) {
            transaction.rollback();
            return false;
        }
        written = payments;
        for (TFrmFunciones::LedgerRow& row : written)
            TFrmFunciones::writeLedgerRow(database, row);
        transaction.commit();
        return true;
    });
    if (open) payments = written;
    return open;
}

Result close(QSqlDatabase database, const Request& request) {
    return db::writeTransaction(database, [&] { return closeOnce(database, request); });
}

std::optional<Result> findCommitted(QSqlDatabase database, qlonglong idVenta) {
    QSqlQuery q = db::run(
        database, "SELECT cerrada, id_tiquet, bi, modo_pago FROM ventadirecta WHERE id_venta = ?", {idVenta});
    if (!q.next() || !isClosedState(q.value(0).toString())) return std::nullopt;
    Result r;
    r.previousState = "M";
    r.idTiquet = q.value(1).toLongLong();
    r.bi = q.value(2).toDouble();
    r.modoPago = q.value(3).toString();
    return r;
}

bool reopen(QSqlDatabase database, qlonglong idVenta, const QString& state) {
    if (isClosedState(state)) return false;
    QSqlQuery q = db::run(database,
                          "UPDATE ventadirecta SET cerrada = ? WHERE id_venta = ? AND cerrada = 'S' "
                          "AND id_tiquet IS NULL",
                          {state.isEmpty() ? QStringLiteral("N") : state, idVenta});
    return q.numRowsAffected() > 0;
}

bool connectionLost(const DbError& error, QSqlDatabase database) {
    // Server gone away, connection lost, statement of a closed connection.
    const int code = error.code();
    if (code != 2006 && code != 2013 && code != 2055 && code != 2056 && code != 1927) return false;
    prepared::forget(database);
    database.close();
    db::tryOpen(database);
    return true;
}

} // namespace saleclosing
