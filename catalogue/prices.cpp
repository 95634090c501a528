/*
 * Stores a rate's own price for one article in a single transaction, and builds the Spanish or
 * English texts about such prices. The write reports a missing row by returning false, not by a
 * message.
 */
#include "catalogue/prices.h"

#include "catalogue/articlelinks.h"
#include "core/mainwindowstate.h"
#include "db/database.h"
#include "db/sqltransaction.h"

namespace prices {

bool setOwnPrice(QSqlDatabase db, const QString& rate, const QString& article, double pvp) {
    return db::writeTransaction(db, [&] {
        SqlTransaction write(db);
        // Both checks come before the first update, so a return of false skips the commit with
        // nothing changed.
        if (db::scalar(db, "select count(*) from tarifa where id_tarifa = ? for update", {rate}).toInt() == 0)
            return false;
        // An update that matches no row is no error in SQL: without this count a missing row would
        // end in true with no price stored.
        if (db::scalar(
                db, "select count(*) from comg_tarifa where id_tarifa = ? and id_complementog = ? for update",
                {rate, article})
                .toInt() == 0)
            return false;
        db::run(
            db,
            "update comg_tarifa set pvptarifa = ?, activo = 1 where id_tarifa = ? and id_complementog = ?",
            {pvp, rate, article});
        db::run(db, "update complementog set date_mod = now() where id_complementog = ?", {article});
        write.commit();
        return true;
    });
}

// A yes can be outdated by the time of a later write, so setOwnPrice counts the rate again itself.
bool rateExists(QSqlDatabase db, const QString& rate) {
    return articleLinks::rowExists(db, "tarifa", "id_tarifa", rate);
}

QString goneMessage() {
    return articleLinks::goneMessage("La tarifa o su precio para este producto",
                                     "The rate or its price for this product");
}

// An empty list still gives the sentence and a line break, so it reads properly only with at least
// one name.
QString leftNegative(const QStringList& names) {
    return spanishOrEnglish("Estos productos quedarían con un precio negativo y no se han cambiado:",
                            "These products would get a negative price and were not changed:") +
           "\n" + names.join("\n");
}

QString followHint(bool active) {
    return active ? spanishOrEnglish("Precio propio de la tarifa", "The rate's own price")
                  : spanishOrEnglish("Sigue el precio del producto", "Follows the product's price");
}

} // namespace prices
