/*
 * Writes what the invoice and ticket screens do to factura, tiquet, their sales, lines and
 * payments. Lines and payments point to a document by series and number, so they are relinked in
 * the same transaction as the change that needs it, and an invoice's totals are stored again once
 * its lines are settled. Invoice numbers are given out under a server lock per series; ticket and
 * sale numbers rely on the duplicate key alone. An annulment writes a new document with negated
 * lines, and a ticket's refund is then claimed, paid by the caller and completed as separate
 * steps.
 */
#include "invoicing/invoicedocs.h"

#include "core/documentguard.h"
#include "core/invoicefigures.h"
#include "core/salefigures.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_stock.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "invoicing/documentparts.h"

#include <QSqlQuery>
#include <QStringList>
#include <functional>

namespace invoicedocs {

namespace {

// Bounds the retries of insertNumbered, so a clash that does not clear ends in the database's own
// error instead of an endless loop.
constexpr int numberTries = 50;

QVariant orNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Inserts with the highest number plus one; a clash with another workstation's
// insert takes the next number. Returns the number written.
qlonglong insertNumbered(QSqlDatabase database, const QString& highestSql, const QVariantList& highestParams,
                         const std::function<void(qlonglong)>& insert) {
    qlonglong number = db::scalar(database, highestSql, highestParams).toLongLong() + 1;
    for (int attempt = 1;; ++attempt) {
        try {
            insert(number);
            return number;
        } catch (const DbError& e) {
            // Other errors are not about the number and go up at once, as does the clash of the
            // last attempt.
            if (!e.isDuplicateKey() || attempt >= numberTries) throw;
            // A transaction may still read the old highest from its snapshot: 42 clashed, the
            // query answers 41 again, and max(43, 42) moves on to 43. Without number + 1 it would
            // try 42 until the attempts ran out.
            number = std::max(number + 1, db::scalar(database, highestSql, highestParams).toLongLong() + 1);
        }
    }
}

// coalesce gives 0 for a series with no invoices, so its first number is 1. The company is not in
// the condition: companies share the numbers of a series.
const char* highestInvoice = "select coalesce(max(id_factura), 0) from factura where serie = ?";

// Numbering an invoice and cancelling one take turns within a series, through a lock of
// the server held by the connection: a cancelled invoice is removed only while no other
// number follows it, so the series never gets a hole. A workstation that stops lets go
// with its connection.
class SeriesTurn {
  public:
    // Waits up to 30 seconds for the turn. get_lock answers 1 when it is got, 0 on timeout and
    // null on error; the last two both read as 0 here and refuse. As the constructor then throws,
    // the destructor does not run and no turn is released that was not taken.
    SeriesTurn(QSqlDatabase database, const QString& serie)
        : database_(database), name_("vek_invoice_series_" + serie) {
        if (db::scalar(database_, "select get_lock(?, 30)", {name_}).toInt() != 1)
            throw Refused(QString("Otro puesto está numerando en la serie %1; inténtelo de nuevo. / Another "
                                  "workstation is numbering in series %1; try again.")
                              .arg(serie));
    }
    // An exception leaving a destructor while another is in flight would end the program, so a
    // failed release is swallowed; the lock then goes with the connection.
    ~SeriesTurn() {
        try {
            db::scalar(database_, "select release_lock(?)", {name_});
        } catch (...) {
        }
    }
    SeriesTurn(const SeriesTurn&) = delete;
    SeriesTurn& operator=(const SeriesTurn&) = delete;

