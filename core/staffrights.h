#pragma once
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

// An employee's rights are what the employees window shows: a right column holds the
// letter its ticked box stores, or "N"; anything else (empty, missing, another letter)
// is a box shown unticked and so a right not given. A main-menu button is denied by a
// camarero_priv row of its Tag. An employee the shop does not know has no right and may
// press no button. Every window that asks reads through here.
namespace staffrights {

struct Right {
    const char* column;
    const char* caption;
    const char* granted; // the letter a ticked box stores; an unticked one stores "N"
    bool other;          // on the page "Otros Privilegios"
};

// Every right column of camareros, in the order the employees window shows them.
const QVector<Right>& rights();
const Right* find(const QString& column);

// The letter a box of that right stores when ticked or unticked.
QString stored(const Right& right, bool ticked);
// Whether a stored value of that column gives the right.
bool grants(const QString& column, const QVariant& value);
// Whether the employee has that right; false for an unknown employee or column.
bool has(QSqlDatabase db, int idCamarero, const QString& column);

// The section button a menu button sits under: the tens of its Tag ("65: EMPLEADOS"
// under "60: SISTEMA"); 0 for a button of the bars themselves.
int sectionOf(int tag);

// The menu Tags denied to the employee; `known` is false when the shop has no such
// employee, who may then press nothing.
struct MenuDenials {
    bool known = false;
    QSet<int> tags; // as stored, one per unticked line of the employees window
    // Whether that button is denied: its own line, or the line of its section, since
    // a section denied leaves no way to what sits under it.
    bool denies(int tag) const;
};
MenuDenials menuDenials(QSqlDatabase db, int idCamarero);
// Whether the employee may press the menu button of that Tag (nor its section denied).
bool mayPress(QSqlDatabase db, int idCamarero, int tag);
// Whether the employee may press every one of those buttons.
bool mayPressAll(QSqlDatabase db, int idCamarero, const QList<int>& tags);

// What a new employee may press from the start: the sales screen and its section, and
// the bottom bar (help, exit). The owner grants the rest in the employees window.
bool grantedToNewEmployee(int tag);
// Stores the starting denials of a new employee: every one of the menu Tags offered
// that a new employee is not granted. Runs inside the caller's transaction. While no
// other active employee may open the employees window (the shop's first employee,
// its owner), the new one keeps every right: nobody would be left to grant them.
void denyForNewEmployee(QSqlDatabase db, int idCamarero, const QList<int>& menuTags);

} // namespace staffrights
