/*
 * Checks the sales statistics window and its Z reports against a few sales whose figures were
 * worked out by hand. The fixture fills the shop database and swaps the static report runner for
 * one that prints to a PDF and keeps its text. A test then opens the window on one day, sets
 * filters or presses the Z buttons, and reads back page datasets, grids, printouts and the z
 * column of the lines. A numbered Z has a fixed order: open the panel, print, then answer yes, and
 * only that answer stamps lines and adds a zreport row. Several tests write to the shop between
 * those steps, so that what is stored can be compared with what was printed.
 */
#include "printing/unitfunciones_print.h"
#include "tests/support/gridhelpers.h"
#include "tests/support/zipreader.h"
#include "tests/tills/tillfixture.h"
#include "tills/unitconsultas.h"
#include "tills/unithistocierres.h"
#include "tills/unitreports.h"
#include "widgets/busypanel.h"

#include "core/desktop.h"
#include "db/dberror.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>

using testgrid::column;

// A small day of hand-made sales whose figures are worked out below, with the
// Z printouts written as PDFs and read back.
//
// Sale 1, Barra, Ana, 10:00, ticket A-1, table 01, 2 diners:
//   2 x 10.00 at 21% (cost 6)                 net 20.00  gross 24.20  cost 12
//   1 x  4.00 at 10%, 50% off (cost 1)        net  2.00  gross  2.20  cost  1
// Sale 2, Terraza, Luis, 12:30, ticket A-2, invoice A-1, customer 111A, 3 diners:
//   1 x 10.00 at 21% + 5% second tax (cost 6) net 10.00  gross 12.60  cost  6
// Sale 3, a breakage at 13:00:    3 x 4.00 at 10%   net 12.00  gross 13.20  cost 3
// Sale 5, the day before at 23:30: 1 x 5.00 at 10%   net  5.00  gross  5.50  cost 2
// Payments: 26.40 cash for ticket A-1; 12.60 by card linked to ticket A-2 and to
// invoice A-1 both.
class Statistics : public TillTest {
  protected:
    // Tills 1 and 2, employees 3 and 4 and payment mode 1 are used below without being inserted
    // here, so the base set-up has to run first.
    void SetUp() override {
        TillTest::SetUp();
        shopExec("insert into modo_pago (id_modo_pago, modo_pago, activo) values ('2', 'Tarjeta', 'Y')");
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S'), "
            "('0002', 'Comidas', 'S')");
        shopExec("insert into fabricante (id, nombre) values ('1', 'Fuentes SA')");
        article("00001", "Agua mineral", "0001", "8410001", "1");
        article("00002", "Bocadillo", "0002", "8410002", "");
        article("00003", "Tapa", "0002", "8410003", "");
        shopExec("insert into cliente (dni, nombre, apellidos, apellido2, pais, provincia, poblacion) values "
                 "('111A', 'Pedro', 'Gómez', 'Ruiz', 'España', 'Madrid', 'Getafe')");
        sale(1, 1, 3, day, QTime(10, 0), "S", 1, {}, "01", 2);
        // After the family come quantity, price, VAT, second tax, discount and unit cost: 2 x
        // 10.00 is 20.00 net, 21% on it gives 24.20, and the cost is 2 x 6 = 12.
        line(1, 1, "00001", "0001", 2, 10, 21, 0, 0, 6);
        // The discount is a percentage taken off before the tax: 4.00 less 50% is 2.00, and 10% on
        // that gives 2.20.
        line(1, 2, "00002", "0002", 1, 4, 10, 0, 50, 1);
        sale(2, 2, 4, day, QTime(12, 30), "S", 2, "111A", "00", 3);
        // Both taxes are worked on the same net amount, not one on top of the other: 10.00 + 2.10
        // + 0.50 = 12.60. The last argument puts the line on invoice 1.
        line(2, 1, "00001", "0001", 1, 10, 21, 5, 0, 6, 1);
        // State R makes this sale a breakage. It lies on the same day as sales 1 and 2, so a total
        // that forgot to look at the state would be 13.20 too high.
        sale(3, 1, 3, day, QTime(13, 0), "R", {}, {}, "00", 0);
        line(3, 1, "00002", "0002", 3, 4, 10, 0, 0, 1);
        // Outside the day that open() selects, so the ordinary pages leave it out, while a
        // numbered Z takes it because it has no Z yet. Number 4 stays free: the paging test uses
        // it for a sale that lands before lines already read.
        sale(5, 1, 3, day.addDays(-1), QTime(23, 30), "S", 3, {}, "00", 1);
        line(5, 1, "00003", "0002", 1, 5, 10, 0, 0, 2);
        payment(1, 26.4, "1", 1, {});
        // Carries a ticket and an invoice. A query that joined payments once by each link would
        // count 12.60 twice and reach 51.60 instead of 39.00.
        payment(2, 12.6, "2", 2, 1);
        // The runner is a static hook that the windows print through. This one captures the
        // fixture, so it must not outlive the test; TearDown() puts the real one back.
        TFrmFunciones::reportRunner = [this](const TFrmFunciones::ReportRun& run) {
            TFrmFunciones::ReportRun pdf = run;
            pdf.pdf = true;
            pdf.folder = tmp_->filePath("z");
            // Named by the number of texts kept so far: z0, z1 and so on. A test that clears
            // printouts starts again at z0, which does no harm because the text of the earlier PDF
            // was read as soon as it was made.
            pdf.file = "z" + QString::number(printouts.size());
            // A failed report is passed on as false and adds no text, so the size of printouts
            // counts the reports that were really made.
            if (!TFrmReports::run(pdf)) return false;
            printouts << pdfText(QDir(pdf.folder).filePath(pdf.file + ".pdf"));
            return true;
        };
    }
    // The window goes before the base class takes down what the window works on, and the runner is
    // restored so that no later test calls a lambda whose fixture is gone.
    void TearDown() override {
        delete FrmConsultas;
        TFrmFunciones::reportRunner = TFrmReports::run;
        TillTest::TearDown();
    }

    // Adds a catalogue article. An empty maker is stored as null, not as an empty id, which is
    // what gives the makers page its row without a name.
    void article(const QString& id, const QString& name, const QString& family, const QString& barcode,
                 const QString& maker) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "codbarras, idinterno, cafeteria, inventario, id_fabricante) values ('001', '01', ?, ?, ?, ?, "
            "?, 'S', 'S', ?)",
            {family, id, name, barcode, "I" + id, maker.isEmpty() ? QVariant() : QVariant(maker)});
    }
    // Adds a sale of series A. An empty QVariant for ticket or customer is stored as null, the
    // state of a breakage or of a sale without a customer; cerrada is "S" for a closed sale and
    // "R" for a breakage.
    void sale(int id, int caja, int camarero, const QDate& fecha, const QTime& hora, const QString& cerrada,
              const QVariant& ticket, const QVariant& dni, const QString& mesa, int comensales) {
        shopExec(
            "insert into ventadirecta (id_venta, id_caja, id_camarero, fecha_venta, hora, cerrada, serie, "
            "id_tiquet, dni, num_mesa, comensales) values (?, ?, ?, ?, ?, ?, 'A', ?, ?, ?, ?)",
            {id, caja, camarero, fecha, hora, cerrada, ticket, dni, mesa, comensales});
    }
    // Adds a line to a sale. The line gets a name of its own, "línea 00001" for article 00001,
    // different from the catalogue's "Agua mineral", so a test can tell which of the two a page
    // shows. The invoice series is set only along with an invoice number.
    void line(int venta, int linea, const QString& art, const QString& family, double qty, double precio,
              double iva, double imp2, double dto, double coste, const QVariant& factura = {}) {
        shopExec(
            "insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, cantidad, precio, "
            "avgiva, impuesto2, descuento, precio_compra, id_factura, serie, complementog, id_almacen) "
            "values "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '01')",
            {venta, linea, art, family, qty, precio, iva, imp2, dto, coste, factura,
             factura.isNull() ? QVariant() : QVariant("A"), "línea " + art});
    }
    // Adds an incoming payment at 14:00 of the test day on till 1. Ticket and invoice are separate
    // links, and either may be null.
    void payment(int id, double importe, const QString& modo, const QVariant& ticket,
                 const QVariant& factura) {
        shopExec(
            "insert into pagoscobros (id_pagoscobros, tipo, fecha, hora, importe, id_modo_pago, id_caja, "
            "id_tiquet, id_factura, serie_fac) values (?, 'E', ?, '14:00:00', ?, ?, 1, ?, ?, 'A')",
            {id, day, importe, modo, ticket, factura});
    }

    // Turns a PDF into text with the pdftotext tool. The layout option keeps words of one printed
    // row on one text line, which the whole-line patterns of the plain Z test rely on. If the tool
    // cannot start, the result is empty and the checks that look for a text fail.
    static QString pdfText(const QString& file) {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Opens the window on the test day alone, which leaves sales 1, 2 and 3 within its dates.
    TFrmConsultas* open() {
        auto* w = new TFrmConsultas();
        w->fechaDesde->setDate(day);
        w->FechaHasta->setDate(day);
        return w;
    }
    // One row of a page as texts by field.
    static QString cell(TFrmConsultas* w, stats::Tab tab, int row, const QString& field) {
        return w->dataset(tab)->valueAt(row, field).toString();
    }
    // Reads the page's dataset rather than its grid, so the figure is compared as a number before
    // any formatting for the screen.
    static double amount(TFrmConsultas* w, stats::Tab tab, int row, const QString& field) {
        return w->dataset(tab)->valueAt(row, field).toDouble();
    }
    static int rows(TFrmConsultas* w, stats::Tab tab) { return w->dataset(tab)->recordCount(); }
    // The page enum doubles as the tab index. The query is run explicitly because
    // setCurrentIndex() signals nothing when that page is already the current one, and a changed
    // filter would then be missed.
    void show(TFrmConsultas* w, stats::Tab tab) {
        w->tabs->setCurrentIndex(int(tab));
        w->HacerConsulta();
    }
    // The Z number of every line in the shop, 0 for a line without one, ordered by sale and line.
    // With the sales of SetUp() the positions are 1.1, 1.2, 2.1, 3.1 and 5.1; lines a test adds
    // take their place in that order.
    QList<int> zOfLines() {
        QList<int> out;
        QSqlQuery q = db::run(shop(), "select ifnull(z, 0) from ventadir_comg order by id_venta, id_linea");
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    // The text of each report printed since the start of the test or the last clear, oldest first.
    QStringList printouts;
};

// Walks through the pages in one window, so a setting made for one page stays in force for those
// after it until the test changes it back.
TEST_F(Statistics, TheAmountPagesMatchTheHandWorkedFigures) {
    auto* w = open();
    // The page is read without calling HacerConsulta(): setting the dates in open() has to be
    // enough to fill it.
    ASSERT_EQ(rows(w, stats::Totales), 1);
    EXPECT_EQ(cell(w, stats::Totales, 0, "grupo"), "Totales");
    EXPECT_EQ(cell(w, stats::Totales, 0, "ventas"), "2");
    // 24.20 + 2.20 + 12.60; the breakage and the sale of the day before are left out.
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 39.0);
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Impuestos"), 7.0);
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "SubTotal"), 32.0);
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "SubTotalCoste"), 19.0);
    // Net sales less cost, 32.00 - 19.00. The end of this test switches the setting that chooses
    // the other way to work it out.
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Beneficio"), 13.0);
    EXPECT_EQ(column(w->grid(stats::Totales), 0), QStringList({"Totales"}));

    // Choosing the grouping must refresh the page by itself. The sales at 10:00 and 12:30 give the
    // rows 10 and 12.
    w->radiogrupo[4]->setChecked(true); // per hour
    EXPECT_EQ(column(w->grid(stats::Totales), 0), QStringList({"10", "12"}));

    show(w, stats::Categorias);
    ASSERT_EQ(rows(w, stats::Categorias), 2);
    EXPECT_EQ(cell(w, stats::Categorias, 0, "Categoria"), "Bebidas");
    // A quantity, not a number of sales or lines: 2 in sale 1 and 1 in sale 2. The total joins the
    // same two lines, 24.20 + 12.60 = 36.80.
    EXPECT_DOUBLE_EQ(amount(w, stats::Categorias, 0, "Ventas"), 3);
    EXPECT_DOUBLE_EQ(amount(w, stats::Categorias, 0, "Total"), 36.8);
    EXPECT_DOUBLE_EQ(amount(w, stats::Categorias, 1, "Total"), 2.2);

    show(w, stats::Productos);
    // Columns 3 and 4 are the barcode and the name, so both checks read the same two rows and also
    // fix their order.
    EXPECT_EQ(column(w->grid(stats::Productos), 3), QStringList({"8410002", "8410001"}));
    EXPECT_EQ(column(w->grid(stats::Productos), 4), QStringList({"Bocadillo", "Agua mineral"}));
    // Net amount of article 00001 over both sales: 20.00 + 10.00.
    EXPECT_DOUBLE_EQ(amount(w, stats::Productos, 1, "SubTotal"), 30);

    show(w, stats::Empleados);
    EXPECT_EQ(column(w->grid(stats::Empleados), 0), QStringList({"Ana", "Luis"}));
    EXPECT_DOUBLE_EQ(amount(w, stats::Empleados, 0, "Total"), 26.4);
    EXPECT_DOUBLE_EQ(amount(w, stats::Empleados, 1, "Total"), 12.6);

    // The VAT rates, then the second tax on its own.
    show(w, stats::Impuestos);
    ASSERT_EQ(rows(w, stats::Impuestos), 3);
    // Columns are rate, net, tax and total. The 10.00 of sale 2 is the base of both its taxes, so
    // it counts in the 21% row (20.00 + 10.00 = 30.00) and again in the 5% row. The nets therefore
    // add up to 42.00 and not to 32.00, while the taxes still add up to 0.20 + 6.30 + 0.50 = 7.00.
    const double taxes[3][4] = {{10, 2, 0.2, 2.2}, {21, 30, 6.3, 36.3}, {5, 10, 0.5, 10.5}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(amount(w, stats::Impuestos, r, "Impuesto"), taxes[r][0]) << r;
        EXPECT_DOUBLE_EQ(amount(w, stats::Impuestos, r, "SubTotal"), taxes[r][1]) << r;
        EXPECT_DOUBLE_EQ(amount(w, stats::Impuestos, r, "Impuestos"), taxes[r][2]) << r;
        EXPECT_DOUBLE_EQ(amount(w, stats::Impuestos, r, "Total"), taxes[r][3]) << r;
    }

    show(w, stats::Mesas);
    // One row for table 01 of sale 1 and one for table 00 of sale 2.
    EXPECT_EQ(rows(w, stats::Mesas), 2);

    show(w, stats::Clientes);
    // Sale 1 has no customer and gets no row here, unlike the makers page, which keeps a row for
    // articles without a maker.
    ASSERT_EQ(rows(w, stats::Clientes), 1);
    EXPECT_EQ(cell(w, stats::Clientes, 0, "nombre"), "Pedro, Gómez, Ruiz");
    EXPECT_DOUBLE_EQ(amount(w, stats::Clientes, 0, "Total"), 12.6);

    // The third choice groups by town: the customer's Getafe, not the province Madrid or the
    // country España.
    w->radiolugares[2]->setChecked(true);
    show(w, stats::Lugares);
    EXPECT_EQ(column(w->grid(stats::Lugares), 0), QStringList({"Getafe"}));

    show(w, stats::Fabricantes);
    ASSERT_EQ(rows(w, stats::Fabricantes), 2);
    EXPECT_EQ(cell(w, stats::Fabricantes, 0, "fabricante"), ""); // the sandwich, Total 2.20
    EXPECT_EQ(cell(w, stats::Fabricantes, 1, "fabricante"), "Fuentes SA");
    EXPECT_DOUBLE_EQ(amount(w, stats::Fabricantes, 1, "Total"), 36.8);

    show(w, stats::Comensal);
    // Diners belong to the sale, not to its lines: 2 + 3 = 5. Adding them up per line would count
    // the two of sale 1 twice and give 7.
    EXPECT_EQ(cell(w, stats::Comensal, 0, "comensales"), "5");

    show(w, stats::Log);
    ASSERT_EQ(rows(w, stats::Log), 3);
    EXPECT_EQ(cell(w, stats::Log, 2, "cliente"), "Pedro Gómez Ruiz");
    EXPECT_EQ(cell(w, stats::Log, 2, "factura"), "A1");
    EXPECT_EQ(cell(w, stats::Log, 2, "ticket"), "A2");
    EXPECT_EQ(cell(w, stats::Log, 0, "cliente"), "");
    EXPECT_DOUBLE_EQ(amount(w, stats::Log, 1, "Total"), 2.2);

    // Takes the per-hour grouping off again, so that the totals page is back to a single row
    // before its profit is read.
    w->radiogrupo[0]->setChecked(true);
    // With this setting the profit is worked out on the amount with taxes: 39.00 - 19.00 = 20.00
    // instead of 13.00.
    settings().WriteString("CONFIGURACION", "radiobeneficio", "1");
    show(w, stats::Totales);
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Beneficio"), 20.0);
}

