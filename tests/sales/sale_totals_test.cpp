#include "core/unitmodzelta.h"
#include "printing/unitfunciones_devices.h"
#include "sales/unit2display.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/ptypair.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QStringEncoder>
#include <QTableView>

class SaleTotals : public SalesTest {
  protected:
    // Windows go first, the second display before the sales screen and padre after both. Then the
    // static display port and device folder are emptied so that the next test does not inherit
    // them, and the base class ends last.
    void TearDown() override {
        Tfrm2display::cerrar();
        screen.reset();
        delete padre;
        padre = nullptr;
        TFrmFunciones::closeVisor();
        TFrmFunciones::setVisorPort({});
        TFrmFunciones::setExtraDeviceFolder({});
        SalesTest::TearDown();
    }
    // A line written as another window would leave it: quantity, net, VAT, second tax, discount.
    void line(int number, double quantity, double net, double vat, double secondTax, double discount) {
        // The ticket price stored is net plus VAT only, neither second tax nor discount: 10 at 21
        // % gives 12.10.
        shopExec(
            "insert into ventadir_comg (id_venta, id_linea, id_complementog, complementog, cantidad, precio, "
            "avgiva, impuesto2, descuento, pvptiquet) values (?, ?, '00001', 'Agua mineral', ?, ?, ?, ?, ?, "
            "?)",
            {saleId(), number, quantity, net, vat, secondTax, discount, net * (1 + vat / 100)});
    }
    TFrmPadre* padre = nullptr;
};

TEST_F(SaleTotals, TheTotalCountsBothTaxesLessEachDiscountLineByLineToTheCent) {
    TFrmVentas& w = open();
    EXPECT_EQ(w.Edit2->text(), "0.00");
    struct Line {
        double quantity, net, vat, secondTax, discount;
    };
    struct Case {
        const char* what;
        QList<Line> lines;
        QString total;
    };
    const Case cases[] = {
        {"10 % off one of two lines of 10.00 at 21 %", {{1, 10, 21, 0, 0}, {1, 10, 21, 0, 10}}, "22.99"},
        {"VAT 10 and second tax 5 on 100", {{1, 100, 10, 5, 0}}, "115.00"},
        {"three thirds, each to the cent as its line shows it",
         {{1, 0.333, 0, 0, 0}, {1, 0.333, 0, 0, 0}, {1, 0.333, 0, 0, 0}},
         "0.99"},
        {"three half cents, each rounded up on its line",
         {{1, 2.655, 0, 0, 0}, {3, 1.035, 0, 0, 0}, {1, 4.005, 0, 0, 0}},
         "9.78"},
        {"both taxes and a discount on several units", {{3, 2.5, 21, 5.2, 15}}, "8.05"},
        {"a line given back", {{2, 10, 21, 0, 0}, {-1, 10, 21, 0, 0}}, "12.10"},
        {"a whole discount", {{2, 4, 10, 0, 100}}, "0.00"},
        {"a half cent rounds up, as the ticket prints it", {{1, 4.50, 21, 0, 0}}, "5.45"},
        {"no lines", {}, "0.00"},
    };
    for (const Case& c : cases) {
        shopExec("delete from ventadir_comg where id_venta = ?", {saleId()});
        int n = 0;
        for (const Line& l : c.lines)
            line(++n, l.quantity, l.net, l.vat, l.secondTax, l.discount);
        w.calculartotal();
        EXPECT_EQ(w.Edit2->text(), c.total) << c.what;
        EXPECT_NEAR(w.sale.total(), c.total.toDouble(), 1e-9) << c.what;
    }
}

TEST_F(SaleTotals, TheLineFieldsShowGrossAndTaxesAndAPostStoresTheAmountWithVatOnly) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    // Prices are changed behind the screen to get round figures with both taxes; the refresh
    // brings them into the lines it holds.
    shopExec("update ventadir_comg set precio = 100, avgiva = 10, impuesto2 = 5 where id_venta = ?",
             {saleId()});
    w.QLineas->refresh();
    EXPECT_NEAR(w.QLineas->number("pvp"), 115, 1e-9);
    EXPECT_NEAR(w.QLineas->number("TotLinea"), 115, 1e-9);
    EXPECT_NEAR(w.QLineas->number("ivaamp"), 15, 1e-9);
    EXPECT_NEAR(w.QLineas->number("subtotal"), 100, 1e-9);
    // Any post through the grid's lines writes the amount: net after discount, times
    // quantity, with VAT but without the second tax.
    w.QLineas->edit();
    w.QLineas->setValue("cantidad", 2);
    w.QLineas->setValue("descuento", 25);
    w.QLineas->post();
    // 100 less 25 % is 75, times 2 is 150, and with 10 % VAT 165. The fields below add the second
    // tax as well: 150 x 1.15 = 172.50, of which 22.50 is tax. The field pvp stays at 115, as it
    // is the price of one unit before discount.
    EXPECT_NEAR(shopScalar("select total from ventadir_comg where id_venta = ?", {saleId()}).toDouble(), 165,
                1e-9);
    EXPECT_NEAR(w.QLineas->number("subtotal"), 150, 1e-9);
    EXPECT_NEAR(w.QLineas->number("TotLinea"), 172.5, 1e-9);
    EXPECT_NEAR(w.QLineas->number("ivaamp"), 22.5, 1e-9);
    EXPECT_NEAR(w.QLineas->number("pvp"), 115, 1e-9);
    w.calculartotal();
    EXPECT_EQ(w.Edit2->text(), "172.50");
    // Writing a note on the line goes through another save, which must leave the stored 165 as it
    // was.
    w.SpeedButton2Click();
    w.DBMemo1->setPlainText("sin hielo");
    w.AdvGlowButton2Click();
    EXPECT_NEAR(shopScalar("select total from ventadir_comg where id_venta = ?", {saleId()}).toDouble(), 165,
                1e-9);
}

