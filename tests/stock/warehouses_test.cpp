/*
 * Checks what happens when a warehouse is created and when a workstation is linked to one. Saving
 * a new warehouse through the navigator must fill almacen_complementg with zero-quantity rows for
 * it, once and as a whole or not at all. Linking stores the name of the current warehouse in the
 * settings. The first fixture opens the warehouse window alone; the second starts the whole
 * program, to see the main window follow the link.
 */
#include "app/unitpadre.h"
#include "core/regconfig.h"
#include "stock/unitalmacenes.h"
#include "tests/stock/stockfixture.h"
#include "tests/support/gridhelpers.h"
#include "widgets/dbnavigator.h"

#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

using testgrid::press;

} // namespace

class Warehouses : public StockTest {
  protected:
    void TearDown() override {
        delete window.data();
        StockTest::TearDown();
    }
    TFrmAlmacenes* open() {
        window = new TFrmAlmacenes();
        return window;
    }
    // Creates a warehouse as a user would, through the navigator and the name field. The id is not
    // typed, so it is looked up by name afterwards; names must therefore be unique within a test.
    // An empty result means the warehouse was not saved.
    QString addWarehouse(TFrmAlmacenes* w, const QString& name) {
        w->AdvOfficePager1->setCurrentIndex(1);
        press(w->JvDBNavigator1, DbNavigator::Insert);
        QTest::keyClicks(w->DBEdit2, name);
        press(w->JvDBNavigator1, DbNavigator::Post);
        return shopScalar("select id_almacen from almacen where nom_almacen = ?", {name}).toString();
    }
    QPointer<TFrmAlmacenes> window;
};

TEST_F(Warehouses, ANewWarehouseGetsAZeroRowForEveryArticleAndVariationStockedAnywhere) {
    // Warehouse 01 stocks only two articles, 02 a variation of the third: the new
    // warehouse still gets all of them, and the article no warehouse stocks yet.
    stock("00001", 12, 0.5, "01");
    stock("00002", 3, 0.9, "01");
    stock("00003", 7, 2.1, "02", 4);
    // Set on the source rows to see whether the minimum is copied to the new warehouse, where the
    // quantity is not.
    shopExec("update almacen_complementg set stock_minimo = 2 where id_complementog = '00001'");
    TFrmAlmacenes* w = open();
    EXPECT_EQ(w->windowTitle(), "Maestro de Almacenes");
    const QString id = addWarehouse(w, "Obrador");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_FALSE(w->panelloading->isVisible());
    // One row for each of the three articles plus one for variation 4 of 00003 makes four.
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_almacen = ?", {id}), 4);
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_almacen = ? and cantidad <> 0", {id}),
              0);
    EXPECT_EQ(stockField("stock_minimo", "00001", id).toDouble(), 2);
    EXPECT_EQ(stockField("nom_almacen", "00001", id).toString(), "Obrador");
    EXPECT_EQ(stockField("complementog", "00003", id, 4).toString(), "Bocadillo de jamón");
    // Article 00003 was stocked only as variation 4, yet its plain row, variation 0, must exist
    // too.
    EXPECT_FALSE(stockField("cantidad", "00003", id, 0).isNull());
    // The source rows did not move.
    EXPECT_EQ(stockField("cantidad", "00001", "01").toDouble(), 12);
    EXPECT_EQ(stockField("cantidad", "00003", "02", 4).toDouble(), 7);
}

TEST_F(Warehouses, AWarehouseThatHasRowsIsNotSeededAgainAndTheFirstWarehouseGetsTheCatalogue) {
    // With no warehouse left there are no stock rows to copy from, so the three rows expected
    // below come from the articles themselves.
    shopExec("delete from almacen");
    TFrmAlmacenes* w = open();
    const QString first = addWarehouse(w, "Único");
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_almacen = ?", {first}), 3);
    shopExec("update almacen_complementg set cantidad = 5 where id_almacen = ?", {first});
    // One row is taken away so that a second seeding would show: it would bring the count back to
    // 3.
    shopExec("delete from almacen_complementg where id_complementog = '00003'");
    // Editing and saving again inserts nothing.
    press(w->JvDBNavigator1, DbNavigator::Edit);
    QTest::keyClicks(w->DBEdit3, "planta baja");
    press(w->JvDBNavigator1, DbNavigator::Post);
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_almacen = ?", {first}), 2);
    // Two rows of 5 remain. Any other sum would mean that saving had touched the quantities.
    EXPECT_EQ(count("select sum(cantidad) from almacen_complementg where id_almacen = ?", {first}), 10);
}

TEST_F(Warehouses, ARefusedSeedLeavesNoRowAndTheBusyPanelGoes) {
    TFrmAlmacenes* w = open();
    // Inserted by SQL, past the window, so the seeding can be called on its own below.
    shopExec("insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '09', 'Nueva')");
    // A row of the seed that the server refuses (a value too wide) takes the whole seed with it.
    shopExec("alter table almacen_complementg modify complementog varchar(3)");
    // The error must reach the caller, and the panel must be hidden on that path as well.
    EXPECT_ANY_THROW(w->CreoProductosAlmacen("09"));
    EXPECT_FALSE(w->panelloading->isVisible());
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_almacen = '09'"), 0);
}

TEST_F(Warehouses, LinkingStoresTheNameAsTypedAndClosingAsksWhileEditing) {
    TFrmAlmacenes* w = open();
    // Shown for real, because the checks on closing below rely on isVisible.
    w->show();
    w->JvDBGrid1DblClick();
    ASSERT_TRUE(ModHotel->Almacen->locate("id_almacen", "02"));
    w->AdvGlowButton2Click();
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "NombreAlmacen", ""), "Trastienda");
    EXPECT_EQ(w->Label17->text(), "Trastienda");

    // One keystroke starts an edit, which is what makes closing ask. No keeps the window open and
    // Yes lets it go.
    QTest::keyClicks(w->DBEdit3, "x");
    dialogs_->button(QMessageBox::No);
    w->close();
    EXPECT_TRUE(w->isVisible());
    dialogs_->button(QMessageBox::Yes);
    w->close();
    // The closed window is deleted through a deferred event, which is delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The dataset belongs to ModHotel and outlives the window, so any edit still pending is
    // dropped.
    ModHotel->Almacen->cancel();
}

// The program started on this test's databases, its main window created, not shown.
class WarehouseLink : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        // Written before startProgram, so that the program starts with it in place.
        settings().WriteString("CONFIGURACION", "idioma", "es");
        padre = startProgram();
        // A failed start ends SetUp here and the test body is skipped; TearDown still runs, and
        // deleting a null padre is harmless.
        ASSERT_NE(padre, nullptr);
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal'), "
            "('001', '02', 'Trastienda')");
        // The rows were inserted over the test's own connection, so the program's dataset has to
        // be read again to see them.
        ModHotel->Almacen->refresh();
    }
    // The main window goes first, because DbTest::TearDown deletes the data modules it works with.
    void TearDown() override {
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }
    TFrmPadre* padre = nullptr;
};

TEST_F(WarehouseLink, TheMainWindowShowsTheLinkedWarehouse) {
    auto* w = new TFrmAlmacenes();
    ASSERT_TRUE(ModHotel->Almacen->locate("id_almacen", "02"));
    // The label of the main window must change at once, without a restart.
    w->AdvGlowButton2Click();
    EXPECT_EQ(padre->lblalmacen->text(), "Trastienda");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "NombreAlmacen", ""), "Trastienda");
    // TearDown deletes only padre, so this window is removed here, while the data modules still
    // exist.
    delete w;
}
