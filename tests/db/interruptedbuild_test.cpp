#include "db/dberror.h"
#include "db/schemainstaller.h"
#include "tests/support/dbfixture.h"
#include "tests/support/schemasignature.h"

#include <QDir>
#include <QSet>
#include <QSqlQuery>

// Every test here has the fixture's pair, built without a stop, to compare with.
class InterruptedBuild : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        server_ = db::configure("interrupted-build", TestServer::settings());
        db::open(server_);
        shop2_ = shopName_ + "_b";
        common2_ = commonName_ + "_b";
        drop_ = std::make_unique<DropDatabases>(DropDatabases{server_, {shop2_, common2_}});
    }
    void TearDown() override {
        schema::setBuildHook({});
        drop_.reset();
        server_.close();
        server_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("interrupted-build");
        DbTest::TearDown();
    }
    // A start of the program on the second pair, as a workstation runs it.
    schema::Result start(bool createNew = true) {
        return schema::ensureDatabases(TestServer::settings(), shop2_, common2_, false, createNew);
    }
    void expectLikeTheReference() {
        EXPECT_EQ(schemaSignature(server_, shop2_).toStdString(),
                  schemaSignature(server_, shopName_).toStdString());
        EXPECT_EQ(schemaSignature(server_, common2_).toStdString(),
                  schemaSignature(server_, commonName_).toStdString());
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return db::scalar(server_, sql, params);
    }
    void exec(const QString& sql) { db::run(server_, sql); }

    QSqlDatabase server_;
    QString shop2_, common2_;
    std::unique_ptr<DropDatabases> drop_;
};

namespace {
// What a stopped process leaves: nothing after the step runs; the server drops what
// its connection had not committed.
struct Stopped {};
} // namespace

// Each start stops at the first step where no start stopped before, so every statement
// of the first build is in turn the last one before a stop; the starts that follow
// finish it, and the pair ends as one built without a stop.
TEST_F(InterruptedBuild, AFirstBuildStoppedAtEveryStepInTurnIsFinishedByTheStartsThatFollow) {
    QSet<QString> stoppedAt;
    QString last;
    schema::setBuildHook([&](const QString& step) {
        if (stoppedAt.contains(step)) return;
        stoppedAt.insert(step);
        last = step;
        throw Stopped{};
    });
    bool finished = false;
    for (int run = 0; run < 1000 && !finished; ++run) {
        try {
            start();
            finished = true;
        } catch (const Stopped&) {
        } catch (const DbError& e) {
            FAIL() << "the start after a stop at " << last.toStdString()
                   << " failed: " << e.message().toStdString();
        }
    }
    schema::setBuildHook({});
    ASSERT_TRUE(finished);
    EXPECT_GT(stoppedAt.size(), 150);
    // Stops fell in the tables, the seed rows (between a row's record and the row too), each migration and
    // the marks.
    for (const char* step : {"common/create", "common/made", "common/common.sql#3",
                             "common/common-seed.sql#1 recorded", "shop/shop.sql#40", "shop/shop-seed.sql#2",
                             "shop/shop-seed.sql#2 recorded", "shop/016a-staff-privilege-key.sql#3",
                             "shop/028a-z-report-lines.sql recorded", "common/complete", "shop/complete"})
        EXPECT_TRUE(stoppedAt.contains(step)) << step;
    expectLikeTheReference();
    // A start after the build is complete has nothing left to do.
    schema::setBuildHook([](const QString& step) { ADD_FAILURE() << "ran " << step.toStdString(); });
    auto again = start(false);
    EXPECT_TRUE(again.migrationsApplied.isEmpty());
}

// A build that the server stops (a full disk, a refused statement) is finished by a start
// that does not create databases: both are there.
TEST_F(InterruptedBuild, ABuildThatFailedHalfWayIsFinishedByTheNextStart) {
    schema::setBuildHook([](const QString& step) {
        if (step == "shop/shop.sql#30") throw DbError("The table 'x' is full", {}, 1114);
    });
    EXPECT_THROW(start(), DbError);
    schema::setBuildHook({});
    EXPECT_LT(
        scalar("select count(*) from information_schema.TABLES where TABLE_SCHEMA = ?", {shop2_}).toInt(),
        40);
    start(false);
    expectLikeTheReference();
}

// The common database made and marked, the shop's not yet: the next start makes the
// shop's, where a lone common database otherwise means a wrong name.
TEST_F(InterruptedBuild, AFirstBuildStoppedBeforeTheShopDatabaseWasMadeMakesItNext) {
    schema::setBuildHook([](const QString& step) {
        if (step == "shop/create") throw Stopped{};
    });
    EXPECT_THROW(start(), Stopped);
    schema::setBuildHook({});
    EXPECT_THROW(start(false), DbError); // a start that may not create databases still finds none
    start();
    expectLikeTheReference();
}

// Two workstations finish the same stopped build at once: the second makes every table and
// row while the first is between two of its steps; the first then finds them made and
// adds no row twice.
TEST_F(InterruptedBuild, TwoWorkstationsFinishingTheSameBuildLeaveEachRowOnce) {
    schema::setBuildHook([](const QString& step) {
        if (step == "shop/shop.sql#20") throw Stopped{};
    });
    EXPECT_THROW(start(), Stopped);
    bool otherRan = false;
    schema::setBuildHook([&](const QString& step) {
        if (step != "shop/shop.sql#40" || otherRan) return;
        otherRan = true;
        start(false);
    });
    start(false);
    schema::setBuildHook({});
    EXPECT_TRUE(otherRan);
    expectLikeTheReference();
}

