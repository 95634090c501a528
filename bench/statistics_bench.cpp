// The statistics window and the numbered Z over a year of sales: 1,000,000 sale lines
// in 100,000 sales of two tills, a payment per sale, every twentieth sale invoiced,
// every day but today already in a Z. Reports, for each page, the time and the
// statements of reading it over one day and over a month, then of printing and
// storing today's Z (the report runner itself left out: only the data it reads).
// A second run reads every page over a year and over a month against floors measured
// beside it, prints each page's statements with the keys their plans read, and fails
// past the pages' targets.
#include "bench/benchsupport.h"
#include "db/database.h"
#include "db/preparedsql.h"
#include "printing/unitfunciones_print.h"
#include "tests/tills/tillfixture.h"
#include "tills/unitconsultas.h"
#include "tills/unitreports.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Takes its own copy because it sorts it. An even count gives the upper of the two middle values,
// not their mean: 200 trips give index 100, the 101st smallest, and three runs give the second. No
// values give 0, so a caller that divides by the result needs a lower bound of its own.
double medianOf(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Wall-clock time alone, with no statement count. The floors are measured with it, while the pages
// go through timed(), which reports their statements too.
double msOf(const std::function<void()>& step) {
    QElapsedTimer t;
    t.start();
    step();
    return t.nsecsElapsed() / 1e6;
}

// Each step of the statement's plan: table, access, key and the rows it expects to read.
void printPlan(QSqlDatabase db, const QString& sql, const QVariantList& params) {
    // The parameters are bound as for the real statement, so the optimizer plans for the actual
    // dates; a short span and a long one can come out with different keys.
    QSqlQuery plan = db::run(db, "EXPLAIN " + sql, params);
    const QSqlRecord r = plan.record();
    QStringList steps;
    while (plan.next()) {
        const QString table = plan.value(r.indexOf("table")).toString();
        const QString key = plan.value(r.indexOf("key")).toString();
        // An empty key, a step that reads without an index, is printed as "-".
        steps << QString("%1 %2 by %3 (%4 rows)")
                     .arg(table, plan.value(r.indexOf("type")).toString(), key.isEmpty() ? "-" : key,
                          plan.value(r.indexOf("rows")).toString());
    }
    std::printf("      plan: %s\n", steps.join("; ").toUtf8().constData());
}

} // namespace

