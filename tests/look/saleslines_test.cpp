#include "core/unitmodhotel.h"
#include "sales/unitventas.h"
#include "tests/look/lookfixture.h"
#include "widgets/unitfunciones_window.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <utility>

class SalesLinesOnScreen : public LookTest {};

// A line with a discount of 10.00, a dozen units and a three-figure price shows every
// value and caption whole, the article's name readable, and delete and move targets a
// finger can hit, in both languages.
TEST_F(SalesLinesOnScreen, EveryValueAndCaptionShowsWholeAndTheRowActionsAreTouchSized) {
    for (const char* code : {"es", "en"}) {
        restartIn(code);
        std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
        auto* sales = qobject_cast<TFrmVentas*>(window.get());
        ASSERT_TRUE(sales);
        for (const char* barcode : {"84100003", "84100001"}) {
            sales->EditBarras->setText(barcode);
            sales->lineacodbarras();
        }
        ASSERT_EQ(sales->QLineas->recordCount(), 2) << code;
        shopExec("update ventadir_comg set descuento = 10, cantidad = 12, pvptiquet = 125.50, precio = "
                 "114.09 where id_venta = ? and "
                 "id_complementog = '00003'",
                 {sales->sale.idVenta()});
        TFrmFunciones::Refrescar(*sales->QLineas);
        QCoreApplication::processEvents();

        const QStringList faults = gridMisfits(sales->DBGrid1);
        EXPECT_TRUE(faults.isEmpty()) << code << ":\n" << faults.join("\n").toStdString();
        EXPECT_GE(sales->DBGrid1->columnWidth(3), 50) << code << ": the article's name";
        for (int action : {0, 10, 11}) // delete, up, down
            EXPECT_GE(sales->DBGrid1->columnWidth(action), 32) << code << " column " << action;
        EXPECT_GE(sales->DBGrid1->verticalHeader()->defaultSectionSize(), 40) << code;
        screenshot(QString("TFrmVentas-lines-%1").arg(code));

        // The discount and note panels of the current line, over the right column.
        for (auto [panel, name] : {std::pair{&TFrmVentas::AdvGlowButton18Click, "discount"},
                                   std::pair{&TFrmVentas::SpeedButton2Click, "note"}}) {
            (sales->*panel)();
            QCoreApplication::processEvents();
            ASSERT_TRUE(sales->PanelAcciones->isVisible()) << name;
            const QStringList panelFaults = misfits(sales);
            EXPECT_TRUE(panelFaults.isEmpty()) << code << " " << name << ":\n"
                                               << panelFaults.join("\n").toStdString();
            screenshot(QString("TFrmVentas-%1-%2").arg(name, code));
            sales->cerrarPanelAcciones();
        }
        window->hide();
    }
}
