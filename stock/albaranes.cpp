/*
 * Takes a received line through its life: insertLine writes it with almacenado 'N', storeLine
 * books it into almacen_complementg and turns the mark to 'S', and deleteLine removes it, undoing
 * the booking only for an 'S' line and only when asked. That mark keeps a receipt from being
 * booked twice. storeLine and deleteLine both start from readLine, which takes the locks in order
 * and returns the values they work with. Totals are recomputed when a line comes or goes; storing
 * one changes neither its quantity nor its price, so it leaves them alone.
 */
#include "stock/albaranes.h"

#include "core/documentguard.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_stock.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QSqlDatabase shop() {
    // ModHotel must exist before any of the writes below is called.
    return ModHotel->zeltahotel();
}

// One row of alb_comg as readLine found it under lock. readLine fills it by position, so the order
// of these fields must match the order of the columns in its select.
struct StoredLine {
    QString idAlbaran, idProveedor, idComplementog, idAlmacen, almacenado;
    int variacion = 0;
    double cantidad = 0, precio = 0, avgiva = 0, impuesto2 = 0;
};

// The note's header, locked before anything of it changes: a note another workstation
// deleted raises DocumentChanged, and nothing is written under it.
void requireNote(const QString& idAlbaran, const QString& idProveedor) {
    documentguard::require(shop(), documentguard::Document::StockNote, {idAlbaran, idProveedor});
}

// The line, locked after its note's header.
bool readLine(int idLinea, StoredLine& l) {
    // This first read takes no lock; it only learns which note the line belongs to, so that the
    // header can be locked before the line. Locking the line first would reverse the order
    // deleteNote uses, and two workstations could then block each other.
    QSqlQuery note =
        db::run(shop(), "select id_albaran, id_proveedor from alb_comg where id_linea = ?", {idLinea});
    if (!note.next()) return false;
    const QString idAlbaran = note.value(0).toString(), idProveedor = note.value(1).toString();
    note.finish();
    requireNote(idAlbaran, idProveedor);
    QSqlQuery q =
        db::run(shop(),
                "select id_albaran, id_proveedor, id_complementog, id_almacen, almacenado, variacion, "
                "cantidad, precio, avgiva, impuesto2 from alb_comg where id_linea = ? for update",
                {idLinea});
    // The line is read again because it may have been changed or deleted while this call waited
    // for the header; only these second values are used.
    if (!q.next()) return false;
    l = StoredLine{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                   q.value(4).toString(), q.value(5).toInt(),    q.value(6).toDouble(), q.value(7).toDouble(),
                   q.value(8).toDouble(), q.value(9).toDouble()};
    return true;
}

// The stock row as the stock service finds it: article, variation and warehouse.
const char* const rowWhere = " where id_complementog = ? and variacion = ? and id_almacen = ?";

void stampArticle(const QString& article) {
    // insertLine and deleteLine stamp the article each time; storeLine sets date_mod in its own
    // price update, so only with prices.save.
    db::run(shop(), "update complementog set date_mod = now() where id_complementog = ?", {article});
}

} // namespace

double albaranes::averageAfterReceipt(double Q, double A, double q, double p) {
    // A row of 10 at 2.00 that receives 5 at 3.50 gives (20 + 17.5) / 15 = 2.50. Where the receipt
    // brings the row to exactly zero, as 5 into -5, there is nothing to divide by and the result
    // is 0.
    return Q + q != 0 ? (Q * A + p * q) / (Q + q) : 0;
}