  private:
    QSqlDatabase database_;
    QString name_;
};
const char* highestSale = "select coalesce(max(id_venta), 0) from ventadirecta";
const char* highestTicket = "select coalesce(max(id_tiquet), 0) from tiquet where serie = ?";

// Writes a sale that is closed from the start, at table 00, to carry the negated lines of an
// annulment. It has no ticket yet: annulTicket sets id_tiquet afterwards, because the ticket needs
// the sale's number first. A till number of 0 or less is stored as null.
qlonglong newSale(QSqlDatabase database, const QString& serie, const QVariant& idCamarero,
                  const QVariant& dni, const QVariant& idModoPago, const Who& who) {
    return insertNumbered(database, highestSale, {}, [&](qlonglong v) {
        db::run(database,
                "insert into ventadirecta (id_venta, id_empresa, id_centro, id_entidad, fecha_venta, "
                "id_camarero, cerrada, num_mesa, hora, id_caja, serie, dni, id_modo_pago) "
                "values (?, ?, ?, ?, ?, ?, 'S', '00', ?, ?, ?, ?, ?)",
                {v, who.idEmpresa, who.idCentro, orNull(who.idEntidad), who.fecha, idCamarero, who.hora,
                 who.idCaja > 0 ? QVariant(who.idCaja) : QVariant(), serie, dni, idModoPago});
    });
}

struct Line {
    QVariantMap values;
};

// The stock service writes on the shop connection; the annulment must run there
// too, or its stock would not be part of its transaction.
void requireShopConnection(const QSqlDatabase& database) {
    if (database.connectionName() != TModHotel::connectionName)
        throw ProgramError("An annulment must be written on the shop connection, with its stock");
}

// The invoice keeps the figures its lines give, as it prints them.
void storeTotals(QSqlDatabase database, const QString& serie, qlonglong number) {
    // The figures come from the lines as they stand now, so this must run after the last change to
    // them within the transaction. tp is left alone.
    const invoicefigures::Totals t = invoicefigures::invoiceTotals(database, serie, number);
    db::run(database, "update factura set bi = ?, ci = ?, tf = ? where serie = ? and id_factura = ?",
            {t.bi, t.ci, t.tf, serie, number});
}

// The lines read, each copied into the new sale negated, its stock put back.
void copyNegated(QSqlDatabase database, QSqlQuery& lines, qlonglong venta, const QString& serie,
                 const QVariant& factura, bool renumber) {
    // The rows are read to the end before the first insert, so the query is done with before other
    // statements use the connection.
    QList<QVariantMap> read;
    while (lines.next()) {
        // These are the fields the copy carries over; a further column of ventadir_comg that must
        // survive an annulment has to be added here and in the insert below.
        QVariantMap m;
        for (const char* c : {"id_complementog", "id_tipo_comg", "complementog", "avgiva", "precio",
                              "precio_compra", "pvptiquet", "id_empresa", "id_centro", "descuento",
                              "id_almacen", "id_linea", "variacion", "impuesto2", "cantidad"})
            m.insert(c, lines.value(c));
        read << m;
    }
    int k = 0;
    for (const QVariantMap& m : read) {
        ++k;
        // The sign lies in the quantity alone: 2 units at 10.00 become -2 at 10.00, with prices,
        // discount and taxes unchanged. A null factura leaves the new line without an invoice.
        db::run(database,
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, complementog, "
                "avgiva, precio, precio_compra, pvptiquet, id_empresa, id_centro, descuento, id_almacen, "
                "variacion, impuesto2, cantidad, id_factura, serie) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {venta, renumber ? QVariant(k) : m["id_linea"], m["id_complementog"], m["id_tipo_comg"],
                 m["complementog"], m["avgiva"], m["precio"], m["precio_compra"], m["pvptiquet"],
                 m["id_empresa"], m["id_centro"], m["descuento"], m["id_almacen"], m["variacion"],
                 m["impuesto2"], -m["cantidad"].toDouble(), factura, serie});
        // Stock is given the original quantity, not the negated one: 2 sold come back as 2.
        TFrmFunciones::restaurastock(m["id_complementog"].toString(), m["variacion"].toInt(),
                                     m["cantidad"].toDouble(), m["id_almacen"].toString());
    }
}

} // namespace

QString currentEntidad() {
    // false looks the connection up without opening it. Where it is not open the answer is empty,
    // which orNull turns into null in the inserts that use it.
    QSqlDatabase common = QSqlDatabase::database("zelta", false);
    if (!common.isOpen()) return {};
    return db::scalar(common, "select id_entidad from entidad order by id_entidad limit 1").toString();
}

qlonglong nextInvoiceNumber(QSqlDatabase database, const QString& serie) {
    // Reserves nothing: another workstation can take this number before an invoice is created, so
    // the number to rely on is the one createInvoice returns.
    return db::scalar(database, highestInvoice, {serie}).toLongLong() + 1;
}

