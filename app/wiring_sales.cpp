#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "sales/unitaparcados.h"
#include "sales/unitcambiotarifa.h"
#include "sales/unitcamventpend.h"
#include "sales/unitcombinar.h"
#include "sales/unitentradassalidascaja.h"
#include "sales/unitinsnotacocina.h"
#include "sales/unitpagar.h"
#include "sales/unitselvariacion.h"
#include "sales/unitseparartiquets.h"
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

// The employee chooser at the start of the screen; closed without a choice, the
// employee logged in at the main window sells.
void chooseEmployee(TFrmVentas& v) {
    TFrmCamVentPend chooser(&v);
    dialogs::runModal(&chooser);
    if (chooser.elegido > 0 || v.sale.idCamarero() > 0) return;
    const int id = FrmPadre ? FrmPadre->idcamarero : 0;
    v.sale.setCamarero(
        id, db::scalar(ModHotel->zeltahotel(), "select nombre from camareros where id_camarero = ?", {id})
                .toString());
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
    registerWindow("TFrmCambioTarifa", [] { return new TFrmCambioTarifa(FrmVentas, FrmPadre); });
    registerWindow("TFrmSeparartiquets", [] { return new TFrmSeparartiquets(FrmPadre); });
    registerWindow("TFrmAparcados", [] { return new TFrmAparcados(FrmPadre); });
    registerWindow("TFrmCamVentPend", [] { return new TFrmCamVentPend(FrmPadre); });
    registerWindow("TFrmInsNotacocina", [] { return new TFrmInsNotacocina(FrmPadre); });
    TFrmVentas::windows.chooseEmployee = chooseEmployee;
    TFrmVentas::windows.parkedSales = [](TFrmVentas& v) {
        TFrmAparcados parked(&v);
        dialogs::runModal(&parked);
    };
    TFrmVentas::windows.kitchenOptions = [](TFrmVentas& v) {
        TFrmInsNotacocina notes(&v, v.QLineas);
        dialogs::runModal(&notes);
    };

    // The variation and combination pickers of the sales screen.
    TFrmVentas::windows.chooseVariation = &Tfrmselvariacion::choose;
    TFrmVentas::windows.chooseCombination = &TFrmCombinar::choose;
    TFrmVentas::windows.openCombination = &TFrmCombinar::open;
    TFrmVentas::windows.editCombination = &TFrmCombinar::edit;
    registerWindow("Tfrmselvariacion", [] { return new Tfrmselvariacion(FrmPadre); });
}
