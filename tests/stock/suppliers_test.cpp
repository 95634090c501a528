/*
 * Tests the supplier window and the supplier dataset behind it. Text put into the filters narrows
 * the list, a double click opens the chosen supplier, and the assign button writes that supplier
 * into the goods note being edited. Deletion is tried directly on the dataset, with the
 * confirmation answered from the dialog script.
 */
#include "stock/unitproveedores.h"
#include "tests/stock/stockfixture.h"
#include "widgets/touchbutton.h"

#include <QPointer>
#include <QTest>

class Suppliers : public StockTest {
  protected:
    void TearDown() override {
        delete window.data();
        StockTest::TearDown();
    }
    QPointer<TFrmProveedores> window;
};

TEST_F(Suppliers, TheSearchMatchesEachFilledFilterAndListsByName) {
    window = new TFrmProveedores();
    TFrmProveedores* w = window;
    EXPECT_EQ(w->windowTitle(), "Maestro de Proveedores");
    // The assign button is offered only when the window is built with true as its second argument,
    // as in the next test.
    EXPECT_TRUE(w->AdvGlowButton1->isHidden());
    // Filled filters must all match: "a" is found in both names, and the town "Lanj" then leaves
    // only 0002. A lone quote is searched as plain text and finds nothing, rather than breaking
    // the SQL.
    struct Case {
        QString nif, name, province, town;
        QStringList ids;
    } cases[] = {
        {"", "", "", "", {"0002", "0001"}}, // by name: Aguas Claras, Bebidas del Sur
        {"", "sur", "", "", {"0001"}},      {"B2", "", "", "", {"0002"}}, {"", "", "Sevilla", "", {"0001"}},
        {"", "a", "", "Lanj", {"0002"}},    {"", "'", "", "", {}},
    };
    for (const Case& c : cases) {
        w->EditNif->setText(c.nif);
        w->EditNombre->setText(c.name);
        w->EditProvincia->setText(c.province);
        w->EditPoblacion->setText(c.town);
        QStringList ids;
        for (int i = 0; i < w->QBuscar->recordCount(); ++i)
            ids << w->QBuscar->valueAt(i, "id_proveedor").toString();
        EXPECT_EQ(ids, c.ids) << c.name.toStdString();
    }
    // The last case left the other filters empty, so this name alone leaves one row for the double
    // click.
    w->EditNombre->setText("Aguas");
    w->JvDBGrid1DblClick();
    EXPECT_EQ(w->AdvOfficePager1->currentIndex(), 1);
    EXPECT_EQ(w->DBEdit3->text(), "Aguas Claras");
}

TEST_F(Suppliers, AssigningHandsTheSupplierToTheOpenNoteOrSaysWhyNot) {
    // Closed on purpose, so that the first assignment has no note to write to.
    ModHotel->Albaran->close();
    window = new TFrmProveedores(nullptr, true);
    TFrmProveedores* w = window;
    w->show();
    EXPECT_FALSE(w->AdvGlowButton1->isHidden());
    w->EditNombre->setText("Aguas");
    w->JvDBGrid1DblClick();
    // No note is open: the failure is shown and the window stays.
    w->AdvGlowButton1Click();
    EXPECT_TRUE(dialogs_->saw("No se ha podido asignar el proveedor"));
    EXPECT_TRUE(w->isVisible());

    ModHotel->Albaran->open();
    ModHotel->Albaran->append();
    w->AdvGlowButton1Click();
    EXPECT_EQ(ModHotel->Albaran->text("id_proveedor"), "0002");
    // Assigning fills the field but does not save the note, which stays in insert state until the
    // user posts it.
    EXPECT_EQ(ModHotel->Albaran->state(), Dataset::State::Insert);
    // Drops the unsaved note before the teardown.
    ModHotel->Albaran->cancel();
}

TEST_F(Suppliers, DeletingASupplierAsksAndTakesItsArticleLinks) {
    shopExec(
        "insert into pproveedor (id_complementog, id_proveedor) values ('00001', '0001'), ('00001', '0002')");
    window = new TFrmProveedores();
    ASSERT_TRUE(ModHotel->Proveedores->locate("id_proveedor", "0001"));
    // Each attempt asks once and uses up one queued answer. After No, tryRemove returns false;
    // after Yes the supplier goes.
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(ModHotel->Proveedores->tryRemove());
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(ModHotel->Proveedores->tryRemove());
    EXPECT_EQ(count("select count(*) from proveedor"), 1);
    // Two links were inserted; the one left belongs to the other supplier.
    EXPECT_EQ(count("select count(*) from pproveedor"), 1);
}
