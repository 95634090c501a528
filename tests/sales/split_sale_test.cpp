/*
 * Checks the window that moves units of a sale, one at a time, into a new sale, and then accepts
 * or cancels the split. A test opens the screen, adds lines with addLine(), shows the window on
 * that sale, and moves units with pass() and giveBack(). It then reads both sales back from the
 * database with rows() and total(). What must hold throughout is that no unit is lost or doubled,
 * that price, discount, note, course and kitchen state go with the unit, and that work done
 * meanwhile at another workstation survives. The later tests play that workstation with a second
 * connection or a second window.
 */
#include "core/unitfunciones_money.h"
#include "db/dataset.h"
#include "sales/unitseparartiquets.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/secondworkstation.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlRecord>
#include <memory>

// The sales screen's sale split in two by the split window.
class SplitSale : public SalesTest {
  protected:
    // Puts a line on the screen's sale through the screen, then gives it the quantity and
    // the discount, note, course and kitchen state it needs.
    int addLine(const QString& article, double quantity, double discount = 0, const QString& note = {},
                int course = 1, double sent = 0, double served = 0) {
        screen->PonerLineas(article, 0);
        // The line just added is taken to be the one with the highest number, so an article should
        // be added once per sale; a second time it might join its earlier line.
        const int line =
            shopScalar("select max(id_linea) from ventadir_comg where id_venta = ?", {saleId()}).toInt();
        // Written past the screen, whose own list still shows the line as it was added. A test
        // that needs the screen up to date calls recuperarVenta() afterwards. Stock is not touched
        // either: it was lowered only by what PonerLineas sold.
        shopExec(
            "update ventadir_comg set cantidad = ?, descuento = ?, nota = ?, bloque_cocina = ?, cocina = ?, "
            "servido_cocina = ?, total = round(precio * (1 - descuento / 100) * cantidad * (1 + avgiva / "
            "100), 2) "
            "where id_venta = ? and id_linea = ?",
            {quantity, discount, note, course, sent, served, saleId(), line});
        return line;
    }
    // What a customer pays for the sale, as the screen works it out.
    double total(qlonglong sale) {
        // The sum is rounded once at the end, not line by line, and includes the second tax. A
        // sale without lines gives 0.
        return TFrmFunciones::Redondea(
            2,
            shopScalar("select sum(cantidad * (precio + precio * avgiva / 100 + precio * impuesto2 / 100) * "
                       "(1 - descuento / 100)) from ventadir_comg where id_venta = ?",
                       {sale})
                .toDouble());
    }
    struct Row {
        int linea;
        QString articulo;
        double cantidad, descuento, precio, cocina, servido;
        QString nota;
        int curso;
        bool operator==(const Row&) const = default;
    };
    // Ordered by line number, so the indexes used in the tests follow id_linea and not the order
    // in which units were moved.
    QList<Row> rows(qlonglong sale) {
        QList<Row> out;
        QSqlQuery q = db::run(shop(),
                              "select id_linea, id_complementog, cantidad, descuento, precio, cocina, "
                              "servido_cocina, nota, bloque_cocina from ventadir_comg where id_venta = ? "
                              "order by id_linea",
                              {sale});
        while (q.next())
            out << Row{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toDouble(),
                       q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                       q.value(6).toDouble(), q.value(7).toString(), q.value(8).toInt()};
        return out;
    }
    void pass(TFrmSeparartiquets& w, int line, int times = 1) {
        for (int i = 0; i < times; ++i) {
            // The line is looked up again before each press, since the button works on the current
            // record and the list changes with every move. A failed ASSERT leaves only this
            // helper; the test itself goes on.
            ASSERT_TRUE(w.QLineasOri->locate("id_linea", line)) << line;
            w.BitBtnpasarunoClick();
        }
    }
    // The split window on the screen's sale, shown.
    std::unique_ptr<TFrmSeparartiquets> splitWindow() {
        auto w = std::make_unique<TFrmSeparartiquets>(screen.get(), saleId());
        // Called by hand because the window is never really shown here. The tests ask for
        // newSale() only after this.
        w->FormShow();
        return w;
    }
    // The line number is the one in the new sale, which can differ from the number the line had in
    // the source.
    void giveBack(TFrmSeparartiquets& w, int line) {
        ASSERT_TRUE(w.QLineas2->locate("id_linea", line)) << line;
        w.BitBtnquitarunoClick();
    }
};

