#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "customers/unitclientes.h"
#include "customers/unittipocliente.h"
#include "customers/unittipodoc.h"
#include "db/dataset.h"
#include "dining/unitplanninghora.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unittiquets.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "widgets/unittecladogeneral.h"

#include <QPointer>

namespace {

// The customer window as a picker for one opener, run modally; it frees itself
// when it closes, and is freed here when the opener's script left it open.
void pick(QWidget* parent, TFrmClientes::Waiting who, std::function<void(Dataset&)> assign,
          const QString& dni = {}) {
    QPointer<TFrmClientes> window = new TFrmClientes(parent);
    window->pickFor(who, std::move(assign));
    if (!dni.trimmed().isEmpty()) window->EditDni->setText(dni.trimmed());
    dialogs::runModal(window);
    delete window.data();
}

// The record page of one customer, beside the window that asked.
void showRecord(QWidget* parent, const QString& dni) {
    auto* window = new TFrmClientes(parent);
    window->showCustomer(dni);
    window->show();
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
    // Invoicing and the ticket browser take the DNI chosen; the button offered is theirs.
    InvoicingWindows::chooseCustomer = [](QWidget* parent, const QString& dni) {
        QString chosen;
        const auto who = qobject_cast<TFrmTiquets*>(parent) ? TFrmClientes::Waiting::Ticket
                                                            : TFrmClientes::Waiting::Factura;
        pick(
            parent, who, [&chosen](Dataset& customer) { chosen = customer.text("dni"); }, dni);
        return chosen;
    };
    InvoicingWindows::showCustomer = showRecord;
    TFrmPlanningHora::windows.chooseCustomer = [](TFrmPlanningHora& planner) {
        pick(&planner, TFrmClientes::Waiting::Reserva, [&planner](Dataset& customer) {
            planner.setCustomer(customer.text("dni"),
                                (customer.text("nombre") + " " + customer.text("apellidos")).trimmed());
        });
    };
    TFrmPlanningHora::windows.showCustomer = [](TFrmPlanningHora& planner, const QString& dni) {
        showRecord(&planner, dni);
    };
    // What was typed on the on-screen keyboard replaces the box's text; "Cancelar" leaves it.
    TFrmClientes::windows.keyboard = [](QWidget* parent, QLineEdit* box) {
        const QString typed = TFrmFunciones::MuestraTecladoGeneral(parent);
        if (!typed.isEmpty()) box->setText(typed);
    };
    TFrmTeclado::windows.showCustomer = [](const QString& dni) -> QWidget* {
        auto* window = new TFrmClientes(FrmPadre);
        window->showCustomer(dni);
        window->show();
        return window;
    };
}