// The payments page goes by the date of the payment, not by that of the sale it belongs to.
// Payment 2 is linked to a ticket and to an invoice and must still add its 12.60 once.
TEST_F(Statistics, PaymentsCountByPaymentDayAndEachPaymentOnce) {
    auto* w = open();
    show(w, stats::Pagos);
    ASSERT_EQ(rows(w, stats::Pagos), 2);
    EXPECT_EQ(cell(w, stats::Pagos, 0, "pago"), "Contado");
    EXPECT_DOUBLE_EQ(amount(w, stats::Pagos, 0, "Total"), 26.4);
    EXPECT_DOUBLE_EQ(amount(w, stats::Pagos, 1, "Total"), 12.6);
    // Only the dates count on this page: a breakage state changes nothing.
    w->tipos[1]->setChecked(true);
    EXPECT_EQ(rows(w, stats::Pagos), 2);
    // Moving the start first puts it after the end for a moment; the page is read when both dates
    // stand on the next day, which has no payments.
    w->fechaDesde->setDate(day.addDays(1));
    w->FechaHasta->setDate(day.addDays(1));
    EXPECT_EQ(rows(w, stats::Pagos), 0);
}

// Each case sets one filter on the same window, compares sales and total, and clears everything
// again, so no case depends on the one before it.
TEST_F(Statistics, FiltersKeepOnlyTheirLines) {
    auto* w = open();
    const struct {
        const char* name;
        std::function<void()> set;
        int sales;
        double total;
    } cases[] = {
        {"breakages", [w] { w->tipos[1]->setChecked(true); }, 1, 13.2},
        {"till", [w] { w->ComboCaja->setCurrentText("Terraza"); }, 1, 12.6},
        {"employee", [w] { w->comboempleado->setCurrentText("Ana"); }, 1, 26.4},
        {"family", [w] { w->combocategoria->setCurrentText("Comidas"); }, 1, 2.2},
        {"maker", [w] { w->combofabricante->setCurrentText("Fuentes SA"); }, 2, 36.8},
        {"product", [w] { w->editproducto->setText("agua"); }, 2, 36.8},
        {"a wildcard is a letter", [w] { w->editproducto->setText("%"); }, 0, 0},
        {"a quote is a letter", [w] { w->editproducto->setText("o' or '1'='1"); }, 0, 0},
        {"customer name alone", [w] { w->editnombre->setText("Ped"); }, 1, 12.6},
        {"customer surname not matching", [w] { w->editapellidos->setText("López"); }, 0, 0},
        {"series", [w] { w->editserie->setText("B"); }, 0, 0},
    };
    for (const auto& c : cases) {
        // The filter is set while the diners page of the previous case may still be showing;
        // show() then moves to the totals and queries them with the new filter.
        c.set();
        show(w, stats::Totales);
        // A filter that matches nothing leaves the page without rows, so there is no cell to read
        // and the figures count as 0.
        EXPECT_EQ(rows(w, stats::Totales) ? cell(w, stats::Totales, 0, "ventas").toInt() : 0, c.sales)
            << c.name;
        EXPECT_DOUBLE_EQ(rows(w, stats::Totales) ? amount(w, stats::Totales, 0, "Total") : 0, c.total)
            << c.name;
        // The diners follow the line filters too: a sale counts when a line of it does.
        show(w, stats::Comensal);
        EXPECT_EQ(rows(w, stats::Comensal) > 0, c.sales > 0) << c.name;
        // Back to closed sales, and below to the first entry of each list and to empty texts. A
        // filter left behind would narrow the next case: the till "Terraza" kept on would leave
        // the employee "Ana" with no sales at all.
        w->tipos[0]->setChecked(true);
        for (QComboBox* b : {w->ComboCaja, w->comboempleado, w->combocategoria, w->combofabricante})
            b->setCurrentIndex(0);
        for (QLineEdit* e : {w->editproducto, w->editnombre, w->editapellidos, w->editserie})
            e->clear();
    }
}

