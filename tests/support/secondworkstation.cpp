/*
 * Plays another workstation on the same databases, with connections of its own. exec and scalar
 * work at once on the test's thread, while start runs work on a second thread, so it can block on
 * a lock the test holds. The usual order is start, waitUntilWaitingForLock, release of the lock,
 * then finish, which tells whether the work succeeded.
 */
#include "tests/support/secondworkstation.h"

#include "db/database.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QThread>
#include <exception>

namespace {
// Shared by objects and threads, so no connection name repeats: the first object takes 0 and its
// first thread takes 1.
QAtomicInteger<int> instances;
}

SecondWorkstation::SecondWorkstation(const QString& shopDatabase, const QString& commonDatabase)
    : shopDatabase_(shopDatabase) {
    const int n = instances.fetchAndAddRelaxed(1);
    shopName_ = QString("second-workstation-shop-%1").arg(n);
    commonName_ = QString("second-workstation-common-%1").arg(n);
    QSqlDatabase s = db::configure(shopName_, TestServer::settings(shopDatabase));
    db::open(s);
    QSqlDatabase c = db::configure(commonName_, TestServer::settings(commonDatabase));
    db::open(c);
}

SecondWorkstation::~SecondWorkstation() {
    finish();
    for (const QString& name : {shopName_, commonName_}) {
        {
            QSqlDatabase d = QSqlDatabase::database(name, false);
            if (d.isOpen()) d.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase SecondWorkstation::shop() const {
    return QSqlDatabase::database(shopName_, false);
}

QSqlDatabase SecondWorkstation::common() const {
    return QSqlDatabase::database(commonName_, false);
}

void SecondWorkstation::exec(const QString& sql, const QVariantList& params) const {
    db::run(shop(), sql, params);
}

QVariant SecondWorkstation::scalar(const QString& sql, const QVariantList& params) const {
    return db::scalar(shop(), sql, params);
}

void SecondWorkstation::start(std::function<void(QSqlDatabase)> work) {
    // Work still running is waited for first, and its error is then cleared; call finish()
    // beforehand to learn how it went.
    finish();
    error_.clear();
    const QString database = shopDatabase_;
    thread_.reset(QThread::create([this, work, database] {
        // Qt lets a connection be used only in the thread that created it, so the work gets one
        // made here instead of shop().
        const QString name = QString("second-workstation-thread-%1").arg(instances.fetchAndAddRelaxed(1));
        try {
            QSqlDatabase d = db::configure(name, TestServer::settings(database));
            db::open(d);
            work(d);
        } catch (const DbError& e) {
            error_ = e.message();
        } catch (const std::exception& e) {
            error_ = QString::fromStdString(e.what());
        } catch (...) {
            // No exception may leave the thread function, as that would end the program; finish()
            // reports the message's presence as false.
            error_ = "the second workstation's work failed";
        }
        {
            QSqlDatabase d = QSqlDatabase::database(name, false);
            if (d.isOpen()) d.close();
        }
        QSqlDatabase::removeDatabase(name);
    }));
    thread_->start();
}

bool SecondWorkstation::waitUntilWaitingForLock() const {
    return waitUntilWaitingForLock(shop());
}

// Counts every waiting transaction on the server, not just this object's, and gives up with false
// after 60 seconds.
bool SecondWorkstation::waitUntilWaitingForLock(QSqlDatabase on) {
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // The server renews this list only when nobody has read it for a tenth of a second:
        // each look comes after such a pause, so it never shows a wait that already ended.
        QThread::msleep(150);
        if (db::scalar(on, "select count(*) from information_schema.innodb_trx where trx_state = 'LOCK WAIT'")
                .toInt() > 0)
            return true;
    }
    return false;
}

bool SecondWorkstation::finish() {
    // With no thread left, it repeats the last outcome, so the destructor can call it again.
    if (!thread_) return error_.isEmpty();
    const bool ended = thread_->wait(QDeadlineTimer(120000));
    if (!ended) {
        error_ = "the second workstation's work did not end";
        (void)thread_.release(); // destroying a running thread would end the whole test program
        return false;
    }
    thread_.reset();
    return error_.isEmpty();
}
