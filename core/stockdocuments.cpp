/*
 * Keeps the stock in almacen_complementg in step with two kinds of document: stock counts
 * (inventario) and transfers between warehouses (traspasos). A line and the stock it moves change
 * in one transaction, which setCounted leaves to its caller. Each line tells what it has moved, a
 * count by cantidad less cantidad_anterior and a transfer by its tramitado mark, and removals rely
 * on that to move it back. Adding a transfer line ends in carryOut, which moves every line still
 * open. The searches at the end only read.
 */
#include "core/stockdocuments.h"

#include "core/documentguard.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_stock.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/keywriter.h"
#include "db/sqltransaction.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace stockdocs {

namespace {

// Moves the article's own row only: a count or a transfer concerns the row itself,
// never the components of a pack. A movement of 0 still stamps the article: the
// line changed, and the online shop learns its stock again.
void move(const QString& article, int variacion, double taken, const QString& warehouse) {
    // The sign is that of a loss: 3 lowers the stock by 3, and -3 raises it by 3.
    TFrmFunciones::restastock(article, variacion, taken, warehouse, TFrmFunciones::PackKnown::NotAPack);
}

// The warehouse that loses the stock and the one that gains it.
struct TransferHead {
    QString source, destination;
};

// The transfer's warehouses, its header locked in the caller's transaction; a transfer
// another workstation deleted raises DocumentChanged with its sentence.
TransferHead transferHead(QSqlDatabase db, const QString& idTraspaso) {
    // Comes first because it raises when the transfer is gone, so the next() below can count on a
    // row.
    documentguard::require(db, documentguard::Document::Transfer, {idTraspaso});
    QSqlQuery q =
        db::run(db, "select id_almacen_proveedor, id_almacen_destino from traspasos where id_traspaso = ?",
                {idTraspaso});
    q.next();
    return {q.value(0).toString(), q.value(1).toString()};
}

// A destination without a row of the article gets one made from the source's, so it
// starts with the source's minimum stock, costs and names.
void ensureDestinationRow(QSqlDatabase db, const TransferHead& h, const QString& article, int variacion) {
    // A row already there under the same key stays as it is. A new one starts at 0, so the
    // movement that follows gives it its stock. When the source has no row of the article either,
    // the select finds nothing and no row is made.
    db::run(db,
            "insert ignore into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
            "id_complementog, cantidad, precio_ponderado, precio_ultima, desc_variacion, variacion, "
            "stock_minimo, "
            "complementog, nom_almacen) "
            "select s.id_centro, s.id_empresa, ?, s.id_tipo_comg, s.id_complementog, 0, s.precio_ponderado, "
            "s.precio_ultima, s.desc_variacion, s.variacion, s.stock_minimo, s.complementog, "
            "(select nom_almacen from almacen where id_almacen = ?) "
            "from almacen_complementg s where s.id_almacen = ? and s.id_complementog = ? and s.variacion = ? "
            "and s.id_empresa = ? and s.id_centro = ? limit 1",
            {h.destination, h.destination, h.source, article, variacion, Tmodzelta::idEmpresaCentro(),
             Tmodzelta::idCentro()});
}

// Carries out one line under the lock of its row: a line already carried out (by
// another workstation, or before a failure was reported) is never moved again.
bool carryOutLine(QSqlDatabase db, const QString& idTraspaso, const QString& article, int variacion) {
    return db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        const TransferHead h = transferHead(db, idTraspaso);
        TFrmFunciones::lockArticleStock(db, article, variacion, {h.source, h.destination});
        // Read again under a lock, because carryOut listed the lines without one and the line may
        // have changed since. A null mark counts as not carried out.
        QSqlQuery line = db::run(db,
                                 "select cantidad, coalesce(tramitado, '') from traspasos_complementog where "
                                 "id_traspaso = ? and id_complementog = ? and variacion = ? for update",
                                 {idTraspaso, article, variacion});
        // Nothing has been written yet, so leaving without a commit loses nothing.
        if (!line.next() || line.value(1).toString() == "S") return false;
        const double quantity = line.value(0).toDouble();
        line.finish();
        // Before the movements, so that the second one finds a destination row with the source's
        // costs and names.
        ensureDestinationRow(db, h, article, variacion);
        // For a quantity of 4 the source loses 4 and the destination gains 4, so the total over
        // both warehouses stays the same.
        move(article, variacion, quantity, h.source);
        move(article, variacion, -quantity, h.destination);
        // Set in the same transaction as the two movements: a mark without its movement would lose
        // the stock, and a movement without its mark would be repeated by the next carryOut.
        db::run(
            db,
            "update traspasos_complementog set tramitado = 'S' where id_traspaso = ? and id_complementog = ? "
            "and variacion = ?",
            {idTraspaso, article, variacion});
        tx.commit();
        return true;
    });
}

