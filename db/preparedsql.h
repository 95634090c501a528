#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

// Statements that run on every sale line are prepared once per connection and
// kept, so each run sends only its values. The query returned stays valid until
// the same statement runs again on that connection; read its rows before that.
namespace prepared {

// Runs the statement with positional ("?") values. Throws DbError with the
// server's message, like db::run.
QSqlQuery& run(QSqlDatabase database, const QString& sql, const QVariantList& params = {});

// The first column of the first row, or an invalid QVariant when there is none.
QVariant scalar(QSqlDatabase database, const QString& sql, const QVariantList& params = {});

// Forgets the statements kept for the connection (it is about to close).
void forget(const QSqlDatabase& database);

// Sees every statement run through here with its values (the benchmark and the
// tests look at their plans); an empty function stops it.
using Recorder = std::function<void(const QString& sql, const QVariantList& params)>;
void setRecorder(Recorder recorder);

} // namespace prepared
