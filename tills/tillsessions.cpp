#include "tills/tillsessions.h"

#include "core/mainwindowstate.h"
#include "core/staffrights.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>
#include <cmath>

namespace {

// Marker descriptions: the history and the closing report tell openings from closings by them.
const QString openingMarker = QStringLiteral("------------------");
const QString closingMarker = QStringLiteral("-------------,");
const QString withdrawalText = QStringLiteral("---------");
// The same limit as the cash in/out window's.
constexpr double largestAmount = 99000000;

QSqlDatabase shop() {
    if (!ModHotel) throw ProgramError("The shop data module is not created");
    return ModHotel->zeltahotel();
}

// Runs fn in one transaction: all of it is written or none. Inside a transaction
// of the caller's, fn joins it.
template <class Fn> tillsessions::Outcome inTransaction(QSqlDatabase database, Fn fn) {
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        tillsessions::Outcome outcome = fn();
        transaction.commit();
        return outcome;
    });
}

// Every writer of the till's sessions and ledger rows waits here for the one before it.
void lockTill(QSqlDatabase database, int idcaja) {
    QSqlQuery q = db::run(database, "SELECT id_caja FROM cajas WHERE id_caja = ? FOR UPDATE", {idcaja});
    if (!q.next()) throw ProgramError(QString("The till %1 does not exist").arg(idcaja));
}

// The till's open session (the newest when older data holds several), read past
// any snapshot so that a session opened or closed elsewhere a moment ago counts.
struct OpenSession {
    QVariant id;
    double cambioInicial = 0;
};
OpenSession openSessionOf(QSqlDatabase database, const QVariant& idcaja, bool locking) {
    QSqlQuery q = db::run(database,
                          QString("SELECT id_apcajas, cambio_inicial FROM apcajas WHERE id_caja = ? AND "
                                  "abierta = 'S' ORDER BY id_apcajas DESC LIMIT 1%1")
                              .arg(locking ? " FOR UPDATE" : ""),
                          {idcaja});
    OpenSession s;
    if (q.next()) {
        s.id = q.value(0);
        s.cambioInicial = q.value(1).toDouble();
    }
    return s;
}

tillsessions::Totals totalsOf(QSqlDatabase database, const QVariant& idcaja, bool locking) {
    tillsessions::Totals t;
    OpenSession s = openSessionOf(database, idcaja, locking);
    if (s.id.isNull()) return t;
    t.idApcajas = s.id;
    t.cambioInicial = s.cambioInicial;
    // By session, not by date and time: a bar that closes after midnight counts every movement.
    QSqlQuery q = db::run(database,
                          QString("SELECT COALESCE(SUM(CASE WHEN tipo = 'E' THEN importe END), 0), "
                                  "COALESCE(SUM(CASE WHEN tipo = 'S' THEN importe END), 0), "
                                  "COALESCE(SUM(CASE WHEN tipo = 'E' AND id_modo_pago IN ('1', '01') "
                                  "THEN importe END), 0) "
                                  "FROM pagoscobros WHERE id_apcajas = ? AND id_caja = ?%1")
                              .arg(locking ? " LOCK IN SHARE MODE" : ""),
                          {s.id, idcaja});
    if (q.next()) {
        // Rounded here, by the one rule every total follows.
        t.totEntradas = TFrmFunciones::Redondea(2, q.value(0).toDouble());
        t.totSalidas = TFrmFunciones::Redondea(2, q.value(1).toDouble());
        t.totEntradasContado = TFrmFunciones::Redondea(2, q.value(2).toDouble());
    }
    return t;
}

TFrmFunciones::LedgerRow ledgerRow(const QString& tipo, const QString& descripcion, int idcaja,
                                   const QVariant& session) {
    TFrmFunciones::LedgerRow row;
    row.tipo = tipo;
    row.descripcion = descripcion;
    row.idCaja = idcaja;
    row.idApcajas = session;
    row.fechaReal = QDate::currentDate();
    return row;
}

// A session marker: amount 0, the cash method, the employee logged in.
TFrmFunciones::LedgerRow marker(const QString& descripcion, int idcaja, const QVariant& session,
                                const QString& method, const tillsessions::Stamp& stamp) {
    if (method.isEmpty()) throw ProgramError("There is no payment method");
    TFrmFunciones::LedgerRow row = ledgerRow("V", descripcion, idcaja, session);
    row.fecha = stamp.workingDate;
    row.hora = stamp.clock;
    row.idModoPago = method;
    row.idCamarero = stamp.idcamarero;
    return row;
}

qlonglong insertSession(QSqlDatabase database, int idcaja, const tillsessions::Stamp& stamp) {
    qlonglong key = ModHotel->keys.next(*ModHotel->APCajas).toLongLong();
    for (int attempt = 1;; ++attempt) {
        try {
            db::run(database,
                    "INSERT INTO apcajas (id_apcajas, id_caja, id_camarero, fecha_apertura, hora_apertura, "
                    "cambio_inicial, abierta) VALUES (?, ?, ?, ?, ?, 0, 'S')",
                    {key, idcaja, stamp.idusuario.isNull() ? QString("") : stamp.idusuario, stamp.workingDate,
                     stamp.clock});
            return key;
        } catch (const DbError& e) {
            // Another till's session took the number.
            if (!e.isDuplicateKey() || attempt >= KeyWriter::maxTries) throw;
            key = std::max(key + 1, ModHotel->keys.next(*ModHotel->APCajas).toLongLong());
        }
    }
}

} // namespace