qlonglong createInvoice(QSqlDatabase database, const QString& serie, const QString& dni, const Who& who) {
    // Declared ahead of the transaction and so released after its commit. Were it the other way
    // round, the next workstation could get the turn and still read the highest number without
    // this invoice.
    SeriesTurn turn(database, serie);
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        const qlonglong number = insertNumbered(database, highestInvoice, {serie}, [&](qlonglong n) {
            db::run(database,
                    "insert into factura (serie, id_factura, fecha_factura, hora, id_empresa, id_centro, "
                    "id_entidad, "
                    "origen, dni, bi, ci, tf) values (?, ?, ?, ?, ?, ?, ?, 'T', ?, 0, 0, 0)",
                    {serie, n, who.fecha, who.hora, who.idEmpresa, who.idCentro, orNull(who.idEntidad),
                     orNull(dni)});
        });
        transaction.commit();
        return number;
    });
}

int linkSales(QSqlDatabase database, const QString& serie, qlonglong number, const QList<qlonglong>& sales,
              bool payments) {
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // Counts lines, not sales or payments. If sale 10 has 3 free lines and sale 11 has 2 free
        // out of 4, the result is 5; a sale given twice adds nothing the second time, as its lines
        // are no longer free.
        int linked = 0;
        for (qlonglong venta : sales) {
            linked += db::run(database,
                              "update ventadir_comg set id_factura = ?, serie = ? "
                              "where id_venta = ? and (id_factura is null or id_factura = 0)",
                              {number, serie, venta})
                          .numRowsAffected();
            // Payments taken along with the sale are then found by invoicePaid, so markPaid enters
            // just the rest.
            if (payments)
                db::run(database,
                        "update pagoscobros set id_factura = ?, serie_fac = ? "
                        "where id_venta = ? and (id_factura is null or id_factura = 0)",
                        {number, serie, venta});
        }
        storeTotals(database, serie, number);
        transaction.commit();
        return linked;
    });
}

qlonglong invoiceSales(QSqlDatabase database, const QString& serie, const QString& dni, const Who& who,
                       const QList<qlonglong>& sales, bool payments) {
    // The series' turn lasts until the new invoice and its lines are committed (the server
    // counts the turn the numbering takes again inside).
    SeriesTurn turn(database, serie);
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // createInvoice and linkSales open transactions of their own inside this one. The rollback
        // below depends on their work still belonging to the outer transaction: with nothing
        // linked, the invoice just numbered must disappear as well and its number stay available.
        const qlonglong n = createInvoice(database, serie, dni, who);
        if (linkSales(database, serie, n, sales, payments) == 0) {
            transaction.rollback();
            QStringList numbers;
            for (qlonglong v : sales)
                numbers << QString::number(v);
            throw Refused(
                QString("La venta %1 ya está facturada: no le queda ninguna línea por facturar. / Sale %1 is "
                        "invoiced already: it has no line left to invoice.")
                    .arg(numbers.join(", ")));
        }
        transaction.commit();
        return n;
    });
}

// Frees the lines for another invoice, as linkSales takes lines with a null id_factura, and stores
// the totals of an invoice without lines. Payments are not touched here; cancelInvoice sees to
// those that belong to a sale.
void unlinkAll(QSqlDatabase database, const QString& serie, qlonglong number) {
    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        db::run(database,
                "update ventadir_comg set id_factura = null, serie = null where id_factura = ? and serie = ?",
                {number, serie});
        storeTotals(database, serie, number);
        transaction.commit();
    });
}

qlonglong changeSeries(QSqlDatabase database, const QString& serie, qlonglong number,
                       const QString& newSerie) {
    // Going on would give the invoice a new number in its own series.
    if (newSerie == serie) return number;
    // Always in the same order, so two workstations moving invoices both ways never wait on each other.
    SeriesTurn first(database, std::min(serie, newSerie)), second(database, std::max(serie, newSerie));
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // Numbered among every invoice of the series, whatever company wrote it: the key is the series and
        // number.
        const qlonglong n = insertNumbered(database, highestInvoice, {newSerie}, [&](qlonglong candidate) {
            // An update serves insertNumbered as well as an insert does, since moving the row onto
            // a taken key raises the same duplicate error. Invoice A7 moved to series B with a
            // highest of 12 becomes B13.
            db::run(database,
                    "update factura set serie = ?, id_factura = ? where serie = ? and id_factura = ?",
                    {newSerie, candidate, serie, number});
        });
        // Lines and payments know the invoice by its old series and number, so they follow in the
        // same transaction; committed apart, they could be left pointing to an invoice that is no
        // longer there.
        db::run(database,
                "update ventadir_comg set id_factura = ?, serie = ? where id_factura = ? and serie = ?",
                {n, newSerie, number, serie});
        db::run(database,
                "update pagoscobros set id_factura = ?, serie_fac = ? where id_factura = ? and serie_fac = ?",
                {n, newSerie, number, serie});
        storeTotals(database, newSerie, n);
        transaction.commit();
        return n;
    });
}

