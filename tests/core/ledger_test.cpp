/*
 * Runs the payment ledger against a test database and checks the running balance that each till
 * carries in pagoscobros. The code under test writes rows in three ways: InsertaPagoCobro, used by
 * pay and the session helpers, writeLedgerRow with a filled LedgerRow, and posts on the shared
 * PagosCobros dataset. All three must build on the till's newest row, which DameSaldo also reads.
 * The results are read back in key order, the order in which balances grow. Threads with
 * connections of their own act as other workstations, to exercise transactions and locks.
 */
#include "core/unitfunciones_ledger.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"

#include <QSqlQuery>
#include <functional>
#include <latch>
#include <thread>

namespace {

// One ledger row as rows() reads it back; apcajas stays a QVariant so that a null session remains
// distinct from 0.
struct Row {
    qlonglong id;
    QString tipo;
    double importe;
    double saldo;
    int caja;
    QVariant apcajas;
};

// Every row written through the helpers has this fixed date and time; only fecha_real follows the
// real calendar.
const QDate day(2024, 5, 17);
const QTime at(10, 15, 30);

} // namespace

class Ledger : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        // The tests use tills 1 to 3, and the lock probe at the end of the dataset test needs the
        // row of till 1 to exist to prove anything.
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Barra'), (2, 'Terraza'), (3, 'Tienda')");
    }

    // A movement as the till windows write it: the balance read first, then the row.
    void pay(const QString& caja, QChar tipo, double importe, const QString& sesion,
             const QString& descripcion = "mov") {
        // DameSaldo returns the balance after the movement, not before it: with 140 in the till,
        // an 'E' of 5 gives 145. The value handed on does not decide what is stored, because the
        // balance is worked out again when the row is written.
        double saldo = TFrmFunciones::DameSaldo(caja, tipo, importe);
        TFrmFunciones::InsertaPagoCobro(tipo, descripcion, day, at, importe, saldo, "1", "", "03", caja,
                                        sesion);
    }

    void openSession(int caja, int sesion) {
        shopExec(
            "insert into apcajas (id_apcajas, id_caja, id_camarero, fecha_apertura, hora_apertura, abierta) "
            "values (?, ?, '01', ?, '09:00:00', 'S')",
            {sesion, caja, day});
        // The opening marker is a 'V' row with amount 0. The balance passed is 0 too, yet the
        // stored one is what the till already held, so a till left at 140 opens at 140.
        TFrmFunciones::InsertaPagoCobro('V', "------------------", day, at, 0, 0, "1", "", "03",
                                        QString::number(caja), QString::number(sesion));
    }

    void closeSession(int caja) {
        const QString till = QString::number(caja);
        // This must come before the update below, because Dameapcajas finds a session only while
        // abierta is 'S'. With no open session it returns an empty text, which InsertaPagoCobro
        // refuses with a ProgramError, so openSession has to be called first.
        const QString sesion = TFrmFunciones::Dameapcajas(till);
        TFrmFunciones::InsertaPagoCobro('V', "-------------,", day, at, 0,
                                        TFrmFunciones::DameSaldo(till, 'E', 0), "1", "", "03", till, sesion);
        shopExec("update apcajas set abierta = 'N' where id_apcajas = ?", {sesion.toInt()});
    }

    QList<Row> rows(const QString& where = "1") {
        QList<Row> out;
        // The condition goes into the statement as written, and the default "1" is true for every
        // row. Ordering by key lets the tests add up amounts row by row and compare each balance.
        QSqlQuery q = db::run(shop(), "select id_pagoscobros, tipo, importe, saldo, id_caja, id_apcajas "
                                      "from pagoscobros where " +
                                          where + " order by id_pagoscobros");
        while (q.next())
            out << Row{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDouble(),
                       q.value(3).toDouble(),   q.value(4).toInt(),    q.value(5)};
        return out;
    }

    qlonglong count() { return shopScalar("select count(*) from pagoscobros").toLongLong(); }

    // A cash movement of a till in the payment method "1".
    static TFrmFunciones::LedgerRow movement(int caja, double importe, const QString& descripcion,
                                             const QVariant& sesion = {}) {
        TFrmFunciones::LedgerRow r;
        r.tipo = "E";
        r.descripcion = descripcion;
        r.fecha = day;
        r.hora = at;
        r.importe = importe;
        r.idModoPago = "1";
        r.idCaja = caja;
        // The default is a null QVariant, which writes a row that belongs to no session.
        r.idApcajas = sesion;
        // saldo and idPagoscobros are left alone here: writeLedgerRow fills them in on the row it
        // is given, and tests read them from there afterwards.
        return r;
    }

    // Another workstation: a thread with a connection of its own that runs work once
    // every thread has arrived at start; what fails is told in failure.
    std::thread workstation(const QString& name, std::latch& start, std::string& failure,
                            std::function<void(QSqlDatabase)> work) {
        // start and failure are held by reference, so they must outlive the thread, and failure
        // may be read only after join. name and work are copied.
        return std::thread([this, name, &start, &failure, work] {
            {
                // Qt ties a connection to the thread that created it, so it is configured here and
                // not by the caller. The inner block destroys c before removeDatabase, which
                // expects no copy of the connection to remain.
                QSqlDatabase c = db::configure(name, TestServer::settings(shopName_));
                try {
                    db::open(c);
                    // Waiting after the connection is open keeps a slow connect from letting one
                    // side finish its writes before the other begins.
                    start.arrive_and_wait();
                    work(c);
                } catch (const std::exception& e) {
                    // An exception leaving a std::thread would end the whole program through
                    // std::terminate, so its text is handed to the test thread instead.
                    failure = e.what();
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
};

TEST_F(Ledger, TheFirstMovementOfATillStartsFromZero) {
    // Each case has a till of its own and so finds no earlier row: 'E' adds to zero, 'S' subtracts
    // from it, and a 'V' of 0 leaves it.
    const std::tuple<const char*, QChar, double, double> cases[] = {
        {"1", 'E', 25.50, 25.50}, {"2", 'S', 10, -10}, {"3", 'V', 0, 0}};
    for (auto [till, kind, amount, balance] : cases) {
        // Asked while the till is still empty; the row that pay then writes must store the same
        // balance.
        EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo(till, kind, amount), balance) << till;
        pay(till, kind, amount, "1");
        QList<Row> r = rows(QString("id_caja = %1").arg(till));
        ASSERT_EQ(r.size(), 1) << till;
        EXPECT_EQ(r[0].tipo, QString(kind));
        EXPECT_DOUBLE_EQ(r[0].importe, amount);
        EXPECT_DOUBLE_EQ(r[0].saldo, balance) << till;
    }
    // Keys follow each other across tills.
    QList<Row> all = rows();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].id, 1);
    EXPECT_EQ(all[2].id, 3);
}

TEST_F(Ledger, ASessionOpensOnTheKeptBalanceBuildsOnItAndClosesOnItsLastBalance) {
    // Yesterday's session closed with 140 in the till, kept for today's opening.
    openSession(1, 1);
    pay("1", 'E', 140, "1");
    closeSession(1);
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), 140);

    openSession(1, 2);
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), 140);
    EXPECT_EQ(TFrmFunciones::Dameapcajas("1"), "2");
    pay("1", 'E', 5, "2");
    // Session 9 has no row in apcajas; the number is stored as given. Till 2 ends at 100 - 30 =
    // 70, untouched by what happens in till 1.
    pay("2", 'E', 100, "9"); // another till in between
    pay("1", 'E', 90.8, "2");
    pay("1", 'E', -4.5, "2"); // a refund
    pay("1", 'S', 4, "2");    // cash taken out
    pay("2", 'S', 30, "9");
    closeSession(1);

    QList<Row> till1 = rows("id_caja = 1 and id_apcajas = 2");
    // The balance runs 140 + 5 = 145, + 90.8 = 235.8, - 4.5 = 231.3, - 4 = 227.3. A refund is an
    // 'E' with a negative amount, while cash taken out is an 'S' with a positive one; the 'V'
    // markers at both ends leave the balance as it is.
    const std::tuple<const char*, double, double> expected[] = {{"V", 0, 140},      {"E", 5, 145},
                                                                {"E", 90.8, 235.8}, {"E", -4.5, 231.3},
                                                                {"S", 4, 227.3},    {"V", 0, 227.3}};
    ASSERT_EQ(till1.size(), 6);
    for (int i = 0; i < 6; ++i) {
        auto [kind, amount, balance] = expected[i];
        EXPECT_EQ(till1[i].tipo, kind) << i;
        EXPECT_DOUBLE_EQ(till1[i].importe, amount) << i;
        EXPECT_DOUBLE_EQ(till1[i].saldo, balance) << i;
    }
    QList<Row> till2 = rows("id_caja = 2");
    ASSERT_EQ(till2.size(), 2);
    EXPECT_DOUBLE_EQ(till2[1].saldo, 70);
    // Closing ends the session but not the balance, which stays with the till for the next
    // opening.
    EXPECT_EQ(TFrmFunciones::Dameapcajas("1"), "");
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), 227.3);
}

