/*
 * Drives the supplier invoice window against a real shop database. The tests put rows in with SQL,
 * open the window, set its filters or call its click handlers, and then check the widgets, the
 * stored rows and the files written to disk. Documents the window asks the desktop to open are
 * caught by a replaced opener and listed in opened. File dialogs are answered through dialogs_, so
 * an answer has to be queued before the click that raises the dialog.
 */
#include "core/desktop.h"
#include "stock/unitentradaalbaranes.h"
#include "stock/unitpfactura.h"
#include "tests/stock/stockfixture.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

class SupplierInvoices : public StockTest {
  protected:
    // The opener answers true, so the window takes each document as opened while no viewer starts.
    void SetUp() override {
        StockTest::SetUp();
        desktop::setOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    // The opener captures this fixture, so it is removed before the fixture goes. The window is
    // deleted ahead of the base teardown because it works on the shared datasets; if a test
    // already closed it, the QPointer is null and the delete does nothing.
    void TearDown() override {
        desktop::setOpener({});
        delete window.data();
        StockTest::TearDown();
    }
    Tfrmpfactura* open() {
        window = new Tfrmpfactura();
        return window;
    }
    // Inserts one invoice whose total includes 21% tax: 121 is split into a base (bi) of 100 and a
    // tax (ci) of 21. An empty fileName or empty bytes is stored as NULL, which is how a test gets
    // an invoice without a document.
    void invoice(const QString& number, const QString& supplier, double total, const QString& paid,
                 const QString& fileName = {}, const QByteArray& bytes = {}) {
        shopExec(
            "insert into pfactura (id_factura, id_proveedor, bi, ci, ret, re, tf, filename, file, fecha, "
            "fecha_pago, pagada) values (?, ?, ?, ?, 0, 0, ?, ?, ?, curdate(), curdate(), ?)",
            {number, supplier, total / 1.21, total - total / 1.21, total,
             fileName.isEmpty() ? QVariant() : fileName, bytes.isEmpty() ? QVariant() : QVariant(bytes),
             paid});
    }
    // Queues an answer for one file dialog only, so a test that opens two must call this twice. It
    // serves for files and folders alike: the dialog is moved to the parent of path and the last
    // part is selected there.
    void chooseFile(const QString& path) {
        dialogs_->modal([path](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            EXPECT_NE(fd, nullptr);
            // EXPECT_NE does not stop the lambda, so this return keeps a dialog of another type
            // from being used through a null pointer.
            if (!fd) return int(QDialog::Rejected);
            fd->setDirectory(QFileInfo(path).absolutePath());
            fd->selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    // A file that cannot be opened reads as empty, so a missing file shows up as a mismatch with
    // the expected bytes.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList opened;
    QPointer<Tfrmpfactura> window;
};

TEST_F(SupplierInvoices, TheSearchFiltersByNumberSupplierPaymentAndLinkedNotesWithTheirTotals) {
    invoice("2026/000123", "0001", 121, "S");
    invoice("2026/000124", "0001", 242, "N");
    invoice("77", "0002", 60.5, "N");
    // A link of invoice 77 to another supplier's note does not count as a link of 77.
    shopExec("insert into albaran_factura (id_albaran, id_factura, id_proveedor) values ('1', '2026/000123', "
             "'0001'), ('1', '77', '0001')");
    Tfrmpfactura* w = open();
    EXPECT_EQ(w->windowTitle(), "Facturas de Proveedores");
    // paid: 0 lists all, 1 the paid ("S"), 2 the unpaid. linked: 0 lists all, 1 those with a goods
    // note, 2 those without. The unpaid total, for example, is 242 + 60.5 = 302.50.
    struct Case {
        QString number, supplier;
        int paid, linked, rows;
        QString total;
    } cases[] = {
        {"", "", 0, 0, 3, "423.50"},
        {"2026/000124", "", 0, 0, 1, "242.00"}, // longer than eight characters
        {"", "Sur", 0, 0, 2, "363.00"},
        {"", "", 1, 0, 1, "121.00"},
        {"", "", 2, 0, 2, "302.50"},
        {"", "", 0, 1, 1, "121.00"},
        {"", "", 0, 2, 2, "302.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.toStdString() + "/" + c.supplier.toStdString() + "/" + std::to_string(c.paid) +
                     "/" + std::to_string(c.linked));
        // Each case sets all four filters, so nothing carries over from the case before. No search
        // is called: changing the widgets must refresh the rows by itself.
        w->EditFactura->setText(c.number);
        w->EditProveedor->setText(c.supplier);
        w->ComboMostrar->setCurrentIndex(c.paid);
        w->ComboConAlbaran->setCurrentIndex(c.linked);
        EXPECT_EQ(ModHotel->pfactura->recordCount(), c.rows);
        EXPECT_EQ(w->LblResultados->text(), QString("Resultados: %1").arg(c.rows));
        EXPECT_EQ(w->LblTf->text(), c.total);
    }
}

TEST_F(SupplierInvoices, ADocumentIsShownUnderASafeNameInAPrivateFolderAndProgramsAreRefused) {
    // The stored name mixes both kinds of slash and climbs out of its folder; only the last part
    // may survive.
    invoice("1", "0001", 10, "N", "..\\..\\Windows/../../albaran 12.pdf", "%PDF-1.4 uno");
    invoice("2", "0001", 10, "N", "instalar.EXE", "MZ");
    invoice("3", "0001", 10, "N");
    Tfrmpfactura* w = open();
    ASSERT_EQ(ModHotel->pfactura->recordCount(), 3);
    ModHotel->pfactura->moveTo(0);
    const QString shown = w->BtnMostrarDocumentoClick();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(QFileInfo(shown).fileName(), "albaran 12.pdf");
    EXPECT_EQ(read(shown), "%PDF-1.4 uno");
    EXPECT_FALSE(shown.startsWith(QDir(programDir()).absolutePath()));
    const QFileInfo folder(QFileInfo(shown).absolutePath());
    // Masking with the group and other read bits must leave nothing, so only the owner can list
    // the folder.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // The desktop received exactly the path that the click returned.
    EXPECT_EQ(opened, QStringList{shown});

    // A program is refused with a message naming it, and an invoice without a document gives an
    // empty path too. Neither reaches the opener, so its count stays at 1.
    ModHotel->pfactura->moveTo(1);
    EXPECT_TRUE(w->BtnMostrarDocumentoClick().isEmpty());
    EXPECT_TRUE(dialogs_->saw("instalar.EXE"));
    ModHotel->pfactura->moveTo(2);
    EXPECT_TRUE(w->BtnMostrarDocumentoClick().isEmpty());
    EXPECT_EQ(opened.size(), 1);

    // Both slashes separate folders and only the part after the last one is kept. Control
    // characters and colons are dropped, so "c:fac.pdf" becomes "cfac.pdf". When nothing usable is
    // left, as with ".." or "a/b/", the name is "documento".
    struct Name {
        QString stored, safe;
    } names[] = {{"C:\\Facturas\\f1.pdf", "f1.pdf"},
                 {"../x.pdf", "x.pdf"},
                 {"..", "documento"},
                 {"", "documento"},
                 {"a/b/", "documento"},
                 {"fac\n\t.pdf", "fac.pdf"},
                 {"c:fac.pdf", "cfac.pdf"}};
    for (const Name& n : names)
        EXPECT_EQ(Tfrmpfactura::safeFileName(n.stored), n.safe) << n.stored.toStdString();
    // The extension decides, whatever its case; a name without one counts as a document.
    for (const char* program : {"a.exe", "b.BAT", "c.sh", "d.desktop", "e.ps1"})
        EXPECT_TRUE(Tfrmpfactura::isExecutable(program)) << program;
    for (const char* document : {"a.pdf", "b.jpg", "c.xlsx", "sin extension"})
        EXPECT_FALSE(Tfrmpfactura::isExecutable(document)) << document;
}

TEST_F(SupplierInvoices, ExportingTwiceIntoOneFolderKeepsEveryDocument) {
    invoice("1", "0001", 10, "N", "scan.pdf", "primero");
    invoice("2", "0002", 10, "N", "scan.pdf", "segundo");
    invoice("3", "0002", 10, "N", "../../fuera.txt", "tercero");
    invoice("4", "0002", 10, "N");
    Tfrmpfactura* w = open();
    QTemporaryDir target;
    // Cancelling the folder dialog must return an empty list and write nothing.
    dialogs_->modal([](QDialog*) { return int(QDialog::Rejected); });
    EXPECT_TRUE(w->BtnExportarFicherosClick().isEmpty());
    EXPECT_TRUE(QDir(target.path()).isEmpty());

    chooseFile(target.path());
    // Three of the four invoices, since the last has no document.
    EXPECT_EQ(w->BtnExportarFicherosClick().size(), 3);
    chooseFile(target.path());
    EXPECT_EQ(w->BtnExportarFicherosClick().size(), 3);
    const QDir dir(target.path());
    // The first run writes scan.pdf, scan (2).pdf and fuera.txt; the second finds those names
    // taken and goes on with scan (3).pdf, scan (4).pdf and fuera (2).txt. In the sorted list
    // "fuera (2).txt" comes first because a space sorts before a dot.
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name),
              QStringList({"fuera (2).txt", "fuera.txt", "scan (2).pdf", "scan (3).pdf", "scan (4).pdf",
                           "scan.pdf"}));
    EXPECT_EQ(read(dir.filePath("scan.pdf")), "primero");
    EXPECT_EQ(read(dir.filePath("scan (2).pdf")), "segundo");
    EXPECT_EQ(read(dir.filePath("scan (3).pdf")), "primero");
    EXPECT_EQ(read(dir.filePath("fuera (2).txt")), "tercero");
    // The folders in "../../fuera.txt" were dropped, so nothing landed above the target.
    EXPECT_FALSE(QFileInfo::exists(QDir(target.path()).filePath("../fuera.txt")));
}

TEST_F(SupplierInvoices, ADocumentIsLoadedOnlyWhileEditingAndStoredWithTheSave) {
    invoice("1", "0001", 10, "N");
    Tfrmpfactura* w = open();
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("albarán escaneado.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF escaneado");
    // Closing flushes the bytes, so the window reads the whole file later.
    f.close();

    // Outside edit mode the click only shows a message; no file dialog is queued for it.
    w->BtnSeleccionarClick();
    EXPECT_TRUE(dialogs_->saw("Debe editar el registro para cargar documentos"));
    w->DBNavigator1->BtnClick(DbNavigator::Edit);
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);
    // isVisibleTo tells whether the panel would show if the window did, which works here because
    // the window is never shown.
    EXPECT_FALSE(w->PanelAlbaranes->isVisibleTo(w));
    chooseFile(path);
    w->BtnSeleccionarClick();
    EXPECT_EQ(w->LblDocumento->text(), "albarán escaneado.pdf");
    EXPECT_TRUE(shopScalar("select file from pfactura").isNull()); // not before the save
    w->DBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(shopScalar("select file from pfactura").toByteArray(), "%PDF escaneado");
    EXPECT_EQ(shopScalar("select filename from pfactura").toString(), "albarán escaneado.pdf");
    EXPECT_TRUE(w->PanelAlbaranes->isVisibleTo(w));

    // A new invoice starts unpaid, dated today.
    w->DBNavigator1->BtnClick(DbNavigator::Insert);
    // keyClicks types into the existing text, so the field is emptied first.
    w->DBEditFactura->setText("");
    QTest::keyClicks(w->DBEditFactura, "F-9");
    // The decimal comma must be understood: 12,5 is checked below as 12.5.
    QTest::keyClicks(w->DBEditTf, "12,5");
    const int aguas = w->ComboProveedor->findText("Aguas Claras");
    w->ComboProveedor->setCurrentIndex(aguas);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the test emits it.
    emit w->ComboProveedor->activated(aguas);
    w->DBNavigator1->BtnClick(DbNavigator::Post);
    // Four values are joined into one string to check them with one query; the last is 1 when the
    // date is today. The where clause is needed now that the table holds two invoices.
    EXPECT_EQ(
        shopScalar("select concat(pagada, '|', tf, '|', id_proveedor, '|', fecha = curdate()) from pfactura "
                   "where id_factura = 'F-9'")
            .toString(),
        "N|12.5|0002|1");
}

TEST_F(SupplierInvoices, ANoteIsLinkedThroughTheGoodsReceivedWindowAndUnlinkedWithoutTouchingIt) {
    shopExec(
        "insert into albaran (id_albaran, id_proveedor, fecha_albaran, base_imponible, iva, total) values "
        "('A1', '0001', curdate(), 100, 21, 121)");
    invoice("F-1", "0001", 121, "N");
    Tfrmpfactura* w = open();
    w->BtnAnadirAlbaranClick();
    // A QPointer, because linking closes this window and the test must notice that it is gone.
    QPointer<TFrmEntradaAlbaranes> goods = FrmEntradaAlbaranes;
    ASSERT_FALSE(goods.isNull());
    EXPECT_FALSE(goods->BtnVincular->isHidden());
    ASSERT_EQ(ModHotel->Albaran->recordCount(), 1);
    goods->gridalbaranesOpen(0);
    goods->VincularClick();
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(goods.isNull());
    ASSERT_EQ(w->albaran_factura->recordCount(), 1);
    EXPECT_EQ(w->albaran_factura->text("id_albaran"), "A1");
    EXPECT_DOUBLE_EQ(w->albaran_factura->number("total"), 121);

    // Only the link goes; the goods note itself must still be in albaran.
    w->BorrarVinculo(0);
    EXPECT_EQ(w->albaran_factura->recordCount(), 0);
    EXPECT_EQ(count("select count(*) from albaran where id_albaran = 'A1'"), 1);
}
