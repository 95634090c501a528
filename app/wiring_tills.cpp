#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "printing/unitfunciones_print.h"
#include "sales/unitteclado.h"
#include "tills/reporteditor.h"
#include "tills/reportpreview.h"
#include "tills/unitadmincajas.h"
#include "tills/unitcajas.h"
#include "tills/unitformaspago.h"
#include "tills/unitreports.h"

namespace {

void askWithdrawal(TFrmAdminCajas& admin, const QString& offered) {
    modoteclado = 'D';
    TFrmTeclado keypad(&admin);
    keypad.llamador = "admincajas";
    keypad.Edit1->setText(offered);
    dialogs::runModal(&keypad);
}

} // namespace

void wireTills() {
    registerMenuWindow("TFrmAdminCajas", [] { return new TFrmAdminCajas(FrmPadre); });
    registerMenuWindow("TFrmCajas", [] { return new TFrmCajas(FrmPadre); });
    registerMenuWindow("TFrmFormasPago", [] { return new TFrmFormasPago(FrmPadre); });
    TFrmFunciones::reportRunner = TFrmReports::run;
    TFrmAdminCajas::withdrawalKeypad = askWithdrawal;

    // The report runner and what it opens, reached from the documents that print.
    registerWindow("TFrmReports", [] { return new TFrmReports(FrmPadre); });
    registerWindow("TReportPreview", [] { return new TReportPreview(report::Document{}, FrmPadre); });
    registerWindow("TReportEditor", [] {
        return new TReportEditor(
            QByteArray(), QString(), [](const QByteArray&, QString*) { return QImage(); }, FrmPadre);
    });
}