void cancelInvoice(QSqlDatabase database, const QString& serie, qlonglong number) {
    SeriesTurn turn(database, serie);
    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // Every later number of the series locked too: one numbered meanwhile either came
        // first and is seen here, or waits and takes this number when it is removed.
        const bool followed =
            db::scalar(database,
                       "select count(*) from factura where serie = ? and id_factura >= ? for update",
                       {serie, number})
                .toInt() > 1;
        // The count above includes the invoice itself, so 1 means it is the last. Cancelling 7
        // when 9 is the highest counts 3 and keeps the row; when 7 is the highest it counts 1, the
        // row is deleted and the next invoice is 7 again.
        unlinkAll(database, serie, number);
        // A payment that came from a sale goes back to being the sale's alone, and linkSales can
        // take it again with the next invoice.
        db::run(database,
                "update pagoscobros set id_factura = null, serie_fac = null "
                "where id_factura = ? and serie_fac = ? and id_venta > 0",
                {number, serie});
        if (followed)
            // Another invoice follows it: it keeps its number, with no lines and nothing to pay.
            db::run(database,
                    "update factura set cancelada = 'S', bi = 0, ci = 0, tf = 0, tp = 0 "
                    "where serie = ? and id_factura = ?",
                    {serie, number});
        else
            db::run(database, "delete from factura where serie = ? and id_factura = ?", {serie, number});
        transaction.commit();
    });
}

// A sale belongs to the invoice here when at least one of its lines does. Its customer is filled
// in where null or empty and otherwise kept.
void finishInvoice(QSqlDatabase database, const QString& serie, qlonglong number,
                   const QString& observaciones) {
    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        db::run(database, "update factura set observaciones = ? where serie = ? and id_factura = ?",
                {observaciones, serie, number});
        // Only this invoice's sales: a sale elsewhere keeps what its own screen gave it.
        db::run(database,
                "update ventadirecta v join factura f on f.serie = ? and f.id_factura = ? set v.dni = f.dni "
                "where (v.dni is null or v.dni = '') and v.id_venta in "
                "(select id_venta from ventadir_comg where id_factura = ? and serie = ?)",
                {serie, number, number, serie});
        storeTotals(database, serie, number);
        transaction.commit();
    });
}

namespace {

// The column each field is, from a fixed list.
QString columnOf(Field field) {
    // Column names cannot be bound as parameters, so setField joins them into the statement text;
    // taking them from this list keeps typed text out of it. A new Field needs its case here, or
    // the statement would name no column.
    switch (field) {
    case Field::Customer:
        return "dni";
    case Field::Remarks:
        return "observaciones";
    case Field::Paid:
        return "pagada";
    }
    return {};
}

void setField(QSqlDatabase database, documentguard::Document document, const QString& table,
              const QString& keyColumn, const QString& serie, qlonglong number, Field field,
              const QVariant& value) {
    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        if (const QString gone = documentguard::check(database, document, {serie, number}); !gone.isEmpty())
            throw Refused(gone);
        // Changing an invoice's customer does not reach its sales here; finishInvoice fills in
        // those without one.
        db::run(database,
                "update " + table + " set " + columnOf(field) + " = ? where serie = ? and " + keyColumn +
                    " = ?",
                {value, serie, number});
        // A ticket's sale names the same customer as the ticket.
        if (document == documentguard::Document::Ticket && field == Field::Customer)
            db::run(database, "update ventadirecta set dni = ? where id_tiquet = ? and serie = ?",
                    {value, number, serie});
        transaction.commit();
    });
}

} // namespace

void setInvoice(QSqlDatabase database, const QString& serie, qlonglong number, Field field,
                const QVariant& value) {
    setField(database, documentguard::Document::Invoice, "factura", "id_factura", serie, number, field,
             value);
}

void setTicket(QSqlDatabase database, const QString& serie, qlonglong idTiquet, Field field,
               const QVariant& value) {
    setField(database, documentguard::Document::Ticket, "tiquet", "id_tiquet", serie, idTiquet, field, value);
}

