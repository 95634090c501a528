/*
 * Builds the price column and its parameter list as a pair: both branch on whether rate is empty,
 * so placeholders and values stay matched.
 */
#include "core/lineprices.h"

#include "core/unitmodzelta.h"

namespace lineprices {

QString priceSql(const QString& rate) {
    return rate.isEmpty()
               ? QStringLiteral("(select c.pvp from complementog c where c.id_complementog = "
                                "l.id_complementog order by (c.id_empresa = ? and c.id_centro = ?) "
                                "desc limit 1)")
               : QStringLiteral("(select t.pvptarifa from comg_tarifa t where t.id_tarifa = ? and "
                                "t.id_complementog = l.id_complementog)");
}

// Company first, then centre, in the order of the two placeholders in priceSql.
QVariantList priceParams(const QString& rate) {
    if (rate.isEmpty()) return {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()};
    return {rate};
}

} // namespace lineprices
