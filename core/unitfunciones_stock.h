#pragma once
#include "db/preparedsql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <stdexcept>

// The stock movement service: every change of stock goes through it.
namespace TFrmFunciones {

// Takes the quantity of the article's variation out of the warehouse's stock (a
// negative quantity puts it in), and with it the quantities of its components,
// variation 0, when the article is a pack, multiplied down every level. Every
// row moves by a relative update, so what other workstations moved stays; a
// missing stock row is created with the movement; every article moved is
// stamped as changed (date_mod). All of it is one transaction, the caller's when
// one is running. A pack that contains itself raises PackCycle before anything
// moves; a refused statement raises DbError and nothing of the call stays.
void restastock(const QString& idComplementog, int variacion, double cantidad, const QString& idAlmacen);
// Puts the quantity back: restastock with the quantity negated.
void restaurastock(const QString& idComplementog, int variacion, double cantidad, const QString& idAlmacen);
// The cost (precio_compra) of every pack that contains the article, and of the
// packs containing those, becomes the sum of its components' costs times their
// quantities, in one transaction; the shared article dataset is refreshed.
void updatepreciocomprapack(const QString& idComplementog);
// What the caller already read about the article (it saves a statement on the sale line).
enum class PackKnown { Unknown, NotAPack };
void restastock(const QString& idComplementog, int variacion, double cantidad, const QString& idAlmacen,
                PackKnown known);
// A sale line's stock, on the caller's connection and inside its transaction:
// the sale's time (fecha_venta, hora) stamped, then restastock. False, with
// nothing moved, when the sale is no longer open (another till closed it
// meanwhile): the caller must then undo its line.
bool restastockVenta(QSqlDatabase database, qlonglong idVenta, const QString& idComplementog, int variacion,
                     double cantidad, const QString& idAlmacen, PackKnown known);
// The usual line's stock, for a caller that sends it together with its line: for an
// article that is not a pack and a quantity that is not 0. It stamps the sale's time,
// takes the stock row and stamps the article; the first part matches nothing when
// the sale is no longer open (nothing was changed), the second when the stock row is
// missing (the sale was stamped, nothing else). restastockVenta then tells which,
// and moves the stock the general way.
QList<prepared::Part> saleStockParts(qlonglong idVenta, const QString& idComplementog, int variacion,
                                     double cantidad, const QString& idAlmacen);
// Locks, in the one order every writer of a stock document keeps, the article's row
// and then its stock rows of the variation in those warehouses, by warehouse (rows
// that are missing lock their place). Two workstations moving the same article then
// wait for each other instead of each holding what the other needs next. In the
// caller's transaction.
void lockArticleStock(QSqlDatabase database, const QString& idComplementog, int variacion,
                      QStringList warehouses);
struct PackCycle : std::runtime_error {
    explicit PackCycle(const QStringList& path); // the packs in order, the first one again last
    QStringList path;
};

} // namespace TFrmFunciones
