#pragma once
#include <QString>

// The windows that change rights, codes and settings guard themselves: whoever
// could open them could give themselves every right. They open for an employee
// whose menu button is not denied: the one logged in when the program asks for a
// login, otherwise the one whose code is typed at the prompt. A shop where no
// employee has a code yet opens them, so that the first codes can be set.
namespace staffaccess {

// True when the window of that menu Tag may open now; a refusal has been said.
bool mayOpen(int tag);
// Whether any employee has an access code.
bool anyCodeSet();
// Whether the employee may press the menu button of that Tag (no camarero_priv
// row denies it); false for an employee that does not exist.
bool allowed(int idCamarero, int tag);
// Asks for an employee code in a small modal window; empty when cancelled.
QString askCode();

} // namespace staffaccess
