#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QTime>

class Dataset;

// Table reservations: when two bookings of one table overlap, and storing one
// only when it does not.
namespace reservations {

// What a booking of a table that is taken then says.
extern const QString unavailable;

struct Booking {
    QString id; // empty for a new one
    QDate fecha;
    QTime inicio, fin;
    QString mesa;
};

// Whether another reservation of the same table on that day overlaps the
// booking's times [inicio, fin]: it contains them, it starts within them (at
// their end included), or it ends within them (at their start excluded).
bool overlaps(QSqlDatabase db, const Booking& b);
// The tables with no overlapping reservation for those times, as
// num_mesa + "-" + descripcion (the pseudo-table "00" is never booked).
QStringList freeTables(QSqlDatabase db, const Booking& b);
// The first of those tables; empty when none is free.
QString firstFreeTable(QSqlDatabase db, const Booking& b);

// The booking the reservation dataset's row holds.
Booking bookingOf(const Dataset& reserva);

// Stores the row of the reservation dataset (in insert or edit) in one
// transaction that holds its table and checks first that no other reservation
// of the table overlaps: an overlapping booking is never stored (the row stays
// in edit; Refused when a rule of the data module said why it was not stored). A refusal of the server
// reaches the caller, nothing stored.
enum class Posted { Stored, Overlapping, Refused };
Posted post(Dataset& reserva);

// Adds the overlap check to the dataset's own rules, once, so that no way of
// saving a reservation stores a double booking.
void addRules(Dataset& reserva);

} // namespace reservations
