// The numbered Z over a year of sales: 1,000,000 sale lines in 100,000 sales of two
// tills, a payment per sale, every twentieth sale invoiced, one in fifty a breakage.
// First in a shop that never made a Z, then in one where every day but today had its
// Z. Reports the time and statements of opening the Z panel, printing the new Z (the
// data its printout reads; the report runner itself is left out) and storing it, each
// also as a multiple of two floors measured in the same run: a bare round trip and a
// plain scan of the lines in no Z. Prints every statement the Z sent with its time and
// plan, and fails past the targets or on a statement of a day's Z that reads a whole
// table.
#include "bench/benchsupport.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "printing/unitfunciones_print.h"
#include "tests/tills/tillfixture.h"
#include "tills/unitconsultas.h"
#include "tills/unitreports.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double roundTripMs = 1, scanMs = 1;

} // namespace

// One numbered Z as a user makes it (ZBench::makeZ): the Z panel, "Nuevo Informe" and
// "Si". Its steps' times and the statements that read a whole table.
struct ZRun {
    bench::Sample printing, storing;
    QStringList wholeReads;
};

class ZBench : public TillTest {
  protected:
    using Sample = bench::Sample;
    Sample timed(const std::function<void()>& step) { return bench::timed(ModHotel->zeltahotel(), step); }

