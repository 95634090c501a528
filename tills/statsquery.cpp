#include "tills/statsquery.h"

#include "core/unitfunciones_sql.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace stats {

// The brackets keep an "or" inside its own condition: without them "a or b and c" would be read as
// "a or (b and c)". The values must match the condition's "?" in number and order.
void QueryBuilder::where(const QString& condition, const QVariantList& values) {
    conditions_ << "(" + condition + ")";
    values_ << values;
}

// "1=1" lets callers write "where " or "... and " in front without checking for an empty builder.
QString QueryBuilder::sql() const {
    return conditions_.isEmpty() ? QStringLiteral("1=1") : conditions_.join(" and ");
}

// Both lists grow at the end, so the other builder's text must also stand after this one's in the
// statement.
void QueryBuilder::add(const QueryBuilder& other) {
    conditions_ << other.conditions_;
    values_ << other.values_;
}

namespace {

// The amounts of a line, as the shop reads them: net of discount, with taxes, cost.
const QString price = "ifnull(vc.precio,0)";
// A null counts as 0 here. Without ifnull the whole amount would be null and sum() would leave the
// line out.
const QString vat = "ifnull(vc.avgiva,0)";
const QString tax2 = "ifnull(vc.impuesto2,0)";
const QString disc = "ifnull(vc.descuento,0)";
// The discount is a percentage: 2 units at 10 with 10 off give 20 - 2 = 18. These constants are
// initialised in the order written, so price and disc must stay above.
const QString net = QString("(vc.cantidad*%1 - vc.cantidad*%1*(%2/100))").arg(price, disc);
// Both taxes are percentages of the price, and the discount then applies to the taxed amount: 2
// units at 10 with 21 of avgiva, no second tax and 10 of discount give 24.20 - 2.42 = 21.78.
const QString gross =
    QString("(vc.cantidad*(%1 + %1*%2/100 + %1*%3/100) - vc.cantidad*(%1 + %1*%2/100 + %1*%3/100)*%4/100)")
        .arg(price, vat, tax2, disc);
const QString cost = "(vc.cantidad*ifnull(vc.precio_compra,0))";

// The three sums every amount of a group is made of: each line's figures are summed
// once, and the amounts are worked out from the sums.
const QString lineSums = QString("sum(%1) as g, sum(%2) as n, sum(%3) as c").arg(gross, net, cost);

// A group's amounts from its sums in x (or from the sums of several rows of x, when
// groups are gathered again), each rounded to cents after summing, as the till's are.
QString amounts(const Options& o, bool regroup = false) {
    auto sum = [regroup](const char* column) {
        return regroup ? QString("sum(x.%1)").arg(column) : QString("x.%1").arg(column);
    };
    return QString("round(%1,2) as Total, round(%1 - %2,2) as Impuestos, round(%2,2) as SubTotal, "
                   "round(%3,2) as SubTotalCoste, round(round(%4,2) - round(%3,2),2) as Beneficio")
        .arg(sum("g"), sum("n"), sum("c"), sum(o.beneficioTotal ? "g" : "n"));
}

// The held Z is kept by its sales: a closed sale's lines are all in one Z, and the lines
// still free in those sales are the Z's.
QString zsalesJoin() {
    return " join zsales zs on zs.id_venta = vc.id_venta";
}
const QString freeLine = "(vc.z = 0 or vc.z is null)";

// A z of 0 counts too: it asks for the lines in no Z, while -1 asks for nothing.
bool zMode(const Filters& f) {
    return f.captured || f.z >= 0;
}

// The lines table with the held Z lines when a new Z is being printed.
QString linesFrom(const Filters& f, const QString& table = "ventadir_comg") {
    if (table != "ventadir_comg") return table + " vc";
    if (f.captured) return table + " vc" + zsalesJoin();
    // The lines of the next Z are found from their key, not from every closed sale's lines.
    return table + " vc" + (f.z == 0 ? " force index (ventadir_comg_z)" : "");
}

bool datesGiven(const Filters& f) {
    return f.useDates && f.desde.isValid() && f.hasta.isValid();
}

void dateConditions(QueryBuilder& b, const Filters& f, const QString& date, const QString& hour) {
    if (!datesGiven(f)) return;
    if (f.vincular) {
        b.where(QString("%1 between ? and ? and (%1 > ? or %2 >= ?) and (%1 < ? or %2 <= ?)").arg(date, hour),
                {f.desde, f.hasta, f.desde, f.horaDesde, f.hasta, f.horaHasta});
    } else {
        b.where(QString("%1 between ? and ?").arg(date), {f.desde, f.hasta});
        b.where(QString("%1 between ? and ?").arg(hour), {f.horaDesde, f.horaHasta});
    }
}

// Conditions on the sale header (ventadirecta v).
QueryBuilder saleConditions(const Filters& f, bool withState = true) {
    QueryBuilder b;
    if (withState) b.where("v.cerrada = ?", {f.estado});
    if (!f.caja.isEmpty())
        b.where("v.id_caja in (select c.id_caja from cajas c where c.nombre = ?)", {f.caja});
    if (!f.empleado.isEmpty())
        b.where("v.id_camarero in (select ca.id_camarero from camareros ca where ca.nombre = ?)",
                {f.empleado});
    // The customer's texts gather in one subquery, so a single customer row must meet them all.
    QueryBuilder customer;
    const struct {
        QString column, text;
    } boxes[] = {{"cl.dni", f.documento},
                 {"cl.nombre", f.nombre},
                 {"cl.apellidos", f.apellidos},
                 {"cl.apellido2", f.apellido2}};
    for (const auto& box : boxes)
        if (!box.text.isEmpty())
            customer.where(box.column + " like ?", {TFrmFunciones::likeContaining(box.text)});
    // Without this check the subquery would run even with no customer text, and sales without a
    // customer would be lost.
    if (!customer.isEmpty())
        b.where("v.dni in (select cl.dni from cliente cl where " + customer.sql() + ")", customer.values());
    dateConditions(b, f, "v.fecha_venta", "v.hora");
    return b;
}

QString zCondition(const Filters& f, QVariantList& values) {
    if (f.captured || f.z == 0) return freeLine;
    if (f.z < 0) return {};
    values << f.z;
    return "vc.z = ?";
}

// The line's article made by the manufacturer, and sold by the supplier, chosen.
QueryBuilder makerAndSupplierConditions(const Filters& f) {
    QueryBuilder b;
    if (!f.fabricante.isEmpty())
        b.where(
            "vc.id_complementog in (select c.id_complementog from complementog c join fabricante f on f.id "
            "= c.id_fabricante where f.nombre = ?)",
            {f.fabricante});
    if (!f.proveedor.isEmpty())
        b.where("vc.id_complementog in (select pp.id_complementog from pproveedor pp join proveedor pr on "
                "pr.id_proveedor = pp.id_proveedor where pr.razon_social = ?)",
                {f.proveedor});
    return b;
}

// Conditions on the line (ventadir_comg vc), which may read its sale v.
QueryBuilder lineConditions(const Filters& f, bool makerAndSupplier = true) {
    QueryBuilder b;
    if (!f.serie.isEmpty()) b.where("v.serie = ? or vc.serie = ?", {f.serie, f.serie});
    if (!f.almacen.isEmpty())
        b.where("vc.id_almacen in (select a.id_almacen from almacen a where a.nom_almacen = ?)", {f.almacen});
    if (makerAndSupplier) b.add(makerAndSupplierConditions(f));
    if (!f.categoria.isEmpty())
        b.where("vc.id_tipo_comg in (select t.id_tipo_comg from tipo_comg t where t.tipo_comg = ?) or "
                "vc.id_complementog in (select tc.id_complementog from tipo_comg_comg tc join tipo_comg t on "
                "t.id_tipo_comg = tc.id_tipo_comg where t.tipo_comg = ?)",
                {f.categoria, f.categoria});
    if (!f.producto.isEmpty())
        b.where("vc.id_complementog in (select c.id_complementog from complementog c where c.complementog "
                "like ?)",
                {TFrmFunciones::likeContaining(f.producto)});
    QVariantList zValues;
    const QString z = zCondition(f, zValues);
    if (!z.isEmpty()) b.where(z, zValues);
    return b;
}

// Every condition of a line statement.
QueryBuilder allConditions(const Filters& f, bool makerAndSupplier = true) {
    QueryBuilder b = saleConditions(f);
    b.add(lineConditions(f, makerAndSupplier));
    return b;
}

// The sales a statistic reads: over a span of days, through the key of their state and
// day (which holds the columns the pages group sales by), so a month reads that
// month's sales however many years the shop holds (left to itself the server may read
// every sale of the state, for a smaller estimate).
QString salesTable(const Filters& f) {
    return datesGiven(f) ? "ventadirecta v force index (ventadirecta_estadisticas)" : "ventadirecta v";
}

// " from ... where ..." of the lines a statistic sums, with their sales, and its values.
struct Source {
    QString from;
    QVariantList values;
};

Source lineSource(const Filters& f, const QueryBuilder& extra = {}, const QString& joins = {},
                  bool makerAndSupplier = true) {
    QueryBuilder b = allConditions(f, makerAndSupplier);
    b.add(extra);
    return {" from " + linesFrom(f) + " join " + salesTable(f) + " on v.id_venta = vc.id_venta" + joins +
                " where " + b.sql(),
            b.values()};
}

// A page of groups. The lines are summed per group first, reading only the lines'
// figures; what a group's row shows besides (names, counts of other tables) is then
// looked up once per group, not once per line.
struct Grouping {
    QString keys{};             // the group's columns (and counts of its own) over the lines
    QString groupBy{};          // the lines' group
    QString select{};           // the row shown, from the group's columns in x (amounts follow)
    QString order{};            // of the rows shown
    QueryBuilder extra{};       // the page's own conditions on the lines
    QString joins{};            // tables the keys or conditions read beside the lines and sales
    QString after{};            // tables the row shown reads, joined to x
    QString tail{};             // columns shown after the amounts
    QVariantList values{};      // of the "?" in select and tail, in their order
    QVariantList afterValues{}; // of the "?" in after
    // A row that counts its sales: the column's name, the group's column over the sales
    // and its name in x. Over a span of days the sales are counted once each from the
    // sales themselves (those with a line of the page), read through their day's key,
    // rather than as distinct sales over every line; a Z's lines count their own.
    QString salesName{};
    QString salesKey{};
    QString keyName{};
};

Query grouped(const Grouping& g, const Filters& f, const Options& o) {
    const Source s = lineSource(f, g.extra, g.joins);
    QString keys = g.keys, select = g.select, sales;
    QVariantList salesValues;
    if (!g.salesName.isEmpty() && datesGiven(f)) {
        QueryBuilder b = saleConditions(f);
        b.add(g.extra);
        const QueryBuilder lines = lineConditions(f);
        b.where("exists (select 1 from " + linesFrom(f) + " where vc.id_venta = v.id_venta" +
                    (lines.isEmpty() ? QString() : " and " + lines.sql()) + ")",
                lines.values());
        sales = " left join (select " + g.salesKey + " as clave, count(*) as ventas from " + salesTable(f) +
                g.joins + " where " + b.sql() + " group by clave) sv on sv.clave <=> x." + g.keyName;
        salesValues = b.values();
        select += ", ifnull(sv.ventas,0) as " + g.salesName;
    } else if (!g.salesName.isEmpty()) {
        keys += ", count(distinct v.id_venta) as ventas";
        select += ", x.ventas as " + g.salesName;
    }
    return {"select " + select + ", " + amounts(o) + g.tail + " from (select " + keys + ", " + lineSums +
                s.from + " group by " + g.groupBy + ") x" + sales + g.after + " " + g.order,
            g.values + s.values + salesValues + g.afterValues};
}

// One column of the group's article (the first row of that id); `t` names the grouped rows.
QString article(const QString& column, const QString& t = "x") {
    return "(select c." + column + " from complementog c where c.id_complementog = " + t +
           ".id_complementog order by c.id_empresa, c.id_centro limit 1)";
}

QString familyName(const QString& t = "x") {
    return "(select t.tipo_comg from tipo_comg t where t.id_tipo_comg = " + t + ".id_tipo_comg)";
}

// For a sale on 5 March 2024 at 18:40 the cases give 2024, '2024-03', '2024-03-05' and 18. The
// default is a constant, so all the sales fall into one group.
QString dateGroup(int grupo) {
    switch (grupo) {
    case 1:
        return "year(v.fecha_venta)";
    case 2:
        return "date_format(v.fecha_venta, '%Y-%m')";
    case 3:
        return "date_format(v.fecha_venta, '%Y-%m-%d')";
    case 4:
        return "hour(v.hora)";
    default:
        return "'Totales'";
    }
}

// `what` of the variation in `column` with its size and colour (none for a variation
// whose size or colour is gone).
QString sizeAndColour(const QString& what, const QString& column) {
    return "(select " + what +
           " from variaciones va join tallas ta on ta.id_talla = va.id_talla join colores co on "
           "co.id_color = va.id_color where va.id = " +
           column + ")";
}

Query productsQuery(const Filters& f, const Options& o, bool rotation) {
    const bool perVariation = o.desglosar && !rotation;
    Grouping g;
    g.keys = "vc.id_tipo_comg, vc.id_complementog, sum(vc.cantidad) as q" +
             QString(rotation ? ", count(*) as lineas" : "");
    g.groupBy = "vc.id_tipo_comg, vc.id_complementog";
    if (perVariation) {
        g.keys += ", vc.variacion";
        g.groupBy += ", vc.variacion";
        g.extra.where("exists " + sizeAndColour("1", "vc.variacion"));
    }
    // An article no longer in the catalogue shows the name its lines were sold with: read
    // from its own lines through their article key, only for such a group.
    QueryBuilder same = allConditions(f);
    same.add(g.extra);
    const QString soldAs = "(select max(vc.complementog) from " + linesFrom(f) +
                           " straight_join ventadirecta v on v.id_venta = vc.id_venta where "
                           "vc.id_complementog = x.id_complementog "
                           "and vc.id_tipo_comg = x.id_tipo_comg" +
                           (perVariation ? " and vc.variacion <=> x.variacion" : QString()) + " and " +
                           same.sql() + ")";
    const QString variation =
        perVariation ? sizeAndColour("concat(ta.nombre, '-', co.nombre)", "x.variacion") : "''";
    g.select = "x.id_tipo_comg, " + familyName() + " as Categoria, x.id_complementog, " +
               article("idinterno") + " as adicional, " + article("codbarras") + " as codbarras, coalesce(" +
               article("complementog") + ", " + soldAs + ") as complementog, " + variation +
               " as desc_variacion, round(x.q,3) as Ventas";
    g.values = same.values();
    if (rotation) {
        // The goods received of the days, summed per article in one reading of the notes
        // through their date's key, joined to the groups.
        g.tail = ", round(x.n / x.lineas,2) as preciomedioventa, nt.compras, nt.preciomediocompra, (select "
                 "round(sum(s.cantidad),2) from almacen_complementg s where s.id_complementog = "
                 "x.id_complementog) as stock, nt.proveedores";
        g.after =
            " left join (select ac.id_complementog, round(sum(ac.cantidad),3) as compras, "
            "round(avg(ac.precio),2) as preciomediocompra, group_concat(distinct concat('-', "
            "pr.razon_social, ' ') separator '') as proveedores from albaran a join alb_comg ac on "
            "ac.id_albaran = a.id_albaran and ac.id_proveedor = a.id_proveedor left join proveedor pr on "
            "pr.id_proveedor = a.id_proveedor where a.fecha_albaran between ? and ? group by "
            "ac.id_complementog) nt on nt.id_complementog = x.id_complementog";
        g.afterValues = {f.desde, f.hasta};
    }
    // Whether an article's stock is kept is the article's: its groups are kept or left
    // whole, each looked up by its article's key (not by reading every article).
    if (rotation)
        g.after += " where (select count(*) from complementog c where c.id_complementog = x.id_complementog "
                   "and c.inventario = 'S') > 0";
    g.order = "order by codbarras desc";
    return grouped(g, f, o);
}

// The VAT rows and the second-tax rows from one reading of the lines: the lines are
// summed per VAT rate, second-tax rate and whether they pass the manufacturer and
// supplier filters, which only the second-tax rows heed; each kind of row then gathers
// those sums by its own rate.
Query taxesQuery(const Filters& f) {
    const QueryBuilder makerSupplier = makerAndSupplierConditions(f);
    const Source s = lineSource(f, {}, {}, false);
    const QString rate = "if(k.orden = 1, x.tasa, x.tasa2)";
    return {
        QString("select k.orden, %1 as Impuesto, round(sum(x.n),2) as SubTotal, round(sum(x.n*%1/100),2) "
                "as Impuestos, round(sum(x.n + x.n*%1/100),2) as Total from (select %2 as tasa, %3 as "
                "tasa2, %4 as todas, sum(%5) as n")
                .arg(rate, vat, tax2, makerSupplier.isEmpty() ? "1" : makerSupplier.sql(), net) +
            s.from +
            " group by tasa, tasa2, todas) x join (select 1 as orden union all select 2) k on k.orden = 1 "
            "or (x.todas and x.tasa2 > 0) group by k.orden, Impuesto order by k.orden, Impuesto",
        makerSupplier.values() + s.values};
}

Query paymentsQuery(const Filters& f) {
    const QString select = "select m.modo_pago as pago, round(sum(p.importe),2) as Total ";
    const QString tail = " group by m.modo_pago order by Total desc";
    if (!zMode(f)) {
        QueryBuilder b;
        b.where("ifnull(p.id_tiquet,0) <> 0 or ifnull(p.id_factura,0) <> 0");
        dateConditions(b, f, "p.fecha", "p.hora");
        return {select + "from pagoscobros p join modo_pago m on m.id_modo_pago = p.id_modo_pago where " +
                    b.sql() + tail,
                b.values()};
    }
    // Each payment belongs to one Z (see capturing): the one it is stamped with, or, for the
    // Z being printed, those held for it.
    const QString from = select + "from pagoscobros p join modo_pago m on m.id_modo_pago = p.id_modo_pago ";
    if (f.captured) return {from + "join zpayments zp on zp.id = p.id_pagoscobros" + tail, {}};
    if (f.z > 0) return {from + "where p.z = ?" + tail, {f.z}};
    return {from + "where p.z = 0 and (ifnull(p.id_tiquet,0) <> 0 or ifnull(p.id_factura,0) <> 0)" + tail,
            {}};
}

QString logColumns() {
    return QString(
               "select vc.id_venta, vc.id_linea, vc.complementog as producto, vc.cantidad, vc.precio, %1 as "
               "impuesto, vc.descuento, v.fecha_venta as fecha, v.hora, vc.observaciones, round(%2,2) as "
               "Total, round(%2 - %3,2) as Impuestos, round(%3,2) as SubTotal, round(%4,2) as SubTotalCoste, "
               "v.dni, if(vc.id_factura is null, '', concat(ifnull(vc.serie,''), vc.id_factura)) as factura, "
               "if(v.id_tiquet is null, '', concat(v.serie, v.id_tiquet)) as ticket, if(ifnull(v.dni,'') = "
               "'', '', concat(ifnull(cl.nombre,''), ' ', ifnull(cl.apellidos,''), ' ', "
               "ifnull(cl.apellido2,''))) as cliente")
        .arg(vat, gross, net, cost);
}

// The deleted lines of the Z being printed are those in no Z yet.
Filters logFilters(const Filters& f, const Options& o) {
    Filters lf = f;
    if (o.lineasEliminadas && lf.captured) {
        lf.captured = false;
        lf.z = 0;
    }
    return lf;
}

Query logQuery(const Filters& f, const Options& o) {
    const QString table = o.lineasEliminadas ? "lineaseliminadas" : "ventadir_comg";
    const Filters lf = logFilters(f, o);
    QueryBuilder b = allConditions(lf);
    return {
        logColumns() + " from " + linesFrom(lf, table) +
            " join ventadirecta v on v.id_venta = vc.id_venta left join cliente cl on cl.dni = v.dni where " +
            b.sql() + " order by vc.id_venta, vc.id_linea",
        b.values()};
}

Query dinersQuery(const Filters& f, const Options& o) {
    QueryBuilder b = saleConditions(f);
    const QueryBuilder lines = lineConditions(f);
    if (!lines.isEmpty() || f.captured)
        b.where("exists (select 1 from " + linesFrom(f) + " where vc.id_venta = v.id_venta and " +
                    lines.sql() + ")",
                lines.values());
    const QString g = dateGroup(o.comensales);
    return {"select " + g + " as grupo, sum(ifnull(v.comensales,0)) as comensales from " + salesTable(f) +
                " where " + b.sql() + " group by grupo order by min(v.fecha_venta), min(v.hora)",
            b.values()};
}

// The sums a held Z is read from: zsales holds each sale's, zitems those of each family,
// article, variation and pair of rates. Both are made in one pass each over the lines,
// so the printed pages read a few thousand rows, however long since the last Z.
const QString heldLineSums =
    QString("sum(%1) as gross, sum(%2) as net, sum(%1 - %2) as taxes, sum(%3) as cost").arg(gross, net, cost);

// The amounts of a page read from those sums, as amounts() reads them from the lines.
QString heldAmounts(const QString& t, const Options& o) {
    return QString(
               "round(sum(%1.gross),2) as Total, round(sum(%1.taxes),2) as Impuestos, round(sum(%1.net),2) "
               "as SubTotal, round(sum(%1.cost),2) as SubTotalCoste, round(round(sum(%1.%2),2) - "
               "round(sum(%1.cost),2),2) as Beneficio")
        .arg(t, o.beneficioTotal ? "gross" : "net");
}

// An article no longer in the catalogue shows the name its lines were sold with: read from
// the held lines through their article key, only for such a group.
QString heldSoldAs(bool perVariation) {
    return "(select max(vc.complementog) from ventadir_comg vc" + zsalesJoin() +
           " where vc.id_complementog = x.id_complementog and vc.id_tipo_comg = x.id_tipo_comg" +
           (perVariation ? " and vc.variacion <=> x.variacion" : QString()) + " and " + freeLine + ")";
}

Query heldQuery(Tab tab, const Options& o) {
    const QString saleOrder = "order by min(v.fecha_venta), min(v.hora)";
    switch (tab) {
    case Totales:
        return {"select " + dateGroup(o.grupo) + " as grupo, count(*) as ventas, " + heldAmounts("v", o) +
                    " from zsales v group by grupo " +
                    (o.grupo == 4 ? QString("order by min(hour(v.hora))") : saleOrder),
                {}};
    case Categorias:
        return {"select x.id_tipo_comg, " + familyName() +
                    " as Categoria, round(sum(x.cantidad),3) as Ventas, " + heldAmounts("x", o) +
                    " from zitems x group by x.id_tipo_comg order by Total desc",
                {}};
    case Productos: {
        const bool sizes = o.desglosar;
        const QString variation =
            sizes ? sizeAndColour("concat(ta.nombre, '-', co.nombre)", "x.variacion") : "''";
        return {"select x.id_tipo_comg, " + familyName() + " as Categoria, x.id_complementog, " +
                    article("idinterno") + " as adicional, " + article("codbarras") +
                    " as codbarras, coalesce(" + article("complementog") + ", " + heldSoldAs(sizes) +
                    ") as complementog, " + variation +
                    " as desc_variacion, round(sum(x.cantidad),3) as Ventas, " + heldAmounts("x", o) +
                    " from zitems x" +
                    (sizes ? " where exists " + sizeAndColour("1", "x.variacion") : QString()) +
                    " group by x.id_tipo_comg, x.id_complementog" + (sizes ? ", x.variacion" : "") +
                    " order by codbarras desc",
                {}};
    }
    case Empleados:
        return {
            "select ca.nombre as Empleado, " + heldAmounts("v", o) +
                " from zsales v left join camareros ca on ca.id_camarero = v.id_camarero group by ca.nombre "
                "order by Total desc",
            {}};
    case Impuestos:
        return {
            "select 1 as orden, x.vat as Impuesto, round(sum(x.net),2) as SubTotal, "
            "round(sum(x.vatamount),2) "
            "as Impuestos, round(sum(x.net + x.vatamount),2) as Total from zitems x group by x.vat union "
            "all select 2 "
            "as orden, x.tax2 as Impuesto, round(sum(x.net),2) as SubTotal, round(sum(x.tax2amount),2) as "
            "Impuestos, round(sum(x.net + x.tax2amount),2) as Total from zitems x where x.tax2 > 0 group "
            "by x.tax2 "
            "order by orden, Impuesto",
            {}};
    case Mesas:
        return {"select v.num_mesa as IdMesa, (select m.descripcion from mesa m where m.num_mesa = "
                "v.num_mesa) as "
                "Mesa, count(*) as ventas, " +
                    heldAmounts("v", o) + " from zsales v group by v.num_mesa order by ventas desc",
                {}};
    default:
        return {};
    }
}

bool readFromHeldSums(Tab tab) {
    return tab == Totales || tab == Categorias || tab == Productos || tab == Empleados || tab == Impuestos ||
           tab == Mesas;
}

} // namespace

