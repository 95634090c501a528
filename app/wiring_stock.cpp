#include "app/wiring.h"

#include "core/mainwindowstate.h"
#include "stock/unitalmacenes.h"

void wireStock() {
    registerMenuWindow("TFrmAlmacenes", [] { return new TFrmAlmacenes(FrmPadre); });
}