// Works inside the caller's transaction, which must already hold the header through transferHead
// and must commit afterwards. A line that was never carried out has moved nothing and is only
// deleted.
void removeTransferLineIn(QSqlDatabase db, const TransferHead& h, const QString& idTraspaso,
                          const QString& article, int variacion) {
    TFrmFunciones::lockArticleStock(db, article, variacion, {h.source, h.destination});
    QSqlQuery line = db::run(db,
                             "select cantidad, coalesce(tramitado, '') from traspasos_complementog where "
                             "id_traspaso = ? and id_complementog = ? and variacion = ? for update",
                             {idTraspaso, article, variacion});
    // Already removed elsewhere: there is nothing to move back, and the caller goes on with its
    // other lines.
    if (!line.next()) return;
    const double quantity = line.value(0).toDouble();
    const bool carried = line.value(1).toString() == "S";
    line.finish();
    // The signs of carryOutLine reversed: for a carried line of 4, the source gets 4 back and the
    // destination loses 4.
    if (carried) {
        move(article, variacion, -quantity, h.source);
        move(article, variacion, quantity, h.destination);
    }
    db::run(
        db,
        "delete from traspasos_complementog where id_traspaso = ? and id_complementog = ? and variacion = ?",
        {idTraspaso, article, variacion});
}

// Works inside the caller's transaction, after the caller has passed the document guard. A line
// that is no longer there is passed over without touching the stock.
void removeCountLineIn(QSqlDatabase db, const QString& idInventario, const QString& warehouse,
                       const QString& article, int variacion) {
    TFrmFunciones::lockArticleStock(db, article, variacion, {warehouse});
    QSqlQuery line =
        db::run(db,
                "select coalesce(cantidad, 0), coalesce(cantidad_anterior, 0) from inventario_complementg "
                "where id_inventario = ? and id_complementog = ? and variacion = ? for update",
                {idInventario, article, variacion});
    if (!line.next()) return;
    // With 10 in stock and 7 counted, the line took 3. If 2 were sold since, the stock stands at
    // 5; taking 7 - 10 = -3 brings it to 8, which is the former 10 less the 2 sold.
    const double counted = line.value(0).toDouble();
    const double before = line.value(1).toDouble();
    line.finish();
    // What the line moved was counted - anterior: it is moved back, and what else
    // moved since (sales, receipts) stays.
    move(article, variacion, counted - before, warehouse);
    db::run(db,
            "delete from inventario_complementg where id_inventario = ? and id_complementog = ? and "
            "variacion = ?",
            {idInventario, article, variacion});
}

// The (article, variation) keys a document's line query returns, read whole first so the
// lines can be changed one by one on the same connection.
QVector<QPair<QString, int>> articleKeys(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    QSqlQuery rows = db::run(db, sql, values);
    QVector<QPair<QString, int>> keys;
    while (rows.next())
        keys.append({rows.value(0).toString(), rows.value(1).toInt()});
    rows.finish();
    return keys;
}

} // namespace