TEST_F(SplitSale, TheNewSaleSitsOnTheSameTableWithTheSameWaiter) {
    open();
    addLine("00001", 2);
    // Set in the database before the split window is built, so the new sale can take the table
    // over.
    shopExec("update ventadirecta set num_mesa = '07' where id_venta = ?", {saleId()});
    TFrmSeparartiquets w(screen.get(), saleId());
    w.FormShow();
    ASSERT_GT(w.newSale(), saleId());
    EXPECT_EQ(w.Label9->text(), QString::number(saleId()));
    EXPECT_EQ(w.Label4->text(), QString::number(w.newSale()));
    QSqlQuery q = db::run(shop(),
                          "select cerrada, num_mesa, id_camarero, id_caja, fecha_venta from ventadirecta "
                          "where id_venta = ?",
                          {w.newSale()});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "N");
    EXPECT_EQ(q.value(1).toString(), "07");
    EXPECT_EQ(q.value(2).toInt(), 3);
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
    EXPECT_EQ(w.QLineasOri->recordCount(), 1);
    EXPECT_EQ(w.QLineasOri->text("NomComplementoG"), "Agua mineral");
    EXPECT_TRUE(w.QLineas2->isEmpty());
}

TEST_F(SplitSale, UnitsMoveOneAtATimeKeepingPriceDiscountNoteCourseAndKitchenState) {
    open();
    const int water = addLine("00001", 3, 10);                                // 3 waters at 10 % off
    const int sandwich = addLine("00003", 1.5, 0, " * Sin sal", 2, 1.5, 0.5); // sent, half served
    // The amount to be kept: after each move the two sales together must still cost this.
    const double before = total(saleId());
    TFrmSeparartiquets w(screen.get(), saleId());
    w.FormShow();
    const qlonglong other = w.newSale();

    // Three presses move 1, 1 and 1; after the third the source line is gone.
    for (int i = 1; i <= 3; ++i) {
        pass(w, water);
        const QList<Row> moved = rows(other);
        // The units are alike in price, discount and note, so they gather in one line of 1, then
        // 2, then 3, and do not make three lines.
        ASSERT_EQ(moved.size(), 1) << i;
        EXPECT_EQ(moved[0].articulo, "00001");
        EXPECT_DOUBLE_EQ(moved[0].cantidad, i);
        EXPECT_DOUBLE_EQ(moved[0].descuento, 10);
        EXPECT_DOUBLE_EQ(moved[0].precio, 10);
        // Each total is rounded to the cent by itself, so the sum of the two may be one cent away
        // from the amount before the split.
        EXPECT_NEAR(total(saleId()) + total(other), before, 0.011) << i;
    }
    // Only the sandwich is left: the water line was removed with its last unit and not kept at
    // quantity 0.
    EXPECT_EQ(rows(saleId()).size(), 1);

    // 1.5 moves as 1 and then the half that is left, never rounded away.
    pass(w, sandwich);
    QList<Row> left = rows(saleId());
    ASSERT_EQ(left.size(), 1);
    EXPECT_DOUBLE_EQ(left[0].cantidad, 0.5);
    EXPECT_DOUBLE_EQ(left[0].cocina, 0.5);
    // Of the 1.5 sent only 0.5 was served, and that goes with the first unit moved: the new line
    // gets 1 sent and 0.5 served, the half left behind 0.5 sent and 0 served.
    EXPECT_DOUBLE_EQ(left[0].servido, 0);
    QList<Row> moved = rows(other);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1].articulo, "00003");
    EXPECT_DOUBLE_EQ(moved[1].cantidad, 1);
    EXPECT_DOUBLE_EQ(moved[1].cocina, 1); // sent already: the kitchen does not get it again
    EXPECT_DOUBLE_EQ(moved[1].servido, 0.5);
    EXPECT_EQ(moved[1].nota, " * Sin sal");
    EXPECT_EQ(moved[1].curso, 2);
    pass(w, sandwich);
    EXPECT_TRUE(rows(saleId()).isEmpty());
    moved = rows(other);
    ASSERT_EQ(moved.size(), 2);
    // The half joins the line already there: 1 + 0.5 units, 1 + 0.5 sent and 0.5 + 0 served.
    EXPECT_DOUBLE_EQ(moved[1].cantidad, 1.5);
    EXPECT_DOUBLE_EQ(moved[1].cocina, 1.5);
    EXPECT_DOUBLE_EQ(moved[1].servido, 0.5);
    EXPECT_DOUBLE_EQ(total(other), before);
    // Stored line amounts follow the quantities: net after discount with VAT.
    EXPECT_DOUBLE_EQ(
        shopScalar("select total from ventadir_comg where id_venta = ? and id_complementog = '00001'",
                   {other})
            .toDouble(),
        32.67);
    // Nothing left to move: nothing happens.
    w.BitBtnpasarunoClick();
    EXPECT_EQ(rows(other).size(), 2);
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join("\n").toStdString();
}

