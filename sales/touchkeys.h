#pragma once
#include <QString>
#include <functional>

class QWidget;

// The letter keyboard of the touch windows: rows of large keys built into the
// panel's layout (a QVBoxLayout), each key passing its character, " " for the
// space bar or backspace() for the erase key.
namespace touchkeys {

QString backspace();
void buildLetterKeyboard(QWidget* panel, const std::function<void(const QString&)>& onKey, bool withSpace);

} // namespace touchkeys
