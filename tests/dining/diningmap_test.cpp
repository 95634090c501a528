/*
 * Runs the table map and the seating of sales against a test database, from button positions to
 * several connections writing to one table at once. Tests of the window park sales as rows, open
 * the sales screen, scan articles into its current sale and then act on the map inside onMap. They
 * check rows and screen labels together, since seating must leave the two in agreement. A sale's
 * state is M while it is on the screen, N when parked and S when closed. The concurrency tests
 * leave the windows out and call dining::seatSale from threads, reading the rows after the threads
 * have ended.
 */
#include "db/database.h"
#include "db/dberror.h"
#include "dining/diningroom.h"
#include "tests/dining/diningfixture.h"
#include "tests/support/secondworkstation.h"
#include "widgets/touchbutton.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>

using DiningMap = DiningTest;

TEST_F(DiningMap, TablesStandAtTheirPlacesOrInTheDefaultGridWithTheirSalesIcons) {
    // "00" takes the first default slot, then the unplaced tables follow in rows of nine.
    for (int n = 1; n <= 10; ++n)
        table(QString("%1").arg(n, 2, 10, QChar('0')), "01");
    // A table with a place and size of its own keeps them and takes no part in the grid; the
    // tables above, with zeros, do.
    table("11", "01", "300", "200", 120, 90);
    table("12", "02"); // another room
    parkedSale(501, "03", {{"00001", 1, 10, 0, "", 0}});
    // The alias goes in front of the number in the icon's caption: this one reads Ventana-502,
    // while 501 without an alias is the bare number.
    parkedSale(502, "03", {{"00002", 1, 1.2, 0, "", 0}}, "N", "Ventana");
    parkedSale(503, "00", {{"00002", 1, 1.2, 0, "", 0}});
    open();
    onMap([](TFrmComedorVentas& map) {
        EXPECT_EQ(map.LabelSalon->text(), "Comedor");
        // A default place follows from the slot: x = 8 + 80 * column, y = 8 + 78 * row, with nine
        // columns. "00" holds slot 0, so "01" is slot 1 at x 88, "08" is slot 8 at 8 + 640 = 648,
        // and "09" is slot 9, which wraps to 8, 86.
        struct Case {
            const char* table;
            QRect place;
        } cases[] = {{"01", {88, 8, 73, 73}}, {"02", {168, 8, 73, 73}}, {"08", {648, 8, 73, 73}},
                     {"09", {8, 86, 73, 73}}, {"10", {88, 86, 73, 73}}, {"11", {300, 200, 120, 90}}};
        for (const Case& c : cases) {
            dining::TBoton* b = map.table(c.table);
            ASSERT_NE(b, nullptr) << c.table;
            EXPECT_EQ(b->geometry(), c.place) << c.table;
            EXPECT_EQ(b->caption()->text(), QString("Mesa ") + c.table);
        }
        // A table of another room has no button, so the lookup gives null until that room is
        // shown.
        EXPECT_EQ(map.table("12"), nullptr);
        EXPECT_TRUE(map.table("03")->occupied);
        EXPECT_FALSE(map.table("04")->occupied);
        QStringList icons;
        for (const auto& r : map.receipts())
            icons << r.table + ":" + r.caption;
        EXPECT_EQ(icons, QStringList({"00:503", "03:501", "03:Ventana-502"}));
        // The bottom panel's icons start at 160; a table's icons sit inside its button 43 apart.
        for (const auto& r : map.receipts()) {
            if (r.sale == 503) {
                EXPECT_EQ(r.icon->geometry().topLeft(), QPoint(160, 20));
            }
            // 502 is the second sale of table 03, so its icon stands one step from the left edge,
            // 1 * 43.
            if (r.sale == 502) {
                EXPECT_EQ(r.icon->geometry().topLeft(), QPoint(43, 15));
            }
        }
        map.BtnSiguienteClick();
        EXPECT_EQ(map.LabelSalon->text(), "Terraza");
        EXPECT_NE(map.table("12"), nullptr);
        EXPECT_EQ(map.table("01"), nullptr);
    });
}