// The sum gives 0 when the warehouse has no row of the article, and adds up the rows when there
// are several. No lock is taken, so the figure may have changed by the time it is used.
double stockOf(QSqlDatabase db, const QString& warehouse, const QString& article, int variacion) {
    return db::scalar(db,
                      "select coalesce(sum(cantidad), 0) from almacen_complementg where id_almacen = ? and "
                      "id_complementog = ? and variacion = ?",
                      {warehouse, article, variacion})
        .toDouble();
}

Counted countArticle(QSqlDatabase db, const QString& idInventario, const QString& warehouse, const Article& a,
                     double quantity) {
    return db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        Counted c;
        documentguard::require(db, documentguard::Document::Count, {idInventario});
        TFrmFunciones::lockArticleStock(db, a.id, a.variacion, {warehouse});
        QSqlQuery line = db::run(db,
                                 "select coalesce(cantidad, 0), coalesce(cantidad_anterior, 0) from "
                                 "inventario_complementg where id_inventario = ? and id_complementog = ? and "
                                 "variacion = ? for update",
                                 {idInventario, a.id, a.variacion});
        if (line.next()) {
            // Only reported to the caller, not rewritten: removing the line later relies on
            // cantidad less cantidad_anterior being all that the line has moved.
            c.cantidadAnterior = line.value(1).toDouble();
            c.cantidad = line.value(0).toDouble() + quantity;
            line.finish();
            db::run(db,
                    "update inventario_complementg set cantidad = ? where id_inventario = ? and "
                    "id_complementog = ? and variacion = ?",
                    {c.cantidad, idInventario, a.id, a.variacion});
            // What was counted more is moved: sales since the first count stay.
            move(a.id, a.variacion, -quantity, warehouse);
        } else {
            line.finish();
            // The stock row is locked while its quantity is read, so a sale of this
            // moment is either counted in it or moved after it.
            c.cantidadAnterior =
                db::scalar(db,
                           "select coalesce(sum(cantidad), 0) from (select cantidad from almacen_complementg "
                           "where id_almacen = ? and id_complementog = ? and variacion = ? for update) s",
                           {warehouse, a.id, a.variacion})
                    .toDouble();
            c.cantidad = quantity;
            c.newLine = true;
            db::run(db,
                    "insert into inventario_complementg (id_centro, id_empresa, id_inventario, id_tipo_comg, "
                    "id_complementog, cantidad, complementog, cantidad_anterior, variacion, desc_variacion) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), idInventario, a.family, a.id,
                     c.cantidad, a.name.left(100), c.cantidadAnterior, a.variacion,
                     a.descVariacion.left(201)});
            // Brings the stock to the counted quantity: from 10, a count of 7 takes 3, and a count
            // of 12 takes -2, which adds 2.
            move(a.id, a.variacion, c.cantidadAnterior - c.cantidad, warehouse);
        }
        tx.commit();
        return c;
    });
}

