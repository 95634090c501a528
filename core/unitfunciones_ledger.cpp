#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"

#include "core/dialogs.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>

namespace {

// A clash on the key means another workstation took the number: the next one is tried.
constexpr int keyTries = 100;

int toInteger(const QString& text) {
    bool ok = false;
    int n = text.trimmed().toInt(&ok);
    if (!ok) throw ProgramError(QString("'%1' is not a valid integer value").arg(text));
    return n;
}

QVariant integerOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(toInteger(text));
}

QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant dateOrNull(const QDate& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

QSqlDatabase shopConnection() {
    if (!ModHotel) throw ProgramError("The shop data module is not created");
    return ModHotel->zeltahotel();
}

double nextBalance(double previous, QChar kind, double amount) {
    if (kind == 'E') return TFrmFunciones::Redondea(2, previous + amount);
    if (kind == 'S') return TFrmFunciones::Redondea(2, previous - amount);
    return previous;
}

// The next free key: one above the highest in use and above `after`, a key this
// transaction found taken already (its snapshot may still show the older highest).
qlonglong nextKey(QSqlDatabase database, qlonglong after = 0) {
    qlonglong highest =
        db::scalar(database, "SELECT COALESCE(MAX(id_pagoscobros), 0) + 1 FROM pagoscobros").toLongLong();
    return std::max(after + 1, highest);
}

// An insert of `rows` ledger rows, and the values of one of them under its key.
QString ledgerInsert(int rows) {
    QString insert =
        "INSERT INTO pagoscobros (id_pagoscobros, tipo, fecha, hora, descripcion, importe, saldo, "
        "id_modo_pago, documento, id_camarero, id_caja, fecha_real, id_apcajas, tipo_doc, "
        "id_venta, id_tiquet, id_factura, serie_fac) VALUES ";
    for (int i = 0; i < rows; ++i)
        insert += QString(i ? ", " : "") + "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    return insert;
}

QVariantList ledgerValues(const TFrmFunciones::LedgerRow& row, qlonglong key) {
    return {key,
            row.tipo,
            dateOrNull(row.fecha),
            row.hora.isValid() ? QVariant(row.hora) : QVariant(),
            TFrmFunciones::cutToColumn(row.descripcion, 100),
            row.importe,
            row.saldo,
            row.idModoPago,
            row.documento,
            row.idCamarero,
            row.idCaja,
            dateOrNull(row.fechaReal),
            row.idApcajas,
            row.tipoDoc,
            row.idVenta,
            row.idTiquet,
            row.idFactura,
            row.serieFac};
}

// Writes the priced row, taking the next key while another workstation's row holds it.
void insertPriced(QSqlDatabase database, TFrmFunciones::LedgerRow& row) {
    for (int attempt = 1;; ++attempt) {
        try {
            db::run(database, ledgerInsert(1), ledgerValues(row, row.idPagoscobros));
            return;
        } catch (const DbError& e) {
            if (!e.isDuplicateKey() || attempt >= keyTries) throw;
            row.idPagoscobros = nextKey(database, row.idPagoscobros);
        }
    }
}

// The row's amount rounded and its balance after the till's previous one. Every
// marker carries the till's balance: the one that starts a session starts from what
// the last closing kept in the till, less what was withdrawn since, and the closing
// marker carries the session's balance.
void priceOn(TFrmFunciones::LedgerRow& row, double previous) {
    const QChar kind = row.tipo.isEmpty() ? QChar() : row.tipo.at(0);
    row.importe = TFrmFunciones::Redondea(2, row.importe);
    row.saldo = kind == 'V' ? previous : nextBalance(previous, kind, row.importe);
}

} // namespace

void TFrmFunciones::priceLedgerRow(QSqlDatabase database, LedgerRow& row, qlonglong after) {
    // Every writer of this till waits here for the one before it to commit, so
    // no two rows are built on the same previous balance.
    db::run(database, "SELECT id_caja FROM cajas WHERE id_caja = ? FOR UPDATE", {row.idCaja});
    // A locking read sees the newest committed row whatever the snapshot of the
    // transaction, and also guards a till that has no row in cajas.
    QSqlQuery last = db::run(database,
                             "SELECT saldo FROM pagoscobros WHERE id_caja = ? "
                             "ORDER BY id_pagoscobros DESC LIMIT 1 FOR UPDATE",
                             {row.idCaja});
    double previous = 0;
    if (last.next()) previous = last.value(0).toDouble();
    last.finish();

    priceOn(row, previous);
    row.idPagoscobros = nextKey(database, after);
}