TEST_F(DiningMap, TheRoomLinkedToTheWorkstationComesFirstAndTheRefreshTimeIsAtLeastTenSeconds) {
    // Both settings are in place before the map opens, which takes its first room and its refresh
    // time from them. Without the link it starts with Comedor, as in the test above.
    settings().WriteString("CONFIGURACION", "NombreSalon", "Terraza");
    settings().WriteString("CONFIGURACION", "autorefrescasalonsegundos", "5");
    open();
    onMap([](TFrmComedorVentas& map) {
        EXPECT_EQ(map.LabelSalon->text(), "Terraza");
        // The stored 5 is below the minimum, so the box shows 10. The timer counts in
        // milliseconds, hence 10 * 1000 below.
        EXPECT_EQ(map.JvSpinEdit1->value(), 10);
        EXPECT_FALSE(map.checkauto->isChecked());
        map.checkauto->click();
        EXPECT_TRUE(map.timerauto->isActive());
        EXPECT_EQ(map.timerauto->interval(), 10000);
        map.close();
    });
    // The raised value is what gets stored: the 5 written at the start has been replaced by 10.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "autorefrescasalon", ""), "Y");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "autorefrescasalonsegundos", ""), "10");
}

TEST_F(DiningMap, AFreeTableSeatsTheSaleAtTheTableRatePricesWhereTheRateHasThem) {
    shopExec("insert into tarifa (id_tarifa, nombre) values ('2', 'Terraza')");
    // The rate price includes VAT. Agua carries 21 %, so 14.52 / 1.21 gives the net 12.00 checked
    // below, against 10.00 net and 12.10 at its own price.
    shopExec("insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) values ('2', '00001', 14.52)");
    table("05", "01", "0", "0", 0, 0, "2");
    open();
    scan("8410001"); // agua 10 net, has a rate price
    scan("8410003"); // bocadillo 4 net, none
    // The number is kept to show that a free table changes this sale's own row and doesn't start
    // another sale.
    const qlonglong venta = saleId();
    onMap([](TFrmComedorVentas& map) { map.BotonClick("05"); });
    EXPECT_EQ(saleId(), venta);
    EXPECT_EQ(saleField(venta, "num_mesa"), "05");
    EXPECT_EQ(saleField(venta, "tarifa"), "2 - Terraza");
    EXPECT_EQ(screen->Label15->text(), "05");
    EXPECT_EQ(screen->Label5->text(), "2 - Terraza");
    const auto l = lines(venta);
    ASSERT_EQ(l.size(), 2);
    EXPECT_DOUBLE_EQ(l[0].pvptiquet, 14.52);
    EXPECT_NEAR(l[0].precio, 12.0, 1e-9);
    EXPECT_NEAR(l[0].total, 14.52, 1e-9);
    // Bocadillo has no price under rate 2, so it stays at 4.00 net, which is 4.40 with its 10 %
    // VAT.
    EXPECT_NEAR(l[1].precio, 4.0, 1e-9);
    EXPECT_NEAR(screen->sale.total(), 14.52 + 4.40, 0.005);

    // A table without a rate shows "Default" and sells at the articles' own prices again.
    table("06", "01");
    onMap([](TFrmComedorVentas& map) { map.BotonClick("06"); });
    EXPECT_EQ(saleField(venta, "num_mesa"), "06");
    EXPECT_EQ(saleField(venta, "tarifa"), "Default");
    EXPECT_EQ(screen->Label5->text(), "Default");
    // The prices have to go back together with the rate's name. A line left at 14.52 would sell at
    // a rate the sale no longer shows.
    EXPECT_NEAR(lines(venta)[0].pvptiquet, 12.10, 1e-9);
    EXPECT_NEAR(lines(venta)[0].precio, 10.0, 1e-9);
    EXPECT_NEAR(lines(venta)[0].total, 12.10, 1e-9);
    EXPECT_NEAR(lines(venta)[1].precio, 4.0, 1e-9);
    EXPECT_NEAR(screen->sale.total(), 12.10 + 4.40, 0.005);

    // "Sin Mesa Asignada:" takes the sale off its table, even with other sales there without a table.
    parkedSale(900, "00", {{"00002", 1, 1.2, 0, "", 0}});
    // Sale 900 stands under "00" as well. On a real table the two would be joined, but "00" means
    // no table, so both keep their own lines, 2 and 1.
    onMap([](TFrmComedorVentas& map) { map.BtnSinMesa->click(); });
    EXPECT_EQ(saleId(), venta);
    EXPECT_EQ(saleField(venta, "num_mesa"), "00");
    EXPECT_EQ(screen->Label15->text(), "00");
    EXPECT_EQ(lines(venta).size(), 2);
    EXPECT_EQ(lines(900).size(), 1);
}

