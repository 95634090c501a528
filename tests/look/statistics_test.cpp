/*
 * Inserts two sales with three lines between them, then walks the statistics window through its
 * totals page, its tax page and the Z panel, once per language. Each grid's row count is asserted
 * before its fit is measured. Report runs go through a static hook that the test replaces and the
 * fixture restores.
 */
#include "db/dataset.h"
#include "printing/unitfunciones_print.h"
#include "tests/look/lookfixture.h"
#include "tills/unitconsultas.h"
#include "tills/unitreports.h"

#include <QCoreApplication>

class StatisticsOnScreen : public LookTest {
  protected:
    // Runs even when an ASSERT leaves the test early, so the replaced runner never reaches the
    // next test.
    void TearDown() override {
        TFrmFunciones::reportRunner = TFrmReports::run;
        LookTest::TearDown();
    }
};

// A day of sales read per hour and per tax rate shows every figure and caption whole,
// and the Z panel and its question fit the screen, in both languages.
TEST_F(StatisticsOnScreen, ThePagesAndTheZPanelsShowWhole) {
    shopExec("insert into ventadirecta (id_venta, id_caja, id_camarero, fecha_venta, hora, cerrada, serie, "
             "id_tiquet) values (901, 1, 3, curdate(), '10:15:00', 'S', 'A', 1), (902, 1, 3, curdate(), "
             "'13:40:00', 'S', 'A', 2)");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
        "impuesto2, precio_compra, complementog) values (901, 1, '00001', 12, 114.09, 21, 0, 60, 'Agua'), "
        "(901, 2, '00002', 3, 1.2, 10, 0, 0.3, 'Café'), (902, 1, '00001', 1, 1250.5, 21, 1.5, 600, "
        "'Agua')");
    TFrmFunciones::reportRunner = [](const TFrmFunciones::ReportRun&) { return true; };
    for (const char* code : {"es", "en"}) {
        // Emptied before the language changes, so what it holds from the Spanish pass is not
        // reused in the English one. The statistics window of that pass is already gone, as it
        // lives only inside the loop body.
        padre_.reset();
        setLanguage(code);
        if (QString(code) == "en") installShippedEnglish();
        std::unique_ptr<QWidget> window = open(registered("TFrmConsultas"));
        auto* w = qobject_cast<TFrmConsultas*>(window.get());
        ASSERT_TRUE(w);
        w->radiogrupo[4]->setChecked(true);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->dataset(stats::Totales)->recordCount(), 2) << code;
        EXPECT_TRUE(gridMisfits(w->grid(stats::Totales)).isEmpty())
            << code << gridMisfits(w->grid(stats::Totales)).join("\n").toStdString();
        screenshot(QString("TFrmConsultas-totales-%1").arg(code));
        w->tabs->setCurrentIndex(stats::Impuestos);
        QCoreApplication::processEvents();
        // The three lines carry three different pairs of avgiva and impuesto2: 21 with 0, 10 with
        // 0, and 21 with 1.5.
        ASSERT_EQ(w->dataset(stats::Impuestos)->recordCount(), 3) << code;
        EXPECT_TRUE(gridMisfits(w->grid(stats::Impuestos)).isEmpty())
            << code << gridMisfits(w->grid(stats::Impuestos)).join("\n").toStdString();
        screenshot(QString("TFrmConsultas-impuestos-%1").arg(code));

        w->BtnInformeZNumeradoClick();
        // The question is opened from the Z panel and both are still open when the window is
        // measured; they are then closed in reverse order.
        ASSERT_TRUE(w->BtnNuevoInformeClick());
        QCoreApplication::processEvents();
        EXPECT_TRUE(misfits(w).isEmpty()) << code << misfits(w).join("\n").toStdString();
        screenshot(QString("TFrmConsultas-z-%1").arg(code));
        w->BtnNoClick();
        w->BtnCerrarZClick();
    }
}
