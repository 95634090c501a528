#pragma once
#include <QList>
#include <QString>
#include <optional>

class QWidget;

// The windows that change rights, codes and settings, and those that destroy or
// rewrite data in bulk, guard themselves: whoever could open them could give
// themselves every right or undo the shop's work. They open for an employee allowed
// every menu button they stand for (nor its section denied): the one logged in when
// the program asks for a login, otherwise the one whose code is typed at the prompt,
// whatever employee the workstation otherwise acts as. A shop where no employee has
// a code yet opens them, so that the first codes can be set.
namespace staffaccess {

// The employee who may use the windows of those menu Tags now, or nothing when
// refused (the refusal has been said). Without any code in the shop, the employee
// the workstation acts as.
std::optional<int> prove(const QList<int>& tags);
// True when the window of those menu Tags may open now; a refusal has been said.
bool mayOpen(const QList<int>& tags);
inline bool mayOpen(int tag) {
    return mayOpen(QList<int>{tag});
}
// The employee known at the workstation without asking: the one logged in, or the
// one the workstation acts as while the shop has no code; 0 while a code is needed.
int provenWithoutPrompt();
// Whether any employee has an access code.
bool anyCodeSet();
// Whether the employee may press the menu button of that Tag (no camarero_priv
// row denies it or its section); false for an employee that does not exist.
bool allowed(int idCamarero, int tag);
bool allowedAll(int idCamarero, const QList<int>& tags);
// Asks for an employee code in a small modal window; empty when cancelled.
QString askCode();
// The window closes as soon as another employee (or nobody) is at the workstation:
// it was opened for `owner` alone.
void closeOnEmployeeChange(QWidget* window, int owner);

} // namespace staffaccess
