#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/unitfunciones_textos.h"
#include "sales/unitcombinar.h"
#include "sales/unitentradassalidascaja.h"
#include "sales/unitpagar.h"
#include "sales/unitselvariacion.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "tills/unitadmincajas.h"

namespace {

// The keypad's cash withdrawal is recorded by the till administration that asked for it.
void withdraw(QWidget* caller, double amount, const QString& method) {
    TFrmAdminCajas* admin = qobject_cast<TFrmAdminCajas*>(caller);
    if (!admin) admin = FrmAdminCajas;
    if (admin)
        admin->ExtraerSaldo(amount, method);
    else
        dialogs::ShowMessage(TextoMensaje("extincorrecta"));
}

} // namespace

void wireSales() {
    registerMenuWindow("TFrmVentas", [] { return new TFrmVentas(FrmPadre); });
    TFrmTeclado::windows.withdraw = withdraw;

    // Reached from the sales screen and the till windows rather than the menu.
    registerWindow("Tfrmpagar", [] {
        auto* tender = new Tfrmpagar(FrmPadre);
        tender->modo = "venta";
        tender->autopago = false;
        return tender;
    });
    registerWindow("TFrmTeclado", [] {
        modoteclado = 'U'; // the login: the keypad with its whole keyboard
        return new TFrmTeclado(FrmPadre);
    });
    registerWindow("TFrmEntradasSalidasCaja", [] { return new TFrmEntradasSalidasCaja(FrmPadre); });

    // The variation and combination pickers of the sales screen.
    TFrmVentas::windows.chooseVariation = &Tfrmselvariacion::choose;
    TFrmVentas::windows.chooseCombination = &TFrmCombinar::choose;
    TFrmVentas::windows.openCombination = &TFrmCombinar::open;
    TFrmVentas::windows.editCombination = &TFrmCombinar::edit;
    registerWindow("Tfrmselvariacion", [] { return new Tfrmselvariacion(FrmPadre); });
}
