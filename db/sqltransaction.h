#pragma once
#include "db/preparedsql.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>

// One transaction on a connection for writes that belong together. The first
// guard on a connection starts it; a guard created while one is running on the
// same connection joins it, so a service that keeps its own writes together
// (the stock service) also works inside a larger write of its caller (a sale
// line). Only the outermost guard commits; a guard left without commit() rolls
// the whole transaction back (an inner one when the outer one commits). On a
// connection without autocommit (db::workConnection) the outermost guard starts
// nothing: the server's transaction is already running, and it ends it.
class SqlTransaction {
  public:
    enum class Join {
        // Joins only a transaction of these guards (no statement is spent asking).
        Guarded,
        // Also joins one that other code started on the connection (asks the server).
        AnyOpen,
    };

    explicit SqlTransaction(QSqlDatabase database, Join join = Join::AnyOpen);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // The outermost guard commits; an inner one only marks its part as done.
    void commit();
    // The transaction's last statements and its commit in one round trip where this
    // guard ends the transaction (the outermost), else the statements and then
    // commit(). Returns -1 when it committed, or the index of the first part that must
    // match and matched nothing (prepared::runTogether): the transaction is still open.
    int commitTogether(const QList<prepared::Part>& parts);
    // Rolls back now (the outermost guard) or marks the transaction to be rolled back.
    void rollback();
    bool outermost() const { return outermost_; }
    // Whether abandon() ended this guard's transaction (there is nothing left to commit).
    bool abandoned() const;

    // Whether a guard holds a transaction on this connection.
    static bool active(const QSqlDatabase& database);
    // Ends the connection's transaction without its changes, whichever guard holds it:
    // for a save that was refused after its rules had started one (the guard, still
    // alive in a window, ends nothing of a later transaction).
    static void abandon(const QSqlDatabase& database);

  private:
    QSqlDatabase database_;
    QString key_;
    quint64 generation_ = 0; // which transaction of the connection this guard belongs to
    bool outermost_ = false;
    bool foreign_ = false; // joined a transaction that no guard started
    bool done_ = false;
};

namespace db {

// How often a writing transaction is tried before its failure is reported.
inline constexpr int writeTries = 5;

// A short random pause before the next try, a little longer each time, so two
// workstations that met do not meet again at once.
void pauseBeforeRetry(int attempt);

// The one way to run writes that belong together. body opens its SqlTransaction on
// database and commits it, as it would alone:
//
//     return db::writeTransaction(database, [&] {
//         SqlTransaction transaction(database);
//         ...
//         transaction.commit();
//         return result;
//     });
//
// When the server ends the transaction for a deadlock or a lock wait time-out, the
// whole body runs again (writeTries in all, after a short random pause). Only where
// body's guard began the transaction: inside a caller's transaction the error goes up,
// so the caller's own writeTransaction runs the whole of it again. An error after the
// body's commit is the caller's (nothing is run twice). body is one transaction and may
// run more than once: it changes window state only after its commit, or idempotently
// (a second try starts from the stored rows), or says noRetryFromHere.
void retryWrites(QSqlDatabase database, const std::function<void()>& body);

// Called by a body once it has changed what a second try could not give back (a
// dataset's row saved before the writes that follow it): a deadlock after this point
// is reported, with nothing written, instead of running the body again.
void noRetryFromHere(const QSqlDatabase& database);

template <class Body>
auto writeTransaction(QSqlDatabase database, Body&& body) -> std::invoke_result_t<Body&> {
    using Result = std::invoke_result_t<Body&>;
    if constexpr (std::is_void_v<Result>) {
        retryWrites(database, body);
    } else {
        std::optional<Result> result;
        retryWrites(database, [&] { result.emplace(body()); });
        return std::move(*result);
    }
}

} // namespace db
