/*
 * Runs stock counts and transfers between warehouses through the stockdocs functions on a test
 * database, then reads stock rows, document lines and headers back with SQL. The counts work under
 * a header numbered 1 for warehouse 01 and the transfers under one numbered 1 from 01 to 02, both
 * inserted during SetUp. The expected figures start from stocks in warehouse 01 of 10 for article
 * 00001 and 7 for article 00002, so changing those in the base fixture breaks the sums here.
 */
#include "core/stockdocuments.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "tests/stock/countsfixture.h"

#include <QSqlQuery>
#include <QThread>
#include <atomic>

namespace {

stockdocs::Article articleOf(const QString& id, const QString& name, const QString& family = "0001") {
    stockdocs::Article a;
    a.id = id;
    a.name = name;
    a.family = family;
    return a;
}

} // namespace

class StockCounts : public StockMovesTest {
  protected:
    void SetUp() override {
        StockMovesTest::SetUp();
        shopExec("insert into inventario (id_inventario, id_almacen, fecha_inventario) values ('1', '01', "
                 "curdate())");
    }
    // Each call returns a handle to the same connection, which lets the rollback test open a
    // transaction through one db() and have recordCount take part in it through another.
    QSqlDatabase db() { return ModHotel->zeltahotel(); }
    // The column name goes into the SQL text because a placeholder can only stand for a value. The
    // lookup is fixed to count 1.
    double lineField(const QString& id, const char* field) {
        return shopScalar(QString("select %1 from inventario_complementg where id_inventario = '1' and "
                                  "id_complementog = ?")
                              .arg(field),
                          {id})
            .toDouble();
    }
};

TEST_F(StockCounts, ACountSetsTheStockAndAFurtherCountOfTheArticleAddsToTheLine) {
    const auto first = stockdocs::countArticle(db(), "1", "01", articleOf("00001", "Agua mineral"), 5);
    EXPECT_TRUE(first.newLine);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 5);
    EXPECT_DOUBLE_EQ(lineField("00001", "cantidad_anterior"), 7 + 3); // the stock found: 10
    // A further count adds to the line, 5 + 2 = 7, and the stock follows the total. The quantity
    // found stays at the 10 of the first count, the stock from before any of it was counted.
    const auto more = stockdocs::countArticle(db(), "1", "01", articleOf("00001", "Agua mineral"), 2);
    EXPECT_FALSE(more.newLine);
    EXPECT_DOUBLE_EQ(more.cantidad, 7);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 7);
    EXPECT_DOUBLE_EQ(lineField("00001", "cantidad"), 7);
    EXPECT_DOUBLE_EQ(lineField("00001", "cantidad_anterior"), 10);
    EXPECT_EQ(shopScalar("select count(*) from inventario_complementg").toInt(), 1);
    // The article is stamped as changed for the online shop.
    EXPECT_GT(shopScalar("select date_mod from complementog where id_complementog = '00001'").toDateTime(),
              QDateTime(QDate(2001, 1, 2), QTime()));
}

// Undoing gives back the difference between the stock found and the quantity counted: 4 + (7 - 5)
// = 6. Writing the old 7 back would lose the sale.
TEST_F(StockCounts, UndoingACountKeepsTheSalesRungUpSinceTheCount) {
    stockdocs::countArticle(db(), "1", "01", articleOf("00002", "Café en grano"), 5); // 7 found, 5 counted
    sell("00002", 1);                                                                 // 4 left
    stockdocs::removeCountLine(db(), "1", "01", "00002", 0);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 6); // 7 before the count, less the sale
    EXPECT_EQ(shopScalar("select count(*) from inventario_complementg").toInt(), 0);

    // The whole count undone the same way, and its header gone.
    stockdocs::countArticle(db(), "1", "01", articleOf("00001", "Agua mineral"), 4);
    stockdocs::countArticle(db(), "1", "01", articleOf("00002", "Café en grano"), 9);
    sell("00001", 2);
    // Each line is undone by its own difference. Article 00001 was found at 10, counted as 4 and
    // sold down to 2, so it gets 2 + (10 - 4) = 8. Article 00002 was found at 6 and counted as 9,
    // so it gets 9 + (6 - 9) = 6.
    stockdocs::removeCount(db(), "1");
    EXPECT_DOUBLE_EQ(stockOf("00001"), 8);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 6);
    EXPECT_EQ(shopScalar("select count(*) from inventario").toInt(), 0);
}