TEST_F(SplitSale, AUnitDiffersFromALineOfTheOtherSaleAtAnotherPriceAndStaysApart) {
    open();
    const int full = addLine("00001", 2);
    // The same water at half price, a line of its own.
    const int discounted = full + 1;
    // The copy differs from the first line only in its number and its discount. The kitchen
    // columns and the note are not copied and take their defaults.
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, complementog, cantidad, precio, "
        "pvptiquet, avgiva, impuesto2, descuento, variacion, observaciones) select id_venta, ?, "
        "id_complementog, complementog, cantidad, precio, pvptiquet, avgiva, impuesto2, 50, variacion, "
        "observaciones from ventadir_comg where id_venta = ? and id_linea = ?",
        {discounted, saleId(), full});
    // The copy was inserted past the screen, so the sale is loaded again before it is split.
    screen->recuperarVenta(saleId());
    TFrmSeparartiquets w(screen.get(), saleId());
    w.FormShow();
    pass(w, full);
    pass(w, discounted);
    const QList<Row> moved = rows(w.newSale());
    // One unit of each was moved. Joined into one line of 2 they would have to share a discount,
    // and the amount would change.
    ASSERT_EQ(moved.size(), 2);
    EXPECT_DOUBLE_EQ(moved[0].descuento, 0);
    EXPECT_DOUBLE_EQ(moved[1].descuento, 50);
}

TEST_F(SplitSale, AWholeLineKeepsItsNumberUnlessTheOtherSaleUsesIt) {
    open();
    const int coffee = addLine("00002", 1);
    const int water = addLine("00001", 2);
    TFrmSeparartiquets w(screen.get(), saleId());
    w.FormShow();
    pass(w, water);  // a new line 1 in the new sale
    pass(w, coffee); // line 1 of the source moves whole: 1 is taken there
    QList<Row> moved = rows(w.newSale());
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].linea, 1);
    EXPECT_EQ(moved[0].articulo, "00001");
    EXPECT_EQ(moved[1].linea, 2);
    EXPECT_EQ(moved[1].articulo, "00002");
    // Back it goes whole: its 2 is the water's there, so it takes 3; the water joins its line.
    giveBack(w, 2);
    giveBack(w, 1);
    const QList<Row> back = rows(saleId());
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].linea, water);
    EXPECT_EQ(back[0].articulo, "00001");
    EXPECT_DOUBLE_EQ(back[0].cantidad, 2);
    EXPECT_EQ(back[1].linea, 3);
    EXPECT_EQ(back[1].articulo, "00002");
    EXPECT_TRUE(rows(w.newSale()).isEmpty());
}