TEST_F(Ledger, TheNewestRowByKeyGivesThePreviousBalance) {
    // The balances are 3, 13.5 and 15. Key 10 has to win over key 9, which a comparison of keys as
    // text would get wrong.
    for (int id : {2, 9, 10})
        shopExec("insert into pagoscobros (id_pagoscobros, tipo, importe, saldo, id_caja, id_modo_pago) "
                 "values (?, 'E', 1, ?, 1, '1')",
                 {id, id * 1.5});
    // The newest row of the whole table, but in another till, so its 500 must not show up in till
    // 1.
    shopExec("insert into pagoscobros (id_pagoscobros, tipo, importe, saldo, id_caja, id_modo_pago) "
             "values (11, 'E', 1, 500, 2, '1')");
    // The newest balance of till 1 is 15, so an 'E' of 1 gives 16 and an 'S' of 1 gives 14.
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 1), 16);
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'S', 1), 14);
    // The fourth argument limits the search to keys below it: before 10 the newest row is 9 with
    // 13.5, and before 2 there is none, which gives 0.
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'V', 0, "10"), 13.5);
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'V', 0, "2"), 0);
    pay("1", 'E', 0.1, "1");
    // Keys are counted over all tills, so the new row follows 11 of till 2, while its balance
    // follows key 10 of its own till: 15 + 0.1.
    QList<Row> last = rows("id_pagoscobros = 12");
    ASSERT_EQ(last.size(), 1);
    EXPECT_DOUBLE_EQ(last[0].saldo, 15.1);
}