TEST_F(DiningMap, ATableWithASaleJoinsTheLinesThatSellTheSameAndMovesTheOthersAfterItsLast) {
    table("07", "01");
    // The table's sale: agua 2 x 10, café 1 x 1.20 with 10 % off, bocadillo with a note.
    parkedSale(
        700, "07",
        {{"00001", 2, 10, 0, "", 0}, {"00002", 1, 1.2, 10, "", 0}, {"00003", 1, 4, 0, "sin tomate", 0}});
    open();
    const qlonglong venta = saleId();
    scan("8410001"); // agua 1 x 10: joins line 1
    scan("8410002"); // café 1 x 1.20 without discount: a new line
    scan("8410003"); // bocadillo without the note: a new line
    ASSERT_EQ(lines(venta).size(), 3);
    onMap([](TFrmComedorVentas& map) { map.BotonClick("07"); });

    // Joining deletes the scanned sale and its lines, so the screen has to change over to 700;
    // going on with the old number would mean working on a row that is gone.
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = ?", {venta}).toInt(), 0);
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where id_venta = ?", {venta}).toInt(), 0);
    EXPECT_EQ(saleId(), 700);
    EXPECT_EQ(screen->Label9->text(), "700");
    EXPECT_EQ(screen->Label15->text(), "07");
    const auto l = lines(700);
    struct Want {
        int linea;
        const char* articulo;
        double cantidad;
        const char* nota;
    } want[] = {{1, "00001", 3, ""},
                {2, "00002", 1, ""},
                {3, "00003", 1, "sin tomate"},
                {4, "00002", 1, ""},
                {5, "00003", 1, ""}};
    ASSERT_EQ(l.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l[i].linea, want[i].linea);
        EXPECT_EQ(l[i].articulo, want[i].articulo) << i;
        EXPECT_DOUBLE_EQ(l[i].cantidad, want[i].cantidad) << i;
        EXPECT_EQ(l[i].observaciones, want[i].nota) << i;
    }
    // The joined line counts with the table line's VAT of 10 %. At the 21 % of a scanned agua the
    // total would be 36.30.
    EXPECT_NEAR(l[0].total, 33.0, 1e-9); // 3 x 10 with 10 % VAT
    EXPECT_EQ(screen->QLineas->recordCount(), 5);
    // Stock moved once, when the lines were rung up.
    EXPECT_DOUBLE_EQ(stockOf("00001"), 9);
}

TEST_F(DiningMap, LinesOfAnotherVariationOrPriceAreNotAddedTogether) {
    table("08", "01");
    parkedSale(800, "08", {{"00001", 1, 10, 0, "", 3}, {"00001", 1, 9, 0, "", 0}});
    parkedSale(801, "00", {{"00001", 1, 10, 0, "", 0}, {"00001", 2, 10, 0, "", 3}}, "M");
    // Called without the window. The kind tells what became of the sale, here Merged because the
    // table already had one; error carries the text of a Failed result.
    const auto seat = dining::seatSale(shop(), 801, "08");
    ASSERT_EQ(seat.kind, dining::SeatResult::Merged) << seat.error.toStdString();
    const auto l = lines(800);
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].variacion, 3);
    EXPECT_DOUBLE_EQ(l[0].cantidad, 3);
    EXPECT_DOUBLE_EQ(l[1].precio, 9);
    EXPECT_DOUBLE_EQ(l[1].cantidad, 1);
    EXPECT_EQ(l[2].linea, 3);
    EXPECT_DOUBLE_EQ(l[2].precio, 10);
    EXPECT_EQ(l[2].variacion, 0);
}