int albaranes::insertLine(const Line& line) {
    return db::writeTransaction(shop(), [&] {
        SqlTransaction tx(shop());
        requireNote(line.idAlbaran, line.idProveedor);
        // No warehouse is named here, unlike in storeLine and deleteLine, because adding a line
        // moves no stock.
        TFrmFunciones::lockArticleStock(shop(), line.idComplementog, line.variacion, {});
        // The two rates are added before they are applied, so neither tax is charged on the other.
        // recomputeTotals follows the same rule: 4 at 2.50 with rates 10 and 5 come to 4 * (2.50 +
        // 0.25 + 0.125) = 11.50.
        const double total =
            TFrmFunciones::SumaIVA(line.precio * line.cantidad, line.avgiva + line.impuesto2);
        // An empty idTipoComg is replaced by the article's own type. The values are bound by
        // position, and idComplementog goes in three times: for that lookup, for the column itself
        // and for the article's name.
        QSqlQuery q =
            db::run(shop(),
                    "insert into alb_comg (id_albaran, id_empresa, id_centro, id_tipo_comg, precio, "
                    "total, id_complementog, "
                    "id_proveedor, almacenado, id_almacen, descuento, cantidad, avgiva, variacion, "
                    "desc_variacion, impuesto2, "
                    "fecha, complementog) values (?, ?, ?, coalesce(nullif(?, ''), (select "
                    "id_tipo_comg from complementog "
                    "where id_complementog = ? limit 1)), ?, ?, ?, ?, 'N', ?, 0, ?, ?, ?, ?, ?, now(), "
                    "(select complementog from complementog where id_complementog = ? limit 1))",
                    {line.idAlbaran, Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), line.idTipoComg,
                     line.idComplementog, line.precio, total, line.idComplementog, line.idProveedor,
                     line.idAlmacen, line.cantidad, line.avgiva, line.variacion, line.descVariacion,
                     line.impuesto2, line.idComplementog});
        const int id = q.lastInsertId().toInt();
        stampArticle(line.idComplementog);
        recomputeTotals(line.idAlbaran, line.idProveedor);
        tx.commit();
        return id;
    });
}

void albaranes::storeLine(int idLinea, const Prices& prices) {
    db::writeTransaction(shop(), [&] {
        SqlTransaction tx(shop());
        StoredLine l;
        // The mark is tested after the line is locked: when two workstations store the same line,
        // the second waits, then finds 'S' and leaves without booking it again.
        if (!readLine(idLinea, l) || l.almacenado != "N") return;
        TFrmFunciones::lockArticleStock(shop(), l.idComplementog, l.variacion, {l.idAlmacen});
        const QVariantList row{l.idComplementog, l.variacion, l.idAlmacen};
        // Read under lock, so the average weighs the quantity the receipt really joins.
        QSqlQuery before = db::run(shop(),
                                   QString("select cantidad, precio_ponderado from almacen_complementg") +
                                       rowWhere + " for update",
                                   row);
        const bool existed = before.next();
        // A row that does not exist yet has no earlier cost to weigh, so the receipt's price
        // becomes its average.
        const double average = existed ? averageAfterReceipt(before.value(0).toDouble(),
                                                             before.value(1).toDouble(), l.cantidad, l.precio)
                                       : l.precio;
        before.finish();
        // Must come after the average is worked out. With 10 at 2.00 and a receipt of 5 at 3.50,
        // reading the quantity afterwards would weigh 15 old units and give 2.375 instead of 2.50.
        TFrmFunciones::restaurastock(l.idComplementog, l.variacion, l.cantidad, l.idAlmacen);
        db::run(shop(),
                QString("update almacen_complementg set precio_ultima = ?, precio_ponderado = ?") + rowWhere,
                {l.precio, average, l.idComplementog, l.variacion, l.idAlmacen});
        if (prices.save) {
            const double cost =
                prices.costWithTaxes ? TFrmFunciones::SumaIVA(l.precio, l.avgiva + l.impuesto2) : l.precio;
            db::run(shop(),
                    "update complementog set precio_compra = ?, precio = ?, pvp = ?, date_mod = now() "
                    "where id_complementog = ?",
                    {cost, prices.precioVenta, prices.pvp, l.idComplementog});
            // Gets only the article's id, so the new precio_compra has to be in the table before
            // this call.
            TFrmFunciones::updatepreciocomprapack(l.idComplementog);
            // The not exists test keeps a supplier who delivers the same article again from being
            // linked twice.
            db::run(shop(),
                    "insert into pproveedor (id_complementog, id_proveedor) select ?, ? from dual where not "
                    "exists "
                    "(select 1 from pproveedor where id_complementog = ? and id_proveedor = ?)",
                    {l.idComplementog, l.idProveedor, l.idComplementog, l.idProveedor});
        }
        db::run(shop(), "update alb_comg set almacenado = 'S' where id_linea = ?", {idLinea});
        tx.commit();
    });
}

