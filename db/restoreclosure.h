#pragma once
#include "db/dberror.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// A restore of a backup closes the shop's databases to every other workstation while
// it replaces them. The restoring connection holds a named lock per database, which
// the server frees when that connection ends (so a restorer that died closes nothing),
// and keeps a row in the shop's restoremarker table saying which workstation restores
// and since when. A connection opened to a closed database is refused, and a statement
// whose connection a restore cut says so instead of giving the server's words.
namespace db {

struct Closure {
    bool closed = false;
    QString who; // the restoring workstation, when its row could be read
    QDateTime since;
};

// The named lock that closes a database.
QString restoreLockName(const QString& database);
// Whether a restore holds database closed, asked through any open connection of its server.
Closure closureOf(QSqlDatabase any, const QString& database);
// "La tienda está cerrada mientras se restaura una copia en X (desde las 10:42)." in the
// workstation's language.
QString closedText(const Closure& closure);

// The refusal of a write (or a connection) to a closed database.
DbError closedError(const Closure& closure);

// For a statement or a connection that failed with error: when its connection was lost
// to a restore (or its database is gone for one), the refusal that says so (asked on a
// short connection of its own), else error itself.
DbError explainLoss(const QSqlDatabase& database, const DbError& error);

// Refuses (closedError) a connection just opened to a database a restore holds closed,
// unless the calling thread is the restoring one. Called by db::open.
void refuseIfClosed(QSqlDatabase& database);

// While one lives on a thread, the connections that thread opens are let into the
// databases its restore closed; those of other threads, of this program too, are not.
class RestoringThread {
  public:
    RestoringThread();
    ~RestoringThread();
    RestoringThread(const RestoringThread&) = delete;
    RestoringThread& operator=(const RestoringThread&) = delete;
};
bool restoringOnThisThread();
// Whether a restore runs in this program, on any of its threads.
bool restoringInThisProgram();

} // namespace db
