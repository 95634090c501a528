/*
 * Decides whether a guarded window may open, taking the cheapest answer first. mayOpen lets the
 * window through while anyCodeSet finds no code. After that it judges the logged-in employee, or
 * failing that the one whose code askCode collects, and passes the id to allowed.
 */
#include "admin/staffaccess.h"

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
#include <QVBoxLayout>

namespace staffaccess {

// The coalesce makes a null code count like an empty one, so rows holding null and '' give 0 and
// the result is false.
bool anyCodeSet() {
    return db::scalar(ModHotel->zeltahotel(),
                      "select count(*) from camareros where coalesce(clavecamarero, '') <> ''")
               .toInt() > 0;
}

bool allowed(int idCamarero, int tag) {
    return staffrights::mayPress(ModHotel->zeltahotel(), idCamarero, tag);
}

// Cancel and an OK on a blank field both come back empty, and mayOpen treats them alike.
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

bool mayOpen(int tag) {
    try {
        if (!anyCodeSet()) return true;
        const bool login = RegConfig::current().ReadString("CONFIGURACION", "Login", "N") == "S";
        // With the login setting on but nobody logged in (id 0), control falls through to the
        // prompt.
        if (login && FrmPadre && FrmPadre->idcamarero > 0) {
            if (allowed(FrmPadre->idcamarero, tag)) return true;
            dialogs::ShowMessage("No tiene permiso para acceder / Access denied");
            return false;
        }
        const QString code = askCode();
        // An empty entry stops here, so it is never compared with employees who have no code.
        if (code.isEmpty()) return false;
        Dataset staff("staffaccess", TModHotel::connectionName);
        staff.setSql("select id_camarero, clavecamarero from camareros");
        staff.open();
        // A match leaves the dataset on that employee's row, from which the id is read below.
        if (!employeecode::locate(staff, code)) {
            dialogs::ShowMessage("Contraseña incorrecta / Wrong code");
            return false;
        }
        if (allowed(staff.integer("id_camarero"), tag)) return true;
        dialogs::ShowMessage("No tiene permiso para acceder / Access denied");
        return false;
    } catch (const DbError& e) {
        // A database failure keeps the window shut.
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
}

} // namespace staffaccess
