/*
 * Plays a table's sale being split in one window while a second connection changes the same rows,
 * in several orders. Each case starts from sale 700 on table 07, runs its list of steps, and then
 * counts units per article and per sale and recomputes each line's amount. The split window is not
 * told of the other side's writes, so it has to find them in the database when it moves, cancels
 * or accepts. The cases share one database, and the end of the loop puts sale 700 back for the
 * next one.
 */
#include "core/unitfunciones_money.h"
#include "dining/diningroom.h"
#include "sales/unitseparartiquets.h"
#include "tests/dining/diningfixture.h"
#include "tests/support/secondworkstation.h"

#include <QSqlQuery>
#include <memory>

// Two waiters on one table: one splits the table's sale on the sales screen while the
// other, at another workstation, joins an order to the table or tickets one of its bills.
class TwoWaiters : public DiningTest {
  protected:
    void SetUp() override {
        DiningTest::SetUp();
        table("07", "01");
        // The table's sale: 3 waters and 2 coffees.
        parkedSale(700, "07", {{"00001", 3, 10, 0, "", 0}, {"00002", 2, 1.2, 0, "", 0}});
        // Stores amounts with 10 % tax included, 3 * 10 * 1.1 = 33.00 and 2 * 1.2 * 1.1 = 2.64.
        // everyLineOnce recomputes each total from its line, so the starting rows must already
        // agree.
        shopExec("update ventadir_comg set total = round(precio * cantidad * 1.1, 2) where id_venta = 700");
    }
    // The other waiter rings up a sandwich at the other workstation and touches the table.
    void otherJoins(SecondWorkstation& other) {
        // The order starts as sale 800 on table "00" with one line of 4 + 10 % = 4.40. seatSale
        // then seats it at table 07, which already has a sale, so the expected result is Merged
        // and not a second bill.
        other.exec("insert into ventadirecta (id_venta, cerrada, num_mesa, fecha_venta, tarifa) values "
                   "(800, 'M', '00', curdate(), 'Default')");
        other.exec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, "
                   "pvptiquet, avgiva, descuento, impuesto2, bloque_cocina, total) values "
                   "(800, 1, '00003', 1, 4, 4.4, 10, 0, 0, 1, 4.4)");
        const dining::SeatResult r = dining::seatSale(other.shop(), 800, "07");
        EXPECT_EQ(r.kind, dining::SeatResult::Merged) << r.error.toStdString();
    }
    // Sums an article over all sales, so a unit lost or doubled while moving between bills shows
    // up. With no rows coalesce gives 0.
    double units(const QString& article) {
        return shopScalar("select coalesce(sum(cantidad), 0) from ventadir_comg where id_complementog = ?",
                          {article})
            .toDouble();
    }
    // The same sum within one sale, used to see on which bill the units ended.
    double units(qlonglong sale, const QString& article) {
        return shopScalar("select coalesce(sum(cantidad), 0) from ventadir_comg where id_venta = ? and "
                          "id_complementog = ?",
                          {sale, article})
            .toDouble();
    }
    // Every unit once, every line's amount its quantity at its price, no bill of the table left empty.
    void everyLineOnce(const char* what) {
        // The totals hold wherever the lines lie: 3 waters, 2 coffees and the joined sandwich.
        // Cases in which nobody joined would fail here, so each list of steps needs a Join.
        EXPECT_DOUBLE_EQ(units("00001"), 3) << what;
        EXPECT_DOUBLE_EQ(units("00002"), 2) << what;
        EXPECT_DOUBLE_EQ(units("00003"), 1) << what;
        QSqlQuery q = db::run(shop(), "select id_venta, id_linea, precio, descuento, cantidad, avgiva, total "
                                      "from ventadir_comg");
        // A move changes quantities on both bills, and each total has to follow. One water moved
        // off leaves 2 * 10 * 1.1 = 22.00 on the old line and 11.00 on the new one.
        while (q.next()) {
            const double amount =
                TFrmFunciones::Redondea(2, q.value(2).toDouble() * (1 - q.value(3).toDouble() / 100) *
                                               q.value(4).toDouble() * (1 + q.value(5).toDouble() / 100));
            EXPECT_NEAR(q.value(6).toDouble(), amount, 1e-9)
                << what << " sale " << q.value(0).toLongLong() << " line " << q.value(1).toInt();
        }
        // Looks for a sale of table 07 without lines, such as a new bill left behind after its
        // units went back.
        EXPECT_EQ(shopScalar("select count(*) from ventadirecta v where not exists (select 1 from "
                             "ventadir_comg l where l.id_venta = v.id_venta) and v.num_mesa = '07'")
                      .toInt(),
                  0)
            << what;
    }
    // Moves one unit of the article to the new bill. The line number is read from the database at
    // each call and the window's source list is placed on it, since the button acts on the current
    // line. A failed ASSERT leaves this helper, not the calling test.
    void pass(TFrmSeparartiquets& w, const QString& article) {
        QSqlQuery q =
            db::run(shop(), "select id_linea from ventadir_comg where id_venta = ? and id_complementog = ?",
                    {w.sourceSale(), article});
        ASSERT_TRUE(q.next()) << article.toStdString();
        ASSERT_TRUE(w.QLineasOri->locate("id_linea", q.value(0)));
        w.BitBtnpasarunoClick();
    }
};

