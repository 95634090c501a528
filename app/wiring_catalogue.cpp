#include "app/wiring.h"

#include "catalogue/unitcomplementog.h"
#include "catalogue/unitconversorimagen.h"
#include "core/mainwindowstate.h"

void wireCatalogue() {
    registerMenuWindow("TFrmComplementoG", [] { return new TFrmComplementoG(FrmPadre); });
    // Opened for a dining table's pictures; its opener says which picture in destino.
    registerWindow("TFrmConversorImagen", [] { return new TFrmConversorImagen(FrmPadre); });
}
