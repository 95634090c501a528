/*
 * Plays out what happens when stock documents change between two steps of this workstation: locks
 * taken in turn, lines added, documents deleted. Note A1, count 1 and transfer 1 are set up for
 * the tests, which call stockdocs and albaranes directly or go through the windows. A second
 * connection either runs single statements in between or holds the article's row on its own thread
 * while a step waits for it. Other tests cover the unique keys for lines, the folding of duplicate
 * lines, the article's change stamp and the search keys. The checks compare stock in the
 * warehouses "01" and "02".
 */
#include "core/stockdocuments.h"
#include "db/dberror.h"
#include "db/schemainstaller.h"
#include "stock/albaranes.h"
#include "stock/unitinventario.h"
#include "stock/unittraspasoalmacenes.h"
#include "tests/stock/countsfixture.h"
#include "tests/support/gridhelpers.h"
#include "tests/support/secondworkstation.h"

#include <QSemaphore>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <memory>

// Two workstations on the same articles: what one does between two steps of the
// other's count, transfer or goods received.
class StockTwoWorkstations : public StockMovesTest {
  protected:
    void SetUp() override {
        StockMovesTest::SetUp();
        // The water gets a row in "02" as well: the other workstation's transfer changes stock
        // with plain updates, which would change nothing if the row were missing.
        stock("00001", 0, 0, "02");
        shopExec("insert into proveedor (id_proveedor, razon_social) values ('0001', 'Bebidas del Sur')");
        shopExec(
            "insert into albaran (id_albaran, id_proveedor, fecha_albaran) values ('A1', '0001', curdate())");
        shopExec("insert into inventario (id_inventario, id_almacen, fecha_inventario) values ('1', '01', "
                 "curdate())");
        shopExec("insert into traspasos (id_empresa, id_centro, id_traspaso, fecha, id_almacen_proveedor, "
                 "id_almacen_destino) values (?, ?, '1', curdate(), '01', '02')",
                 {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()});
    }
    void TearDown() override {
        delete FrmInventario;
        delete FrmTraspasoAlmacenes;
        StockMovesTest::TearDown();
    }
    QSqlDatabase db() { return ModHotel->zeltahotel(); }

    // The water as the stockdocs functions take it. Its variation stays at the default; the calls
    // that remove a line name it as 0.
    static stockdocs::Article water() {
        stockdocs::Article a;
        a.id = "00001";
        a.name = "Agua mineral";
        a.family = "0001";
        return a;
    }
    // Enters a line of water on note A1 for warehouse "01" and returns its id, by which storeLine
    // and deleteLine find it.
    int receivedLine(double quantity) {
        albaranes::Line l;
        l.idAlbaran = "A1";
        l.idProveedor = "0001";
        l.idComplementog = "00001";
        l.idAlmacen = "01";
        l.cantidad = quantity;
        l.precio = 2;
        return albaranes::insertLine(l);
    }
    // Reads when the article was last changed, which line changes must renew.
    QDateTime stamped(const QString& article) {
        return shopScalar("select date_mod from complementog where id_complementog = ?", {article})
            .toDateTime();
    }
};

namespace {

// Another workstation carrying out a transfer of one unit of water from "02" to "01"
// as every stock document of this system does it: the article's row first, then its
// stock rows by warehouse. It takes the article and holds it until the test's own
// step waits for it; then it moves its rows and commits.
void startReverseTransfer(SecondWorkstation& other) {
    // Shared ownership, because this function returns as soon as the lock is held while the other
    // thread still has its copy in use.
    auto held = std::make_shared<QSemaphore>();
    other.start([held](QSqlDatabase c) {
        // If a statement throws before the lock is held, the destructor releases the semaphore, so
        // the acquire below does not wait for ever. Once done is set it does nothing, which avoids
        // a second release.
        struct Release {
            std::shared_ptr<QSemaphore> s;
            bool done = false;
            ~Release() {
                if (!done) s->release();
            }
        } release{held};
        db::run(c, "start transaction");
        // The row lock lasts until the commit, so a step that also takes the article's row first
        // has to wait here.
        db::run(c, "select 1 from complementog where id_complementog = '00001' for update");
        release.done = true;
        held->release();
        // Makes the overlap certain without a fixed delay: the stock rows are touched only when
        // another session is already waiting for a lock.
        SecondWorkstation::waitUntilWaitingForLock(c);
        // Warehouse "01" before "02", although the goods leave "02". With one order for everybody,
        // two transfers in opposite directions cannot each hold a row the other wants.
        for (auto [warehouse, more] : {std::pair{"01", 1}, std::pair{"02", -1}})
            db::run(c,
                    "update almacen_complementg set cantidad = cantidad + ? where id_complementog = '00001' "
                    "and variacion = 0 and id_almacen = ?",
                    {more, warehouse});
        db::run(c, "commit");
    });
    // Returns only when the article is held, or the attempt has failed, so the caller's step
    // cannot get in first.
    held->acquire();
}

} // namespace