TEST_F(StockCounts, AnArticleWithoutAStockRowGetsOneWithTheCountedQuantity) {
    ASSERT_FALSE(hasRow("00003", "01"));
    stockdocs::countArticle(db(), "1", "01", articleOf("00003", "Bocadillo", "0002"), 12);
    EXPECT_DOUBLE_EQ(stockOf("00003"), 12);
    EXPECT_DOUBLE_EQ(lineField("00003", "cantidad_anterior"), 0);
    EXPECT_EQ(
        shopScalar("select complementog from almacen_complementg where id_complementog = '00003'").toString(),
        "Bocadillo");
}

TEST_F(StockCounts, AStockSetByHandIsACountOfItsOwnWithOneLine) {
    const QString id = stockdocs::recordCount(db(), "01", articleOf("00001", "Agua mineral"), 4, "Ficha");
    // The new number is padded with zeros to twelve digits, although the count before it is a
    // plain 1.
    EXPECT_EQ(id, "000000000002"); // after the fixture's count "1"
    EXPECT_DOUBLE_EQ(stockOf("00001"), 4);
    EXPECT_EQ(shopScalar("select concat(id_almacen, '|', observaciones, '|', fecha_inventario = curdate()) "
                         "from inventario where id_inventario = ?",
                         {id})
                  .toString(),
              "01|Ficha|1");
    EXPECT_EQ(shopScalar("select concat(cantidad, '|', cantidad_anterior) from inventario_complementg where "
                         "id_inventario = ?",
                         {id})
                  .toString(),
              "4|10");

    // Inside a caller's transaction that is rolled back, nothing of it stays.
    {
        // Nothing commits this transaction, so leaving the block rolls it back. Header, line and
        // the stock of 9 go together, which holds only while recordCount does not commit the
        // caller's transaction.
        SqlTransaction tx(db());
        stockdocs::recordCount(db(), "01", articleOf("00001", "Agua mineral"), 9);
    }
    EXPECT_DOUBLE_EQ(stockOf("00001"), 4);
    EXPECT_EQ(shopScalar("select count(*) from inventario").toInt(), 2);
}

// The threads may interleave in any order, so the test checks a relation that holds for all of
// them. With all 40 sales after the count, 10 is found and 60 remains; with all 40 before it, -30
// is found and 100 remains.
TEST_F(StockCounts, CountingAndSellingTheSameArticleAtOnceEndsWithTheRightStock) {
    // Another workstation sells one at a time on its own connection while the count goes on here.
    std::atomic<bool> go{false};
    std::atomic<int> sold{0};
    const db::ConnectionSettings other = db::settingsOf(db());
    QThread* seller = QThread::create([&] {
        // Qt allows a connection to be used only from the thread that created it, so the seller
        // builds its own from settings read beforehand in the main thread.
        QSqlDatabase c = db::configure("seller", other);
        db::open(c);
        while (!go)
            QThread::yieldCurrentThread();
        for (int i = 0; i < 40; ++i) {
            db::run(
                c,
                "update almacen_complementg set cantidad = cantidad - 1 where id_complementog = '00001' and "
                "id_almacen = '01'");
            ++sold;
        }
        c.close();
    });
    seller->start();
    go = true;
    const auto c = stockdocs::countArticle(db(), "1", "01", articleOf("00001", "Agua mineral"), 100);
    // Waiting first makes sure the sales are finished before the stock is read and before the
    // locals captured by reference go away. It also ends the seller's use of its connection, as
    // removeDatabase requires, and a QThread must not be deleted while it runs.
    seller->wait();
    delete seller;
    QSqlDatabase::removeDatabase("seller");
    // Whatever sold before the count is in what it found; what sold after it is taken from what it set.
    const double found = c.cantidadAnterior;
    // The stock opened at 10 and each sale takes 1, so a found stock of -5 means that 15 sales
    // came first; the other 25 then leave 75.
    const int soldBefore = int(10 - found);
    EXPECT_DOUBLE_EQ(stockOf("00001"), 100 - (40 - soldBefore));
}

class StockTransfers : public StockMovesTest {
  protected:
    void SetUp() override {
        StockMovesTest::SetUp();
        transfer("1", "01", "02");
    }
    void transfer(const QString& id, const QString& from, const QString& to) {
        shopExec("insert into traspasos (id_empresa, id_centro, id_traspaso, fecha, id_almacen_proveedor, "
                 "id_almacen_destino) values (?, ?, ?, curdate(), ?, ?)",
                 {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), id, from, to});
    }
    QSqlDatabase db() { return ModHotel->zeltahotel(); }
    QString tramitado(const QString& id, const QString& article) {
        return shopScalar("select tramitado from traspasos_complementog where id_traspaso = ? and "
                          "id_complementog = ?",
                          {id, article})
            .toString();
    }
};

