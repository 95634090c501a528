#pragma once
#include "app/unitpadre.h"
#include "catalogue/articlecsv.h"
#include "catalogue/unitcomplementog.h"
#include "core/mainwindowstate.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "tests/support/dbfixture.h"

#include <QLineEdit>
#include <memory>

// A small catalogue: two families, two warehouses, a manufacturer, a colour and a
// size, and the article window over it, opened by an employee who may see costs.
class CatalogueTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        padre = startProgram();
        ASSERT_NE(padre, nullptr);
        padre->idioma = "es";
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S'), "
            "('0002', 'Vinos blancos', 'S'), ('0003', 'Vinos tintos', 'S')");
        shopExec("insert into almacen (id_almacen, nom_almacen) values ('01', 'Tienda'), ('02', 'Bodega')");
        shopExec("insert into fabricante (id, nombre) values ('1', 'Bodegas Sur'), ('2', 'Aguas Norte')");
        shopExec("insert into colores (id_color, nombre) values ('01', 'Rojo')");
        shopExec("insert into tallas (id_talla, nombre) values ('01', 'XL')");
        shopExec("insert into camareros (id_camarero, nombre, verpreciocompra, cambiastock) values (7, "
                 "'Ana', 'Y', "
                 "'Y'), (8, 'Luis', 'N', 'N')");
        employee(7);
    }
    void TearDown() override {
        window_.reset();
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }
    void employee(int id) { padre->idcamarero = id; }
    // The CSV import of a supplier's file keyed by bar code, with an id, name, family,
    // price, tax and stock for the first warehouse on every line after the titles;
    // articles not found are added.
    static articlecsv::Options barcodeImport() {
        articlecsv::Options o;
        o.keyTitle = "Cod.Barras";
        o.links = {"Id", "Cod.Barras", "Producto", "Categoría", "Precio", "%Imp.", "Stock"};
        o.addMissing = true;
        o.firstLineNames = true;
        o.warehouse = "01";
        return o;
    }
    // An article written straight into the tables, with a stock row per quantity given.
    void article(const QString& id, const QString& name, double precio, double vat,
                 const QString& family = "0001", const QList<double>& stock = {0, 0},
                 const QString& extra = {}) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, avgiva, pvp, precio_compra, cafeteria, venta, compra, inventario, ivainc) values (?, ?, "
            "?, "
            "?, ?, ?, ?, ?, 1, 'S', 'S', 'S', 'S', 'N')",
            {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), family, id, name, precio, vat,
             precio * (1 + vat / 100)});
        if (!extra.isEmpty())
            shopExec("update complementog set " + extra + " where id_complementog = ?", {id});
        const char* warehouses[] = {"01", "02"};
        for (int i = 0; i < stock.size() && i < 2; ++i)
            shopExec(
                "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                "id_complementog, cantidad, variacion) values (?, ?, ?, ?, ?, ?, 0)",
                {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), warehouses[i], family, id, stock[i]});
    }
    TFrmComplementoG& window() {
        if (!window_) window_ = std::make_unique<TFrmComplementoG>();
        return *window_;
    }
    QStringList listed() {
        QStringList ids;
        for (int r = 0; r < window().resultados->rowCount(); ++r)
            ids << window().resultados->value(r, "id_complementog").toString();
        return ids;
    }
    int count(const QString& sql, const QVariantList& params = {}) { return shopScalar(sql, params).toInt(); }
    double number(const QString& sql, const QVariantList& params = {}) {
        return shopScalar(sql, params).toDouble();
    }

    TFrmPadre* padre = nullptr;
    // Released explicitly in TearDown: as a plain member it would outlive padre.
    std::unique_ptr<TFrmComplementoG> window_;
};