// Sets the count of many articles at once: quantities[i] replaces what was counted of articles[i],
// for every variation stocked in the warehouse, where countArticle would add to it. Both lists
// need the same length, and an article may appear only once, since two entries would both be
// measured against the same stock and both moved. The locks taken here must last until the caller
// commits. False is returned before anything is written, when an article has no stock row or has
// two for one variation.
bool setCounted(QSqlDatabase db, const QString& idInventario, const QString& warehouse,
                const QVector<Article>& articles, const QVector<double>& quantities) {
    // An empty list would build "in ()", which the server refuses.
    if (articles.isEmpty()) return true;
    documentguard::require(db, documentguard::Document::Count, {idInventario});
    QVariantList ids;
    for (const Article& a : articles)
        ids << a.id;
    // One placeholder for each article: three articles give "(?,?,?)".
    const QString in = "(" + QStringList(QList<QString>(ids.size(), "?")).join(",") + ")";
    // A stock row as read under its lock. Its company and centre are kept to address the same row
    // again in the batch below.
    struct Row {
        QVariant empresa, centro;
        int variacion;
        QString desc;
        double cantidad;
    };
    // The articles' rows are locked first, as every stock write of them takes them.
    db::run(db, "select 1 from complementog where id_complementog in " + in + " for update", ids);
    QHash<QString, QVector<Row>> rows;
    QSqlQuery stock =
        db::run(db,
                "select id_complementog, id_empresa, id_centro, variacion, desc_variacion, "
                "cantidad from almacen_complementg where id_almacen = ? and id_complementog in " +
                    in + " order by id_complementog, variacion for update",
                QVariantList{warehouse} + ids);
    while (stock.next()) {
        QVector<Row>& list = rows[stock.value(0).toString()];
        // The order of the query puts equal variations side by side, so comparing with the last
        // one is enough. Count lines are looked up by article and variation alone, so two such
        // stock rows would have to share one line.
        if (!list.isEmpty() && list.last().variacion == stock.value(3).toInt()) return false;
        list << Row{stock.value(1), stock.value(2), stock.value(3).toInt(), stock.value(4).toString(),
                    stock.value(5).toDouble()};
    }
    stock.finish();
    QHash<QPair<QString, int>, double> counted; // the count's lines already there
    QSqlQuery lines = db::run(db,
                              "select id_complementog, variacion, coalesce(cantidad, 0) from "
                              "inventario_complementg where id_inventario = ? and id_complementog in " +
                                  in + " for update",
                              QVariantList{idInventario} + ids);
    while (lines.next())
        counted.insert({lines.value(0).toString(), lines.value(1).toInt()}, lines.value(2).toDouble());
    lines.finish();
    // Flat lists for the two batch statements below. Their order and number must match the
    // placeholder groups there: ten values for each count line and six for each movement.
    QVariantList lineValues, moves;
    int lineCount = 0, moveCount = 0;
    for (int i = 0; i < articles.size(); ++i) {
        const Article& a = articles[i];
        // Still before the first write, so the caller can handle these articles in another way.
        if (!rows.contains(a.id)) return false;
        for (const Row& r : rows.value(a.id)) {
            const auto at = counted.constFind({a.id, r.variacion});
            double quantity, before = 0, taken; // taken: what the stock row loses
            // Only the difference from the earlier count moves: 5 counted before and 8 now gives a
            // taken of -3, so the stock rises by 3. The 0 left in before never reaches an existing
            // line, because the insert below updates cantidad alone.
            if (at != counted.constEnd()) {
                const double difference = quantities[i] - *at;
                quantity = *at + difference;
                taken = -difference;
            } else {
                // A first count, measured against the stock as in countArticle: 10 in stock and 8
                // counted takes 2.
                quantity = quantities[i];
                before = r.cantidad;
                taken = before - quantity;
            }
            lineValues << Tmodzelta::idCentro() << Tmodzelta::idEmpresaCentro() << idInventario << a.family
                       << a.id << quantity << a.name.left(100) << before << r.variacion << r.desc.left(201);
            ++lineCount;
            // A row that already agrees needs no movement, though its count line is written all
            // the same.
            if (taken != 0) {
                // Sent as the cantidad of an insert that meets an existing key and so becomes a
                // subtraction: a row of 10 with a taken of -3 ends at 13.
                moves << r.empresa << r.centro << warehouse << a.id << r.variacion << taken;
                ++moveCount;
            }
        }
    }
    // On a line already there only cantidad changes; its cantidad_anterior must survive, or
    // removing the line would move back the wrong amount.
    db::run(db,
            "insert into inventario_complementg (id_centro, id_empresa, id_inventario, id_tipo_comg, "
            "id_complementog, cantidad, complementog, cantidad_anterior, variacion, desc_variacion) values " +
                QStringList(QList<QString>(lineCount, "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")).join(",") +
                " on duplicate key update cantidad = values(cantidad)",
            lineValues);
    // Every row is there and locked: each is moved by its difference in the server.
    if (moveCount > 0)
        db::run(db,
                "insert into almacen_complementg (id_empresa, id_centro, id_almacen, id_complementog, "
                "variacion, cantidad) values " +
                    QStringList(QList<QString>(moveCount, "(?, ?, ?, ?, ?, ?)")).join(",") +
                    " on duplicate key update cantidad = cantidad - values(cantidad)",
                moves);
    // A movement of 0 stamps its article too, so the online shop learns its stock again.
    db::run(db, "update complementog set date_mod = now() where id_complementog in " + in, ids);
    return true;
}

