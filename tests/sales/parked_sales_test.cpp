/*
 * Checks, against a seeded shop database, how open sales are listed, recalled and invoiced
 * together, and how a touched button and a code put another employee on the sale. One fixture
 * parks sales with known dates, customers and amounts; the other gives employees stored codes and
 * answers the code prompt from a member. The tests open the sales screen, build the window on it
 * and call its click handlers directly. They then compare widgets, the screen's current sale and
 * the tables. Hooks stand in for the windows that would ask the user something, so they have to be
 * set before the click that reaches them.
 */
#include "core/employeecode.h"
#include "core/unitmodhotel.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitfacturar.h"
#include "sales/unitaparcados.h"
#include "sales/unitcamventpend.h"
#include "sales/unitteclado.h"
#include "tests/sales/salesfixture.h"

#include <QDate>

// The parked sales window and the waiters' picker.
class ParkedSales : public SalesTest {
  protected:
    // With their 10 % tax the open sales come to 22 (2 x 10), 1.32 (1 x 1.2) and 13.20 (3 x 4),
    // the amounts the tests below rely on.
    void SetUp() override {
        SalesTest::SetUp();
        shopExec("insert into cliente (dni, nombre) values ('11A', 'Marta Ruiz'), ('22B', 'Pedro Gil')");
        shopExec("insert into mesa (num_mesa, descripcion) values ('04', 'Terraza 4')");
        // Listed by number, their dates in another order.
        parked(21, "2026-03-10", "11A", "04", 2, 10);
        parked(22, "2026-01-05", "22B", "00", 1, 1.2);
        parked(23, "2026-02-20", "", "", 3, 4);
        // The closed sale is older than the open ones: if it counted, the list's first date would
        // become 2025-12-01 instead of 2026-01-05.
        shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (24, 'S', '2025-12-01')");
    }
    // The net is the price of one unit before tax. Till 1 and employee 3 are fixed here and are
    // read back as "Barra" and "Ana".
    void parked(int id, const char* date, const QString& dni, const QString& table, double quantity,
                double net) {
        shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta, dni, num_mesa, id_caja, "
                 "id_camarero, alias) values (?, 'N', ?, ?, ?, 1, 3, ?)",
                 {id, date, dni, table, QString("alias %1").arg(id)});
        // The insert gives no line total, so the 22 expected for sale 21 rests on quantity, price
        // and avgiva: 2 x 10 x 1.10.
        shopExec(
            "insert into ventadir_comg (id_venta, id_linea, id_complementog, complementog, cantidad, "
            "precio, avgiva, impuesto2, descuento) values (?, 1, '00001', 'Agua mineral', ?, ?, 10, 0, 0)",
            {id, quantity, net});
    }
    // Keeps the order of the rows, so comparing the result checks the sorting as well as which
    // sales are there.
    QList<qlonglong> listed(TFrmAparcados& w) {
        QList<qlonglong> out;
        for (int r = 0; r < w.QAparcados->recordCount(); ++r)
            out << w.QAparcados->valueAt(r, "id_venta").toLongLong();
        return out;
    }
};

TEST_F(ParkedSales, TheListRunsFromTheEarliestToTheLatestSaleAndFilters) {
    open();
    TFrmAparcados w(screen.get());
    // The range comes from the open sales themselves: the earliest is 22 and the latest is 21,
    // although 21 has the lowest number.
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2026, 1, 5));
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2026, 3, 10));
    EXPECT_EQ(listed(w), QList<qlonglong>({21, 22, 23})); // not the closed one, not the screen's
    // The reads below name no row and take the current one, so the list has to stand on sale 21
    // first.
    ASSERT_TRUE(w.QAparcados->locate("id_venta", 21));
    EXPECT_EQ(w.QAparcados->text("caja"), "Barra");
    EXPECT_EQ(w.QAparcados->text("NomCamarero"), "Ana");
    EXPECT_EQ(w.QAparcados->text("mesa"), "Terraza 4");
    EXPECT_EQ(w.QAparcados->text("cliente"), "Marta Ruiz");
    EXPECT_DOUBLE_EQ(w.QAparcados->number("total"), 22); // 2 x 10 + 10 %
    EXPECT_EQ(w.QLineas->recordCount(), 1);
    EXPECT_DOUBLE_EQ(w.QLineas->number("totlinea"), 22);

    // Both text filters have to hold at once: number 21 is Marta's, so together with "Pedro" it
    // gives nothing. A number that can't be read, such as "2x", also gives nothing instead of
    // being ignored.
    const struct {
        const char* what;
        QDate from, to;
        QString customer, number;
        QList<qlonglong> expected;
    } cases[] = {
        {"customer text", QDate(2026, 1, 5), QDate(2026, 3, 10), "ruiz", "", {21}},
        {"number", QDate(2026, 1, 5), QDate(2026, 3, 10), "", "22", {22}},
        {"number and customer disagree", QDate(2026, 1, 5), QDate(2026, 3, 10), "Pedro", "21", {}},
        {"not a number", QDate(2026, 1, 5), QDate(2026, 3, 10), "", "2x", {}},
        {"number cleared", QDate(2026, 1, 5), QDate(2026, 3, 10), "", "", {21, 22, 23}},
        {"dates, both ends included", QDate(2026, 2, 20), QDate(2026, 3, 10), "", "", {21, 23}},
        {"a customer quote is only text", QDate(2026, 1, 5), QDate(2026, 3, 10), "' or '1'='1", "", {}},
    };
    for (const auto& c : cases) {
        // Every case sets the four filters again, so nothing is left over from the case before,
        // and the list is read once they are all in place.
        w.DateTimePicker1->setDate(c.from);
        w.DateTimePicker2->setDate(c.to);
        w.Edit1->setText(c.customer);
        w.Edit2->setText(c.number);
        EXPECT_EQ(listed(w), c.expected) << c.what;
    }
}

