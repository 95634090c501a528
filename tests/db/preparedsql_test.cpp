#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"
#include "tests/support/dbfixture.h"

#include <QDateTime>
#include <QSqlQuery>

// The kept statements of the hot paths, which speak to the client library under
// the Qt connection: what callers read must be what a Qt query reads, and a run
// must cost one round trip.
class KeptStatements : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec(
            "create table kinds (id int not null primary key, t tinyint, tu tinyint unsigned, s smallint, "
            "i int, iu int unsigned, b bigint, bu bigint unsigned, dec2 decimal(10,2), d double, "
            "f float, c char(3), v varchar(40), tx text, bl longblob, da date, dt datetime, "
            "ts timestamp null, tm time, y year)");
        shopExec("insert into kinds values (1, -5, 200, -300, -70000, 4000000000, -9000000000, "
                 "18000000000000000000, 1234.56, 0.1, 2.5, 'abc', 'Año 15\" \\'x\\'', 'un texto', "
                 "x'00ff10', '2026-12-27', '2026-12-27 13:14:15', '2026-03-29 02:30:00', '12:34:56', 2026)");
        shopExec("insert into kinds (id) values (2)");
    }
    QSqlDatabase connection() { return ModHotel->zeltahotel(); }

    // The session's prepares, resets and executes, read as plain text so the reading adds none.
    QList<qlonglong> statementCommands() {
        QSqlQuery q(connection());
        q.exec("select variable_value from information_schema.session_status where variable_name in "
               "('COM_STMT_PREPARE', 'COM_STMT_RESET', 'COM_STMT_EXECUTE') order by variable_name desc");
        QList<qlonglong> counts;
        while (q.next())
            counts << q.value(0).toLongLong();
        return counts;
    }

    // Every column of every row, once through Qt and once kept, must agree in type and value.
    void expectSameAsQt(const QString& sql) {
        QSqlQuery qt = db::run(connection(), sql);
        prepared::Result& kept = prepared::run(connection(), sql);
        int row = 0;
        while (qt.next()) {
            ASSERT_TRUE(kept.next()) << sql.toStdString() << " row " << row;
            ASSERT_EQ(kept.columnCount(), qt.record().count());
            for (int c = 0; c < kept.columnCount(); ++c) {
                const QVariant a = qt.value(c), b = kept.value(c);
                const std::string where = sql.toStdString() + " row " + std::to_string(row) + " column " +
                                          qt.record().fieldName(c).toStdString();
                EXPECT_EQ(a.typeId(), b.typeId()) << where << ": " << a.typeName() << " / " << b.typeName();
                EXPECT_EQ(a.isNull(), b.isNull()) << where;
                EXPECT_EQ(a, b) << where << ": " << a.toString().toStdString() << " / "
                                << b.toString().toStdString();
            }
            ++row;
        }
        EXPECT_FALSE(kept.next()) << sql.toStdString();
        kept.finish();
    }
};

TEST_F(KeptStatements, GiveTheValuesAndTypesOfAQtQuery) {
    expectSameAsQt("select * from kinds order by id");
    expectSameAsQt("select count(*), sum(d), sum(dec2), max(v), exists (select 1 from kinds where id = 1), "
                   "cast(1.5 as decimal(5,2)), 'ñandú', null, curdate() + interval 0 day, 7 * 3, "
                   "(select v from kinds where id = 99) from kinds");
}

TEST_F(KeptStatements, BindEveryKindOfValueAsGiven) {
    shopExec("create table given (id int not null primary key, v varchar(60), i bigint, d double, da date, "
             "dt datetime, bl blob)");
    const QByteArray bytes("\x00\x01'\"\xff", 5);
    prepared::run(connection(), "insert into given values (?, ?, ?, ?, ?, ?, ?)",
                  {1, QString("O'Brien \"15\" ñ; drop table given"), qlonglong(-9000000000), 2.675,
                   QDate(2026, 2, 28), QDateTime(QDate(2026, 12, 27), QTime(23, 59, 58)), bytes});
    prepared::run(
        connection(), "insert into given values (?, ?, ?, ?, ?, ?, ?)",
        {2, QVariant(), true, QVariant(QMetaType(QMetaType::Double)), QVariant(), QVariant(), QVariant()});
    QSqlQuery q = db::run(connection(), "select v, i, d, da, dt, bl from given order by id");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "O'Brien \"15\" ñ; drop table given");
    EXPECT_EQ(q.value(1).toLongLong(), -9000000000);
    EXPECT_EQ(q.value(2).toDouble(), 2.675);
    EXPECT_EQ(q.value(3).toDate(), QDate(2026, 2, 28));
    EXPECT_EQ(q.value(4).toDateTime(), QDateTime(QDate(2026, 12, 27), QTime(23, 59, 58)));
    EXPECT_EQ(q.value(5).toByteArray(), bytes);
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_EQ(q.value(1).toInt(), 1);
    for (int c = 2; c < 6; ++c)
        EXPECT_TRUE(q.value(c).isNull()) << c;

    // A typed text is compared as text, never read as SQL.
    EXPECT_EQ(
        prepared::scalar(connection(), "select count(*) from given where v = ?", {QString("x' or '1'='1")})
            .toInt(),
        0);
    EXPECT_EQ(prepared::run(connection(), "update given set i = i + 1 where id in (?, ?)", {1, 2})
                  .numRowsAffected(),
              2);
}

