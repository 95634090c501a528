/*
 * Checks that the rate windows fit the screen when there are many rates, once in Spanish and once
 * in English. SetUp() adds the rates and prices to the shop, then the test opens each window over
 * a newly started main window, brings up the pages that need data, collects faults from misfits()
 * and saves screenshots.
 */
#include "catalogue/unittarifas.h"
#include "core/unitmodhotel.h"
#include "sales/unitcambiotarifa.h"
#include "tests/look/lookfixture.h"

#include <QCoreApplication>

class PriceListsOnScreen : public LookTest {
  protected:
    void SetUp() override {
        LookTest::SetUp();
        QStringList rates;
        // Both %1 marks take the number, so rate 7 is named "Tarifa de temporada 7".
        for (int i = 1; i <= 21; ++i)
            rates << QString("('%1', 'Tarifa de temporada %1')").arg(i);
        shopExec("insert into tarifa (id_tarifa, nombre) values " + rates.join(", "));
        // Copies the articles inserted by LookTest::SetUp(), which must therefore have run; only
        // rate 1 gets prices.
        shopExec("insert into comg_tarifa (id_tarifa, id_complementog, id_tipo_comg, pvptarifa, activo) "
                 "select '1', id_complementog, id_tipo_comg, pvp, 1 from complementog");
    }
};

// The pages a rate shows only once rates exist (its prices, the bulk changes and the
// price panel) and the rate buttons of the sales screen's rate change fit the screen,
// in both languages.
TEST_F(PriceListsOnScreen, TheRatePagesAndTheRateButtonsShowWhole) {
    for (const char* code : {"es", "en"}) {
        // The main window reads its language as it starts, so it is dropped here and built again
        // by the next open().
        padre_.reset();
        setLanguage(code);
        if (QString(code) == "en") installShippedEnglish();
        {
            std::unique_ptr<QWidget> window = open(registered("TFrmTarifas"));
            auto* w = qobject_cast<TFrmTarifas*>(window.get());
            ASSERT_TRUE(w);
            w->PageControl1->setCurrentIndex(1);
            w->DBGrid2CellClick(0, TFrmTarifas::Edtar);
            QCoreApplication::processEvents();
            ASSERT_TRUE(w->PageControl2->isVisible()) << code;
            // An empty price table would pass the fit checks without proving anything.
            ASSERT_GT(w->Comg_Tarifa->recordCount(), 0) << code;
            const QStringList faults = misfits(w);
            EXPECT_TRUE(faults.isEmpty()) << code << ":\n" << faults.join("\n").toStdString();
            const QStringList gridFaults = gridMisfits(w->DBGrid2);
            EXPECT_TRUE(gridFaults.isEmpty()) << code << ":\n" << gridFaults.join("\n").toStdString();
            screenshot(QString("TFrmTarifas-prices-%1").arg(code));
            w->PageControl2->setCurrentIndex(1);
            QCoreApplication::processEvents();
            screenshot(QString("TFrmTarifas-options-%1").arg(code));
            window->hide();
        }
        {
            std::unique_ptr<QWidget> window = open(registered("TFrmCambioTarifa"));
            auto* w = qobject_cast<TFrmCambioTarifa*>(window.get());
            ASSERT_TRUE(w);
            QCoreApplication::processEvents();
            // 21 rates make three full rows of seven.
            ASSERT_EQ(w->botones().size(), 21) << code;
            // Seven to a row, none over its neighbour, the whole of each in its panel.
            for (TBoton2* b : w->botones()) {
                // geometry() is relative to the button's parent, so it is compared with the
                // panel's own rect().
                EXPECT_EQ(b->size(), QSize(73, 73)) << code;
                EXPECT_TRUE(w->Panel1->rect().contains(b->geometry())) << code;
            }
            const QStringList faults = misfits(w);
            EXPECT_TRUE(faults.isEmpty()) << code << ":\n" << faults.join("\n").toStdString();
            screenshot(QString("TFrmCambioTarifa-rates-%1").arg(code));
            window->hide();
        }
    }
}
