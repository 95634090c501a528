/*
 * Runs the sales window against a test shop database and compares what its labels show with the
 * rows it leaves in ventadirecta, tiquet and pagoscobros. A typical test prepares rows, settings
 * and window hooks, calls open(), adds lines with PonerLineas, then parks the sale, closes the
 * window or finishes with GuardarLineas. The cerrada column carries the state throughout: 'M' for
 * the sale on the screen, 'N' for a parked one, 'S' for a closed one. Preparation comes before
 * open() because opening already starts a sale and may ask for the employee. The reference from
 * open() must not be used after screen.reset().
 */
#include "core/unitfunciones_ledger.h"
#include "db/dberror.h"
#include "tests/sales/salesfixture.h"
#include "widgets/touchbutton.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

class SalesScreen : public SalesTest {};

TEST_F(SalesScreen, OpeningOnAnOpenTillStartsASaleNumberedAfterTheHighest) {
    // One opening scenario. The cases share one database and run in order, so rows from an earlier
    // case are still there for a later one.
    struct Case {
        const char* what;
        QStringList before; // statements run before the screen opens
        qlonglong sale;
        qlonglong ticket;
    };
    // Sale numbers run across series, ticket numbers within one. With sales 9 (F) and 41 (G) the
    // next sale is 42; with tickets F7, F3 and G20 the next in series F is 8, so neither G20 nor
    // the order of insertion counts.
    const Case cases[] = {
        {"empty tables", {"delete from mesa"}, 1, 1},
        {"earlier sales and tickets in two series",
         {"insert into ventadirecta (id_venta, cerrada, serie) values (9, 'S', 'F'), (41, 'S', 'G')",
          "insert into tiquet (serie, id_tiquet) values ('F', 7), ('F', 3), ('G', 20)"},
         42,
         8},
    };
    for (const Case& c : cases) {
        for (const QString& sql : c.before)
            shopExec(sql);
        TFrmVentas& w = open();
        EXPECT_EQ(saleId(), c.sale) << c.what;
        EXPECT_EQ(w.Label9->text(), QString::number(c.sale)) << c.what;
        EXPECT_EQ(w.Label4->text(), QString::number(c.ticket)) << c.what;
        EXPECT_EQ(w.Label19->text(), "01 - Principal") << c.what;
        EXPECT_EQ(w.Label17->text(), "Barra") << c.what;
        EXPECT_EQ(w.Label11->text(), "Ana") << c.what;
        EXPECT_EQ(w.Label15->text(), "00") << c.what;
        EXPECT_EQ(w.Label5->text(), "Default") << c.what;
        EXPECT_EQ(w.Edit2->text(), "0.00") << c.what;
        EXPECT_EQ(w.sale.tag(), 1) << c.what;

        // Reads the row back to show that opening already stores the sale, in state 'M' and with a
        // zero base, before any line is added.
        QSqlQuery q =
            db::run(shop(),
                    "select cerrada, num_mesa, id_caja, tarifa, id_camarero, serie, comensales, id_empresa, "
                    "id_centro, bi, fecha_venta, hora is not null from ventadirecta where id_venta = ?",
                    {c.sale});
        ASSERT_TRUE(q.next()) << c.what;
        EXPECT_EQ(q.value(0).toString(), "M") << c.what;
        EXPECT_EQ(q.value(1).toString(), "00") << c.what;
        EXPECT_EQ(q.value(2).toInt(), 1) << c.what;
        EXPECT_EQ(q.value(3).toString(), "Default") << c.what;
        EXPECT_EQ(q.value(4).toInt(), 3) << c.what;
        EXPECT_EQ(q.value(5).toString(), "F") << c.what;
        EXPECT_EQ(q.value(6).toInt(), 1) << c.what;
        EXPECT_EQ(q.value(7).toString(), "001") << c.what;
        EXPECT_EQ(q.value(8).toString(), "01") << c.what;
        EXPECT_DOUBLE_EQ(q.value(9).toDouble(), 0) << c.what;
        EXPECT_EQ(q.value(10).toDate(), QDate::currentDate()) << c.what;
        EXPECT_TRUE(q.value(11).toBool()) << c.what;
        // The table of sales without a table is always there.
        EXPECT_EQ(shopScalar("select descripcion from mesa where num_mesa = '00'").toString(), "Default")
            << c.what;
        // Leaving with an empty sale deletes its row, so the first case does not add a sale to the
        // numbering of the second. The window goes only afterwards, and w with it.
        screen->BitBtnSalirClick();
        screen.reset();
    }
}