TEST_F(StockTwoWorkstations, EveryStockStepWaitsForAnotherWorkstationsMoveOfTheArticleInsteadOfDeadlocking) {
    // prepare brings the data to the point just before the step and returns the step itself, so
    // that only the step runs against the lock.
    struct Case {
        const char* step;
        std::function<std::function<void()>()> prepare; // returns the step
        double principal, bar;                          // the stock after both
    };
    // The expected stock is written as a sum: the starting 10 and 0, what the step changes, then
    // +1 and -1 for the other workstation's transfer. Storing 4 units thus gives 10 + 4 + 1 = 15
    // in "01" and 0 - 1 = -1 in "02".
    const QList<Case> cases{
        {"storing a goods-received line",
         [&] {
             const int id = receivedLine(4);
             // The id is captured by value, because prepare has returned and its locals are gone
             // when the step runs.
             return std::function<void()>([id] { albaranes::storeLine(id, {}); });
         },
         10 + 4 + 1, 0 - 1},
        {"deleting a stored goods-received line",
         [&] {
             const int id = receivedLine(4);
             albaranes::storeLine(id, {});
             return std::function<void()>([id] { albaranes::deleteLine(id, true); });
         },
         10 + 1, 0 - 1},
        {"carrying out a transfer line",
         [&] {
             shopExec(
                 "insert into traspasos_complementog (id_traspaso, id_complementog, cantidad, tramitado, "
                 "variacion) values ('1', '00001', 3, 'N', 0)");
             // The line was entered by SQL as not carried out ('N'), so carryOut is what moves the
             // 3 units while the other transfer waits to finish.
             return std::function<void()>([this] { stockdocs::carryOut(db(), "1"); });
         },
         10 - 3 + 1, 3 - 1},
        {"undoing a transfer line",
         [&] {
             stockdocs::addTransferLine(db(), "1", water(), 3);
             // Adding the line has moved 3 units already, to 7 and 3. The other transfer makes
             // that 8 and 2, and undoing the line gives 11 and -1.
             return std::function<void()>([this] { stockdocs::removeTransferLine(db(), "1", "00001", 0); });
         },
         10 + 1, 0 - 1},
        {"counting an article",
         [&] {
             // A count sets the stock rather than adding to it. It waits until the other transfer
             // has made it 11 and then leaves 5; a difference worked out from the earlier 10 would
             // end at 6.
             return std::function<void()>([this] { stockdocs::countArticle(db(), "1", "01", water(), 5); });
         },
         5, 0 - 1},
        {"deleting a count line",
         [&] {
             // This count takes the stock from 10 to 5. The other transfer makes it 6, and
             // deleting the line gives back the 5 it took, not the old total: 6 + 5 = 11.
             stockdocs::countArticle(db(), "1", "01", water(), 5);
             return std::function<void()>(
                 [this] { stockdocs::removeCountLine(db(), "1", "01", "00001", 0); });
         },
         5 + 1 + 5, 0 - 1},
    };
    SecondWorkstation other(shopName_, commonName_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Every case starts with no lines and with 10 and 0 in stock. Lines left from the case
        // before would alter what the steps find.
        shopExec("delete from alb_comg");
        shopExec("delete from traspasos_complementog");
        shopExec("delete from inventario_complementg");
        shopExec(
            "update almacen_complementg set cantidad = 10 where id_complementog = '00001' and id_almacen = "
            "'01'");
        shopExec(
            "update almacen_complementg set cantidad = 0 where id_complementog = '00001' and id_almacen = "
            "'02'");
        // Runs before the other workstation takes the article; the preparation touches the same
        // article and would itself have to wait.
        const std::function<void()> step = c.prepare();
        QString mine;
        startReverseTransfer(other);
        // An error is kept instead of ending the test here, so that finish is still reached and
        // the other thread is not left running.
        try {
            step();
        } catch (const DbError& e) {
            mine = e.message();
        }
        // The stock is read only after the other side has finished, since until its commit its two
        // updates are not visible here.
        EXPECT_TRUE(other.finish()) << other.error().toStdString();
        // A deadlock broken by the server would arrive as an error text on this side or as a
        // failed finish on the other.
        EXPECT_EQ(mine.toStdString(), "");
        EXPECT_DOUBLE_EQ(stockOf("00001", "01"), c.principal);
        EXPECT_DOUBLE_EQ(stockOf("00001", "02"), c.bar);
    }
}

