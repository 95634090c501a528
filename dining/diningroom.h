#pragma once
#include <QRect>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class Dataset;

// What the dining-room windows share: where a table button stands in its room,
// which sales are open on a table, and seating a sale at a table (merging it
// into the sale already open there).
namespace dining {

// The place of a table button. A table without a stored place takes the next
// slot of the default grid: 9 to a row, 80 apart, rows 78 apart, the seventh row
// the last one (later tables keep moving right in it). `slot` counts the
// tables that took a default slot so far and moves on when this one takes it.
QRect tablePlace(const QVariant& izq, const QVariant& top, const QVariant& width, const QVariant& height,
                 int& slot);
QRect defaultSlot(int slot);

// The condition (on the sales table, alias-free) of a sale that occupies its
// table: an open sale, or a new one already seated at a real table on another
// workstation, so that two workstations seating at one table end in one sale.
QString occupyingSale();

// The rate of a table: its id and the text the sales screen shows ("Default"
// when the table has none or its rate is gone).
struct TableRate {
    QString id;
    QString text = QStringLiteral("Default");
};
TableRate tableRate(QSqlDatabase db, const QString& table);

// Another sale on the table than `current` (0 when there is none); "00" never has one.
qlonglong otherSaleAt(QSqlDatabase db, const QString& table, qlonglong current);

struct SeatResult {
    enum Kind { Seated, Merged, Failed, TableGone };
    Kind kind = Failed;
    qlonglong sale = 0; // the sale the screen works on afterwards
    TableRate rate;
    QString error; // the sentence for the person when it failed
};

// Seats the sale at the table, in one transaction that holds the table and the
// sale: the sale's lines take the table's rate prices (when it has a rate and a
// price for the article), or go back to the articles' own prices when the table
// has no rate and the sale had one; then the sale either joins the sale open
// there or is put at the table with the rate's text. Joining adds a line's
// quantity to the target's line of the same article, variation, price, discount,
// note and course, and moves every other line after the target's last line; the
// target keeps its customer, alias and notes, takes the joining sale's where it
// has none, and the diners add up; the emptied sale is deleted. A table deleted
// or a sale closed elsewhere meanwhile, or any failure, leaves everything as it was.
SeatResult seatSale(QSqlDatabase db, qlonglong current, const QString& table);

// The rooms (the shared dataset of salon) read again, on the room linked to
// this workstation (setting NombreSalon) or else the first one.
Dataset* openRooms();
// The next (step > 0) or the previous room; false when there are no rooms.
bool stepRoom(int step);

// Whether the sale is still open (new or parked) and can be switched to.
bool saleSwitchable(QSqlDatabase db, qlonglong sale);

} // namespace dining
