#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "customers/unitclientes.h"
#include "customers/unittipocliente.h"
#include "customers/unittipodoc.h"
#include "db/dataset.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"

#include <QPointer>

namespace {

// The customer window as a picker for one opener, run modally; it frees itself
// when it closes, and is freed here when the opener's script left it open.
void pick(QWidget* parent, TFrmClientes::Waiting who, std::function<void(Dataset&)> assign) {
    QPointer<TFrmClientes> window = new TFrmClientes(parent);
    window->pickFor(who, std::move(assign));
    dialogs::runModal(window);
    delete window.data();
}

} // namespace

void wireCustomers() {
    registerMenuWindow("TFrmClientes", [] { return new TFrmClientes(FrmPadre); });
    registerMenuWindow("TFrmTipoCliente", [] { return new TFrmTipoCliente(FrmPadre); });
    registerMenuWindow("TFrmTipoDoc", [] { return new TFrmTipoDoc(FrmPadre); });

    TFrmVentas::windows.assignCustomer = [](TFrmVentas& screen) {
        pick(&screen, TFrmClientes::Waiting::Venta,
             [&screen](Dataset& customer) { screen.sale.setDniAlbaran(customer.text("dni")); });
    };
    TFrmTeclado::windows.showCustomer = [](const QString& dni) -> QWidget* {
        auto* window = new TFrmClientes(FrmPadre);
        window->showCustomer(dni);
        window->show();
        return window;
    };
}
