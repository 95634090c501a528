#include "core/unitmodzelta.h"
#include "tests/sales/finishfixture.h"
#include "tills/tillsessions.h"
#include "tills/unitadmincajas.h"

#include <QSqlQuery>
#include <QTest>

// The program started on this test's databases with its main window, a till
// "Caja 1" whose session is not open yet, its warehouse and three articles with
// stock, and the employee Ana logged in. Paper prints land as PDF files.
class RoadOfASale : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        settings().WriteString("CONFIGURACION", "NombreCaja", "Caja 1");
        settings().WriteString("CONFIGURACION", "NombreAlmacen", "Principal");
        settings().WriteString("CONFIGURACION", "checkcant1", "N");
        settings().WriteString("CONFIGURACION", "MostrarPantImprimir", "N");
        padre = startProgram();
        ASSERT_NE(padre, nullptr);
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Caja 1')");
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal')");
        shopExec("insert into camareros (id_camarero, nombre, activo) values (3, 'Ana', 'S')");
        grantEveryRight({3});
        shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bar', 'S')");
        // id, name, net, gross, VAT, bar code
        const std::tuple<const char*, const char*, double, double, double, const char*> articles[] = {
            {"00001", "Agua mineral", 10, 12.10, 21, "8410001"},
            {"00002", "Café con leche", 1.20, 1.32, 10, "8410002"},
            {"00003", "Bocadillo de jamón", 4, 4.40, 10, "8410003"}};
        for (auto [id, name, net, gross, vat, barcode] : articles) {
            shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                     "complementog, "
                     "precio, pvp, avgiva, codbarras, cafeteria, venta, date_mod) values ('001', '01', "
                     "'0001', ?, ?, "
                     "?, ?, ?, ?, 'S', 'S', '2001-01-01 00:00:00')",
                     {id, name, net, gross, vat, barcode});
            shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                     "id_complementog, cantidad, variacion) values ('01', '001', '01', '0001', ?, 10, 0)",
                     {id});
        }
        ModHotel->Almacen->refresh();
        ModHotel->Cajas->refresh();
        padre->idcaja = "1";
        padre->idcamarero = 3;
        paper_ = tmp_->filePath("paper");
        QDir().mkpath(paper_);
        report::setPaperOutputFolder(paper_);
        report::paperJobs().clear();
    }
    void TearDown() override {
        report::setPaperOutputFolder({});
        report::paperJobs().clear();
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }

    TFrmPadre* padre = nullptr;
    QString paper_;
};

