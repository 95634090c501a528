#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QThread;

// A second workstation of the shop in a test: connections of its own to the test's
// shop and common databases, so what it writes is another workstation's work, with
// its own transactions and locks. Use it to change what a window holds between two
// of the window's steps:
//
//     SecondWorkstation other(shopName_, commonName_);
//     dialogs_->when("¿Desea borrar", [&] { other.exec("delete from traspasos where id_traspaso = ?", {id});
//     },
//                    QMessageBox::Yes);           // acts while the window asks, then answers
//     window.BorrarClick();                        // ...the window's next step meets the change
//
// or call exec()/scalar() between two calls of the window's handlers. For work that must
// wait on a lock the test's own connection holds (a deadlock, a lock wait), start() runs
// it on a thread of its own, with a connection of that thread, while the test goes on:
//
//     other.start([&](QSqlDatabase db) { db::run(db, "update ... "); });
//     other.waitUntilWaitingForLock(); // its statement now waits for the test's lock
//     ...                              // the test's step that meets it
//     ASSERT_TRUE(other.finish());     // joined; false with other.error() when it threw
class SecondWorkstation {
  public:
    SecondWorkstation(const QString& shopDatabase, const QString& commonDatabase);
    ~SecondWorkstation();
    SecondWorkstation(const SecondWorkstation&) = delete;
    SecondWorkstation& operator=(const SecondWorkstation&) = delete;

    QSqlDatabase shop() const;
    QSqlDatabase common() const;
    // A statement on the shop database, in its own autocommit unless a transaction is open on shop().
    void exec(const QString& sql, const QVariantList& params = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;

    // Runs work on a thread of its own with a shop connection of that thread.
    void start(std::function<void(QSqlDatabase shop)> work);
    // Waits until some transaction on the server waits for a lock (bounded: false after a
    // minute). For a plain "it is held", a second workstation with
    // innodb_lock_wait_timeout = 1 meets error 1205 without a thread.
    bool waitUntilWaitingForLock() const;
    // The same from any thread, looking through that thread's connection on (inside
    // start()'s work, while the test's own step waits for what the work holds).
    static bool waitUntilWaitingForLock(QSqlDatabase on);
    // Waits for the work of start() to end; false when it threw (its text in error()) or never ended.
    bool finish();
    QString error() const { return error_; }

  private:
    QString shopDatabase_;
    QString shopName_;
    QString commonName_;
    std::unique_ptr<QThread> thread_;
    QString error_;
};