// Takes back one line and its stock movement; the count itself stays, even when this was its last
// line.
void removeCountLine(QSqlDatabase db, const QString& idInventario, const QString& warehouse,
                     const QString& article, int variacion) {
    db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        documentguard::require(db, documentguard::Document::Count, {idInventario});
        removeCountLineIn(db, idInventario, warehouse, article, variacion);
        tx.commit();
    });
}

void removeCount(QSqlDatabase db, const QString& idInventario) {
    db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        documentguard::require(db, documentguard::Document::Count, {idInventario});
        // The stock goes back to the warehouse named in the header, so it is read before the
        // header is deleted.
        const QString warehouse =
            db::scalar(db, "select id_almacen from inventario where id_inventario = ?", {idInventario})
                .toString();
        // The fixed order lets two removals that share articles lock them in the same sequence,
        // rather than each waiting for what the other holds.
        const auto all =
            articleKeys(db,
                        "select id_complementog, coalesce(variacion, 0) from inventario_complementg "
                        "where id_inventario = ? order by id_complementog, variacion",
                        {idInventario});
        for (const auto& [article, variacion] : all)
            removeCountLineIn(db, idInventario, warehouse, article, variacion);
        // Comes last, once each listed line has had its stock moved back.
        db::run(db, "delete from inventario where id_inventario = ?", {idInventario});
        tx.commit();
    });
}

// Gives the new count the highest number plus one, so 42 follows 41 and an empty table starts at
// 1. The header is stored without lines, and no stock moves yet.
QString openCount(QSqlDatabase db, const QString& warehouse, const QString& observaciones) {
    return db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        QString id;
        // Ends by the break after a successful insert or by an exception: a refusal other than a
        // duplicate key, or a duplicate at the last permitted try.
        for (int attempt = 1;; ++attempt) {
            id = KeyWriter::pad(
                // A locking read sees the number another workstation took meanwhile, where the
                // transaction's snapshot would give the same taken number at every try.
                db::scalar(db, "select coalesce(max(id_inventario_n), 0) + 1 from inventario for update")
                    .toLongLong(),
                12);
            try {
                // Date and time are the server's, so the clocks of the workstations play no part.
                db::run(db,
                        "insert into inventario (id_inventario, id_almacen, fecha_inventario, hora, "
                        "observaciones) "
                        "values (?, ?, curdate(), curtime(), ?)",
                        {id, warehouse, observaciones});
                break;
            } catch (const DbError& e) {
                // Another workstation took the number first: the next one is taken.
                if (!e.isDuplicateKey() || attempt >= KeyWriter::maxTries) throw;
            }
        }
        tx.commit();
        return id;
    });
}

// Opens a count and records its first article, with both steps inside one transaction that commits
// after the second. As the count is new, countArticle finds no line and compares the quantity with
// the stock.
QString recordCount(QSqlDatabase db, const QString& warehouse, const Article& a, double quantity,
                    const QString& observaciones) {
    return db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        const QString id = openCount(db, warehouse, observaciones);
        countArticle(db, id, warehouse, a, quantity);
        tx.commit();
        return id;
    });
}

