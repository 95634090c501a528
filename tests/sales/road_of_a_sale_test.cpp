#include "core/unitfunciones_money.h"
#include "core/unitmodzelta.h"
#include "tests/sales/finishfixture.h"
#include "tills/tillsessions.h"
#include "tills/unitadmincajas.h"
#include "tills/unithistocierres.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <functional>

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

    // The next sales screen, once its employee chooser is closed (the employee logged in
    // sells): shown on its bar-code page, worked by `act`, left with "Salir".
    void atTheSalesScreen(std::function<void(TFrmVentas&)> act) {
        dialogs_->modal([](QDialog*) { return int(QDialog::Rejected); });
        dialogs_->modal([act](QDialog* d) {
            auto* w = qobject_cast<TFrmVentas*>(d);
            EXPECT_TRUE(w) << "the sales screen was expected";
            if (!w) return int(QDialog::Rejected);
            w->show();
            w->PageControl1->setCurrentWidget(w->tabbarras);
            act(*w);
            w->BitBtnSalirClick();
            return int(QDialog::Accepted);
        });
    }
    static void scan(TFrmVentas& w, const char* code) {
        QTest::keyClicks(w.EditBarras, code);
        QTest::keyClick(w.EditBarras, Qt::Key_Return);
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
    atTheSalesScreen([&](TFrmVentas& w) {
        for (const char* code : {"8410001", "8410003", "8410002"})
            scan(w, code);
        shownTotal = w.Edit2->text();
        QTest::keyClick(&w, Qt::Key_F1);
        nextSale = w.Label9->text();
        nextTicket = w.Label4->text();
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

// Three lines whose amounts each end in half a cent once 10 % is taken off the sale
// (2.655, 3 x 1.035 and 4.005), and a fourth rung up after the discount: the customer
// who adds up the lines the screen and the ticket show finds the total that was
// charged, kept on the ticket, written to the ledger and counted at the closing.
TEST_F(RoadOfASale, EveryFigureOfTheSaleIsTheSumOfItsLinesAsShown) {
    // id, name, price with VAT, VAT, bar code; the net kept as the till keeps a typed price.
    const std::tuple<const char*, const char*, double, double, const char*> articles[] = {
        {"00004", "Tostada con tomate", 2.95, 10, "8410004"},
        {"00005", "Zumo de naranja", 1.15, 21, "8410005"},
        {"00006", "Ración de tortilla", 4.45, 10, "8410006"}};
    for (auto [id, name, gross, vat, barcode] : articles) {
        shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                 "complementog, precio, pvp, avgiva, codbarras, cafeteria, venta) values ('001', '01', "
                 "'0001', ?, ?, ?, ?, ?, ?, 'S', 'S')",
                 {id, name, TFrmFunciones::RestaIVAPVP(gross, vat), gross, vat, barcode});
        shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                 "id_complementog, cantidad, variacion) values ('01', '001', '01', '0001', ?, 10, 0)",
                 {id});
    }
    settings().WriteString("CONFIGURACION", "mailcierre", "Y");
    TFrmHistoCierres::windows.mailClosing = [](const QString&) { return QString(); };
    dialogs_->modal([](QDialog* d) {
        if (auto* admin = qobject_cast<TFrmAdminCajas*>(d)) admin->BtnAbrirCajaClick();
        return int(QDialog::Accepted);
    });
    padre->Cmb_PantallaVentasClick();
    ASSERT_TRUE(tillHasOpenSession("1"));

    const double lines[] = {2.66, 3.11, 4.01, 12.10};
    QStringList shownLines;
    QString shownTotal;
    atTheSalesScreen([&](TFrmVentas& w) {
        scan(w, "8410004");
        w.padClick(3);
        scan(w, "8410005");
        scan(w, "8410006");
        w.cmb_descuentototalClick();
        w.DBEdit3->setText("10");
        w.AdvGlowButton19Click();
        // The sale exactly is 9.765: its lines as shown make 9.78.
        EXPECT_EQ(w.Edit2->text(), QLocale().toString(9.78, 'f', 2));
        // Rung up after the discount, the line joins the total the screen keeps.
        scan(w, "8410001");
        // What the grid paints in its "Total" column.
        QAbstractItemModel* grid = w.DBGrid1->model();
        auto* cell = qobject_cast<QStyledItemDelegate*>(w.DBGrid1->itemDelegateForColumn(7));
        EXPECT_TRUE(cell);
        for (int row = 0; cell && row < grid->rowCount(); ++row)
            shownLines << cell->displayText(grid->index(row, 7).data(), QLocale());
        shownTotal = w.Edit2->text();
        QTest::keyClick(&w, Qt::Key_F1);
    });
    double asked = 0;
    tenderscript::pays(*dialogs_, {{"30", ""}, {"", ""}}, &asked);
    padre->Cmb_PantallaVentasClick();
    EXPECT_EQ(dialogs_->pending(), 0);

    // The screen: each line to the cent and the total their sum (exactly 21.865).
    ASSERT_EQ(shownLines.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shownLines[i], QLocale().toString(lines[i], 'f', 2));
    EXPECT_EQ(shownTotal, QLocale().toString(21.88, 'f', 2));
    EXPECT_DOUBLE_EQ(asked, 21.88);

    // The ticket kept and the ledger: 30 handed over, 8.12 given back, 21.88 in the till.
    EXPECT_DOUBLE_EQ(shopScalar("select total from tiquet where serie = 'F' and id_tiquet = 1").toDouble(),
                     21.88);
    EXPECT_DOUBLE_EQ(shopScalar("select pagadocliente from ventadirecta where id_venta = 1").toDouble(), 30);
    QSqlQuery p = db::run(shop(), "select importe, saldo from pagoscobros where id_caja = 1 and tipo = 'E' "
                                  "order by id_pagoscobros");
    for (auto [importe, saldo] : {std::pair{30.0, 30.0}, std::pair{-8.12, 21.88}}) {
        ASSERT_TRUE(p.next());
        EXPECT_DOUBLE_EQ(p.value(0).toDouble(), importe);
        EXPECT_DOUBLE_EQ(p.value(1).toDouble(), saldo);
    }
    EXPECT_FALSE(p.next());

    // The printed ticket: its lines add up to its TOTAL, and the change is that of the total.
    ASSERT_EQ(report::paperJobs().size(), 1);
    const QString text =
        tenderscript::pdfText(report::paperJobs()[0].file).replace(QRegularExpression("[ \\t]+"), " ");
    auto printed = [](double v) { return printedAmount(v); };
    for (auto [line, amount] : {std::pair{"Tostada con tomate", 2.66}, std::pair{"Zumo de naranja", 3.11},
                                std::pair{"Ración de tortilla", 4.01}, std::pair{"Agua mineral", 12.10}}) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(QString::fromUtf8(line)) + "[^\\n]* ([-\\d.,]+)\\n")
                .match(text);
        ASSERT_TRUE(m.hasMatch()) << line << "\n" << text.toStdString();
        EXPECT_EQ(m.captured(1), printed(amount)) << line;
    }
    for (const QString& expected :
         {"TOTAL " + printed(21.88), "Entregado " + printed(30), "Cambio " + printed(8.12)})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The closing: the session's takings, change and balance are those of the ledger.
    {
        TFrmAdminCajas admin;
        ASSERT_EQ(admin.idcaja, "1");
        dialogs_->button(QMessageBox::Yes);
        admin.BtnCerrarCajaClick();
    }
    EXPECT_FALSE(tillHasOpenSession("1"));
    QSqlQuery s = db::run(shop(), "select cambio_final, cambio_finalreal from apcajas where id_caja = 1");
    ASSERT_TRUE(s.next());
    EXPECT_DOUBLE_EQ(s.value(0).toDouble(), 21.88);
    EXPECT_DOUBLE_EQ(s.value(1).toDouble(), 21.88);
    const QString closing =
        tenderscript::pdfText(QDir(TFrmHistoCierres::closingFolder()).filePath("cierre.pdf"))
            .replace(QRegularExpression("[ \\t]+"), " ");
    for (const QString& expected :
         {"Total cobros " + printed(30), "Total pagos " + printed(-8.12), "SALDO " + printed(21.88)})
        EXPECT_TRUE(closing.contains(expected)) << expected.toStdString() << "\n" << closing.toStdString();
    TFrmHistoCierres::windows.mailClosing = {};
}