// Runs the three ways a split can be accepted. A sale that ends without lines is removed, and the
// screen goes to the new sale as soon as anything was moved.
TEST_F(SplitSale, AcceptLeavesTheScreenOnTheSaleThatGoesOn) {
    struct Case {
        const char* what;
        int moveWater, moveCoffee; // units moved
        bool sourceStays, newStays, screenOnNew;
    };
    const Case cases[] = {
        {"nothing moved", 0, 0, true, false, false},
        {"part moved", 1, 0, true, true, true},
        {"everything moved", 2, 1, false, true, true},
    };
    for (const Case& c : cases) {
        open();
        const qlonglong source = saleId();
        const int water = addLine("00001", 2);
        const int coffee = addLine("00002", 1);
        // addLine() changed the rows past the screen, and the split button works on the sale the
        // screen has loaded.
        screen->recuperarVenta(source);
        qlonglong other = 0;
        // The button opens the window modally, so the moves have to be made from inside this
        // handler, which runs before the click below returns. It keeps the new sale's number in
        // other for the checks.
        dialogs_->modal([&](QDialog* d) {
            auto* w = qobject_cast<TFrmSeparartiquets*>(d);
            EXPECT_NE(w, nullptr) << c.what;
            if (!w) return int(QDialog::Rejected);
            w->FormShow();
            other = w->newSale();
            pass(*w, water, c.moveWater);
            pass(*w, coffee, c.moveCoffee);
            w->BitBtn1Click();
            return w->result();
        });
        screen->JvTransparentButton1Click();
        // The column argument is the expression count(*), which tells whether the sale's row still
        // exists.
        EXPECT_EQ(saleField(source, "count(*)") == "1", c.sourceStays) << c.what;
        EXPECT_EQ(saleField(other, "count(*)") == "1", c.newStays) << c.what;
        if (c.sourceStays) {
            EXPECT_EQ(saleField(source, "cerrada"), "N") << c.what;
        }
        const qlonglong shown = c.screenOnNew ? other : source;
        EXPECT_EQ(saleId(), shown) << c.what;
        EXPECT_EQ(screen->Label9->text(), QString::number(shown)) << c.what;
        EXPECT_EQ(screen->QLineas->recordCount(), rows(shown).size()) << c.what;
        // The amount shown must be that of the sale now on the screen, written in the default
        // locale with two decimals.
        EXPECT_EQ(screen->Edit2->text(), QLocale().toString(total(shown), 'f', 2)) << c.what;
        screen.reset();
        // Lines and sales are emptied so that the next case starts without leftovers; the screen
        // is already gone by then.
        shopExec("delete from ventadir_comg");
        shopExec("delete from ventadirecta");
    }
}

TEST_F(SplitSale, CancelPutsEveryLineBackExactlyAndRemovesTheNewSale) {
    open();
    addLine("00001", 3, 10);
    addLine("00002", 1, 0, " * Doble");
    addLine("00003", 1.5, 0, {}, 2, 1.5, 1);
    // Takes all columns with their names, so a change in a column that no helper reads is noticed
    // too.
    auto snapshot = [&] {
        QStringList out;
        QSqlQuery q =
            db::run(shop(), "select * from ventadir_comg where id_venta = ? order by id_linea", {saleId()});
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.record().fieldName(i) + "=" + q.value(i).toString();
            out << cells.join(",");
        }
        return out;
    };
    const QStringList before = snapshot();
    const double amount = total(saleId());
    TFrmSeparartiquets w(screen.get(), saleId());
    w.FormShow();
    const qlonglong other = w.newSale();
    // Mixes the kinds of move to be undone: two of three waters, the whole coffee line, one of 1.5
    // sandwiches, and then one water given back by hand. Cancel has only the remaining ones to
    // return.
    pass(w, 1, 2);
    pass(w, 2);
    pass(w, 3);
    giveBack(w, 1);
    ASSERT_FALSE(rows(other).isEmpty());
    w.BitBtnSalirClick();
    EXPECT_EQ(snapshot().join("\n").toStdString(), before.join("\n").toStdString());
    EXPECT_DOUBLE_EQ(total(saleId()), amount);
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = ?", {other}).toInt(), 0);
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where id_venta = ?", {other}).toInt(), 0);
    EXPECT_EQ(w.continuingSale, saleId());
    // The stock stayed sold throughout.
    EXPECT_DOUBLE_EQ(stockOf("00001"), 9);
}

TEST_F(SplitSale, TheScreenOffersNoSplitWithoutLinesOrAfterAPrintedTicketWithoutThePrivilege) {
    open();
    screen->JvTransparentButton1Click(); // no lines: nothing opens
    EXPECT_EQ(dialogs_->seen.size(), 0);
    addLine("00001", 1);
    screen->recuperarVenta(saleId());
    shopExec("update ventadirecta set imppretiquet = 'S' where id_venta = ?", {saleId()});
    // With the ticket printed, a missing right is enough to refuse the split. The single row
    // counted below shows that no new sale was created before the refusal.
    shopExec("update camareros set modtraspreticket = 'N' where id_camarero = 3");
    screen->JvTransparentButton1Click();
    EXPECT_TRUE(dialogs_->saw("Ya se ha impreso el ticket")) << dialogs_->texts().join("\n").toStdString();
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta").toInt(), 1);
}

