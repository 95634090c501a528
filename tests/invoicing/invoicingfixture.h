/*
 * Seeds the shop database for invoicing tests and gives them short ways to write a sale and read
 * back what changed. SetUp lays down the master rows; sale() then inserts the ventadirecta row,
 * its ventadir_comg lines and, when asked, a tiquet whose total is computed from those same lines.
 * These are plain inserts: sale() issues no statement against almacen_complementg, where SetUp put
 * 10 of each article. who() and paymentOf() build arguments for till 1, the same id_caja that
 * sale() writes, so the pieces can be used together.
 */
#pragma once
#include "core/unitfunciones_money.h"
#include "db/dberror.h"
#include "invoicing/invoicedocs.h"
#include "tests/sales/tillfixture.h"

#include <QSqlQuery>

// A till with its session open (TillTest), a warehouse with two articles in
// stock, a customer, and closed sales written the way the sales screen leaves them.
class InvoicingTest : public TillTest {
  protected:
    // avgiva and descuento are percentages and precio is the unit price before tax. A braced list
    // may stop after avgiva, which leaves the discount at 0.
    struct L {
        QString article;
        double cantidad, precio, avgiva, descuento = 0;
    };

    void SetUp() override {
        // The rows below are added on top of what the base class prepares, so it has to run first.
        TillTest::SetUp();
        config().WriteString("CONFIGURACION", "NombreAlmacen", "Principal");
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal')");
        // The ids 00001 and 00002 are the ones sale() expects: it names 00001 "Agua mineral" and
        // anything else "Pan".
        for (const auto& [id, name] : {std::pair{"00001", "Agua mineral"}, std::pair{"00002", "Pan"}}) {
            shopExec(
                "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                "complementog, precio, avgiva, cafeteria, venta) values ('001', '01', '0001', ?, ?, 1, 21, "
                "'S', 'S')",
                {id, name});
            shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                     "id_complementog, cantidad, variacion) values ('01', '001', '01', '0001', ?, 10, 0)",
                     {id});
        }
        shopExec("insert into cliente (dni, nombre, apellidos, email1, email2) values "
                 "('12345678Z', 'Ana', 'García López', 'ana@example.org', '')");
    }

    // A closed sale with its lines; with a ticket number, its ticket of that total.
    void sale(qlonglong venta, const QList<L>& lines, qlonglong ticket = 0, const QString& serie = "F",
              const QVariant& dni = {}) {
        // Ticket number 0 stands for "no ticket" and is stored as null, so such a sale cannot be
        // mistaken for one with a ticket numbered 0.
        shopExec("insert into ventadirecta (id_venta, id_camarero, fecha_venta, cerrada, id_caja, serie, "
                 "id_tiquet, dni, hora) values (?, 1, curdate(), 'S', 1, ?, ?, ?, '10:00:00')",
                 {venta, serie, ticket ? QVariant(ticket) : QVariant(), dni});
        int k = 0;
        double total = 0;
        for (const L& l : lines) {
            // The price with tax stays unrounded here. Two units at 10 with 21 % tax and a 10 %
            // discount give pvp 12.10 and add 2 * 12.10 * 0.9 = 21.78 to the total.
            const double pvp = l.precio * (1 + l.avgiva / 100);
            shopExec(
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, complementog, cantidad, "
                "precio, pvptiquet, avgiva, impuesto2, descuento, id_almacen, variacion, id_empresa, "
                "id_centro) values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, '01', 0, '001', '01')",
                {venta, ++k, l.article, l.article == "00001" ? "Agua mineral" : "Pan", l.cantidad, l.precio,
                 pvp, l.avgiva, l.descuento});
            total += l.cantidad * pvp * (1 - l.descuento / 100);
        }
        // The total is rounded once, on the sum, not line by line; the ticket shares serie, number
        // and dni with the sale row.
        if (ticket)
            shopExec("insert into tiquet (serie, id_tiquet, fecha_tiquet, horatiquet, id_caja, id_modo_pago, "
                     "id_apcajas, total, dni) values (?, ?, curdate(), '10:00:00', 1, '1', 1, ?, ?)",
                     {serie, ticket, TFrmFunciones::Redondea(2, total), dni});
    }
    double stockOf(const QString& id) {
        return shopScalar(
                   "select cantidad from almacen_complementg where id_complementog = ? and id_almacen = '01'",
                   {id})
            .toDouble();
    }
    invoicedocs::Who who() {
        invoicedocs::Who w;
        w.idCaja = 1;
        w.idCamarero = "1";
        return w;
    }
    // The coalesce makes a sale without a customer read as an empty string, so tests can compare
    // text directly.
    QString saleDni(qlonglong venta) {
        return shopScalar("select coalesce(dni, '') from ventadirecta where id_venta = ?", {venta})
            .toString();
    }
    // A ledger row of type "E" for the given amount, dated now, on till 1 and session 1, the
    // id_apcajas that the tickets of sale() carry.
    TFrmFunciones::LedgerRow paymentOf(qlonglong venta, double importe) {
        TFrmFunciones::LedgerRow row;
        row.tipo = "E";
        row.descripcion = "Venta " + QString::number(venta);
        row.fecha = QDate::currentDate();
        row.hora = QTime::currentTime();
        row.importe = importe;
        row.idModoPago = "1";
        row.idCaja = 1;
        row.idApcajas = 1;
        // With venta 0 the row keeps idVenta as it was constructed and is tied to no sale.
        if (venta) row.idVenta = venta;
        return row;
    }
    // The program's own shop connection, on which the stock service writes.
    QSqlDatabase program() { return ModHotel->zeltahotel(); }
    int count(const QString& sql, const QVariantList& params = {}) { return shopScalar(sql, params).toInt(); }
};
