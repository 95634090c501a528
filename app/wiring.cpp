#include "app/wiring.h"

#include "app/unitidioma.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "widgets/gridfit.h"
#include "widgets/numberspinbox.h"
#include "widgets/unitcargando.h"
#include "widgets/uniterror.h"
#include "widgets/unitnotfound.h"
#include "widgets/unitsacaavisos.h"
#include "widgets/unittecladogeneral.h"

#include <QHash>
#include <QPlainTextEdit>
#include <algorithm>

namespace {

// The table is built on the first call, so a registration can't meet it unconstructed; the
// reference lets callers change that one table.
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

QHash<QString, MenuWindowFactory>& otherWindows() {
    static QHash<QString, MenuWindowFactory> windows;
    return windows;
}

} // namespace

void registerMenuWindow(const QString& windowClass, MenuWindowFactory factory) {
    // A second registration of the same class replaces the first.
    menuWindows().insert(windowClass, std::move(factory));
}

MenuWindowFactory menuWindow(const QString& windowClass) {
    // An unknown class gives an empty function, which must be tested before it is called.
    return menuWindows().value(windowClass);
}

void registerWindow(const QString& windowClass, MenuWindowFactory factory) {
    otherWindows().insert(windowClass, std::move(factory));
}

QList<RegisteredWindow> registeredWindows() {
    QList<RegisteredWindow> all;
    for (auto it = menuWindows().cbegin(); it != menuWindows().cend(); ++it)
        all.append({it.key(), it.value(), true});
    // A class in both tables is listed once, as a menu window.
    for (auto it = otherWindows().cbegin(); it != otherWindows().cend(); ++it)
        if (!menuWindows().contains(it.key())) all.append({it.key(), it.value(), false});
    // QHash has no fixed order, so the sort makes the list repeatable. Capitals come first:
    // "TReportEditor" stands before "Tfrmpagar".
    std::sort(all.begin(), all.end(), [](const RegisteredWindow& a, const RegisteredWindow& b) {
        return a.windowClass < b.windowClass;
    });
    return all;
}

void wireWindows() {
    dialogs::windows.notice = showNotice;
    dialogs::windows.error = showError;
    gridfit::installForEveryGrid();
    NumberSpinBox::installInEveryGrid();
    wireSales();
    wireTills();
    wireCatalogue();
    wireStock();
    wireInvoicing();
    wireCustomers();
    wireDining();
    wireAdmin();
    wireWeb();
    // The shared small windows and the start-up's own.
    registerWindow("TFrmIdioma", [] { return new TFrmIdioma(FrmPadre); });
    registerWindow("TFrmCargando", [] { return new TFrmCargando(); });
    registerWindow("TFrmSacaAvisos", [] { return new TFrmSacaAvisos(FrmPadre); });
    registerWindow("TFrmError", [] { return new TFrmError(FrmPadre); });
    registerWindow("Tfrmnotfound", [] { return new Tfrmnotfound(FrmPadre); });
    registerWindow("TFrmTecladoGeneral", [] { return new TFrmTecladoGeneral(FrmPadre); });
}
