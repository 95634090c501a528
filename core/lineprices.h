#pragma once
#include <QString>
#include <QVariantList>

// The price each line of a sale would take from its article: the rate's, or with no rate
// the article's own (of this centre first, as a line is rung up). Null where the rate has
// no price for the article. For screens that reprice a sale's lines in one read.
namespace lineprices {

// A column over ventadir_comg aliased l, to place in a select; its parameters are
// priceParams(rate), given before the statement's own.
QString priceSql(const QString& rate);
QVariantList priceParams(const QString& rate);

} // namespace lineprices