TEST_F(SalesScreen, WithoutAValidWarehouseTheScreenSaysSoAndSellsNothing) {
    settings().WriteString("CONFIGURACION", "NombreAlmacen", "Almacén que no existe");
    TFrmVentas& w = open();
    EXPECT_TRUE(dialogs_->saw("no tiene un almacén válido"));
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta").toInt(), 0);
    // The window may still be visible when open() returns, so pending events get up to five rounds
    // to close it. The limit makes the test fail rather than hang if it stays open.
    for (int i = 0; i < 5 && w.isVisible(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SalesScreen, ParkingAndClosingLeaveTheSaleAsTheStateSays) {
    TFrmVentas& w = open();
    // Parking a sale without lines does nothing.
    w.BitBtn2Click();
    EXPECT_EQ(saleId(), 1);
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta").toInt(), 1);

    w.PonerLineas("00001", 0);
    // 10.00 net plus 21 % tax gives 12.10.
    EXPECT_EQ(w.Edit2->text(), "12.10");
    w.sale.setCamarero(3, "Ana");
    w.BitBtn2Click();
    EXPECT_EQ(saleField(1, "cerrada"), "N");
    EXPECT_EQ(saleField(1, "id_camarero"), "3");
    // Parking starts the next sale at once: 1 becomes 'N' and the screen moves on to 2 with no
    // lines and a zero total.
    EXPECT_EQ(saleId(), 2);
    EXPECT_EQ(w.Label9->text(), "2");
    EXPECT_EQ(saleField(2, "cerrada"), "M");
    EXPECT_EQ(w.Edit2->text(), "0.00");
    EXPECT_EQ(w.QLineas->recordCount(), 0);

    // Closing with an empty sale removes it; the parked one stays.
    w.BitBtnSalirClick();
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = 2").toInt(), 0);
    EXPECT_EQ(saleField(1, "cerrada"), "N");
    EXPECT_EQ(w.sale.tag(), 0);
    screen.reset();

    // Closing with lines parks the sale with the current employee.
    TFrmVentas& again = open();
    // Number 2 is used again, because the empty sale 2 was deleted and the highest one left is the
    // parked 1.
    EXPECT_EQ(saleId(), 2);
    again.PonerLineas("00002", 0);
    again.sale.setCamarero(5, "Luis");
    again.close();
    EXPECT_EQ(saleField(2, "cerrada"), "N");
    EXPECT_EQ(saleField(2, "id_camarero"), "5");
    EXPECT_EQ(lines(2).size(), 1);
}

TEST_F(SalesScreen, ClosingWithATicketNumbersItAndLinksThePayments) {
    // The method needs a row here for its name, 'Tarjeta', to be found and stamped on the sale.
    shopExec("insert into modo_pago (id_modo_pago, modo_pago) values ('2', 'Tarjeta')");
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0); // 10.00 net at 21 %
    // The pending quantity applies to the next PonerLineas, so it must be set before that call: 2
    // x 4.00 is 8.00 net, 8.80 with tax.
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00003", 0); // 2 x 4.00 net at 10 %
    // Paid by card, then the change in cash, as the tender writes it.
    for (auto [modo, importe] : {std::pair{"2", 25.0}, std::pair{"1", -4.3}}) {
        // The payment rows know only the sale, since no ticket number is fixed until the sale is
        // closed. GuardarLineas finds them by id_venta and adds the ticket.
        TFrmFunciones::LedgerRow row;
        row.tipo = "E";
        row.descripcion = "Venta 1";
        row.fecha = QDate::currentDate();
        row.hora = QTime::currentTime();
        row.importe = importe;
        row.idModoPago = modo;
        row.idCaja = 1;
        row.idApcajas = 7;
        row.idVenta = 1;
        TFrmFunciones::writeLedgerRow(shop(), row);
    }
    // Another workstation took ticket 1 of the series since the screen showed it.
    EXPECT_EQ(w.Label4->text(), "1");
    shopExec("insert into tiquet (serie, id_tiquet) values ('F', 1)");

    // The number is worked out again at this point, not taken from Label4: the label says 1, but
    // F1 now exists, so the ticket becomes F2.
    w.GuardarLineas('t');

    QSqlQuery v =
        db::run(shop(), "select cerrada, id_tiquet, serie, bi, id_modo_pago, modo_pago, tarifa from "
                        "ventadirecta where id_venta = 1");
    ASSERT_TRUE(v.next());
    EXPECT_EQ(v.value(0).toString(), "S");
    EXPECT_EQ(v.value(1).toInt(), 2);
    EXPECT_EQ(v.value(2).toString(), "F");
    EXPECT_DOUBLE_EQ(v.value(3).toDouble(), 18.00); // the net base of the lines
    EXPECT_EQ(v.value(4).toString(), "2");          // the first method paid
    EXPECT_EQ(v.value(5).toString(), "Tarjeta");
    EXPECT_EQ(v.value(6).toString(), "Default");
    QSqlQuery t =
        db::run(shop(), "select bi, total, id_caja, id_apcajas, id_modo_pago, fecha_tiquet, id_empresa "
                        "from tiquet where serie = 'F' and id_tiquet = 2");
    ASSERT_TRUE(t.next());
    EXPECT_DOUBLE_EQ(t.value(0).toDouble(), 18.00);
    EXPECT_DOUBLE_EQ(t.value(1).toDouble(), 20.90); // 12.10 + 8.80
    EXPECT_EQ(t.value(2).toInt(), 1);
    EXPECT_EQ(t.value(3).toInt(), 7);
    EXPECT_EQ(t.value(4).toString(), "2");
    EXPECT_EQ(t.value(5).toDate(), QDate::currentDate());
    EXPECT_EQ(t.value(6).toString(), "001");
    QSqlQuery p =
        db::run(shop(), "select id_tiquet, serie_fac, descripcion from pagoscobros where id_venta = 1");
    // Counts the rows because the checks inside the loop would pass unnoticed if the query
    // returned none.
    int linked = 0;
    while (p.next()) {
        ++linked;
        EXPECT_EQ(p.value(0).toInt(), 2);
        EXPECT_EQ(p.value(1).toString(), "F");
        EXPECT_EQ(p.value(2).toString(), "Venta 1 Ticket F2");
    }
    EXPECT_EQ(linked, 2);
    // The screen now announces the number for the next ticket, one after F2.
    EXPECT_EQ(w.Label4->text(), "3");
}

TEST_F(SalesScreen, TheSeriesChosenAtClosingNumbersTheTicketAndStampsTheSale) {
    // The file is created empty, so only its presence can matter, not its content.
    QFile marker(QDir(programDir()).filePath("selserie.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    shopExec("insert into tiquet (serie, id_tiquet) values ('F', 5), ('B', 2)");
    // The hook stands in for the series window and answers by changing the setting. GuardarLineas
    // has to read the series after the hook has run, otherwise the ticket would be F6 instead of
    // B3.
    TFrmVentas::windows.chooseSeries = [this](TFrmVentas&) {
        settings().WriteString("CONFIGURACION", "SerieFactura", "B");
    };
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    w.GuardarLineas('t');
    EXPECT_EQ(saleField(1, "serie"), "B");
    EXPECT_EQ(saleField(1, "id_tiquet"), "3");
    EXPECT_EQ(shopScalar("select count(*) from tiquet where serie = 'B' and id_tiquet = 3").toInt(), 1);
    // Still only the F5 inserted above, so the series that was not chosen used up no number.
    EXPECT_EQ(shopScalar("select count(*) from tiquet where serie = 'F'").toInt(), 1);
}

TEST_F(SalesScreen, TheInvoiceRouteWithoutACustomerLeavesTheSaleOpen) {
    QString invoicedFor;
    TFrmVentas::windows.invoice = [&invoicedFor](TFrmVentas&, const QString& dni) { invoicedFor = dni; };
    TFrmVentas::windows.assignCustomer = [](TFrmVentas&) {}; // nobody chosen
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    w.sale.setFactura(true);
    w.GuardarLineas('f');
    // Without a customer the closing is abandoned: the sale stays 'M', the invoice box is cleared
    // and the invoice hook is not reached.
    EXPECT_EQ(saleField(1, "cerrada"), "M");
    EXPECT_TRUE(w.sale.facturacancelada);
    EXPECT_FALSE(w.CheckFactura->isChecked());
    EXPECT_TRUE(invoicedFor.isEmpty());

    // With the customer on the sale the invoicing window opens on a closed sale, without a ticket.
    shopExec("update ventadirecta set dni = '12345678Z' where id_venta = 1");
    // The first attempt set this flag, so it is cleared before trying again. The customer was
    // written straight to the table, which shows that GuardarLineas takes the dni from the stored
    // sale.
    w.sale.facturacancelada = false;
    w.GuardarLineas('f');
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_TRUE(shopScalar("select id_tiquet from ventadirecta where id_venta = 1").isNull());
    EXPECT_EQ(invoicedFor, "12345678Z");
    EXPECT_EQ(shopScalar("select count(*) from tiquet").toInt(), 0);
}

TEST_F(SalesScreen, TheEmployeeIsAskedOnTheKeypadWhenTheSettingsSaySo) {
    settings().WriteString("CONFIGURACION", "idcambioempleado", "S");
    settings().WriteString("CONFIGURACION", "IDCamareroVentas", "S");
    // The keypad writes the employee whose code was typed into the sale.
    for (auto [id, name] : {std::pair{7, "Eva"}, std::pair{8, "Juan"}})
        expectKeypad([id, name](QDialog*) {
            // Goes through the global FrmVentas because the keypad appears while open() is still
            // running, before w exists.
            FrmVentas->sale.setCamarero(id, name);
            FrmVentas->sale.camareroaceptado = true;
        });
    TFrmVentas& w = open();
    // Once when the screen opens, once when its first sale starts.
    EXPECT_EQ(keypads, (QStringList{"C", "C"}));
    EXPECT_EQ(w.Label11->text(), "Juan");
    EXPECT_EQ(saleField(1, "id_camarero"), "8");
}

TEST_F(SalesScreen, ShopModeHidesTablesAndKitchen) {
    for (const char* mode : {"S", "N"}) {
        settings().WriteString("CONFIGURACION", "hosteleria", mode);
        TFrmVentas& w = open();
        // The explicit QWidget* element type lets pointers to different widget classes share one
        // list.
        for (QWidget* hospitality : std::initializer_list<QWidget*>{
                 w.Label15, w.btnvercomedor, w.BitBtnAsignar, w.BitBtn5, w.SpeedButton1, w.radiobloque})
            EXPECT_EQ(hospitality->isHidden(), QString(mode) == "N")
                << mode << " " << qPrintable(hospitality->objectName());
        // Parking does not depend on tables, so its button stays in both modes.
        EXPECT_FALSE(w.BitBtn2->isHidden()) << mode;
        w.close();
        screen.reset();
    }
}
