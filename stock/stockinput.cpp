/*
 * Turns a quantity below zero into a refusal in the user's language and gives an empty text for
 * the rest, so a caller tests for emptiness before it writes.
 */
#include "stock/stockinput.h"

#include "core/mainwindowstate.h"

namespace stockinput {

QString refusedCount(double quantity) {
    // Zero passes, since a count may find nothing; NaN fails this comparison and is refused.
    if (quantity >= 0) return {};
    return spanishOrEnglish("La cantidad contada no puede ser negativa; no se ha guardado nada.",
                            "A counted quantity cannot be negative; nothing was saved.");
}

QString refusedTransfer(double quantity) {
    if (quantity >= 0) return {};
    return spanishOrEnglish("La cantidad a traspasar no puede ser negativa; para devolver mercancía, haga "
                            "un traspaso del otro almacén a este. No se ha guardado nada.",
                            "A quantity to transfer cannot be negative; to send goods back, make a transfer "
                            "from the other warehouse to this one. Nothing was saved.");
}

} // namespace stockinput
