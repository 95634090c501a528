/*
 * Drives the invoicing window, the series picker and the invoice functions beneath them against a
 * test shop database, then reads the tables back to see what was written. Some tests ring up a
 * sale and press the sales screen's invoice button; others insert a sale already closed and call
 * start on the window directly. Starting already gives the sale's lines a series and number, and
 * from there the window finishes the invoice, moves it to another series or cancels it, which
 * frees the lines. A dialog's handler has to be registered before the click that opens it. Numbers
 * run per series and are shared, so some tests let a second workstation take one in between.
 */
#include "app/wiring.h"
#include "core/regconfig.h"
#include "invoicing/invoicedocs.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitfacturar.h"
#include "invoicing/unitselserie.h"
#include "printing/reportengine.h"
#include "printing/unitfunciones_print.h"
#include "tests/sales/salesfixture.h"
#include "tests/sales/tenderscript.h"
#include "tests/support/secondworkstation.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

// The sales screen's invoice route (F2) through the real invoicing window.
class InvoiceRoute : public SalesTest {
  protected:
    // The base set-up comes first, because the insert needs the shop database and the paper folder
    // lies under tmp_.
    void SetUp() override {
        SalesTest::SetUp();
        wireInvoicing();
        shopExec("insert into cliente (dni, nombre, apellidos) values ('12345678Z', 'Ana', 'García López')");
        report::setPaperOutputFolder(tmp_->filePath("paper"));
    }
    // The customer picker and the paper folder are global and would outlive the test. One test
    // installs a picker that captures its own local variables by reference, so leaving it in place
    // would let a later test call into dead variables.
    void TearDown() override {
        InvoicingWindows::chooseCustomer = {};
        report::setPaperOutputFolder({});
        SalesTest::TearDown();
    }
    // The invoicing window the next modal turns out to be, handed to fn.
    void invoicing(std::function<void(TFrmFacturar&)> fn) {
        // Only registers the handler; fn runs later, when the window opens. The handler passes on
        // the result the window gave itself by finishing or cancelling, so the caller sees the
        // real outcome. A dialog of another type fails the test and is rejected, without fn being
        // called.
        dialogs_->modal([fn](QDialog* d) {
            auto* f = qobject_cast<TFrmFacturar*>(d);
            EXPECT_TRUE(f) << "the invoicing window was expected";
            if (!f) return int(QDialog::Rejected);
            fn(*f);
            return f->result();
        });
    }
    int count(const QString& sql) { return shopScalar(sql).toInt(); }
};

TEST_F(InvoiceRoute, F2InvoicesTheSaleForItsCustomerInTheWorkstationsSeries) {
    // With F-9 already there, the new invoice has to be F-10.
    shopExec("insert into factura (serie, id_factura) values ('F', 9)");
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    w.PonerLineas("00003", 0);
    shopExec("update ventadirecta set dni = '12345678Z' where id_venta = 1");
    QString shownNumber, shownTotal, shownCustomer;
    // The window's texts are copied out while it is open, and checked after the click has
    // returned. The captured strings therefore have to be declared before the click that runs this
    // handler.
    invoicing([&](TFrmFacturar& f) {
        shownNumber = f.Edit3->text();
        shownTotal = f.labeltf->text();
        shownCustomer = f.labelcliente->text();
        // Both kinds of quote and a semicolon go in, so the comparison with observaciones below
        // shows that the note is stored unaltered.
        f.Memo1->setPlainText("Pedido \"urgente\"; 'sin' cambios");
        f.FinalizarSinCobrarClick();
    });
    w.AdvGlowButton1Click();
    EXPECT_EQ(shownNumber, "10");
    EXPECT_EQ(shownCustomer, "12345678Z  Ana García López");
    // 10.00 + 21 % and 4.00 + 10 %, as the lines carry them
    EXPECT_EQ(shownTotal, "16.50");
    // Both lines of the sale must carry the number and the series, since the pair identifies the
    // invoice.
    EXPECT_EQ(
        count("select count(*) from ventadir_comg where id_venta = 1 and id_factura = 10 and serie = 'F'"),
        2);
    EXPECT_EQ(
        shopScalar("select concat(dni, '|', origen, '|', observaciones) from factura where id_factura = 10")
            .toString(),
        "12345678Z|T|Pedido \"urgente\"; 'sin' cambios");
    // Finishing without payment still closes the sale. No ticket is written beside the invoice,
    // and the screen moves on from sale 1 to sale 2.
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_EQ(count("select count(*) from tiquet"), 0);
    EXPECT_EQ(saleId(), 2);
}