Query tabQuery(Tab tab, const Filters& f, const Options& o) {
    // A held Z has no other filter: its pages are read from its sums.
    if (f.captured && readFromHeldSums(tab)) return heldQuery(tab, o);
    switch (tab) {
    case Totales:
        return grouped(
            {.keys = dateGroup(o.grupo) + " as grupo, min(v.fecha_venta) as primerdia, min(" +
                     QString(o.grupo == 4 ? "hour(v.hora)" : "v.hora") + ") as primerahora",
             .groupBy = "grupo",
             .select = "x.grupo",
             .order = o.grupo == 4 ? "order by x.primerahora" : "order by x.primerdia, x.primerahora",
             .salesName = "ventas",
             .salesKey = dateGroup(o.grupo),
             .keyName = "grupo"},
            f, o);
    case Categorias:
        return grouped({.keys = "vc.id_tipo_comg, sum(vc.cantidad) as q",
                        .groupBy = "vc.id_tipo_comg",
                        .select = "x.id_tipo_comg, " + familyName() + " as Categoria, round(x.q,3) as Ventas",
                        .order = "order by Total desc"},
                       f, o);
    case Productos:
        return productsQuery(f, o, false);
    case Empleados:
        return grouped({.keys = "ca.nombre as Empleado",
                        .groupBy = "ca.nombre",
                        .select = "x.Empleado",
                        .order = "order by Total desc",
                        .joins = " left join camareros ca on ca.id_camarero = v.id_camarero"},
                       f, o);
    case Impuestos:
        return taxesQuery(f);
    case Mesas:
        return grouped({.keys = "v.num_mesa as IdMesa",
                        .groupBy = "v.num_mesa",
                        .select =
                            "x.IdMesa, (select m.descripcion from mesa m where m.num_mesa = x.IdMesa) as "
                            "Mesa",
                        .order = "order by ventas desc",
                        .salesName = "ventas",
                        .salesKey = "v.num_mesa",
                        .keyName = "IdMesa"},
                       f, o);
    case Pagos:
        return paymentsQuery(f);
    case Log:
        return logQuery(f, o);
    case Clientes: {
        QueryBuilder withCustomer;
        withCustomer.where("ifnull(v.dni,'') <> ''");
        return grouped({.keys = "v.dni as id",
                        .groupBy = "v.dni",
                        .select = "x.id, concat_ws(', ', cl.nombre, cl.apellidos, cl.apellido2) as nombre",
                        .order = "order by Ventas desc",
                        .extra = withCustomer,
                        .after = " left join cliente cl on cl.dni = x.id",
                        .salesName = "Ventas",
                        .salesKey = "v.dni",
                        .keyName = "id"},
                       f, o);
    }
    case Lugares:
        return grouped({.keys = QString(o.lugares == 1   ? "cl.provincia"
                                        : o.lugares == 2 ? "cl.poblacion"
                                                         : "cl.pais") +
                                " as grupo",
                        .groupBy = "grupo",
                        .select = "x.grupo",
                        .order = "order by Total asc",
                        .joins = " join cliente cl on cl.dni = v.dni"},
                       f, o);
    case Fabricantes: {
        // Summed per article first, then gathered per manufacturer: the article's
        // manufacturer is looked up once per article.
        const Source s = lineSource(f);
        return {"select x.fabricante, " + amounts(o, true) +
                    " from (select (select f.nombre from complementog c join fabricante f on f.id = "
                    "c.id_fabricante where c.id_complementog = y.id_complementog order by c.id_empresa, "
                    "c.id_centro limit 1) as fabricante, y.g, y.n, y.c from (select vc.id_complementog, " +
                    lineSums + s.from +
                    " group by vc.id_complementog) y) x group by x.fabricante order by Total asc",
                s.values};
    }
    case Cupones:
        return grouped({.keys = "pr.codbarras as cupon, max(pr.nombre) as cuponnombre",
                        .groupBy = "pr.codbarras",
                        .select = "x.cupon, x.cuponnombre",
                        .order = "order by Ventas desc",
                        .joins = " join promociones pr on pr.codbarras = v.codbarras_promocion",
                        .salesName = "Ventas",
                        .salesKey = "pr.codbarras",
                        .keyName = "cupon"},
                       f, o);
    case Rotacion:
        return productsQuery(f, o, true);
    case Comensal:
        return dinersQuery(f, o);
    case TabCount:
        break;
    }
    return {};
}