// The same dates and hours mean two things. Unlinked, the hours are a window within each day, and
// none is both after 22:00 and before 6:00. Linked, date and hour form one moment, so the range
// runs from 22:00 of the day before to 6:00 of the test day.
TEST_F(Statistics, LinkedDatesReadMomentsAndUnlinkedReadHoursOfEachDay) {
    auto* w = open();
    w->fechaDesde->setDate(day.addDays(-1));
    w->HoraDesde->setTime(QTime(22, 0));
    w->HoraHasta->setTime(QTime(6, 0));
    EXPECT_EQ(rows(w, stats::Totales), 0);
    w->checklinkdate->setChecked(true);
    ASSERT_EQ(rows(w, stats::Totales), 1);
    EXPECT_EQ(cell(w, stats::Totales, 0, "ventas"), "1"); // 23:30 on the first day
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 5.5);
}

// While the printed Z waits for its confirmation, its log lists the lines it took.
TEST_F(Statistics, TheLogOfAPrintedZListsTheLinesItTook) {
    // From here until the answer the window works on the lines the printed Z holds, not on its
    // filters, which is why a line of the day before appears in the log.
    auto* w = open();
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick()) << dialogs_->texts().join(" | ").toStdString();
    // Empties the list of dialogs seen so far, so that the next check speaks of the log query
    // alone.
    dialogs_->seen.clear();
    show(w, stats::Log);
    EXPECT_TRUE(dialogs_->texts().isEmpty()) << dialogs_->texts().join(" | ").toStdString();
    // Lines 1.1, 1.2, 2.1 and 5.1; the breakage 3.1 is in no Z.
    ASSERT_EQ(rows(w, stats::Log), 4);
    QStringList lines;
    for (int r = 0; r < 4; ++r)
        lines << cell(w, stats::Log, r, "id_venta") + "." + cell(w, stats::Log, r, "id_linea");
    EXPECT_EQ(lines, QStringList({"1.1", "1.2", "2.1", "5.1"}));
}

