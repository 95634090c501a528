#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "sales/saleclosing.h"
#include "tests/sales/tenderscript.h"
#include "tests/support/dbfixture.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <memory>
#include <vector>

// Eight workstations close sales at the same moment on two tills of one series,
// each on a database connection of its own: every ticket number is given once,
// none is skipped, and each till's running balance stays right, whether the
// payments were recorded before the closing or written by it.
class ClosingConcurrency : public DbTest {
  protected:
    static constexpr int workers = 8;
    static constexpr int salesEach = 6;

    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Barra'), (2, 'Terraza')");
        shopExec("insert into apcajas (id_apcajas, id_caja, fecha_apertura, abierta) values "
                 "(7, 1, curdate(), 'S'), (8, 2, curdate(), 'S')");
        // Sales 101 on, each with two lines: 2 x 3.00 net at 10 % and 1 x 5.00 net at 21 %.
        for (int n = 0; n < workers * salesEach; ++n) {
            const int venta = 101 + n;
            shopExec("insert into ventadirecta (id_venta, cerrada, serie, id_caja, num_mesa) values (?, 'M', "
                     "'F', ?, "
                     "'00')",
                     {venta, tillOf(n / salesEach)});
            shopExec(
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
                "descuento, impuesto2) values (?, 1, '00001', 2, 3, 10, 0, 0), (?, 2, '00002', 1, 5, 21, 0, "
                "0)",
                {venta, venta});
        }
    }
    static int tillOf(int worker) { return worker % 2 + 1; }

    struct Outcome {
        QStringList errors;
        QList<qlonglong> tickets;
    };

    // One workstation: for each of its sales the tender's payments (12.65 due: 20
    // given and 7.35 back), then the closing.
    static void workstation(int worker, QSemaphore* start, Outcome* out, QMutex* lock) {
        QStringList errors;
        QList<qlonglong> tickets;
        try {
            QSqlDatabase database = db::threadConnection(TModHotel::connectionName);
            start->acquire();
            for (int i = 0; i < salesEach; ++i) {
                const int venta = 101 + worker * salesEach + i;
                const int caja = tillOf(worker);
                saleclosing::Request request;
                // Half of the workstations of each till hand the payments to the closing,
                // which writes them in its own transaction; the others record them first.
                const bool handed = worker / 2 % 2 == 1;
                for (double importe : {20.0, -7.35}) {
                    TFrmFunciones::LedgerRow row =
                        tenderscript::salePayment(venta, importe, "1", caja, caja == 1 ? 7 : 8);
                    if (handed)
                        request.payments << row;
                    else
                        TFrmFunciones::writeLedgerRow(database, row);
                }
                request.idVenta = venta;
                request.serie = "F";
                request.idCamarero = worker + 1;
                request.idCaja = caja;
                request.tarifa = "Default";
                request.modoPago = "1";
                request.idEmpresa = "001";
                request.idCentro = "01";
                tickets << saleclosing::close(database, request).idTiquet;
            }
            prepared::forget(database);
        } catch (const DbError& e) {
            errors << QString("worker %1: %2").arg(worker).arg(e.message());
        } catch (const std::exception& e) {
            errors << QString("worker %1: %2").arg(worker).arg(e.what());
        }
        QMutexLocker locked(lock);
        out->errors << errors;
        out->tickets << tickets;
    }
};

