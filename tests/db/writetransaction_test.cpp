#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "tests/support/dbfixture.h"
#include "tests/support/secondworkstation.h"

// The one way writes that belong together are run: a deadlock or a lock wait
// time-out runs the whole transaction again, where it began it.
class WriteTransactions : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec("create table pieces (id int not null primary key, n int not null)");
        shopExec("insert into pieces values (1, 0), (2, 0)");
    }
    QSqlDatabase db() const { return ModHotel->zeltahotel(); }
    int n(int id) const { return shopScalar("select n from pieces where id = ?", {id}).toInt(); }
    bool open() const {
        return SqlTransaction::active(db()) || db::scalar(db(), "select @@in_transaction").toInt() != 0;
    }
};

TEST_F(WriteTransactions, ADeadlockBetweenTwoWorkstationsIsRunAgainAndBothWritesAreKept) {
    SecondWorkstation other(shopName_, commonName_);
    int tries = 0;
    db::writeTransaction(db(), [&] {
        SqlTransaction transaction(db());
        db::run(db(), "update pieces set n = n + 1 where id = 1");
        if (tries++ == 0) {
            // The other workstation takes the second row and waits for the first...
            other.start([](QSqlDatabase d) {
                db::writeTransaction(d, [&] {
                    SqlTransaction theirs(d);
                    db::run(d, "update pieces set n = n + 10 where id = 2");
                    db::run(d, "update pieces set n = n + 10 where id = 1");
                    theirs.commit();
                });
            });
            ASSERT_TRUE(other.waitUntilWaitingForLock());
        }
        // ...and this one asks for the second: the server ends one of the two.
        db::run(db(), "update pieces set n = n + 1 where id = 2");
        transaction.commit();
    });
    ASSERT_TRUE(other.finish()) << other.error().toStdString();
    EXPECT_EQ(n(1), 11);
    EXPECT_EQ(n(2), 11);
    EXPECT_FALSE(open());
}

TEST_F(WriteTransactions, OnlyTheTransactionThatBeganItRunsAgainAndNeverAfterItsCommit) {
    const DbError deadlock("Deadlock found when trying to get lock", {}, 1213);
    const DbError timeout("Lock wait timeout exceeded", {}, 1205);
    const DbError duplicate("Duplicate entry", {}, 1062);
    struct Case {
        const char* what;
        const DbError* error;
        bool afterCommit;
        int outerRuns;   // how often the caller's body ran
        bool failed;     // the error reached the caller
        int rowsWritten; // rows the caller's own insert left
    } cases[] = {
        {"a deadlock inside the caller's transaction", &deadlock, false, 2, false, 1},
        {"a lock wait inside the caller's transaction", &timeout, false, 2, false, 1},
        {"another refusal", &duplicate, false, 1, true, 0},
        {"a deadlock after the commit", &deadlock, true, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shopExec("delete from pieces where id > 2");
        int outerRuns = 0, innerRuns = 0;
        bool failed = false;
        try {
            db::writeTransaction(db(), [&] {
                ++outerRuns;
                SqlTransaction transaction(db());
                db::run(db(), "insert into pieces values (3, 0)");
                // A service's own writeTransaction inside the caller's: it lets the error go up.
                db::writeTransaction(db(), [&] {
                    SqlTransaction inner(db());
                    if (innerRuns++ == 0 && !c.afterCommit) throw *c.error;
                    inner.commit();
                });
                transaction.commit();
                if (outerRuns == 1 && c.afterCommit) throw *c.error;
            });
        } catch (const DbError&) {
            failed = true;
        }
        EXPECT_EQ(outerRuns, c.outerRuns);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(shopScalar("select count(*) from pieces where id = 3").toInt(), c.rowsWritten);
        EXPECT_FALSE(open());
    }
}

TEST_F(WriteTransactions, ARefusedSaveEndsTheTransactionItsRuleBeganAndLaterWritesAreKept) {
    Dataset pieces("pieces", TModHotel::connectionName);
    pieces.setSql("select * from pieces order by id");
    std::unique_ptr<SqlTransaction> held; // a window's rule keeps the rows that follow the save together
    pieces.beforePost = [&](Dataset& d) {
        held = std::make_unique<SqlTransaction>(d.database());
        db::run(d.database(), "update pieces set n = n + 1 where id = 2");
        if (d.integer("n") < 0) throw Abort();
        if (d.integer("n") > 100) db::run(d.database(), "insert into pieces values (1, 0)"); // refused: taken
    };
    pieces.afterPost = [&](Dataset&) {
        held->commit();
        held.reset();
    };
    pieces.open();
    for (int n : {-1, 101}) {
        SCOPED_TRACE(n);
        pieces.edit();
        pieces.setValue("n", n);
        if (n < 0)
            EXPECT_FALSE(pieces.tryPost());
        else
            EXPECT_THROW(pieces.post(), DbError);
        pieces.cancel();
        EXPECT_FALSE(open());
        // Another window's write on the shared connection is its own, and stays.
        db::run(db(), "update pieces set n = n + 5 where id = 1");
        held.reset(); // the window closes
    }
    EXPECT_EQ(n(1), 10);
    EXPECT_EQ(n(2), 0);
    // The next save of the same window goes through.
    pieces.edit();
    pieces.setValue("n", 20);
    pieces.post();
    EXPECT_EQ(n(1), 20);
    EXPECT_EQ(n(2), 1);
}