TEST_F(ParkedSales, WithNoOtherOpenSaleTheDatesAreTodayAndNothingIsListed) {
    // Runs before open(), so the sale that the screen starts for itself is not deleted.
    shopExec("delete from ventadirecta where cerrada = 'N'");
    open();
    TFrmAparcados w(screen.get());
    EXPECT_EQ(w.DateTimePicker1->date(), QDate::currentDate());
    EXPECT_EQ(w.DateTimePicker2->date(), QDate::currentDate());
    EXPECT_TRUE(listed(w).isEmpty());
    // With no row to act on, recalling and invoicing must both return without showing a dialog.
    w.BitBtn1Click();
    w.cmbfacturarClick();
    EXPECT_TRUE(dialogs_->seen.isEmpty());
}

TEST_F(ParkedSales, RecallingShowsTheSaleAndDropsAnEmptyOne) {
    TFrmVentas& v = open();
    // Read before the recall, because afterwards saleId() gives the recalled sale.
    const qlonglong empty = saleId();
    TFrmAparcados w(&v);
    ASSERT_TRUE(w.QAparcados->locate("id_venta", 23));
    w.BitBtn1Click();
    EXPECT_EQ(saleId(), 23);
    EXPECT_EQ(v.Label9->text(), "23");
    EXPECT_EQ(v.Label15->text(), "00"); // no table
    EXPECT_EQ(v.QLineas->recordCount(), 1);
    // Sale 23 is 3 x 4 plus 10 %, written with two decimals in the locale's format.
    EXPECT_EQ(v.Edit2->text(), QLocale().toString(13.2, 'f', 2));
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = ?", {empty}).toInt(), 0);
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // A sale with lines is parked, not dropped, when another is recalled.
    TFrmAparcados again(&v);
    // Sale 23 is missing because it is now the one on the screen.
    EXPECT_EQ(listed(again), QList<qlonglong>({21, 22}));
    ASSERT_TRUE(again.QAparcados->locate("id_venta", 21));
    again.BitBtn1Click();
    EXPECT_EQ(saleId(), 21);
    EXPECT_EQ(v.Label15->text(), "04");
    EXPECT_EQ(v.Labelcliente->text().isEmpty(), false);
    // Sale 23 has a line, so replacing it on the screen leaves its row in place and still open.
    EXPECT_EQ(saleField(23, "cerrada"), "N");
}