// Adds up the lines of the sales that carry this ticket and overwrites the stored total, which
// becomes 0 when there are no lines. The sum is rounded to cents before it is stored, so the value
// returned is the one written.
double recomputeTicketTotal(QSqlDatabase database, const QString& serie, qlonglong idTiquet) {
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        if (const QString gone =
                documentguard::check(database, documentguard::Document::Ticket, {serie, idTiquet});
            !gone.isEmpty())
            throw Refused(gone);
        // As the closing stored it: the sum of the lines as the ticket prints them.
        const double total = TFrmFunciones::Redondea(
            2, db::scalar(database,
                          QString("select %1 from ventadir_comg vc where vc.id_venta in (select id_venta "
                                  "from ventadirecta where id_tiquet = ? and serie = ?)")
                              .arg(salefigures::totalSql("vc")),
                          {idTiquet, serie})
                   .toDouble());
        db::run(database, "update tiquet set total = ? where id_tiquet = ? and serie = ?",
                {total, idTiquet, serie});
        transaction.commit();
        return total;
    });
}

// One transaction covers the whole list: an error on one sale leaves none of them closed by this
// call.
void closeSales(QSqlDatabase database, const QList<qlonglong>& sales) {
    db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        for (qlonglong v : sales)
            db::run(database, "update ventadirecta set cerrada = 'S' where id_venta = ?", {v});
        transaction.commit();
    });
}

Totals invoiceTotals(QSqlDatabase database, const QString& serie, qlonglong number) {
    return invoicefigures::invoiceTotals(database, serie, number);
}

double invoicePaid(QSqlDatabase database, const QString& serie, qlonglong number) {
    // Payments that linkSales took over with the sales count here too. Negative amounts lower the
    // sum, and an invoice without payments gives 0.
    return TFrmFunciones::Redondea(
        2,
        db::scalar(database,
                   "select coalesce(sum(importe), 0) from pagoscobros where id_factura = ? and serie_fac = ?",
                   {number, serie})
            .toDouble());
}

double markPaid(QSqlDatabase database, const QString& serie, qlonglong number, const QString& idModoPago,
                const QVariant& idApcajas, const QString& descripcion, const Who& who) {
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // The row lock makes two workstations take turns: the second waits here, then reads Y and
        // is refused, so the money is not entered twice.
        QSqlQuery q =
            db::run(database, "select pagada from factura where serie = ? and id_factura = ? for update",
                    {serie, number});
        if (!q.next())
            throw Refused(QString("La factura %1%2 ya no existe. / Invoice %1%2 does not exist.")
                              .arg(serie)
                              .arg(number));
        if (q.value(0).toString().trimmed() == "Y") throw Refused("Esta Factura ya está marcada como pagada");
        db::run(database,
                "update factura set pagada = 'Y', id_modo_pago = ?, id_apcajas = ? where serie = ? and "
                "id_factura = ?",
                {idModoPago, idApcajas, serie, number});
        // What earlier payments covered is in the till already.
        const double due = TFrmFunciones::Redondea(2, invoiceTotals(database, serie, number).tf -
                                                          invoicePaid(database, serie, number));
        // An invoice of 121.00 with 50.00 paid before enters 71.00; one paid in full is marked
        // with no row, and one paid above its total gets a negative row. due is worked out before
        // the row is written, because invoicePaid would count that row too.
        if (due != 0) {
            TFrmFunciones::LedgerRow row;
            row.tipo = "E";
            row.descripcion = descripcion;
            row.fecha = who.fecha;
            row.hora = who.hora;
            row.importe = due;
            row.idModoPago = idModoPago;
            row.documento = QString::number(number) + "-F";
            row.idCamarero = who.idCamarero;
            row.idCaja = who.idCaja;
            row.idApcajas = idApcajas;
            row.tipoDoc = "f";
            row.idFactura = number;
            row.serieFac = serie;
            TFrmFunciones::writeLedgerRow(database, row);
        }
        transaction.commit();
        return due;
    });
}