TEST_F(Ledger, EveryColumnIsWrittenAndEmptyTextsLeaveNull) {
    // The balance of 0 passed in both calls is not what gets stored. The amount is rounded first,
    // to 20.46, and the balance is built from the rounded amount; the second row then gives 20.46
    // - 3 = 17.46.
    TFrmFunciones::InsertaPagoCobro('E', "Factura 12 eliminada", day, at, 20.456, 0, "2", "12-F", "07", "1",
                                    "4");
    TFrmFunciones::InsertaPagoCobro('S', "---------", day, at, 3, 0, "1", "E", "07", "1", "4", "m", "55",
                                    "12");
    QSqlQuery q =
        db::run(shop(), "select tipo, descripcion, fecha, hora, importe, saldo, id_modo_pago, documento, "
                        "id_camarero, id_caja, id_apcajas, fecha_real, tipo_doc, id_tiquet, id_factura, "
                        "id_venta, serie_fac from pagoscobros order by id_pagoscobros");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "E");
    EXPECT_EQ(q.value(1).toString(), "Factura 12 eliminada");
    EXPECT_EQ(q.value(2).toDate(), day);
    EXPECT_EQ(q.value(3).toTime(), at);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 20.46); // amounts in cents
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 20.46);
    EXPECT_EQ(q.value(6).toString(), "2");
    EXPECT_EQ(q.value(7).toString(), "12-F");
    EXPECT_EQ(q.value(8).toString(), "07");
    EXPECT_EQ(q.value(9).toInt(), 1);
    EXPECT_EQ(q.value(10).toInt(), 4);
    // fecha_real is the date of writing, unlike fecha, which is the day the caller passes.
    EXPECT_EQ(q.value(11).toDate(), QDate::currentDate());
    // These are tipo_doc, id_tiquet, id_factura, id_venta and serie_fac, which the first call gave
    // no values for.
    for (int c : {12, 13, 14, 15, 16})
        EXPECT_TRUE(q.value(c).isNull()) << c;
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(12).toString(), "m");
    EXPECT_EQ(q.value(13).toInt(), 55);
    EXPECT_EQ(q.value(14).toInt(), 12);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 17.46);
}

