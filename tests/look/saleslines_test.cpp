#include "core/unitmodhotel.h"
#include "sales/unitentradassalidascaja.h"
#include "sales/unitpagar.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "tests/look/lookfixture.h"
#include "widgets/unitfunciones_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <functional>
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

// The discount typed over the value the field shows replaces it, on the real display: the
// field shows its "0" and has it selected when it opens, so typing 10 gives 10, not 100.
TEST_F(SalesLinesOnScreen, TheDiscountTypedReplacesTheValueShown) {
    std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
    auto* sales = qobject_cast<TFrmVentas*>(window.get());
    ASSERT_TRUE(sales);
    sales->activateWindow();
    sales->EditBarras->setText("84100001");
    sales->lineacodbarras();
    ASSERT_EQ(sales->QLineas->recordCount(), 1);
    // A touch on the line's discount cell, as the cashier opens it.
    const QModelIndex cell = sales->DBGrid1->model()->index(0, 5);
    QTest::mouseClick(sales->DBGrid1->viewport(), Qt::LeftButton, {},
                      sales->DBGrid1->visualRect(cell).center());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QLineEdit* field = sales->DBEdit3;
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "0");
    EXPECT_EQ(field->selectedText(), "0");
    // The value lies inside the field, where a person sees it.
    const int needed = field->fontMetrics().horizontalAdvance(field->text());
    EXPECT_GE(field->width(), needed + 8);
    QWidget* typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : field;
    QTest::keyClicks(typedInto, "10");
    EXPECT_EQ(field->text(), "10");
    sales->AdvGlowButton19Click();
    EXPECT_DOUBLE_EQ(
        shopScalar("select descuento from ventadir_comg where id_venta = ?", {sales->sale.idVenta()})
            .toDouble(),
        10);
}

namespace {

// A person touches the field at its left end, where the cursor would land before the
// value shown, and types 10.
QString touchedAndTyped(QLineEdit* field) {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QTest::keyClicks(field, "10");
    return field->text();
}

// The next modal window, a W, shown and active as a person finds it: what its field shows
// goes into shown, the field touched and 10 typed into typed; then close ends it.
template <class W>
std::function<int(QDialog*)> typedIn(QLineEdit* W::*field, void (W::*close)(), QString& shown,
                                     QString& typed) {
    return [field, close, &shown, &typed](QDialog* d) {
        auto* w = qobject_cast<W*>(d);
        EXPECT_TRUE(w) << "another window was expected";
        if (!w) return int(QDialog::Rejected);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        shown = (w->*field)->text();
        typed = touchedAndTyped(w->*field);
        (w->*close)();
        w->hide();
        return w->result();
    };
}

} // namespace

// Every way to a number of the sales screen shows the value inside its field and takes
// what is typed in its place: the discount of a line (its cell, its button, again over a
// discount already given), of the whole sale, and the keypad's quantity and price.
TEST_F(SalesLinesOnScreen, EveryNumberFieldTakesTheTypedValueInPlaceOfTheOneShown) {
    std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
    auto* sales = qobject_cast<TFrmVentas*>(window.get());
    ASSERT_TRUE(sales);
    sales->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sales));
    sales->EditBarras->setText("84100001");
    sales->lineacodbarras();
    ASSERT_EQ(sales->QLineas->recordCount(), 1);
    auto touchCell = [sales](int column) {
        const QModelIndex cell = sales->DBGrid1->model()->index(0, column);
        QTest::mouseClick(sales->DBGrid1->viewport(), Qt::LeftButton, {},
                          sales->DBGrid1->visualRect(cell).center());
    };
    const std::pair<const char*, std::function<void()>> discounts[] = {
        {"the line's discount cell", [&] { touchCell(5); }},
        {"the line's discount button", [&] { sales->AdvGlowButton18->click(); }},
        {"the cell again over a discount", [&] { touchCell(5); }},
        {"the whole sale's discount", [&] { sales->cmb_descuentototal->click(); }}};
    for (const auto& [path, opening] : discounts) {
        SCOPED_TRACE(path);
        opening();
        QLineEdit* field = sales->DBEdit3;
        ASSERT_TRUE(field->isVisible());
        const int needed = field->fontMetrics().horizontalAdvance(field->text());
        EXPECT_GE(field->width(), needed + 8) << "the value lies inside the field";
        EXPECT_EQ(touchedAndTyped(field), "10");
        sales->AdvGlowButton19Click();
        EXPECT_DOUBLE_EQ(
            shopScalar("select descuento from ventadir_comg where id_venta = ?", {sales->sale.idVenta()})
                .toDouble(),
            10);
    }

    // The keypad, for the quantity and the price of the line.
    for (const auto& [path, column] : {std::pair{"quantity", 6}, std::pair{"price", 4}}) {
        SCOPED_TRACE(path);
        QString typed, shown;
        dialogs_->modal(typedIn(&TFrmTeclado::Edit1, &TFrmTeclado::SpeedButtonEntrarClick, shown, typed));
        touchCell(column);
        EXPECT_EQ(dialogs_->pending(), 0);
        EXPECT_FALSE(shown.isEmpty()) << "the keypad shows the line's value";
        EXPECT_EQ(typed, "10");
    }
    EXPECT_DOUBLE_EQ(
        shopScalar("select cantidad from ventadir_comg where id_venta = ?", {sales->sale.idVenta()})
            .toDouble(),
        10);
    EXPECT_NEAR(shopScalar("select pvptiquet from ventadir_comg where id_venta = ?", {sales->sale.idVenta()})
                    .toDouble(),
                10, 0.001);

    // The tender's amount, which offers what is still to pay.
    QString offered, typed;
    dialogs_->modal([](QDialog* d) {
        auto* t = qobject_cast<Tfrmpagar*>(d);
        EXPECT_TRUE(t) << "the tender was expected";
        if (!t) return int(QDialog::Rejected);
        t->show();
        t->Timer2Timer();
        if (t->isVisible()) t->cmbaceptarClick();
        return t->result();
    });
    dialogs_->modal(typedIn(&TFrmEntradasSalidasCaja::spinimporte,
                            &TFrmEntradasSalidasCaja::BitBtnCancelarClick, offered, typed));
    sales->Cmb_Imprimir->click(); // no ticket printed
    sales->BitBtn1Click();
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_EQ(typed, "10");
}