QString EstadoCaja(const QString& idcaja) {
    return tillHasOpenSession(idcaja) ? QStringLiteral("Abierta") : QStringLiteral("Cerrada");
}

bool tillHasOpenSession(const QString& idcaja) {
    if (idcaja.trimmed().isEmpty()) return false;
    return db::scalar(shop(), "SELECT COUNT(*) FROM apcajas WHERE id_caja = ? AND abierta = 'S'", {idcaja})
               .toInt() > 0;
}

namespace tillsessions {

Stamp Stamp::now() {
    Stamp s;
    const QTime t = QTime::currentTime();
    s.clock = QTime(t.hour(), t.minute(), t.second());
    s.workingDate =
        FrmPadre && FrmPadre->fechaservidor.isValid() ? FrmPadre->fechaservidor.date() : QDate::currentDate();
    if (FrmPadre) {
        // Stored as the empty text, never as no value.
        s.idusuario = FrmPadre->idusuario.isNull() ? QString("") : FrmPadre->idusuario;
        s.idcamarero = QString::number(FrmPadre->idcamarero);
    }
    return s;
}

Totals openSessionTotals(const QString& idcaja) {
    return totalsOf(shop(), idcaja, false);
}

QString cashMethod() {
    // The name as it is written, not "CONTADO" or "contado".
    QVariant cash =
        db::scalar(shop(), "SELECT id_modo_pago FROM modo_pago WHERE BINARY modo_pago = 'Contado' "
                           "ORDER BY id_modo_pago LIMIT 1");
    if (cash.isNull())
        cash = db::scalar(shop(), "SELECT id_modo_pago FROM modo_pago ORDER BY id_modo_pago LIMIT 1");
    return cash.isNull() ? QString() : cash.toString();
}

Outcome openSession(int idcaja, const Stamp& stamp) {
    QSqlDatabase database = shop();
    return inTransaction(database, [&] {
        Outcome out;
        lockTill(database, idcaja);
        if (!openSessionOf(database, idcaja, true).id.isNull()) {
            out.result = Result::AlreadyOpen;
            return out;
        }
        out.idApcajas = insertSession(database, idcaja, stamp);
        TFrmFunciones::LedgerRow row = marker(openingMarker, idcaja, out.idApcajas, cashMethod(), stamp);
        TFrmFunciones::writeLedgerRow(database, row);
        out.saldo = row.saldo;
        // The float the last closing kept is this session's starting change.
        db::run(database, "UPDATE apcajas SET cambio_inicial = ? WHERE id_apcajas = ?",
                {row.saldo, out.idApcajas});
        return out;
    });
}

Outcome closeSession(int idcaja, const Stamp& stamp) {
    QSqlDatabase database = shop();
    return inTransaction(database, [&] {
        Outcome out;
        lockTill(database, idcaja);
        // Counted now, under the till's lock: every movement up to the closing is in.
        out.totals = totalsOf(database, idcaja, true);
        if (out.totals.idApcajas.isNull()) {
            out.result = Result::NotOpen;
            return out;
        }
        out.idApcajas = out.totals.idApcajas.toLongLong();
        TFrmFunciones::LedgerRow row = marker(closingMarker, idcaja, out.idApcajas, cashMethod(), stamp);
        TFrmFunciones::writeLedgerRow(database, row);
        out.saldo = row.saldo;
        const double finalReal = TFrmFunciones::Redondea(
            2, out.totals.cambioInicial + out.totals.totEntradas - out.totals.totSalidas);
        db::run(database,
                "UPDATE apcajas SET abierta = 'N', fecha_cierre = ?, hora_cierre = ?, cambio_finalreal = ?, "
                "cambio_final = ? WHERE id_apcajas = ?",
                {stamp.workingDate, stamp.clock, finalReal, row.saldo, out.idApcajas});
        return out;
    });
}

Outcome withdraw(int idcaja, double amount, const QString& idModoPago, const Stamp& stamp) {
    Outcome out;
    // A negative amount would put money into the till as a withdrawal.
    if (!std::isfinite(amount) || TFrmFunciones::Redondea(2, amount) <= 0 || amount > largestAmount) {
        out.result = Result::InvalidAmount;
        return out;
    }
    QSqlDatabase database = shop();
    return inTransaction(database, [&] {
        lockTill(database, idcaja);
        OpenSession session = openSessionOf(database, idcaja, true);
        if (session.id.isNull()) {
            out.result = Result::NotOpen;
            return out;
        }
        QString method = idModoPago.trimmed();
        if (method.isEmpty()) method = cashMethod();
        if (method.isEmpty()) method = "1";
        TFrmFunciones::LedgerRow row = ledgerRow("S", withdrawalText, idcaja, session.id);
        row.fecha = QDate::currentDate();
        row.hora = stamp.clock;
        row.importe = amount;
        row.idModoPago = method;
        row.documento = "E";
        row.idCamarero = stamp.idusuario;
        row.tipoDoc = "m";
        TFrmFunciones::writeLedgerRow(database, row);
        out.idApcajas = session.id.toLongLong();
        out.saldo = row.saldo;
        return out;
    });
}

bool mayPrintClosing(int idcamarero) {
    return staffrights::has(shop(), idcamarero, "puedeimprimircierre");
}

} // namespace tillsessions