    // A year of sales, ten lines each, one a day in fifty a breakage. With earlierInAZ every
    // day but today already had its Z (a Z a day, numbered by the day), as the sales were
    // written: else no line is in a Z.
    void load(int saleLines, bool earlierInAZ) {
        shopExec("insert into modo_pago (id_modo_pago, modo_pago, activo) values ('2', 'Tarjeta', 'Y')");
        shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) select lpad(seq, 4, '0'), "
                 "concat('Familia ', seq), 'S' from seq_1_to_20");
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "codbarras, idinterno, cafeteria, inventario) select '001', '01', lpad(seq % 20 + 1, 4, '0'), " +
            bench::articleSql("seq") +
            ", concat('Artículo ', seq), concat('84', lpad(seq, 11, '0')), concat('I', seq), 'S', 'S' from "
            "seq_1_to_2000");
        const int sales = std::max(1, saleLines / 10);
        const int perDay = std::max(1, sales / 365);
        // The days before today of sale n, and the Z it is in.
        const QString daysAgo = QString("((%1 - %2) div %3)").arg(sales);
        auto zOf = [&](const char* sale) {
            return earlierInAZ ? QString("if(%1 > 0 and %2 %% 50 <> 0, 400 - %1, 0)")
                                     .arg(daysAgo.arg(sale).arg(perDay), sale)
                               : QString("0");
        };
        shopExec(
            QString("insert into ventadirecta (id_venta, id_tiquet, id_camarero, fecha_venta, cerrada, "
                    "num_mesa, dni, id_caja, serie, hora, comensales) select seq, seq, 3 + seq %% 3, "
                    "curdate() - interval %1 day, if(seq %% 50 = 0, 'R', 'S'), lpad(seq %% 20, 2, '0'), "
                    "if(seq %% 10 = 0, concat('C', seq %% 500), null), 1 + seq %% 2, 'A', sec_to_time(28800 "
                    "+ (seq * 37) %% 43200), 1 + seq %% 4 from seq_1_to_%2")
                .arg(daysAgo.arg("seq").arg(perDay))
                .arg(sales)
                .replace("%%", "%"));
        const char* sale = "((seq - 1) div 10 + 1)";
        shopExec(
            QString("insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, cantidad, "
                    "precio, avgiva, impuesto2, descuento, precio_compra, id_almacen, complementog, z, "
                    "id_factura, serie) select %1, (seq - 1) %% 10 + 1, " +
                    bench::articleSql("seq % 2000 + 1") +
                    ", lpad(seq %% 20 + 1, 4, '0'), 1 + seq %% 3, 1 + seq %% 20, if(seq %% 3, 21, 10), "
                    "if(seq %% 7 = 0, 5, 0), if(seq %% 17 = 0, 10, 0), 0.5, '01', concat('Artículo ', seq "
                    "%% 2000 + 1), %2, if(%1 %% 20 = 0, %1, null), if(%1 %% 20 = 0, 'A', null) from "
                    "seq_1_to_%3")
                .arg(sale, zOf(sale))
                .arg(sales * 10)
                .replace("%%", "%"));
        shopExec(
            QString("insert into pagoscobros (id_pagoscobros, tipo, fecha, hora, importe, id_modo_pago, "
                    "id_caja, id_tiquet, serie_fac, id_factura, z) select v.id_venta, 'E', v.fecha_venta, "
                    "v.hora, 10, if(v.id_venta %% 3, '1', '2'), v.id_caja, v.id_tiquet, 'A', if(v.id_venta "
                    "%% 20 = 0, v.id_venta, null), %1 from ventadirecta v")
                .arg(zOf("v.id_venta"))
                .replace("%%", "%"));
        shopExec("insert into zreport (id, fecha, hora) select distinct z, curdate() - interval 400 day + "
                 "interval z day, '23:59:00' from pagoscobros where z > 0");
        for (const char* t : {"complementog", "ventadirecta", "ventadir_comg", "pagoscobros"})
            shopExec(QString("analyze table %1").arg(t));
    }

    // A bare round trip and a plain scan of the lines in no Z, each the median of a few.
    static void measureFloors(QSqlDatabase db) {
        roundTripMs = bench::medianMs(200, [&] { prepared::run(db, "DO 1").finish(); });
        scanMs = bench::medianMs(
            7, [&] { db::scalar(db, "SELECT SUM(cantidad * precio) FROM ventadir_comg WHERE z = 0"); });
        std::printf("floors: one round trip (DO 1) median %.3f ms; a plain scan of the lines in no Z "
                    "(SUM(cantidad * precio) over ventadir_comg where z = 0) median %.1f ms\n",
                    roundTripMs, scanMs);
    }

    static void report(const char* what, const Sample& s) {
        std::printf("%-34s %9.1f ms (%8.1f trips, %5.2f scans)  %3lld statements\n", what, s.ms,
                    s.ms / roundTripMs, s.ms / scanMs, s.statements);
    }
    static void target(const char* what, const Sample& s, double mostMs) {
        if (s.ms > mostMs) ADD_FAILURE() << what << ": " << s.ms << " ms, the target is at most " << mostMs;
    }

    // The statements the window's connection sent, from the server's own log.
    void startLog() {
        shopExec("set global log_output = 'TABLE'");
        shopExec("truncate table mysql.general_log");
        shopExec("set global general_log = 1");
    }
    QStringList stopLog() {
        shopExec("set global general_log = 0");
        const qlonglong thread = db::scalar(ModHotel->zeltahotel(), "select connection_id()").toLongLong();
        // Each statement's time is taken as the time to the next one the connection sent.
        QSqlQuery q =
            db::run(shop(),
                    "select convert(argument using utf8mb4), timestampdiff(microsecond, event_time, "
                    "lead(event_time) over (order by event_time)) from mysql.general_log where "
                    "thread_id = ? and command_type in ('Query', 'Execute', 'Prepare') order by "
                    "event_time",
                    {thread});
        QStringList out;
        std::printf("statements sent, each with the time until the next:\n");
        while (q.next()) {
            const QString sql = q.value(0).toString().simplified();
            std::printf("  %8.1f ms  %s\n", q.value(1).toDouble() / 1000.0, qPrintable(sql.left(110)));
            const QString head = sql.section(' ', 0, 0).toLower();
            if ((head == "select" || head == "update" || head == "insert" || head == "create") &&
                !sql.contains("session_status") && !sql.contains("connection_id()") && !out.contains(sql))
                out << sql;
        }
        return out;
    }
    // Prints each statement's plan (table, access, key, rows) on the window's connection,
    // where the held lines of a Z waiting for its answer live; returns the steps that
    // read a whole table.
    QStringList printPlans(const QStringList& statements) {
        QStringList reads;
        for (const QString& sql : statements) {
            QString explained = sql;
            // A table held for the Z is explained as the select that fills it.
            const int select = sql.indexOf(" select ", 0, Qt::CaseInsensitive);
            // An insert of values reads no table, though its plan says "ALL".
            if (sql.startsWith("insert", Qt::CaseInsensitive) && select < 0) {
                std::printf("  %s\n", qPrintable(sql.left(200)));
                continue;
            }
            if (sql.startsWith("create", Qt::CaseInsensitive)) {
                if (select < 0) continue;
                explained = sql.mid(select + 1);
            }
            std::printf("  %s\n", qPrintable(sql.left(200)));
            // The tables held for the Z are the Z itself, read whole on purpose; the payment
            // methods are the shop's handful, every one a row of the payments page; the server's
            // catalogue is read by schema and table name.
            QSet<QString> whole{"zsales", "zitems", "zpayments", "modo_pago", "tables"};
            QRegularExpressionMatchIterator names =
                QRegularExpression("\\b(?:zsales|zitems|zpayments|modo_pago)\\s+(\\w+)").globalMatch(sql);
            while (names.hasNext())
                whole << names.next().captured(1);
            try {
                QSqlQuery plan = db::run(ModHotel->zeltahotel(), "EXPLAIN " + explained);
                while (plan.next()) {
                    const QString table = plan.value("table").toString(),
                                  type = plan.value("type").toString();
                    std::printf("      %-14s %-7s %-28s %s rows\n", qPrintable(table), qPrintable(type),
                                qPrintable(plan.value("key").toString().isEmpty()
                                               ? "-"
                                               : plan.value("key").toString()),
                                qPrintable(plan.value("rows").toString()));
                    if ((type == "ALL" || type == "index") && !table.isEmpty() && !table.startsWith('<') &&
                        !whole.contains(table))
                        reads << table + " (" + type + ") by " + sql.left(200);
                }
            } catch (const DbError& e) {
                std::printf("      (not explained: %s)\n", qPrintable(e.message().left(120)));
            }
        }
        return reads;
    }
    ZRun makeZ() {
        TFrmFunciones::reportRunner = [](const TFrmFunciones::ReportRun&) { return true; };
        QSqlDatabase db = ModHotel->zeltahotel();
        measureFloors(db);
        ZRun out;
        auto* w = new TFrmConsultas();
        report("Z panel opened (its totals)", timed([&] { w->BtnInformeZNumeradoClick(); }));
        startLog();
        out.printing = timed([&] { EXPECT_TRUE(w->BtnNuevoInformeClick()); });
        report("new Z (data of its printout)", out.printing);
        std::printf("  its total %s over %s lines\n",
                    qPrintable(w->dataset(stats::Totales)->value("Total").toString()),
                    qPrintable(db::scalar(db, "select sum(lineas) from zsales").toString()));
        const QStringList printed = stopLog();
        std::printf("statements of the printout and their plans:\n");
        out.wholeReads << printPlans(printed);
        startLog();
        out.storing = timed([&] { EXPECT_TRUE(w->BtnSiClick()); });
        report("storing the Z", out.storing);
        const QStringList stored = stopLog();
        std::printf("statements of the storing and their plans (explained on a Z held again):\n");
        stats::captureZLines(db);
        out.wholeReads << printPlans(stored);
        stats::releaseZLines(db);
        delete w;
        TFrmFunciones::reportRunner = TFrmReports::run;
        return out;
    }
};

