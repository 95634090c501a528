/*
 * Runs stock movements and pack costs against a test database and checks the rows they leave.
 * restastock lowers the stock of an article and, through the pack table, of its components at
 * deeper levels; restaurastock puts the same quantities back. updatepreciocomprapack goes the
 * other way, from a component up to the packs that contain it. A call counts as one unit: a ring
 * of packs or a refused statement leaves nothing changed, and a transaction the caller has open
 * decides over the result.
 */
#include "core/unitfunciones_stock.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "tests/support/dbfixture.h"

#include <QLocale>
#include <QSqlQuery>

// The base SetUp comes first, then the module connections, then the rows. The helpers use the shop
// connection while the transaction tests work on the one in ModHotel, so what the helpers read
// there is committed data.
class StockService : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal'), "
            "('001', '02', 'Terraza')");
        shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg) values ('0001', 'Bebidas')");
        for (const char* id : {"PACK", "PACK2", "A", "B", "C", "D"})
            article(id, 0);
        // An old stamp, so a new one shows.
        shopExec("update complementog set date_mod = '2001-01-01 00:00:00'");
    }

    // The articles share one company, centre and type, the same fixed values stock() uses, so a
    // stock row and its article belong together.
    void article(const QString& id, double cost) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio_compra) values ('001', '01', '0001', ?, ?, ?)",
            {id, "Artículo " + id, cost});
    }
    // A row stands for one article in one variation and one warehouse; variation 0 is used for
    // articles without any.
    void stock(const QString& id, int variation, double quantity, const QString& warehouse = "01") {
        shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                 "id_complementog, cantidad, variacion) values ('01', '001', ?, '0001', ?, ?, ?)",
                 {warehouse, id, quantity, variation});
    }
    // The quantity is what one unit of the pack contains.
    void component(const QString& pack, const QString& part, double quantity) {
        shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values (?, ?, ?)",
                 {pack, part, quantity});
    }
    // The stock of the row, or NaN when there is no row.
    double quantity(const QString& id, int variation = 0, const QString& warehouse = "01") {
        // NaN equals nothing, so a comparison with a missing row fails instead of passing as a
        // stock of 0.
        QVariant v = shopScalar("select cantidad from almacen_complementg where id_complementog = ? and "
                                "variacion = ? and id_almacen = ?",
                                {id, variation, warehouse});
        return v.isNull() ? std::nan("") : v.toDouble();
    }
    bool stamped(const QString& id) {
        return shopScalar(
                   "select date_mod > '2001-01-01 00:00:00' from complementog where id_complementog = ?",
                   {id})
            .toBool();
    }
    int stockRows() { return shopScalar("select count(*) from almacen_complementg").toInt(); }
};

TEST_F(StockService, APackTakesItsOwnRowAndItsComponentsDownEveryLevel) {
    // PACK = 3 x A + 1 x B + 2 x PACK2; PACK2 = 2 x C + 0.5 x D.
    component("PACK", "A", 3);
    component("PACK", "B", 1);
    component("PACK", "PACK2", 2);
    component("PACK2", "C", 2);
    component("PACK2", "D", 0.5);
    stock("PACK", 7, 10);
    for (const char* id : {"A", "B", "C", "D", "PACK2"})
        stock(id, 0, 100);
    stock("A", 0, 50, "02"); // another warehouse stays as it is

    // Two packs take 2 x 3 = 6 of A, 2 of B and 2 x 2 = 4 of PACK2. Those 4 in turn take 4 x 2 = 8
    // of C and 4 x 0.5 = 2 of D. Variation 7 applies to the pack's own row only; the components
    // move under variation 0.
    TFrmFunciones::restastock("PACK", 7, 2, "01");

    const std::pair<const char*, double> expected[] = {
        {"A", 94}, {"B", 98}, {"PACK2", 96}, {"C", 92}, {"D", 98}};
    EXPECT_DOUBLE_EQ(quantity("PACK", 7), 8);
    for (auto [id, left] : expected) {
        EXPECT_DOUBLE_EQ(quantity(id), left) << id;
        EXPECT_TRUE(stamped(id)) << id;
    }
    EXPECT_TRUE(stamped("PACK"));
    EXPECT_DOUBLE_EQ(quantity("A", 0, "02"), 50);

    // Putting back the same quantity gives every row its stock again.
    TFrmFunciones::restaurastock("PACK", 7, 2, "01");
    EXPECT_DOUBLE_EQ(quantity("PACK", 7), 10);
    for (const char* id : {"A", "B", "C", "D", "PACK2"})
        EXPECT_DOUBLE_EQ(quantity(id), 100) << id;
}