TEST_F(DiningMap, AReceiptSwitchesToItsSaleParkingTheCurrentOneOrDroppingItWhenEmpty) {
    table("03", "01");
    parkedSale(300, "03", {{"00001", 1, 10, 0, "", 0}}, "N");
    shopExec("update ventadirecta set dni = 'B123' where id_venta = 300");
    open();
    // Nothing is scanned into this sale, so it has no lines and its row is dropped when the screen
    // switches away from it.
    const qlonglong empty = saleId();
    onMap([](TFrmComedorVentas& map) { map.ReciboClick(300); });
    EXPECT_EQ(saleId(), 300);
    EXPECT_EQ(screen->Label15->text(), "03");
    EXPECT_EQ(screen->Labelcliente->text(), "B123");
    EXPECT_EQ(screen->QLineas->recordCount(), 1);
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = ?", {empty}).toInt(), 0);

    // Back to the first: the sale with lines is parked, not lost.
    parkedSale(301, "00", {{"00002", 1, 1.2, 0, "", 0}});
    onMap([](TFrmComedorVentas& map) { map.ReciboClick(301); });
    EXPECT_EQ(saleId(), 301);
    // N and no longer M: the sale has left the screen but stays open, with its line.
    EXPECT_EQ(saleField(300, "cerrada"), "N");
    EXPECT_EQ(lines(300).size(), 1);
}

TEST_F(DiningMap, AReceiptOfASaleClosedElsewhereRedrawsTheRoomAndKeepsTheCurrentSale) {
    table("03", "01");
    parkedSale(300, "03", {{"00001", 1, 10, 0, "", 0}});
    open();
    scan("8410002");
    const qlonglong venta = saleId();
    onMap([this](TFrmComedorVentas& map) {
        // One receipt and not two: the sale on the screen has a line and stands at "00", but in
        // state M it isn't listed.
        ASSERT_EQ(map.receipts().size(), 1);
        // Closed after the map was drawn, so the icon is out of date when touched. The touch has
        // to look at the row again before it gives up the current sale.
        shopExec("update ventadirecta set cerrada = 'S' where id_venta = 300");
        map.ReciboClick(300);
        EXPECT_TRUE(map.receipts().isEmpty());
        EXPECT_FALSE(map.table("03")->occupied);
    });
    EXPECT_EQ(saleId(), venta);
    EXPECT_EQ(saleField(venta, "cerrada"), "M");
    EXPECT_EQ(lines(venta).size(), 1);
}

TEST_F(DiningMap, SeatingANewSaleWithDinersOnAsksForThemFirst) {
    settings().WriteString("CONFIGURACION", "comensales", "S");
    table("04", "01");
    open();
    onMap([this](TFrmComedorVentas& map) {
        // The keypad is announced before the click, because it opens while BotonClick is still
        // running. The empty handler enters nothing, and the sale is seated all the same.
        expectKeypad([](QDialog*) {});
        map.BotonClick("04");
    });
    EXPECT_EQ(keypads, QStringList({"N"}));
    EXPECT_EQ(saleField(saleId(), "num_mesa"), "04");
}

// Several workstations, each with a connection of its own, put their sales on
// one table at the same moment.
class DiningConcurrency : public DiningTest {
  protected:
    // Runs in a thread of its own. A Qt database connection may be used only in the thread that
    // made it, so it is opened here and not handed in. QThread::create copies its arguments, hence
    // the pointers for what the threads share; the objects behind them live in runAll, which waits
    // for the threads.
    static void workstation(qlonglong sale, const QString& table, QSemaphore* start, QStringList* errors,
                            QMutex* lock) {
        QString error;
        try {
            QSqlDatabase database = db::threadConnection(TModHotel::connectionName);
            // Connecting comes before this wait, so that the slow part is over and the seatings
            // overlap as far as possible.
            start->acquire();
            const auto r = dining::seatSale(database, sale, table);
            // A seating can fail in two ways, by a Failed result or by a DbError; both end in the
            // same list.
            if (r.kind == dining::SeatResult::Failed) error = r.error;
        } catch (const DbError& e) {
            error = e.message();
        }
        // The list is shared by the threads and QStringList has no locking of its own.
        QMutexLocker locked(lock);
        if (!error.isEmpty()) *errors << error;
    }
    void runAll(const QList<qlonglong>& sales, const QString& table) {
        QSemaphore start;
        QMutex lock;
        QStringList errors;
        std::vector<std::unique_ptr<QThread>> threads;
        for (qlonglong s : sales) {
            threads.emplace_back(
                QThread::create(&DiningConcurrency::workstation, s, table, &start, &errors, &lock));
            threads.back()->start();
        }
        // One permit for each thread. A thread that could not connect leaves its permit unused,
        // which holds up none of the others.
        start.release(int(sales.size()));
        // One deadline for the whole group: 120 seconds altogether, not 120 more for each thread
        // waited for.
        QDeadlineTimer deadline(120000);
        for (auto& t : threads)
            ASSERT_TRUE(t->wait(deadline)) << "the seatings did not end";
        // The threads have ended by now, so the list is read without the lock.
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }
};

