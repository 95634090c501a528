// The sales screen's kitchen orders, the split of a sale, and showing another sale.
#include "sales/unitventas.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitmodhotel.h"
#include "db/dberror.h"
#include "sales/kitchenorders.h"
#include "sales/unitseparartiquets.h"
#include "sales/workstation.h"
#include "widgets/touchbutton.h"

#include "ui_unitventas.h"

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

// Returns false for one case only, a sale that is no longer open, which the callers pass on to
// saleNoLongerOpen. Having no sale, a failed print and a database error all return true, because
// the screen can carry on.
bool printKitchenOrder(TFrmVentas& screen, bool direct) {
    if (screen.sale.idVenta() <= 0) return true;
    // Starting at NotPrinted makes a DbError end like a failed print: the error is shown first,
    // then the notice that the lines stay pending.
    kitchenorders::Sent sent = kitchenorders::Sent::NotPrinted;
    try {
        sent = kitchenorders::send(ModHotel->zeltahotel(), screen.sale.idVenta(), direct);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    if (sent == kitchenorders::Sent::SaleClosed) return false;
    // The marks the printing left (or did not) show in the grid.
    const QVariant line = screen.QLineas->isEmpty() ? QVariant() : screen.QLineas->value("id_linea");
    screen.QLineas->refresh();
    // The refresh can move the cursor, so the line selected before it is looked up again by its
    // id_linea.
    if (line.isValid()) screen.QLineas->locate("id_linea", line);
    if (sent != kitchenorders::Sent::Printed)
        dialogs::ShowMessage(workstation::language() == "en"
                                 ? QStringLiteral("The kitchen order could not be printed; its lines stay "
                                                  "pending and can be sent again.")
                                 : QStringLiteral("No se ha podido imprimir la orden de cocina; sus líneas "
                                                  "siguen pendientes y se pueden enviar de nuevo."));
    return true;
}

} // namespace

void TFrmVentas::setupKitchen() {
    JvTransparentButton1 = ui->JvTransparentButton1;
    cmbconfcocina = ui->cmbconfcocina;
    connect(BitBtn5, &QPushButton::clicked, this, &TFrmVentas::BitBtn5Click);
    connect(cmbconfcocina, &QPushButton::clicked, this, &TFrmVentas::BitBtn7Click);
    // Splitting is wrapped in the "dividirventa" right; the two kitchen buttons are connected
    // without one.
    connect(JvTransparentButton1, &QPushButton::clicked, this,
            withRight("dividirventa", &TFrmVentas::JvTransparentButton1Click));
}

void TFrmVentas::BitBtn5Click() {
    // direct is true when notapre holds anything but "N"; with the setting absent it is false, the
    // same as BitBtn7Click.
    if (!printKitchenOrder(*this, setting("notapre", "N") != "N")) saleNoLongerOpen(sale.idVenta());
}

void TFrmVentas::BitBtn7Click() {
    if (!printKitchenOrder(*this, false)) saleNoLongerOpen(sale.idVenta());
}

void TFrmVentas::AdvGlowButton17Click() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    if (windows.kitchenOptions) windows.kitchenOptions(*this);
}

void TFrmVentas::JvTransparentButton1Click() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    if (!permiteTicketImpreso("Ya se ha impreso el ticket, no dispone de sufientes privilegios para realizar "
                              "esta accion"))
        return;
    TFrmSeparartiquets split(this, sale.idVenta());
    dialogs::runModal(&split);
    // Only an id above 0 names a sale to go on with; otherwise the screen is left as it was.
    if (split.continuingSale > 0) recuperarVenta(split.continuingSale);
}

// Puts a stored sale on the screen. The id is set before the other values and before openLines,
// since they all belong to that sale, and the total comes last because it needs the lines. If the
// header comes back empty, date, table, rate and customer are left alone.
void TFrmVentas::recuperarVenta(qlonglong id) {
    Dataset& v = saleHeader(id, true);
    sale.setIdVenta(id);
    if (!v.isEmpty()) {
        sale.setFecha(v.value("fecha_venta").toDate());
        const QString table = v.text("num_mesa");
        // An empty table becomes "00", the value that stands for no table in the header's query
        // too.
        sale.setMesa(table.isEmpty() ? QStringLiteral("00") : table);
        if (!v.text("tarifa").isEmpty()) sale.setRate(v.text("tarifa"));
        // Set even when the dni is empty, so the customer of the sale shown before does not stay
        // on this one.
        sale.setCliente(v.text("dni"));
    }
    openLines();
    calculartotal();
}
