#include "app/wiring.h"

#include "core/dialogs.h"
#include "widgets/uniterror.h"
#include "widgets/unitsacaavisos.h"

#include <QHash>
#include <QPlainTextEdit>

namespace {

QHash<QString, MenuWindowFactory>& menuWindows() {
    static QHash<QString, MenuWindowFactory> windows;
    return windows;
}

void showNotice(const QString& text) {
    TFrmSacaAvisos avisos;
    avisos.setText(text);
    dialogs::runModal(&avisos);
}

void showError(const QString& window, const QString& message) {
    auto* error = new TFrmError();
    error->setAttribute(Qt::WA_DeleteOnClose);
    error->Memoerror->appendPlainText("Formulario:  " + window + "<br>");
    error->Memoerror->appendPlainText("Error:  " + message);
    dialogs::runModal(error);
    error->close();
}

} // namespace

void registerMenuWindow(const QString& windowClass, MenuWindowFactory factory) {
    menuWindows().insert(windowClass, std::move(factory));
}

MenuWindowFactory menuWindow(const QString& windowClass) {
    return menuWindows().value(windowClass);
}

void wireWindows() {
    dialogs::windows.notice = showNotice;
    dialogs::windows.error = showError;
    wireSales();
    wireTills();
    wireCatalogue();
    wireStock();
    wireInvoicing();
    wireCustomers();
    wireDining();
    wireAdmin();
    wireWeb();
}