TEST_F(RoadOfASale, OpenTheTillRingUpPayWithChangeAndTheTicketComesOut) {
    // The sales button of a till without an open session leads to its opening.
    dialogs_->modal([](QDialog* d) {
        auto* admin = qobject_cast<TFrmAdminCajas*>(d);
        EXPECT_TRUE(admin) << "the till administration was expected";
        if (admin) admin->BtnAbrirCajaClick();
        return int(QDialog::Accepted);
    });
    padre->Cmb_PantallaVentasClick();
    ASSERT_TRUE(tillHasOpenSession("1"));
    const int session =
        shopScalar("select id_apcajas from apcajas where id_caja = 1 and abierta = 'S'").toInt();

    // Now it opens the sales screen: three articles scanned, F1, 20.00 given.
    QString shownTotal, nextSale, nextTicket;
    // The screen first shows its employee chooser: closed, the employee logged in sells.
    dialogs_->modal([](QDialog*) { return int(QDialog::Rejected); });
    dialogs_->modal([&](QDialog* d) {
        auto* w = qobject_cast<TFrmVentas*>(d);
        EXPECT_TRUE(w) << "the sales screen was expected";
        if (!w) return int(QDialog::Rejected);
        w->show();
        w->PageControl1->setCurrentWidget(w->tabbarras);
        for (const char* code : {"8410001", "8410003", "8410002"}) {
            QTest::keyClicks(w->EditBarras, code);
            QTest::keyClick(w->EditBarras, Qt::Key_Return);
        }
        shownTotal = w->Edit2->text();
        QTest::keyClick(w, Qt::Key_F1);
        nextSale = w->Label9->text();
        nextTicket = w->Label4->text();
        w->BitBtnSalirClick();
        return int(QDialog::Accepted);
    });
    tenderscript::pays(*dialogs_, {{"20", ""}, {"", ""}});
    padre->Cmb_PantallaVentasClick();
    EXPECT_EQ(dialogs_->pending(), 0);
    EXPECT_EQ(shownTotal, QLocale().toString(17.82, 'f', 2));
    EXPECT_EQ(nextSale, "2");
    EXPECT_EQ(nextTicket, "2");

    // The sale, closed with ticket F-1.
    QSqlQuery v =
        db::run(shop(), "select cerrada, id_tiquet, serie, bi, id_modo_pago, modo_pago, id_camarero, id_caja "
                        "from ventadirecta where id_venta = 1");
    ASSERT_TRUE(v.next());
    EXPECT_EQ(v.value(0).toString(), "S");
    EXPECT_EQ(v.value(1).toInt(), 1);
    EXPECT_EQ(v.value(2).toString(), "F");
    EXPECT_DOUBLE_EQ(v.value(3).toDouble(), 15.20);
    EXPECT_EQ(v.value(4).toString(), "1");
    EXPECT_EQ(v.value(5).toString(), "Contado");
    EXPECT_EQ(v.value(6).toInt(), 3);
    EXPECT_EQ(v.value(7).toInt(), 1);
    QSqlQuery t =
        db::run(shop(), "select total, bi, id_caja, id_apcajas, id_modo_pago, fecha_tiquet from tiquet "
                        "where serie = 'F' and id_tiquet = 1");
    ASSERT_TRUE(t.next());
    EXPECT_DOUBLE_EQ(t.value(0).toDouble(), 17.82);
    EXPECT_DOUBLE_EQ(t.value(1).toDouble(), 15.20);
    EXPECT_EQ(t.value(2).toInt(), 1);
    EXPECT_EQ(t.value(3).toInt(), session);
    EXPECT_EQ(t.value(4).toString(), "1");
    EXPECT_EQ(t.value(5).toDate(), QDate::currentDate());
    EXPECT_EQ(shopScalar("select count(*) from tiquet").toInt(), 1);
    // The empty sale the screen started next went when it closed.
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta").toInt(), 1);

    // The ledger: the session's opening, the 20.00 given and the change, each with the till's balance.
    struct Row {
        const char* tipo;
        double importe, saldo;
        const char* descripcion;
    };
    const Row expected[] = {{"V", 0, 0, nullptr},
                            {"E", 20.00, 20.00, "Venta 1 Ticket F1"},
                            {"E", -2.18, 17.82, "Venta 1 Ticket F1"}};
    QSqlQuery p = db::run(shop(), "select tipo, importe, saldo, descripcion, id_apcajas, id_venta, id_tiquet "
                                  "from pagoscobros where id_caja = 1 order by id_pagoscobros");
    for (const Row& r : expected) {
        ASSERT_TRUE(p.next()) << r.tipo;
        EXPECT_EQ(p.value(0).toString(), r.tipo);
        EXPECT_DOUBLE_EQ(p.value(1).toDouble(), r.importe);
        EXPECT_DOUBLE_EQ(p.value(2).toDouble(), r.saldo);
        EXPECT_EQ(p.value(4).toInt(), session);
        if (!r.descripcion) continue;
        EXPECT_EQ(p.value(3).toString(), r.descripcion);
        EXPECT_EQ(p.value(5).toInt(), 1);
        EXPECT_EQ(p.value(6).toInt(), 1);
    }
    EXPECT_FALSE(p.next());

    // The stock went with the lines, and the articles are marked as changed.
    EXPECT_EQ(shopScalar("select group_concat(cantidad order by id_complementog) from almacen_complementg")
                  .toString(),
              "9,9,9");
    EXPECT_EQ(shopScalar("select count(*) from complementog where date_mod > '2001-01-01'").toInt(), 3);

    // The ticket came out of the printer with its lines.
    ASSERT_EQ(report::paperJobs().size(), 1);
    const QString text = tenderscript::pdfText(report::paperJobs()[0].file);
    for (const char* expectedText :
         {"Ticket F-1", "Le atendió: Ana", "Agua mineral", "Bocadillo de jamón", "Café con leche", "TOTAL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expectedText))) << expectedText << "\n"
                                                                    << text.toStdString();
    EXPECT_TRUE(text.contains(printedAmount(17.82))) << text.toStdString();
}