// Works in two stages: the line is recorded in a transaction of its own, then carryOut moves what
// is still open on the transfer, which may include older lines as well as this one.
void addTransferLine(QSqlDatabase db, const QString& idTraspaso, const Article& a, double quantity) {
    db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        const TransferHead h = transferHead(db, idTraspaso);
        TFrmFunciones::lockArticleStock(db, a.id, a.variacion, {h.source, h.destination});
        QSqlQuery line = db::run(db,
                                 "select coalesce(tramitado, '') from traspasos_complementog where "
                                 "id_traspaso = ? and id_complementog = ? and variacion = ? for update",
                                 {idTraspaso, a.id, a.variacion});
        if (line.next()) {
            // The article is on the transfer already (another workstation added it since
            // the search): the quantity joins that line, and moves now when the line has
            // moved, else with the rest of the line below.
            const bool carried = line.value(0).toString() == "S";
            line.finish();
            // The line keeps its mark, so carryOut will pass it over and the added part has to
            // move here. A carried line of 4 joined by 2 moves just those 2 and ends at 6.
            if (carried) {
                ensureDestinationRow(db, h, a.id, a.variacion);
                move(a.id, a.variacion, quantity, h.source);
                move(a.id, a.variacion, -quantity, h.destination);
            }
            // On a line not yet carried out the sum is stored and moves as a whole later: 4 joined
            // by 2 moves 6. A null quantity counts as 0, since adding to null would give null.
            db::run(db,
                    "update traspasos_complementog set cantidad = coalesce(cantidad, 0) + ? where "
                    "id_traspaso = ? and id_complementog = ? and variacion = ?",
                    {quantity, idTraspaso, a.id, a.variacion});
        } else {
            line.finish();
            // The mark 'N' is what makes carryOut pick the new line up.
            db::run(db,
                    "insert into traspasos_complementog (id_empresa, id_centro, id_traspaso, id_tipo_comg, "
                    "id_complementog, cantidad, nomproducto, tramitado, variacion, desc_variacion) "
                    "values (?, ?, ?, ?, ?, ?, ?, 'N', ?, ?)",
                    {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), idTraspaso, a.family, a.id,
                     quantity, a.name.left(100), a.variacion, a.descVariacion.left(201)});
        }
        tx.commit();
    });
    // Outside the transaction above, so a failure while moving leaves the line recorded but
    // unmarked, and a later carryOut can still move it.
    carryOut(db, idTraspaso);
}

// Carries out the open lines, each in a transaction of its own. A failure stops the run at that
// line: those before it stay moved and marked, and another call takes up the rest. The result
// counts only the lines moved by this call, not those another workstation carried out in the
// meantime.
int carryOut(QSqlDatabase db, const QString& idTraspaso) {
    const auto lines =
        articleKeys(db,
                    "select id_complementog, coalesce(variacion, 0) from traspasos_complementog "
                    "where id_traspaso = ? and coalesce(tramitado, '') <> 'S'",
                    {idTraspaso});
    int done = 0;
    for (const auto& [article, variacion] : lines)
        if (carryOutLine(db, idTraspaso, article, variacion)) ++done;
    return done;
}

// Deletes one line and, when it had been carried out, returns its stock from the destination to
// the source. The transfer itself stays.
void removeTransferLine(QSqlDatabase db, const QString& idTraspaso, const QString& article, int variacion) {
    db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        const TransferHead h = transferHead(db, idTraspaso);
        removeTransferLineIn(db, h, idTraspaso, article, variacion);
        tx.commit();
    });
}

void removeTransfer(QSqlDatabase db, const QString& idTraspaso) {
    db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        const TransferHead h = transferHead(db, idTraspaso);
        // The lines are locked as they are listed, so no other workstation can change or carry out
        // one of them before it is removed here.
        const auto all = articleKeys(db,
                                     "select id_complementog, coalesce(variacion, 0) from "
                                     "traspasos_complementog where id_traspaso = ? for update",
                                     {idTraspaso});
        for (const auto& [article, variacion] : all)
            removeTransferLineIn(db, h, idTraspaso, article, variacion);
        // After the lines, whose removal has already moved back whatever had been carried out.
        db::run(db, "delete from traspasos where id_traspaso = ?", {idTraspaso});
        tx.commit();
    });
}