TEST_F(Ledger, ATillOrSessionThatIsNoNumberOrAMissingPaymentMethodWritesNothing) {
    // Pairs of till and session. Either one being empty or not a number is enough to refuse the
    // row, and "2b" shows that a leading digit does not make a number.
    const std::pair<const char*, const char*> bad[] = {{"", "1"}, {"x", "1"}, {"1", ""}, {"1", "2b"}};
    for (auto [till, session] : bad)
        EXPECT_THROW(TFrmFunciones::InsertaPagoCobro('E', "x", day, at, 5, 5, "1", "", "03", till, session),
                     ProgramError)
            << till << "/" << session;
    // Here till and session are good but the ticket number is not, and the row is refused in the
    // same way.
    EXPECT_THROW(TFrmFunciones::InsertaPagoCobro('E', "x", day, at, 5, 5, "1", "", "03", "1", "1", "", "T1"),
                 ProgramError);
    EXPECT_EQ(dialogs_->seen.size(), 0);

    // The message expected below is the Spanish one, so the language is set first.
    settings().WriteString("CONFIGURACION", "idioma", "es");
    // A missing payment method is reported to the user and then ends in Abort, which the general
    // error handler passes over without a second message. The bad numbers above raise ProgramError
    // and show nothing themselves.
    EXPECT_THROW(TFrmFunciones::InsertaPagoCobro('E', "x", day, at, 5, 5, "", "", "03", "1", "1"), Abort);
    EXPECT_TRUE(dialogs_->saw("Faltan datos obligatorios"));
    EXPECT_EQ(count(), 0);
}

TEST_F(Ledger, TheOpenSessionOfATill) {
    shopExec(
        "insert into apcajas (id_apcajas, id_caja, abierta) values (1, 1, 'N'), (2, 2, 'S'), (3, 1, 'S')");
    // The old value proves that the out parameter is overwritten, even with an empty text when the
    // till has no open session, as for till 3.
    QString out = "stale";
    EXPECT_EQ(TFrmFunciones::Dameapcajas("1", out), "3");
    EXPECT_EQ(out, "3");
    EXPECT_EQ(TFrmFunciones::Dameapcajas("2"), "2");
    EXPECT_EQ(TFrmFunciones::Dameapcajas("3", out), "");
    EXPECT_EQ(out, "");
}

TEST_F(Ledger, ASaleThatGetsItsTicketLinksItsPayments) {
    // With 98 characters only two of the column's 100 are free, so of " Ticket F1234" just " T"
    // fits.
    const QString longText(98, 'x');
    for (auto [sale, text] :
         {std::pair{77, QString("Venta 77")}, {77, longText}, {78, QString("Venta 78")}}) {
        TFrmFunciones::LedgerRow r;
        r.tipo = "E";
        r.descripcion = text;
        r.fecha = day;
        r.hora = at;
        r.importe = 10;
        r.idModoPago = "1";
        r.idCaja = 1;
        r.idApcajas = 1;
        r.idVenta = sale;
        TFrmFunciones::writeLedgerRow(ModHotel->zeltahotel(), r);
    }
    // The result is the number of rows linked: both payments of sale 77, while the one of sale 78
    // must keep its text and its null ticket.
    EXPECT_EQ(TFrmFunciones::linkLedgerToTicket(77, 1234, "F"), 2);
    QSqlQuery q =
        db::run(shop(), "select descripcion, id_tiquet, serie_fac from pagoscobros order by id_pagoscobros");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Venta 77 Ticket F1234");
    EXPECT_EQ(q.value(1).toInt(), 1234);
    EXPECT_EQ(q.value(2).toString(), "F");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(),
              longText + " T"); // the column's 100 characters, the ticket linked all the same
    EXPECT_EQ(q.value(1).toInt(), 1234);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Venta 78");
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());
}