TEST_F(StockTwoWorkstations, AnArticleAddedToATransferElsewhereSinceTheSearchGetsOneLineOfBoth) {
    auto* w = new TFrmTraspasoAlmacenes();
    ModHotel->traspaso->locate("id_traspaso", "1");
    w->AbrirTraspaso();
    w->criterio->setText("agua");
    // At this moment the water is not on the transfer, so the window offers it and goes on as if
    // the line were new.
    w->BuscarProductos();
    ASSERT_FALSE(w->GridProductos->isHidden());
    w->PedirCantidad();
    w->EditCantidad->setValue(3);
    // Meanwhile another workstation enters 2 of the same water on this transfer and carries it out.
    stockdocs::addTransferLine(db(), "1", water(), 2);
    w->BtnAceptarClick();
    // The 3 typed here join the 2 entered meanwhile in one line of 5. The stock moves by both: 10
    // - 5 = 5 and 0 + 5 = 5.
    EXPECT_EQ(shopScalar("select count(*) from traspasos_complementog where id_traspaso = '1'").toInt(), 1);
    EXPECT_DOUBLE_EQ(
        shopScalar("select cantidad from traspasos_complementog where id_traspaso = '1'").toDouble(), 5);
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 5);
    EXPECT_DOUBLE_EQ(stockOf("00001", "02"), 5);

    // Deleting the transfer is asked, and then gives every unit back.
    dialogs_->button(QMessageBox::No);
    w->BtnEliminarClick();
    EXPECT_TRUE(dialogs_->saw("traspaso"));
    EXPECT_EQ(shopScalar("select count(*) from traspasos where id_traspaso = '1'").toInt(), 1);
    dialogs_->button(QMessageBox::Yes);
    w->BtnEliminarClick();
    EXPECT_EQ(shopScalar("select count(*) from traspasos where id_traspaso = '1'").toInt(), 0);
    // The deletion returns the whole line of 5, including the 2 units this window did not enter.
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 10);
    EXPECT_DOUBLE_EQ(stockOf("00001", "02"), 0);
}

TEST_F(StockTwoWorkstations, TheServerRefusesASecondLineOfAnArticleOnATransferOrACount) {
    shopExec("insert into traspasos_complementog (id_traspaso, id_complementog, cantidad, variacion) values "
             "('1', '00001', 1, 0)");
    // Same document, article and variation as the line above. The key in the database refuses it,
    // so the rule holds for plain SQL too.
    EXPECT_THROW(shopExec("insert into traspasos_complementog (id_traspaso, id_complementog, cantidad, "
                          "variacion) values ('1', '00001', 1, 0)"),
                 DbError);
    shopExec(
        "insert into inventario_complementg (id_inventario, id_complementog, cantidad, variacion) values "
        "('1', '00001', 1, 0)");
    EXPECT_THROW(shopExec("insert into inventario_complementg (id_inventario, id_complementog, cantidad, "
                          "variacion) values ('1', '00001', 1, 0)"),
                 DbError);
}

