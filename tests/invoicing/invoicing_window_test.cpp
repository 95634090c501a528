#include "app/wiring.h"
#include "core/regconfig.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitfacturar.h"
#include "invoicing/unitselserie.h"
#include "printing/reportengine.h"
#include "tests/sales/salesfixture.h"
#include "tests/sales/tenderscript.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The sales screen's invoice route (F2) through the real invoicing window.
class InvoiceRoute : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        wireInvoicing();
        shopExec("insert into cliente (dni, nombre, apellidos) values ('12345678Z', 'Ana', 'García López')");
        report::setPaperOutputFolder(tmp_->filePath("paper"));
    }
    void TearDown() override {
        InvoicingWindows::chooseCustomer = {};
        report::setPaperOutputFolder({});
        SalesTest::TearDown();
    }
    // The invoicing window the next modal turns out to be, handed to fn.
    void invoicing(std::function<void(TFrmFacturar&)> fn) {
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
    shopExec("insert into factura (serie, id_factura) values ('F', 9)");
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    w.PonerLineas("00003", 0);
    shopExec("update ventadirecta set dni = '12345678Z' where id_venta = 1");
    QString shownNumber, shownTotal, shownCustomer;
    invoicing([&](TFrmFacturar& f) {
        shownNumber = f.Edit3->text();
        shownTotal = f.labeltf->text();
        shownCustomer = f.labelcliente->text();
        f.Memo1->setPlainText("Pedido \"urgente\"; 'sin' cambios");
        f.FinalizarSinCobrarClick();
    });
    w.AdvGlowButton1Click();
    EXPECT_EQ(shownNumber, "10");
    EXPECT_EQ(shownCustomer, "12345678Z  Ana García López");
    // 10.00 + 21 % and 4.00 + 10 %, as the lines carry them
    EXPECT_EQ(shownTotal, "16.50");
    EXPECT_EQ(
        count("select count(*) from ventadir_comg where id_venta = 1 and id_factura = 10 and serie = 'F'"),
        2);
    EXPECT_EQ(
        shopScalar("select concat(dni, '|', origen, '|', observaciones) from factura where id_factura = 10")
            .toString(),
        "12345678Z|T|Pedido \"urgente\"; 'sin' cambios");
    EXPECT_EQ(saleField(1, "cerrada"), "S");
    EXPECT_EQ(count("select count(*) from tiquet"), 0);
    EXPECT_EQ(saleId(), 2);
}

TEST_F(InvoiceRoute, CancellingOrClosingTheInvoicingWindowLeavesNothingAndTheSaleOpen) {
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
        screen.reset();
    }
}

TEST_F(InvoiceRoute, WithoutACustomerThePickerIsAskedUntilOneIsChosen) {
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (40, 'S', curdate())");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) values "
        "(40, 1, '00001', 1, 10, 21)");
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
    f.CancelarClick();
    TFrmFacturar g;
    EXPECT_FALSE(g.start({40}, {}));
    EXPECT_EQ(count("select count(*) from factura"), 0);
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura is not null"), 0);
}

TEST_F(InvoiceRoute, ChoosingAnotherSeriesRenumbersTheInvoiceThere) {
    shopExec("delete from serie");
    shopExec("insert into serie (id_serie, serie) values ('01', 'F'), ('02', 'B'), ('03', 'Rectificativas')");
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
    EXPECT_FALSE(dialogs_->saw("Data too long"));
    EXPECT_EQ(f.Comboserie->currentText(), "F");
    EXPECT_EQ(count("select count(*) from factura where serie = 'F' and id_factura = 1"), 1);
    f.Comboserie->setCurrentText("B");
    EXPECT_EQ(f.Edit3->text(), "5");
    EXPECT_EQ(f.Edit4->text(), "B");
    EXPECT_EQ(count("select count(*) from ventadir_comg where id_factura = 5 and serie = 'B'"), 1);
    EXPECT_EQ(count("select count(*) from factura where serie = 'F'"), 0);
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
        f.close();
        Tfrmselserie picker;
        ASSERT_EQ(picker.botones.size(), c.lines.size());
        for (int i = 0; i < c.lines.size(); ++i) {
            QPushButton* b = picker.botones[i];
            EXPECT_EQ(b->text(), c.lines[i]);
            EXPECT_EQ(QPoint(b->x() / b->width(), b->y() / b->height()), c.cells[i]) << i;
            EXPECT_EQ(b->font().pointSize(), 16);
            EXPECT_TRUE(b->font().bold());
        }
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
    TFrmVentas::windows.chooseSeries(open());
    EXPECT_EQ(TModHotel::serieFactura(), "B");
}

TEST_F(InvoiceRoute, FinishingWithThePaymentRecordsItAgainstTheInvoice) {
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0); // 12.10
    shopExec("update ventadirecta set dni = '12345678Z' where id_venta = 1");
    double asked = 0;
    invoicing([&](TFrmFacturar& f) {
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
    EXPECT_FALSE(q.next());
    EXPECT_EQ(shopScalar("select pagada from factura where id_factura = 1").toString(), "Y");
}