TEST_F(ParkedSales, InvoicingAllLinksEverySaleAndItsCancelTakesEveryLinkBack) {
    open();
    // Sale 22 gets no payment, which is why three lines but only two payments are expected to be
    // linked.
    shopExec("insert into pagoscobros (id_pagoscobros, tipo, importe, id_modo_pago, id_venta) values "
             "(1, 'E', 5, '1', 21), (2, 'E', 3, '1', 23)");
    TFrmAparcados w(screen.get());
    // The window is never shown, so isVisible() would be false whatever the employee's right;
    // isVisibleTo() tells whether the button would appear with its window.
    ASSERT_TRUE(w.cmbfacturar->isVisibleTo(&w));
    w.Edit1->setText("Marta"); // the list as filtered is what is invoiced
    ASSERT_EQ(listed(w), QList<qlonglong>({21}));
    // Clearing the filter brings the three sales back before the click, so the invoice takes in
    // all of them and not just Marta's.
    w.Edit1->clear();
    int linkedLines = 0, linkedPayments = 0;
    // The counts are taken while the invoicing window is open, the one moment when the links
    // exist. Returning Rejected then cancels it.
    dialogs_->modal([&](QDialog* d) {
        EXPECT_NE(qobject_cast<TFrmFacturar*>(d), nullptr);
        linkedLines = shopScalar("select count(*) from ventadir_comg where id_factura is not null").toInt();
        linkedPayments = shopScalar("select count(*) from pagoscobros where id_factura is not null").toInt();
        return int(QDialog::Rejected);
    });
    // Three sales of two customers: invoicing asks for the customer.
    InvoicingWindows::chooseCustomer = [](QWidget*, const QString&) { return QString("11A"); };
    w.cmbfacturarClick();
    // The hook is static and would otherwise still answer in later tests.
    InvoicingWindows::chooseCustomer = {};
    EXPECT_EQ(linkedLines, 3);
    EXPECT_EQ(linkedPayments, 2);
    // These counts cover the whole tables, so a link left on any sale, or an invoice row left
    // behind, would show.
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where id_factura is not null").toInt(), 0);
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_factura is not null").toInt(), 0);
    EXPECT_EQ(shopScalar("select count(*) from factura").toInt(), 0);
    EXPECT_EQ(listed(w), QList<qlonglong>({21, 22, 23}));
}

TEST_F(ParkedSales, InvoicingAllIsHiddenFromAnEmployeeWhoMayNotFinishSales) {
    shopExec("update camareros set finalizarventas = 'N' where id_camarero = 3");
    open();
    TFrmAparcados w(screen.get());
    EXPECT_FALSE(w.cmbfacturar->isVisibleTo(&w));
}

TEST_F(ParkedSales, InvoicingAllShowsOnlyForAKnownEmployeeWithTheRight) {
    const struct {
        int id;
        bool shown;
    } cases[] = {{3, true}, {99, false}, {0, false}};
    for (const auto& c : cases) {
        // The id is copied into the lambda, so the hook does not depend on the loop variable. It
        // answers when open() needs an employee for the screen.
        TFrmVentas::windows.chooseEmployee = [id = c.id](TFrmVentas& s) { s.sale.setCamarero(id, "x"); };
        open();
        {
            // The window is built on the screen, so the inner block ends its life before the reset
            // below destroys the screen.
            TFrmAparcados w(screen.get());
            EXPECT_EQ(w.cmbfacturar->isVisibleTo(&w), c.shown) << c.id;
        }
        screen.reset();
    }
}

// Gives Ana (3), Luis (4) and the inactive Eva (5) a code and replaces the code prompt, so a test
// decides what is typed and can see who was asked for.
class WaiterPicker : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        // The table holds the digest of a code, while the tests type the plain one.
        shopExec("update camareros set activo = 'S', clavecamarero = ? where id_camarero = 3",
                 {employeecode::digest("1111")});
        shopExec(
            "insert into camareros (id_camarero, nombre, activo, clavecamarero) values (4, 'Luis', 'S', ?), "
            "(5, 'Eva', 'N', ?)",
            {employeecode::digest("2222"), employeecode::digest("3333")});
        // The lambda writes to this fixture's members, so TearDown has to clear it before the
        // fixture is destroyed.
        TFrmCamVentPend::askCode = [this](QWidget*, const QString& name) {
            asked << name;
            return code;
        };
    }
    void TearDown() override {
        TFrmCamVentPend::askCode = {};
        SalesTest::TearDown();
    }
    // Gives null when no button carries the name, as for an inactive employee.
    TBotonCamarero* button(TFrmCamVentPend& w, const QString& name) {
        for (TBotonCamarero* b : w.botones())
            if (b->datos.value(1) == name) return b;
        return nullptr;
    }
    // Names the prompt was opened for, in order. It keeps growing until a test clears it.
    QStringList asked;
    QString code;
};

