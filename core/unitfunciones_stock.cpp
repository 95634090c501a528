#include "core/unitfunciones_stock.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

QSqlDatabase shopConnection() {
    if (!ModHotel) throw ProgramError("The shop data module is not created");
    return ModHotel->zeltahotel();
}

// Runs "... IN" followed by the list of values, each bound.
prepared::Result& runWithList(QSqlDatabase database, const QString& sqlUpToIn, const QStringList& values) {
    QStringList marks;
    QVariantList params;
    for (const QString& v : values) {
        marks << "?";
        params << v;
    }
    return prepared::run(database, sqlUpToIn + " (" + marks.join(",") + ")", params);
}

struct Move {
    QString article;
    int variation = 0;
    double quantity = 0;
};

struct PackRow {
    QString component;
    double quantity = 0;
};

// The rows of pack for each of the articles, in the order the server returns them.
QHash<QString, QVector<PackRow>> packRows(QSqlDatabase database, const QStringList& articles) {
    prepared::Result& q = runWithList(
        database, "SELECT id_complementog, id_complementog1, cantidad FROM pack WHERE id_complementog IN",
        articles);
    QHash<QString, QVector<PackRow>> rows;
    while (q.next()) {
        const QString component = q.value(1).toString();
        if (component.isEmpty()) continue; // a pack row without its component moves nothing
        rows[q.value(0).toString()].push_back(PackRow{component, q.value(2).toDouble()});
    }
    q.finish();
    return rows;
}

// The article and, when it is a pack, every component down every level with the
// quantities multiplied along the way. Read completely before anything is
// written, so a pack that contains itself stops the movement before it starts.
QVector<Move> expand(QSqlDatabase database, const Move& first, bool mayBePack) {
    QVector<Move> moves{first};
    struct Branch {
        QString article;
        double quantity;
        QStringList path; // the packs above, this one last
    };
    QVector<Branch> level;
    if (mayBePack) level.push_back(Branch{first.article, first.quantity, {first.article}});
    while (!level.isEmpty()) {
        QStringList articles;
        for (const Branch& b : level)
            if (!articles.contains(b.article)) articles << b.article;
        const QHash<QString, QVector<PackRow>> rows = packRows(database, articles);
        QVector<Branch> below;
        for (const Branch& b : level) {
            for (const PackRow& r : rows.value(b.article)) {
                QStringList path = b.path;
                path << r.component;
                if (b.path.contains(r.component)) throw TFrmFunciones::PackCycle(path);
                const double quantity = b.quantity * r.quantity;
                moves.push_back(Move{r.component, 0, quantity});
                below.push_back(Branch{r.component, quantity, path});
            }
        }
        level = std::move(below);
    }
    return moves;
}

// One movement per stock row: a component reached twice moves once by the sum.
QVector<Move> merged(const QVector<Move>& moves) {
    QVector<Move> out;
    QHash<QPair<QString, int>, int> at;
    for (const Move& m : moves) {
        auto key = qMakePair(m.article, m.variation);
        auto it = at.find(key);
        if (it == at.end()) {
            at.insert(key, out.size());
            out.push_back(m);
        } else {
            out[*it].quantity += m.quantity;
        }
    }
    return out;
}

// Moves one stock row and stamps its article in the same statement; false when the
// row (or its article) is not there, and nothing was changed.
bool moveRow(QSqlDatabase database, const Move& m, const QString& warehouse) {
    // The subtraction happens in the server, so what other workstations moved meanwhile is kept.
    prepared::Result& update =
        prepared::run(database,
                      "UPDATE almacen_complementg s JOIN complementog c "
                      "ON c.id_complementog = s.id_complementog "
                      "SET s.cantidad = s.cantidad - ?, c.date_mod = NOW() "
                      "WHERE s.id_complementog = ? AND s.variacion = ? AND s.id_almacen = ?",
                      {m.quantity, m.article, m.variation, warehouse});
    const int found = update.numRowsAffected();
    update.finish();
    if (found > 0) return true;
    // No stock row yet: it is created with the movement, so nothing is lost. Another
    // workstation creating it at the same moment makes this the update instead.
    prepared::run(
        database,
        "INSERT INTO almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
        "id_complementog, cantidad, desc_variacion, variacion, stock_minimo, complementog, nom_almacen) "
        "VALUES (?, ?, ?, "
        "COALESCE((SELECT id_tipo_comg FROM complementog WHERE id_complementog = ? LIMIT 1), ''), "
        "?, 0 - ?, "
        "(SELECT CASE WHEN tipo = 'F' THEN CONCAT_WS('-', lote, caducidad) "
        "ELSE CONCAT_WS('-', color, talla) END FROM variaciones WHERE id = ? AND ? <> 0), "
        "?, 0, "
        "(SELECT complementog FROM complementog WHERE id_complementog = ? LIMIT 1), "
        "(SELECT nom_almacen FROM almacen WHERE id_almacen = ?)) "
        "ON DUPLICATE KEY UPDATE cantidad = cantidad - ?",
        {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), warehouse, m.article, m.article, m.quantity,
         m.variation, m.variation, m.variation, m.article, warehouse, m.quantity})
        .finish();
    return false;
}