TEST_F(SplitSale, TheSplitWindowAt1024x768) {
    open();
    const int water = addLine("00001", 3, 10);
    addLine("00002", 2);
    addLine("00003", 1, 0, " * Sin sal", 2);
    TFrmSeparartiquets w(screen.get(), saleId());
    w.resize(1024, 768);
    w.show();
    // Lets the window lay itself out and paint at the given size before lines are moved.
    QCoreApplication::processEvents();
    pass(w, water);
    pass(w, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.QLineasOri->recordCount(), 2);
    EXPECT_EQ(w.QLineas2->recordCount(), 2);
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    // The picture goes into a folder beside the test program. Qt does not create folders when it
    // saves, so this one is made first.
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath("split-sale.png")));
    w.BitBtnSalirClick();
}

// Another waiter works on the same table while the split window is open: cancelling
// takes back only the units this window moved.
TEST_F(SplitSale, CancelTakesBackOnlyWhatItMovedAndKeepsWhatAnotherWaiterDid) {
    // Named with the same databases as the fixture, so what it writes is what the split window
    // finds there.
    SecondWorkstation waiter2(shopName_, commonName_);
    open();
    const int water = addLine("00001", 3, 0, {}, 1, 3, 0); // 3 waters, sent to the kitchen
    const int coffee = addLine("00002", 1, 0, {}, 1, 1, 0);
    TFrmSeparartiquets w(screen.get(), saleId());
    w.FormShow();
    const qlonglong other = w.newSale();
    pass(w, water);
    pass(w, coffee);
    // Meanwhile: a sandwich added to the sale, the kitchen serves everything it was sent.
    waiter2.exec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, complementog, cantidad, "
        "precio, pvptiquet, avgiva, impuesto2, descuento) values (?, 9, '00003', 'Bocadillo de jamón', "
        "1, 4, 4.4, 10, 0, 0)",
        {saleId()});
    // Serves what was sent in both sales, so the moved units come back with a newer state than
    // they left with. Putting back a copy taken when the window opened would undo this.
    waiter2.exec("update ventadir_comg set servido_cocina = cocina where id_venta in (?, ?)",
                 {saleId(), other});
    w.BitBtnSalirClick();
    const QList<Row> back = rows(saleId());
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].articulo, "00001");
    // 2 waters had stayed and 1 comes back; sent and served add up the same way to 3.
    EXPECT_DOUBLE_EQ(back[0].cantidad, 3);
    EXPECT_DOUBLE_EQ(back[0].cocina, 3);
    EXPECT_DOUBLE_EQ(back[0].servido, 3); // served stays served
    EXPECT_EQ(back[1].articulo, "00002");
    // The coffee had moved whole, and its old number is still free in the source, so it gets it
    // back.
    EXPECT_EQ(back[1].linea, coffee);
    EXPECT_DOUBLE_EQ(back[1].servido, 1);
    EXPECT_EQ(back[2].articulo, "00003"); // the other waiter's dish is still there
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = ?", {other}).toInt(), 0);
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join("\n").toStdString();
}

TEST_F(SplitSale, TwoSplitWindowsOnOneSaleNeverMakeAUnitTwice) {
    open();
    const int water = addLine("00001", 3);
    // Counts the waters over all sales, so a unit made twice or lost shows wherever it is.
    auto waters = [&] {
        return shopScalar("select sum(cantidad) from ventadir_comg where id_complementog = '00001'")
            .toDouble();
    };
    TFrmSeparartiquets a(screen.get(), saleId());
    a.FormShow();
    TFrmSeparartiquets b(screen.get(), saleId()); // the same sale split at another workstation
    b.FormShow();
    pass(a, water);
    // This window filled its list while the sale still held 3 waters, but one has gone to the
    // first window since. The move has to start from the stored quantity: 3 - 1 - 1 leaves 1.
    pass(b, water);
    a.BitBtnSalirClick();
    // The first window gives back its one water: 2 in the source and 1 in the second window's new
    // sale.
    EXPECT_DOUBLE_EQ(waters(), 3);
    EXPECT_EQ(rows(b.newSale()).size(), 1);
    b.BitBtn1Click();
    EXPECT_DOUBLE_EQ(waters(), 3);
    // Accepting changes no quantity; the sale keeps 2 and the new one its 1.
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 2);
    EXPECT_DOUBLE_EQ(rows(b.newSale())[0].cantidad, 1);
}

