#include "app/unitpadre.h"
#include "app/wiring.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "sales/unitventas.h"
#include "web/unitbitcoinpay.h"
#include "web/unitopencart.h"
#include "web/unitopencart_log.h"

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
    // The push waits while the shop settings are open and starts its 45 s again after.
    Tfrmopencart::push.pause = [] {
        if (auto* padre = qobject_cast<TFrmPadre*>(FrmPadre)) padre->timeropencart->stop();
    };
    Tfrmopencart::push.resume = [] {
        if (auto* padre = qobject_cast<TFrmPadre*>(FrmPadre)) padre->timeropencart->start();
    };
    registerMenuWindow("Tfrmopencart", [] { return new Tfrmopencart(FrmPadre); });
    registerWindow("Topencart_log", [] { return new Topencart_log(FrmPadre); });
}
