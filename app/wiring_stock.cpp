#include "app/wiring.h"

#include "core/mainwindowstate.h"
#include "stock/unitinventario.h"
#include "stock/unitstock.h"
#include "stock/unittraspasoalmacenes.h"

void wireStock() {
    registerMenuWindow("TFrmInventario", [] { return new TFrmInventario(FrmPadre); });
    registerMenuWindow("TFrmTraspasoAlmacenes", [] { return new TFrmTraspasoAlmacenes(FrmPadre); });
    registerMenuWindow("TFrmStock", [] { return new TFrmStock(FrmPadre); });
}
