#pragma once
#include <QSqlDatabase>

// Sending a sale's new lines to the kitchen from the sales screen. The sale must be
// open: its time sent and kitchen turn are written while it is locked and found
// open, and its lines are marked sent the same way after the printing, so a sale
// another workstation closed gets no turn, no ticket and no marks.
namespace kitchenorders {

enum class Sent {
    Printed,    // every run printed; its lines are marked sent
    NotPrinted, // a run failed: its lines stay pending, the others are marked
    SaleClosed, // the sale is no longer open: nothing printed nor written
};

// On the shop connection the printing uses; a refusal of the server raises DbError.
Sent send(QSqlDatabase database, qlonglong idVenta, bool direct);

} // namespace kitchenorders
