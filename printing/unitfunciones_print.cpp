// Printed sale documents: the queries behind the ticket, the delivery note, the
// kitchen ticket and the invoice, handed to the report runner. The data-set names
// and the column names below are what the templates read.
#include "printing/unitfunciones_print.h"
#include "core/dialogs.h"
#include "core/invoicefigures.h"
#include "core/mainwindowstate.h"
#include "core/salefigures.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"

#include <QDir>
#include <QSet>
#include <memory>

namespace {

// Every column of the line, then of its article (the line's own columns win a
// shared name), then the computed amounts: the net after the discount and the amount
// as shown, to the cent, so the lines add up to the total the ticket prints.
QString linesSelect() {
    const QString net = salefigures::lineNetSql("vc");
    // Ends after the join with no where, so each caller appends its own where and order by; the
    // trailing blank keeps the two texts apart. The single arg call fills all markers in one pass,
    // so a percent sign inside the salefigures fragments is not taken for a marker.
    return QString(
               "select vc.*, cg.*, %1 as subtotal, %2 as totlinea, %2 - %1 as impuestos "
               "from ventadir_comg vc left join complementog cg on cg.id_complementog = vc.id_complementog "
               "and (cg.id_empresa = vc.id_empresa or vc.id_empresa = '') "
               "and (cg.id_centro = vc.id_centro or vc.id_centro = '') ")
        .arg(net, salefigures::lineAmountSql("vc"));
}

// One row per tax rate above 0 of the chosen lines: the tax on the net amount
// only, each sum rounded to cents after summing.
QString taxGroups(const QString& rateColumn, const QString& taxAlias, const QString& where) {
    const QString net = salefigures::lineNetSql("vc");
    // A null rate counts as 0 here, though the where below drops such lines anyway. The column
    // name is spliced into the SQL and cannot be bound, so pass fixed names.
    const QString withTax = QString("(%1 * (1 + ifnull(vc.%2,0)/100))").arg(net, rateColumn);
    // The cast comes before the rounding so that round works on an exact decimal, where half a
    // cent goes away from zero, and not on a floating-point sum.
    auto cents = [](const QString& e) { return "round(cast(sum(" + e + ") as decimal(30,6)), 2)"; };
    // Lines of one rate netting 10.00 at 21 give Total 12.10, tax 2.10 and baseimponible 10.00.
    // The caller's where text goes in once, so its question marks need their values bound once.
    return QString("select vc.%1, %2 as Total, %3 as %4, %5 as baseimponible from ventadir_comg vc "
                   "where %6 and vc.%1 > 0 group by vc.%1 order by vc.%1")
        .arg(rateColumn, cents(withTax), cents(withTax + " - " + net), taxAlias, cents(net), where);
}

// The queries of one document, freed when it is done.
struct Queries {
    // Held by pointer, so a data set stays at its address while later queries make the vector
    // grow; the raw pointers handed out below rely on that.
    std::vector<std::unique_ptr<Dataset>> all;
    // The pointer returned is borrowed: it dies with this Queries, so the report has to be run
    // while the Queries is still in scope.
    Dataset* open(const QString& name, const QString& connection, const QString& sql,
                  const QVariantList& params) {
        all.push_back(std::make_unique<Dataset>(name, connection));
        Dataset* d = all.back().get();
        TFrmFunciones::AbrirQuery(*d, sql, params);
        return d;
    }
    Dataset* shop(const QString& name, const QString& sql, const QVariantList& params = {}) {
        return open(name, TModHotel::connectionName, sql, params);
    }
    // The company row comes from a different connection than the sale's data, so it cannot be
    // joined into the shop queries.
    Dataset* company() { return open("empresa", Tmodzelta::connectionName, "select * from empresa", {}); }
};

// A sale whose employee or table row is missing still prints its header.
const QString headerSql = "select v.*, c.nombre as empleado, m.descripcion as mesa from ventadirecta v "
                          "left join camareros c on c.id_camarero = v.id_camarero "
                          "left join mesa m on m.num_mesa = v.num_mesa where v.id_venta = ?";

// The customer's key is fetched on its own and then bound in the cliente query. The false keeps Qt
// from opening a closed connection as a side effect.
QVariant saleDni(int idVenta) {
    return db::scalar(QSqlDatabase::database(TModHotel::connectionName, false),
                      "select dni from ventadirecta where id_venta = ?", {idVenta});
}

void runStatement(const QString& sql, const QVariantList& params) {
    db::run(QSqlDatabase::database(TModHotel::connectionName, false), sql, params);
}

// Ticket and delivery note share these queries and differ in the template key alone. The result is
// the report runner's; a failure to mark the sale as printed does not change it.
bool saleDocument(const QString& key, int idVenta, bool directo) {
    Queries q;
    Dataset* empresa = q.company();
    Dataset* header = q.shop("cabecera", headerSql, {idVenta});
    Dataset* cliente = q.shop("cliente", "select * from cliente where dni = ?", {saleDni(idVenta)});
    Dataset* lines =
        q.shop("lineas", linesSelect() + "where vc.id_venta = ? order by vc.id_linea", {idVenta});
    // Variations used by several lines come out once, since the lines serve just as a filter on
    // the ids.
    Dataset* variations =
        q.shop("variaciones",
               "select * from variaciones where id in "
               "(select variacion from ventadir_comg where id_venta = ? and variacion > 0) order by id",
               {idVenta});
    Dataset* vatGroups = q.shop("iva", taxGroups("avgiva", "iva", "vc.id_venta = ?"), {idVenta});
    Dataset* tax2Groups =
        q.shop("impuesto2", taxGroups("impuesto2", "impuesto", "vc.id_venta = ?"), {idVenta});
    // The change given back is shown as such below the payments (what was handed over
    // and the change), not as a negative payment among them.
    Dataset* payments =
        q.shop("pagos",
               "select p.fecha, p.hora, p.importe, m.modo_pago as modo from pagoscobros p "
               "left join modo_pago m on m.id_modo_pago = p.id_modo_pago "
               "where p.id_venta = ? and (p.importe >= 0 or (select ifnull(v.pagadocliente, 0) "
               "from ventadirecta v where v.id_venta = p.id_venta) <= 0) "
               "order by p.fecha, p.hora, p.id_pagoscobros",
               {idVenta});
    // The mark is set before the report runs and is not taken back if the report fails. A database
    // error here is shown and the document is still printed.
    try {
        runStatement("update ventadirecta set imppretiquet = 'S' where id_venta = ?", {idVenta});
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    // The position of each data set matters: the null keeps the third master slot, so that the
    // lines land in the first detail slot.
    return TFrmFunciones::LLamaReportsExt(key, directo, header, empresa, nullptr, lines, cliente, vatGroups,
                                          payments, tax2Groups, variations);
}

// The next kitchen turn, taken under a server lock so that two tills never hand
// out the same number. A sale keeps the turn it has.
void assignTurn(int idVenta) {
    QSqlDatabase shop = QSqlDatabase::database(TModHotel::connectionName, false);
    // Waits up to 10 seconds for the named lock; the server answers 1 when it was obtained.
    const QVariant got = db::scalar(shop, "select get_lock('vek_kitchen_turn', 10)");
    try {
        // The highest turn is read in a derived table because MySQL refuses a plain subquery on
        // the table being updated. With 41 as the highest turn the sale gets 42, and with no turns
        // at all it gets 1. A sale already holding 7 fails the where and keeps it.
        runStatement(
            "update ventadirecta v join (select ifnull(max(turno), 0) + 1 as siguiente from ventadirecta) t "
            "set v.turno = t.siguiente where v.id_venta = ? and ifnull(v.turno, 0) = 0",
            {idVenta});
    } catch (...) {
        // The lock belongs to the connection, which outlives this call, so it is given back before
        // the error goes on; otherwise other tills would wait for it.
        if (got.toInt() == 1) db::scalar(shop, "select release_lock('vek_kitchen_turn')");
        throw;
    }
    if (got.toInt() == 1) db::scalar(shop, "select release_lock('vek_kitchen_turn')");
}

} // namespace

// Says which printer the current kitchen ticket is for: printKitchenOrder sets it just before each
// report and clears it just after.
QString TFrmFunciones::impresoracocina;
std::function<bool(const TFrmFunciones::ReportRun&)> TFrmFunciones::reportRunner;

// With no runner installed each report call returns false, which callers treat like a failed
// print.
static bool runReport(const TFrmFunciones::ReportRun& run) {
    if (!TFrmFunciones::reportRunner) return false;
    return TFrmFunciones::reportRunner(run);
}

// The null between the masters and the details stands for the third master, so the first detail
// sits at index 3 here as in the longer calls. A runner can then find a data set by position
// whichever call was used.
bool TFrmFunciones::LLamaReports(const QString& clave, bool directo, Dataset* maestro1, Dataset* maestro2,
                                 Dataset* detalle1, Dataset* detalle2, Dataset* detalle3) {
    return runReport(
        {clave, directo, false, {}, {}, {maestro1, maestro2, nullptr, detalle1, detalle2, detalle3}});
}

// Prints like LLamaReports, with a third master and up to eight details. File name and folder stay
// empty, as they matter to the PDF calls.
bool TFrmFunciones::LLamaReportsExt(const QString& clave, bool directo, Dataset* maestro1, Dataset* maestro2,
                                    Dataset* maestro3, Dataset* detalle1, Dataset* detalle2,
                                    Dataset* detalle3, Dataset* detalle4, Dataset* detalle5,
                                    Dataset* detalle6, Dataset* detalle7, Dataset* detalle8) {
    return runReport({clave,
                      directo,
                      false,
                      {},
                      {},
                      {maestro1, maestro2, maestro3, detalle1, detalle2, detalle3, detalle4, detalle5,
                       detalle6, detalle7, detalle8}});
}

// The third value, true, asks for a file instead of paper, and direct printing is off. The third
// master slot is filled with null to keep the details in place.
bool TFrmFunciones::LLamaReportsPDF(const QString& clave, const QString& fichero, const QString& carpeta,
                                    Dataset* maestro1, Dataset* maestro2, Dataset* detalle1,
                                    Dataset* detalle2, Dataset* detalle3, Dataset* detalle4,
                                    Dataset* detalle5, Dataset* detalle6, Dataset* detalle7,
                                    Dataset* detalle8) {
    return runReport({clave,
                      false,
                      true,
                      fichero,
                      carpeta,
                      {maestro1, maestro2, nullptr, detalle1, detalle2, detalle3, detalle4, detalle5,
                       detalle6, detalle7, detalle8}});
}

// Same as LLamaReportsPDF, but the caller supplies the third master.
bool TFrmFunciones::LLamaReportsPDFEXT(const QString& clave, const QString& fichero, const QString& carpeta,
                                       Dataset* maestro1, Dataset* maestro2, Dataset* maestro3,
                                       Dataset* detalle1, Dataset* detalle2, Dataset* detalle3,
                                       Dataset* detalle4, Dataset* detalle5, Dataset* detalle6,
                                       Dataset* detalle7, Dataset* detalle8) {
    return runReport({clave,
                      false,
                      true,
                      fichero,
                      carpeta,
                      {maestro1, maestro2, maestro3, detalle1, detalle2, detalle3, detalle4, detalle5,
                       detalle6, detalle7, detalle8}});
}

bool TFrmFunciones::imprimeticket(int idVenta, bool directo) {
    return saleDocument("Tiquet", idVenta, directo);
}

bool TFrmFunciones::imprimealbaran(int idVenta, bool directo) {
    return saleDocument("Albaran", idVenta, directo);
}

// Runs three steps in order: time and turn, tickets, then marking what was sent. True means that
// no ticket was refused and the marking worked; if marking fails the result is false even though
// paper may have come out.
bool TFrmFunciones::imprimeticketcocina(int idVenta, bool directo) {
    try {
        // Comes before printing because the ticket's header query reads the time and turn written
        // here. If it fails, the message is shown and the order still goes to the kitchen.
        prepareKitchenOrder(idVenta);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    // Filled by printKitchenOrder with the lines of refused tickets, then used to leave those
    // lines unmarked so that the next call prints them again.
    QSet<int> unsent;
    const bool allPrinted = printKitchenOrder(idVenta, directo, unsent);
    try {
        markKitchenSent(idVenta, unsent);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    return allPrinted;
}

void TFrmFunciones::prepareKitchenOrder(int idVenta) {
    runStatement("update ventadirecta set hora = curtime() where id_venta = ?", {idVenta});
    assignTurn(idVenta);
}

// Prints one ticket per printer for the lines still pending. It changes nothing in the database,
// so calling it again before markKitchenSent prints the same lines again.
bool TFrmFunciones::printKitchenOrder(int idVenta, bool directo, QSet<int>& unsent) {
    Queries q;
    Dataset* header = q.shop("cabecera", headerSql, {idVenta});
    Dataset* cliente = q.shop("cliente", "select * from cliente where dni = ?", {saleDni(idVenta)});
    Dataset* courses = q.shop("bloques",
                              "select distinct bloque_cocina from ventadir_comg where id_venta = ? "
                              "order by bloque_cocina",
                              {idVenta});

    // A line is pending while its quantity exceeds what was already sent: 3 ordered with 1 sent
    // qualifies, 3 with 3 does not. The text needs the aliases vc and cg, and its one question
    // mark is the sale's id.
    const QString pending = "vc.id_venta = ? and vc.cantidad > ifnull(vc.cocina, 0) and cg.cocina = 'Y'";
    bool allPrinted = true;
    // An article can name two printers, so a line may appear on a ticket for each. An empty first
    // printer still gets a ticket, while an empty second one means there is no second copy.
    for (const char* column : {"impresora", "impresora2"}) {
        const QString printerOf = QString("ifnull(cg.%1, '')").arg(column);
        Dataset* printers =
            q.shop(QString("impresoras_%1").arg(column),
                   QString("select distinct %1 as impresora from ventadir_comg vc "
                           "join complementog cg on cg.id_complementog = vc.id_complementog "
                           "and (cg.id_empresa = vc.id_empresa or vc.id_empresa = '') "
                           "and (cg.id_centro = vc.id_centro or vc.id_centro = '') where %2%3")
                       .arg(printerOf, pending,
                            QString(column) == "impresora2" ? " and " + printerOf + " <> ''" : ""),
                   {idVenta});
        if (!printers->isOpen()) continue;
        for (printers->first(); !printers->eof(); printers->next()) {
            const QString printer = printers->text("impresora");
            // Must be set before the report call, because the printer is not among the arguments
            // of LLamaReports.
            impresoracocina = printer;
            // The sale's id is bound first and the printer second, following the order of the
            // question marks in the joined text.
            Dataset* lines =
                q.shop("lineas_cocina",
                       linesSelect() + "where " + pending + " and " + printerOf + " = ? order by vc.id_linea",
                       {idVenta, printer});
            const bool printed = LLamaReports("TiquetCocina", directo, header, courses, lines, cliente);
            impresoracocina.clear();
            if (!printed) {
                allPrinted = false;
                for (int r = 0; r < lines->recordCount(); ++r)
                    unsent.insert(lines->valueAt(r, "id_linea").toInt());
            }
        }
    }
    impresoracocina.clear();
    return allPrinted;
}

// Raises the sent quantity to the ordered one for the sale's lines, including those whose article
// does not go to the kitchen, except the ids in unsent. Lines already up to date are not touched.
void TFrmFunciones::markKitchenSent(int idVenta, const QSet<int>& unsent) {
    QString sql =
        "update ventadir_comg set cocina = cantidad where id_venta = ? and cantidad > ifnull(cocina, 0)";
    QVariantList params{idVenta};
    // The clause is added just when there are ids, as an empty "not in ()" is a syntax error. For
    // ids 12 and 15 it ends in "not in (?,?)", with the sale's id, 12 and 15 bound in that order.
    if (!unsent.isEmpty()) {
        QStringList marks;
        for (int line : unsent) {
            marks << "?";
            params << line;
        }
        sql += " and id_linea not in (" + marks.join(",") + ")";
    }
    runStatement(sql, params);
}

// Mode "i" prints; "p" and "m" write a PDF and differ in the folder used when none is given. Other
// modes return false before any query is opened.
bool TFrmFunciones::imprimefactura(int idFactura, const QString& serie, const QString& modo,
                                   const QString& carpeta) {
    if (modo != "i" && modo != "p" && modo != "m") return false;
    Queries q;
    // Shared by the invoice's queries, so each of them has to ask for the number first and the
    // series second.
    const QVariantList key{idFactura, serie};
    Dataset* empresa = q.company();
    Dataset* sales =
        q.shop("ventas",
               "select * from ventadirecta where id_venta in "
               "(select id_venta from ventadir_comg where id_factura = ? and serie = ?) order by id_venta",
               key);
    // The customer's columns are joined into the header row, so no separate cliente data set is
    // passed. The left join keeps the invoice printable when its customer row is gone.
    Dataset* header = q.shop("factura",
                             "select f.*, c.* from factura f left join cliente c on c.dni = f.dni "
                             "where f.id_factura = ? and f.serie = ?",
                             key);
    Dataset* lines = q.shop(
        "lineas",
        linesSelect() + "where vc.id_factura = ? and vc.serie = ? order by vc.id_venta, vc.id_linea", key);
    // The tax rows the invoice's stored totals are made of, so the page adds up.
    const QString where = "vc.id_factura = ? and vc.serie = ?";
    Dataset* vatGroups = q.shop("iva", invoicefigures::vatRowsSql(where), key);
    Dataset* tax2Groups = q.shop("impuesto2", invoicefigures::secondTaxRowsSql(where), key);
    // Unlike on the ticket, negative payments are listed here too.
    Dataset* payments = q.shop("pagos",
                               "select p.fecha, p.hora, p.importe, m.modo_pago as modo from pagoscobros p "
                               "left join modo_pago m on m.id_modo_pago = p.id_modo_pago "
                               "where p.id_factura = ? and p.serie_fac = ? order by p.fecha, p.hora",
                               key);
    // Both branches must pass the data sets in the same slots, as they feed the same template; the
    // explicit null here matches the one LLamaReportsPDF adds itself.
    if (modo == "i")
        return LLamaReportsExt("Factura", false, header, empresa, nullptr, lines, vatGroups, sales, payments,
                               tax2Groups);
    // Series "A" and number 123 give the name "A-123"; the series is part of it because invoices
    // are identified by both.
    const QString name = serie + "-" + QString::number(idFactura);
    // A copy to be mailed goes to a folder only this user reads, never beside the program.
    const QString folder =
        modo != "p" && carpeta.isEmpty() ? MainWindowState::privateFolder("facturas") : carpeta;
    return LLamaReportsPDF("Factura", name, folder, header, empresa, lines, vatGroups, sales, payments,
                           tax2Groups);
}
