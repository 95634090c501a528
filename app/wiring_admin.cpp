#include "admin/staffaccess.h"
#include "admin/unitcamareros.h"
#include "admin/unitempresa.h"
#include "app/wiring.h"
#include "core/mainwindowstate.h"

void wireAdmin() {
    // Whoever opens these windows can change every right and setting: they ask
    // for an employee allowed to press their menu button first.
    registerMenuWindow("TFrmCamareros", []() -> QWidget* {
        if (!staffaccess::mayOpen(65)) return nullptr;
        return new TFrmCamareros(FrmPadre);
    });
    registerMenuWindow("TFrmEmpresa", []() -> QWidget* {
        if (!staffaccess::mayOpen(63)) return nullptr;
        return new TFrmEmpresa(FrmPadre);
    });
}