// A pseudo-terminal stands in for the display, so the test reads the very bytes sent. One message
// is two lines of 20 characters in a one-byte code page, hence the 40 bytes asked for each time.
TEST_F(SaleTotals, ThePoleDisplayGreetsShowsEachArticleAndIsClearedAtTheEnd) {
    const QString dir = tmp_->filePath("dev");
    QDir().mkpath(dir);
    TFrmFunciones::setExtraDeviceFolder(dir);
    PtyPair pty;
    QString why;
    ASSERT_TRUE(pty.start(dir, &why)) << why.toStdString();
    settings().WriteString("CONFIGURACION", "PuertoVisor", pty.device());
    settings().WriteString("CONFIGURACION", "NcaracVisor", "20");
    settings().WriteString("CONFIGURACION", "bienvenida", "BIENVENIDO");
    settings().WriteString("CONFIGURACION", "bienvenida2", "GRACIAS");
    padre = new TFrmPadre(nullptr);
    padre->visoractivo = true;
    TFrmFunciones::setVisorPort(pty.device());
    // The display takes Latin-1, each line padded to its 20 characters.
    auto lines = [](const QString& a, const QString& b) {
        // In the display's code page, Windows-1252 unless set: "€" is 0x80 there.
        QStringEncoder cp1252("windows-1252");
        // The conversion to QByteArray does the encoding at once; encode() returns only a lazy
        // object that refers to the encoder, which ends with this lambda.
        return QByteArray(cp1252.encode(a.leftJustified(20, ' ') + b.leftJustified(20, ' ')));
    };

    TFrmVentas& w = open();
    EXPECT_EQ(pty.received(40), lines("BIENVENIDO", "GRACIAS"));
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00003", 0);
    const QString moneda =
        ModZelta->empresa->text("moneda").isEmpty() ? "€" : ModZelta->empresa->text("moneda");
    // Quantity, unit price and amount share the second line: 2 x 4.40 = 8.80, with the company's
    // currency or "€" if it has none.
    EXPECT_EQ(pty.received(40), lines("Bocadillo de jamón", "2X4.40" + moneda + "=8.80" + moneda));
    screen->close();
    EXPECT_EQ(pty.received(40), QByteArray(40, ' '));
}

// The second screen takes its place from the settings on opening and writes it back on closing, so
// a move must survive closing and opening again.
TEST_F(SaleTotals, TheSecondScreenShowsTheSaleAndKeepsItsPlace) {
    settings().WriteString("CONFIGURACION", "check2display", "S");
    settings().WriteString("CONFIGURACION", "2displayleft", "40");
    settings().WriteString("CONFIGURACION", "2displaytop", "30");
    settings().WriteString("CONFIGURACION", "2displaywidth", "700");
    settings().WriteString("CONFIGURACION", "2displayheight", "500");
    QImage red(8, 8, QImage::Format_RGB32);
    // A plain red picture makes the check simple: one pixel of the image shown is enough to
    // recognise it.
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    shopExec("insert into complementogimg (id_complementog, imagen) values ('00003', ?)", {png});

    TFrmVentas& w = open();
    ASSERT_NE(frm2display, nullptr);
    EXPECT_TRUE(frm2display->isVisible());
    EXPECT_TRUE(frm2display->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(frm2display->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(frm2display->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(frm2display->geometry(), QRect(40, 30, 700, 500));
    // The timer's method is called directly, so that the test need not wait for the timer to fire.
    frm2display->Timer1Timer();
    EXPECT_EQ(frm2display->LabelTotal->text(), "Total: 0.00 ");

    w.PonerLineas("00001", 0);
    w.PonerLineas("00003", 0);
    frm2display->Timer1Timer();
    EXPECT_EQ(frm2display->LabelTotal->text(), "Total: " + w.Edit2->text() + " ");
    EXPECT_EQ(w.Edit2->text(), "16.50");
    QAbstractItemModel* grid = frm2display->DBGrid1->model();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), "Producto");
    EXPECT_EQ(grid->index(1, 0).data().toString(), "Bocadillo de jamón");
    EXPECT_NEAR(grid->index(1, 1).data().toDouble(), 4.40, 1e-9);
    // The last line added is the current one: its article's picture is shown.
    EXPECT_EQ(frm2display->articulo(), "00003");
    ASSERT_FALSE(frm2display->Image1->pixmap().isNull());
    EXPECT_EQ(frm2display->Image1->pixmap().toImage().pixelColor(2, 2), QColor(Qt::red));

    // Each of the four numbers differs from its starting value, so a setting not written back
    // would show.
    frm2display->setGeometry(120, 80, 640, 480);
    screen->close();
    EXPECT_EQ(frm2display, nullptr);
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "2displayleft", 0), 120);
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "2displaytop", 0), 80);
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "2displaywidth", 0), 640);
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "2displayheight", 0), 480);
    screen.reset();
    open();
    ASSERT_NE(frm2display, nullptr);
    EXPECT_EQ(frm2display->geometry(), QRect(120, 80, 640, 480));
}

TEST_F(SaleTotals, WithoutTheSettingThereIsNoSecondScreen) {
    open();
    EXPECT_EQ(frm2display, nullptr);
}
