#include "app/wiring.h"

#include "catalogue/unitcomplementog.h"
#include "core/mainwindowstate.h"

void wireCatalogue() {
    registerMenuWindow("TFrmComplementoG", [] { return new TFrmComplementoG(FrmPadre); });
}
