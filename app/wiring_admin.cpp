#include "admin/unitbackup.h"
#include "admin/unitcamareros.h"
#include "admin/unitconfiguracion.h"
#include "admin/unitempresa.h"
#include "admin/unitmantenimiento.h"
#include "app/unitpadre.h"
#include "app/wiring.h"
#include "core/mailservice.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffaccess.h"

#include <functional>

namespace {

// A window beside the menu that opens only for an employee allowed its button, and
// stays open only while that employee is at the workstation.
QWidget* forItsOwner(int tag, const std::function<QWidget*(int owner)>& make) {
    const std::optional<int> owner = staffaccess::prove({tag});
    if (!owner) return nullptr;
    QWidget* w = make(*owner);
    staffaccess::closeOnEmployeeChange(w, *owner);
    return w;
}

} // namespace

void wireAdmin() {
    TFrmBackup::seams.connectionCheck = [](bool on) {
        auto* padre = dynamic_cast<TFrmPadre*>(FrmPadre);
        if (!padre) return;
        if (on)
            padre->Timer->start();
        else
            padre->Timer->stop();
    };
    // Whoever opens these windows can change every right and setting, or undo the
    // shop's data in bulk: they ask for an employee allowed to press their menu
    // button first. Those that stay open beside the menu stay only for that employee.
    registerMenuWindow("TFrmCamareros",
                       [] { return forItsOwner(65, [](int) { return new TFrmCamareros(FrmPadre); }); });
    registerMenuWindow("TFrmBackup",
                       [] { return forItsOwner(66, [](int) { return new TFrmBackup(FrmPadre); }); });
    registerMenuWindow("Tfrmmantenimiento", [] {
        return forItsOwner(69, [](int owner) {
            auto* w = new Tfrmmantenimiento(FrmPadre);
            w->setOwner(owner);
            return w;
        });
    });
    registerMenuWindow("TFrmEmpresa", []() -> QWidget* {
        if (!staffaccess::mayOpen(63)) return nullptr;
        return new TFrmEmpresa(FrmPadre);
    });
    registerMenuWindow("TFrmConfiguracion", []() -> QWidget* {
        if (!staffaccess::mayOpen(61)) return nullptr;
        return new TFrmConfiguracion(FrmPadre);
    });
    // The settings' test message goes through the program's one mail service.
    TFrmConfiguracion::mail.send = [](const QString& to, const QString& subject, const QString& body,
                                      QString* error) {
        mail::Message message;
        message.to = {to};
        message.subject = subject;
        message.body = body;
        const mail::Result r = mail::send(mail::Settings::fromConfig(RegConfig::current()), message);
        if (!r.sent && error) *error = r.error;
        return r.sent;
    };
    // After a failed connection nobody can be asked for a code: the window opens
    // to mend the connection (and, with the common database down, only that).
    registerMenuWindow(repairWindowClass, [] { return new TFrmConfiguracion(FrmPadre); });
}