// Writes a new invoice in newSerie that undoes this one, with a sale of its own to carry the
// negated lines. For A7 annulled by R3, R3 stores anula_serie A and anula 7, and A7 stores
// anulada_serie R and anulada_por 3; the checks below read these columns.
qlonglong annulInvoice(QSqlDatabase database, const QString& serie, qlonglong number, const QString& newSerie,
                       const Who& who) {
    requireShopConnection(database);
    // This turn is for the series being numbered; the original is held by the row lock of the
    // query below.
    SeriesTurn turn(database, newSerie);
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        QSqlQuery q =
            db::run(database,
                    "select dni, anulada_serie, anulada_por, anula_serie, anula, cancelada from factura "
                    "where serie = ? and id_factura = ? for update",
                    {serie, number});
        if (!q.next())
            throw Refused(QString("La factura %1%2 ya no existe. / Invoice %1%2 does not exist.")
                              .arg(serie)
                              .arg(number));
        const QVariant dni = q.value(0);
        // Annulling an annulment would bill the original again and take its stock out once more.
        if (!q.value(4).isNull())
            throw Refused(
                QString("La factura %1%2 es la anulación de la factura %3%4 y no se puede anular. / "
                        "Invoice %1%2 annuls invoice %3%4 and cannot be annulled.")
                    .arg(serie)
                    .arg(number)
                    .arg(q.value(3).toString())
                    .arg(q.value(4).toLongLong()));
        // cancelInvoice has unlinked the lines of such an invoice, so there is nothing left on it
        // to negate.
        if (q.value(5).toString() == "S")
            throw Refused(QString("La factura %1%2 está cancelada y no se puede anular. / Invoice %1%2 is "
                                  "cancelled and cannot be annulled.")
                              .arg(serie)
                              .arg(number));
        if (!q.value(2).isNull())
            throw Refused(
                QString("La factura %1%2 ya está anulada por la factura %3%4. / Invoice %1%2 was annulled "
                        "by invoice %3%4 already.")
                    .arg(serie)
                    .arg(number)
                    .arg(q.value(1).toString())
                    .arg(q.value(2).toLongLong()));
        const qlonglong n = insertNumbered(database, highestInvoice, {newSerie}, [&](qlonglong candidate) {
            db::run(database,
                    "insert into factura (serie, id_factura, id_empresa, id_centro, id_entidad, "
                    "fecha_factura, hora, "
                    "dni, origen, anula_serie, anula) values (?, ?, ?, ?, ?, ?, ?, ?, 'T', ?, ?)",
                    {newSerie, candidate, who.idEmpresa, who.idCentro, orNull(who.idEntidad), who.fecha,
                     who.hora, dni, serie, number});
        });
        const qlonglong v = newSale(database, newSerie, who.idCamarero.toInt(), dni, {}, who);
        // An invoice can gather lines of several sales, hence the order by sale and line and the
        // renumbering in the copy.
        QSqlQuery lines = db::run(
            database,
            "select * from ventadir_comg where id_factura = ? and serie = ? order by id_venta, id_linea",
            {number, serie});
        copyNegated(database, lines, v, newSerie, n, true);
        // Its total follows from its negative lines, like any invoice's.
        storeTotals(database, newSerie, n);
        // tp copies the tf that storeTotals has just written, so the order of the two matters:
        // annulling 121.00 leaves -121.00 in both.
        db::run(database,
                "update factura set tp = tf, observaciones = null where serie = ? and id_factura = ?",
                {newSerie, n});
        db::run(database,
                "update factura set anulada_serie = ?, anulada_por = ? where serie = ? and id_factura = ?",
                {newSerie, n, serie, number});
        transaction.commit();
        return n;
    });
}

