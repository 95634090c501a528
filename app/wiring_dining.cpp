/*
 * Connects the sales screen with the dining map and registers the dining windows for the menu. The
 * map knows nothing of the sale itself: it asks for the sale's id, parks it, loads another or
 * calls for the keypad through callbacks that act on the sales screen that opened it.
 */
#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitmodhotel.h"
#include "dining/unitcomedorventas.h"
#include "dining/unitmesa.h"
#include "dining/unitnotascocina.h"
#include "dining/unitpanelcocina.h"
#include "dining/unitplanninghora.h"
#include "dining/unitsalones.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"

namespace {

// The sale on the sales screen as it is stored now: header, lines, table, rate, customer, total.
void loadSale(TFrmVentas& v, qlonglong id) {
    // The shared header dataset gets a new query here, so whatever it held before is gone.
    Dataset& header = *ModHotel->ventadirecta;
    header.setSql("select * from ventadirecta where id_venta = ?");
    header.setParams({id});
    header.open();
    // The id is set even when no header row is found; the other fields change only with a row.
    v.sale.setIdVenta(id);
    if (!header.isEmpty()) {
        v.sale.setFecha(header.value("fecha_venta").toDate());
        v.sale.setMesa(header.text("num_mesa"));
        // A sale stored without a rate keeps the one the screen has.
        if (!header.text("tarifa").isEmpty()) v.sale.setRate(header.text("tarifa"));
        v.sale.setCliente(header.text("dni"));
    }
    // The parameter goes in before the refresh or open, so the lines read are those of this sale.
    // The total comes last because it needs them.
    v.QLineas->setParams({id});
    if (v.QLineas->isOpen())
        v.QLineas->refresh();
    else
        v.QLineas->open();
    v.QLineas->last();
    v.calculartotal();
}

void keypad(TFrmVentas& v, char mode) {
    // The mode is a global, so it is set before the keypad is built.
    modoteclado = mode;
    TFrmTeclado pad(&v);
    dialogs::runModal(&pad);
}

void openDiningMap(TFrmVentas& v) {
    TFrmComedorVentas map(&v);
    // The callbacks hold the sales screen by reference; the map is a local and ends before it
    // does.
    map.screen.saleId = [&v] { return v.sale.idVenta(); };
    map.screen.park = [&v] { v.AparcarTiquet(); };
    map.screen.load = [&v](qlonglong id) { loadSale(v, id); };
    map.screen.askDiners = [&v] {
        // The keypad is modal, so autoadd runs after it has closed.
        keypad(v, 'N');
        v.autoadd("comensales");
    };
    map.screen.checkWaiter = [&v] {
        // Both must hold: with waiter 3 before and 5 now, the keypad opens only if the setting is
        // "S". Without the setting it reads "N" and nobody is asked.
        if (v.sale.camareroAnterior() != v.sale.camarero() &&
            RegConfig::current().ReadString("CONFIGURACION", "IDCamareroVentas", "N") == "S")
            keypad(v, 'C');
    };
    dialogs::runModal(&map);
}

} // namespace

void wireDining() {
    registerMenuWindow("TFrmSalones", [] { return new TFrmSalones(FrmPadre); });
    registerMenuWindow("TFrmMesa", [] { return new TFrmMesa(FrmPadre); });
    registerMenuWindow("TFrmPlanningHora", [] { return new TFrmPlanningHora(FrmPadre); });
    registerMenuWindow("Tpanelcocina", [] { return new Tpanelcocina(FrmPadre); });
    registerMenuWindow("TFrmNotasCocina", [] { return new TFrmNotasCocina(FrmPadre); });
    TFrmVentas::windows.diningMap = openDiningMap;
}
