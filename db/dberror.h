#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

// A statement the server refused. Carries the server's own text and code so that
// windows can show it and rules can tell a duplicate key (1062) from other refusals.
class DbError : public std::runtime_error {
  public:
    DbError(const QString& message, const QString& statement = {}, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), statement_(statement), code_(code) {}
    QString message() const { return message_; }
    QString statement() const { return statement_; }
    int code() const { return code_; }
    bool isDuplicateKey() const { return code_ == 1062 || code_ == 1586; }
    // The server rolled back the whole transaction to end a deadlock; it may be run again.
    bool isDeadlock() const { return code_ == 1213; }
    // A deadlock or a lock wait that ran out of time: the whole transaction may be run again.
    bool isRetryable() const { return code_ == 1213 || code_ == 1205; }
    // The code of a refusal of our own: the database is closed while a backup is restored into it.
    static constexpr int closedForRestoreCode = -2;
    bool isClosedForRestore() const { return code_ == closedForRestoreCode; }
    // The connection itself is gone (cut, killed, or the server stopping): nothing more runs on it.
    bool isConnectionLost() const { return code_ == 2006 || code_ == 2013 || code_ == 1927 || code_ == 1053; }

  private:
    QString message_;
    QString statement_;
    int code_;
};

// Cancels the operation in progress after its own message was already shown:
// the global failure handler swallows it, so the user sees no second dialog.
struct Abort {};

// Raised for a mistake of the program itself (a field name that does not exist,
// a write on a closed dataset): it reaches the error window.
class ProgramError : public std::runtime_error {
  public:
    explicit ProgramError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace db {
// The look-up of a Spanish text (or pattern) the database layer words for a person in the
// workstation's language, which the program's language file sets; until then the texts
// stay in Spanish.
inline std::function<QString(const QString&)>& textInLanguage() {
    static std::function<QString(const QString&)> lookUp = [](const QString& spanish) { return spanish; };
    return lookUp;
}
} // namespace db