// Follows a numbered Z through its life: print, a sale closed meanwhile, store, the next Z, one
// with nothing in it, and a reprint.
TEST_F(Statistics, ANumberedZCountsAnInvoicedTicketsPaymentOnceAndStampsWhatItPrinted) {
    auto* w = open();
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->zPanelShown());
    ASSERT_TRUE(w->BtnNuevoInformeClick()) << dialogs_->texts().join(" | ").toStdString();
    ASSERT_EQ(printouts.size(), 1);
    // Kept as a copy because later steps add printouts of their own.
    const QString z1 = printouts.last();
    EXPECT_TRUE(z1.contains("INFORME Z Nº 1")) << z1.toStdString();
    // Sales 1, 2 and 5 (both tills, whatever the day): 39.00 + 5.50.
    EXPECT_TRUE(z1.contains("44,50")) << z1.toStdString();
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 44.5);
    // The card payment of the invoiced ticket once, not twice.
    ASSERT_EQ(rows(w, stats::Pagos), 2);
    // Both payments of the day, 39.00 together, against sales of 44.50: sale 5 has no payment in
    // the test data, so the two figures need not agree.
    EXPECT_DOUBLE_EQ(amount(w, stats::Pagos, 0, "Total"), 26.4);
    EXPECT_DOUBLE_EQ(amount(w, stats::Pagos, 1, "Total"), 12.6);
    EXPECT_TRUE(z1.contains("Tarjeta")) << z1.toStdString();
    EXPECT_TRUE(w->confirmationShown());

    // Another workstation closes a sale while the question waits: it is in no printout.
    sale(6, 2, 4, day, QTime(15, 0), "S", 4, {}, "00", 1);
    line(6, 1, "00003", "0002", 2, 5, 10, 0, 0, 2);
    ASSERT_TRUE(w->BtnSiClick()) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_FALSE(w->zPanelShown());
    // Lines by sale and line: 1.1, 1.2, 2.1, 3.1 (a breakage), 5.1, 6.1.
    EXPECT_EQ(zOfLines(), QList<int>({1, 1, 1, 0, 1, 0}));
    EXPECT_EQ(count("zreport"), 1);
    EXPECT_EQ(shopScalar("select fecha = curdate() from zreport where id = 1").toInt(), 1);

    // The next Z takes the late sale alone; one more has nothing to store.
    w->BtnInformeZNumeradoClick();
    // The lines with number 1 are no longer candidates, so this Z holds sale 6 alone.
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    EXPECT_TRUE(printouts.last().contains("INFORME Z Nº 2"));
    EXPECT_TRUE(printouts.last().contains("11,00")) << printouts.last().toStdString();
    ASSERT_TRUE(w->BtnSiClick());
    EXPECT_EQ(zOfLines(), QList<int>({1, 1, 1, 0, 1, 2}));
    w->BtnInformeZNumeradoClick();
    // An empty Z can still be printed; it is the storing that is refused, with a message and
    // without using up a number.
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    dialogs_->seen.clear();
    EXPECT_FALSE(w->BtnSiClick());
    EXPECT_TRUE(dialogs_->saw("No es posible guardar un informe Z sin movimientos"));
    EXPECT_EQ(count("zreport"), 2);

    // A reprint shows the first Z again and stores nothing.
    w->BtnInformeZNumeradoClick();
    // The list of stored Zs shows the newest first.
    EXPECT_EQ(column(w->gridzlist, 0), QStringList({"2", "1"}));
    // The argument is the number of the Z, not a row of the list.
    ASSERT_TRUE(w->MostrarClick(1));
    EXPECT_TRUE(printouts.last().contains("INFORME Z Nº 1"));
    EXPECT_TRUE(printouts.last().contains("44,50"));
    EXPECT_EQ(count("zreport"), 2);
    EXPECT_EQ(zOfLines(), QList<int>({1, 1, 1, 0, 1, 2}));
}

// A number is worked out when the Z is printed, but another workstation may use it before the user
// answers. Storing must then fail as a whole, without stamping some of the lines.
TEST_F(Statistics, ZNumbersNeverRepeatAndATakenNumberStoresNothing) {
    // Lines archived away left a higher number in zreport than on any line.
    shopExec("insert into zreport (id, fecha, hora) values (7, '2024-01-01', '10:00:00')");
    auto* w = open();
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    // One more than the highest number in zreport, 7, although no line carries that number.
    EXPECT_EQ(w->zPrinted(), 8);
    EXPECT_TRUE(printouts.last().contains("INFORME Z Nº 8"));
    // Another workstation stores its own Z 8 meanwhile, over the same lines.
    shopExec("insert into zreport (id, fecha, hora) values (8, curdate(), curtime())");
    // Now both things have changed: the number is taken and two of the printed lines belong to
    // another Z.
    shopExec("update ventadir_comg set z = 8 where id_venta = 1");
    EXPECT_FALSE(w->BtnSiClick());
    EXPECT_TRUE(dialogs_->saw("El informe Z impreso ya no coincide con las ventas"));
    EXPECT_EQ(zOfLines(), QList<int>({8, 8, 0, 0, 0}));
    EXPECT_EQ(count("zreport"), 2);

    // The number alone taken (no line touched): still nothing stored.
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    // The number moves on because 8 is now stored, and the lines of sale 1 are no longer
    // candidates.
    EXPECT_EQ(w->zPrinted(), 9);
    shopExec("insert into zreport (id, fecha, hora) values (9, curdate(), curtime())");
    // The expected message is the same as before, so the earlier one has to be forgotten or the
    // check would pass on it.
    dialogs_->seen.clear();
    EXPECT_FALSE(w->BtnSiClick());
    EXPECT_TRUE(dialogs_->saw("El informe Z impreso ya no coincide con las ventas"));
    EXPECT_EQ(zOfLines(), QList<int>({8, 8, 0, 0, 0}));

    // "No" stores nothing either.
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    // Refusing the printed Z only takes the question away: the three rows of zreport are those
    // this test inserted, 7, 8 and 9.
    w->BtnNoClick();
    EXPECT_FALSE(w->confirmationShown());
    EXPECT_EQ(count("zreport"), 3);
    EXPECT_EQ(zOfLines(), QList<int>({8, 8, 0, 0, 0}));
    // Closing the Z panel goes back to the day the user was reading.
    w->BtnCerrarZClick();
    EXPECT_EQ(w->fechaDesde->date(), day);
    EXPECT_EQ(w->FechaHasta->date(), day);
    // The ordinary pages do not look at the Z number, so the lines of sale 1 count here as before:
    // 39.00.
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 39.0);
}

// A Z whose store the server refuses stores nothing, says so, and leaves none of the
// lines it held in the window's connection, which every other window of the
// workstation goes on using.
TEST_F(Statistics, AZTheServerRefusesToStoreLeavesNoHeldLinesBehind) {
    auto* w = open();
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    // Tells whether the window's connection still has the held lines, by querying the table zsales
    // there. When the table is gone the query throws, and that is the answer false.
    auto held = [] {
        try {
            db::scalar(ModHotel->zeltahotel(), "select count(*) from zsales");
            return true;
        } catch (const DbError&) {
            return false;
        }
    };
    // Shows that the check can see the table at all; without it, the false at the end would prove
    // nothing.
    ASSERT_TRUE(held());
    // Another workstation takes the Z table away for a moment.
    shopExec("rename table zreport to zreport_away");
    // An EXPECT rather than an ASSERT, so that the test goes on and renames the table back even
    // when this check fails.
    EXPECT_FALSE(w->BtnSiClick());
    shopExec("rename table zreport_away to zreport");
    EXPECT_FALSE(dialogs_->texts().isEmpty());
    // The stamps must not stay when the row of zreport cannot be written: no line has a number.
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where z > 0").toInt(), 0);
    EXPECT_FALSE(held());
}

