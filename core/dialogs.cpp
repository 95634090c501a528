#include "core/dialogs.h"

#include "core/mainwindowstate.h"
#include "core/unitfunciones_textos.h"
#include "db/dberror.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace dialogs {

Windows windows;

QString failureText(const DbError& error, const QString& sentence) {
    QString said = sentence;
    if (said.isEmpty() && error.isRetryable())
        said = spanishOrEnglish("Otro puesto estaba cambiando los mismos datos; no se ha guardado nada. "
                                "Vuelva a intentarlo.",
                                "Another workstation was changing the same data; nothing was saved. "
                                "Please try again.");
    if (said.isEmpty())
        said = spanishOrEnglish("La base de datos no ha aceptado la operación.",
                                "The database did not accept the operation.");
    const QString server = error.message().trimmed();
    return server.isEmpty() ? said : said + "\n\n(" + server + ")";
}

namespace {
Handler& handler() {
    static Handler h;
    return h;
}

QString appTitle() {
    QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Vek") : t;
}
} // namespace

Handler currentHandler() {
    return handler();
}

void setHandler(Handler h) {
    handler() = std::move(h);
}
bool scripted() {
    return static_cast<bool>(handler());
}

int messageBox(const QString& text, const QString& caption, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons, QWidget* parent) {
    Call call;
    call.kind = buttons.testAnyFlags(QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry) ? Kind::Question
                                                                                              : Kind::Message;
    call.caption = caption;
    // Fixed messages the language file knows are shown in the workstation's language.
    call.text = TFrmFunciones::knownTranslation(text);
    call.icon = icon;
    call.buttons = buttons;
    if (handler()) return handler()(call);
    // A message belongs to the window the person is working in, and opens in front of it.
    if (!parent) parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(icon, caption, call.text, buttons, parent);
    return box.exec();
}

void ShowMessage(const QString& text) {
    messageBox(text, appTitle(), QMessageBox::NoIcon, QMessageBox::Ok);
}

bool askYesNo(const QString& text, const QString& caption, QMessageBox::Icon icon) {
    // Any answer other than Yes counts as no.
    return messageBox(text, caption.isEmpty() ? appTitle() : caption, icon,
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int runModal(QDialog* dialog) {
    Call call;
    call.kind = Kind::Modal;
    call.caption = dialog->windowTitle();
    call.dialog = dialog;
    // A modal run of a dialog that frees itself on close deletes it as the run ends, and a
    // runner that then reads or deletes it (the menu does) would end the program.
    const bool freesItself = dialog->testAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = handler() ? handler()(call) : dialog->exec();
    // Dropped by Qt if the runner deletes the dialog first.
    if (freesItself) dialog->deleteLater();
    return result;
}

void alert(const QString& text, const QString& caption) {
    Call call;
    call.kind = Kind::Alert;
    call.caption = caption;
    call.text = TFrmFunciones::knownTranslation(text);
    if (handler()) {
        handler()(call);
        return;
    }
    auto* label = new QLabel(caption.isEmpty() ? call.text : caption + "\n" + call.text);
    label->setWindowFlags(Qt::ToolTip | Qt::WindowStaysOnTopHint);
    label->setObjectName("alerta");
    label->setMargin(16);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->adjustSize();
    // Notices still shown stack upwards from the corner, so none hides another.
    static QList<QPointer<QLabel>> shown;
    shown.removeIf([](const QPointer<QLabel>& l) { return l.isNull() || !l->isVisible(); });
    QRect area;
    if (QWidget* top = QApplication::activeWindow())
        area = top->geometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    int bottom = area.bottom() - 20;
    for (const QPointer<QLabel>& other : shown)
        bottom = std::min(bottom, other->geometry().top() - 8);
    label->move(area.right() - label->width() - 20, bottom - label->height());
    shown << label;
    label->show();
    QTimer::singleShot(4000, label, &QWidget::close);
}

} // namespace dialogs
