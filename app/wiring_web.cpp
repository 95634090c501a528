#include "app/unitpadre.h"
#include "app/wiring.h"
#include "web/unitopencart.h"
#include "web/unitopencart_log.h"

void wireWeb() {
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