// The plain Z is a printout of what the filters show. It has no number, asks nothing and writes
// nothing, so the same sales can still go into a numbered Z later.
TEST_F(Statistics, ThePlainZReportsTheFiltersWithoutNumberOrStamp) {
    auto* w = open();
    ASSERT_TRUE(w->BtnInformeZClick()) << dialogs_->texts().join(" | ").toStdString();
    ASSERT_EQ(printouts.size(), 1);
    const QString z = printouts.last();
    // The numbered printout says "INFORME Z Nº 1", so the missing "Nº" is what tells the two
    // apart.
    EXPECT_FALSE(z.contains("Nº")) << z.toStdString();
    EXPECT_TRUE(z.contains("39,00")) << z.toStdString();
    EXPECT_TRUE(z.contains("Tickets A-1 a A-2")) << z.toStdString();
    EXPECT_TRUE(z.contains("Facturas A-1 a A-1")) << z.toStdString();
    // The first and last sale each on a line of its own, read whole.
    const QRegularExpression from("^ *Desde [0-9/]+ [0-9:]+ *$", QRegularExpression::MultilineOption);
    const QRegularExpression to("^ *Hasta [0-9/]+ [0-9:]+ *$", QRegularExpression::MultilineOption);
    EXPECT_TRUE(z.contains(from)) << z.toStdString();
    EXPECT_TRUE(z.contains(to)) << z.toStdString();
    EXPECT_EQ(count("zreport"), 0);
    EXPECT_EQ(zOfLines(), QList<int>({0, 0, 0, 0, 0}));
    // Making the report leaves the user on the first page, where the window was.
    EXPECT_EQ(w->tabs->currentIndex(), 0);
}

TEST_F(Statistics, ThePageShownIsExportedAndOpened) {
    auto* w = open();
    show(w, stats::Empleados);
    QStringList opened;
    // Replaces the opening of files by a function that notes their paths, so no program is started
    // for them. It refers to a local list, which is why it is taken out again before the test
    // ends.
    desktop::setOpener([&opened](const QUrl& u) {
        opened << u.toLocalFile();
        return true;
    });
    const QString folder = tmp_->path();
    // Queues one answer for each of the three exports below. The file is chosen without an
    // extension, and each export has to add its own.
    for (int i = 0; i < 3; ++i)
        dialogs_->modal([folder](QDialog* d) {
            auto* f = qobject_cast<QFileDialog*>(d);
            EXPECT_NE(f, nullptr);
            if (f) f->selectFile(QDir(folder).filePath("empleados"));
            return int(QDialog::Accepted);
        });
    const QString xlsx = w->exportar("xls");
    const QString csv = w->exportar("csv");
    const QString html = w->exportar("html");
    desktop::setOpener({});
    // Asking for "xls" gives an .xlsx file.
    EXPECT_EQ(xlsx, QDir(folder).filePath("empleados.xlsx"));
    EXPECT_EQ(opened, QStringList({xlsx, csv, html}));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Empleado")) << text.toStdString();
    EXPECT_TRUE(text.contains("Luis")) << text.toStdString();
    // The total of Luis, written in the CSV with a decimal point and without a currency.
    EXPECT_TRUE(text.contains("12.6")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(html));
}

// Spreadsheets keep a time as a fraction of a day, so 10:00 is 10 / 24, about 0.417. Written as
// text, the hour could not be added or sorted as a time.
TEST_F(Statistics, TheLogsHourIsATimeInTheWorkbook) {
    auto* w = open();
    show(w, stats::Log);
    const QString folder = tmp_->path();
    desktop::setOpener([](const QUrl&) { return true; });
    dialogs_->modal([folder](QDialog* d) {
        if (auto* f = qobject_cast<QFileDialog*>(d)) f->selectFile(QDir(folder).filePath("ventas"));
        return int(QDialog::Accepted);
    });
    const QString xlsx = w->exportar("xls");
    desktop::setOpener({});
    const QHash<QString, QString> cells = readXlsxSheet(xlsx);
    ASSERT_EQ(cells.value("I1"), "Hora");
    bool number = false;
    const double day = cells.value("I2").toDouble(&number);
    EXPECT_TRUE(number) << cells.value("I2").toStdString();
    EXPECT_GT(day, 0);
    EXPECT_LT(day, 1); // a fraction of a day: a time cell
}

// Adds the data that the pages on variations, coupons, stock rotation and deleted lines need, then
// reads those pages in one window.
TEST_F(Statistics, SizesColoursCouponsRotationAndDeletedLines) {
    shopExec("insert into tallas (id_talla, nombre) values ('T1', 'M')");
    shopExec("insert into colores (id_color, nombre) values ('C1', 'Rojo')");
    shopExec(
        "insert into variaciones (id, id_complementog, id_talla, id_color) values (1, '00001', 'T1', 'C1'), "
        "(2, '00001', 'T1', null)");
    shopExec("update ventadir_comg set variacion = 1 where id_venta = 1 and id_linea = 1");
    shopExec("update ventadir_comg set variacion = 2 where id_venta = 2");
    shopExec("insert into promociones (codbarras, nombre) values ('CUP1', 'Diez por ciento')");
    shopExec("update ventadirecta set codbarras_promocion = 'CUP1' where id_venta = 2");
    shopExec(
        "insert into proveedor (id_proveedor, razon_social) values ('01', 'Aguas SL'), ('02', 'Otra SL')");
    // One delivery note falls on the test day and the other 30 days before it, so the 100 units of
    // the second must not count as purchases of the period.
    shopExec("insert into albaran (id_albaran, id_proveedor, fecha_albaran) values ('A1', '01', ?), ('A2', "
             "'02', ?)",
             {day, day.addDays(-30)});
    shopExec(
        "insert into alb_comg (id_albaran, id_proveedor, id_complementog, cantidad, precio) values ('A1', "
        "'01', '00001', 10, 5), ('A1', '01', '00001', 6, 6.5), ('A2', '02', '00001', 100, 1)");
    shopExec("insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal'), "
             "('001', '02', 'Trastienda')");
    shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_complementog, cantidad, "
             "variacion) values ('01', '001', '01', '00001', 7, 0), ('01', '001', '02', '00001', 3.5, 0)");
    shopExec("insert into lineaseliminadas (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
             "complementog) values (1, 3, '00003', 1, 5, 10, 'Tapa borrada')");
    auto* w = open();

    w->checkdesglosar->setChecked(true);
    show(w, stats::Productos);
    ASSERT_EQ(rows(w, stats::Productos), 1); // only the line whose variation has both
    EXPECT_EQ(cell(w, stats::Productos, 0, "desc_variacion"), "M-Rojo");
    EXPECT_DOUBLE_EQ(amount(w, stats::Productos, 0, "Total"), 24.2);
    EXPECT_FALSE(w->grid(stats::Productos)->isColumnHidden(5));
    w->checkdesglosar->setChecked(false);
    // Column 5 holds the variation and goes away as soon as the box is cleared, before any new
    // query.
    EXPECT_TRUE(w->grid(stats::Productos)->isColumnHidden(5));

    show(w, stats::Cupones);
    ASSERT_EQ(rows(w, stats::Cupones), 1);
    EXPECT_EQ(cell(w, stats::Cupones, 0, "cuponnombre"), "Diez por ciento");
    EXPECT_EQ(cell(w, stats::Cupones, 0, "Ventas"), "1");
    EXPECT_DOUBLE_EQ(amount(w, stats::Cupones, 0, "Total"), 12.6);

    // Purchases of the notes in the dates only; stock of every warehouse.
    show(w, stats::Rotacion);
    ASSERT_EQ(rows(w, stats::Rotacion), 2);
    ASSERT_EQ(cell(w, stats::Rotacion, 1, "id_complementog"), "00001");
    // 10 + 6 from the two lines of note A1. The average below is the plain mean of their prices,
    // (5 + 6.5) / 2 = 5.75; weighted by quantity it would be 5.5625.
    EXPECT_DOUBLE_EQ(amount(w, stats::Rotacion, 1, "compras"), 16);
    EXPECT_DOUBLE_EQ(amount(w, stats::Rotacion, 1, "preciomediocompra"), 5.75);
    // Stock of both warehouses: 7 + 3.5.
    EXPECT_DOUBLE_EQ(amount(w, stats::Rotacion, 1, "stock"), 10.5);
    // The supplier is named once although its note has two lines for the article.
    EXPECT_EQ(cell(w, stats::Rotacion, 1, "proveedores"), "-Aguas SL ");
    // The net amounts of the two lines, 20.00 and 10.00, averaged: 30.00 / 2 = 15.00.
    EXPECT_DOUBLE_EQ(amount(w, stats::Rotacion, 1, "preciomedioventa"), 15);
    // Article 00002 was not bought in the period, which shows as null and not as 0.
    EXPECT_TRUE(w->dataset(stats::Rotacion)->valueAt(0, "compras").isNull());

    w->RadioLineasEliminadas->setChecked(true);
    show(w, stats::Log);
    // The log now reads the table of deleted lines instead of the sales: one line of 5.00 at 10%,
    // 5.50.
    ASSERT_EQ(rows(w, stats::Log), 1);
    EXPECT_EQ(cell(w, stats::Log, 0, "producto"), "Tapa borrada");
    EXPECT_DOUBLE_EQ(amount(w, stats::Log, 0, "Total"), 5.5);
    w->checkcliente->setChecked(false);
    EXPECT_TRUE(w->grid(stats::Log)->isColumnHidden(15));
}

