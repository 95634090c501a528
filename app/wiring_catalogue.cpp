#include "app/wiring.h"

#include "catalogue/unitcomplementog.h"
#include "catalogue/unitconversorimagen.h"
#include "catalogue/unitpromociones.h"
#include "catalogue/unittarifas.h"
#include "core/mainwindowstate.h"

void wireCatalogue() {
    registerMenuWindow("TFrmComplementoG", [] { return new TFrmComplementoG(FrmPadre); });
    registerMenuWindow("TFrmTarifas", [] { return new TFrmTarifas(FrmPadre); });
    registerMenuWindow("TFrmPromociones", [] { return new TFrmPromociones(FrmPadre); });
    // Opened for a dining table's pictures; its opener says which picture in destino.
    registerWindow("TFrmConversorImagen", [] { return new TFrmConversorImagen(FrmPadre); });
}