TEST_F(WaiterPicker, AnotherEmployeeIsTakenOnlyWithThatEmployeesCode) {
    TFrmVentas& v = open();
    ASSERT_EQ(v.sale.idCamarero(), 3);
    TFrmCamVentPend w(&v);
    ASSERT_EQ(w.botones().size(), 2); // Eva is not active
    TBotonCamarero* luis = button(w, "Luis");
    ASSERT_NE(luis, nullptr);

    // The accepted code has to come last: once Luis is taken, the rows that expect employee 3 to
    // remain could not hold.
    const struct {
        const char* what;
        QString code;
        bool taken;
    } cases[] = {
        {"no code", "", false},
        {"another employee's code", "1111", false},
        {"a wrong code", "9999", false},
        {"Luis's own code", "2222", true},
    };
    for (const auto& c : cases) {
        code = c.code;
        asked.clear();
        EXPECT_EQ(w.ImageClick(luis), c.taken) << c.what;
        EXPECT_EQ(asked, QStringList({"Luis"})) << c.what;
        EXPECT_EQ(v.sale.idCamarero(), c.taken ? 4 : 3) << c.what;
        EXPECT_EQ(v.Label11->text(), c.taken ? "Luis" : "Ana") << c.what;
    }
    // The choice is also left in the global name and in the window's own field.
    EXPECT_EQ(nombrecamarero, "Luis");
    EXPECT_EQ(w.elegido, 4);
}

TEST_F(WaiterPicker, TheEmployeeAtWorkAndAnOpenWorkstationNeedNoCode) {
    TFrmVentas& v = open();
    {
        TFrmCamVentPend w(&v);
        EXPECT_TRUE(w.ImageClick(button(w, "Ana")));
        EXPECT_TRUE(asked.isEmpty());
    }
    // Set before the second picker is built. Luis, who would otherwise need 2222, is then taken
    // without a prompt.
    settings().WriteString("CONFIGURACION", "cambioempleadolibre", "S");
    TFrmCamVentPend w(&v);
    EXPECT_TRUE(w.ImageClick(button(w, "Luis")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(v.sale.idCamarero(), 4);
}

TEST_F(WaiterPicker, ChangingEmployeeThroughThePhotosAsksTheCodeOnce) {
    TFrmVentas& v = open();
    const qlonglong venta = saleId();
    // Puts the real picker behind the screen's employee button, so the click below runs the whole
    // path from button to code.
    TFrmVentas::windows.chooseEmployee = [this](TFrmVentas& s) {
        TFrmCamVentPend w(&s);
        w.ImageClick(button(w, "Luis"));
    };
    code = "2222";
    // Dialogs shown so far, so that one more opened by the click can be told apart.
    const int seen = int(dialogs_->seen.size());
    v.BitBtn3Click();
    EXPECT_EQ(asked, QStringList({"Luis"}));
    EXPECT_EQ(int(dialogs_->seen.size()), seen); // no second prompt on the keypad
    EXPECT_EQ(v.sale.idCamarero(), 4);
    // The change must reach the stored sale as well as the screen.
    EXPECT_EQ(shopScalar("select id_camarero from ventadirecta where id_venta = ?", {venta}).toInt(), 4);

    // A wrong code leaves the sale with its employee.
    v.sale.setCamarero(3, "Ana");
    code = "9999";
    asked.clear();
    v.BitBtn3Click();
    EXPECT_EQ(asked, QStringList({"Luis"}));
    EXPECT_EQ(v.sale.idCamarero(), 3);
}

TEST_F(WaiterPicker, ButtonsSitSevenToARowWithASilhouetteWithoutPhoto) {
    // Leaves just the thirty employees below, none with a photo, so positions and the silhouette
    // can be predicted.
    shopExec("delete from camareros");
    for (int i = 1; i <= 30; ++i)
        shopExec("insert into camareros (id_camarero, nombre, activo) values (?, ?, 'S')",
                 {i, QString("Camarero %1").arg(i)});
    TFrmCamVentPend w;
    const QList<TBotonCamarero*> b = w.botones();
    ASSERT_EQ(b.size(), 30);
    EXPECT_EQ(b[0]->pos(), QPoint(8, 8));
    EXPECT_EQ(b[6]->pos(), QPoint(8 + 78 * 6, 8));
    EXPECT_EQ(b[7]->pos(), QPoint(8, 86)); // the eighth starts the second row
    // Index 27 is the seventh button of the fourth row: x is 8 + 78 x 6 and y is 8 + 78 x 3 = 242.
    EXPECT_EQ(b[27]->pos(), QPoint(8 + 78 * 6, 242));
    EXPECT_EQ(b[28]->pos(), QPoint(8 + 78 * 7, 242)); // the fourth row goes on
    EXPECT_EQ(b[29]->pos(), QPoint(8 + 78 * 8, 242));
    EXPECT_EQ(b[0]->size(), QSize(78, 78));
    EXPECT_TRUE(b[0]->imagen->property("silueta").toBool());
    EXPECT_FALSE(b[0]->imagen->pixmap().isNull());
    EXPECT_EQ(b[0]->nombre->text(), "Camarero 1");
}
