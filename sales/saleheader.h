#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Writes into an open sale's header. Each runs in one writing transaction (tried again
// whole after a deadlock or lock time-out) that first locks the sale and finds it
// still there and open; a sale another workstation closed or removed (or a closing
// whose answer was lost) gets nothing written, and the call says so by returning
// false. Any other refusal of the server raises DbError with nothing written. The
// writes may run more than once and must give the same result each time.
namespace saleheader {

// Runs writes inside the sale's locked, still-open transaction.
bool whileOpen(QSqlDatabase database, qlonglong idVenta, const std::function<void()>& writes);

bool setEmployee(QSqlDatabase database, qlonglong idVenta, int idCamarero);
bool setNotes(QSqlDatabase database, qlonglong idVenta, const QString& observaciones, const QString& alias);
bool setDiners(QSqlDatabase database, qlonglong idVenta, int comensales);

} // namespace saleheader