TEST_F(InvoiceRoute, CancellingOrClosingTheInvoicingWindowLeavesNothingAndTheSaleOpen) {
    // Closing the window and pressing its cancel button are separate ways out, and each has to
    // undo the numbering made when the window opened. The flag is printed on failure to tell which
    // pass it was.
    for (bool close : {false, true}) {
        TFrmVentas& w = open();
        w.PonerLineas("00001", 0);
        const qlonglong venta = saleId();
        shopExec("update ventadirecta set dni = '12345678Z' where id_venta = ?", {venta});
        invoicing([close](TFrmFacturar& f) {
            if (close)
                f.reject();
            else
                f.CancelarClick();
        });
        w.AdvGlowButton1Click();
        EXPECT_EQ(count("select count(*) from factura"), 0) << close;
        EXPECT_EQ(
            count("select count(*) from ventadir_comg where id_factura is not null or serie is not null"), 0);
        EXPECT_NE(saleField(venta, "cerrada"), "S");
        EXPECT_EQ(saleId(), venta);
        EXPECT_FALSE(w.CheckFactura->isChecked());
        // Drops the sales screen so that the second pass opens its own instead of going on with
        // this one.
        screen.reset();
    }
}

TEST_F(InvoiceRoute, WithoutACustomerThePickerIsAskedUntilOneIsChosen) {
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (40, 'S', curdate())");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) values "
        "(40, 1, '00001', 1, 10, 21)");
    // An empty answer and one of spaces don't count as a customer, so the picker is asked again;
    // the third answer is taken, which gives asked = 3.
    QStringList answers{"", "  ", "12345678Z"};
    int asked = 0;
    InvoicingWindows::chooseCustomer = [&](QWidget*, const QString&) { return answers.value(asked++); };
    TFrmFacturar f;
    ASSERT_TRUE(f.start({40}, {}));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(shopScalar("select dni from factura where serie = 'F' and id_factura = 1").toString(),
              "12345678Z");
    // Without a picker and without a DNI there is no invoice at all.
    InvoicingWindows::chooseCustomer = {};
    // Cancelling first frees sale 40 and removes F-1. Otherwise the next start would be refused
    // because the sale is already invoiced, and the missing customer would not be what is tested.
    f.CancelarClick();
    TFrmFacturar g;
    EXPECT_FALSE(g.start({40}, {}));
    EXPECT_EQ(count("select count(*) from factura"), 0);
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura is not null"), 0);
}

TEST_F(InvoiceRoute, ChoosingAnotherSeriesRenumbersTheInvoiceThere) {
    shopExec("delete from serie");
    shopExec("insert into serie (id_serie, serie) values ('01', 'F'), ('02', 'B'), ('03', 'Rectificativas')");
    // B-4 belongs to another company and centre, yet it counts: the invoice moved to B below gets
    // 5. Numbering goes by series alone.
    shopExec("insert into factura (serie, id_factura, id_empresa, id_centro) values ('B', 4, '009', '09')");
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (40, 'S', curdate())");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) values "
        "(40, 1, '00001', 1, 10, 21)");
    TFrmFacturar f;
    ASSERT_TRUE(f.start({40}, "12345678Z"));
    EXPECT_EQ(f.Edit3->text(), "1");
    // A series longer than an invoice's column is refused in a sentence; the invoice stays.
    f.Comboserie->setCurrentText("Rectificativas");
    EXPECT_TRUE(dialogs_->saw("La serie \"Rectificativas\" pasa de los 5 caracteres que admite una factura"))
        << dialogs_->texts().join("\n").toStdString();
    // The length is checked before the write, so the user reads the sentence above and not the
    // database's own error.
    EXPECT_FALSE(dialogs_->saw("Data too long"));
    EXPECT_EQ(f.Comboserie->currentText(), "F");
    EXPECT_EQ(count("select count(*) from factura where serie = 'F' and id_factura = 1"), 1);
    // The move gives the invoice the next number in B, 4 + 1 = 5, takes its line along and leaves
    // no row behind in F.
    f.Comboserie->setCurrentText("B");
    EXPECT_EQ(f.Edit3->text(), "5");
    EXPECT_EQ(f.Edit4->text(), "B");
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura = 5 and serie = 'B'"), 1);
    EXPECT_EQ(count("select count(*) from factura where serie = 'F'"), 0);
    // Unlinking takes the lines off the invoice but keeps the window on the same sale, so linking
    // can bring the line back: 1, 0, then 1 again.
    f.BtnUnlinkClick();
    EXPECT_EQ(f.lineas->recordCount(), 0);
    f.BtnLinkClick();
    EXPECT_EQ(f.lineas->recordCount(), 1);
}