TEST_F(ClosingConcurrency, EveryTicketNumberOnceNoneSkippedAndEveryBalanceRight) {
    QSemaphore start;
    QMutex lock;
    Outcome outcome;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int worker = 0; worker < workers; ++worker) {
        threads.emplace_back(
            QThread::create(&ClosingConcurrency::workstation, worker, &start, &outcome, &lock));
        threads.back()->start();
    }
    start.release(workers); // all at once
    // A closing that waits for ever would hang the suite: the run is bounded.
    QDeadlineTimer deadline(240000);
    for (auto& t : threads)
        ASSERT_TRUE(t->wait(deadline)) << "the closings did not end";
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join("\n").toStdString();

    const int sales = workers * salesEach;
    std::sort(outcome.tickets.begin(), outcome.tickets.end());
    QList<qlonglong> expected;
    for (int n = 1; n <= sales; ++n)
        expected << n;
    EXPECT_EQ(outcome.tickets, expected);
    EXPECT_EQ(shopScalar("select count(*) from tiquet where serie = 'F'").toInt(), sales);
    EXPECT_EQ(shopScalar("select count(distinct id_tiquet) from tiquet where serie = 'F'").toInt(), sales);
    EXPECT_EQ(shopScalar("select min(id_tiquet) from tiquet").toInt(), 1);
    EXPECT_EQ(shopScalar("select max(id_tiquet) from tiquet").toInt(), sales);

    // Each sale closed with its own ticket, the ticket's total and session, and both
    // of its payments linked to it.
    QSqlQuery q = db::run(
        shop(), "select v.id_venta, v.cerrada, v.id_tiquet, t.total, t.bi, t.id_caja, t.id_apcajas, "
                "(select count(*) from pagoscobros p where p.id_venta = v.id_venta and p.id_tiquet = "
                "v.id_tiquet and p.serie_fac = 'F') from ventadirecta v left join tiquet t on t.serie = "
                "'F' and t.id_tiquet = v.id_tiquet order by v.id_venta");
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString venta = q.value(0).toString();
        EXPECT_EQ(q.value(1).toString(), "S") << venta.toStdString();
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 12.65) << venta.toStdString();
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 11.00) << venta.toStdString();
        EXPECT_EQ(q.value(6).toInt(), q.value(5).toInt() == 1 ? 7 : 8) << venta.toStdString();
        EXPECT_EQ(q.value(7).toInt(), 2) << venta.toStdString();
    }
    EXPECT_EQ(rows, sales);

    // Each till's rows, in order, carry the running balance of that till.
    for (int caja : {1, 2}) {
        QSqlQuery r = db::run(
            shop(), "select importe, saldo from pagoscobros where id_caja = ? order by id_pagoscobros",
            {caja});
        double balance = 0;
        int count = 0;
        while (r.next()) {
            balance = TFrmFunciones::Redondea(2, balance + r.value(0).toDouble());
            EXPECT_DOUBLE_EQ(r.value(1).toDouble(), balance) << "till " << caja << " row " << count;
            ++count;
        }
        EXPECT_EQ(count, sales); // half the sales, two rows each
        EXPECT_DOUBLE_EQ(balance, TFrmFunciones::Redondea(2, sales / 2 * 12.65));
    }
}

// Another workstation takes the ticket number and the ledger key this closing read,
// between its read and its writes: the closing's writes go again under the next
// numbers, and nothing is written twice or skipped.
TEST_F(ClosingConcurrency, NumbersTakenBetweenTheReadAndTheWritesGoToTheNextOnes) {
    QSqlDatabase database = ModHotel->zeltahotel();
    saleclosing::Request request{.idVenta = 101,
                                 .ticket = true,
                                 .serie = "F",
                                 .idCamarero = 1,
                                 .idCaja = 1,
                                 .tarifa = "Default",
                                 .modoPago = "1",
                                 .idEmpresa = "001",
                                 .idCentro = "01",
                                 .when = QDateTime::currentDateTime(),
                                 .payments = {},
                                 .checkMinimumStock = false};
    for (double importe : {20.0, -7.35})
        request.payments << tenderscript::salePayment(101, importe, "1", 1, 7);
    saleclosing::afterStatement = [this](int step) {
        if (step != 4) return;
        shopExec("insert into tiquet (serie, id_tiquet, total) values ('F', 1, 1)");
        shopExec("insert into pagoscobros (id_pagoscobros, tipo, importe, saldo, id_caja, id_venta) values "
                 "(1, 'E', 5, 5, 2, 102)");
    };
    const saleclosing::Result closed = saleclosing::close(database, request);
    saleclosing::afterStatement = {};

    EXPECT_EQ(closed.idTiquet, 2);
    EXPECT_EQ(shopScalar("select id_tiquet from ventadirecta where id_venta = 101").toInt(), 2);
    EXPECT_EQ(shopScalar("select count(*) from tiquet where serie = 'F'").toInt(), 2);
    EXPECT_DOUBLE_EQ(shopScalar("select total from tiquet where serie = 'F' and id_tiquet = 2").toDouble(),
                     12.65);
    QSqlQuery q = db::run(shop(), "select id_pagoscobros, importe, saldo, id_tiquet from pagoscobros "
                                  "where id_venta = 101 order by id_pagoscobros");
    QList<QList<double>> rows;
    while (q.next())
        rows << QList<double>{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                              q.value(3).toDouble()};
    EXPECT_EQ(rows, (QList<QList<double>>{{2, 20, 20, 2}, {3, -7.35, 12.65, 2}}));
    EXPECT_EQ(db::scalar(database, "select @@in_transaction").toInt(), 0);
}
