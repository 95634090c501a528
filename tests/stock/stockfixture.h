/*
 * Builds the small shop that stock tests start from and gives them helpers to add articles and
 * stock and to read figures back. SetUp runs the base fixture and connects the modules before it
 * inserts anything, and it adds no stock rows, so a test creates those it needs. An article has to
 * exist before stock is added for it, because the stock row is filled from the article's own row.
 */
#pragma once
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "tests/support/dbfixture.h"

// A shop with two families, a few articles bought from suppliers, two warehouses
// ("Principal" linked to this workstation) and two suppliers.
class StockTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        settings().WriteString("CONFIGURACION", "NombreAlmacen", "Principal");
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal'), "
            "('001', '02', 'Trastienda')");
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S'), "
            "('0002', 'Comidas', 'S')");
        // id, name, family, net sale price, VAT, cost, bar code
        article("00001", "Agua mineral", "0001", 1, 10, 0.4, "8410001");
        article("00002", "Zumo de naranja", "0001", 2, 10, 0.8, "8410002");
        article("00003", "Bocadillo de jamón", "0002", 4, 10, 2, "8410003");
        shopExec(
            "insert into proveedor (id_proveedor, nif, razon_social, provincia, poblacion, telefono) values "
            "('0001', 'B1111111', 'Bebidas del Sur', 'Sevilla', 'Dos Hermanas', '955000001'), "
            "('0002', 'B2222222', 'Aguas Claras', 'Granada', 'Lanjarón', '958000002')");
    }

    // The price with VAT is worked out in the SQL, so a net 4 at 10 % gives 4.40. That is why net
    // and vat are each bound twice, in the order of the placeholders. The old fixed date lets a
    // test see whether an article was later stamped as changed.
    void article(const QString& id, const QString& name, const QString& family, double net, double vat,
                 double cost, const QString& barcode) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, codbarras, cafeteria, compra, venta, impuesto2, date_mod) "
            "values (?, ?, ?, ?, ?, ?, round(? * (1 + ? / 100), 2), ?, ?, ?, 'S', 'S', 'S', 0, "
            "'2001-01-01 00:00:00')",
            {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), family, id, name, net, net, vat, vat, cost,
             barcode});
    }
    // Family and name are copied from the article by the select. For an unknown id the select
    // yields no rows, so nothing is inserted and the SQL raises no error.
    void stock(const QString& id, double quantity, double average, const QString& warehouse = "01",
               int variation = 0) {
        shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                 "id_complementog, cantidad, precio_ponderado, variacion, complementog) "
                 "select ?, ?, ?, id_tipo_comg, id_complementog, ?, ?, ?, complementog from complementog "
                 "where id_complementog = ?",
                 {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), warehouse, quantity, average,
                  variation, id});
    }
    // The field is joined into the SQL text, so an expression works as well as a column name.
    QVariant stockField(const QString& field, const QString& id, const QString& warehouse = "01",
                        int variation = 0) {
        return shopScalar("select " + field +
                              " from almacen_complementg where id_complementog = ? and variacion = ? "
                              "and id_almacen = ?",
                          {id, variation, warehouse});
    }
    // A null result, such as sum() over no rows, comes back as 0.
    int count(const QString& sql, const QVariantList& params = {}) { return shopScalar(sql, params).toInt(); }
};