TEST_F(ZBench, ANumberedZOverAMillionLinesNeverInAZ) {
    const int saleLines = bench::envInt("VEK_BENCH_SALE_LINES", 1000000);
    QElapsedTimer loading;
    loading.start();
    load(saleLines, false);
    std::printf("loaded %d sale lines in no Z in %.1f s\n", saleLines, loading.elapsed() / 1000.0);
    const ZRun z = makeZ();
    target("new Z over a year never in a Z", z.printing, 1000);
    target("storing it", z.storing, 3000);
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where z = 0").toInt(),
              shopScalar("select count(*) from ventadir_comg vc join ventadirecta v on v.id_venta = "
                         "vc.id_venta where v.cerrada <> 'S'")
                  .toInt());
}

TEST_F(ZBench, ADaysZAfterAYearOfThem) {
    const int saleLines = bench::envInt("VEK_BENCH_SALE_LINES", 1000000);
    QElapsedTimer loading;
    loading.start();
    load(saleLines, true);
    std::printf("loaded %d sale lines, every day but today in a Z, in %.1f s\n", saleLines,
                loading.elapsed() / 1000.0);
    const ZRun z = makeZ();
    target("a day's Z", z.printing, 200);
    target("storing a day's Z", z.storing, 200);
    std::printf("statements of a day's Z that read a whole table: %d\n", int(z.wholeReads.size()));
    for (const QString& read : z.wholeReads)
        ADD_FAILURE() << read.toStdString();
}
