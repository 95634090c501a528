#include "app/wiring.h"

#include "core/mainwindowstate.h"
#include "stock/unitalmacenes.h"
#include "stock/unitentradaalbaranes.h"
#include "stock/unitinventario.h"
#include "stock/unitpfactura.h"
#include "stock/unitproveedores.h"
#include "stock/unitstock.h"
#include "stock/unittraspasoalmacenes.h"

void wireStock() {
    registerMenuWindow("TFrmAlmacenes", [] { return new TFrmAlmacenes(FrmPadre); });
    registerMenuWindow("TFrmProveedores", [] { return new TFrmProveedores(FrmPadre); });
    registerMenuWindow("TFrmEntradaAlbaranes", [] { return new TFrmEntradaAlbaranes(FrmPadre); });
    // Closing only hides the supplier invoices: the menu shows the same window again.
    registerMenuWindow("Tfrmpfactura", [] { return frmpfactura ? frmpfactura : new Tfrmpfactura(FrmPadre); });
    registerMenuWindow("TFrmInventario", [] { return new TFrmInventario(FrmPadre); });
    registerMenuWindow("TFrmTraspasoAlmacenes", [] { return new TFrmTraspasoAlmacenes(FrmPadre); });
    registerMenuWindow("TFrmStock", [] { return new TFrmStock(FrmPadre); });
}