TEST_F(InvoiceRoute, TheSeriesPickerOffersOneButtonPerLineOfItsFile) {
    struct Case {
        QStringList lines;
        QList<QPoint> cells; // column, row of each button
    };
    // Buttons fill three columns row by row, so index 4 sits at column 1, row 1. The tenth and
    // eleventh are both expected at column 0, row 2, the place of the seventh.
    const QList<Case> cases{
        {{"A", "B"}, {{0, 0}, {1, 0}}},
        {{"A", "", "C", "D"}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 2}, {0, 2}}},
    };
    const QString file = QDir(programDir()).filePath("selserie.txt");
    for (const Case& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.lines.join("\n").toUtf8() + "\n");
        // The file must be closed before the picker is built, because the picker reads it in its
        // constructor and buffered text would not be there yet.
        f.close();
        Tfrmselserie picker;
        ASSERT_EQ(picker.botones.size(), c.lines.size());
        for (int i = 0; i < c.lines.size(); ++i) {
            QPushButton* b = picker.botones[i];
            EXPECT_EQ(b->text(), c.lines[i]);
            // Whole-number division turns the pixel position into a grid cell, so the check
            // doesn't depend on the button size. It holds while the gaps before a button add up to
            // less than one button.
            EXPECT_EQ(QPoint(b->x() / b->width(), b->y() / b->height()), c.cells[i]) << i;
            EXPECT_EQ(b->font().pointSize(), 16);
            EXPECT_TRUE(b->font().bold());
        }
        // A click stores the button's text as the workstation's invoice series; the next line
        // reads it back from the configuration.
        picker.botonClick(picker.botones[1]);
        EXPECT_EQ(RegConfig::current().ReadString("CONFIGURACION", "SerieFactura", "F"), c.lines[1]);
    }
    // The screen shows it before numbering: the chosen series numbers the ticket.
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("T\nB\n");
    f.close();
    dialogs_->modal([](QDialog* d) {
        auto* p = qobject_cast<Tfrmselserie*>(d);
        EXPECT_TRUE(p);
        if (p) p->botonClick(p->botones[1]);
        return int(QDialog::Accepted);
    });
    // The setting still holds "2" from the last case, so reading "B" afterwards shows that this
    // choice was the one stored.
    TFrmVentas::windows.chooseSeries(open());
    EXPECT_EQ(TModHotel::serieFactura(), "B");
}

TEST_F(InvoiceRoute, FinishingWithThePaymentRecordsItAgainstTheInvoice) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0); // 12.10
    shopExec("update ventadirecta set dni = '12345678Z' where id_venta = 1");
    double asked = 0;
    invoicing([&](TFrmFacturar& f) {
        // The payment dialog opens from inside the invoicing window, so its script is registered
        // here, just before the click that needs it. The amount it asks for comes back through
        // asked.
        tenderscript::pays(*dialogs_, {{"", ""}}, &asked);
        f.FinalizarCobrarTotalClick();
    });
    w.AdvGlowButton1Click();
    EXPECT_DOUBLE_EQ(asked, 12.10);
    QSqlQuery q = db::run(
        shop(), "select importe, id_factura, serie_fac, descripcion from pagoscobros where tipo = 'E'");
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 12.10);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toString(), "F");
    EXPECT_EQ(q.value(3).toString(), "Factura F1");
    // A second row would mean that the payment was recorded twice.
    EXPECT_FALSE(q.next());
    EXPECT_EQ(shopScalar("select pagada from factura where id_factura = 1").toString(), "Y");
}