TEST_F(Ledger, ARowWrittenInsideTheCallersTransactionCommitsOrRollsBackWithIt) {
    QSqlDatabase h = ModHotel->zeltahotel();
    db::run(h, "START TRANSACTION");
    // Were the row committed on its own, the caller's ROLLBACK could no longer take it away and
    // the count below would be 1.
    pay("1", 'E', 12, "1");
    db::run(h, "ROLLBACK");
    EXPECT_EQ(count(), 0);

    pay("1", 'E', 1, "1");
    db::run(h, "START TRANSACTION");
    // This transaction's snapshot is taken now, before another workstation writes.
    EXPECT_EQ(db::scalar(h, "select count(*) from pagoscobros").toInt(), 1);
    shopExec("insert into pagoscobros (id_pagoscobros, tipo, importe, saldo, id_caja, id_modo_pago) "
             "values (2, 'E', 4, 5, 1, '1')");
    // A balance built on the snapshot would be 1 + 2 = 3, and its key would be 2, already taken.
    // The write has to see the other workstation's committed row, with key 2 and balance 5, to get
    // key 3 and balance 7.
    pay("1", 'E', 2, "1");
    db::run(h, "COMMIT");
    QList<Row> r = rows();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[2].id, 3);           // the key taken by the other workstation is not shared
    EXPECT_DOUBLE_EQ(r[2].saldo, 7); // and its balance is built upon
}

TEST_F(Ledger, TwoWorkstationsPayingIntoOneTillNeverShareAPreviousBalance) {
    constexpr int perWorkstation = 25;
    // Both amounts are exact in binary, so adding them up in any order brings no rounding drift
    // into the comparison.
    const double amounts[] = {1.25, 2.5};
    std::latch start(2);
    // Sized once and never grown, so the references given to the threads stay valid.
    std::vector<std::string> failures(2);
    auto pays = [&](int n) {
        // n is copied because it ends when pays returns, whereas the locals taken by reference
        // last until the threads are joined.
        return [&, n](QSqlDatabase c) {
            for (int i = 0; i < perWorkstation; ++i) {
                TFrmFunciones::LedgerRow r = movement(1, amounts[n], QString("ledger-ws%1").arg(n), 1);
                TFrmFunciones::writeLedgerRow(c, r);
            }
        };
    };
    std::thread a = workstation("ledger-ws0", start, failures[0], pays(0));
    std::thread b = workstation("ledger-ws1", start, failures[1], pays(1));
    a.join();
    b.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");

    QList<Row> r = rows();
    ASSERT_EQ(r.size(), 2 * perWorkstation);
    double balance = 0;
    for (int i = 0; i < r.size(); ++i) {
        // The order in which the two threads write is open, but the keys must run from 1 to 50
        // without a gap and each balance must equal the sum of the amounts so far. Two writers
        // starting from the same previous balance would break that sum at the second one's row.
        EXPECT_EQ(r[i].id, i + 1);
        balance += r[i].importe;
        EXPECT_DOUBLE_EQ(r[i].saldo, balance) << "row " << r[i].id;
    }
    // 25 * 3.75 = 93.75, whatever the interleaving was.
    EXPECT_DOUBLE_EQ(balance, perWorkstation * (1.25 + 2.5));
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), perWorkstation * (1.25 + 2.5));
}

// The closing marker of a session carries the till's balance even when the till's
// last row names no session (older rows, or a row written while none was found).
TEST_F(Ledger, AClosingMarkerKeepsTheBalanceWhenTheLastRowNamesNoSession) {
    openSession(1, 1);
    pay("1", 'E', 20, "1");
    TFrmFunciones::LedgerRow outside = movement(1, 30, "sin sesión");
    TFrmFunciones::writeLedgerRow(ModHotel->zeltahotel(), outside);
    // writeLedgerRow puts the balance it computed back into the caller's row: 20 + 30 = 50.
    EXPECT_DOUBLE_EQ(outside.saldo, 50);
    closeSession(1);
    QList<Row> r = rows("id_caja = 1");
    ASSERT_EQ(r.size(), 4);
    // The marker must not look for the last row of its own session, which would give 20 and lose
    // the 30 written outside it.
    EXPECT_EQ(r[3].tipo, "V");
    EXPECT_DOUBLE_EQ(r[3].saldo, 50);

    // The next session's first marker starts from the till's balance, also after a row without a session.
    TFrmFunciones::writeLedgerRow(ModHotel->zeltahotel(), outside);
    // Passing the same LedgerRow again adds a new row with a freshly computed balance, 50 + 30 =
    // 80, and does not repeat the earlier one.
    EXPECT_DOUBLE_EQ(outside.saldo, 80);
    openSession(1, 2);
    r = rows("id_caja = 1");
    // Opening marker, 20, 30, closing marker, 30 and the new opening marker.
    ASSERT_EQ(r.size(), 6);
    EXPECT_EQ(r[5].apcajas.toInt(), 2);
    EXPECT_DOUBLE_EQ(r[5].saldo, 80);
}

