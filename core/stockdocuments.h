#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class Dataset;

// The stock documents' writes: a counted line and a transfer line each move the
// stock through the stock movement service, by relative updates, in one
// transaction with the line itself, so a sale rung up at the same moment is never
// lost and no line is ever applied twice.
namespace stockdocs {

struct Article {
    QString id;        // id_complementog
    int variacion = 0; // 0: the article itself
    QString name;      // complementog
    QString family;    // id_tipo_comg
    QString descVariacion;
};

// The stock of an article's variation in a warehouse; 0 when it has no row.
double stockOf(QSqlDatabase db, const QString& warehouse, const QString& article, int variacion);

// ----- counts (inventario / inventario_complementg)

struct Counted {
    double cantidad = 0;         // the line's counted quantity after this count
    double cantidadAnterior = 0; // what the stock held when the article was first counted
    bool newLine = false;
};
// Counts quantity more of the article in the count's warehouse. A first count of
// the article sets its stock to the quantity by moving the difference (a missing
// stock row is created); a further count of it in the same count moves the
// quantity counted. The line and the stock are written together.
Counted countArticle(QSqlDatabase db, const QString& idInventario, const QString& warehouse, const Article& a,
                     double quantity);
// Several articles counted at once in the caller's transaction (an import's batch),
// each to its quantity in every stock row it has in the count's warehouse (all its
// variations): a first count of it sets the stock to the quantity, a line it has
// already ends at the quantity and the stock moves by the difference, as countArticle
// does for one. The lines and the stock are written a few statements for all. False,
// with nothing written, for articles that must go one at a time: one without a stock
// row in the warehouse, or a variation's row held under two companies.
bool setCounted(QSqlDatabase db, const QString& idInventario, const QString& warehouse,
                const QVector<Article>& articles, const QVector<double>& quantities);
// Removes one line and moves back what it moved (anterior - counted), so what was
// sold or received since the count stays.
void removeCountLine(QSqlDatabase db, const QString& idInventario, const QString& warehouse,
                     const QString& article, int variacion);
// Every line of the count undone as above, then the count itself; one transaction.
void removeCount(QSqlDatabase db, const QString& idInventario);
// Sets the article's stock in the warehouse to quantity from outside the count
// window (a stock grid, an import): a count of its own is made today with this one
// line, so the change is on record like any other count. Header, line and stock
// move in one transaction (joining the caller's, when one is running). Returns the
// count's number.
QString recordCount(QSqlDatabase db, const QString& warehouse, const Article& a, double quantity,
                    const QString& observaciones = {});
// A new count of today in the warehouse, without lines yet (joining the caller's
// transaction, when one is running); returns its number. Several articles set from
// outside the count window at once (an import) go on one such count.
QString openCount(QSqlDatabase db, const QString& warehouse, const QString& observaciones = {});

// ----- transfers (traspasos / traspasos_complementog)

// Adds a line of quantity to the transfer and carries it out; an article and
// variation the transfer has already gets the quantity added to its line.
void addTransferLine(QSqlDatabase db, const QString& idTraspaso, const Article& a, double quantity);
// Carries out every line of the transfer not carried out yet, each in its own
// transaction: the source loses the quantity, the destination gains it (a missing
// destination row is made from the source's, with its minimum and costs) and the
// line is marked "S". Returns the lines carried out.
int carryOut(QSqlDatabase db, const QString& idTraspaso);
// Deletes the transfer's line of that article and variation; a line carried out
// has its moves reversed in the same transaction, one not carried out moves nothing.
void removeTransferLine(QSqlDatabase db, const QString& idTraspaso, const QString& article, int variacion);
// Every line removed as above, then the transfer; one transaction.
void removeTransfer(QSqlDatabase db, const QString& idTraspaso);

// ----- product search of the count and transfer windows

// The stock rows of the warehouse whose article is bought and sold at the counter,
// by name: those of a variation whose bar code is the text, else those whose name
// or family name contains it or whose id, additional id or bar code is it. With a
// transfer, the article and variation pairs already in it are left out. Opens
// into with the row's fields and the article's name as "complementog".
void searchProducts(Dataset& into, const QString& warehouse, const QString& text,
                    const QString& excludeTransfer = {});
// The same search over the whole catalogue, for a count: an article without a stock
// row in the warehouse is listed too, with a stock of 0 (a count other than 0 makes
// the row).
void searchCatalogue(Dataset& into, const QString& warehouse, const QString& text);

} // namespace stockdocs