void stamp(QSqlDatabase database, const QStringList& articles) {
    if (articles.isEmpty()) return;
    runWithList(database, "UPDATE complementog SET date_mod = NOW() WHERE id_complementog IN", articles)
        .finish();
}

} // namespace

TFrmFunciones::PackCycle::PackCycle(const QStringList& path)
    : std::runtime_error(QString("El pack %1 se contiene a sí mismo (%2); no se ha movido el stock.\n"
                                 "Pack %1 contains itself (%2); the stock was not moved.")
                             .arg(path.value(path.size() - 1), path.join(" > "))
                             .toStdString()),
      path(path) {}

void TFrmFunciones::restastock(const QString& idComplementog, int variacion, double cantidad,
                               const QString& idAlmacen) {
    restastock(idComplementog, variacion, cantidad, idAlmacen, PackKnown::Unknown);
}

namespace {

// The sale is still open, and now stamped with the time of its latest line.
bool stampOpenSale(QSqlDatabase database, qlonglong idVenta) {
    prepared::Result& stamped = prepared::run(
        database,
        "UPDATE ventadirecta SET fecha_venta = NOW(), hora = CURTIME() WHERE id_venta = ? AND " +
            TModHotel::saleOpenSql(),
        {idVenta});
    const bool open = stamped.numRowsAffected() > 0;
    stamped.finish();
    return open;
}

void moveStock(QSqlDatabase database, const QString& idComplementog, int variacion, double cantidad,
               const QString& idAlmacen, TFrmFunciones::PackKnown known) {
    const QVector<Move> moves = merged(expand(database, Move{idComplementog, variacion, cantidad},
                                              known == TFrmFunciones::PackKnown::Unknown));
    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // Articles whose stock row did not stamp them: moved by nothing, or their row was created.
        QStringList unstamped;
        for (const Move& m : moves)
            if ((m.quantity == 0 || !moveRow(database, m, idAlmacen)) && !unstamped.contains(m.article))
                unstamped << m.article;
        stamp(database, unstamped);
        transaction.commit();
    });
}

} // namespace

void TFrmFunciones::restastock(const QString& idComplementog, int variacion, double cantidad,
                               const QString& idAlmacen, PackKnown known) {
    moveStock(shopConnection(), idComplementog, variacion, cantidad, idAlmacen, known);
}

QList<prepared::Part> TFrmFunciones::saleStockParts(qlonglong idVenta, const QString& idComplementog,
                                                    int variacion, double cantidad,
                                                    const QString& idAlmacen) {
    // One table a statement, in the order the general way takes them: a join of the three
    // costs the server more than the three apart. The sale first, so a closed sale leaves
    // everything as it was.
    static const QString sale = "UPDATE ventadirecta SET fecha_venta = NOW(), hora = CURTIME() "
                                "WHERE id_venta = ? AND " +
                                TModHotel::saleOpenSql();
    return {
        {sale, {idVenta}, true},
        {"UPDATE almacen_complementg SET cantidad = cantidad - ? "
         "WHERE id_complementog = ? AND variacion = ? AND id_almacen = ?",
         {cantidad, idComplementog, variacion, idAlmacen},
         true},
        {"UPDATE complementog SET date_mod = NOW() WHERE id_complementog = ?", {idComplementog}},
    };
}

bool TFrmFunciones::restastockVenta(QSqlDatabase database, qlonglong idVenta, const QString& idComplementog,
                                    int variacion, double cantidad, const QString& idAlmacen,
                                    PackKnown known) {
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        if (!stampOpenSale(database, idVenta)) return false;
        moveStock(database, idComplementog, variacion, cantidad, idAlmacen, known);
        transaction.commit();
        return true;
    });
}

