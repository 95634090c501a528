#include "admin/unitbackup.h"
#include "core/dialogs.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "sales/unitventas.h"
#include "stock/unitentradaalbaranes.h"
#include "tests/look/lookfixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>

// The look of a shop that has grown past the sample: a dozen families, forty articles with
// long names, long names of the company, till, warehouse, employee and customers, and a sale
// of thirty lines. What grows with a shop's data must page or scroll within the screen.
class FullerShop : public LookTest {
  protected:
    void SetUp() override {
        LookTest::SetUp();
        db::run(common(), "update empresa set razon_social = 'Comercial Hostelera del Mediterráneo "
                          "Ultramarinos y Cafetería, S.L.'");
        shopExec("update cajas set nombre = 'Caja principal mostrador' where id_caja = 1");
        shopExec("update almacen set nom_almacen = 'Almacén central de la tienda' where id_almacen = '01'");
        shopExec("update camareros set nombre = 'María José Fernández' where id_camarero = 1");
        settings().WriteString("CONFIGURACION", "NombreCaja", "Caja principal mostrador");
        settings().WriteString("CONFIGURACION", "NombreAlmacen", "Almacén central de la tienda");
        const QStringList families{"Cervezas de importación", "Vinos de la Ribera", "Refrescos y zumos",
                                   "Cafés e infusiones",      "Bollería del día",   "Tapas calientes",
                                   "Raciones para compartir", "Postres caseros",    "Licores y destilados",
                                   "Helados artesanos",       "Menú infantil",      "Productos sin gluten"};
        for (int f = 0; f < families.size(); ++f)
            shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values (?, ?, 'S')",
                     {QString("%1").arg(f + 3, 4, 10, QChar('0')), families[f]});
        for (int a = 0; a < 40; ++a)
            shopExec(
                "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                "complementog, precio, pvp, avgiva, cafeteria, venta, codbarras) values ('001', '01', ?, "
                "?, ?, 10, 11, 10, 'S', 'S', ?)",
                {QString("%1").arg(a % 12 + 3, 4, 10, QChar('0')),
                 QString("%1").arg(a + 10, 5, 10, QChar('0')),
                 QString("Artículo de nombre largo número %1 con su descripción").arg(a + 1),
                 QString("842%1").arg(a + 10, 5, 10, QChar('0'))});
        shopExec("insert into proveedor (id_proveedor, nif, razon_social) values ('0001', 'B12345678', "
                 "'Distribuciones Alimentarias y Bebidas del Levante Español, S.A.')");
        // Every article is bought and kept in this workstation's warehouse.
        shopExec("update complementog set compra = 'S'");
        shopExec(
            "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
            "id_complementog, complementog, cantidad, variacion) select '01', '001', '01', id_tipo_comg, "
            "id_complementog, complementog, 5, 0 from complementog");
        for (int c = 0; c < 20; ++c)
            shopExec(
                "insert into cliente (dni, nombre, apellidos, id_tipo_cliente, sujetoimp2) values (?, ?, ?, "
                "'', 'N')",
                {QString("X%1").arg(c, 7, 10, QChar('0')), "Francisco Javier",
                 QString("Rodríguez de la Fuente Martínez %1").arg(c)});
    }

    // The sales screen with a sale of thirty lines rung up by bar code.
    std::unique_ptr<QWidget> salesWithThirtyLines() {
        std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
        auto* sales = qobject_cast<TFrmVentas*>(window.get());
        if (!sales) return window;
        for (int a = 0; a < 30; ++a) {
            sales->EditBarras->setText(QString("842%1").arg(a + 10, 5, 10, QChar('0')));
            sales->lineacodbarras();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(sales->QLineas->recordCount(), 30);
        return window;
    }

    // What lies off the screen or makes a window larger than it, a bar that cuts its
    // buttons, a field too narrow for an amount.
    static QStringList offScreen(const QStringList& faults) {
        QStringList out;
        for (const QString& f : faults)
            if (f.contains("outside the screen") || f.contains("larger than") ||
                f.contains("asks for at least") || f.startsWith("the bar ") ||
                f.contains("too narrow for the amount"))
                out << f;
        return out;
    }

    QStringList misfitsOfEveryWindow() {
        QStringList faults;
        for (const QString& f : offScreen(misfits(mainWindow())))
            faults << "TFrmPadre: " + f;
        screenshot("fuller-TFrmPadre-" + language_);
        {
            std::unique_ptr<QWidget> sales = salesWithThirtyLines();
            screenshot("fuller-TFrmVentas-" + language_);
            for (const QString& f : offScreen(misfits(sales.get())))
                faults << "TFrmVentas with thirty lines: " + f;
        }
        for (const RegisteredWindow& entry : registeredWindows()) {
            std::unique_ptr<QWidget> window = open(entry);
            if (!window) {
                faults << entry.windowClass + ": no window";
                continue;
            }
            if (!window->isVisible()) continue;
            screenshot("fuller-" + entry.windowClass + "-" + language_);
            for (const QString& f : offScreen(misfits(window.get())))
                faults << entry.windowClass + ": " + f;
            window->hide();
        }
        return faults;
    }
    // Windows after what a user does in them: a goods-received note taking a line of an
    // article with a long name, the backup window after a copy.
    QStringList misfitsAfterActions() {
        QStringList faults;
        {
            std::unique_ptr<QWidget> window = open(registered("TFrmEntradaAlbaranes"));
            auto* goods = qobject_cast<TFrmEntradaAlbaranes*>(window.get());
            if (!goods) return {"TFrmEntradaAlbaranes: no window"};
            goods->NuevoAlbaranClick();
            goods->EditIdAlbaran->setText("A-123");
            goods->ComboProveedor->setCurrentIndex(0);
            goods->GuardarClick();
            EXPECT_EQ(goods->idAlbaran(), "A-123") << dialogs_->texts().join(" | ").toStdString();
            QTest::keyClicks(goods->busqueda, "nombre largo");
            EXPECT_FALSE(goods->QResultado->isEmpty());
            goods->AnadirSeleccionadoClick();
            EXPECT_TRUE(goods->Panelcant->isVisibleTo(goods));
            QCoreApplication::processEvents();
            screenshot("fuller-TFrmEntradaAlbaranes-line-" + language_);
            for (const QString& f : offScreen(misfits(goods)))
                faults << "TFrmEntradaAlbaranes with a line: " + f;
            goods->CancelarLineaClick();
        }
        {
            settings().WriteString("CONFIGURACION", "backuppath", tmp_->filePath("copias") + "/");
            std::unique_ptr<QWidget> window = open(registered("TFrmBackup"));
            auto* backup = qobject_cast<TFrmBackup*>(window.get());
            if (!backup) return faults << "TFrmBackup: no window";
            const QSize opened = backup->frameGeometry().size();
            backup->AdvGlowButton1Click();
            // A copy of the own server reports each file it copies on the busy panel.
            backup->Label2->setText(
                QString("[01] 2027-01-05 10:15:02 Copying ./vek_tienda/complementog.ibd to "
                        "%1/2027-01-05-10-15-02/vek_tienda/complementog.ibd")
                    .arg(tmp_->filePath("copias"))
                    .left(120));
            QCoreApplication::processEvents();
            backup->waitForWorker();
            // The steps of the copy reach the busy panel while it shows, then the timer finds it done.
            QCoreApplication::processEvents();
            backup->Timer1Timer();
            EXPECT_TRUE(backup->lastResult().ok) << backup->lastResult().message.toStdString();
            QCoreApplication::processEvents();
            screenshot("fuller-TFrmBackup-copied-" + language_);
            for (const QString& f : offScreen(misfits(backup)))
                faults << "TFrmBackup after a copy: " + f;
            // What a window does never makes it larger than it opened.
            const QSize copied = backup->frameGeometry().size();
            if (copied.width() > opened.width() || copied.height() > opened.height())
                faults << QString("TFrmBackup grew from %1 x %2 to %3 x %4 with a copy")
                              .arg(opened.width())
                              .arg(opened.height())
                              .arg(copied.width())
                              .arg(copied.height());
        }
        return faults;
    }
};