namespace {

// The product search over rows: source is a table or derived table of stock rows
// ("ac") whose parameters come first.
void searchRows(Dataset& into, const QString& source, const QVariantList& sourceParams, const QString& text,
                const QString& excludeTransfer) {
    // In this template %1 takes the exclusion and %2 the search condition. Whatever the search,
    // only articles with both compra and cafeteria set to 'S' appear.
    const QString base =
        "select ac.id_complementog, ac.variacion, ac.desc_variacion, ac.cantidad, ac.id_tipo_comg, "
        "c.complementog "
        "from " +
        source +
        " join complementog c on c.id_complementog = ac.id_complementog "
        "where c.compra = 'S' and c.cafeteria = 'S' %1 %2 order by c.complementog, ac.variacion";
    // Compares article and variation together, so when one variation is on the transfer the others
    // can still be found.
    const QString exclude = excludeTransfer.isEmpty()
                                ? QString()
                                : QString("and not exists (select 1 from traspasos_complementog t where "
                                          "t.id_traspaso = ? and t.id_complementog = ac.id_complementog and "
                                          "t.variacion = ac.variacion)");
    // The values must follow the placeholders in the text: those of the source, then the transfer,
    // then those of the condition. A bar code search for a transfer therefore binds the warehouse,
    // the transfer and the text.
    auto params = [&](QVariantList more) {
        if (!excludeTransfer.isEmpty()) more.prepend(excludeTransfer);
        return sourceParams + more;
    };
    // A variation's own bar code names exactly one row.
    into.close();
    into.setSql(base.arg(exclude,
                         "and ac.variacion <> 0 and exists (select 1 from variaciones v where v.id = "
                         "ac.variacion and v.codbarras = ?)"));
    into.setParams(params({text}));
    into.open();
    // A bar code hit ends the search here, so the rows are not mixed with articles that merely
    // contain the same text. Otherwise the wider search below runs on the same dataset.
    if (!into.isEmpty()) return;
    into.close();
    into.setSql(base.arg(exclude,
                         "and (c.complementog like ? or ac.id_complementog = ? or "
                         "c.idinterno = ? or c.codbarras = ? or exists (select 1 from tipo_comg f where "
                         "f.id_tipo_comg = c.id_tipo_comg and f.tipo_comg like ?))"));
    const QString like = TFrmFunciones::likeContaining(text);
    // Five values for five placeholders, in order: the name and the family are matched by pattern,
    // while the article's id, idinterno and codbarras must equal the text.
    into.setParams(params({like, text, text, text, like}));
    into.open();
}

} // namespace

// Finds only articles that have a stock row in the warehouse, whatever its quantity, even 0. An
// empty excludeTransfer leaves nothing out.
void searchProducts(Dataset& into, const QString& warehouse, const QString& text,
                    const QString& excludeTransfer) {
    searchRows(into, "(select * from almacen_complementg where id_almacen = ?) ac", {warehouse}, text,
               excludeTransfer);
}

// Adds to the warehouse's stock rows each article that has none there, shown as variation 0 with
// quantity 0, so an article never stocked can be found too. Those added rows come up only in the
// wider search, since the bar code step asks for a variation other than 0. The warehouse is bound
// twice, once for each half of the union.
void searchCatalogue(Dataset& into, const QString& warehouse, const QString& text) {
    searchRows(into,
               "(select id_complementog, variacion, desc_variacion, cantidad, id_tipo_comg from "
               "almacen_complementg where id_almacen = ? "
               "union all select distinct n.id_complementog, 0, null, 0, n.id_tipo_comg from complementog n "
               "where not exists (select 1 from almacen_complementg r where r.id_almacen = ? and "
               "r.id_complementog = n.id_complementog)) ac",
               {warehouse, warehouse}, text, {});
}

} // namespace stockdocs
