#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "sales/unitventas.h"
#include "web/unitbitcoinpay.h"

#include <QPointer>

void wireWeb() {
    // "Cobro Bitcoin": the payment window for the sale, shown only once it has a usable rate.
    TFrmVentas::windows.bitcoinPay = [](TFrmVentas& sales, qlonglong sale, double amount) {
        QPointer<Tfrmbitcoinpay> window = new Tfrmbitcoinpay(&sales);
        frmbitcoinpay = window;
        window->etiqueta = QString::number(sale);
        window->importe = amount;
        if (window->FormShow()) dialogs::runModal(window);
        delete window;
    };
    registerWindow("Tfrmbitcoinpay", [] { return new Tfrmbitcoinpay(FrmPadre); });
}
