#include "sales/unitcambiotarifa.h"
#include "tests/sales/salesfixture.h"

#include <QSqlQuery>

// A sale of an Agua (12.10 at 21 %), a Café (1.32 at 10 %), a Bocadillo (4.40 at 10 %)
// and a free Tapa, and the rates "Terraza" (prices for the Agua and the Café, and for the
// Tapa, which stays free) and one whose name holds a quote (a price for the Bocadillo).
class RateSwitching : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        shopExec("insert into tarifa (id_tarifa, nombre) values ('1', 'Terraza'), ('2', 'Bar d''Oro')");
        shopExec("insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) values ('1', '00001', 15), "
                 "('1', '00002', 2.2), ('1', '00004', 3), ('2', '00003', 5.5)");
        shopExec("insert into camareros (id_camarero, nombre) values (5, 'Eva')");
        grantEveryRight({5});
        shopExec("update camareros set modtraspreticket = 'N', modtiquet = 'N' where id_camarero = 5");
    }
    TFrmVentas& saleOfFour() {
        TFrmVentas& w = open();
        w.sale.pedirprecio = false;
        for (const char* id : {"00001", "00002", "00003", "00004"})
            w.PonerLineas(id, 0);
        return w;
    }
    // The window as the sales screen shows it, with its rate buttons built.
    std::unique_ptr<TFrmCambioTarifa> rateWindow() {
        auto window = std::make_unique<TFrmCambioTarifa>(screen.get());
        window->FormShow();
        return window;
    }
    TBoton2* button(TFrmCambioTarifa& window, const QString& id) {
        for (TBoton2* b : window.botones())
            if (b->Cadenas.value(0) == id) return b;
        return nullptr;
    }
    QString snapshot() {
        return shopScalar("select group_concat(concat_ws('|', id_linea, precio, pvptiquet, total) order by "
                          "id_linea) from ventadir_comg where id_venta = ?",
                          {saleId()})
                   .toString() +
               "#" + saleField(saleId(), "tarifa");
    }
};

