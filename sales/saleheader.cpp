/*
 * Changes header fields of a sale only while it is open: each setter hands its update to
 * whileOpen, which checks the sale, runs the update and commits, all in one transaction.
 */
#include "sales/saleheader.h"

#include "core/documentguard.h"
#include "db/database.h"
#include "db/sqltransaction.h"

namespace saleheader {

bool whileOpen(QSqlDatabase database, qlonglong idVenta, const std::function<void()>& writes) {
    // A deadlock or lock time-out runs this whole body again, so writes must bear being repeated.
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // An empty answer means the sale is open; checking inside the transaction keeps its row
        // held until the commit, so no other till closes it between check and write.
        if (!documentguard::check(database, documentguard::Document::Sale, {idVenta},
                                  documentguard::Expect::Open)
                 .isEmpty()) {
            transaction.rollback();
            return false;
        }
        writes();
        transaction.commit();
        return true;
    });
}

bool setEmployee(QSqlDatabase database, qlonglong idVenta, int idCamarero) {
    return whileOpen(database, idVenta, [&] {
        db::run(database, "update ventadirecta set id_camarero = ? where id_venta = ?",
                {idCamarero, idVenta});
    });
}

bool setNotes(QSqlDatabase database, qlonglong idVenta, const QString& observaciones, const QString& alias) {
    return whileOpen(database, idVenta, [&] {
        db::run(database, "update ventadirecta set observaciones = ?, alias = ? where id_venta = ?",
                {observaciones, alias, idVenta});
    });
}

bool setDiners(QSqlDatabase database, qlonglong idVenta, int comensales) {
    return whileOpen(database, idVenta, [&] {
        db::run(database, "update ventadirecta set comensales = ? where id_venta = ?", {comensales, idVenta});
    });
}

} // namespace saleheader