TEST_F(InvoiceRoute, ASaleAnotherWorkstationInvoicedFirstGetsNoSecondInvoice) {
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (40, 'S', curdate())");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) values "
        "(40, 1, '00001', 1, 10, 21)");
    // The other workstation invoices the sale as F-1 while this one is about to.
    SecondWorkstation other(shopName_, commonName_);
    invoicedocs::Who who;
    // The return value is the number given, here 1 in an empty series.
    EXPECT_EQ(invoicedocs::invoiceSales(other.shop(), "F", "12345678Z", who, {40}, false), 1);
    TFrmFacturar f;
    EXPECT_FALSE(f.start({40}, "12345678Z"));
    EXPECT_TRUE(dialogs_->saw("La venta 40 ya está facturada")) << dialogs_->texts().join("|").toStdString();
    // A refused start leaves the window marked as cancelled, although nobody pressed cancel.
    EXPECT_TRUE(f.cancelada);
    EXPECT_EQ(count("select count(*) from factura"), 1);
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura = 1 and serie = 'F'"), 1);
    // No number was used up: the next invoice of the series is F-2.
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (41, 'S', curdate())");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) values "
        "(41, 1, '00001', 1, 10, 21)");
    TFrmFacturar g;
    ASSERT_TRUE(g.start({41}, "12345678Z"));
    EXPECT_EQ(g.Edit3->text(), "2");
    // Its lines taken back, the invoice is not finished empty.
    g.BtnUnlinkClick();
    g.FinalizarSinCobrarClick();
    EXPECT_TRUE(dialogs_->saw("La factura F2 no tiene líneas"));
    EXPECT_FALSE(g.finalizada);
}

TEST_F(InvoiceRoute, AnInvoiceCancelledAfterAnotherTookTheNextNumberKeepsItsNumber) {
    // Sale 40 is for the first window, 41 for the other workstation and 42 for the window opened
    // last. Each has one line of 10.00 + 21 % = 12.10.
    for (qlonglong v : {40, 41, 42}) {
        shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (?, 'S', curdate())", {v});
        shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) "
                 "values (?, 1, '00001', 1, 10, 21)",
                 {v});
    }
    TFrmFacturar f;
    ASSERT_TRUE(f.start({40}, "12345678Z"));
    ASSERT_EQ(f.Edit3->text(), "1");
    // Meanwhile the other workstation invoices another sale: F-2.
    SecondWorkstation other(shopName_, commonName_);
    invoicedocs::Who who;
    EXPECT_EQ(invoicedocs::invoiceSales(other.shop(), "F", "12345678Z", who, {41}, false), 2);
    // F-2 exists by now, so removing F-1 would leave a gap in the series. The row stays instead,
    // marked cancelled with a total of 0 and no lines, which reads "S/0/0" below.
    f.CancelarClick();
    EXPECT_EQ(shopScalar("select concat(cancelada, '/', tf, '/', (select count(*) from ventadir_comg where "
                         "id_factura = 1)) from factura where serie = 'F' and id_factura = 1")
                  .toString(),
              "S/0/0");
    // The number is kept but the sale is released: its line no longer points to an invoice and can
    // be invoiced again.
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_venta = 40 and id_factura is null"), 1);
    EXPECT_DOUBLE_EQ(invoicedocs::invoiceTotals(shop(), "F", 2).tf, 12.10);
    // It prints as what it is.
    const QString folder = tmp_->filePath("pdf");
    QDir().mkpath(folder);
    ASSERT_TRUE(TFrmFunciones::imprimefactura(1, "F", "p", folder));
    const QString text = tenderscript::pdfText(folder + "/F-1.pdf");
    EXPECT_TRUE(text.contains("CANCELADA")) << text.toStdString();
    // The highest of its series is removed instead, and its number is the next one's.
    TFrmFacturar g;
    ASSERT_TRUE(g.start({42}, "12345678Z"));
    ASSERT_EQ(g.Edit3->text(), "3");
    g.CancelarClick();
    EXPECT_EQ(count("select count(*) from factura where serie = 'F' and id_factura = 3"), 0);
    // Cancelling freed both sale 42 and number 3, so the other workstation gets 3 for the same
    // sale. The series then holds three rows: F-1 cancelled, F-2 and F-3.
    EXPECT_EQ(invoicedocs::invoiceSales(other.shop(), "F", "12345678Z", who, {42}, false), 3);
    EXPECT_EQ(count("select count(*) from factura where serie = 'F'"), 3);
    // A cancelled invoice is not annulled.
    EXPECT_THROW(invoicedocs::annulInvoice(ModHotel->zeltahotel(), "F", 1, "F", who), invoicedocs::Refused);
}

