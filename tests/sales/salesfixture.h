/*
 * Sets up the rows, settings and window hooks that a test of the sales screen starts from, and
 * gives helpers to act on the screen and to look at the result. SetUp fills the database and
 * replaces the hook that picks the employee before a screen exists; a test then calls open() and
 * works on the screen it returns. The line, stock and sale readers query the database, so they
 * show what was stored and not what the screen displays. Helpers that use the screen need open()
 * first, and TearDown destroys the screen before the database fixture goes.
 */
#pragma once
#include "app/unitpadre.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "sales/scaletickets.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "tests/support/dbfixture.h"

#include <QSqlQuery>
#include <functional>
#include <memory>

// A shop with a till "Barra" whose session is open, its warehouse "Principal",
// an employee and a few articles with stock, and the sales screen opened on it.
class SalesTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        settings().WriteString("CONFIGURACION", "NombreCaja", "Barra");
        settings().WriteString("CONFIGURACION", "NombreAlmacen", "Principal");
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Barra'), (2, 'Terraza')");
        shopExec("insert into apcajas (id_apcajas, id_caja, id_camarero, fecha_apertura, abierta) "
                 "values (7, 1, '03', curdate(), 'S')");
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal'), "
            "('001', '02', 'Almacén 2')");
        shopExec("insert into camareros (id_camarero, nombre) values (3, 'Ana')");
        // The rights go to employee 3, so the row has to be inserted first; the chooseEmployee
        // hook below picks the same id.
        grantEveryRight({3});
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S'), "
            "('0002', 'Comidas', 'S')");
        // id, name, family, net, gross, VAT, cost, bar code, internal code
        article("00001", "Agua mineral", "0001", 10, 12.10, 21, 6, "8410001", "AG1");
        article("00002", "Café con leche", "0001", 1.20, 1.32, 10, 0.3, "8410002", "CF2");
        article("00003", "Bocadillo de jamón", "0002", 4, 4.40, 10, 2, "8410003", "BJ3");
        article("00004", "Tapa del día", "0002", 0, 0, 10, 0, "8410004", "TD4");
        for (const char* id : {"00001", "00002", "00003", "00004"})
            stock(id, 0, 10);
        // The hooks are static and outlive a test, so they are emptied before the one needed here
        // is set. This one replaces the employee window: the sale simply gets Ana.
        TFrmVentas::windows = {};
        TFrmVentas::windows.chooseEmployee = [](TFrmVentas& w) { w.sale.setCamarero(3, "Ana"); };
    }

    void TearDown() override {
        // The screen goes first, while the hooks and the database it works with are still there.
        screen.reset();
        TFrmVentas::windows = {};
        ScaleTickets::factory = {};
        DbTest::TearDown();
    }

    // The second tax is fixed at 1.5, and date_mod at an old date so that stamped() can tell a
    // later change.
    void article(const QString& id, const QString& name, const QString& family, double net, double gross,
                 double vat, double cost, const QString& barcode, const QString& internal) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, codbarras, idinterno, cafeteria, venta, impuesto2, "
            "date_mod) values ('001', '01', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'S', 'S', 1.5, "
            "'2001-01-01 00:00:00')",
            {family, id, name, net, gross, vat, cost, barcode, internal});
    }
    void stock(const QString& id, int variation, double quantity, const QString& warehouse = "01") {
        shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                 "id_complementog, cantidad, variacion) values ('01', '001', ?, '0001', ?, ?, ?)",
                 {warehouse, id, quantity, variation});
    }
    // Finds the row by article, variation and warehouse. After SetUp it gives 10 for the four
    // articles in warehouse 01 with variation 0.
    double stockOf(const QString& id, int variation = 0, const QString& warehouse = "01") {
        return shopScalar(
                   "select cantidad from almacen_complementg where id_complementog = ? and variacion = ? "
                   "and id_almacen = ?",
                   {id, variation, warehouse})
            .toDouble();
    }
    // The comparison is strict: the date article() writes is exactly midnight of that day, so an
    // untouched article gives false.
    bool stamped(const QString& id) {
        return shopScalar("select date_mod > '2001-01-01' from complementog where id_complementog = ?", {id})
            .toBool();
    }

    // The next modal window is taken as a keypad: its mode is recorded and fn answers it.
    void expectKeypad(std::function<void(QDialog*)> fn = {}) {
        // The answer is Accepted whatever fn does to the window; fn is copied into the handler
        // because that runs after this call has returned.
        dialogs_->modal([this, fn](QDialog* d) {
            keypads << QString(modoteclado);
            if (fn) fn(d);
            return int(QDialog::Accepted);
        });
    }

    // The next keypad answered with that text and its Enter; a text it refuses leaves it
    // open, and it is then closed. Any other window is accepted as it stands.
    static std::function<int(QDialog*)> typing(const QString& text) {
        return [text](QDialog* d) {
            auto* pad = qobject_cast<TFrmTeclado*>(d);
            if (!pad) return int(QDialog::Accepted);
            pad->Edit1->setText(text);
            pad->SpeedButtonEntrarClick();
            // An accepted text has already closed the keypad. One still visible refused the text,
            // and without the reject() its result would not say so.
            if (pad->isVisible()) pad->reject();
            return pad->result();
        };
    }

    TFrmVentas& open() {
        // The new screen is built before the assignment destroys the old one. A test that opens
        // several calls screen.reset() in between, and a reference from an earlier open() is then
        // dead.
        screen = std::make_unique<TFrmVentas>();
        screen->show();
        return *screen;
    }
    qlonglong saleId() const { return screen->sale.idVenta(); }

    // The members stand in the order of the columns selected in lines(), which fills them by
    // position.
    struct Line {
        int linea;
        QString articulo;
        double cantidad, precio, pvptiquet, total, avgiva, impuesto2;
        int variacion;
        QString observaciones;
    };
    QList<Line> lines(qlonglong venta) {
        QList<Line> out;
        QSqlQuery q = db::run(shop(),
                              "select id_linea, id_complementog, cantidad, precio, pvptiquet, total, avgiva, "
                              "impuesto2, variacion, observaciones from ventadir_comg where id_venta = ? "
                              "order by id_linea",
                              {venta});
        while (q.next())
            out << Line{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toDouble(),
                        q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                        q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toInt(),
                        q.value(9).toString()};
        return out;
    }
    // The column is pasted into the query as SQL, so an expression such as count(*) works too.
    // Pass only text written in the test.
    QString saleField(qlonglong venta, const QString& column) {
        return shopScalar("select " + column + " from ventadirecta where id_venta = ?", {venta}).toString();
    }
    void scan(const QString& code) {
        screen->EditBarras->setText(code);
        screen->lineacodbarras();
    }

    std::unique_ptr<TFrmVentas> screen;
    // Filled by expectKeypad() alone; a keypad answered through typing() leaves no entry.
    QStringList keypads; // the keypad's mode each time it was shown
};