void TFrmFunciones::restaurastock(const QString& idComplementog, int variacion, double cantidad,
                                  const QString& idAlmacen) {
    restastock(idComplementog, variacion, 0 - cantidad, idAlmacen);
}

void TFrmFunciones::updatepreciocomprapack(const QString& idComplementog) {
    QSqlDatabase database = shopConnection();
    // The packs above the article, level by level, and which of them contains which.
    QHash<QString, QStringList> containedIn; // article -> the packs that hold it
    QStringList affected;
    QStringList level{idComplementog};
    QSet<QString> seen{idComplementog};
    while (!level.isEmpty()) {
        prepared::Result& q = runWithList(
            database, "SELECT DISTINCT id_complementog1, id_complementog FROM pack WHERE id_complementog1 IN",
            level);
        QStringList next;
        while (q.next()) {
            const QString component = q.value(0).toString(), pack = q.value(1).toString();
            if (pack.isEmpty()) continue;
            // The article is inside a pack it contains: its cost would go round for ever.
            if (pack == idComplementog) {
                q.finish();
                throw PackCycle({idComplementog, component, idComplementog});
            }
            containedIn[component] << pack;
            if (!seen.contains(pack)) {
                seen.insert(pack);
                affected << pack;
                next << pack;
            }
        }
        q.finish();
        level = next;
    }
    if (affected.isEmpty()) return;

    // Each pack is costed after every affected pack inside it, once. A pack that
    // holds itself has no such order: nothing is written.
    QHash<QString, int> waiting; // affected packs inside each affected pack
    for (const QString& p : affected)
        waiting[p] = 0;
    for (auto it = containedIn.begin(); it != containedIn.end(); ++it)
        if (waiting.contains(it.key()))
            for (const QString& pack : it.value())
                ++waiting[pack];
    QStringList order, ready;
    for (const QString& p : affected)
        if (waiting.value(p) == 0) ready << p;
    while (!ready.isEmpty()) {
        const QString p = ready.takeFirst();
        order << p;
        for (const QString& above : containedIn.value(p))
            if (waiting.contains(above) && --waiting[above] == 0) ready << above;
    }
    if (order.size() != affected.size()) {
        // Every pack left over holds another one left over: going down through them
        // comes round to a pack already passed, the ring to name.
        QHash<QString, QStringList> inside;
        for (auto it = containedIn.begin(); it != containedIn.end(); ++it)
            for (const QString& pack : it.value())
                inside[pack] << it.key();
        QStringList path;
        QString p;
        for (const QString& a : affected)
            if (!order.contains(a)) {
                p = a;
                break;
            }
        while (!path.contains(p)) {
            path << p;
            for (const QString& below : inside.value(p))
                if (waiting.contains(below) && !order.contains(below)) {
                    p = below;
                    break;
                }
        }
        path << p;
        throw PackCycle(path.mid(path.indexOf(p)));
    }

    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        for (const QString& pack : order) {
            // Components listed under several companies count with this centre's row.
            const double cost =
                prepared::scalar(database,
                                 "SELECT COALESCE(SUM(COALESCE((SELECT c.precio_compra FROM complementog c "
                                 "WHERE c.id_complementog = p.id_complementog1 "
                                 "ORDER BY (c.id_empresa = ? AND c.id_centro = ?) DESC LIMIT 1), 0) "
                                 "* COALESCE(p.cantidad, 0)), 0) FROM pack p WHERE p.id_complementog = ?",
                                 {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), pack})
                    .toDouble();
            prepared::run(database, "UPDATE complementog SET precio_compra = ? WHERE id_complementog = ?",
                          {cost, pack})
                .finish();
        }
        transaction.commit();
    });

    // A window showing the articles sees the new costs, still on the article it showed.
    Dataset& articles = *ModHotel->complementog;
    if (articles.isOpen() && !articles.isEmpty()) articles.refresh();
}

void TFrmFunciones::lockArticleStock(QSqlDatabase database, const QString& idComplementog, int variacion,
                                     QStringList warehouses) {
    // The article first: every stock write of it stamps that row, so taking it
    // before anything else keeps the writers of one article in a queue.
    db::run(database, "SELECT 1 FROM complementog WHERE id_complementog = ? FOR UPDATE", {idComplementog});
    warehouses.removeDuplicates();
    warehouses.sort();
    for (const QString& w : warehouses)
        db::run(database,
                "SELECT 1 FROM almacen_complementg WHERE id_complementog = ? AND variacion = ? AND "
                "id_almacen = ? FOR UPDATE",
                {idComplementog, variacion, w});
}
