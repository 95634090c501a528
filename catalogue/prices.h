#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Prices of the catalogue as the article window and the rate window write them.
namespace prices {

// Stores a price of the rate's own for the article: the row is marked active, so that
// later changes of the article's price leave it alone, and the article is stamped for
// the web shop. The rate and its row are checked, locked, in the same transaction:
// false when another workstation deleted either of them (nothing is written).
bool setOwnPrice(QSqlDatabase db, const QString& rate, const QString& article, double pvp);

// Whether the rate still exists (read now, not from a list read earlier).
bool rateExists(QSqlDatabase db, const QString& rate);

// What a window says when the rate or its row is gone.
QString goneMessage();

// What a change of many prices says about the articles it left alone because their
// price would have gone below 0 (one name a line).
QString leftNegative(const QStringList& names);

// The hint beside a row: whether it follows the article's price or keeps its own.
QString followHint(bool active);

} // namespace prices