TEST_F(SplitSale, CancelLeavesTheNewSaleWhenAnotherWaiterRangAnOrderOnIt) {
    SecondWorkstation waiter2(shopName_, commonName_);
    open();
    const int water = addLine("00001", 2);
    const auto split = splitWindow();
    TFrmSeparartiquets& w = *split;
    const qlonglong other = w.newSale();
    pass(w, water);
    // The order goes straight into the new sale, so this window has not moved it and must not
    // treat it as its own.
    waiter2.exec("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
                 "impuesto2, descuento) values (?, 5, '00002', 1, 1.2, 10, 0, 0)",
                 {other});
    w.BitBtnSalirClick();
    // The moved water is back with the other one. The coffee stays where it was rung, so the new
    // sale cannot be removed and remains open.
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 2);
    const QList<Row> kept = rows(other);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].articulo, "00002");
    EXPECT_EQ(saleField(other, "cerrada"), "N");
}

// A sale ticketed at another workstation while the window is open gives and takes no unit.
TEST_F(SplitSale, NoUnitMovesOutOfOrIntoASaleClosedElsewhere) {
    SecondWorkstation waiter2(shopName_, commonName_);
    // First the source is closed, then the new sale. A move changes both, so either one being
    // closed must stop it in both directions.
    for (const bool closeSource : {true, false}) {
        open();
        const int water = addLine("00001", 3);
        auto split = std::make_unique<TFrmSeparartiquets>(screen.get(), saleId());
        TFrmSeparartiquets& w = *split;
        w.FormShow();
        const qlonglong other = w.newSale();
        pass(w, water);
        const qlonglong closed = closeSource ? saleId() : other;
        // Done after one water was moved, so both sales hold units when one of them closes: 2 in
        // the source and 1 in the new sale.
        waiter2.exec("update ventadirecta set cerrada = 'S', id_tiquet = 40 where id_venta = ?", {closed});
        dialogs_->seen.clear();
        pass(w, water);
        giveBack(w, 1);
        EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 2) << closeSource;
        EXPECT_DOUBLE_EQ(rows(other)[0].cantidad, 1) << closeSource;
        EXPECT_TRUE(dialogs_->saw(QString("La venta %1 ya no está abierta").arg(closed)))
            << dialogs_->texts().join("\n").toStdString();
        // Cancelling cannot take back from a ticketed bill either: nothing moves, the window stays.
        dialogs_->seen.clear();
        w.BitBtnSalirClick();
        EXPECT_TRUE(dialogs_->saw("ya no está abierta")) << closeSource;
        // 0 means that the window has not ended with a sale to go on with; the failed cancel must
        // not name one.
        EXPECT_EQ(w.continuingSale, 0) << closeSource;
        EXPECT_DOUBLE_EQ(rows(other)[0].cantidad, 1) << closeSource;
        // Accepting does not open again a ticketed sale.
        w.BitBtn1Click();
        EXPECT_EQ(saleField(closed, "cerrada"), "S") << closeSource;
        // The screen has to go on with whichever of the two sales is still open.
        EXPECT_EQ(w.continuingSale, closeSource ? other : saleId()) << closeSource;
        // The window was given a pointer to the screen, so it is destroyed first.
        split.reset();
        screen.reset();
        shopExec("delete from ventadir_comg");
        shopExec("delete from ventadirecta");
    }
}

TEST_F(SplitSale, CancelSaysWhatAnotherWorkstationTookFromTheNewBillMeanwhile) {
    SecondWorkstation waiter2(shopName_, commonName_);
    open();
    const int water = addLine("00001", 3);
    const auto split = splitWindow();
    TFrmSeparartiquets& w = *split;
    const qlonglong other = w.newSale();
    // Leaves 1 water in the source and puts 2 in the new sale.
    pass(w, water, 2);
    // One of the two waters moved on from the new bill at the other workstation.
    waiter2.exec("update ventadir_comg set cantidad = 1 where id_venta = ?", {other});
    // The window moved 2 but finds only 1 to take back. It returns that one, names the other in
    // the message, and does not make up the missing unit in the source.
    w.BitBtnSalirClick();
    EXPECT_TRUE(dialogs_->saw("No se ha podido devolver lo que otro puesto ya se llevó: 1 x 00001"))
        << dialogs_->texts().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(rows(saleId())[0].cantidad, 2);
    // Nothing is left in the new sale after that, so it is removed and the screen goes on with the
    // source, although not all came back.
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta where id_venta = ?", {other}).toInt(), 0);
    EXPECT_EQ(w.continuingSale, saleId());
}
