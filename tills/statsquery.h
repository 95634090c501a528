#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>
#include <QVector>
#include <functional>

// The statements of the sales statistics and of the Z report. Every value a
// person typed or chose reaches the server as a bound parameter: the builder
// collects each condition with its values in the order of their "?".
namespace stats {

struct Query {
    QString sql;
    QVariantList params;
};

class QueryBuilder {
  public:
    // A condition joined to the others with "and"; its "?" take the values given.
    void where(const QString& condition, const QVariantList& values = {});
    bool isEmpty() const { return conditions_.isEmpty(); }
    // The conditions joined with "and" ("1=1" when there are none).
    QString sql() const;
    QVariantList values() const { return values_; }
    // Appends another builder's conditions and values.
    void add(const QueryBuilder& other);

  private:
    QStringList conditions_;
    QVariantList values_;
};

// What the lines of a statistic must have; an empty text adds nothing.
struct Filters {
    QString estado = "S"; // ventadirecta.cerrada
    QString caja, serie, almacen, fabricante, proveedor, empleado, categoria, producto;
    QString documento, nombre, apellidos, apellido2;
    bool useDates = true;
    QDate desde, hasta;
    QTime horaDesde{0, 0, 0}, horaHasta{23, 59, 59};
    // Checked: from (date, hour) to (date, hour) as moments; unchecked: the dates
    // and, separately, the hours of each day.
    bool vincular = false;
    // -1: any Z; otherwise only the lines of that Z (0: lines in no Z yet).
    int z = -1;
    // Only the lines held for the Z being printed (see captureZLines).
    bool captured = false;
};

enum Tab {
    Totales,
    Categorias,
    Productos,
    Empleados,
    Impuestos,
    Mesas,
    Pagos,
    Log,
    Clientes,
    Lugares,
    Fabricantes,
    Cupones,
    Rotacion,
    Comensal,
    TabCount
};

struct Options {
    // "Totales", "Por Años", "Por Meses", "Por Días", "Por Horas".
    int grupo = 0;
    // Products per size and colour.
    bool desglosar = false;
    // The log of deleted lines instead of the sale lines.
    bool lineasEliminadas = false;
    // Places by country, province or town.
    int lugares = 0;
    // Diners: "Totales", "Por Años", "Por Meses", "Por Días".
    int comensales = 0;
    // Profit from the total with taxes instead of the net amount.
    bool beneficioTotal = false;
};

Query tabQuery(Tab tab, const Filters& filters, const Options& options = {});

// The log read a page at a time, in the order of sale and line. Each page of sale lines
// reads on through the lines' key after the last line of the page before, within the
// sales the filters can reach (those of the days, or of the Z, found first by their own
// key), so its first rows show at once however long the log, and a page reads no
// further than the last of those sales. The deleted lines have no
// key of their own to read on by: they are read in one page.
class LogPages {
  public:
    static constexpr int pageSize = 200;
    LogPages(const Filters& filters, const Options& options);
    // The statement that reads the first and last sale the filters can reach (none when
    // nothing bounds them, or for the deleted lines).
    Query span() const;
    // The statement of the next page, after reading the span of sales (one statement).
    Query next(QSqlDatabase db);
    // What the page's statement gave: its number of rows and the sale and line of its last.
    void took(int rows, const QVariant& sale, const QVariant& line);
    // Runs the next page's statement and returns its rows; a refusal raises DbError and
    // ends the paging.
    QVector<QVector<QVariant>> readNext(QSqlDatabase db);
    bool more() const { return more_; }

  private:
    Filters filters_;
    Options options_;
    QVariant sale_, line_; // the last line read
    bool more_ = true;
};

// The Z header's first and last sale, ticket and invoice of the lines under the
// filters (only the date and hour filters and the Z condition count).
struct Bounds {
    QVariant fechaPrimero, horaPrimero, fechaUltimo, horaUltimo;
    QVariant ticketPrimero, serieTicketPrimero, ticketUltimo, serieTicketUltimo;
    QVariant facturaPrimero, serieFacturaPrimero, facturaUltimo, serieFacturaUltimo;
};
Bounds zBounds(QSqlDatabase db, const Filters& filters);

// Holds, on this connection, the closed sales with lines in no Z yet, each with its
// count of such lines and their sums, and the sums per family, article, variation and
// rates: the lines a new Z prints and, once confirmed, stamps; and the payments it
// counts: those of tickets and invoices in no Z whose document has a line in this Z or
// an earlier one, so a payment taken after its document's Z is in the next. Returns
// how many lines there are.
int captureZLines(QSqlDatabase db);
void releaseZLines(QSqlDatabase db);
// The number the next Z takes: above every Z stored and every number on a line.
int nextZNumber(QSqlDatabase db);

enum class StampResult { Stamped, NoLines, Changed, NumberTaken };
// Stamps the held lines and payments with the number and stores the Z row, all in one
// transaction; nothing is stored when the held lines are no longer all free, a line
// joined a held sale, or the number was taken meanwhile. progress hears how many of its
// parts are done. A server refusal raises DbError.
StampResult stampZ(QSqlDatabase db, int number, const QDate& fecha, const QTime& hora,
                   const std::function<void(int done, int total)>& progress = {});

} // namespace stats
