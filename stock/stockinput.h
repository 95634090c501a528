#pragma once
#include <QString>

// What the stock windows take from their quantity panels, checked in one place: a
// refusal is a sentence for the person at the screen, and nothing is written.
namespace stockinput {

// A quantity counted or to transfer: stock found and stock moved between warehouses
// are never negative. Empty when it may be used, else the sentence that says why not.
QString refusedCount(double quantity);
QString refusedTransfer(double quantity);

} // namespace stockinput