TEST_F(StockService, MovementsAreRelativeSignedAndKeepTheirDecimals) {
    stock("A", 0, 10);
    struct Case {
        const char* what;
        double take;
        double otherWorkstation; // moved meanwhile through another connection
        double left;
    };
    // The cases share one row and build on each other, so their order matters: 10 - 2 = 8, then 8
    // + 5 - 1 = 12, then 14, 15.5 and 15.25.
    const Case cases[] = {
        {"take 2", 2, 0, 8},
        {"another till's movement stays", 1, 5, 12},
        {"a negative quantity adds", -2, 0, 14},
        {"restaurastock of 1.5 is the same as -1.5", 0, 0, 15.5},
        {"a quarter with a comma locale", 0.25, 0, 15.25},
    };
    for (const Case& c : cases) {
        // Writing back a remembered stock would give 8 - 1 = 7 and lose the 5 of the other till;
        // only a relative update reaches 12.
        if (c.otherWorkstation != 0)
            shopExec("update almacen_complementg set cantidad = cantidad + ? where id_complementog = 'A'",
                     {c.otherWorkstation});
        // The text of the case chooses the call, so rewording it can change what is tested. These
        // two branches use fixed quantities and ignore take.
        if (QString(c.what).startsWith("restaurastock")) {
            TFrmFunciones::restaurastock("A", 0, 1.5, "01");
        } else if (QString(c.what).contains("comma")) {
            // In this locale 0.25 is written with a comma, which would break a number pasted into
            // SQL. The default is put back at once because it holds for the whole process.
            QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
            TFrmFunciones::restastock("A", 0, 0.25, "01");
            QLocale::setDefault(QLocale::c());
        } else {
            TFrmFunciones::restastock("A", 0, c.take, "01");
        }
        EXPECT_DOUBLE_EQ(quantity("A"), c.left) << c.what;
    }
    EXPECT_EQ(stockRows(), 1);
}

TEST_F(StockService, AMissingStockRowIsCreatedWithTheMovement) {
    shopExec("insert into variaciones (id, id_complementog, tipo, color, talla) values (4, 'B', 'T', 'Rojo', "
             "'XL')");
    // Neither article has a stock row yet, so the first movement creates it below zero: A starts
    // at -3.
    TFrmFunciones::restastock("A", 0, 3, "02");
    TFrmFunciones::restastock("B", 4, 1, "01");
    // The second call must find the row the first one made, giving one row at -2 and not two at
    // -1.
    TFrmFunciones::restastock("B", 4, 1, "01");

    QSqlQuery q = db::run(shop(), "select id_empresa, id_centro, id_almacen, id_tipo_comg, complementog, "
                                  "nom_almacen, cantidad, desc_variacion from almacen_complementg "
                                  "order by id_complementog");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "001");
    EXPECT_EQ(q.value(1).toString(), "01");
    EXPECT_EQ(q.value(2).toString(), "02");
    EXPECT_EQ(q.value(3).toString(), "0001");
    EXPECT_EQ(q.value(4).toString(), "Artículo A");
    EXPECT_EQ(q.value(5).toString(), "Terraza");
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), -3);
    // Without a variation there is no description; B's is put together from colour and size.
    EXPECT_TRUE(q.value(7).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), -2);
    EXPECT_EQ(q.value(7).toString(), "Rojo-XL");
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(stamped("A"));
    EXPECT_TRUE(stamped("B"));
}

TEST_F(StockService, APackThatContainsItselfMovesNothing) {
    struct Case {
        const char* what;
        QList<std::pair<const char*, const char*>> rows;
        QString message;
    };
    // The message shows the path to the repeated pack and leaves out the side branches A and B.
    const Case cases[] = {
        {"itself", {{"PACK", "PACK"}}, "PACK > PACK"},
        {"through another pack",
         {{"PACK", "A"}, {"PACK", "PACK2"}, {"PACK2", "B"}, {"PACK2", "PACK"}},
         "PACK > PACK2 > PACK"},
    };
    for (const Case& c : cases) {
        shopExec("delete from pack");
        shopExec("delete from almacen_complementg");
        for (auto [pack, part] : c.rows)
            component(pack, part, 1);
        // B gets no row here, so the count of 3 below also shows that none was created for it
        // before the ring was found.
        for (const char* id : {"PACK", "PACK2", "A"})
            stock(id, 0, 10);
        // The exception is caught by hand because its text is checked too.
        try {
            TFrmFunciones::restastock("PACK", 0, 1, "01");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TFrmFunciones::PackCycle& e) {
            EXPECT_TRUE(QString(e.what()).contains(c.message)) << c.what << ": " << e.what();
        }
        for (const char* id : {"PACK", "PACK2", "A"})
            EXPECT_DOUBLE_EQ(quantity(id), 10) << c.what << " " << id;
        EXPECT_EQ(stockRows(), 3) << c.what;
        EXPECT_FALSE(stamped("PACK")) << c.what;
    }
}