TEST_F(KeptStatements, RunInOneRoundTripAndPrepareOnce) {
    const QString sql = "select v from kinds where id = ?";
    prepared::scalar(connection(), sql, {1});
    const QList<qlonglong> before = statementCommands();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(prepared::scalar(connection(), sql, {1 + i % 2}).toString(), i % 2 ? "" : "Año 15\" 'x'");
    const QList<qlonglong> after = statementCommands();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0] - before[0], 0) << "resets";
    EXPECT_EQ(after[1] - before[1], 0) << "prepares";
    EXPECT_EQ(after[2] - before[2], 10) << "executes";
}

TEST_F(KeptStatements, RowsStayReadableWhileOtherStatementsRun) {
    prepared::Result& rows = prepared::run(connection(), "select id from kinds order by id");
    QList<int> seen;
    while (rows.next()) {
        seen << rows.value(0).toInt();
        prepared::scalar(connection(), "select count(*) from kinds where id > ?", {seen.last()});
        db::run(connection(), "DO 1");
    }
    EXPECT_EQ(seen, QList<int>({1, 2}));
}

TEST_F(KeptStatements, SayWhatTheServerRefusedAndSurviveAReconnection) {
    try {
        prepared::run(connection(), "insert into kinds (id) values (?)", {1});
        FAIL() << "a duplicate key was taken";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isDuplicateKey()) << e.code();
        EXPECT_TRUE(e.message().contains("Duplicate")) << e.message().toStdString();
    }
    EXPECT_THROW(prepared::run(connection(), "select id from kinds where id = ?", {}), DbError);
    EXPECT_THROW(prepared::run(connection(), "select nothing from kinds"), DbError);

    const QString sql = "select count(*) from kinds where id >= ?";
    EXPECT_EQ(prepared::scalar(connection(), sql, {1}).toInt(), 2);
    // The connection closed and opened again: the statement kept from before is made anew.
    QSqlDatabase d = connection();
    d.close();
    db::open(d);
    EXPECT_EQ(prepared::scalar(connection(), sql, {2}).toInt(), 1);
}

TEST_F(KeptStatements, ACutConnectionIsMadeAgainOutsideATransaction) {
    const QString sql = "select count(*) from kinds where id >= ?";
    EXPECT_EQ(prepared::scalar(connection(), sql, {1}).toInt(), 2);
    auto cut = [this] {
        const qlonglong id = db::scalar(connection(), "select connection_id()").toLongLong();
        shopExec("KILL " + QString::number(id));
    };
    cut();
    EXPECT_EQ(prepared::scalar(connection(), sql, {2}).toInt(), 1);
    // The new connection has the session the shop expects.
    EXPECT_EQ(db::scalar(connection(), "select @@session.character_set_client").toString(), "utf8mb4");

    // Inside a transaction the work before the cut is gone: the statement is refused.
    SqlTransaction transaction(connection());
    prepared::run(connection(), "update kinds set i = 5 where id = ?", {1}).finish();
    cut();
    EXPECT_THROW(prepared::run(connection(), "update kinds set i = 6 where id = ?", {2}), DbError);
}

