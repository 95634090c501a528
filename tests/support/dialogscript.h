#pragma once
#include "core/dialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// Answers the program's message boxes, questions and modal windows from a script
// and records every one, so a test reads what the user would have seen.
class DialogScript {
  public:
    using Answer = std::function<int(dialogs::Call&)>;

    DialogScript();
    ~DialogScript();

    // The next question or message gets this button.
    DialogScript& button(QMessageBox::StandardButton b);
    // The next modal window is handed to fn (fill its fields, press its buttons);
    // its result is fn's return value.
    DialogScript& modal(std::function<int(QDialog*)> fn);
    DialogScript& answer(Answer a);
    // When a question, message or modal window whose text, caption or window name holds
    // fragment appears (once), act runs first (another workstation changes what the
    // window holds), then the dialog gets result, or without one the next queued answer
    // (a modal's script fills the window as usual). Checked before the queued answers.
    DialogScript& when(const QString& fragment, std::function<void()> act, std::optional<int> result = {});

    struct Seen {
        dialogs::Kind kind;
        QString caption;
        QString text;
        QString dialogName;
        QString dialogText; // the read-only text of a notice or error window
    };
    QList<Seen> seen;
    QStringList texts() const;
    bool saw(const QString& fragment) const;
    int pending() const { return int(answers_.size()); }

  private:
    struct Hook {
        QString fragment;
        std::function<void()> act;
        std::optional<int> result;
    };
    std::deque<Answer> answers_;
    QList<Hook> hooks_;
};
