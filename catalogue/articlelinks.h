#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Rows of the catalogue that other rows link to (packs, combinations, suppliers,
// extra families) are checked where the link is written, as another workstation may
// have deleted them since a window listed them.
namespace articleLinks {

// Inside the caller's transaction: the articles of ids that are no longer in the
// sales catalogue (deleted or retired). Those still there are locked against a
// deletion until the transaction ends.
QStringList missingArticles(QSqlDatabase db, const QStringList& ids);
// The same for a row of another table keyed by one column (a supplier, a family);
// the table and column come from the program, never from input.
bool rowExists(QSqlDatabase db, const char* table, const char* column, const QVariant& key);

// "<what> ya no existe: otro puesto lo ha borrado. No se ha guardado nada."
QString goneMessage(const QString& spanish, const QString& english);

} // namespace articleLinks
