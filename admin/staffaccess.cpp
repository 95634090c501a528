#include "admin/staffaccess.h"

#include "core/dialogs.h"
#include "core/employeecode.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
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

bool anyCodeSet() {
    return db::scalar(ModHotel->zeltahotel(),
                      "select count(*) from camareros where coalesce(clavecamarero, '') <> ''")
               .toInt() > 0;
}

bool allowed(int idCamarero, int tag) {
    const QVariant known = db::scalar(ModHotel->zeltahotel(),
                                      "select count(*) from camareros where id_camarero = ?", {idCamarero});
    if (known.toInt() == 0) return false;
    const QVariant denied = db::scalar(
        ModHotel->zeltahotel(), "select count(*) from camarero_priv where id_camarero = ? and priv = ?",
        {idCamarero, QString::number(tag)});
    return denied.toInt() == 0;
}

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
        if (login && FrmPadre && FrmPadre->idcamarero > 0) {
            if (allowed(FrmPadre->idcamarero, tag)) return true;
            dialogs::ShowMessage("No tiene permiso para acceder / Access denied");
            return false;
        }
        const QString code = askCode();
        if (code.isEmpty()) return false;
        Dataset staff("staffaccess", TModHotel::connectionName);
        staff.setSql("select id_camarero, clavecamarero from camareros");
        staff.open();
        if (!employeecode::locate(staff, code)) {
            dialogs::ShowMessage("Contraseña incorrecta / Wrong code");
            return false;
        }
        if (allowed(staff.integer("id_camarero"), tag)) return true;
        dialogs::ShowMessage("No tiene permiso para acceder / Access denied");
        return false;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
}

} // namespace staffaccess
