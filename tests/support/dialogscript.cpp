/*
 * Installs a dialog handler for as long as the object lives and decides in it what each dialog
 * returns. A call is first recorded in seen, then offered to the hooks from when(), then to the
 * queue filled by button(), modal() and answer(), and last gets a default by its kind. Tests queue
 * answers before the action that brings up the dialog.
 */
#include "tests/support/dialogscript.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

DialogScript::DialogScript() {
    dialogs::setHandler([this](dialogs::Call& call) -> int {
        Seen s{call.kind, call.caption, call.text, {}, {}};
        if (call.dialog) {
            s.dialogName = call.dialog->objectName();
            for (auto* memo : call.dialog->findChildren<QPlainTextEdit*>())
                s.dialogText += memo->toPlainText();
        }
        seen << s;
        for (int i = 0; i < hooks_.size(); ++i) {
            const Hook& h = hooks_[i];
            if (!s.text.contains(h.fragment) && !s.caption.contains(h.fragment) &&
                !s.dialogName.contains(h.fragment) && !s.dialogText.contains(h.fragment))
                continue;
            // Taken out before act runs: the hook works once, a dialog opened by act can't match
            // it again, and h no longer refers to a valid entry.
            const Hook hook = hooks_.takeAt(i);
            if (hook.act) hook.act();
            if (hook.result) return *hook.result;
            break;
        }
        // An alert uses up no queued answer, though a hook can still match it.
        if (call.kind == dialogs::Kind::Alert) return 0;
        if (!answers_.empty()) {
            Answer a = answers_.front();
            // Removed before it is called, so a dialog opened from within the answer gets the next
            // one.
            answers_.pop_front();
            return a(call);
        }
        if (call.kind == dialogs::Kind::Question) {
            ADD_FAILURE() << "unexpected question: " << call.text.toStdString();
            return QMessageBox::No;
        }
        if (call.kind == dialogs::Kind::Modal) return QDialog::Accepted;
        return QMessageBox::Ok;
    });
}

DialogScript::~DialogScript() {
    // The handler captured this, so it must not outlive the object.
    dialogs::setHandler({});
}

DialogScript& DialogScript::button(QMessageBox::StandardButton b) {
    answers_.push_back([b](dialogs::Call&) { return int(b); });
    return *this;
}

DialogScript& DialogScript::modal(std::function<int(QDialog*)> fn) {
    answers_.push_back([fn](dialogs::Call& c) { return fn(c.dialog); });
    return *this;
}

DialogScript& DialogScript::answer(Answer a) {
    answers_.push_back(std::move(a));
    return *this;
}

DialogScript& DialogScript::when(const QString& fragment, std::function<void()> act,
                                 std::optional<int> result) {
    hooks_.append(Hook{fragment, std::move(act), result});
    return *this;
}

QStringList DialogScript::texts() const {
    QStringList out;
    for (const Seen& s : seen)
        out << (s.text.isEmpty() ? s.dialogText : s.text);
    return out;
}

bool DialogScript::saw(const QString& fragment) const {
    for (const Seen& s : seen)
        if (s.text.contains(fragment) || s.dialogText.contains(fragment) || s.caption.contains(fragment))
            return true;
    return false;
}
