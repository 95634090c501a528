#pragma once
#include <QSqlDatabase>
#include <QString>

// Which open sales a sales screen holds right now. A screen holds its sale by a
// named lock of the server on its connection, so the lock ends with the
// workstation: a new sale ("M") with lines that no screen holds was left by a
// workstation that stopped, and is listed with the parked sales of every
// workstation and taken back by its own till at its next start. A sale is never
// invisible, and never on two screens by way of the list.
namespace heldsales {

// The screen's sale is now `sale` (0: none): its lock is taken and the one of the
// screen's previous sale on that connection let go. False when another screen holds it.
bool hold(QSqlDatabase db, qlonglong sale);

// The condition (on `ventadirecta v`) of a sale the parked list shows: a parked one,
// or a new one with lines that no screen holds.
QString listedSql();

// Whether the sale is, right now, one the parked list may hand to a screen.
bool listable(QSqlDatabase db, qlonglong sale);

// The sale with lines this till left on its screen when it stopped (0 when none).
qlonglong leftBehind(QSqlDatabase db, int till);

} // namespace heldsales
