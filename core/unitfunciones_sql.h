#pragma once
#include <QObject>
#include <QString>
#include <QVariant>

class Dataset;

// The shared function library, by topic: statements on the shared datasets and the
// failure handler every window reaches. Its functions keep no state of a window, so
// they work before any window exists (the start-up uses them).
namespace TFrmFunciones {

// Runs a statement that returns rows and leaves the query open on them. A refusal
// is shown with the server's message; Retry runs the same statement again and
// Cancel leaves the query closed. Returns whether the query is open.
bool AbrirQuery(Dataset& query, const QString& sql, const QVariantList& params = {});
// Runs a statement without rows; a refusal raises DbError to the caller.
int EjecutaSQL(Dataset& query, const QString& sql, const QVariantList& params = {});

// Typed text in a LIKE: every pattern built from what a person, file or peer gives
// goes through these, bound as the statement's value (`col like ?`), never pasted and
// never wrapped in the statement's own concat('%', ?, '%'). The escape is the
// server's default backslash, which holds because the connections' sql_mode leaves
// out NO_BACKSLASH_ESCAPES. scripts/check-like fails on a pattern built otherwise.
//
// The text as part of a LIKE pattern, taken literally: a %, _ or \ typed by a person
// matches itself, never anything else.
QString likeLiteral(QString text);
// A LIKE pattern finding the text anywhere in the column, taken literally.
QString likeContaining(const QString& text);
// A LIKE pattern finding the columns that begin with the text, taken literally.
QString likeStartingWith(const QString& text);

// The global failure handler: the message of an error nobody caught.
void tratarexcepciones(QObject* sender, const QString& message);
void tratarexcepciones(const QString& activeWindowName, const QString& message);

} // namespace TFrmFunciones
