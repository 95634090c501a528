#pragma once
#include "app/wiring.h"
#include "dining/tablebutton.h"
#include "dining/unitcomedorventas.h"
#include "tests/sales/salesfixture.h"

// The sales screen's shop with a room "Comedor" (id "01") and a room "Terraza"
// (id "02"), the pseudo-table "00", and the dining windows wired as the program
// wires them.
class DiningTest : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        wireDining();
        shopExec("insert into salon (id_salon, nombre) values ('01', 'Comedor'), ('02', 'Terraza')");
    }

    void table(const QString& number, const QString& room, const QString& izq = "0", const QString& top = "0",
               int width = 0, int height = 0, const QString& rate = "") {
        shopExec("insert into mesa (num_mesa, descripcion, id_salon, izq, top, width, height, id_tarifa) "
                 "values (?, ?, ?, ?, ?, ?, ?, ?)",
                 {number, "Mesa " + number, room, izq, top, width, height, rate});
    }
    // A parked sale on a table, with lines (article, quantity, net price, discount, note, variation).
    struct L {
        QString articulo;
        double cantidad, precio, descuento;
        QString nota;
        int variacion;
    };
    void parkedSale(qlonglong id, const QString& mesa, const QList<L>& lines, const QString& state = "N",
                    const QString& alias = "") {
        shopExec("insert into ventadirecta (id_venta, cerrada, num_mesa, fecha_venta, alias, tarifa) "
                 "values (?, ?, ?, curdate(), ?, 'Default')",
                 {id, state, mesa, alias});
        int n = 0;
        for (const L& l : lines)
            shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, "
                     "pvptiquet, avgiva, descuento, observaciones, variacion, impuesto2, bloque_cocina) "
                     "values (?, ?, ?, ?, ?, ?, 10, ?, ?, ?, 0, 1)",
                     {id, ++n, l.articulo, l.cantidad, l.precio, l.precio * 1.1, l.descuento, l.nota,
                      l.variacion});
    }

    // Opens the map from the sales screen through its hook and hands it to fn.
    void onMap(std::function<void(TFrmComedorVentas&)> fn) {
        dialogs_->modal([fn](QDialog* d) {
            auto* map = qobject_cast<TFrmComedorVentas*>(d);
            EXPECT_NE(map, nullptr);
            if (map) fn(*map);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(bool(TFrmVentas::windows.diningMap));
        TFrmVentas::windows.diningMap(*screen);
    }
};
