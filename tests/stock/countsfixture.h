/*
 * Sets up a small shop in the test database and gives tests short calls to add stock, sell it and
 * read it back. The rows go in by plain SQL in an order that counts: families, then articles, then
 * stock, because a stock row copies its family and name from the article. Tests then change
 * quantities and check the outcome with stockOf() and hasRow().
 */
#pragma once
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "tests/support/dbfixture.h"

// A shop with two warehouses and a few articles with stock in the first.
class StockMovesTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal'), "
            "('001', '02', 'Bar')");
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S'), "
            "('0002', 'Comidas', 'S')");
        article("00001", "Agua mineral", "0001", 6, 10);
        article("00002", "Café en grano", "0001", 9, 15);
        article("00003", "Bocadillo", "0002", 2, 4);
        stock("00001", 0, 10, "01", 3, 5.5);
        stock("00002", 0, 7, "01");
    }
    // The taxed price is derived from the net one at 21 %, so a price of 10 is stored with a pvp
    // of 12.1.
    void article(const QString& id, const QString& name, const QString& family, double cost, double price) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, inventario, compra, cafeteria, venta, date_mod) values "
            "(?, ?, ?, ?, ?, ?, ?, 21, ?, 'S', 'S', 'S', 'S', '2001-01-01')",
            {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), family, id, name, price, price * 1.21,
             cost});
    }
    // The article must exist first: without it both subselects give null. One cost fills the
    // weighted and the last price alike.
    void stock(const QString& id, int variation, double quantity, const QString& warehouse = "01",
               double minimum = 0, double cost = 0) {
        shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                 "id_complementog, "
                 "cantidad, variacion, stock_minimo, precio_ponderado, precio_ultima, complementog) "
                 "values (?, ?, ?, (select id_tipo_comg from complementog where id_complementog = ?), ?, ?, "
                 "?, ?, ?, ?, "
                 "(select complementog from complementog where id_complementog = ?))",
                 {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), warehouse, id, id, quantity, variation,
                  minimum, cost, cost, id});
    }
    // A sum over no rows is null, so -999 tells a missing row from one that holds 0.
    double stockOf(const QString& id, const QString& warehouse = "01", int variation = 0) {
        return shopScalar(
                   "select coalesce(sum(cantidad), -999) from almacen_complementg where id_complementog = ? "
                   "and variacion = ? and id_almacen = ?",
                   {id, variation, warehouse})
            .toDouble();
    }
    // Counts rows whatever their variation or quantity, so a row at 0 still counts.
    bool hasRow(const QString& id, const QString& warehouse) {
        return shopScalar(
                   "select count(*) from almacen_complementg where id_complementog = ? and id_almacen = ?",
                   {id, warehouse})
                   .toInt() > 0;
    }
    // A sale rung up elsewhere: the same relative movement the sales screen makes.
    void sell(const QString& id, double quantity, const QString& warehouse = "01") {
        // The subtraction is done in the database on the current quantity; a warehouse without a
        // row for the article stays without one.
        shopExec("update almacen_complementg set cantidad = cantidad - ? where id_complementog = ? and "
                 "id_almacen = ?",
                 {quantity, id, warehouse});
    }
};