// Rows saved through the shared ledger dataset get the balance and number of any
// other ledger row: computed while the till is locked, and shown on the dataset's row.
TEST_F(Ledger, ARowSavedThroughTheSharedDatasetIsPricedUnderTheTillsLock) {
    // These two rows take keys 1 and 2, so the dataset's first row gets key 3. Till 1 starts at
    // 50, and the 7 of till 2 must not enter its balances.
    pay("1", 'E', 50, "1");
    pay("2", 'E', 7, "9");
    Dataset& ds = *ModHotel->PagosCobros;
    ds.openDeferred();
    struct Case {
        const char* tipo;
        double importe;
        int sesion;
        double importeStored, saldo;
    };
    // Starting from 50: + 12.35 = 62.35, - 10 = 52.35, the two markers keep it, and - 4.5 = 47.85.
    const Case cases[] = {
        {"E", 12.345, 1, 12.35, 62.35}, // amounts in cents
        {"S", 10, 1, 10, 52.35},
        {"V", 0, 1, 0, 52.35}, // the session has rows: its closing marker carries the balance
        {"V", 0, 2, 0, 52.35}, // the first row of a session starts from the kept balance
        {"E", -4.5, 2, -4.5, 47.85},
    };
    qlonglong key = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.importe));
        ds.append();
        ds.setValue("tipo", c.tipo);
        ds.setValue("fecha", day);
        ds.setValue("hora", at);
        ds.setValue("id_caja", 1);
        ds.setValue("id_modo_pago", "1");
        ds.setValue("id_apcajas", c.sesion);
        ds.setValue("importe", c.importe);
        ds.setValue("saldo", 999); // whatever the caller read before is replaced
        ASSERT_TRUE(ds.tryPost());
        EXPECT_EQ(ds.state(), Dataset::State::Browse);
        // The number is given during the save and must be visible on the current row at once,
        // without reading the table again.
        EXPECT_EQ(ds.value("id_pagoscobros").toLongLong(), key);
        EXPECT_DOUBLE_EQ(ds.number("saldo"), c.saldo);
        EXPECT_DOUBLE_EQ(ds.number("importe"), c.importeStored);
        QList<Row> stored = rows(QString("id_pagoscobros = %1").arg(key));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_DOUBLE_EQ(stored[0].saldo, c.saldo);
        EXPECT_DOUBLE_EQ(stored[0].importe, c.importeStored);
        ++key;
    }
    // Editing a stored row keeps its number and balance.
    ds.edit();
    ds.setValue("descripcion", "devolución");
    ASSERT_TRUE(ds.tryPost());
    // The two rows paid at the start plus the five cases; the edit must not have added another.
    EXPECT_EQ(count(), 7);
    EXPECT_DOUBLE_EQ(rows("id_pagoscobros = 7")[0].saldo, 47.85);

    // A row refused for missing data starts nothing; each save left no transaction
    // open and the till unlocked for the next workstation.
    ds.append();
    ds.setValue("id_caja", 1);
    EXPECT_FALSE(ds.tryPost());
    // A refused post leaves the new row in the dataset still being inserted, so it has to be
    // cancelled before going on.
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    ds.cancel();
    EXPECT_EQ(db::scalar(ModHotel->zeltahotel(), "select @@in_transaction").toInt(), 0);
    QSqlDatabase other = db::configure("ledger-other", TestServer::settings(shopName_));
    db::open(other);
    db::run(other, "START TRANSACTION");
    // With nowait a lock left on the till fails at once, where a plain "for update" would wait for
    // the server's timeout.
    EXPECT_NO_THROW(db::run(other, "select id_caja from cajas where id_caja = 1 for update nowait"));
    db::run(other, "ROLLBACK");
    other.close();
    // Assigning an empty object drops the last copy of the connection, which removeDatabase
    // expects to be gone.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("ledger-other");
    EXPECT_EQ(count(), 7);
}