// A Z that depended on the filters could leave sales out unnoticed, so opening its panel clears
// them. The second half checks what happens when the report cannot be printed.
TEST_F(Statistics, TheZPanelIgnoresTheFiltersAndAZNotPrintedIsNotStored) {
    auto* w = open();
    w->ComboCaja->setCurrentText("Terraza");
    w->tipos[1]->setChecked(true);
    w->BtnInformeZNumeradoClick();
    EXPECT_EQ(w->ComboCaja->currentText(), "");
    EXPECT_TRUE(w->tipos[0]->isChecked());
    // Both tills, every day, closed sales only: sales 1, 2 and 5.
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 44.5);

    // Stands for a printer that fails. This runner replaces the one of the fixture for the rest of
    // the test, and TearDown() restores the real one.
    TFrmFunciones::reportRunner = [](const TFrmFunciones::ReportRun&) { return false; };
    EXPECT_FALSE(w->BtnNuevoInformeClick());
    EXPECT_FALSE(w->confirmationShown());
    // Without a printed Z there is no question to answer, so yes stores nothing.
    EXPECT_FALSE(w->BtnSiClick());
    EXPECT_EQ(count("zreport"), 0);
    EXPECT_EQ(zOfLines(), QList<int>({0, 0, 0, 0, 0}));
    // The held lines were let go: a sale closed now is in the next Z.
    sale(6, 2, 4, day, QTime(15, 0), "S", 4, {}, "00", 1);
    line(6, 1, "00003", "0002", 2, 5, 10, 0, 0, 2);
    w->HacerConsulta();
    // 44.50 + 11.00: the page reads the shop again and not the lines held for the failed print.
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 55.5);
}

// A payment may come after the sale already has its Z. It must go into the next Z by its own
// stamp, or the money would be in none.
TEST_F(Statistics, AnInvoicePaidTheDayAfterItsZIsCountedByTheNextZAndByItsTillsClosing) {
    // Sale 7 is invoiced as A-2 and closed without payment; its Z is taken.
    sale(7, 1, 3, day, QTime(16, 0), "S", {}, "111A", "00", 1);
    // Invoice 2, one unit of 10.00 at 21%: the 12.10 that the customer pays the next day.
    line(7, 1, "00001", "0001", 1, 10, 21, 0, 0, 6, 2);
    auto* w = open();
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    ASSERT_TRUE(w->BtnSiClick());
    // Storing a Z stamps payments as well as lines; both payments of the day now belong to Z 1.
    EXPECT_EQ(
        shopScalar("select group_concat(z order by id_pagoscobros) from pagoscobros where id_pagoscobros "
                   "in (1, 2)")
            .toString(),
        "1,1");
    // The next day the invoice is paid at the till, and another sale is closed.
    shopExec("insert into pagoscobros (id_pagoscobros, tipo, fecha, hora, importe, id_modo_pago, id_caja, "
             "id_apcajas, id_factura, serie_fac) values (9, 'E', ?, '09:00:00', 12.10, '2', 1, 1, 2, 'A')",
             {day.addDays(1)});
    // A new sale, with no payment in the data, gives the second Z a line of its own.
    sale(8, 1, 3, day.addDays(1), QTime(10, 0), "S", 5, {}, "00", 1);
    line(8, 1, "00003", "0002", 1, 5, 10, 0, 0, 2);
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    // The late payment is the only one in this Z, although the sale it pays is in Z 1.
    ASSERT_EQ(rows(w, stats::Pagos), 1);
    EXPECT_EQ(cell(w, stats::Pagos, 0, "pago"), "Tarjeta");
    EXPECT_DOUBLE_EQ(amount(w, stats::Pagos, 0, "Total"), 12.10);
    ASSERT_TRUE(w->BtnSiClick());
    // Each payment of a ticket or invoice is in one Z, as each is in one till session: the Zs
    // count what the till took for its documents.
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->MostrarClick(2));
    ASSERT_EQ(rows(w, stats::Pagos), 1);
    EXPECT_DOUBLE_EQ(amount(w, stats::Pagos, 0, "Total"), 12.10);
    ASSERT_TRUE(w->MostrarClick(1));
    double inZs = 0;
    for (int i = 0; i < rows(w, stats::Pagos); ++i)
        inZs += amount(w, stats::Pagos, i, "Total");
    // Z 1 read again does not gain the late payment, although its invoice was issued for a sale in
    // that Z.
    EXPECT_DOUBLE_EQ(inZs, 26.4 + 12.6);
    // The two Zs together hold all payments that have a ticket or an invoice: 39.00 + 12.10 =
    // 51.10, with none left over and none counted twice.
    EXPECT_DOUBLE_EQ(
        shopScalar(
            "select sum(importe) from pagoscobros where id_tiquet is not null or id_factura is not null")
            .toDouble(),
        inZs + 12.10);
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where z = 0 and (id_tiquet is not null or "
                         "id_factura is not null)")
                  .toInt(),
              0);
}

// The report runner is called in the middle of the work, so it is the place from which the test
// can see what the window shows while it is busy.
TEST_F(Statistics, ANumberedZShowsABusyPanelWhileItIsMadeAndStored) {
    auto* w = open();
    QStringList shownWhilePrinting;
    TFrmFunciones::reportRunner = [&](const TFrmFunciones::ReportRun&) {
        shownWhilePrinting << BusyPanel::shownOn(w);
        return true;
    };
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    EXPECT_EQ(shownWhilePrinting,
              QStringList{"Preparando el informe Z, espere… / Preparing the Z report, please wait…"});
    // The panel must be gone once the call returns; one left behind would cover the question the
    // user has to answer.
    EXPECT_EQ(BusyPanel::shownOn(w), "");
    ASSERT_TRUE(w->BtnSiClick());
    EXPECT_EQ(BusyPanel::shownOn(w), "");
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->MostrarClick(1));
    // Storing prints nothing, so the second entry comes from the reprint, which shows the same
    // text.
    EXPECT_EQ(shownWhilePrinting.size(), 2);
    EXPECT_EQ(shownWhilePrinting.last(), shownWhilePrinting.first());
    EXPECT_EQ(BusyPanel::shownOn(w), "");
}

