#include "sales/salesplit.h"

#include "core/documentguard.h"
#include "core/mainwindowstate.h"
#include "core/unitfunciones_money.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/keywriter.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace salesplit {

namespace {

constexpr double tiny = 1e-9;

// What a line is charged and how the kitchen knows it: a unit joins a line of the other
// sale only when all of it is the same, so it is neither charged differently nor re-sent.
const char* const sameLine = "id_complementog <=> ? and variacion <=> ? and precio <=> ? and pvptiquet <=> ? "
                             "and descuento <=> ? and avgiva <=> ? and impuesto2 <=> ? and nota <=> ? "
                             "and observaciones <=> ? and bloque_cocina <=> ? and id_almacen <=> ?";
const char* const sameLineFields[] = {"id_complementog", "variacion",     "precio",    "pvptiquet",
                                      "descuento",       "avgiva",        "impuesto2", "nota",
                                      "observaciones",   "bloque_cocina", "id_almacen"};

int nextLine(QSqlDatabase db, qlonglong sale) {
    return db::scalar(db, "select coalesce(max(id_linea), 0) + 1 from ventadir_comg where id_venta = ?",
                      {sale})
        .toInt();
}

void insertRecord(QSqlDatabase db, const QSqlRecord& record) {
    QStringList columns, marks;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        columns << "`" + record.fieldName(i) + "`";
        marks << "?";
        values << record.value(i);
    }
    db::run(db, "insert into ventadir_comg (" + columns.join(",") + ") values (" + marks.join(",") + ")",
            values);
}

// Both headers locked, in key order so two splits of one table never wait on each other in a circle.
void requireOpen(QSqlDatabase db, qlonglong a, qlonglong b) {
    for (qlonglong sale : {std::min(a, b), std::max(a, b)})
        documentguard::require(db, documentguard::Document::Sale, {sale}, documentguard::Expect::Open);
}

std::optional<Move> moveOnce(QSqlDatabase db, qlonglong from, int lineId, qlonglong to, double wanted) {
    SqlTransaction transaction(db);
    requireOpen(db, from, to);
    QSqlQuery q = db::run(db, "select * from ventadir_comg where id_venta = ? and id_linea = ? for update",
                          {from, lineId});
    if (!q.next()) return std::nullopt;
    const QSqlRecord line = q.record();
    const double cantidad = line.value("cantidad").toDouble();
    const double moved = std::min(std::max(wanted, 0.0), cantidad);
    if (moved < tiny) return std::nullopt;
    const double rest = cantidad - moved;
    const double sent = line.value("cocina").toDouble();
    const double served = line.value("servido_cocina").toDouble();
    // What of the moved units the kitchen had, and served, goes with them.
    const double sentMoved = std::clamp(sent, 0.0, moved);
    const double servedMoved = std::clamp(served, 0.0, sentMoved);
    const double precio = line.value("precio").toDouble();
    const double descuento = line.value("descuento").toDouble();
    const double avgiva = line.value("avgiva").toDouble();

    Move done{from, to, lineId, 0, moved, line.value("id_complementog").toString()};
    QVariantList match{to};
    for (const char* f : sameLineFields)
        match << line.value(f);
    QSqlQuery same = db::run(db,
                             QString("select id_linea, cantidad from ventadir_comg where id_venta = ? and "
                                     "%1 order by id_linea limit 1 for update")
                                 .arg(sameLine),
                             match);
    const bool whole = std::abs(rest) < tiny;
    if (same.next()) {
        const double joined = same.value(1).toDouble() + moved;
        done.toLine = same.value(0).toInt();
        db::run(db,
                "update ventadir_comg set cantidad = ?, total = ?, cocina = coalesce(cocina, 0) + ?, "
                "servido_cocina = coalesce(servido_cocina, 0) + ? where id_venta = ? and id_linea = ?",
                {joined, TFrmFunciones::storedLineTotal(precio, descuento, joined, avgiva), sentMoved,
                 servedMoved, to, done.toLine});
        if (whole)
            db::run(db, "delete from ventadir_comg where id_venta = ? and id_linea = ?", {from, lineId});
    } else if (whole) {
        // The line itself goes; a number the other sale already uses is not taken twice.
        const bool taken =
            db::scalar(db, "select count(*) from ventadir_comg where id_venta = ? and id_linea = ?",
                       {to, lineId})
                .toInt() > 0;
        done.toLine = taken ? nextLine(db, to) : lineId;
        db::run(db, "update ventadir_comg set id_venta = ?, id_linea = ? where id_venta = ? and id_linea = ?",
                {to, done.toLine, from, lineId});
    } else {
        QSqlRecord copy = line;
        done.toLine = nextLine(db, to);
        copy.setValue("id_venta", to);
        copy.setValue("id_linea", done.toLine);
        copy.setValue("cantidad", moved);
        copy.setValue("total", TFrmFunciones::storedLineTotal(precio, descuento, moved, avgiva));
        copy.setValue("cocina", sentMoved);
        copy.setValue("servido_cocina", servedMoved);
        insertRecord(db, copy);
    }
    if (!whole)
        db::run(db,
                "update ventadir_comg set cantidad = ?, total = ?, cocina = ?, servido_cocina = ? "
                "where id_venta = ? and id_linea = ?",
                {rest, TFrmFunciones::storedLineTotal(precio, descuento, rest, avgiva), sent - sentMoved,
                 served - servedMoved, from, lineId});
    transaction.commit();
    return done;
}

} // namespace

std::optional<Move> moveUnits(QSqlDatabase db, qlonglong from, int line, qlonglong to, double wanted) {
    for (int tries = 1;; ++tries) {
        try {
            return db::writeTransaction(db, [&] { return moveOnce(db, from, line, to, wanted); });
        } catch (const DbError& e) {
            // Another workstation numbered a line of that sale at the same moment: again.
            if (!(e.isDuplicateKey() && tries < KeyWriter::maxTries) || SqlTransaction::active(db)) throw;
        }
    }
}

std::optional<Move> moveOneUnit(QSqlDatabase db, qlonglong from, int line, qlonglong to) {
    // One unit at a time; a line of less than one (a weighed half) moves as it is, and
    // 1.5 moves as 1 and then the half.
    return moveUnits(db, from, line, to, 1.0);
}

QString takeBack(QSqlDatabase db, const QList<Move>& moves) {
    QStringList missing;
    SqlTransaction transaction(db);
    for (auto it = moves.crbegin(); it != moves.crend(); ++it) {
        const Move& m = *it;
        requireOpen(db, m.from, m.to);
        const double there =
            db::scalar(db,
                       "select cantidad from ventadir_comg where id_venta = ? and id_linea = ? and "
                       "id_complementog = ?",
                       {m.to, m.toLine, m.article})
                .toDouble();
        const double back = std::min(there, m.quantity);
        if (back > tiny) moveOnce(db, m.to, m.toLine, m.from, back);
        if (m.quantity - back > tiny) missing << QString("%1 x %2").arg(m.quantity - back).arg(m.article);
    }
    transaction.commit();
    if (missing.isEmpty()) return {};
    return spanishOrEnglish(
        "No se ha podido devolver lo que otro puesto ya se llevó: " + missing.join(", ") + ".",
        "What another workstation took meanwhile could not be given back: " + missing.join(", ") + ".");
}

} // namespace salesplit