bool albaranes::deleteLine(int idLinea, bool moveStock) {
    return db::writeTransaction(shop(), [&] {
        SqlTransaction tx(shop());
        StoredLine l;
        if (!readLine(idLinea, l)) return false;
        TFrmFunciones::lockArticleStock(shop(), l.idComplementog, l.variacion, {l.idAlmacen});
        // A line never booked, or a caller that leaves the stock alone, skips both the average and
        // the quantity; the line itself is deleted either way.
        if (moveStock && l.almacenado == "S") {
            const QVariantList row{l.idComplementog, l.variacion, l.idAlmacen};
            QSqlQuery now = db::run(shop(),
                                    QString("select cantidad, precio_ponderado from almacen_complementg") +
                                        rowWhere + " for update",
                                    row);
            if (now.next()) {
                // The receipt leaves the average as it came in; when the row keeps no
                // stock to weigh, the remaining receipts of the row set it.
                const double Q = now.value(0).toDouble(), A = now.value(1).toDouble();
                now.finish();
                // Reverses averageAfterReceipt: 15 at 2.50 less 5 at 3.50 gives (37.5 - 17.5) / 10
                // = 2.00. The -1 marks a row left with no stock. A negative result takes the same
                // way out: 10 at 1.00 less 5 at 3.00 gives -1, which cannot be a cost.
                double average = Q - l.cantidad > 0 ? (Q * A - l.cantidad * l.precio) / (Q - l.cantidad) : -1;
                if (average < 0) {
                    // The line being deleted is still in the table and still marked 'S', so it is
                    // left out by its id. Other receipts of 4 at 2.00 and 6 at 3.00 would give 26
                    // / 10 = 2.60.
                    QSqlQuery rest =
                        db::run(shop(),
                                "select sum(cantidad * precio), sum(cantidad) from alb_comg where "
                                "almacenado = 'S' and id_linea <> ? and id_complementog = ? and "
                                "variacion = ? and id_almacen = ?",
                                {idLinea, l.idComplementog, l.variacion, l.idAlmacen});
                    // A sum without grouping returns one row even when no receipt matches; its
                    // nulls then read as 0 and the average becomes 0.
                    rest.next();
                    average = rest.value(1).toDouble() > 0
                                  ? rest.value(0).toDouble() / rest.value(1).toDouble()
                                  : 0;
                }
                db::run(shop(), QString("update almacen_complementg set precio_ponderado = ?") + rowWhere,
                        {average, l.idComplementog, l.variacion, l.idAlmacen});
            }
            // Takes the quantity out only after the average was worked out, since that formula
            // needs the stock as it was with the receipt in it.
            TFrmFunciones::restastock(l.idComplementog, l.variacion, l.cantidad, l.idAlmacen);
        }
        stampArticle(l.idComplementog);
        // Has to precede recomputeTotals, which sums whatever lines the table still holds.
        db::run(shop(), "delete from alb_comg where id_linea = ?", {idLinea});
        recomputeTotals(l.idAlbaran, l.idProveedor);
        tx.commit();
        return true;
    });
}

void albaranes::deleteNote(const QString& idAlbaran, const QString& idProveedor, bool moveStock) {
    db::writeTransaction(shop(), [&] {
        SqlTransaction tx(shop());
        requireNote(idAlbaran, idProveedor);
        QSqlQuery lines = db::run(
            shop(),
            "select id_linea from alb_comg where id_albaran = ? and id_proveedor = ? order by id_linea",
            {idAlbaran, idProveedor});
        // The ids are collected before the first deletion, so the loop does not walk a result
        // whose rows it is deleting.
        QList<int> ids;
        while (lines.next())
            ids << lines.value(0).toInt();
        // Lines go one at a time because each may have its own article and warehouse to correct.
        // The calls join this transaction, so a failure in one undoes those before it.
        for (int id : ids)
            deleteLine(id, moveStock);
        db::run(shop(), "delete from albaran_factura where id_albaran = ? and id_proveedor = ?",
                {idAlbaran, idProveedor});
        // The header goes last: deleteLine locks it through requireNote for each line and would
        // raise DocumentChanged if it were already gone.
        db::run(shop(), "delete from albaran where id_albaran = ? and id_proveedor = ?",
                {idAlbaran, idProveedor});
        tx.commit();
    });
}

void albaranes::recomputeTotals(const QString& idAlbaran, const QString& idProveedor) {
    // The assignments run left to right, so iva sees the new base and total.
    db::run(shop(),
            "update albaran a set "
            "base_imponible = coalesce((select round(sum(cantidad * precio), 2) from alb_comg l "
            "where l.id_albaran = a.id_albaran and l.id_proveedor = a.id_proveedor), 0), "
            "total = coalesce((select round(sum(cantidad * (precio + ((precio * avgiva) / 100) + "
            "((precio * impuesto2) / 100))), 2) from alb_comg l "
            "where l.id_albaran = a.id_albaran and l.id_proveedor = a.id_proveedor), 0), "
            "iva = total - base_imponible "
            "where a.id_albaran = ? and a.id_proveedor = ?",
            {idAlbaran, idProveedor});
}
