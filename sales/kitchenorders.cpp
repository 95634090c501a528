/*
 * Runs the kitchen ticket's three steps in order, each of the two writing steps in its own short
 * transaction and the printing between them.
 */
#include "sales/kitchenorders.h"

#include "printing/unitfunciones_print.h"
#include "sales/saleheader.h"

namespace kitchenorders {

Sent send(QSqlDatabase database, qlonglong idVenta, bool direct) {
    const int id = int(idVenta);
    if (!saleheader::whileOpen(database, idVenta, [id] { TFrmFunciones::prepareKitchenOrder(id); }))
        return Sent::SaleClosed;
    // The printing (perhaps a preview the waiter looks at) holds no lock.
    QSet<int> unsent;
    const bool printed = TFrmFunciones::printKitchenOrder(id, direct, unsent);
    // The sale may have been closed during the printing, so SaleClosed here can follow runs that
    // printed.
    if (!saleheader::whileOpen(database, idVenta,
                               [id, &unsent] { TFrmFunciones::markKitchenSent(id, unsent); }))
        return Sent::SaleClosed;
    return printed ? Sent::Printed : Sent::NotPrinted;
}

} // namespace kitchenorders
