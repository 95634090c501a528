#include "tills/statsquery.h"

#include "core/unitfunciones_sql.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QSqlQuery>

namespace stats {

void QueryBuilder::where(const QString& condition, const QVariantList& values) {
    conditions_ << "(" + condition + ")";
    values_ << values;
}

QString QueryBuilder::sql() const {
    return conditions_.isEmpty() ? QStringLiteral("1=1") : conditions_.join(" and ");
}

void QueryBuilder::add(const QueryBuilder& other) {
    conditions_ << other.conditions_;
    values_ << other.values_;
}

namespace {

// The amounts of a line, as the shop reads them: net of discount, with taxes, cost.
const QString price = "ifnull(vc.precio,0)";
const QString vat = "ifnull(vc.avgiva,0)";
const QString tax2 = "ifnull(vc.impuesto2,0)";
const QString disc = "ifnull(vc.descuento,0)";
const QString net = QString("(vc.cantidad*%1 - vc.cantidad*%1*(%2/100))").arg(price, disc);
const QString gross =
    QString("(vc.cantidad*(%1 + %1*%2/100 + %1*%3/100) - vc.cantidad*(%1 + %1*%2/100 + %1*%3/100)*%4/100)")
        .arg(price, vat, tax2, disc);
const QString cost = "(vc.cantidad*ifnull(vc.precio_compra,0))";

// Each sum is rounded to cents after summing, as the till's figures are.
QString amounts(const Options& o) {
    return QString(
               "round(sum(%1),2) as Total, round(sum(%1 - %2),2) as Impuestos, round(sum(%2),2) as "
               "SubTotal, round(sum(%3),2) as SubTotalCoste, round(round(sum(%4),2) - round(sum(%3),2),2) "
               "as Beneficio")
        .arg(gross, net, cost, o.beneficioTotal ? gross : net);
}

QString zlinesJoin() {
    return " join zlines zl on zl.id_venta = vc.id_venta and zl.id_linea = vc.id_linea";
}

bool zMode(const Filters& f) {
    return f.captured || f.z >= 0;
}

// The lines table with the held Z lines when a new Z is being printed.
QString linesFrom(const Filters& f, const QString& table = "ventadir_comg") {
    return table + " vc" + (f.captured && table == "ventadir_comg" ? zlinesJoin() : QString());
}

void dateConditions(QueryBuilder& b, const Filters& f, const QString& date, const QString& hour) {
    if (!f.useDates || !f.desde.isValid() || !f.hasta.isValid()) return;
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
    if (!customer.isEmpty())
        b.where("v.dni in (select cl.dni from cliente cl where " + customer.sql() + ")", customer.values());
    dateConditions(b, f, "v.fecha_venta", "v.hora");
    return b;
}

QString zCondition(const Filters& f, QVariantList& values) {
    if (f.captured || f.z < 0) return {};
    if (f.z == 0) return "(vc.z = 0 or vc.z is null)";
    values << f.z;
    return "vc.z = ?";
}

// Conditions on the line (ventadir_comg vc), which may read its sale v.
QueryBuilder lineConditions(const Filters& f, bool makerAndSupplier = true) {
    QueryBuilder b;
    if (!f.serie.isEmpty()) b.where("v.serie = ? or vc.serie = ?", {f.serie, f.serie});
    if (!f.almacen.isEmpty())
        b.where("vc.id_almacen in (select a.id_almacen from almacen a where a.nom_almacen = ?)", {f.almacen});
    if (makerAndSupplier && !f.fabricante.isEmpty())
        b.where(
            "vc.id_complementog in (select c.id_complementog from complementog c join fabricante f on f.id "
            "= c.id_fabricante where f.nombre = ?)",
            {f.fabricante});
    if (makerAndSupplier && !f.proveedor.isEmpty())
        b.where("vc.id_complementog in (select pp.id_complementog from pproveedor pp join proveedor pr on "
                "pr.id_proveedor = pp.id_proveedor where pr.razon_social = ?)",
                {f.proveedor});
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

// One column of the line's article (the first row of that id).
QString article(const QString& column) {
    return "(select c." + column +
           " from complementog c where c.id_complementog = vc.id_complementog order by c.id_empresa, "
           "c.id_centro limit 1)";
}

const QString familyName = "(select t.tipo_comg from tipo_comg t where t.id_tipo_comg = vc.id_tipo_comg)";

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

Query grouped(const QString& select, const Filters& f, const QString& groupOrder,
              const QueryBuilder& extra = {}, const QString& joins = {}) {
    QueryBuilder b = allConditions(f);
    b.add(extra);
    return {"select " + select + " from " + linesFrom(f) +
                " join ventadirecta v on v.id_venta = vc.id_venta" + joins + " where " + b.sql() + " " +
                groupOrder,
            b.values()};
}

Query productsQuery(const Filters& f, const Options& o, bool rotation) {
    const QString variation =
        o.desglosar && !rotation
            ? "(select concat(ta.nombre, '-', co.nombre) from variaciones va join tallas ta on ta.id_talla = "
              "va.id_talla join colores co on co.id_color = va.id_color where va.id = vc.variacion)"
            : "''";
    QString select = "vc.id_tipo_comg, " + familyName + " as Categoria, vc.id_complementog, " +
                     article("idinterno") + " as adicional, " + article("codbarras") + " as codbarras, " +
                     "coalesce(" + article("complementog") + ", max(vc.complementog)) as complementog, " +
                     variation + " as desc_variacion, round(sum(vc.cantidad),3) as Ventas, " + amounts(o);
    QueryBuilder extra;
    QVariantList selectValues;
    QString group = "group by vc.id_tipo_comg, vc.id_complementog";
    if (o.desglosar && !rotation) {
        extra.where("exists (select 1 from variaciones va join tallas ta on ta.id_talla = va.id_talla join "
                    "colores co on co.id_color = va.id_color where va.id = vc.variacion)");
        group += ", vc.variacion";
    }
    if (rotation) {
        const QString notes =
            "from alb_comg ac join albaran a on a.id_albaran = ac.id_albaran and "
            "a.id_proveedor = ac.id_proveedor where ac.id_complementog = vc.id_complementog "
            "and a.fecha_albaran between ? and ?";
        select +=
            ", round(avg(" + net + "),2) as preciomedioventa, (select round(sum(ac.cantidad),3) " + notes +
            ") as compras, (select round(avg(ac.precio),2) " + notes +
            ") as preciomediocompra, (select round(sum(s.cantidad),2) from almacen_complementg s where "
            "s.id_complementog = vc.id_complementog) as stock, (select group_concat(distinct concat('-', "
            "pr.razon_social, ' ') separator '') from alb_comg ac join albaran a on a.id_albaran = "
            "ac.id_albaran and a.id_proveedor = ac.id_proveedor join proveedor pr on pr.id_proveedor = "
            "a.id_proveedor where ac.id_complementog = vc.id_complementog and a.fecha_albaran between ? "
            "and ?) as proveedores";
        for (int i = 0; i < 3; ++i)
            selectValues << f.desde << f.hasta;
        extra.where(
            "vc.id_complementog in (select c.id_complementog from complementog c where c.inventario = "
            "'S')");
    }
    Query q = grouped(select, f, group + " order by codbarras desc", extra);
    q.params = selectValues + q.params;
    return q;
}

Query taxesQuery(const Filters& f) {
    QueryBuilder vatRows = allConditions(f, false);
    QueryBuilder taxRows = allConditions(f);
    taxRows.where(tax2 + " > 0");
    const QString from = " from " + linesFrom(f) + " join ventadirecta v on v.id_venta = vc.id_venta where ";
    auto part = [&](int order, const QString& rate, const QueryBuilder& b) {
        return QString("select %1 as orden, %2 as Impuesto, round(sum(%3),2) as SubTotal, "
                       "round(sum(%3*%2/100),2) "
                       "as Impuestos, round(sum(%3 + %3*%2/100),2) as Total")
                   .arg(order)
                   .arg(rate, net) +
               from + b.sql() + " group by " + rate;
    };
    return {part(1, vat, vatRows) + " union all " + part(2, tax2, taxRows) + " order by orden, Impuesto",
            vatRows.values() + taxRows.values()};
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
    // The payments of the Z's tickets and of its invoices, each payment once even
    // when it is linked to both.
    QVariantList values;
    const QString z = zCondition(f, values);
    const QString zWhere = z.isEmpty() ? QString() : " and " + z;
    const QString ids =
        "select p2.id_pagoscobros as id from " + linesFrom(f) +
        " join ventadirecta v on v.id_venta = vc.id_venta join pagoscobros p2 on p2.id_tiquet = v.id_tiquet "
        "and "
        "p2.serie_fac = v.serie where v.cerrada = 'S'" +
        zWhere + " union select p3.id_pagoscobros from " + linesFrom(f) +
        " join pagoscobros p3 on p3.id_factura = vc.id_factura and p3.serie_fac = vc.serie where "
        "vc.id_factura is not null" +
        zWhere;
    return {select + "from (" + ids +
                ") z join pagoscobros p on p.id_pagoscobros = z.id join modo_pago m on m.id_modo_pago = "
                "p.id_modo_pago" +
                tail,
            values + values};
}

Query logQuery(const Filters& f, const Options& o) {
    const QString table = o.lineasEliminadas ? "lineaseliminadas" : "ventadir_comg";
    Filters lf = f;
    if (o.lineasEliminadas && lf.captured) {
        lf.captured = false;
        lf.z = 0;
    }
    QueryBuilder b = allConditions(lf);
    const QString select =
        QString(
            "select vc.id_venta, vc.id_linea, vc.complementog as producto, vc.cantidad, vc.precio, %1 as "
            "impuesto, vc.descuento, v.fecha_venta as fecha, v.hora, vc.observaciones, round(%2,2) as "
            "Total, round(%2 - %3,2) as Impuestos, round(%3,2) as SubTotal, round(%4,2) as SubTotalCoste, "
            "v.dni, if(vc.id_factura is null, '', concat(ifnull(vc.serie,''), vc.id_factura)) as factura, "
            "if(v.id_tiquet is null, '', concat(v.serie, v.id_tiquet)) as ticket, if(ifnull(v.dni,'') = '', "
            "'', concat(ifnull(cl.nombre,''), ' ', ifnull(cl.apellidos,''), ' ', ifnull(cl.apellido2,''))) "
            "as cliente")
            .arg(vat, gross, net, cost);
    return {
        select + " from " + linesFrom(lf, table) +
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
    return {"select " + g +
                " as grupo, sum(ifnull(v.comensales,0)) as comensales from ventadirecta v where " + b.sql() +
                " group by grupo order by min(v.fecha_venta), min(v.hora)",
            b.values()};
}

} // namespace

Query tabQuery(Tab tab, const Filters& f, const Options& o) {
    switch (tab) {
    case Totales: {
        const QString order =
            o.grupo == 4 ? "order by min(hour(v.hora))" : "order by min(v.fecha_venta), min(v.hora)";
        return grouped(dateGroup(o.grupo) + " as grupo, count(distinct v.id_venta) as ventas, " + amounts(o),
                       f, "group by grupo " + order);
    }
    case Categorias:
        return grouped("vc.id_tipo_comg, " + familyName +
                           " as Categoria, round(sum(vc.cantidad),3) as Ventas, " + amounts(o),
                       f, "group by vc.id_tipo_comg order by Total desc");
    case Productos:
        return productsQuery(f, o, false);
    case Empleados:
        return grouped("ca.nombre as Empleado, " + amounts(o), f, "group by ca.nombre order by Total desc",
                       {}, " left join camareros ca on ca.id_camarero = v.id_camarero");
    case Impuestos:
        return taxesQuery(f);
    case Mesas:
        return grouped(
            "v.num_mesa as IdMesa, (select m.descripcion from mesa m where m.num_mesa = v.num_mesa) as "
            "Mesa, count(distinct v.id_venta) as ventas, " +
                amounts(o),
            f, "group by v.num_mesa order by ventas desc");
    case Pagos:
        return paymentsQuery(f);
    case Log:
        return logQuery(f, o);
    case Clientes: {
        QueryBuilder withCustomer;
        withCustomer.where("ifnull(v.dni,'') <> ''");
        return grouped(
            "v.dni as id, concat_ws(', ', max(cl.nombre), max(cl.apellidos), max(cl.apellido2)) as "
            "nombre, count(distinct v.id_venta) as Ventas, " +
                amounts(o),
            f, "group by v.dni order by Ventas desc", withCustomer,
            " left join cliente cl on cl.dni = v.dni");
    }
    case Lugares: {
        const QString place = o.lugares == 1 ? "cl.provincia" : o.lugares == 2 ? "cl.poblacion" : "cl.pais";
        return grouped(place + " as grupo, " + amounts(o), f, "group by grupo order by Total asc", {},
                       " join cliente cl on cl.dni = v.dni");
    }
    case Fabricantes:
        return grouped(
            "(select f.nombre from complementog c join fabricante f on f.id = c.id_fabricante where "
            "c.id_complementog = vc.id_complementog order by c.id_empresa, c.id_centro limit 1) as "
            "fabricante, " +
                amounts(o),
            f, "group by fabricante order by Total asc");
    case Cupones:
        return grouped("pr.codbarras as cupon, max(pr.nombre) as cuponnombre, count(distinct v.id_venta) as "
                       "Ventas, " +
                           amounts(o),
                       f, "group by pr.codbarras order by Ventas desc", {},
                       " join promociones pr on pr.codbarras = v.codbarras_promocion");
    case Rotacion:
        return productsQuery(f, o, true);
    case Comensal:
        return dinersQuery(f, o);
    case TabCount:
        break;
    }
    return {};
}

Bounds zBounds(QSqlDatabase db, const Filters& f) {
    QueryBuilder sales;
    dateConditions(sales, f, "v.fecha_venta", "v.hora");
    QVariantList zValues;
    const QString z = zCondition(f, zValues);
    if (f.captured)
        sales.where("v.id_venta in (select zl.id_venta from zlines zl)");
    else if (zMode(f))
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
    const QString closed = "v.cerrada = 'S' and " + sales.sql();
    firstAndLast("v.fecha_venta, v.hora", "ventadirecta v", closed, sales.values(),
                 "v.fecha_venta, v.hora, v.id_venta", &out.fechaPrimero, &out.horaPrimero, &out.fechaUltimo,
                 &out.horaUltimo);
    firstAndLast("v.id_tiquet, v.serie", "ventadirecta v", closed + " and v.id_tiquet is not null",
                 sales.values(), "v.fecha_venta, v.hora, v.id_tiquet", &out.ticketPrimero,
                 &out.serieTicketPrimero, &out.ticketUltimo, &out.serieTicketUltimo);
    QueryBuilder invoices;
    dateConditions(invoices, f, "v.fecha_venta", "v.hora");
    if (!z.isEmpty()) invoices.where(z, zValues);
    firstAndLast("vc.id_factura, vc.serie", linesFrom(f) + " join ventadirecta v on v.id_venta = vc.id_venta",
                 "vc.id_factura is not null and " + invoices.sql(), invoices.values(),
                 "vc.id_venta, vc.id_linea", &out.facturaPrimero, &out.serieFacturaPrimero,
                 &out.facturaUltimo, &out.serieFacturaUltimo);
    return out;
}

int captureZLines(QSqlDatabase db) {
    releaseZLines(db);
    // Read from the few lines in no Z, not from every closed sale.
    db::run(
        db,
        "create temporary table zlines (primary key (id_venta, id_linea)) select vc.id_venta, vc.id_linea "
        "from ventadir_comg vc straight_join ventadirecta v on v.id_venta = vc.id_venta where (vc.z = 0 or "
        "vc.z is null) and v.cerrada = 'S'");
    return db::scalar(db, "select count(*) from zlines").toInt();
}

void releaseZLines(QSqlDatabase db) {
    db::run(db, "drop temporary table if exists zlines");
}

int nextZNumber(QSqlDatabase db) {
    return db::scalar(db,
                      "select greatest(coalesce((select max(id) from zreport), 0), coalesce((select max(z) "
                      "from ventadir_comg), 0)) + 1")
        .toInt();
}

StampResult stampZ(QSqlDatabase db, int number, const QDate& fecha, const QTime& hora) {
    return db::writeTransaction(db, [&] {
        SqlTransaction tx(db);
        const int held = db::scalar(db, "select count(*) from zlines").toInt();
        if (held == 0) return StampResult::NoLines;
        const int free = db::scalar(db, "select count(*) from ventadir_comg vc" + zlinesJoin() +
                                            " where vc.z = 0 or vc.z is null for update")
                             .toInt();
        if (free != held) return StampResult::Changed;
        try {
            db::run(db, "insert into zreport (id, fecha, hora) values (?, ?, ?)", {number, fecha, hora});
        } catch (const DbError& e) {
            if (e.isDuplicateKey()) return StampResult::NumberTaken;
            throw;
        }
        QSqlQuery stamp = db::run(
            db, "update ventadir_comg vc" + zlinesJoin() + " set vc.z = ? where vc.z = 0 or vc.z is null",
            {number});
        if (stamp.numRowsAffected() != held) return StampResult::Changed;
        tx.commit();
        return StampResult::Stamped;
    });
}

} // namespace stats
