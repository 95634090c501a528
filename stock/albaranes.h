#pragma once
#include <QString>

// The writes of a goods-received note: its lines, the stock they put in or take
// back, the costs kept per stock row and the note's totals. Each call is one
// transaction (the caller's when one is running): a refusal leaves nothing of it.
// Each locks the note's header first and raises documentguard::DocumentChanged,
// writing nothing, when another workstation deleted the note; then the article
// before its stock row, the order every stock document keeps.
namespace albaranes {

struct Line {
    QString idAlbaran;
    QString idProveedor;
    QString idTipoComg;
    QString idComplementog;
    int variacion = 0;
    QString descVariacion;
    QString idAlmacen;
    double cantidad = 0;
    double precio = 0; // net unit purchase price
    double avgiva = 0;
    double impuesto2 = 0;
};

// Adds the line, not yet stored, with the current company and centre, and
// recomputes the note's totals. Returns the line's id.
int insertLine(const Line& line);

// What storing a line also writes into the article.
struct Prices {
    bool save = false;          // "Guarda nuevos precios de compra y venta en el producto"
    bool costWithTaxes = false; // "Precio con impuestos"
    double precioVenta = 0;     // net sale price
    double pvp = 0;             // sale price with tax
};

// Puts a line that is not stored yet into stock: the quantity through the stock
// service, the last purchase price and the weighted average cost of the stock
// row; with prices.save also the article's prices, its packs' costs and its
// supplier link. Marks that line stored, and only that one. A stored line is
// left alone.
void storeLine(int idLinea, const Prices& prices);

// Deletes a line; when it was stored and moveStock is set, its quantity leaves the
// stock and the row's weighted cost loses the receipt. Recomputes the totals.
// False when there was no such line (another workstation deleted it, or its note).
bool deleteLine(int idLinea, bool moveStock);

// Deletes every line as deleteLine does, the note's links to supplier invoices
// and the note itself.
void deleteNote(const QString& idAlbaran, const QString& idProveedor, bool moveStock);

// Base_Imponible, Iva and Total of the note from its lines.
void recomputeTotals(const QString& idAlbaran, const QString& idProveedor);

// The weighted average cost after receiving q at p into a row holding Q at A.
double averageAfterReceipt(double Q, double A, double q, double p);

} // namespace albaranes
