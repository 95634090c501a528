/*
 * Fills the hooks through which invoicing reaches the tender, the keypad and the till windows, and
 * those through which the sales screens reach invoicing. The modal helpers keep their window on
 * the stack, so its result can still be read after it closes. While an invoice window lives, the
 * global FrmFacturar points to it.
 */
#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/unitfunciones_money.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitfacturar.h"
#include "invoicing/unitfacturas.h"
#include "invoicing/unitselserie.h"
#include "invoicing/unittiquets.h"
#include "sales/unitaparcados.h"
#include "sales/unitpagar.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "tills/unitadmincajas.h"
#include "tills/unitcajas.h"

namespace {

bool tender(QWidget* parent, const InvoicingWindows::Tender& r) {
    Tfrmpagar pagar(parent);
    // The window gets its whole task before it is shown; its answer is read from pagada
    // afterwards.
    pagar.modo = r.modo;
    pagar.importe = r.importe;
    pagar.labelimporte->setText(workstation::formatAmount(r.importe));
    pagar.idventa = r.idventa;
    pagar.idfactura = r.idfactura;
    pagar.serie = r.serie;
    pagar.autopago = r.autopago;
    dialogs::runModal(&pagar);
    return pagar.pagada;
}

QString paymentMethod(QWidget* parent) {
    // The keypad takes its mode from this global, and the method chosen is read from it once it
    // has closed.
    modoteclado = 'H';
    TFrmTeclado keypad(parent);
    dialogs::runModal(&keypad);
    return keypad.modopago;
}

void invoiceSale(TFrmVentas& ventas, const QString& dni) {
    TFrmFacturar facturar(&ventas);
    FrmFacturar = &facturar;
    // When start refuses, no window is shown and nothing is cancelled here, but cancelada is still
    // looked at below.
    if (facturar.start({ventas.sale.idVenta()}, dni)) {
        dialogs::runModal(&facturar);
        // A window closed without finishing the invoice counts as a cancel.
        if (!facturar.finalizada) facturar.CancelarClick();
    }
    // Cleared on every path, since the object it points to ends with this function.
    FrmFacturar = nullptr;
    if (facturar.cancelada) {
        // The sales screen learns of the cancel only through these two values of its sale.
        ventas.sale.facturacancelada = true;
        ventas.sale.setFactura(false);
    }
}

// Every parked sale listed to one invoice; unless it is finished there, every link is taken back.
void invoiceParked(QWidget* parent, const QList<qlonglong>& sales, const QString& dni) {
    TFrmFacturar facturar(parent);
    FrmFacturar = &facturar;
    // Works as in invoiceSale, but with a list of sales and no sale on a screen to update.
    if (facturar.start(sales, dni, true)) {
        dialogs::runModal(&facturar);
        if (!facturar.finalizada) facturar.CancelarClick();
    }
    FrmFacturar = nullptr;
}

} // namespace

void wireInvoicing() {
    InvoicingWindows::tender = tender;
    InvoicingWindows::paymentMethod = paymentMethod;
    // These two are not modal: they return at once, and the window belongs to FrmPadre, not to the
    // caller.
    InvoicingWindows::tillAdmin = [](QWidget*) { (new TFrmAdminCajas(FrmPadre))->show(); };
    InvoicingWindows::tills = [](QWidget*) { (new TFrmCajas(FrmPadre))->show(); };
    TFrmVentas::windows.invoice = invoiceSale;
    TFrmAparcados::windows.invoiceAll = invoiceParked;
    TFrmVentas::windows.chooseSeries = [](TFrmVentas& v) { Tfrmselserie::pick(&v); };
    registerMenuWindow("TFrmFacturas", [] { return new TFrmFacturas(FrmPadre); });
    registerMenuWindow("TFrmTiquets", [] { return new TFrmTiquets(FrmPadre); });
}
