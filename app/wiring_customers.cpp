#include "app/wiring.h"

#include "core/mainwindowstate.h"
#include "customers/unittipocliente.h"
#include "customers/unittipodoc.h"

void wireCustomers() {
    registerMenuWindow("TFrmTipoCliente", [] { return new TFrmTipoCliente(FrmPadre); });
    registerMenuWindow("TFrmTipoDoc", [] { return new TFrmTipoDoc(FrmPadre); });
}