TEST_F(StockTwoWorkstations, OlderDataWithAnArticleTwiceOnADocumentIsFoldedIntoOneLineOfBoth) {
    // Without the unique key and with null allowed for the variation, the table takes the
    // duplicates below, which it would otherwise refuse.
    shopExec("alter table traspasos_complementog drop key traspasos_complementog_linea, modify variacion int "
             "null");
    shopExec("alter table inventario_complementg drop key inventario_complementg_linea, modify variacion int "
             "null");
    // On transfer 1 the two water lines, 4 and 2, must become one of 6, the null variation
    // counting as 0. The coffee on the same transfer and the water on transfer 2 are lines of
    // their own and must stay as they are.
    shopExec(
        "insert into traspasos_complementog (id_traspaso, id_complementog, cantidad, tramitado, variacion) "
        "values ('1', '00001', 4, 'S', 0), ('1', '00001', 2, 'S', null), ('1', '00002', 1, 'N', 0), "
        "('2', '00001', 7, 'N', 0)");
    // Two counts of the water that each found 10 and moved the stock to what they counted.
    shopExec(
        "insert into inventario_complementg (id_inventario, id_complementog, cantidad, cantidad_anterior, "
        "variacion) values ('1', '00001', 6, 10, 0), ('1', '00001', 3, 10, 0), ('1', '00002', 1, 7, 0)");
    const QString migration =
        schema::resource("migrations/shop/030a-one-line-per-article-on-transfers-and-counts.sql");
    ASSERT_FALSE(migration.isEmpty());
    // The script is applied twice and must give the same result both times: a second run that
    // added up again or failed on the restored keys would show here.
    for (int run = 0; run < 2; ++run) {
        schema::applyScript(shop(), migration);
        EXPECT_EQ(
            shopScalar("select group_concat(concat(id_traspaso, ':', id_complementog, ':', variacion, ':', "
                       "cantidad, ':', tramitado) order by id_traspaso, id_complementog) from "
                       "traspasos_complementog")
                .toString(),
            "1:00001:0:6:S,1:00002:0:1:N,2:00001:0:7:N");
        // Counted and previous quantities are both added up, 6 + 3 = 9 and 10 + 10 = 20. This
        // keeps the difference of 11 that the two lines moved, which keeping one previous quantity
        // of 10 would lose.
        EXPECT_EQ(
            shopScalar("select group_concat(concat(id_complementog, ':', cantidad, ':', cantidad_anterior) "
                       "order by id_complementog) from inventario_complementg")
                .toString(),
            "00001:9:20,00002:1:7");
    }
    // Undoing the folded count line moves back what both lines moved: 4 and 7.
    shopExec(
        "update almacen_complementg set cantidad = 1 where id_complementog = '00001' and id_almacen = '01'");
    // Removing a count line adds the previous quantity less the counted one: 1 + (20 - 9) = 12.
    stockdocs::removeCountLine(db(), "1", "01", "00001", 0);
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 1 + 11);
}

TEST_F(StockTwoWorkstations, TheCountFindsAnArticleWithoutAStockRowAndCountingItMakesTheRow) {
    // Guards the premise: with a stock row already there, the test would prove nothing about
    // making one.
    ASSERT_FALSE(hasRow("00003", "01"));
    auto* w = new TFrmInventario();
    ModHotel->Inventario->locate("id_inventario", "1");
    w->AbrirInventario();
    w->criterio->setText("bocadillo");
    w->BuscarProductos();
    ASSERT_FALSE(w->GridProductos->isHidden());
    EXPECT_EQ(testgrid::column(w->GridProductos, 0), QStringList({"00003"}));
    // The missing row is shown as a stock of 0, not as an empty cell.
    EXPECT_EQ(testgrid::column(w->GridProductos, 3), QStringList({"0"}));
    w->PedirCantidad();
    w->EditCantidad->setValue(6);
    w->BtnGuardarLineaClick();
    EXPECT_DOUBLE_EQ(stockOf("00003", "01"), 6);
    // The previous quantity is stored as 0 rather than left empty, so deleting the line can work
    // out what to take back: 0 - 6.
    EXPECT_DOUBLE_EQ(
        shopScalar("select cantidad_anterior from inventario_complementg where id_complementog = "
                   "'00003'")
            .toDouble(),
        0);
}