TEST_F(InvoiceRoute, TheSeriesPickerLeavesOutLinesThatCannotBeASeries) {
    QFile f(QDir(programDir()).filePath("selserie.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // "Rectificativas" has 14 characters and fails on length; "../X" has four and fails on the
    // slash. "ñandú" passes with exactly five characters though it takes seven bytes in UTF-8, so
    // the limit counts characters, not bytes.
    f.write("F\nRectificativas\nB\n../X\nñandú\n");
    f.close();
    Tfrmselserie picker;
    QStringList offered;
    for (QPushButton* b : picker.botones)
        offered << b->text();
    EXPECT_EQ(offered, (QStringList{"F", "B", "ñandú"}));
    EXPECT_TRUE(dialogs_->saw("no pueden ser una serie (más de 5 caracteres o una barra) y no se ofrecen: "
                              "\"Rectificativas\", \"../X\""))
        << dialogs_->texts().join("|").toStdString();
    // The buttons offered keep their places; each sets a series every later invoice can take.
    EXPECT_EQ(QPoint(picker.botones[1]->x() / picker.botones[1]->width(), 0), QPoint(1, 0));
    // Takes the longest series allowed through to a real invoice, to show that what the picker
    // accepts also fits the column and that start reads the stored series.
    picker.botonClick(picker.botones[2]);
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (40, 'S', curdate())");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) values "
        "(40, 1, '00001', 1, 10, 21)");
    TFrmFacturar w;
    ASSERT_TRUE(w.start({40}, "12345678Z"));
    EXPECT_EQ(count("select count(*) from factura where serie = 'ñandú' and id_factura = 1"), 1);
}

// The lines as the invoice prints them: a net price as money with its cents, whatever
// decimals the price was kept with, and the line's discount beside it.
TEST_F(InvoiceRoute, TheLinesShowTheNetPriceWithItsCentsAndTheDiscount) {
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (40, 'S', curdate())");
    // The price is 12.50 / 1.21, a net price kept with all its decimals. Two at 12.50 make 25.00,
    // and less 10 % that is the 22.50 expected as the total.
    shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
             "descuento) "
             "values (40, 1, '00001', 2, 10.330578512396695, 21, 10)");
    TFrmFacturar f;
    ASSERT_TRUE(f.start({40}, "12345678Z"));
    QAbstractItemModel* m = f.DBGrid1->model();
    // Finds a column by its title and returns the text as the grid's delegate would paint it,
    // because the model's own value is not yet formatted. A missing column or delegate gives a
    // readable text that fails the comparison.
    auto shown = [&](const QString& title) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title) {
                const QModelIndex i = m->index(0, c);
                auto* cell = qobject_cast<QStyledItemDelegate*>(f.DBGrid1->itemDelegateForIndex(i));
                return cell ? cell->displayText(m->data(i), f.DBGrid1->locale()) : QString("no cell");
            }
        return QString("no column \"%1\"").arg(title);
    };
    // The expected amounts are written in the grid's own locale, so the test passes with either a
    // decimal comma or a point.
    const QLocale l = f.DBGrid1->locale();
    EXPECT_EQ(shown("Precio"), l.toString(10.33, 'f', 2));
    EXPECT_EQ(shown("Dto"), "10");
    EXPECT_EQ(shown("Total"), l.toString(22.5, 'f', 2)); // 2 x 10.3306 less 10 %, with 21 %
}