TEST_F(DiningConcurrency, SalesJoinedToOneTableAtOnceEndWithEveryLineOnce) {
    table("09", "01");
    parkedSale(900, "09", {{"00001", 1, 10, 0, "", 0}});
    QList<qlonglong> sales;
    for (int w = 0; w < 6; ++w) {
        // Each brings one agua (joins line 1) and a line of its own (a note of its own).
        parkedSale(910 + w, "00", {{"00001", 1, 10, 0, "", 0}, {"00003", 1, 4, 0, QString("w%1").arg(w), 0}},
                   "M");
        sales << 910 + w;
    }
    runAll(sales, "09");
    // 910 to 915 are the six joined sales. Their rows and lines must be gone, or an article would
    // be counted twice.
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta between 910 and 915").toInt(), 0);
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where id_venta <> 900").toInt(), 0);
    const auto l = lines(900);
    // One line that took in every agua, 1 + 6 = 7, and six lines that agree with no other.
    // Seatings that read the same last line number at once would collide, so the numbers must run
    // from 2 to 7 without a gap.
    ASSERT_EQ(l.size(), 7);
    EXPECT_DOUBLE_EQ(l[0].cantidad, 7);
    QStringList notes;
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(l[i].linea, i + 1);
        notes << l[i].observaciones;
    }
    // The threads finish in no fixed order, so it is open which note got which number; sorting
    // leaves the set of notes to compare.
    notes.sort();
    EXPECT_EQ(notes, QStringList({"w0", "w1", "w2", "w3", "w4", "w5"}));
}

TEST_F(DiningConcurrency, NewSalesSeatedAtOneFreeTableAtOnceEndAsOneSale) {
    table("10", "01");
    QList<qlonglong> sales;
    for (int w = 0; w < 4; ++w) {
        parkedSale(1000 + w, "00", {{"00002", 1, 1.2, 0, "", 0}}, "M");
        sales << 1000 + w;
    }
    runAll(sales, "10");
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where num_mesa = '10'").toInt(), 1);
    // It is open which of the four sales gets the table first, so the one that stays is looked up
    // by its table. The other three join it, and as their lines are alike they make one line of 4
    // * 1.
    const qlonglong kept = shopScalar("select id_venta from ventadirecta where num_mesa = '10'").toLongLong();
    const auto l = lines(kept);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].cantidad, 4);
}

// The map was drawn, then another workstation deleted a table before it was touched.
TEST_F(DiningMap, ATableDeletedElsewhereTakesNoSaleAndTheMapIsDrawnAgain) {
    SecondWorkstation other(shopName_, commonName_);
    table("05", "01");
    table("06", "01");
    open();
    scan("8410001");
    const qlonglong venta = saleId();
    onMap([&](TFrmComedorVentas& map) {
        // Without this check, the button's absence after the touch would prove nothing.
        ASSERT_NE(map.table("05"), nullptr);
        other.exec("delete from mesa where num_mesa = '05'");
        map.BotonClick("05");
        EXPECT_TRUE(dialogs_->saw("La mesa 05 ya no existe")) << dialogs_->texts().join("\n").toStdString();
        EXPECT_EQ(map.table("05"), nullptr);
        EXPECT_NE(map.table("06"), nullptr);
    });
    // The refusal must leave both the row and the label at "00", so that the same sale can still
    // be seated at 06 below.
    EXPECT_EQ(saleField(venta, "num_mesa"), "00");
    EXPECT_EQ(saleId(), venta);
    EXPECT_EQ(screen->Label15->text(), "00");
    // The table still there takes it.
    onMap([](TFrmComedorVentas& map) { map.BotonClick("06"); });
    EXPECT_EQ(saleField(venta, "num_mesa"), "06");
    // Its table deleted too, the parked sale still shows on the map, with the sales without a table.
    screen->BitBtn2Click();
    onMap([&](TFrmComedorVentas& map) {
        other.exec("delete from mesa where num_mesa = '06'");
        // The map was drawn while the table existed, so it has to be refreshed. Without a button
        // for its table the sale would have no place on the map, so it is listed under "00".
        map.BtnRefrescarClick();
        QStringList icons;
        for (const auto& r : map.receipts())
            icons << r.table + ":" + QString::number(r.sale);
        EXPECT_EQ(icons, QStringList({"00:" + QString::number(venta)}));
        map.close();
    });
}