TEST_F(StockTwoWorkstations, EveryLineChangeStampsTheArticleEvenWhenItMovesNoStock) {
    // One day later than the date the article is set back to, so an untouched stamp fails the
    // comparison below.
    const QDateTime old(QDate(2001, 1, 2), QTime());
    struct Case {
        const char* change;
        std::function<void()> run;
    };
    // The order matters: the second case deletes the line the first one made, and the fourth the
    // line of the third. A count of 10 on a stock of 10 and a transfer of 0 move nothing, so the
    // stock stays 10 throughout.
    const QList<Case> cases{
        {"a count equal to the stock found", [&] { stockdocs::countArticle(db(), "1", "01", water(), 10); }},
        {"deleting that count line", [&] { stockdocs::removeCountLine(db(), "1", "01", "00001", 0); }},
        {"a transfer of 0", [&] { stockdocs::addTransferLine(db(), "1", water(), 0); }},
        {"deleting that transfer line", [&] { stockdocs::removeTransferLine(db(), "1", "00001", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        shopExec("update complementog set date_mod = '2001-01-01' where id_complementog = '00001'");
        c.run();
        EXPECT_GT(stamped("00001"), old);
        EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 10);
    }
}

// Another workstation deletes the open count or transfer between two steps of this
// one: each step writes nothing, says in a sentence that the document is gone and
// brings back the list.
TEST_F(StockTwoWorkstations, ACountOrTransferDeletedElsewhereTakesNoLineAndMovesNoStock) {
    SecondWorkstation other(shopName_, commonName_);
    // A step, the kind of document it works on and the sentence it must show once that document is
    // gone.
    struct Case {
        const char* step;
        bool count;   // else the transfer
        bool addLine; // a line of 4 first, which the step then meets
        std::function<void()> run;
        const char* said;
    };
    // The steps reach the windows through the global pointers, because each round opens its window
    // after this table has been built.
    const QList<Case> cases{
        {"counting an article", true, false, [] { FrmInventario->BtnGuardarLineaClick(); },
         "El inventario 1 ya no existe"},
        {"deleting a count line", true, true, [] { FrmInventario->BorrarLinea(); },
         "El inventario 1 ya no existe"},
        {"deleting the count", true, true,
         [this] {
             dialogs_->button(QMessageBox::Yes);
             FrmInventario->BtnEliminarClick();
         },
         "El inventario 1 ya no existe"},
        {"deleting a transfer line", false, true, [] { FrmTraspasoAlmacenes->BorrarLinea(); },
         "El traspaso 1 ya no existe"},
        {"deleting the transfer", false, true,
         [this] {
             dialogs_->button(QMessageBox::Yes);
             FrmTraspasoAlmacenes->BtnEliminarClick();
         },
         "El traspaso 1 ya no existe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Closes the window of the round before. This relies on the pointers being null once their
        // window is gone: TearDown deletes them again, even after a round that opened the other
        // window.
        delete FrmInventario;
        delete FrmTraspasoAlmacenes;
        shopExec("delete from inventario_complementg");
        shopExec("delete from traspasos_complementog");
        // Brings back a document deleted in an earlier round; one that still exists is kept, since
        // ignore skips the duplicate key.
        shopExec(
            "insert ignore into inventario (id_inventario, id_almacen, fecha_inventario) values ('1', '01', "
            "curdate())");
        shopExec(
            "insert ignore into traspasos (id_traspaso, fecha, id_almacen_proveedor, id_almacen_destino) "
            "values ('1', curdate(), '01', '02')");
        // Entered before the window opens, so that the window loads the line the step is to
        // delete.
        if (c.addLine) {
            if (c.count)
                stockdocs::countArticle(db(), "1", "01", water(), 4);
            else
                stockdocs::addTransferLine(db(), "1", water(), 4);
        }
        // Read afresh in each round, because the other workstation deletes lines without moving
        // stock back. After the first count of 4 the stock stays at 4, and two transfers of 4
        // later it stands at -4 and 8.
        const double principal = stockOf("00001", "01"), bar = stockOf("00001", "02");
        QTabWidget* pages;
        if (c.count) {
            auto* w = new TFrmInventario();
            ASSERT_TRUE(ModHotel->Inventario->locate("id_inventario", "1"));
            w->AbrirInventario();
            w->criterio->setText("agua");
            w->BuscarProductos();
            w->PedirCantidad();
            // The 6 is pending when the count disappears. Saving it is the first case; in the
            // deletions it stays unsaved and must leave no trace.
            w->EditCantidad->setValue(6);
            pages = w->PageControl1;
        } else {
            auto* w = new TFrmTraspasoAlmacenes();
            ASSERT_TRUE(ModHotel->traspaso->locate("id_traspaso", "1"));
            w->AbrirTraspaso();
            pages = w->PageControl1;
        }
        // Meanwhile the document goes at the other workstation, lines and all.
        if (c.count) {
            // Plain deletes, lines first: the document vanishes and the stock stays as it is, so a
            // later change can only come from the step under test.
            other.exec("delete from inventario_complementg where id_inventario = '1'");
            other.exec("delete from inventario where id_inventario = '1'");
        } else {
            other.exec("delete from traspasos_complementog where id_traspaso = '1'");
            other.exec("delete from traspasos where id_traspaso = '1'");
        }
        // Messages from opening the window are dropped, so the sentence looked for comes from the
        // step.
        dialogs_->seen.clear();
        c.run();
        EXPECT_TRUE(dialogs_->saw(c.said)) << dialogs_->texts().join("|").toStdString();
        // Both line tables together: a line written for the missing document would make the sum
        // more than 0.
        EXPECT_EQ(shopScalar("select count(*) from inventario_complementg").toInt() +
                      shopScalar("select count(*) from traspasos_complementog").toInt(),
                  0);
        EXPECT_DOUBLE_EQ(stockOf("00001", "01"), principal);
        EXPECT_DOUBLE_EQ(stockOf("00001", "02"), bar);
        EXPECT_EQ(pages->currentIndex(), 0);
    }
}

// The count and the transfer search as goods received does: Down and Up move in the
// result, Escape hides it, Enter takes the product shown, searching first what was
// typed during the pause.
TEST_F(StockTwoWorkstations, TheCountAndTransferSearchesTakeTheKeysOfTheGoodsReceivedSearch) {
    auto* count = new TFrmInventario();
    ASSERT_TRUE(ModHotel->Inventario->locate("id_inventario", "1"));
    count->AbrirInventario();
    // With this checked the search follows each key press, so the three results are there without
    // waiting for the timer.
    count->CheckInmediato->setChecked(true);
    QTest::keyClicks(count->criterio, "a"); // water, sandwich, coffee
    ASSERT_EQ(count->QProductos->recordCount(), 3);
    // By name the order is water, sandwich, coffee: Down twice reaches the coffee and Up goes back
    // to the sandwich, 00003.
    QTest::keyClick(count->criterio, Qt::Key_Down);
    QTest::keyClick(count->criterio, Qt::Key_Down);
    QTest::keyClick(count->criterio, Qt::Key_Up);
    QTest::keyClick(count->criterio, Qt::Key_Return);
    EXPECT_TRUE(count->PanelCantidad->isEnabled());
    EXPECT_EQ(count->QProductos->text("id_complementog").toStdString(), "00003"); // the second by name
    QTest::keyClick(count->criterio, Qt::Key_Escape);
    EXPECT_TRUE(count->GridProductos->isHidden());

    auto* transfer = new TFrmTraspasoAlmacenes();
    ASSERT_TRUE(ModHotel->traspaso->locate("id_traspaso", "1"));
    transfer->AbrirTraspaso();
    transfer->CheckInmediato->setChecked(false);
    QTest::keyClicks(transfer->criterio, "agua");
    // The pause is still running, so the search has not yet been made for the text typed.
    EXPECT_TRUE(transfer->TimerBusqueda->isActive());
    // Enter on the keypad, where the count used Return; both must work. It must search for "agua"
    // first, as otherwise there would be no product to take.
    QTest::keyClick(transfer->criterio, Qt::Key_Enter);
    EXPECT_FALSE(transfer->PanelCantidad->isHidden());
    EXPECT_EQ(transfer->QProductos->text("id_complementog").toStdString(), "00001");
}