// Voids a ticket with a new one of the opposite total, but pays nothing: the new ticket is marked
// reembolso_pendiente and the money goes out later, between claimRefund and completeRefund.
TicketAnnulment annulTicket(QSqlDatabase database, const QString& serie, qlonglong idTiquet,
                            const QString& newSerie, const QVariant& idApcajas, const Who& who) {
    if (idApcajas.isNull() || idApcajas.toString().isEmpty())
        throw Refused(
            "El punto de venta está cerrado, no es posible realizar movimientos, abra el punto de venta");
    requireShopConnection(database);
    return db::writeTransaction(database, [&] {
        SqlTransaction transaction(database);
        // The row lock makes a second annulment wait and then see anulado_por. id_venta_anulacion
        // is filled on the tickets written here and so tells an annulment apart even where anula
        // names no original, which is why the message below has two forms.
        QSqlQuery q = db::run(database,
                              "select total, id_modo_pago, anulado_serie, anulado_por, id_venta_anulacion, "
                              "anula_serie, anula from tiquet where serie = ? and id_tiquet = ? for update",
                              {serie, idTiquet});
        if (!q.next())
            throw Refused(QString("El ticket %1%2 ya no existe. / Ticket %1%2 does not exist.")
                              .arg(serie)
                              .arg(idTiquet));
        const double total = q.value(0).toDouble();
        const QVariant modo = q.value(1);
        // Annulling an annulment would charge the refund back and take the stock out once more.
        if (!q.value(4).isNull())
            throw Refused(
                QString("El ticket %1%2 es una anulación%3 y no se puede anular. / Ticket %1%2 is an "
                        "annulment%4 and cannot be voided.")
                    .arg(serie)
                    .arg(idTiquet)
                    .arg(q.value(6).isNull() ? QString()
                                             : " del ticket " + q.value(5).toString() + q.value(6).toString(),
                         q.value(6).isNull()
                             ? QString()
                             : " of ticket " + q.value(5).toString() + q.value(6).toString()));
        if (!q.value(3).isNull())
            throw Refused(
                QString("El ticket %1%2 ya está anulado por el ticket %3%4. / Ticket %1%2 was voided by "
                        "ticket %3%4 already.")
                    .arg(serie)
                    .arg(idTiquet)
                    .arg(q.value(2).toString())
                    .arg(q.value(3).toLongLong()));
        QSqlQuery sale =
            db::run(database,
                    "select id_venta, id_camarero from ventadirecta where id_tiquet = ? and serie = ? "
                    "order by id_venta limit 1",
                    {idTiquet, serie});
        qlonglong oldSale = 0;
        QVariant camarero = 0;
        if (sale.next()) {
            oldSale = sale.value(0).toLongLong();
            camarero = sale.value(1);
        }
        TicketAnnulment a;
        a.serie = newSerie;
        a.refund = total;
        // Sale first, ticket second: the ticket stores the sale's number in id_venta_anulacion,
        // and the sale gets the ticket's number in the update that follows.
        a.idVenta = newSale(database, newSerie, camarero, {}, modo, who);
        // A ticket of 25.40 gets one with total -25.40, while a.refund stays 25.40, the amount to
        // hand back. fechasistema is the computer's date, fecha_tiquet the one given in who.
        a.idTiquet = insertNumbered(database, highestTicket, {newSerie}, [&](qlonglong t) {
            db::run(
                database,
                "insert into tiquet (serie, id_tiquet, id_empresa, id_centro, observaciones, fecha_tiquet, "
                "fechasistema, horatiquet, id_caja, id_modo_pago, id_apcajas, total, reembolso_pendiente, "
                "id_venta_anulacion, anula_serie, anula) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'S', ?, "
                "?, ?)",
                {newSerie, t, who.idEmpresa, who.idCentro, "- Ticket " + QString::number(idTiquet), who.fecha,
                 QDate::currentDate(), who.hora, who.idCaja > 0 ? QVariant(who.idCaja) : QVariant(), modo,
                 idApcajas, -total, a.idVenta, serie, idTiquet});
        });
        db::run(database, "update ventadirecta set id_tiquet = ? where id_venta = ?",
                {a.idTiquet, a.idVenta});
        QSqlQuery lines =
            db::run(database, "select * from ventadir_comg where id_venta = ? order by id_linea", {oldSale});
        // The negated lines are the ticket's own: they must not join the original's invoice.
        copyNegated(database, lines, a.idVenta, newSerie, QVariant(), false);
        db::run(database,
                "update tiquet set anulado_serie = ?, anulado_por = ? where serie = ? and id_tiquet = ?",
                {newSerie, a.idTiquet, serie, idTiquet});
        transaction.commit();
        return a;
    });
}

// Finds a refund that an annulment left unpaid. It takes no lock, so the answer can be out of date
// by the time it is used; claimRefund checks again. With none pending a default TicketAnnulment
// comes back.
TicketAnnulment pendingRefund(QSqlDatabase database, const QString& serie, qlonglong idTiquet) {
    TicketAnnulment a;
    QSqlQuery q = db::run(database,
                          "select id_venta_anulacion, total from tiquet where serie = ? and id_tiquet = ? "
                          "and reembolso_pendiente = 'S'",
                          {serie, idTiquet});
    if (q.next()) {
        a.serie = serie;
        a.idTiquet = idTiquet;
        a.idVenta = q.value(0).toLongLong();
        a.refund = -q.value(1).toDouble();
    }
    return a;
}