TEST_F(FullerShop, WindowsStillFitAfterTheirActionsInSpanish) {
    qputenv("VEK_DB_DIR", tmp_->filePath("own-server").toUtf8()); // the test server is another machine's
    restartIn("es");
    const QStringList faults = misfitsAfterActions();
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

TEST_F(FullerShop, WindowsStillFitAfterTheirActionsInEnglish) {
    qputenv("VEK_DB_DIR", tmp_->filePath("own-server").toUtf8());
    restartIn("en");
    const QStringList faults = misfitsAfterActions();
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

TEST_F(FullerShop, EveryWindowFitsTheScreenInSpanish) {
    restartIn("es");
    const QStringList faults = misfitsOfEveryWindow();
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

TEST_F(FullerShop, EveryWindowFitsTheScreenInEnglish) {
    restartIn("en");
    const QStringList faults = misfitsOfEveryWindow();
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// Notices that come one after another while the first is still shown stack, so none hides
// another, and all stay on the screen.
TEST_F(FullerShop, NoticesShownTogetherDoNotCoverEachOther) {
    mainWindow()->activateWindow();
    QCoreApplication::processEvents();
    dialogs::setHandler({}); // the notices as a workstation shows them
    for (const char* text : {"Producto no encontrado", "No se ha impreso el ticket",
                             "La venta 12 ya no está abierta; se empieza una venta nueva."})
        dialogs::alert(QString::fromUtf8(text));
    QCoreApplication::processEvents();
    QList<QRect> places;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "alerta" && w->isVisible()) places << w->geometry();
    ASSERT_EQ(places.size(), 3);
    const QRect screen = mainWindow()->screen()->geometry();
    for (int i = 0; i < places.size(); ++i) {
        EXPECT_TRUE(screen.contains(places[i])) << i;
        for (int j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].intersects(places[j])) << i << " and " << j;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "alerta") w->close();
}