TEST_F(Statistics, AnArticleNoLongerInTheCatalogueShowsTheNameItsLinesWereSoldWith) {
    shopExec("delete from complementog where id_complementog = '00002'");
    auto* w = open();
    show(w, stats::Productos);
    ASSERT_EQ(rows(w, stats::Productos), 2);
    EXPECT_EQ(cell(w, stats::Productos, 0, "id_complementog"), "00001");
    // The name falls back to the one stored on the line; the barcode exists only in the catalogue
    // and is empty.
    EXPECT_EQ(cell(w, stats::Productos, 1, "complementog"), "línea 00002");
    EXPECT_EQ(cell(w, stats::Productos, 1, "codbarras"), "");
    EXPECT_DOUBLE_EQ(amount(w, stats::Productos, 1, "Total"), 2.2);
}

// The Z being printed reads its products from the sums it holds; an article gone from the
// catalogue still shows by the name its lines in that Z were sold with, in its printout too.
TEST_F(Statistics, AZBeingPrintedShowsAnArticleNoLongerInTheCatalogueByItsLinesName) {
    // The article is gone before the Z is made, so both the held sums and the printout have to
    // take the name from the lines.
    shopExec("delete from complementog where id_complementog = '00002'");
    auto* w = open();
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick()) << dialogs_->texts().join(" | ").toStdString();
    ASSERT_EQ(printouts.size(), 1);
    EXPECT_TRUE(printouts.last().contains("línea 00002")) << printouts.last().toStdString();
    show(w, stats::Productos);
    // Three products, because the Z also takes sale 5 with article 00003, which the pages of the
    // day do not show.
    ASSERT_EQ(rows(w, stats::Productos), 3);
    EXPECT_EQ(cell(w, stats::Productos, 2, "id_complementog"), "00002");
    EXPECT_EQ(cell(w, stats::Productos, 2, "complementog"), "línea 00002");
    EXPECT_DOUBLE_EQ(amount(w, stats::Productos, 2, "Total"), 2.2);
    // An article still in the catalogue keeps its catalogue name, not the "línea 00003" of its
    // line.
    EXPECT_EQ(cell(w, stats::Productos, 0, "complementog"), "Tapa");
}

// The log shows its first lines at once and reads the next ones as its grid is
// scrolled: each page follows the last line of the one before.
TEST_F(Statistics, TheLogReadsPageAfterPageWithoutRepeatsOrGaps) {
    // Fifty more sales of the day, nine lines each: 453 lines with sales 1 and 2.
    shopExec("insert into ventadirecta (id_venta, id_caja, id_camarero, fecha_venta, hora, cerrada, serie, "
             "id_tiquet, num_mesa, comensales) select seq, 1, 3, ?, '18:00:00', 'S', 'A', seq, '00', 1 from "
             "seq_10_to_59",
             {day});
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, cantidad, precio, "
        "avgiva, complementog, id_almacen) select s.seq, l.seq, '00003', '0002', 1, l.seq, 10, "
        "concat('línea ', s.seq, '-', l.seq), '01' from seq_10_to_59 s join seq_1_to_9 l");
    // Declared before the helpers because they capture it by reference; it must point to a window
    // before keys() is called.
    TFrmConsultas* w = nullptr;
    auto keys = [&](int from, int to) {
        QStringList out;
        for (int r = from; r < to; ++r)
            out << cell(w, stats::Log, r, "id_venta") + "-" + cell(w, stats::Log, r, "id_linea");
        return out;
    };
    // The lines the log should show at this moment, read straight from the shop. Calling it again
    // after other sales are closed gives the new truth to compare with.
    auto expected = [&] {
        QStringList out;
        QSqlQuery q = db::run(shop(),
                              "select concat(vc.id_venta, '-', vc.id_linea) from ventadir_comg vc join "
                              "ventadirecta v on v.id_venta = vc.id_venta where v.cerrada = 'S' and "
                              "v.fecha_venta = ? order by vc.id_venta, vc.id_linea",
                              {day});
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    w = open();
    show(w, stats::Log);
    QAbstractItemModel* grid = w->grid(stats::Log)->model();
    // The first page is 200 lines, and the grid's model has to report the same number as the
    // dataset behind it.
    ASSERT_EQ(rows(w, stats::Log), 200);
    EXPECT_EQ(grid->rowCount(), 200);
    // Sale 10 follows sale 2 directly: the breakage 3 and sale 5 of the day before are not in the
    // log.
    EXPECT_EQ(keys(0, 4), QStringList({"1-1", "1-2", "2-1", "10-1"}));
    const QStringList all = expected();
    ASSERT_EQ(all.size(), 453);
    EXPECT_EQ(keys(0, 200), all.mid(0, 200));
    ASSERT_TRUE(grid->canFetchMore({}));

    // Meanwhile another workstation closes two sales: one after the lines read, which the
    // next pages bring, and one before them, which shows when the log is read again.
    shopExec(
        "insert into ventadirecta (id_venta, id_caja, id_camarero, fecha_venta, hora, cerrada, serie, "
        "id_tiquet, num_mesa, comensales) values (60, 2, 4, ?, '19:00:00', 'S', 'A', 60, '00', 1), (4, 2, "
        "4, ?, '19:05:00', 'S', 'A', 61, '00', 1)",
        {day, day});
    line(60, 1, "00001", "0001", 1, 10, 21, 0, 0, 6);
    line(60, 2, "00001", "0001", 1, 10, 21, 0, 0, 6);
    line(4, 1, "00001", "0001", 1, 10, 21, 0, 0, 6);

    grid->fetchMore({});
    EXPECT_EQ(rows(w, stats::Log), 400);
    EXPECT_EQ(grid->rowCount(), 400);
    grid->fetchMore({});
    const QStringList now = expected();
    QStringList shown = now;
    // Everything that exists now except the line of sale 4, which belongs to a part already shown.
    shown.removeAll("4-1");
    // 453 lines plus the two of sale 60. The last page is short, and with it the model says that
    // nothing more can be fetched.
    EXPECT_EQ(rows(w, stats::Log), 455);
    EXPECT_EQ(keys(0, rows(w, stats::Log)), shown);
    EXPECT_EQ(keys(453, 455), QStringList({"60-1", "60-2"}));
    EXPECT_FALSE(grid->canFetchMore({}));
    // The log shows the name stored on the line, even though article 00001 is still in the
    // catalogue as "Agua mineral".
    EXPECT_EQ(cell(w, stats::Log, 454, "producto"), "línea 00001");
    EXPECT_DOUBLE_EQ(amount(w, stats::Log, 454, "Total"), 12.1);

    // Read again: the first page from the first line, sale 4 in its place.
    w->HacerConsulta();
    ASSERT_EQ(rows(w, stats::Log), 200);
    EXPECT_EQ(keys(0, 200), now.mid(0, 200));
    // After 1-1, 1-2 and 2-1, the place its number gives it.
    EXPECT_EQ(keys(3, 4), QStringList({"4-1"}));
    // A sorted log is sorted whole, and exported whole.
    emit w->grid(stats::Log)->horizontalHeader()->sectionClicked(3); // "Cantidad"
    EXPECT_EQ(rows(w, stats::Log), 456);
    EXPECT_FALSE(grid->canFetchMore({}));
    // Goes back to a single page, so that the export starts from a log that is not fully read.
    w->HacerConsulta();
    ASSERT_EQ(rows(w, stats::Log), 200);
    const QString folder = tmp_->path();
    desktop::setOpener([](const QUrl&) { return true; });
    dialogs_->modal([folder](QDialog* d) {
        if (auto* f = qobject_cast<QFileDialog*>(d)) f->selectFile(QDir(folder).filePath("log"));
        return int(QDialog::Accepted);
    });
    const QString csv = w->exportar("csv");
    desktop::setOpener({});
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed().split('\n').size(), 457); // titles and 456 lines
}