namespace {

// The server's lock on one ticket's refund, held by the connection that pays it.
QString refundLock(const QString& serie, qlonglong idTiquet) {
    return "vek_refund_" + serie + "_" + QString::number(idTiquet);
}

// Must run on the connection that took the lock, since the server does not let another one release
// it.
void releaseLock(QSqlDatabase database, const QString& serie, qlonglong idTiquet) {
    db::scalar(database, "select release_lock(?)", {refundLock(serie, idTiquet)});
}

} // namespace

// On success the lock outlives this function: the caller pays and then calls completeRefund, or
// releaseRefund when it gives up, on the same connection. Until then other workstations are
// refused at once, as the wait is 0 seconds.
TicketAnnulment claimRefund(QSqlDatabase database, const QString& serie, qlonglong idTiquet) {
    if (db::scalar(database, "select get_lock(?, 0)", {refundLock(serie, idTiquet)}).toInt() != 1)
        throw Refused(QString("El reembolso del ticket %1%2 se está pagando en otro puesto. / The refund of "
                              "ticket %1%2 is being paid at another workstation.")
                          .arg(serie)
                          .arg(idTiquet));
    try {
        return db::writeTransaction(database, [&] {
            SqlTransaction transaction(database);
            const QVariantList key{serie, idTiquet};
            // Checked with the lock held, because the refund may have been paid between finding it
            // pending and claiming it.
            const QString changed = documentguard::check(database, documentguard::Document::Refund, key,
                                                         documentguard::Expect::RefundPending);
            // Comparing with goneSentence tells a ticket that no longer exists from one whose
            // refund is no longer pending, which gets its own message.
            if (changed == documentguard::goneSentence(documentguard::Document::Refund, key))
                throw Refused(changed);
            if (!changed.isEmpty())
                throw Refused(QString("El reembolso del ticket %1%2 ya se pagó en otro puesto. / The refund "
                                      "of ticket %1%2 was paid at another workstation.")
                                  .arg(serie)
                                  .arg(idTiquet));
            QSqlQuery q = db::run(
                database, "select id_venta_anulacion, total from tiquet where serie = ? and id_tiquet = ?",
                key);
            q.next();
            TicketAnnulment a;
            a.serie = serie;
            a.idTiquet = idTiquet;
            a.idVenta = q.value(0).toLongLong();
            a.refund = -q.value(1).toDouble();
            transaction.commit();
            return a;
        });
    } catch (...) {
        // The caller has no claim to release when this throws, so the lock is let go here;
        // otherwise the refund would stay blocked until the connection closed.
        releaseLock(database, serie, idTiquet);
        throw;
    }
}

void releaseRefund(QSqlDatabase database, const TicketAnnulment& a) {
    // The ticket keeps its reembolso_pendiente, so the refund can be claimed again later.
    releaseLock(database, a.serie, a.idTiquet);
}

// Call it after the payment has been written to pagoscobros under a.idVenta: the rows are found by
// that sale and by having no ticket yet. They get the ticket's number and the pending mark goes in
// one transaction, so neither happens without the other.
void completeRefund(QSqlDatabase database, const TicketAnnulment& a) {
    try {
        db::writeTransaction(database, [&] {
            SqlTransaction transaction(database);
            const QString text = " Ticket " + a.serie + QString::number(a.idTiquet);
            // concat gives null as soon as one part is null, so a null descripcion is made a text
            // first; the row's text then ends in, for example, Ticket B12.
            db::run(database,
                    "update pagoscobros set id_tiquet = ?, serie_fac = ?, descripcion = "
                    "concat(coalesce(descripcion, ''), ?) where id_venta = ? and id_tiquet is null",
                    {a.idTiquet, a.serie, text, a.idVenta});
            db::run(database,
                    "update tiquet set reembolso_pendiente = null where serie = ? and id_tiquet = ?",
                    {a.serie, a.idTiquet});
            transaction.commit();
        });
    } catch (...) {
        releaseLock(database, a.serie, a.idTiquet);
        throw;
    }
    // Released after the commit, so the next claim already finds the pending mark gone.
    releaseLock(database, a.serie, a.idTiquet);
}

} // namespace invoicedocs