LogPages::LogPages(const Filters& filters, const Options& options)
    : filters_(logFilters(filters, options)), options_(options) {}

Query LogPages::span() const {
    const Filters& f = filters_;
    if (options_.lineasEliminadas) return {};
    if (f.captured) return {"select min(zs.id_venta), max(zs.id_venta) from zsales zs", {}};
    QVariantList values;
    if (zMode(f))
        return {"select min(vc.id_venta), max(vc.id_venta) from ventadir_comg vc where " +
                    zCondition(f, values),
                values};
    if (datesGiven(f))
        return {"select min(v.id_venta), max(v.id_venta) from " + salesTable(f) +
                    " where v.cerrada = ? and v.fecha_venta between ? and ?",
                {f.estado, f.desde, f.hasta}};
    return {};
}

Query LogPages::next(QSqlDatabase db) {
    if (options_.lineasEliminadas) return logQuery(filters_, options_);
    const Filters& f = filters_;
    // Read again for every page: a sale closed meanwhile within the days (or the Z) shows
    // in its place among the pages still to come.
    const Query bounds = span();
    QVariant first, last;
    if (!bounds.sql.isEmpty()) {
        QSqlQuery q = db::run(db, bounds.sql, bounds.params);
        if (q.next()) {
            first = q.value(0);
            last = q.value(1);
        }
    }
    QueryBuilder b = allConditions(f);
    if (!bounds.sql.isEmpty()) b.where("vc.id_venta between ? and ?", {first, last});
    if (sale_.isValid())
        b.where("vc.id_venta > ? or (vc.id_venta = ? and vc.id_linea > ?)", {sale_, sale_, line_});
    return {logColumns() + " from " + linesFrom(f) +
                " straight_join ventadirecta v on v.id_venta = vc.id_venta left join cliente cl on cl.dni = "
                "v.dni where " +
                b.sql() + " order by vc.id_venta, vc.id_linea limit " + QString::number(pageSize),
            b.values()};
}

