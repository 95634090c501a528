#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>
#include <utility>

class DbError;
class QDialog;
class QWidget;

// Every message box, question and modal window of the program goes through these
// helpers. A test installs a handler that answers from a script and records what
// was shown, so nothing ever blocks on a modal loop there.
namespace dialogs {

enum class Kind { Message, Question, Modal, Alert };

struct Call {
    Kind kind = Kind::Message;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QDialog* dialog = nullptr; // for Kind::Modal
};

// Returns the button pressed (QMessageBox::StandardButton) or the dialog's result code.
using Handler = std::function<int(Call&)>;

void setHandler(Handler handler); // an empty handler restores the real dialogs
// The handler installed now (empty: the real dialogs), to put back after a stretch
// in which the messages are collected instead of shown.
Handler currentHandler();
// Puts a handler in place while it lives, and the one before back at its end: for a
// stretch whose messages are collected instead of shown.
class ScopedHandler {
  public:
    explicit ScopedHandler(Handler handler) : previous_(currentHandler()) { setHandler(std::move(handler)); }
    ~ScopedHandler() { setHandler(previous_); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

  private:
    Handler previous_;
};
bool scripted();

int messageBox(const QString& text, const QString& caption, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons, QWidget* parent = nullptr);
// A plain notice with the application title and an OK button.
void ShowMessage(const QString& text);
// Yes/No question with the application title; true for Yes.
bool askYesNo(const QString& text, const QString& caption = QString(),
              QMessageBox::Icon icon = QMessageBox::Warning);
// Shows a dialog modally and returns its result code. The dialog is never deleted during
// its modal run, even one that frees itself on close: whoever runs it may still read it
// afterwards, and may delete it. One that frees itself on close and that its runner does
// not delete is freed when the event loop next runs.
int runModal(QDialog* dialog);
// Short notice that disappears by itself (the main window's pop-up).
void alert(const QString& text, const QString& caption = QString());

// What a person reads when the server refused a statement: a sentence in the
// workstation's language (sentence, or a general one when empty; another one when
// another workstation held the same rows through every try), then the server's own
// text behind it for whoever looks into it. Never the server's text alone.
QString failureText(const DbError& error, const QString& sentence = {});

// The windows the helpers of this folder show that live in the shared widgets: the
// read-only notice (a failed statement) and the error window of the failure
// handler. The program's wiring fills them at start; unset, the text is shown in a
// plain message.
struct Windows {
    std::function<void(const QString& text)> notice;
    std::function<void(const QString& window, const QString& message)> error;
};
extern Windows windows;

} // namespace dialogs