// A connection of its own for short units of work, without autocommit.
TEST_F(KeptStatements, AWorkConnectionsUnitNeedsNoStartAndFollowsItsMainConnection) {
    QSqlDatabase work = db::workConnection(TModHotel::connectionName, "test");
    auto count = [this] { return shopScalar("select count(*) from kinds").toInt(); };
    {
        SqlTransaction unit(work);
        prepared::run(work, "insert into kinds (id) values (?)", {3}).finish();
        EXPECT_EQ(count(), 2) << "not seen before the commit";
        unit.commit();
    }
    EXPECT_EQ(count(), 3);
    {
        // A read opens the unit; a guard left without commit takes everything back.
        prepared::scalar(work, "select count(*) from kinds");
        SqlTransaction unit(work);
        prepared::run(work, "insert into kinds (id) values (?)", {4}).finish();
    }
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(db::scalar(work, "select @@autocommit").toInt(), 0);

    // The main connection is set up for another database: the work connection follows it.
    db::ConnectionSettings elsewhere = db::settingsOf(connection());
    elsewhere.database = commonName_;
    db::configure(TModHotel::connectionName, elsewhere);
    QSqlDatabase moved = db::workConnection(TModHotel::connectionName, "test");
    EXPECT_EQ(db::scalar(moved, "select database()").toString(), commonName_);
    EXPECT_EQ(db::scalar(moved, "select @@autocommit").toInt(), 0);
}

// The last statements of a unit and its commit, sent to the server in one trip.
TEST_F(KeptStatements, StatementsSentTogetherRunInOneTripAndStopAtAPartThatMatchesNothing) {
    QSqlDatabase work = db::workConnection(TModHotel::connectionName, "test");
    auto executes = [&work] {
        return db::scalar(work, "select variable_value from information_schema.session_status where "
                                "variable_name = 'COM_STMT_EXECUTE'")
            .toLongLong();
    };
    auto seenElsewhere = [this](const QString& sql) { return shopScalar(sql).toString(); };
    const prepared::Part raise{"update kinds set i = i + ? where id = ?", {1, 1}, true};
    auto add = [](int id) {
        // A value that looks like the end of the block changes nothing of it.
        return prepared::Part{"insert into kinds (id, v) values (?, ?)", {id, "x'; END; COMMIT; --"}};
    };
    const prepared::Part nowhere{"update kinds set i = 0 where id = ?", {99}, true};

    for (int id : {3, 4}) {
        prepared::scalar(work, "select count(*) from kinds"); // a read opens the unit
        SqlTransaction unit(work);
        const qlonglong before = executes();
        EXPECT_EQ(unit.commitTogether({raise, add(id)}), -1);
        EXPECT_EQ(executes() - before, 1) << "one trip, the commit in it";
        EXPECT_FALSE(SqlTransaction::active(work));
    }
    // Committed: another connection sees both units.
    EXPECT_EQ(seenElsewhere("select concat(i, ' ', (select count(*) from kinds), ' ', "
                            "(select v from kinds where id = 4)) from kinds where id = 1"),
              "-69998 4 x'; END; COMMIT; --");

    {
        // A part that matches nothing stops the rest; the unit stays open with what ran before it.
        SqlTransaction unit(work);
        EXPECT_EQ(unit.commitTogether({raise, nowhere, add(5)}), 1);
        EXPECT_TRUE(SqlTransaction::active(work));
        EXPECT_EQ(db::scalar(work, "select count(*) from kinds where id = 5").toInt(), 0);
        EXPECT_EQ(db::scalar(work, "select i from kinds where id = 1").toInt(), -69997);
        EXPECT_EQ(seenElsewhere("select i from kinds where id = 1"), "-69998") << "not committed";
        // The first part matching nothing: nothing ran at all.
        EXPECT_EQ(unit.commitTogether({nowhere, add(6)}), 0);
        EXPECT_EQ(db::scalar(work, "select count(*) from kinds where id = 6").toInt(), 0);
    } // left without commit: taken back
    EXPECT_EQ(seenElsewhere("select concat(i, ' ', (select count(*) from kinds)) from kinds where id = 1"),
              "-69998 4");

    {
        // A refused part: the server's error, the parts before it ran, nothing committed.
        SqlTransaction unit(work);
        try {
            unit.commitTogether({raise, add(2)});
            FAIL() << "a duplicate key was taken";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isDuplicateKey()) << e.code() << " " << e.message().toStdString();
        }
        EXPECT_EQ(db::scalar(work, "select i from kinds where id = 1").toInt(), -69997);
        // The caller may go on and commit what ran.
        unit.commit();
    }
    EXPECT_EQ(seenElsewhere("select i from kinds where id = 1"), "-69997");

    // On a connection with autocommit the guard's own transaction is committed the same way.
    {
        SqlTransaction unit(connection());
        EXPECT_EQ(unit.commitTogether({raise, add(7)}), -1);
        EXPECT_FALSE(SqlTransaction::active(connection()));
    }
    EXPECT_EQ(seenElsewhere("select concat(i, ' ', (select count(*) from kinds)) from kinds where id = 1"),
              "-69996 5");
}
