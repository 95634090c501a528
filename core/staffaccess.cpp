/*
 * Decides which employee may open a guarded window, from the codes stored in the shop, the login
 * setting and the employee the workstation acts as. prove tries them in that order: a shop without
 * codes passes, a logged-in employee is judged by their own rights, and otherwise a typed code
 * names the employee to judge. The rights themselves are read through staffrights on the shop's
 * connection. prove shows its refusals and database failures itself, so its callers need only look
 * at the result.
 */
#include "core/staffaccess.h"

#include "core/dialogs.h"
#include "core/employeecode.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffrights.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace staffaccess {

namespace {

bool loginAsked() {
    return RegConfig::current().ReadString("CONFIGURACION", "Login", "N") == "S";
}

// 0 stands for nobody, also while there is no main window.
int workstationEmployee() {
    return FrmPadre ? FrmPadre->idcamarero : 0;
}

void refuse() {
    dialogs::ShowMessage("No tiene permiso para acceder / Access denied");
}

} // namespace

// A null code counts as none, like an empty one. Any row of camareros counts, active or not, so a
// single code ends the open state.
bool anyCodeSet() {
    return db::scalar(ModHotel->zeltahotel(),
                      "select count(*) from camareros where coalesce(clavecamarero, '') <> ''")
               .toInt() > 0;
}

bool allowed(int idCamarero, int tag) {
    return staffrights::mayPress(ModHotel->zeltahotel(), idCamarero, tag);
}

bool allowedAll(int idCamarero, const QList<int>& tags) {
    return staffrights::mayPressAll(ModHotel->zeltahotel(), idCamarero, tags);
}

// Accepting the prompt with nothing typed gives the same empty text as cancelling it.
QString askCode() {
    QDialog prompt(FrmPadre);
    prompt.setObjectName("codeprompt");
    prompt.setWindowTitle("Empleado");
    auto* layout = new QVBoxLayout(&prompt);
    layout->addWidget(new QLabel("Introduzca su contraseña de empleado / Type your employee code", &prompt));
    auto* edit = new QLineEdit(&prompt);
    edit->setObjectName("code");
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &prompt);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &prompt, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &prompt, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialogs::runModal(&prompt) != QDialog::Accepted) return {};
    return edit->text();
}

int provenWithoutPrompt() {
    try {
        if (!anyCodeSet()) return workstationEmployee();
    } catch (const DbError&) {
        // A failing database proves nobody, and says nothing, unlike prove.
        return 0;
    }
    return loginAsked() ? workstationEmployee() : 0;
}

std::optional<int> prove(const QList<int>& tags) {
    try {
        // This may be 0, which still counts as allowed: mayOpen asks whether there is a value, not
        // which.
        if (!anyCodeSet()) return workstationEmployee();
        // With the login on but nobody logged in, the code prompt below decides.
        if (loginAsked() && workstationEmployee() > 0) {
            if (allowedAll(workstationEmployee(), tags)) return workstationEmployee();
            refuse();
            return std::nullopt;
        }
        // Without a login the employee the workstation acts as proved nothing: the
        // code typed here says who is asking.
        const QString code = askCode();
        // Nothing was refused, so nothing is said.
        if (code.isEmpty()) return std::nullopt;
        Dataset staff("staffaccess", TModHotel::connectionName);
        staff.setSql("select id_camarero, clavecamarero from camareros");
        staff.open();
        if (!employeecode::locate(staff, code)) {
            dialogs::ShowMessage("Contraseña incorrecta / Wrong code");
            return std::nullopt;
        }
        // Reads the row on which locate stopped.
        const int id = staff.integer("id_camarero");
        if (allowedAll(id, tags)) return id;
        refuse();
        return std::nullopt;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return std::nullopt;
    }
}

bool mayOpen(const QList<int>& tags) {
    return prove(tags).has_value();
}

void closeOnEmployeeChange(QWidget* window, int owner) {
    if (!window || !FrmPadre) return;
    QPointer<QWidget> guarded(window);
    // The window is the connection's context, so Qt drops the connection with it. An announcement
    // of the same employee leaves the window open.
    QObject::connect(FrmPadre, &MainWindowState::employeeChanged, window, [guarded, owner](int id) {
        if (guarded && id != owner) guarded->close();
    });
}

} // namespace staffaccess
