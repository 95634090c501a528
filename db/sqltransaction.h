#pragma once
#include "db/preparedsql.h"

#include <QSqlDatabase>
#include <QString>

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

    // Whether a guard holds a transaction on this connection.
    static bool active(const QSqlDatabase& database);

  private:
    QSqlDatabase database_;
    QString key_;
    bool outermost_ = false;
    bool foreign_ = false; // joined a transaction that no guard started
    bool done_ = false;
};
