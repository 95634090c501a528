#include "db/sqltransaction.h"

#include "db/database.h"
#include "db/dberror.h"

#include <QHash>

namespace {

struct Open {
    int depth = 0;
    bool failed = false; // an inner guard gave up: the whole transaction must not commit
};

// Per thread: every thread has connections of its own.
thread_local QHash<QString, Open> openTransactions;

QString keyOf(const QSqlDatabase& database) {
    return database.connectionName();
}

} // namespace

SqlTransaction::SqlTransaction(QSqlDatabase database, Join join)
    : database_(database), key_(keyOf(database)) {
    auto it = openTransactions.find(key_);
    if (it != openTransactions.end()) {
        ++it->depth;
        return;
    }
    // Without autocommit the server has started one already, or does with the next statement.
    if (db::startsTransactionsItself(database_)) {
        openTransactions.insert(key_, Open{1, false});
        outermost_ = true;
        return;
    }
    // A transaction that other code holds is joined; starting one would commit its work.
    if (join == Join::AnyOpen && db::scalar(database_, "SELECT @@in_transaction").toInt() != 0) {
        foreign_ = true;
        return;
    }
    db::run(database_, "START TRANSACTION");
    openTransactions.insert(key_, Open{1, false});
    outermost_ = true;
}

SqlTransaction::~SqlTransaction() {
    if (foreign_) return;
    auto it = openTransactions.find(key_);
    if (it == openTransactions.end()) return;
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
    const bool failed = it != openTransactions.end() && it->failed;
    if (it != openTransactions.end()) openTransactions.erase(it);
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
    const bool together = outermost_ && it != openTransactions.end() && !it->failed;
    if (!together) {
        const int unmatched = prepared::runTogether(database_, parts, false);
        if (unmatched < 0) commit();
        return unmatched;
    }
    const int unmatched = prepared::runTogether(database_, parts, true);
    if (unmatched < 0) {
        done_ = true;
        openTransactions.remove(key_);
    }
    return unmatched;
}

void SqlTransaction::rollback() {
    if (done_) return;
    done_ = true;
    if (foreign_) return;
    auto it = openTransactions.find(key_);
    if (it == openTransactions.end()) return;
    if (!outermost_) {
        it->failed = true;
        return;
    }
    openTransactions.erase(it);
    db::rollbackQuietly(database_);
}

bool SqlTransaction::active(const QSqlDatabase& database) {
    return openTransactions.contains(keyOf(database));
}