// Fixture of both statistics tests. load() fills the tables with rows computed from a sequence, so
// a given number of lines gives the same shop on each run apart from the dates, which count back
// from today. timed() watches the data module's connection.
class StatisticsBench : public TillTest {
  protected:
    using Sample = bench::Sample;
    Sample timed(const std::function<void()>& step) { return bench::timed(ModHotel->zeltahotel(), step); }
    void load(int saleLines) {
        // Ten lines make a sale. A million lines give 100,000 sales at 273 a day, which reach back
        // 366 days. The lower bound of 1 matters below 3,650 lines, where the division gives 0 and
        // the insert of the sales would divide by it.
        const int sales = saleLines / 10;
        const int perDay = std::max(1, sales / 365);
        shopExec("insert into modo_pago (id_modo_pago, modo_pago, activo) values ('2', 'Tarjeta', 'Y')");
        shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) select lpad(seq, 4, '0'), "
                 "concat('Familia ', seq), 'S' from seq_1_to_20");
        shopExec(
            "insert into fabricante (id, nombre) select seq, concat('Fabricante ', seq) from seq_1_to_30");
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "codbarras, idinterno, cafeteria, inventario, id_fabricante) select '001', '01', lpad(seq % 20 + "
            "1, 4, '0'), " +
            bench::articleSql("seq") +
            ", concat('Artículo ', seq), concat('84', lpad(seq, 11, '0')), concat('I', seq), 'S', 'S', "
            "seq % 30 + 1 from seq_1_to_2000");
        shopExec(
            "insert into cliente (dni, nombre, apellidos, pais, provincia, poblacion) select concat('C', "
            "seq), concat('Nombre ', seq), 'Apellido', 'España', concat('Provincia ', seq % 50), "
            "concat('Pueblo ', seq % 200) from seq_0_to_499");
        // Sales are dated backwards from the highest number: of 100,000, sale 100,000 and the 272
        // before it are today's, and sale 99,727 is yesterday's. Every fiftieth has the state 'R'
        // instead of 'S', so queries for closed sales must filter it out. Every tenth names a
        // customer, and the hours run from 08:00:00 to 19:59:59. The doubled percent signs pass
        // through arg() and become SQL's modulo in the last replace().
        shopExec(
            QString("insert into ventadirecta (id_venta, id_tiquet, id_camarero, fecha_venta, cerrada, "
                    "num_mesa, dni, id_caja, serie, hora, comensales) select seq, seq, 3 + seq %% 3, "
                    "curdate() - interval ((%1 - seq) div %2) day, if(seq %% 50 = 0, 'R', 'S'), lpad(seq "
                    "%% 20, 2, '0'), if(seq %% 10 = 0, concat('C', seq %% 500), null), 1 + seq %% 2, 'A', "
                    "sec_to_time(28800 + (seq * 37) %% 43200), 1 + seq %% 4 from seq_1_to_%1")
                .arg(sales)
                .arg(perDay)
                .replace("%%", "%"));
        shopExec(
            QString("insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, "
                    "cantidad, precio, avgiva, impuesto2, descuento, precio_compra, id_almacen, "
                    "complementog, z, id_factura, serie) select (seq - 1) div 10 + 1, (seq - 1) %% 10 + 1, " +
                    bench::articleSql("seq % 2000 + 1") +
                    ", lpad(seq %% 20 + 1, 4, '0'), 1 + seq %% 3, 1 + seq %% 20, if(seq %% 3, 21, 10), 0, "
                    "if(seq %% 17 = 0, 10, 0), 0.5, '01', concat('Artículo ', seq %% 2000 + 1), 0, "
                    "if(((seq - 1) div 10 + 1) %% 20 = 0, (seq - 1) div 10 + 1, null), if(((seq - 1) div 10 "
                    "+ 1) %% 20 = 0, 'A', null) from seq_1_to_%1")
                .arg(saleLines)
                .replace("%%", "%"));
        // Every earlier day has had its Z.
        shopExec("update ventadir_comg vc join ventadirecta v on v.id_venta = vc.id_venta set vc.z = "
                 "datediff(v.fecha_venta, curdate() - interval 400 day) where v.fecha_venta < curdate() and "
                 "v.cerrada = 'S'");
        // A line's z is the number of days from 400 days ago to its sale, so yesterday is 399, and
        // adding z to the same base date gives the day back. The two bases must stay equal.
        // DISTINCT reduces the thousands of lines of a day to one report, and z > 0 leaves out
        // today's lines and those of the 'R' sales.
        shopExec("insert into zreport (id, fecha, hora) select distinct z, curdate() - interval 400 day + "
                 "interval z day, '23:59:00' from ventadir_comg where z > 0");
        // Payments take the number, day, hour and till of their sale, so both sides fall into the
        // same span. The amount is a flat 10, not the total of the lines: payment totals and sales
        // totals are not meant to agree here. Every third sale is paid by method 1's alternative,
        // method 2, which was inserted at the start.
        shopExec(
            "insert into pagoscobros (id_pagoscobros, tipo, fecha, hora, importe, id_modo_pago, id_caja, "
            "id_tiquet, serie_fac, id_factura) select v.id_venta, 'E', v.fecha_venta, v.hora, 10, "
            "if(v.id_venta % 3, '1', '2'), v.id_caja, v.id_tiquet, 'A', if(v.id_venta % 20 = 0, "
            "v.id_venta, null) from ventadirecta v");
        // Refreshes the optimizer's statistics after the bulk inserts, so the plans rest on the
        // loaded sizes and not on those of nearly empty tables.
        for (const char* t : {"complementog", "ventadirecta", "ventadir_comg", "pagoscobros", "cliente"})
            shopExec(QString("analyze table %1").arg(t));
    }
};

