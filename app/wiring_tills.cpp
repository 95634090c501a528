/*
 * Registers the till windows and fills the hooks for withdrawals, closing reports, closing mail
 * and cash movements. A withdrawal goes out to the sales keypad, while a closing report is made by
 * a history window that is never shown and that can mail its PDF through mailClosing. Windows that
 * may free themselves while they work are held by a QPointer.
 */
#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/mailservice.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "printing/unitfunciones_print.h"
#include "sales/unitentradassalidascaja.h"
#include "sales/unitteclado.h"
#include "tills/reporteditor.h"
#include "tills/reportpreview.h"
#include "tills/unitadmincajas.h"
#include "tills/unitcajas.h"
#include "tills/unitconsultas.h"
#include "tills/unitformaspago.h"
#include "tills/unithistocierres.h"
#include "tills/unitpagoscobros.h"
#include "tills/unitreports.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

void askWithdrawal(TFrmAdminCajas& admin, const QString& offered) {
    // Mode, caller and offered amount are all set before the modal run; llamador tells the keypad
    // who asked.
    modoteclado = 'D';
    TFrmTeclado keypad(&admin);
    keypad.llamador = "admincajas";
    keypad.Edit1->setText(offered);
    dialogs::runModal(&keypad);
}

// The closing report of a session: the history window made for it, not shown.
void closingReport(const QString& idcaja, qlonglong idApcajas, bool mail) {
    // The session number alone picks the report, so the till's id is not needed.
    Q_UNUSED(idcaja);
    // If the window deletes itself during the report, the pointer turns null and the delete below
    // does nothing.
    QPointer<TFrmHistoCierres> history = new TFrmHistoCierres(FrmPadre);
    history->informeDeSesion(idApcajas, mail);
    delete history.data();
}

// The closing mail: the PDF of this closing to the addresses the settings name.
QString mailClosing(const QString& pdf) {
    RegConfig& config = RegConfig::current();
    mail::Message message;
    // A run of semicolons, commas or spaces counts as one separator: "uno; dos,,tres" gives three
    // addresses. Empty parts at either end are dropped, and an empty setting gives no addresses.
    for (const QString& a : config.ReadString("CONFIGURACION", "mailcierredestino", "")
                                .split(QRegularExpression("[;,\\s]+"), Qt::SkipEmptyParts))
        message.to << a;
    message.subject = "Cierre de Caja";
    message.body = "Cierre de Caja";
    message.attachments = {{pdf, "cierre.pdf", "application/pdf"}};
    const mail::Result r = mail::send(mail::Settings::fromConfig(config), message);
    // An empty text means the mail was sent; otherwise the text is the error.
    return r.sent ? QString() : r.error;
}

} // namespace

void wireTills() {
    registerMenuWindow("TFrmAdminCajas", [] { return new TFrmAdminCajas(FrmPadre); });
    registerMenuWindow("TFrmCajas", [] { return new TFrmCajas(FrmPadre); });
    registerMenuWindow("TFrmFormasPago", [] { return new TFrmFormasPago(FrmPadre); });
    registerMenuWindow("TFrmHistoCierres", [] { return new TFrmHistoCierres(FrmPadre); });
    registerMenuWindow("TFrmConsultas", [] { return new TFrmConsultas(FrmPadre); });
    TFrmFunciones::reportRunner = TFrmReports::run;
    TFrmAdminCajas::withdrawalKeypad = askWithdrawal;
    TFrmAdminCajas::closingReport = closingReport;
    // Shown without a modal loop, so the caller goes on while the history is open.
    TFrmAdminCajas::movementsWindow = [](QWidget* parent) {
        auto* history = new TFrmHistoCierres(parent);
        history->show();
    };
    TFrmHistoCierres::windows.mailClosing = mailClosing;
    TFrmHistoCierres::windows.cashMovement = [](QWidget* parent) {
        QPointer<TFrmEntradasSalidasCaja> cash = new TFrmEntradasSalidasCaja(parent);
        // Set before the window runs, as it is modal; the QPointer covers a window that frees
        // itself on closing.
        cash->modo = "movimientos";
        dialogs::runModal(cash);
        delete cash.data();
    };

    // The report runner and what it opens, reached from the documents that print.
    registerWindow("TFrmReports", [] { return new TFrmReports(FrmPadre); });
    registerWindow("TReportPreview", [] { return new TReportPreview(report::Document{}, FrmPadre); });
    // The editor opens on an empty layout with no name, and its callback returns a null image, so
    // it can be shown without a report behind it.
    registerWindow("TReportEditor", [] {
        return new TReportEditor(
            QByteArray(), QString(), [](const QByteArray&, QString*) { return QImage(); }, FrmPadre);
    });
}