TEST_F(RateSwitching, EveryPricedLineTakesTheRatesPriceAndTheStandardPriceBringsThemBack) {
    TFrmVentas& w = saleOfFour();
    auto window = rateWindow();
    EXPECT_EQ(window->windowTitle(), "Cambio de Tarifa");
    ASSERT_EQ(window->botones().size(), 2);
    EXPECT_EQ(window->botones()[0]->text(), "Terraza");
    EXPECT_EQ(window->botones()[1]->text(), "Bar d'Oro");
    EXPECT_TRUE(window->radiotipo_0->isChecked());

    window->TBoton2Click(button(*window, "1"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(w.Label5->text(), "1 - Terraza");
    EXPECT_EQ(saleField(saleId(), "tarifa"), "1 - Terraza");
    struct Expected {
        double pvptiquet, precio, total;
    };
    auto check = [&](const QList<Expected>& expected, const char* what) {
        const QList<Line> l = lines(saleId());
        ASSERT_EQ(l.size(), expected.size()) << what;
        for (int i = 0; i < l.size(); ++i) {
            EXPECT_NEAR(l[i].pvptiquet, expected[i].pvptiquet, 1e-9) << what << " line " << i + 1;
            EXPECT_NEAR(l[i].precio, expected[i].precio, 1e-9) << what << " line " << i + 1;
            EXPECT_NEAR(l[i].total, expected[i].total, 1e-9) << what << " line " << i + 1;
        }
    };
    // The Bocadillo has no price in the rate and keeps its own; the free Tapa stays free.
    check({{15, 15 / 1.21, 15}, {2.2, 2.0, 2.2}, {4.40, 4, 4.40}, {0, 0, 0}}, "Terraza");
    // The total counts the second tax of none of them (the customer pays none) and is shown.
    EXPECT_EQ(w.Edit2->text(), "21.60");

    auto standard = rateWindow();
    standard->BitBtn1Click();
    EXPECT_EQ(w.Label5->text(), "Default");
    EXPECT_EQ(saleField(saleId(), "tarifa"), "Default");
    check({{12.10, 10, 12.10}, {1.32, 1.2, 1.32}, {4.40, 4, 4.40}, {0, 0, 0}}, "standard");
    EXPECT_EQ(w.Edit2->text(), "17.82");

    // "Solo la venta en curso": the next sale starts on the rate the screen had.
    auto once = rateWindow();
    once->TBoton2Click(button(*once, "1"));
    const qlonglong first = saleId();
    w.BitBtn2Click();
    ASSERT_NE(saleId(), first);
    EXPECT_EQ(w.Label5->text(), "Default");
    EXPECT_EQ(saleField(saleId(), "tarifa"), "Default");
    EXPECT_EQ(saleField(first, "tarifa"), "1 - Terraza");
}

TEST_F(RateSwitching, ARateWhoseNameHasAQuoteIsStoredAsItIsAndKeptForTheNextSales) {
    TFrmVentas& w = saleOfFour();
    auto window = rateWindow();
    window->radiotipo_1->setChecked(true);
    window->TBoton2Click(button(*window, "2"));
    EXPECT_EQ(w.Label5->text(), "2 - Bar d'Oro");
    EXPECT_EQ(saleField(saleId(), "tarifa"), "2 - Bar d'Oro");
    EXPECT_NEAR(lines(saleId())[2].pvptiquet, 5.5, 1e-9);
    EXPECT_NEAR(lines(saleId())[2].precio, 5, 1e-9);
    EXPECT_NEAR(lines(saleId())[0].pvptiquet, 12.10, 1e-9);

    // "Venta en curso y sucesivas": the next sale is on the rate and prices its lines by it.
    const qlonglong first = saleId();
    w.BitBtn2Click();
    ASSERT_NE(saleId(), first);
    EXPECT_EQ(w.Label5->text(), "2 - Bar d'Oro");
    EXPECT_EQ(saleField(saleId(), "tarifa"), "2 - Bar d'Oro");
    w.PonerLineas("00003", 0);
    EXPECT_NEAR(lines(saleId())[0].pvptiquet, 5.5, 1e-9);
}

TEST_F(RateSwitching, APrintedTicketOrAKitchenOrderRefusesTheSwitchForWhoMayNotChangeThem) {
    TFrmVentas& w = saleOfFour();
    struct Case {
        const char* what;
        const char* sale;
        const char* line;
        QString refusal;
    };
    const Case cases[] = {
        {"printed", "update ventadirecta set imppretiquet = 'S' where id_venta = ?",
         "update ventadir_comg set cocina = 0 where id_venta = ?",
         "Ya se ha impreso el ticket, no dispone de sufientes privilegios para realizar esta accion"},
        {"kitchen", "update ventadirecta set imppretiquet = 'N' where id_venta = ?",
         "update ventadir_comg set cocina = 1 where id_venta = ? and id_linea = 3",
         "Ya se ha impreso el ticket de cocina, no dispone de sufientes privilegios para realizar esta "
         "accion"},
    };
    for (const Case& c : cases) {
        shopExec(c.sale, {saleId()});
        shopExec(c.line, {saleId()});
        w.sale.setCamarero(5, "Eva");
        const QString before = snapshot();
        dialogs_->seen.clear();
        auto window = rateWindow();
        window->TBoton2Click(button(*window, "1"));
        EXPECT_TRUE(dialogs_->saw(c.refusal)) << c.what;
        EXPECT_EQ(window->result(), QDialog::Rejected) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
        EXPECT_EQ(w.Label5->text(), "Default") << c.what;

        // Ana may change what was printed or sent.
        w.sale.setCamarero(3, "Ana");
        auto allowed = rateWindow();
        allowed->TBoton2Click(button(*allowed, "1"));
        EXPECT_EQ(saleField(saleId(), "tarifa"), "1 - Terraza") << c.what;
        EXPECT_NEAR(lines(saleId())[0].pvptiquet, 15, 1e-9) << c.what;
        auto back = rateWindow();
        back->BitBtn1Click();
        EXPECT_EQ(w.Label5->text(), "Default") << c.what;
    }
    // A free line sent to the kitchen is not repriced, so it does not stop the switch.
    shopExec("update ventadir_comg set cocina = 0 where id_venta = ?", {saleId()});
    shopExec("update ventadir_comg set cocina = 1 where id_venta = ? and id_linea = 4", {saleId()});
    w.sale.setCamarero(5, "Eva");
    auto window = rateWindow();
    window->TBoton2Click(button(*window, "1"));
    EXPECT_EQ(saleField(saleId(), "tarifa"), "1 - Terraza");
}

TEST_F(RateSwitching, TheButtonsStandSevenToARowAndTheThirdRowGoesOnToTheRight) {
    QStringList values;
    for (int i = 3; i <= 23; ++i)
        values << QString("('%1', 'Tarifa %1')").arg(i);
    shopExec("insert into tarifa (id_tarifa, nombre) values " + values.join(", "));
    open();
    auto window = rateWindow();
    const QList<TBoton2*> b = window->botones();
    ASSERT_EQ(b.size(), 23);
    // In the rates' number order: "10" comes after "9".
    EXPECT_EQ(b[9]->Cadenas.value(0), "10");
    const struct {
        int index, x, y;
    } places[] = {{0, 8, 8},      {6, 488, 8},    {7, 8, 86},    {14, 8, 164},
                  {20, 488, 164}, {21, 568, 164}, {22, 648, 164}};
    for (const auto& p : places) {
        EXPECT_EQ(b[p.index]->geometry(), QRect(p.x, p.y, 73, 73)) << p.index;
    }
    // The buttons past the window's width can still be reached.
    EXPECT_GE(window->Panel1->width(), 648 + 73);
}

TEST_F(RateSwitching, TheSalesScreensButtonOpensTheWindowForWhoMaySwitch) {
    TFrmVentas& w = saleOfFour();
    shopExec("insert into camareros (id_camarero, nombre) values (6, 'Pau')");
    grantEveryRight({6});
    shopExec("update camareros set cambiartarifa = 'N' where id_camarero = 6");
    int shown = 0;
    dialogs_->modal([&](QDialog* d) {
        ++shown;
        auto* window = qobject_cast<TFrmCambioTarifa*>(d);
        EXPECT_NE(window, nullptr);
        if (window) {
            window->FormShow();
            window->TBoton2Click(button(*window, "1"));
        }
        return int(QDialog::Accepted);
    });
    w.BitBtnCambTarifa->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w.Label5->text(), "1 - Terraza");

    w.sale.setCamarero(6, "Pau");
    w.BitBtnCambTarifaClick();
    EXPECT_EQ(shown, 1);
}

TEST_F(RateSwitching, ARateDeletedElsewhereWhileTheWindowIsOpenIsSaidAndLabelsNoSale) {
    TFrmVentas& w = saleOfFour();
    auto window = rateWindow();
    const QString before = snapshot();
    // Another workstation deletes the rate while its button is shown.
    shopExec("delete from comg_tarifa where id_tarifa = '2'");
    shopExec("delete from tarifa where id_tarifa = '2'");
    window->radiotipo_1->setChecked(true);
    window->TBoton2Click(button(*window, "2"));
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(dialogs_->saw("La tarifa ya no existe: otro puesto la ha borrado"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(w.Label5->text(), "Default");
    const qlonglong first = saleId();
    w.BitBtn2Click();
    ASSERT_NE(saleId(), first);
    EXPECT_EQ(saleField(saleId(), "tarifa"), "Default") << "nor the sales that follow";
}
