#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Moving units of a sale's lines to another open sale of the same table, as the
// split window does, and taking back exactly what was moved. Each call is one
// transaction that first locks both sales' headers and finds them still open, so
// a unit never leaves or joins a sale another workstation closed meanwhile: then
// documentguard::DocumentChanged carries the sentence, and nothing was written.
namespace salesplit {

// One move as it was written: `quantity` of the line `fromLine` of `from` went to
// the line `toLine` of `to` (a line of its own or one that sells the same).
struct Move {
    qlonglong from = 0, to = 0;
    int fromLine = 0, toLine = 0;
    double quantity = 0;
    QString article;
};

// Moves up to `wanted` of the line (all of it when it holds less), joining a line of
// `to` that is charged and cooked the same, with the kitchen's sent and served
// quantities going along. Nothing (no value) when the line is gone.
std::optional<Move> moveUnits(QSqlDatabase db, qlonglong from, int line, qlonglong to, double wanted);
// One unit, or what is left of the line when that is less than one.
std::optional<Move> moveOneUnit(QSqlDatabase db, qlonglong from, int line, qlonglong to);

// Takes back the moves (the last first), in the caller's transaction or one of its own: each moved quantity
// goes back from the line it reached, as far as that line still holds it. What another workstation added to
// either sale stays where it is. Returns the sentence for what could not be taken back (empty when all of it
// was).
QString takeBack(QSqlDatabase db, const QList<Move>& moves);

} // namespace salesplit