// Measures and prints without time limits; a failure comes from the two steps of the Z. The pages
// are read first, while today's lines are still outside any Z, and storing the Z comes last
// because it changes the data.
TEST_F(StatisticsBench, EveryPageAndTheZOverAYearOfSales) {
    const int saleLines = bench::envInt("VEK_BENCH_SALE_LINES", 1000000);
    QElapsedTimer loading;
    loading.start();
    load(saleLines);
    std::printf("loaded %d sale lines in %.1f s\n", saleLines, loading.elapsed() / 1000.0);
    // The runner is a static member shared by the whole program. This replacement reports success
    // without printing, so the new Z goes on as after a good printout; the real runner is put back
    // at the end of the test.
    TFrmFunciones::reportRunner = [](const TFrmFunciones::ReportRun&) { return true; };

    // Created inside the timed step so that the constructor's own queries are measured. The
    // pointer lives outside it because the window serves the rest of the test.
    TFrmConsultas* w = nullptr;
    const Sample opening = timed([&] { w = new TFrmConsultas(); });
    std::printf("%-28s %9.1f ms  %3lld statements\n", "opening (today's totals)", opening.ms,
                opening.statements);
    // Indexed by the tab number, so the names must stay in the order of stats::Tab and number at
    // least stats::TabCount.
    static const char* const pages[] = {"Totales",     "Categorías", "Productos", "Empleados", "Impuestos",
                                        "Mesas",       "Pagos",      "Log",       "Clientes",  "Lugares",
                                        "Fabricantes", "Cupones",    "Rotación",  "Comensal"};
    double slowest = 0;
    for (int days : {1, 31}) {
        // Both ends of the span count: 1 day gives an offset of 0, today alone, and 31 days give
        // -30.
        w->fechaDesde->setDate(QDate::currentDate().addDays(1 - days));
        std::printf("-- %d day(s)\n", days);
        for (int t = 0; t < stats::TabCount; ++t) {
            const Sample s = timed([&] {
                // Selecting the tab that is already current emits no change signal and would time
                // nothing, so that page is queried directly. The others are read by switching to
                // them, as a user does.
                if (w->tabs->currentIndex() == t)
                    w->HacerConsulta();
                else
                    w->tabs->setCurrentIndex(t);
            });
            slowest = std::max(slowest, s.ms);
            std::printf("%-28s %9.1f ms  %3lld statements  (%d rows)\n", pages[t], s.ms, s.statements,
                        w->dataset(stats::Tab(t))->recordCount());
        }
        // Back to the first page, so the next span starts from the same tab and the Z below starts
        // from the totals.
        w->tabs->setCurrentIndex(0);
    }
    w->BtnInformeZNumeradoClick();
    // ASSERT_TRUE inside the lambda returns from the lambda, not from the test. After a failure
    // the run still reaches the end, where the window is deleted and the report runner restored.
    const Sample printing = timed([&] { ASSERT_TRUE(w->BtnNuevoInformeClick()); });
    std::printf("%-28s %9.1f ms  %3lld statements  (%s in today's Z)\n", "new Z (data of its printout)",
                printing.ms, printing.statements,
                qPrintable(w->dataset(stats::Totales)->value("Total").toString()));
    const Sample storing = timed([&] { ASSERT_TRUE(w->BtnSiClick()); });
    std::printf("%-28s %9.1f ms  %3lld statements\n", "storing the Z", storing.ms, storing.statements);
    std::printf("slowest page %.1f ms\n", slowest);
    delete w;
    TFrmFunciones::reportRunner = TFrmReports::run;
}