void LogPages::took(int rows, const QVariant& sale, const QVariant& line) {
    more_ = !options_.lineasEliminadas && rows >= pageSize;
    sale_ = sale;
    line_ = line;
}

QVector<QVector<QVariant>> LogPages::readNext(QSqlDatabase db) {
    QVector<QVector<QVariant>> rows;
    if (!more_) return rows;
    more_ = false;
    const Query q = next(db);
    QSqlQuery page = db::run(db, q.sql, q.params);
    const int columns = page.record().count();
    while (page.next()) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = page.value(i);
        rows.push_back(std::move(row));
    }
    if (!rows.isEmpty()) took(rows.size(), rows.last().value(0), rows.last().value(1));
    return rows;
}

Bounds zBounds(QSqlDatabase db, const Filters& f) {
    QueryBuilder sales;
    dateConditions(sales, f, "v.fecha_venta", "v.hora");
    QVariantList zValues;
    const QString z = zCondition(f, zValues);
    if (!f.captured && zMode(f))
        sales.where("v.id_venta in (select vc.id_venta from ventadir_comg vc where " + z + ")", zValues);
    Bounds out;
    auto firstAndLast = [&](const QString& select, const QString& from, const QString& where,
                            const QVariantList& values, const QString& order, QVariant* first1,
                            QVariant* first2, QVariant* last1, QVariant* last2) {
        for (bool desc : {false, true}) {
            QString ord = order;
            if (desc) ord.replace(",", " desc,").append(" desc");
            QSqlQuery q = db::run(db,
                                  "select " + select + " from " + from + " where " + where + " order by " +
                                      ord + " limit 1",
                                  values);
            if (q.next()) {
                *(desc ? last1 : first1) = q.value(0);
                *(desc ? last2 : first2) = q.value(1);
            }
        }
    };
    // The held sales are closed ones, each with its date, hour and ticket.
    const QString saleTable = f.captured ? "zsales v" : "ventadirecta v";
    const QString closed = (f.captured ? QString() : QString("v.cerrada = 'S' and ")) + sales.sql();
    firstAndLast("v.fecha_venta, v.hora", saleTable, closed, sales.values(),
                 "v.fecha_venta, v.hora, v.id_venta", &out.fechaPrimero, &out.horaPrimero, &out.fechaUltimo,
                 &out.horaUltimo);
    firstAndLast("v.id_tiquet, v.serie", saleTable, closed + " and v.id_tiquet is not null", sales.values(),
                 "v.fecha_venta, v.hora, v.id_tiquet", &out.ticketPrimero, &out.serieTicketPrimero,
                 &out.ticketUltimo, &out.serieTicketUltimo);
    QueryBuilder invoices;
    dateConditions(invoices, f, "v.fecha_venta", "v.hora");
    if (!z.isEmpty()) invoices.where(z, zValues);
    firstAndLast("vc.id_factura, vc.serie", linesFrom(f) + " join ventadirecta v on v.id_venta = vc.id_venta",
                 "vc.id_factura is not null and " + invoices.sql(), invoices.values(),
                 "vc.id_venta, vc.id_linea", &out.facturaPrimero, &out.serieFacturaPrimero,
                 &out.facturaUltimo, &out.serieFacturaUltimo);
    return out;
}

