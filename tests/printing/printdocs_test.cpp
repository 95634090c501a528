/*
 * Prints tickets, pre-tickets, invoices and kitchen tickets from rows written to a test shop, then
 * reads the resulting PDFs back as text and compares them with amounts worked out by hand. Two
 * fixtures seed the rows: one holds customers and priced sales, the other a sale whose articles go
 * to different kitchen printers. Paper output is collected in the list report::paperJobs(), which
 * grows with each run, so tests that print twice either clear it or look at its last entry.
 * Several tests also query the database afterwards, because printing marks the sale and its lines.
 */
#include "core/mainwindowstate.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "printing/unitfunciones_print.h"
#include "tests/printing/salefixture.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace {

// Runs of spaces and tabs become one space, so the column gaps of the PDF text do not matter. Line
// breaks are kept, which lets an expected text such as the discount under a line include its "\n".
QString squeeze(QString s) {
    return s.replace(QRegularExpression("[ \\t]+"), " ");
}

} // namespace

class PrintedDocs : public SaleDocsTest {
  protected:
    void SetUp() override {
        SaleDocsTest::SetUp();
        article("00001", "Caña de cerveza", 2.00, 21);
        article("00002", "Bocadillo de calamares", 5.00, 10);
        article("00003", "Agua mineral", 1.00, 10);
        shopExec("insert into cliente (dni, nombre, apellidos, direccion, cp, poblacion) "
                 "values ('12345678Z', 'Ana', 'García López', 'Calle Sol 3', '28002', 'Madrid')");
    }

    // The sale of the worked example: 3 beers at 21 %, 2 sandwiches at 10 % with
    // 10 % off, a water at 10 % with a 5.2 % second tax.
    // Invoice F-12 of the customer 12345678Z, holding the sale's lines.
    void invoiceF12Of(int sale) {
        // Writes the invoice row and then points the lines of the sale at it by series and number.
        // The sale's lines must exist before the call, since the update touches only rows already
        // there.
        shopExec("insert into factura (serie, id_factura, dni, fecha_factura) values ('F', 12, '12345678Z', "
                 "'2024-05-18')");
        shopExec("update ventadir_comg set id_factura = 12, serie = 'F' where id_venta = ?", {sale});
    }
    // With tax and discount each line prints as 3 x 2.42 = 7.26, 2 x 5.50 less 10 % = 9.90 and
    // 1.152 rounded to 1.15, which add up to 18.31. Without a dni the sale has no customer.
    void exampleSale(int id, const QVariant& dni = {}) {
        sale(id, dni);
        line(id, 1, "00001", "Caña de cerveza", 3, 2.00, 21);
        line(id, 2, "00002", "Bocadillo de calamares", 2, 5.00, 10, 10);
        line(id, 3, "00003", "Agua mineral", 1, 1.00, 10, 0, 5.2);
        // The payment equals the printed total; changing a price above means changing this amount
        // and the totals expected by the tests.
        payment(1, id, 18.31);
    }
};

