/*
 * Decides whether a table is free for a booking and stores a reservation only when it is. One SQL
 * fragment and its parameter list define an overlap for both overlaps and freeTables, so the two
 * must be changed together. post locks the table's row, checks and then stores inside one
 * transaction, while addRules puts the same check in the dataset's beforePost for saves made by
 * other ways.
 */
#include "dining/reservations.h"

#include "core/dialogs.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>

namespace reservations {

const QString unavailable = QStringLiteral("No existe disponibilidad para Mesa: seleccionada");

namespace {

// The part of a statement that finds the reservations of a table (t) that
// overlap the booking; its values come from overlapParams.
const QString overlapping = QStringLiteral("(r.fecha_ini = ? or r.fecha_fin = ?) and r.id_reserva <> ? and ("
                                           "(r.hora_inicio < ? and r.hora_fin > ?) or "
                                           "(r.hora_inicio >= ? and r.hora_inicio <= ?) or "
                                           "(r.hora_fin > ? and r.hora_fin <= ?))");

// The order follows the question marks in the fragment one by one. For 13:00 to 15:00, a
// reservation ending at 13:00 does not clash, but one starting at 15:00 does.
QVariantList overlapParams(const Booking& b) {
    return {b.fecha, b.fecha, b.id, b.inicio, b.fin, b.inicio, b.fin, b.inicio, b.fin};
}

} // namespace

bool overlaps(QSqlDatabase db, const Booking& b) {
    // The table comes first because its question mark stands before the fragment.
    QVariantList params{b.mesa};
    params << overlapParams(b);
    return db::scalar(db, "select count(*) from reservahora r where r.num_mesa = ? and " + overlapping,
                      params)
               .toInt() > 0;
}

// The booking's own table is not used here: the subquery is tied to each mesa row instead.
QStringList freeTables(QSqlDatabase db, const Booking& b) {
    QSqlQuery q =
        db::run(db,
                "select m.num_mesa, m.descripcion from mesa m where m.num_mesa <> '00' and not exists "
                "(select 1 from reservahora r where r.num_mesa = m.num_mesa and " +
                    overlapping + ") order by m.num_mesa",
                overlapParams(b));
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + "-" + q.value(1).toString();
    return out;
}

// Cuts at the first dash, so dashes in the description do no harm.
QString firstFreeTable(QSqlDatabase db, const Booking& b) {
    const QStringList free = freeTables(db, b);
    return free.isEmpty() ? QString() : free.first().section('-', 0, 0);
}

Booking bookingOf(const Dataset& r) {
    Booking b;
    b.id = r.text("id_reserva");
    b.fecha = r.value("fecha_ini").toDate();
    b.inicio = r.value("hora_inicio").toTime();
    b.fin = r.value("hora_fin").toTime();
    b.mesa = r.text("num_mesa");
    return b;
}

// The overlap check must follow the row lock and precede the save. Both early returns leave before
// the commit.
Posted post(Dataset& reserva) {
    QSqlDatabase db = reserva.database();
    return db::writeTransaction(db, [&] {
        SqlTransaction t(db);
        const Booking b = bookingOf(reserva);
        // Two workstations booking one table take turns here, so the second sees the first's booking.
        db::run(db, "select num_mesa from mesa where num_mesa = ? for update", {b.mesa});
        if (overlaps(db, b)) return Posted::Overlapping;
        if (!reserva.tryPost()) return Posted::Refused;
        t.commit();
        return Posted::Stored;
    });
}

void addRules(Dataset& reserva) {
    // The mark on the dataset keeps a second call from wrapping the handler again, which would
    // repeat the check on each save.
    if (reserva.property("vekOverlapRule").toBool()) return;
    reserva.setProperty("vekOverlapRule", true);
    // The earlier handler is copied into the new one and runs first, so the check sees the values
    // it may have changed.
    Dataset::Event before = reserva.beforePost;
    reserva.beforePost = [before](Dataset& d) {
        if (before) before(d);
        if (overlaps(d.database(), bookingOf(d))) {
            dialogs::ShowMessage(unavailable);
            // Leaving by exception is what stops the save; the message alone would not.
            throw Abort();
        }
    };
}

} // namespace reservations