// One workstation saves through the shared dataset while another writes rows of
// the same tills: every row builds on the one before it in its till, and no
// number is shared or skipped.
TEST_F(Ledger, TheSharedDatasetAndAnotherWorkstationNeverShareAPreviousBalance) {
    constexpr int perWorkstation = 20;
    std::latch start(2);
    std::string failure;
    std::thread otherWorkstation = workstation("ledger-other-ws", start, failure, [&](QSqlDatabase c) {
        for (int i = 0; i < perWorkstation; ++i) {
            // Both sides alternate between tills 1 and 2 in the same order, so they keep competing
            // for the same till.
            TFrmFunciones::LedgerRow r = movement(1 + i % 2, 2.5, "other workstation");
            TFrmFunciones::writeLedgerRow(c, r);
        }
    });
    Dataset& ds = *ModHotel->PagosCobros;
    ds.openDeferred();
    // This thread is the second party of the latch; without this call the workstation would wait
    // forever.
    start.arrive_and_wait();
    try {
        for (int i = 0; i < perWorkstation; ++i) {
            ds.append();
            ds.setValue("tipo", "E");
            ds.setValue("descripcion", "dataset");
            ds.setValue("id_caja", 1 + i % 2);
            ds.setValue("id_modo_pago", "1");
            ds.setValue("importe", 1.25);
            EXPECT_TRUE(ds.tryPost()) << i;
        }
    } catch (const DbError& e) {
        // The error is recorded and the test goes on to join, because destroying a thread that is
        // still joinable ends the program.
        ADD_FAILURE() << e.message().toStdString();
    }
    otherWorkstation.join();
    EXPECT_EQ(failure, "");

    QList<Row> all = rows();
    ASSERT_EQ(all.size(), 2 * perWorkstation);
    // Indexed by till number, so slot 0 stays unused. Keys run on across both tills, while each
    // till adds up its own balance.
    double balance[3] = {0, 0, 0};
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, i + 1);
        balance[all[i].caja] += all[i].importe;
        EXPECT_DOUBLE_EQ(all[i].saldo, balance[all[i].caja]) << "row " << all[i].id;
    }
    EXPECT_DOUBLE_EQ(balance[1] + balance[2], perWorkstation * (1.25 + 2.5));
}

// A description longer than its column is cut between whole characters: an emoji or
// a letter with its accent is kept whole or left out, never stored as "?".
TEST_F(Ledger, ALongDescriptionIsCutBetweenWholeCharacters) {
    const QString a99(99, 'a');
    const QString smile = QString::fromUtf8("😀");
    const QString eAcute = QString::fromUtf8("e\u0301"); // e and a combining accent
    // The limit of 100 counts code points, not QChars or bytes. An emoji is one code point in two
    // QChars, so it still fits after 99 letters, and 100 of them are kept. An e with a combining
    // accent is two code points; after 99 letters only the bare e would fit, so both are left out.
    const std::pair<QString, QString> cases[] = {
        {a99 + smile + "b", a99 + smile},
        {a99 + eAcute, a99},
        {smile.repeated(101), smile.repeated(100)},
        {QString::fromUtf8("Venta 12 ñandú"), QString::fromUtf8("Venta 12 ñandú")},
    };
    for (const auto& [written, stored] : cases) {
        SCOPED_TRACE(written.toStdString());
        TFrmFunciones::LedgerRow r = movement(1, 1, written);
        TFrmFunciones::writeLedgerRow(ModHotel->zeltahotel(), r);
        // The key that writeLedgerRow put into r picks out this case's row among those of earlier
        // cases.
        EXPECT_EQ(
            shopScalar("select descripcion from pagoscobros where id_pagoscobros = ?", {r.idPagoscobros})
                .toString(),
            stored);
    }
}