// Every page over a year and over a month of sales, each time also as a multiple of
// two floors measured in the same run and over the same span: a bare round trip, and
// a plain scan of the span's sale lines (a count and a sum over the closed sales of
// those days and their lines). A page over a year must be within 1 s, over a month
// within 200 ms; a list that can be long (the log) is timed to its first rows shown
// and to its next page.
TEST_F(StatisticsBench, EveryPageOverAYearAndAMonth) {
    const int saleLines = bench::envInt("VEK_BENCH_SALE_LINES", 1000000);
    const int runs = bench::envInt("VEK_BENCH_RUNS", 3);
    QElapsedTimer loading;
    loading.start();
    load(saleLines);
    // The rotation page reads the year's goods received and the stock of its articles.
    shopExec(
        "insert into proveedor (id_proveedor, razon_social) select lpad(seq, 2, '0'), concat('Proveedor ', "
        "seq) from seq_1_to_5");
    // The dates go back 0 to 364 days, so each note lies within the year that the pages are read
    // over.
    shopExec(
        "insert into albaran (id_albaran, id_proveedor, fecha_albaran) select concat('A', seq), lpad(1 + "
        "seq % 5, 2, '0'), curdate() - interval (seq % 365) day from seq_1_to_5000");
    // A note is known by its number and its supplier, so the supplier is worked out here from the
    // note's number with the formula of the insert above. For seq 7 the note is A8 and the
    // supplier 1 + 8 % 5, that is 04, in both tables. Each note gets ten lines.
    shopExec("insert into alb_comg (id_albaran, id_proveedor, id_complementog, cantidad, precio) select "
             "concat('A', 1 + seq % 5000), lpad(1 + (1 + seq % 5000) % 5, 2, '0'), " +
             bench::articleSql("seq % 2000 + 1") + ", 1 + seq % 12, 0.5 + seq % 7 from seq_1_to_50000");
    for (const char* w : {"01", "02"})
        shopExec(
            QString("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_complementog, "
                    "cantidad, variacion) select '01', '001', '%1', " +
                    bench::articleSql("seq") + ", seq % 40, 0 from seq_1_to_2000")
                .arg(w));
    for (const char* t : {"albaran", "alb_comg", "almacen_complementg"})
        shopExec(QString("analyze table %1").arg(t));
    std::printf("loaded %d sale lines, 5,000 goods-received notes of 50,000 lines and the stock in %.1f s\n",
                saleLines, loading.elapsed() / 1000.0);
    QSqlDatabase db = ModHotel->zeltahotel();

    QVector<double> trips;
    for (int i = 0; i < 200; ++i)
        trips << msOf([&] { prepared::run(db, "DO 1").finish(); });
    // The lower bound keeps the divisions below from dividing by zero; the same is done for the
    // scan.
    const double trip = std::max(medianOf(trips), 1e-3);
    std::printf("floor: one round trip (DO 1) median %.3f ms\n", trip);

    TFrmConsultas* w = new TFrmConsultas();
    static const char* const pages[] = {"Totales",     "Categorías", "Productos", "Empleados", "Impuestos",
                                        "Mesas",       "Pagos",      "Log",       "Clientes",  "Lugares",
                                        "Fabricantes", "Cupones",    "Rotación",  "Comensal"};
    const struct {
        const char* name;
        int days;
        double targetMs;
    } spans[] = {{"a year", 365, 1000}, {"a month", 31, 200}};
    for (const auto& span : spans) {
        const QDate from = QDate::currentDate().addDays(1 - span.days), to = QDate::currentDate();
        // Shares the pages' span and reads sales and lines with one join and no grouping, which
        // makes it a yardstick for the cost of touching the rows. The count comes first because it
        // is the value read back as the number of lines.
        const QString scanSql = "SELECT COUNT(*), SUM(vc.cantidad * vc.precio) FROM ventadirecta v JOIN "
                                "ventadir_comg vc ON vc.id_venta = v.id_venta WHERE v.cerrada = 'S' AND "
                                "v.fecha_venta BETWEEN ? AND ?";
        QVector<double> scans;
        qlonglong lines = 0;
        // At least three scans even when fewer runs are asked for, so one slow first read from a
        // cold cache does not become the median.
        for (int i = 0; i < std::max(runs, 3); ++i)
            scans << msOf([&] { lines = db::scalar(db, scanSql, {from, to}).toLongLong(); });
        const double scan = std::max(medianOf(scans), 1e-3);
        std::printf("\n-- %s (%s to %s): floor: a plain scan of its %lld closed sale lines median %.1f ms\n",
                    span.name, qPrintable(from.toString(Qt::ISODate)), qPrintable(to.toString(Qt::ISODate)),
                    lines, scan);
        printPlan(db, scanSql, {from, to});
        // Done outside the timed step, so work set off by changing the tab or the dates is not
        // charged to a page. It also leaves tab 0 current, so the first page is queried directly.
        w->tabs->setCurrentIndex(0);
        w->fechaDesde->setDate(from);
        w->FechaHasta->setDate(to);
        for (int t = 0; t < stats::TabCount; ++t) {
            QVector<double> times;
            Sample s{0, 0};
            // For the pages after the first, run one switches to the tab and the later runs repeat
            // the query on it. With three runs the median covers both ways in, while the statement
            // count printed is that of the last run.
            for (int i = 0; i < runs; ++i) {
                s = timed([&] {
                    if (w->tabs->currentIndex() == t)
                        w->HacerConsulta();
                    else
                        w->tabs->setCurrentIndex(t);
                });
                times << s.ms;
            }
            const double ms = medianOf(times);
            std::printf("  %-12s %9.1f ms (%5.2f scans, %8.0f trips)  %3lld statements  %6d rows shown\n",
                        pages[t], ms, ms / scan, ms / trip, s.statements,
                        w->dataset(stats::Tab(t))->recordCount());
            // The log's statements are those of its first page: the span of its sales, then the page.
            QList<stats::Query> statements;
            // This is a separate pager, built from the window's current filters to obtain the
            // statements; the position of the log shown in the window does not move.
            if (t == stats::Log) {
                stats::LogPages log(w->filters(), w->options());
                statements << log.span() << log.next(db);
            } else {
                statements << stats::tabQuery(stats::Tab(t), w->filters(), w->options());
            }
            for (const stats::Query& q : statements) {
                // A query without text has nothing to explain, and EXPLAIN alone would be a syntax
                // error.
                if (q.sql.isEmpty()) continue;
                std::printf("      %s...\n", qPrintable(q.sql.simplified().left(90)));
                printPlan(db, q.sql, q.params);
            }
            // A page past its target is recorded without stopping the test, so one run shows all
            // the slow pages.
            if (ms > span.targetMs)
                ADD_FAILURE() << pages[t] << " over " << span.name << " took " << ms << " ms, more than "
                              << span.targetMs;
            QAbstractItemModel* model = w->grid(stats::Tab(t))->model();
            if (model->canFetchMore({})) {
                QVector<double> more;
                // Each fetch appends further rows, so the samples are successive pages and not
                // repeats of one. The loop ends early when the rows run out; the check before it
                // ensures at least one sample for the median.
                for (int i = 0; i < runs && model->canFetchMore({}); ++i)
                    more << timed([&] { model->fetchMore({}); }).ms;
                std::printf("  %-12s %9.1f ms (%5.2f scans, %8.0f trips)  its next page (%d rows shown)\n",
                            "", medianOf(more), medianOf(more) / scan, medianOf(more) / trip,
                            w->dataset(stats::Tab(t))->recordCount());
                if (medianOf(more) > span.targetMs)
                    ADD_FAILURE() << pages[t] << "'s next page over " << span.name << " took "
                                  << medianOf(more) << " ms";
            }
        }
    }
    delete w;
}
