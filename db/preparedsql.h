#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

// Statements that run on every sale line are prepared once per connection and
// kept, so each run sends only its values: one round trip per run. They go
// straight to the client library under the Qt connection, because Qt's own
// prepared queries reset the statement on the server before every run, which
// costs a second round trip. Values come back typed as a Qt query gives them.
namespace prepared {

class Statement;

// The answer of one run: its rows (all read from the server already), or the rows
// it changed. Valid until the same statement runs again on that connection.
class Result {
  public:
    bool next();
    QVariant value(int column) const;
    bool isNull(int column) const { return value(column).isNull(); }
    int columnCount() const;
    // Rows matched by an UPDATE or DELETE (the connection counts found rows), or inserted.
    int numRowsAffected() const { return affected_; }
    QVariant lastInsertId() const { return insertId_ ? QVariant(insertId_) : QVariant(); }
    // Lets the rows go; the next run would do it anyway.
    void finish();

  private:
    friend class Statement;
    Statement* statement_ = nullptr;
    bool onRow_ = false;
    int affected_ = 0;
    qulonglong insertId_ = 0;
};

// Runs the statement with positional ("?") values. Throws DbError with the
// server's message, like db::run.
Result& run(QSqlDatabase database, const QString& sql, const QVariantList& params = {});

// One statement of several sent to the server together.
struct Part {
    QString sql;
    QVariantList params;
    // The statements after it are not run when it changes no row.
    bool mustMatch = false;
};

// Runs the statements one after the other on the server in one round trip, and
// with commit the caller's transaction's COMMIT after them. Returns -1 when every
// one ran, or the index of the first part that must match and matched nothing:
// the parts before it ran, none after it, nothing was committed. A refusal throws
// DbError with the server's message; the parts before the refused one ran.
int runTogether(QSqlDatabase database, const QList<Part>& parts, bool commit);

// The first column of the first row, or an invalid QVariant when there is none.
QVariant scalar(QSqlDatabase database, const QString& sql, const QVariantList& params = {});

// Forgets the statements kept for the connection (it is about to close).
void forget(const QSqlDatabase& database);

// Sees every statement run through here with its values (the benchmark and the
// tests look at their plans); an empty function stops it.
using Recorder = std::function<void(const QString& sql, const QVariantList& params)>;
void setRecorder(Recorder recorder);

} // namespace prepared