prepared::Part TFrmFunciones::ledgerRowsInsert(QList<LedgerRow>& rows, double previous, qlonglong firstKey) {
    prepared::Part insert{ledgerInsert(int(rows.size())), {}};
    for (int i = 0; i < rows.size(); ++i) {
        priceOn(rows[i], previous);
        previous = rows[i].saldo;
        rows[i].idPagoscobros = firstKey + i;
        insert.params << ledgerValues(rows[i], rows[i].idPagoscobros);
    }
    return insert;
}

void TFrmFunciones::writeLedgerRow(QSqlDatabase database, LedgerRow& row) {
    // Within a larger write (a closing, a ticket with its payments) the row commits or
    // rolls back with it, and the till stays locked until then.
    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        LedgerRow tried = row;
        priceLedgerRow(database, tried);
        insertPriced(database, tried);
        transaction.commit();
        row = tried;
    });
}

void TFrmFunciones::InsertaPagoCobro(QChar tipo, const QString& descripcion, const QDate& fecha,
                                     const QTime& hora, double importe, double saldo,
                                     const QString& idModoPago, const QString& documento,
                                     const QString& idCamarero, const QString& idCaja,
                                     const QString& idApcajas, const QString& tipoDoc,
                                     const QString& idTiquet, const QString& idFactura) {
    LedgerRow row;
    row.tipo = QString(tipo);
    row.descripcion = descripcion;
    row.fecha = fecha;
    row.hora = hora;
    row.importe = importe;
    row.saldo = saldo; // replaced by the balance computed under the till's lock
    row.idModoPago = idModoPago;
    row.documento = documento;
    row.idCamarero = idCamarero;
    row.idCaja = toInteger(idCaja);
    row.idApcajas = toInteger(idApcajas);
    row.fechaReal = QDate::currentDate();
    row.tipoDoc = textOrNull(tipoDoc);
    row.idTiquet = integerOrNull(idTiquet);
    row.idFactura = integerOrNull(idFactura);
    if (idModoPago.trimmed().isEmpty()) {
        dialogs::ShowMessage(TextoMensaje("faltandatos"));
        throw Abort();
    }
    writeLedgerRow(shopConnection(), row);
}

double TFrmFunciones::DameSaldo(const QString& idCaja, QChar tipo, double importe, const QString& hasta) {
    QString sql = "SELECT saldo FROM pagoscobros WHERE id_caja = ?";
    QVariantList params{idCaja};
    if (!hasta.isEmpty()) {
        sql += " AND id_pagoscobros < ?";
        params << hasta;
    }
    sql += " ORDER BY id_pagoscobros DESC LIMIT 1";
    // A till without rows has balance 0.
    double previous = db::scalar(shopConnection(), sql, params).toDouble();
    return nextBalance(previous, tipo, Redondea(2, importe));
}

QString TFrmFunciones::Dameapcajas(const QString& idCaja, QString& idApcajas) {
    QVariant session = db::scalar(shopConnection(),
                                  "SELECT id_apcajas FROM apcajas WHERE id_caja = ? AND abierta = \"S\" "
                                  "ORDER BY id_apcajas DESC LIMIT 1",
                                  {idCaja});
    idApcajas = session.isNull() ? QString() : session.toString();
    return idApcajas;
}

QString TFrmFunciones::Dameapcajas(const QString& idCaja) {
    QString session;
    return Dameapcajas(idCaja, session);
}

int TFrmFunciones::linkLedgerToTicket(qlonglong idVenta, qlonglong idTiquet, const QString& serie) {
    return linkLedgerToTicket(shopConnection(), idVenta, idTiquet, serie);
}

prepared::Part TFrmFunciones::ledgerTicketLink(qlonglong idVenta, qlonglong idTiquet, const QString& serie) {
    // The description keeps its column's width: a long one loses its end, not the ticket.
    return {"UPDATE pagoscobros SET id_tiquet = ?, serie_fac = ?, "
            "descripcion = LEFT(CONCAT(COALESCE(descripcion, ''), ' Ticket ', ?, ?), 100) "
            "WHERE id_venta = ?",
            {idTiquet, serie, serie, QString::number(idTiquet), idVenta}};
}

int TFrmFunciones::linkLedgerToTicket(QSqlDatabase database, qlonglong idVenta, qlonglong idTiquet,
                                      const QString& serie) {
    const prepared::Part link = ledgerTicketLink(idVenta, idTiquet, serie);
    return prepared::run(database, link.sql, link.params).numRowsAffected();
}