TEST_F(StockTransfers, ALineMovesSourceAndDestinationAndANewDestinationRowTakesTheSourcesMinimumAndCosts) {
    stockdocs::addTransferLine(db(), "1", articleOf("00001", "Agua mineral"), 4);
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 6);
    EXPECT_DOUBLE_EQ(stockOf("00001", "02"), 4);
    EXPECT_EQ(tramitado("1", "00001"), "S");
    QSqlQuery q =
        db::run(db(), "select stock_minimo, precio_ponderado, precio_ultima, complementog, nom_almacen from "
                      "almacen_complementg where id_complementog = '00001' and id_almacen = '02'");
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 3);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 5.5);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 5.5);
    EXPECT_EQ(q.value(3).toString(), "Agua mineral");
    EXPECT_EQ(q.value(4).toString(), "Bar");

    transfer("2", "01", "02");
    stockdocs::addTransferLine(db(), "2", articleOf("00001", "Agua mineral"), 4);
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 2);
    EXPECT_DOUBLE_EQ(stockOf("00001", "02"), 8);
    // Only the 4 of the first transfer move back, and the second one stands: 2 + 4 = 6 at the
    // source and 8 - 4 = 4 in the bar.
    stockdocs::removeTransferLine(db(), "1", "00001", 0);
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 6);
    EXPECT_DOUBLE_EQ(stockOf("00001", "02"), 4);

    // Source and destination the same: the row ends as it was.
    transfer("3", "01", "01");
    // Both changes hit the same row, 7 - 3 + 3 = 7, so the second must build on the first and not
    // on a quantity read before either.
    stockdocs::addTransferLine(db(), "3", articleOf("00002", "Café en grano"), 3);
    EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 7);
}

// The line outlives the failed movement: it stays stored without the S mark, and carryOut picks it
// up later. The two stock changes stand or fall together, so the source keeps 7 and the bar 1
// until the retry gives 7 - 5 = 2 and 1 + 5 = 6.
TEST_F(StockTransfers, ALineWhoseDestinationFailsLeavesBothWarehousesAndIsCarriedOutOnceLater) {
    // The destination's write is refused: a trigger of the test stands for a failing server.
    shopExec(
        "create trigger refuse_bar before update on almacen_complementg for each row begin "
        "if new.id_almacen = '02' then signal sqlstate '45000' set message_text = 'refused'; end if; end");
    // The bar needs a row already, because the trigger fires on updates and not on inserts.
    stock("00002", 0, 1, "02");
    EXPECT_THROW(stockdocs::addTransferLine(db(), "1", articleOf("00002", "Café en grano"), 5), DbError);
    EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 7);
    EXPECT_DOUBLE_EQ(stockOf("00002", "02"), 1);
    EXPECT_NE(tramitado("1", "00002"), "S");

    shopExec("drop trigger refuse_bar");
    EXPECT_EQ(stockdocs::carryOut(db(), "1"), 1);
    EXPECT_EQ(stockdocs::carryOut(db(), "1"), 0); // never twice
    EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 2);
    EXPECT_DOUBLE_EQ(stockOf("00002", "02"), 6);
}

TEST_F(StockTransfers, UndoingALineNotCarriedOutMovesNothing) {
    // The line marked N is inserted directly, since addTransferLine would carry it out. Undoing it
    // must not add its 3 to the source, which would reach 13, nor create a row for the bar.
    shopExec(
        "insert into traspasos_complementog (id_traspaso, id_complementog, cantidad, tramitado, variacion) "
        "values ('1', '00001', 3, 'N', 0)");
    stockdocs::removeTransferLine(db(), "1", "00001", 0);
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 10);
    EXPECT_FALSE(hasRow("00001", "02"));
    EXPECT_EQ(shopScalar("select count(*) from traspasos_complementog").toInt(), 0);

    stockdocs::addTransferLine(db(), "1", articleOf("00001", "Agua mineral"), 2);
    stockdocs::addTransferLine(db(), "1", articleOf("00002", "Café en grano"), 1);
    stockdocs::removeTransfer(db(), "1");
    EXPECT_DOUBLE_EQ(stockOf("00001", "01"), 10);
    EXPECT_DOUBLE_EQ(stockOf("00001", "02"), 0);
    EXPECT_DOUBLE_EQ(stockOf("00002", "01"), 7);
    EXPECT_EQ(shopScalar("select count(*) from traspasos").toInt(), 0);
}