TEST_F(TwoWaiters, SplittingJoiningAndTicketingOneTableInEveryOrderKeepEveryLineOnce) {
    // One water moved makes 2 and 1; a cancel that succeeds returns it for 3 and 0. Once either
    // bill is ticketed Cancel must change nothing, so 2 and 1 remain, and MoveAgain must not make
    // it 1 and 2.
    enum Step { Split, Join, TicketSource, TicketNew, MoveAgain, Cancel, Accept };
    const struct {
        const char* what;
        QList<Step> steps;
        double watersLeft, watersOnNew; // on the table's sale and on the new bill at the end
    } cases[] = {
        {"split, join, cancel", {Split, Join, Cancel}, 3, 0},
        {"split, join, accept", {Split, Join, Accept}, 2, 1},
        {"join, split, cancel", {Join, Split, Cancel}, 3, 0},
        {"split, the new bill ticketed, cancel refused, accept",
         {Split, Join, TicketNew, Cancel, Accept},
         2,
         1},
        {"split, the table's sale ticketed, no more moves, accept",
         {Split, Join, TicketSource, MoveAgain, Cancel, Accept},
         2,
         1},
    };
    for (const auto& c : cases) {
        SecondWorkstation other(shopName_, commonName_);
        open();
        // Loads the table's sale on the sales screen before the split window is built on that
        // screen.
        screen->recuperarVenta(700);
        std::unique_ptr<TFrmSeparartiquets> split;
        for (Step step : c.steps) {
            switch (step) {
            case Split:
                split = std::make_unique<TFrmSeparartiquets>(screen.get(), 700);
                // The window is never shown, so its show handler is called by hand before any unit
                // is moved.
                split->FormShow();
                pass(*split, "00001");
                break;
            case Join:
                otherJoins(other);
                break;
            case TicketSource:
                // Closes the sale directly through the other connection, so the split window
                // learns of it from the database alone.
                other.exec("update ventadirecta set cerrada = 'S', id_tiquet = 1 where id_venta = 700");
                break;
            case TicketNew:
                // The new bill's number comes from the split window, so Split must come before
                // this step.
                other.exec("update ventadirecta set cerrada = 'S', id_tiquet = 2 where id_venta = ?",
                           {split->newSale()});
                break;
            case MoveAgain:
                pass(*split, "00001");
                break;
            case Cancel:
                split->BitBtnSalirClick();
                break;
            case Accept:
                split->BitBtn1Click();
                break;
            }
        }
        // After the merge the lines belong to sale 700 and the emptied sale 800 must be gone.
        EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = 800").toInt(), 0) << c.what;
        EXPECT_DOUBLE_EQ(units(700, "00001"), c.watersLeft) << c.what;
        // The window is read after Cancel or Accept, which works because split still owns it. A
        // cancelled bill counts 0.
        EXPECT_DOUBLE_EQ(units(split->newSale(), "00001"), c.watersOnNew) << c.what;
        EXPECT_DOUBLE_EQ(units(700, "00003"), 1) << c.what; // the other waiter's order is on the table
        everyLineOnce(c.what);
        // The split window was built on the screen's pointer, so it is released before the screen.
        split.reset();
        screen.reset();
        // Undoes the case: lines of other sales and the sandwich go first, then the other sales,
        // then sale 700 is reopened without a ticket.
        shopExec("delete from ventadir_comg where id_venta <> 700 or id_complementog = '00003'");
        shopExec("delete from ventadirecta where id_venta <> 700");
        shopExec("update ventadirecta set cerrada = 'N', id_tiquet = null where id_venta = 700");
        // The total repeats the quantity as a constant instead of reading cantidad, so it does not
        // depend on the order in which the two columns are assigned.
        shopExec("update ventadir_comg set cantidad = if(id_complementog = '00001', 3, 2), "
                 "total = round(precio * if(id_complementog = '00001', 3, 2) * 1.1, 2) where id_venta = 700");
        // Texts recorded in one case must not be found by a later one.
        dialogs_->seen.clear();
    }
}
