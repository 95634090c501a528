/*
 * Counts linked rows with share-locking reads, so a row found stays until the caller's transaction
 * ends, and words the message for one that is gone.
 */
#include "catalogue/articlelinks.h"

#include "core/mainwindowstate.h"
#include "db/database.h"

#include <QSqlQuery>

namespace articleLinks {

QStringList missingArticles(QSqlDatabase db, const QStringList& ids) {
    QStringList missing;
    // Order is kept: a missing id listed twice is returned twice, and an empty list runs no query.
    for (const QString& id : ids)
        if (db::scalar(
                db,
                "select count(*) from complementog where id_complementog = ? and cafeteria = 'S' lock in "
                "share mode",
                {id})
                .toInt() == 0)
            missing << id;
    return missing;
}

bool rowExists(QSqlDatabase db, const char* table, const char* column, const QVariant& key) {
    // Placeholders bind only values, so the names go into the text and just the key is bound.
    return db::scalar(db,
                      QString("select count(*) from %1 where %2 = ? lock in share mode").arg(table, column),
                      {key})
               .toInt() > 0;
}

QString goneMessage(const QString& spanish, const QString& english) {
    // Says nothing was saved, so it fits only callers that abandon the whole write.
    return spanishOrEnglish(spanish + " ya no existe: otro puesto lo ha borrado. No se ha guardado nada.",
                            english +
                                " no longer exists: another workstation deleted it. Nothing was saved.");
}

} // namespace articleLinks