TEST_F(DiningMap, ASaleClosedElsewhereIsNotSeated) {
    SecondWorkstation other(shopName_, commonName_);
    table("05", "01");
    open();
    scan("8410001");
    const qlonglong venta = saleId();
    onMap([&](TFrmComedorVentas& map) {
        other.exec("update ventadirecta set cerrada = 'S', id_tiquet = 3 where id_venta = ?", {venta});
        map.BotonClick("05");
        EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta").arg(venta)))
            << dialogs_->texts().join("\n").toStdString();
    });
    EXPECT_EQ(saleField(venta, "num_mesa"), "00");
    // S has to survive the attempt: writing M or N over it would open a closed sale again.
    EXPECT_EQ(saleField(venta, "cerrada"), "S");
}

// Joining keeps what the joining sale says of its guests where the table's sale says nothing.
TEST_F(DiningMap, JoiningKeepsTheCustomerAliasNotesAndAddsTheDiners) {
    // The fields starting with table are what sale 700 holds before the join, dni to diners what
    // the scanned sale holds, and those starting with want what 700 holds afterwards. Customer,
    // alias and notes are taken over where the table's are empty; diners are added up, 0 + 2 = 2
    // and 3 + 2 = 5.
    const struct {
        const char* what;
        QString tableDni, tableAlias, tableNotes;
        int tableDiners;
        QString dni, alias, notes;
        int diners;
        QString wantDni, wantAlias, wantNotes;
        int wantDiners;
    } cases[] = {
        {"the table's sale says nothing", "", "", "", 0, "11A", "Ventana", "Alergia", 2, "11A", "Ventana",
         "Alergia", 2},
        {"both say something", "22B", "Fondo", "Cumpleaños", 3, "11A", "Ventana", "Alergia", 2, "22B",
         "Fondo", "Cumpleaños", 5},
    };
    table("07", "01");
    for (const auto& c : cases) {
        parkedSale(700, "07", {{"00001", 2, 10, 0, "", 0}});
        shopExec("update ventadirecta set dni = ?, alias = ?, observaciones = ?, comensales = ? where "
                 "id_venta = 700",
                 {c.tableDni, c.tableAlias, c.tableNotes, c.tableDiners});
        open();
        scan("8410002");
        // Written to the row without the screen's knowledge, so the join has to take these values
        // from the database.
        shopExec("update ventadirecta set dni = ?, alias = ?, observaciones = ?, comensales = ? where "
                 "id_venta = ?",
                 {c.dni, c.alias, c.notes, c.diners, saleId()});
        onMap([](TFrmComedorVentas& map) { map.BotonClick("07"); });
        EXPECT_EQ(saleId(), 700) << c.what;
        EXPECT_EQ(saleField(700, "dni"), c.wantDni) << c.what;
        EXPECT_EQ(saleField(700, "alias"), c.wantAlias) << c.what;
        EXPECT_EQ(saleField(700, "observaciones"), c.wantNotes) << c.what;
        EXPECT_EQ(saleField(700, "comensales").toInt(), c.wantDiners) << c.what;
        EXPECT_EQ(lines(700).size(), 2) << c.what;
        // The screen goes first, as it still holds sale 700. The rows follow, so that the next
        // case can insert 700 again.
        screen.reset();
        shopExec("delete from ventadir_comg");
        shopExec("delete from ventadirecta");
    }
}