namespace {

// Whether a fifth or more of a table's rows are in no Z: its key on z then reads more than
// the table itself. The free rows are counted from the key alone, and only until there are
// enough of them.
bool manyFree(QSqlDatabase db, const QString& table, const QString& free) {
    const qlonglong rows = db::scalar(db,
                                      "select table_rows from information_schema.tables where table_schema = "
                                      "database() and table_name = ?",
                                      {table})
                               .toLongLong();
    const qlonglong enough = rows / 5 + 1;
    return db::scalar(db, "select count(*) from (select 1 from " + table + " where " + free + " limit " +
                              QString::number(enough) + ") f")
                   .toLongLong() *
               5 >
           rows;
}

} // namespace

int captureZLines(QSqlDatabase db) {
    releaseZLines(db);
    // Each closed sale with free lines and their sums. When many lines are free (a first Z
    // over years of sales) the lines are read in their order and summed per sale. Else the
    // key on z names the sales with free lines (breakages, invitations and the like stay
    // there for good) from the key alone, and only the closed ones' lines are read.
    const QString perSale =
        "create temporary table zsales (primary key (id_venta)) select v.id_venta, v.fecha_venta, v.hora, "
        "v.num_mesa, v.id_camarero, v.id_tiquet, v.serie, ";
    if (manyFree(db, "ventadir_comg", "z = 0 or z is null"))
        db::run(
            db,
            perSale + "count(*) as lineas, " + heldLineSums +
                " from ventadir_comg vc force index (primary) straight_join ventadirecta v on v.id_venta = "
                "vc.id_venta where v.cerrada = 'S' and " +
                freeLine + " group by vc.id_venta");
    else
        db::run(db,
                perSale + "count(*) as lineas, " + heldLineSums +
                    " from (select distinct f.id_venta from ventadir_comg f force index (ventadir_comg_z) "
                    "where f.z = 0 or f.z is null) f straight_join ventadirecta v on v.id_venta = f.id_venta "
                    "straight_join ventadir_comg vc on vc.id_venta = v.id_venta where v.cerrada = 'S' and " +
                    freeLine + " group by v.id_venta");
    db::run(db,
            "create temporary table zitems select vc.id_tipo_comg, vc.id_complementog, vc.variacion, " + vat +
                " as vat, " + tax2 +
                " as tax2, sum(vc.cantidad) as "
                "cantidad, " +
                heldLineSums +
                QString(", sum(%1*%2/100) as vatamount, sum(%1*%3/100) as tax2amount").arg(net, vat, tax2) +
                " from zsales zs straight_join ventadir_comg vc on vc.id_venta = zs.id_venta where " +
                freeLine + " group by vc.id_tipo_comg, vc.id_complementog, vc.variacion, vat, tax2");
    // The payments of tickets and invoices in no Z whose document has a line in a Z or in
    // this one: a payment taken after the Z that took its document's lines joins the next.
    // The held sales' ticket payments are found through their key, sale by sale. The other
    // payments in no Z (the till's other movements stay there for good) are then only looked
    // at for a document with a line in an earlier Z: through their key when they are few, in
    // their order at a shop's first Z.
    db::run(db, "create temporary table zpayments (id int not null primary key)");
    db::run(db,
            "insert ignore into zpayments (id) select p.id_pagoscobros from zsales zs straight_join "
            "pagoscobros p force index (pagoscobros_z_documento) on p.z = 0 and p.id_tiquet = zs.id_tiquet "
            "and p.serie_fac = zs.serie");
    const QString paymentAccess = manyFree(db, "pagoscobros", "z = 0")
                                      ? " ignore index (pagoscobros_z_documento)"
                                      : " force index (pagoscobros_z_documento)";
    const QString notHeld = " and not exists (select 1 from zpayments zp where zp.id = p.id_pagoscobros)";
    db::run(db, "insert ignore into zpayments (id) select p.id_pagoscobros from pagoscobros p" +
                    paymentAccess +
                    " join ventadirecta v on v.id_tiquet = p.id_tiquet and v.serie = p.serie_fac and "
                    "v.cerrada = 'S' where p.z = 0 and p.id_tiquet is not null" +
                    notHeld +
                    " and exists (select 1 from ventadir_comg e where e.id_venta = v.id_venta and e.z > 0)");
    db::run(db,
            "insert ignore into zpayments (id) select p.id_pagoscobros from pagoscobros p" + paymentAccess +
                " where p.z = 0 and ifnull(p.id_factura, 0) <> 0" + notHeld +
                " and exists (select 1 from ventadir_comg e where e.id_factura = p.id_factura and e.serie = "
                "p.serie_fac and (e.z > 0 or (" +
                QString(freeLine).replace("vc.", "e.") +
                " and exists (select 1 from zsales zs where zs.id_venta = e.id_venta))))");
    return db::scalar(db, "select ifnull(sum(lineas), 0) from zsales").toInt();
}