// The sample catalogue asked for at the first start comes with the finished build, though
// the start that finishes it does not ask.
TEST_F(InterruptedBuild, AStoppedBuildWithTheSampleCatalogueIsFinishedWithIt) {
    schema::setBuildHook([](const QString& step) {
        if (step == "shop/shop-seed.sql#3") throw Stopped{};
    });
    EXPECT_THROW(schema::ensureDatabases(TestServer::settings(), shop2_, common2_, true), Stopped);
    schema::setBuildHook({});
    start(false);
    EXPECT_GE(scalar("select count(*) from `" + shop2_ + "`.complementog").toInt(), 10);
}

// A database an earlier version made whole carries no marks (and the common one no
// record at all): it is taken as complete and marked, and its data stays as it was.
TEST_F(InterruptedBuild, ADatabaseAnEarlierVersionMadeWholeIsTakenAsCompleteAndKeepsItsData) {
    start();
    exec("insert into `" + shop2_ + "`.cliente (dni, nombre) values ('B1', 'Ana')");
    exec("delete from `" + shop2_ + "`.schema_migrations where name like 'build:%'");
    exec("drop table `" + common2_ + "`.schema_migrations");
    schema::setBuildHook([](const QString& step) {
        if (!step.endsWith("/complete")) ADD_FAILURE() << "ran " << step.toStdString();
    });
    start(false);
    schema::setBuildHook({});
    EXPECT_EQ(scalar("select nombre from `" + shop2_ + "`.cliente where dni = 'B1'").toString(), "Ana");
    exec("delete from `" + shop2_ + "`.cliente");
    expectLikeTheReference();
}

// An earlier version stopped in the middle of its build left tables of the schema without
// a row and without marks: that is finished. The same with a row in it is a shop's data
// in a database this program cannot vouch for: it is named with what it lacks and left alone.
TEST_F(InterruptedBuild, AnEarlierVersionsUnfinishedBuildIsFinishedUnlessItHoldsData) {
    schema::setBuildHook([](const QString& step) {
        if (step == "shop/shop.sql#40") throw Stopped{};
    });
    EXPECT_THROW(start(), Stopped);
    schema::setBuildHook({});
    exec("delete from `" + shop2_ + "`.schema_migrations");
    exec("delete from `" + common2_ + "`.schema_migrations");
    const int tables =
        scalar("select count(*) from information_schema.TABLES where TABLE_SCHEMA = ?", {shop2_}).toInt();

    exec("insert into `" + shop2_ + "`.ventadirecta (id_venta) values (1)");
    try {
        start(false);
        FAIL() << "a database with a sale in it was changed";
    } catch (const schema::MissingTables& e) {
        EXPECT_EQ(e.database(), shop2_);
        EXPECT_TRUE(e.tables().contains("impresoras")); // the table the build stopped before
        EXPECT_FALSE(e.tables().contains("ventadirecta"));
    }
    EXPECT_EQ(
        scalar("select count(*) from information_schema.TABLES where TABLE_SCHEMA = ?", {shop2_}).toInt(),
        tables);
    EXPECT_EQ(scalar("select count(*) from `" + shop2_ + "`.ventadirecta").toInt(), 1);

    exec("delete from `" + shop2_ + "`.ventadirecta");
    start(false);
    expectLikeTheReference();
}

// Older data with the same denial twice: the migration that folds them stopped at each
// of its statements in turn still leaves every denial once, and its key.
TEST_F(InterruptedBuild, TheStaffDenialMigrationStoppedAtEachStatementKeepsEveryDenialOnce) {
    shopExec("alter table camarero_priv drop key camarero_priv_camarero_priv");
    shopExec("insert into camarero_priv (id_camarero, priv) values (1, 'A'), (1, 'A'), (1, 'B'), (2, 'A')");
    shopExec("delete from schema_migrations where name = '016a-staff-privilege-key.sql'");
    QSet<QString> stoppedAt;
    schema::setBuildHook([&](const QString& step) {
        if (stoppedAt.contains(step)) return;
        stoppedAt.insert(step);
        throw Stopped{};
    });
    bool finished = false;
    for (int run = 0; run < 20 && !finished; ++run) {
        try {
            schema::ensureDatabases(TestServer::settings(), shopName_, commonName_, false, false);
            finished = true;
        } catch (const Stopped&) {
        }
    }
    schema::setBuildHook({});
    ASSERT_TRUE(finished);
    EXPECT_GE(stoppedAt.size(), 7);
    EXPECT_EQ(shopScalar("select group_concat(concat(id_camarero, priv) order by id_camarero, priv) "
                         "from camarero_priv")
                  .toString(),
              "1A,1B,2A");
    EXPECT_THROW(shopExec("insert into camarero_priv (id_camarero, priv) values (2, 'A')"), DbError);
    EXPECT_EQ(shopScalar("select count(*) from information_schema.TABLES where TABLE_SCHEMA = database() and "
                         "TABLE_NAME = 'camarero_priv_unique'")
                  .toInt(),
              0);
    EXPECT_EQ(shopScalar("select count(*) from schema_migrations where name = '016a-staff-privilege-key.sql'")
                  .toInt(),
              1);
}

// A migration added later must hold the same promise: run again whole where it already
// ran, each one succeeds and changes nothing.
TEST_F(InterruptedBuild, EveryMigrationRunAgainWholeSucceedsAndChangesNothing) {
    const QString before = schemaSignature(server_, shopName_);
    QDir dir(":/schema/migrations/shop");
    const QStringList files = dir.entryList({"*.sql"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        try {
            schema::applyScript(shop(), schema::resource("migrations/shop/" + file));
        } catch (const DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    EXPECT_EQ(schemaSignature(server_, shopName_).toStdString(), before.toStdString());
}