// The closing and the Z print their amounts and dates as the ticket does: the company's
// currency and its place, the numbers of the workstation's language, whatever locale the
// machine was given (none at all, or an English one beside Spanish chosen).
TEST_F(Statistics, TheClosingAndTheZWriteAmountsAndDatesAsTheTicketDoes) {
    // The currency and its place are set in the company's record and in the main window, so that
    // both sources agree whichever one a report uses.
    db::run(common(), "update empresa set moneda = '€', posmoneda = '3'");
    padre->CurrencyString = QString::fromUtf8("€");
    padre->CurrencyFormat = 3;
    TillTest::addSession(4, 1, "N");
    TillTest::move(1, 'E', 16.73, 4);
    // Crosses two machine locales with two languages. The expected texts depend on the language
    // alone: a comma for "es" and a point for "en".
    const struct {
        QLocale machine;
        const char* language;
        const char* ticketTotal; // sale 1
        const char* closing;     // the session's one movement
        const char* zTotal;      // the day's sales
    } cases[] = {
        {QLocale::c(), "es", "26,40 €", "16,73 €", "39,00 €"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "es", "26,40 €", "16,73 €", "39,00 €"},
        {QLocale::c(), "en", "26.40 €", "16.73 €", "39.00 €"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en", "26.40 €", "16.73 €", "39.00 €"},
    };
    // A default-constructed QLocale is a copy of the current default, kept here to be put back
    // after the loop.
    const QLocale was;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine.name().toStdString() + " " + c.language);
        QLocale::setDefault(c.machine);
        padre->idioma = c.language;
        // Each round expects its three reports at positions 0, 1 and 2, so the texts of the round
        // before have to go.
        printouts.clear();
        ASSERT_TRUE(TFrmFunciones::imprimeticket(1, false));
        auto* history = new TFrmHistoCierres();
        ASSERT_TRUE(history->informeDeSesion(4, false));
        delete history;
        auto* w = open();
        ASSERT_TRUE(w->BtnInformeZClick()) << dialogs_->texts().join(" | ").toStdString();
        delete w;
        ASSERT_EQ(printouts.size(), 3);
        const QString ticket = printouts[0], closing = printouts[1], z = printouts[2];
        EXPECT_TRUE(ticket.contains(QString::fromUtf8(c.ticketTotal))) << ticket.toStdString();
        EXPECT_TRUE(closing.contains(QString::fromUtf8(c.closing))) << closing.toStdString();
        EXPECT_TRUE(z.contains(QString::fromUtf8(c.zTotal))) << z.toStdString();
        // Each amount with its currency is written one way only: the ticket's.
        static const QRegularExpression otherForm(QString::fromUtf8("[0-9]€|€[0-9]"));
        for (const QString& printed : {ticket, closing, z})
            EXPECT_FALSE(printed.contains(otherForm)) << printed.toStdString();
        // Dates as the ticket prints them, never the machine's names of months.
        EXPECT_TRUE(ticket.contains("29/11/2024 10:00")) << ticket.toStdString();
        EXPECT_TRUE(closing.contains("29/11/2024 09:00")) << closing.toStdString();
        // The words follow the language, but the date keeps day, month and year in figures in
        // both.
        EXPECT_TRUE(z.contains(QRegularExpression("(Desde|From) 29/11/2024 10:00"))) << z.toStdString();
        for (const QString& printed : {ticket, closing, z})
            EXPECT_FALSE(printed.contains("Nov")) << printed.toStdString();
    }
    QLocale::setDefault(was);
}

// With this many lines the store works in several parts. The test checks that the parts together
// still make one Z, and that a sale closed between two of them stays out.
TEST_F(Statistics, ALongZIsStoredInPartsWithItsProgressShownAndEveryPrintedLineStampedOnce) {
    // A year without a Z: 12,000 more closed sales of ten lines each, with gaps in their numbers.
    shopExec(
        "insert into ventadirecta (id_venta, id_caja, id_camarero, fecha_venta, hora, cerrada, serie, "
        "id_tiquet, num_mesa, comensales) select 100 + seq * 2, 1, 3, ?, '11:00:00', 'S', 'B', seq, '00', "
        "1 from seq_1_to_12000",
        {day});
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, cantidad, precio, "
        "avgiva, impuesto2, descuento, precio_compra, complementog, id_almacen) select 100 + (seq div 10 + "
        "1) * 2, seq % 10 + 1, '00003', '0002', 1, 1, 10, 0, 0, 0, 'Tapa', '01' from seq_0_to_119999");
    auto* w = open();
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    // Sales 1, 2 and 5 (four lines), and 120,000 lines of 1.10.
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 132044.5);

    // While it stores, the panel shows how far it is; between two of its parts another
    // workstation closes a sale, which waits for the next Z.
    QStringList progress;
    QTimer watch;
    // An interval of 0 fires whenever the event loop has nothing else to do, so the watcher can
    // run only if the store lets events through between its parts.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString shown = BusyPanel::progressOn(w);
        // The timer may fire many times during one part, so a text already noted is skipped and
        // the list holds each step once.
        if (shown.isEmpty() || progress.contains(shown)) return;
        progress << shown;
        // Acts a single time, when the first step appears, while the store is still under way.
        if (progress.size() == 1) {
            shopExec(
                "insert into ventadirecta (id_venta, id_caja, id_camarero, fecha_venta, hora, cerrada, "
                "serie, id_tiquet, num_mesa, comensales) values (30000, 2, 4, ?, '15:00:00', 'S', 'A', 9, "
                "'00', 1)",
                {day});
            shopExec(
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, cantidad, "
                "precio, avgiva, impuesto2, descuento, precio_compra, complementog, id_almacen) values "
                "(30000, 1, '00003', '0002', 2, 5, 10, 0, 0, 2, 'Tapa', '01')");
        }
    });
    watch.start();
    ASSERT_TRUE(w->BtnSiClick()) << dialogs_->texts().join(" | ").toStdString();
    watch.stop();
    EXPECT_EQ(progress, QStringList({"1/3", "2/3", "3/3"}));
    EXPECT_EQ(BusyPanel::shownOn(w), "");
    // The 120,000 new lines and the four of sales 1, 2 and 5.
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where z = 1").toInt(), 120004);
    // Left without a Z are the breakage, which goes into none, and the sale closed during the
    // store.
    EXPECT_EQ(shopScalar("select group_concat(id_venta order by id_venta) from ventadir_comg where z = 0")
                  .toString(),
              "3,30000");
    EXPECT_EQ(count("zreport"), 1);

    // The next Z takes the late sale alone, with the next number.
    w->BtnInformeZNumeradoClick();
    ASSERT_TRUE(w->BtnNuevoInformeClick());
    EXPECT_EQ(w->zPrinted(), 2);
    // Two units of 5.00 at 10%. Anything higher would mean that a line of the long Z was missed
    // and taken a second time.
    EXPECT_DOUBLE_EQ(amount(w, stats::Totales, 0, "Total"), 11.0);
    ASSERT_TRUE(w->BtnSiClick());
    EXPECT_EQ(shopScalar("select z from ventadir_comg where id_venta = 30000").toInt(), 2);
    w->BtnInformeZNumeradoClick();
    EXPECT_EQ(column(w->gridzlist, 0), QStringList({"2", "1"}));
}
