#include "db/sqltransaction.h"

#include "db/database.h"
#include "db/dberror.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QThread>

namespace {

struct Open {
    int depth = 0;
    bool failed = false; // an inner guard gave up: the whole transaction must not commit
    quint64 generation = 0;
};

// Per thread: every thread has connections of its own.
thread_local QHash<QString, Open> openTransactions;
thread_local quint64 generations = 0;

// A retryWrites running on a connection: whether the first guard of its body began
// the transaction (then a deadlock ended all of it, and all of it may run again).
struct RetryScope {
    QString key;
    bool guardSeen = false;
    bool owned = false;
    bool ended = false; // committed or rolled back on purpose: nothing to run again
};
thread_local QList<RetryScope*> retryScopes;

// The innermost retryWrites running on the connection, or none.
RetryScope* innermostScope(const QString& key) {
    for (auto it = retryScopes.rbegin(); it != retryScopes.rend(); ++it)
        if ((*it)->key == key) return *it;
    return nullptr;
}

void noteGuard(const QString& key, bool began) {
    RetryScope* scope = innermostScope(key);
    if (scope && !scope->guardSeen) {
        scope->guardSeen = true;
        scope->owned = began;
    }
}

// The guard that began the transaction ended it: an error after that is not the transaction's.
void noteEnd(const QString& key) {
    RetryScope* scope = innermostScope(key);
    if (scope && scope->owned) scope->ended = true;
}

Open begun() {
    return Open{1, false, ++generations};
}

QString keyOf(const QSqlDatabase& database) {
    return database.connectionName();
}

} // namespace

SqlTransaction::SqlTransaction(QSqlDatabase database, Join join)
    : database_(database), key_(keyOf(database)) {
    auto it = openTransactions.find(key_);
    if (it != openTransactions.end()) {
        ++it->depth;
        generation_ = it->generation;
        noteGuard(key_, false);
        return;
    }
    // Without autocommit the server has started one already, or does with the next statement.
    if (db::startsTransactionsItself(database_)) {
        generation_ = openTransactions.insert(key_, begun())->generation;
        outermost_ = true;
        noteGuard(key_, true);
        return;
    }
    // A transaction that other code holds is joined; starting one would commit its work.
    if (join == Join::AnyOpen && db::scalar(database_, "SELECT @@in_transaction").toInt() != 0) {
        foreign_ = true;
        noteGuard(key_, false);
        return;
    }
    db::run(database_, "START TRANSACTION");
    generation_ = openTransactions.insert(key_, begun())->generation;
    outermost_ = true;
    noteGuard(key_, true);
}

SqlTransaction::~SqlTransaction() {
    if (foreign_) return;
    auto it = openTransactions.find(key_);
    if (it == openTransactions.end() || it->generation != generation_) return;
    if (!done_) it->failed = true;
    if (--it->depth > 0) return;
    openTransactions.erase(it);
    if (!done_) db::rollbackQuietly(database_);
}

void SqlTransaction::commit() {
    if (done_) return;
    done_ = true;
    if (foreign_ || !outermost_) return;
    auto it = openTransactions.find(key_);
    if (it == openTransactions.end() || it->generation != generation_)
        throw ProgramError("The transaction was abandoned; nothing was saved");
    const bool failed = it->failed;
    openTransactions.erase(it);
    noteEnd(key_);
    if (failed) {
        db::rollbackQuietly(database_);
        throw ProgramError("A part of the transaction failed; nothing was saved");
    }
    try {
        db::run(database_, "COMMIT");
    } catch (...) {
        db::rollbackQuietly(database_);
        throw;
    }
}

int SqlTransaction::commitTogether(const QList<prepared::Part>& parts) {
    if (done_) throw ProgramError("The transaction has ended already");
    auto it = openTransactions.find(key_);
    // Only the guard that began the transaction ends it, and not when a part of it failed.
    if (it == openTransactions.end() || it->generation != generation_)
        throw ProgramError("The transaction was abandoned; nothing was saved");
    const bool together = outermost_ && !it->failed;
    if (!together) {
        const int unmatched = prepared::runTogether(database_, parts, false);
        if (unmatched < 0) commit();
        return unmatched;
    }
    const int unmatched = prepared::runTogether(database_, parts, true);
    if (unmatched < 0) {
        done_ = true;
        openTransactions.remove(key_);
        noteEnd(key_);
    }
    return unmatched;
}

void SqlTransaction::rollback() {
    if (done_) return;
    done_ = true;
    if (foreign_) return;
    auto it = openTransactions.find(key_);
    if (it == openTransactions.end() || it->generation != generation_) return;
    if (!outermost_) {
        it->failed = true;
        return;
    }
    openTransactions.erase(it);
    noteEnd(key_);
    db::rollbackQuietly(database_);
}

bool SqlTransaction::active(const QSqlDatabase& database) {
    return openTransactions.contains(keyOf(database));
}

bool SqlTransaction::abandoned() const {
    if (foreign_ || done_) return false;
    auto it = openTransactions.find(key_);
    return it == openTransactions.end() || it->generation != generation_;
}

void SqlTransaction::abandon(const QSqlDatabase& database) {
    if (openTransactions.remove(keyOf(database)) > 0) db::rollbackQuietly(database);
}

namespace db {

void pauseBeforeRetry(int attempt) {
    QThread::msleep(QRandomGenerator::global()->bounded(10, 40) * attempt);
}

void noRetryFromHere(const QSqlDatabase& database) {
    if (RetryScope* scope = innermostScope(keyOf(database))) scope->ended = true;
}

void retryWrites(QSqlDatabase database, const std::function<void()>& body) {
    for (int attempt = 1;; ++attempt) {
        RetryScope scope{keyOf(database)};
        retryScopes.append(&scope);
        try {
            body();
            retryScopes.removeLast();
            return;
        } catch (const DbError& e) {
            retryScopes.removeLast();
            // The server rolled back what this body began; a caller's transaction is the caller's to run
            // again.
            if (!e.isRetryable() || !scope.owned || scope.ended || attempt >= writeTries ||
                SqlTransaction::active(database))
                throw;
        } catch (...) {
            retryScopes.removeLast();
            throw;
        }
        pauseBeforeRetry(attempt);
    }
}

} // namespace db