TEST_F(PrintedDocs, TicketOfARealSaleReadsBackFromItsPdf) {
    exampleSale(7);
    ASSERT_TRUE(TFrmFunciones::imprimeticket(7, true));
    ASSERT_EQ(report::paperJobs().size(), 1);
    EXPECT_EQ(report::paperJobs()[0].printer, ""); // the row's "Default"
    const QString text = squeeze(pdfText(report::paperJobs()[0].file));
    // Net 6 + 9 + 1 = 16; taxes 1.26 + 0.90 + 0.10 + 0.052: total 18.312.
    for (const char* expected :
         {"Bar La Plaza SL", "Calle Mayor 1", "28001 Madrid", "NIF: B12345678", "Ticket T-107",
          "17/05/2024 13:45", "Le atendió: Lucía", "Mesa: Mesa 5", "3 Caña de cerveza 2,42 7,26",
          "2 Bocadillo de calamares 5,50 9,90\n (-10 %)", "1 Agua mineral 1,15 1,15", "TOTAL 18,31 €",
          "21 % 6,00 1,26 7,26", "10 % 10,00 1,00 11,00", "5,2 % 1,00 0,05 1,05", "Contado 18,31 €",
          "Entregado 50,00 €", "Cambio 31,69 €"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Cliente:")); // no customer on the sale
    // Printing a ticket leaves its mark on the sale row, not just on paper.
    EXPECT_EQ(shopScalar("select imppretiquet from ventadirecta where id_venta = 7").toString(), "S");
}

TEST_F(PrintedDocs, TicketAndInvoiceArePaintedAsShopDocuments) {
    exampleSale(7, "12345678Z");
    invoiceF12Of(7);
    ASSERT_TRUE(TFrmFunciones::imprimeticket(7, true));
    ASSERT_TRUE(TFrmFunciones::imprimefactura(12, "F", "p", tmp_->filePath("facturas")));
    // The ticket is still the last paper job here, because an invoice in mode "p" goes to its
    // folder and adds none.
    const QString ticketText = pdfText(report::paperJobs().last().file);
    EXPECT_TRUE(ticketText.contains("Cliente: Ana García López")) << ticketText.toStdString();

    // The pictures are kept beside the build for a person to look at.
    for (const auto& [pdf, png] : {std::pair{report::paperJobs().last().file, QString("Tiquet.png")},
                                   std::pair{tmp_->filePath("facturas/F-12.pdf"), QString("Factura.png")}}) {
        // With -singlefile pdftoppm appends ".png" to the base name itself and adds no page
        // number, so the extension is cut off first and put back when the image is loaded. If the
        // tool cannot be started, waitForFinished returns false and the test fails.
        QProcess p;
        const QString base = QDir(renderFolder()).filePath(QString(png).chopped(4));
        p.start("pdftoppm", {"-png", "-r", "150", "-singlefile", pdf, base});
        ASSERT_TRUE(p.waitForFinished(60000));
        QImage img(base + ".png");
        ASSERT_FALSE(img.isNull()) << png.toStdString();
        EXPECT_GT(img.height(), img.width() / 2);
    }
}

// Three lines of 1.265 each print as 1,27: the TOTAL under them is 3,81, their sum, on
// the ticket and on the pre-ticket alike.
TEST_F(PrintedDocs, TheTotalIsTheSumOfTheLinesAsPrinted) {
    // The price of 1.15 plus 10 % is 1.265. Adding before rounding would give 3 x 1.265 = 3.795,
    // printed as 3,80, so the expected 3,81 shows that the rounded line amounts are the ones
    // summed.
    sale(7);
    for (int n = 1; n <= 3; ++n)
        line(7, n, "00003", "Agua mineral", 1, 1.15, 10);
    ASSERT_TRUE(TFrmFunciones::imprimeticket(7, true));
    ASSERT_TRUE(TFrmFunciones::imprimealbaran(7, true));
    ASSERT_EQ(report::paperJobs().size(), 2);
    // Both papers go through the same checks: the ticket and the pre-ticket must agree to the
    // cent.
    for (const report::PaperJob& job : report::paperJobs()) {
        const QString text = squeeze(pdfText(job.file));
        EXPECT_EQ(text.count("1 Agua mineral 1,27 1,27"), 3) << text.toStdString();
        EXPECT_TRUE(text.contains("TOTAL 3,81 €")) << text.toStdString();
    }
}

TEST_F(PrintedDocs, SaleWithoutEmployeeOrTableRowsStillPrintsItsHeader) {
    sale(8, {}, 99, "77"); // neither the employee 99 nor the table 77 exists
    line(8, 1, "00001", "Caña de cerveza", 1, 2.00, 21);
    ASSERT_TRUE(TFrmFunciones::imprimealbaran(8, true));
    const QString text = squeeze(pdfText(report::paperJobs()[0].file));
    EXPECT_TRUE(text.contains("Pre-ticket venta 8")) << text.toStdString();
    EXPECT_TRUE(text.contains("TOTAL 2,42 €"));
    EXPECT_EQ(shopScalar("select imppretiquet from ventadirecta where id_venta = 8").toString(), "S");
}

TEST_F(PrintedDocs, AnInvoiceWhoseCustomerRowIsMissingStillPrintsItsNumberAndDate) {
    exampleSale(7, "00000000T");
    shopExec("insert into factura (serie, id_factura, dni, fecha_factura) values ('F', 13, '00000000T', "
             "'2024-05-18')"); // no customer row of that id
    shopExec("update ventadir_comg set id_factura = 13, serie = 'F' where id_venta = 7");
    const QString folder = tmp_->filePath("facturas");
    ASSERT_TRUE(TFrmFunciones::imprimefactura(13, "F", "p", folder));
    const QString text = squeeze(pdfText(folder + "/F-13.pdf"));
    EXPECT_TRUE(text.contains("F-13")) << text.toStdString();
    EXPECT_TRUE(text.contains("18/05/2024")) << text.toStdString();
    // With no customer row to join, the number can come only from the dni stored with the invoice
    // or the sale.
    EXPECT_TRUE(text.contains("NIF: 00000000T")) << text.toStdString();
    EXPECT_TRUE(text.contains("TOTAL 18,31 €")) << text.toStdString();
}

TEST_F(PrintedDocs, TaxGroupsHoldOneRowPerRateAboveZero) {
    exampleSale(7);
    line(7, 4, "00001", "Caña de cerveza", 1, 2.00, 0); // untaxed: no group of its own
    ASSERT_TRUE(TFrmFunciones::imprimeticket(7, true));
    const QString text = squeeze(pdfText(report::paperJobs()[0].file));
    // The untaxed line is of the same beer article, yet the 21 % base stays 6,00: the rate held by
    // the line decides its group, not the article.
    EXPECT_EQ(text.count("21 % 6,00 1,26 7,26"), 1) << text.toStdString();
    EXPECT_EQ(text.count("10 % 10,00 1,00 11,00"), 1);
    EXPECT_EQ(text.count("5,2 % 1,00 0,05 1,05"), 1);
    // The pattern is tied to the start of a line because "10 % 10,00" also contains "0 % ".
    EXPECT_FALSE(text.contains(QRegularExpression("(^|\\n) ?0 % ")));
}

TEST_F(PrintedDocs, InvoiceModesWriteTheirPdfWhereTheyShould) {
    exampleSale(7, "12345678Z");
    sale(9, "12345678Z");
    line(9, 1, "00003", "Agua mineral", 4, 1.00, 10);
    shopExec("insert into factura (serie, id_factura, dni, fecha_factura) values ('F', 12, '12345678Z', "
             "'2024-05-18')");
    // One invoice gathers two sales: 18.31 from the example and 4 x 1.10 = 4.40 from sale 9, which
    // gives the 22.71 of the payment and of the expected TOTAL.
    shopExec("update ventadir_comg set id_factura = 12, serie = 'F' where id_venta in (7, 9)");
    shopExec(
        "insert into pagoscobros (id_pagoscobros, fecha, hora, importe, id_modo_pago, id_factura, serie_fac) "
        "values (5, '2024-05-18', '10:00:00', 22.71, '1', 12, 'F')");

    const QString folder = tmp_->filePath("facturas");
    ASSERT_TRUE(TFrmFunciones::imprimefactura(12, "F", "p", folder));
    ASSERT_TRUE(QFile::exists(folder + "/F-12.pdf"));
    const QString text = squeeze(pdfText(folder + "/F-12.pdf"));
    for (const char* expected :
         {"FACTURA", "F-12", "18/05/2024", "Ana García López", "NIF: 12345678Z", "Venta 7 del 17/05/2024",
          "Venta 9 del 17/05/2024", "Agua mineral 4 1,00 10 % 4,00", "TOTAL 22,71 €", "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(report::paperJobs().isEmpty()); // a PDF run prints nothing

    // "m": in a folder only the user reads, where the mail picks it up; never beside the program.
    ASSERT_TRUE(TFrmFunciones::imprimefactura(12, "F", "m"));
    EXPECT_TRUE(QFile::exists(QDir(MainWindowState::privateFolder("facturas")).filePath("F-12.pdf")));
    EXPECT_FALSE(QFile::exists(QDir(programDir()).absoluteFilePath("../F-12.pdf")));
    // Any other mode does nothing.
    EXPECT_FALSE(TFrmFunciones::imprimefactura(12, "F", "x", folder));
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join("\n").toStdString();
}

TEST_F(PrintedDocs, InvoiceSeriesThatWouldLeaveTheFolderIsRefused) {
    shopExec("insert into cliente (dni, nombre) values ('X1', 'Otro')");
    shopExec("insert into factura (serie, id_factura, dni) values ('../a', 1, 'X1')");
    // Joined to the folder, this series would give "facturas/../a-1.pdf", one level up. The last
    // check therefore looks for a-1.pdf directly in the temporary folder.
    EXPECT_FALSE(TFrmFunciones::imprimefactura(1, "../a", "p", tmp_->filePath("facturas")));
    EXPECT_TRUE(dialogs_->saw("no es válido"));
    EXPECT_FALSE(QFile::exists(tmp_->filePath("a-1.pdf")));
}

// Sale 20 has two lines that go to the kitchen, one of them to two printers, and a drink that does
// not. The tests follow the cocina column of its lines, which holds the quantity already sent.
class KitchenTickets : public SaleDocsTest {
  protected:
    void SetUp() override {
        SaleDocsTest::SetUp();
        article("00010", "Hamburguesa", 8, 10, "Y", "Cocina", "");
        article("00011", "Pizza", 9, 10, "Y", "Horno", "Pase");
        article("00012", "Refresco", 2, 21, "N", "Barra", "");
        sale(20);
        line(20, 1, "00010", "Hamburguesa", 2, 8, 10, 0, 0, 1);
        line(20, 2, "00011", "Pizza", 1, 9, 10, 0, 0, 2);
        line(20, 3, "00012", "Refresco", 3, 2, 21);
        // Another sale already holds turn 41, so the next one given out is 42, the number the
        // tests expect.
        shopExec("insert into ventadirecta (id_venta, id_camarero, turno) values (19, 3, 41)");
    }
    // The names come in the order of printing, one per job, so a printer used twice would appear
    // twice.
    QStringList printers() const {
        QStringList out;
        for (const report::PaperJob& j : report::paperJobs())
            out << j.printer;
        return out;
    }
    // Reads only sale 20. An empty column converts to 0, so it counts as nothing sent.
    double sent(int linea) {
        return shopScalar("select cocina from ventadir_comg where id_venta = 20 and id_linea = ?", {linea})
            .toDouble();
    }
};

TEST_F(KitchenTickets, OneRunPerPrinterThenTheLinesAreSent) {
    ASSERT_TRUE(TFrmFunciones::imprimeticketcocina(20, true));
    QStringList got = printers();
    // Only the first two names are sorted; "Pase" must already be third, which keeps the check
    // that second printers run after the first sweep.
    std::sort(got.begin(), got.begin() + 2); // the first sweep comes in the server's order
    EXPECT_EQ(got, QStringList({"Cocina", "Horno", "Pase"}));
    EXPECT_EQ(shopScalar("select turno from ventadirecta where id_venta = 20").toInt(), 42);
    EXPECT_FALSE(shopScalar("select hora from ventadirecta where id_venta = 20").isNull());
    EXPECT_EQ(sent(1), 2);
    EXPECT_EQ(sent(2), 1);
    EXPECT_EQ(sent(3), 3); // not a kitchen article: marked all the same
    EXPECT_TRUE(TFrmFunciones::impresoracocina.isEmpty());

    for (const report::PaperJob& j : report::paperJobs()) {
        const QString text = squeeze(pdfText(j.file));
        EXPECT_TRUE(text.contains("Turno 42")) << text.toStdString();
        // Comparing two booleans tests both directions: the burger must be on the Cocina ticket
        // and absent from the others. The pizza, on the next line, must be on Horno and Pase
        // alike.
        EXPECT_EQ(text.contains("Hamburguesa"), j.printer == "Cocina") << j.printer.toStdString();
        EXPECT_EQ(text.contains("Pizza"), j.printer != "Cocina") << j.printer.toStdString();
        EXPECT_FALSE(text.contains("Refresco"));
    }

    // Nothing pending: no ticket, and the sale keeps its turn.
    report::paperJobs().clear();
    ASSERT_TRUE(TFrmFunciones::imprimeticketcocina(20, true));
    EXPECT_TRUE(report::paperJobs().isEmpty());
    EXPECT_EQ(shopScalar("select turno from ventadirecta where id_venta = 20").toInt(), 42);

    // A quantity that grows is pending again, with what was already sent shown.
    shopExec("update ventadir_comg set cantidad = 3 where id_venta = 20 and id_linea = 1");
    // The line now asks for 3 with 2 already sent, so it is pending again. The pizza is unchanged,
    // and its printers stay silent.
    ASSERT_TRUE(TFrmFunciones::imprimeticketcocina(20, true));
    ASSERT_EQ(printers(), QStringList({"Cocina"}));
    EXPECT_TRUE(squeeze(pdfText(report::paperJobs()[0].file)).contains("(ya enviado: 2)"));
    EXPECT_EQ(sent(1), 3);
}

TEST_F(KitchenTickets, LinesOfAPrinterThatFailedStayPending) {
    report::setFailingPrinters({"Horno"});
    // The result is false as soon as one printer fails, yet the run is not undone: the burger's
    // line is marked as sent and only the pizza stays at 0.
    EXPECT_FALSE(TFrmFunciones::imprimeticketcocina(20, true));
    EXPECT_TRUE(dialogs_->saw("Horno"));
    EXPECT_EQ(sent(1), 2);
    EXPECT_EQ(sent(2), 0); // the pizza never reached the oven
    EXPECT_EQ(sent(3), 3);

    // Once the printer is back the pizza goes out on both of its printers.
    report::setFailingPrinters({});
    // The jobs of the failed run are dropped so that the list holds the retry alone. The burger,
    // already marked, must not appear in it.
    report::paperJobs().clear();
    ASSERT_TRUE(TFrmFunciones::imprimeticketcocina(20, true));
    EXPECT_EQ(printers(), QStringList({"Horno", "Pase"}));
    EXPECT_EQ(sent(2), 1);
}

TEST_F(KitchenTickets, SaleWithoutKitchenArticlesGetsATurnAndIsMarked) {
    sale(21);
    line(21, 1, "00012", "Refresco", 2, 2, 21);
    ASSERT_TRUE(TFrmFunciones::imprimeticketcocina(21, true));
    EXPECT_TRUE(report::paperJobs().isEmpty());
    // Sale 20 has not been printed in this test, so 41 is still the highest turn and this sale
    // receives 42.
    EXPECT_EQ(shopScalar("select turno from ventadirecta where id_venta = 21").toInt(), 42);
    EXPECT_EQ(shopScalar("select cocina from ventadir_comg where id_venta = 21").toDouble(), 2);
}

TEST_F(KitchenTickets, AMissingTemplateIsReportedAndNothingIsMarked) {
    shopExec("update reports set mascara = 'Listados\\\\NoExiste.fr3' where clave = 'TiquetCocina'");
    EXPECT_FALSE(TFrmFunciones::imprimeticketcocina(20, true));
    EXPECT_TRUE(dialogs_->saw("Error: file not found."));
    EXPECT_EQ(sent(1), 0);
    EXPECT_EQ(sent(2), 0);
    // The drink is marked even though the run failed: lines that need no kitchen ticket do not
    // depend on one being printed.
    EXPECT_EQ(sent(3), 3);
}

// What a PDF reader or an archive lists the file by: its title and the program that made it.
TEST_F(PrintedDocs, EachPdfNamesItsDocumentAndTheProgram) {
    exampleSale(7, "12345678Z");
    invoiceF12Of(7);
    ASSERT_TRUE(TFrmFunciones::imprimeticket(7, true));
    ASSERT_TRUE(TFrmFunciones::imprimefactura(12, "F", "p", tmp_->filePath("facturas")));
    for (const auto& [pdf, title] : {std::pair{report::paperJobs().last().file, QString("Tiquet")},
                                     std::pair{tmp_->filePath("facturas/F-12.pdf"), QString("F-12")}}) {
        QProcess p;
        p.start("pdfinfo", {pdf});
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        // pdfinfo pads its labels with spaces and writes one field per line; the multiline option
        // lets ^ match at the start of each line rather than only at the start of the text.
        EXPECT_TRUE(info.contains(
            QRegularExpression("^Title: +" + title + "\\b", QRegularExpression::MultilineOption)))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("^Creator: +Vek$", QRegularExpression::MultilineOption)))
            << info.toStdString();
    }
}

// An invoice's tax table holds a row for each rate its lines carry, 0 % included, so its rows
// add up to its total as the Z's do.
TEST_F(PrintedDocs, AnInvoicesTaxRowsIncludeTheUntaxedLinesAndAddUpToItsTotal) {
    exampleSale(7, "12345678Z");
    line(7, 4, "00001", "Caña de cerveza", 1, 2.00, 0);
    invoiceF12Of(7);
    const QString folder = tmp_->filePath("facturas");
    ASSERT_TRUE(TFrmFunciones::imprimefactura(12, "F", "p", folder));
    const QString text = squeeze(pdfText(folder + "/F-12.pdf"));
    // Unlike the ticket, whose table leaves out the untaxed group, the invoice shows it with base
    // 2,00 and tax 0,00. The total then rises from 18,31 to 20,31.
    EXPECT_TRUE(text.contains(QRegularExpression("(^|\\n) ?0 ?% 2,00 0,00 2,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains("TOTAL 20,31 €")) << text.toStdString();
}