void releaseZLines(QSqlDatabase db) {
    db::run(db, "drop temporary table if exists zsales, zitems, zpayments");
}

// With 41 the highest in zreport and 43 on a line the result is 44; with both empty it is 1.
// greatest() gives null if either side is null, hence the coalesce. The number is not reserved:
// stampZ finds out whether another till took it.
int nextZNumber(QSqlDatabase db) {
    return db::scalar(db,
                      "select greatest(coalesce((select max(id) from zreport), 0), coalesce((select max(z) "
                      "from ventadir_comg), 0)) + 1")
        .toInt();
}

StampResult stampZ(QSqlDatabase db, int number, const QDate& fecha, const QTime& hora,
                   const std::function<void(int done, int total)>& progress) {
    return db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        QSqlQuery held =
            db::run(db, "select ifnull(sum(lineas), 0), min(id_venta), max(id_venta) from zsales");
        held.next();
        const qlonglong lines = held.value(0).toLongLong();
        if (lines == 0) return StampResult::NoLines;
        try {
            db::run(db, "insert into zreport (id, fecha, hora) values (?, ?, ?)", {number, fecha, hora});
        } catch (const DbError& e) {
            if (e.isDuplicateKey()) return StampResult::NumberTaken;
            throw;
        }
        // The held sales a range at a time, so the window can show how far it is. Every
        // held line must still be free and no other line have joined a held sale: else
        // the printout no longer matches, and the transaction stores nothing.
        const qlonglong first = held.value(1).toLongLong(), last = held.value(2).toLongLong();
        const int parts = int(std::clamp<qlonglong>(lines / 50000, 1, 20));
        const qlonglong width = (last - first) / parts + 1;
        qlonglong stamped = 0;
        for (int i = 0; i < parts; ++i) {
            // Read in the lines' own order (or from the key on z, when few lines are free), each
            // asking the held sales whether it is theirs.
            QSqlQuery stamp =
                db::run(db,
                        "update ventadir_comg vc set vc.z = ? where vc.id_venta between ? and ? and " +
                            freeLine + " and vc.id_venta in (select zs.id_venta from zsales zs)",
                        {number, first + i * width, first + (i + 1) * width - 1});
            stamped += stamp.numRowsAffected();
            if (progress) progress(i + 1, parts + 1);
        }
        if (stamped != lines) return StampResult::Changed;
        db::run(
            db,
            "update pagoscobros p join zpayments zp on zp.id = p.id_pagoscobros set p.z = ? where p.z = 0",
            {number});
        if (progress) progress(parts + 1, parts + 1);
        tx.commit();
        return StampResult::Stamped;
    });
}

} // namespace stats