TEST_F(StockService, ARefusedStatementLeavesNothingOfTheCall) {
    component("PACK", "A", 1);
    component("PACK", "B", 1);
    for (const char* id : {"PACK", "A", "B"})
        stock(id, 0, 10);
    // The server refuses the movement of B, the last component.
    shopExec(
        "create trigger refuse_b before update on almacen_complementg for each row "
        "if new.id_complementog = 'B' then signal sqlstate '45000' set message_text = 'B is locked'; end if");
    // By the time B is refused, PACK and A have been lowered to 9; they must come back to 10, and
    // the date stamp with them.
    EXPECT_THROW(TFrmFunciones::restastock("PACK", 0, 1, "01"), DbError);
    for (const char* id : {"PACK", "A", "B"})
        EXPECT_DOUBLE_EQ(quantity(id), 10) << id;
    EXPECT_FALSE(stamped("PACK"));
}

TEST_F(StockService, TheCallersTransactionHoldsTheMovement) {
    stock("A", 0, 10);
    {
        // A larger write of the program's own that gives up: the movement goes with it.
        SqlTransaction outer(ModHotel->zeltahotel());
        // The call must neither commit nor end the outer transaction, which is rolled back when
        // outer leaves its block without a commit.
        TFrmFunciones::restastock("A", 0, 4, "01");
        EXPECT_TRUE(SqlTransaction::active(ModHotel->zeltahotel()));
    }
    EXPECT_DOUBLE_EQ(quantity("A"), 10);

    // A transaction started by other code is joined, not committed under it.
    db::run(ModHotel->zeltahotel(), "START TRANSACTION");
    // This transaction was opened by plain SQL. A second START TRANSACTION would commit it
    // implicitly, and a commit of the call's own would leave the ROLLBACK nothing to undo.
    TFrmFunciones::restastock("A", 0, 4, "01");
    db::run(ModHotel->zeltahotel(), "ROLLBACK");
    EXPECT_DOUBLE_EQ(quantity("A"), 10);

    {
        SqlTransaction outer(ModHotel->zeltahotel());
        TFrmFunciones::restastock("A", 0, 4, "01");
        outer.commit();
    }
    // Only the committed movement counts: 10 - 4 = 6.
    EXPECT_DOUBLE_EQ(quantity("A"), 6);
}

TEST_F(StockService, APacksCostFollowsItsComponentsUpEveryLevel) {
    // A is in PACK and PACK2; PACK2 is inside PACK too; C is only in PACK2.
    shopExec("update complementog set precio_compra = 2 where id_complementog = 'A'");
    shopExec("update complementog set precio_compra = 5 where id_complementog = 'C'");
    component("PACK2", "A", 3);    // 6
    component("PACK2", "C", 1);    // + 5 = 11
    component("PACK", "A", 1);     // 2
    component("PACK", "PACK2", 2); // + 22 = 24
    // PACK holds A directly and through PACK2, so PACK2 has to be worked out first. Taken too
    // early, its cost would still be 0 and PACK would end at 2 instead of 24.
    TFrmFunciones::updatepreciocomprapack("A");
    auto cost = [this](const char* id) {
        return shopScalar("select precio_compra from complementog where id_complementog = ?", {id})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(cost("PACK2"), 11);
    EXPECT_DOUBLE_EQ(cost("PACK"), 24);

    // A ring of packs above the article is refused and no cost changes.
    component("PACK2", "PACK", 1);
    shopExec("update complementog set precio_compra = 4 where id_complementog = 'A'");
    // Without the refusal PACK2 would rise to 3 x 4 + 5 = 17, so the old 11 shows that nothing was
    // written before the ring was noticed.
    EXPECT_THROW(TFrmFunciones::updatepreciocomprapack("A"), TFrmFunciones::PackCycle);
    EXPECT_DOUBLE_EQ(cost("PACK2"), 11);
    EXPECT_DOUBLE_EQ(cost("PACK"), 24);
}
