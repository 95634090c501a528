// Rings up sale lines on the sales screen against a shop of many years: a large
// catalogue with stock, rate prices, variations and packs, and a million earlier
// sale lines. Reports the statements and round trips each line sends and the time
// it takes, also as a multiple of one bare round trip, and fails when a count or a
// time is over its target or a statement of the line reads a whole table.
#include "bench/benchsupport.h"
#include "core/unitfunciones_ledger.h"
#include "db/database.h"
#include "db/preparedsql.h"
#include "sales/saleclosing.h"
#include "tests/sales/salesfixture.h"
#include "tests/sales/tenderscript.h"
#include "tests/support/planaudit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

namespace {

using bench::articleSql;
using bench::envInt;

struct Sample {
    double ms;
    double cpuMs; // of this program: the rest is the server and the way there and back
    qlonglong statements;
    qlonglong roundTrips; // statements, and the prepares and resets that wait for an answer too
};

// The time of one bare round trip (`DO 1`) on the connection, measured in the same
// run: every figure is also printed as a multiple of it, so runs on different
// machines compare.
double roundTripMs = 0;

double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Prints the samples' times (median and 99th percentile, in ms and in round trips)
// and counts; returns the median counts so the caller can hold them to a target.
struct Counts {
    qlonglong statements = 0, roundTrips = 0;
};
Counts report(const char* what, QVector<Sample> samples, const char* unit = "line") {
    if (samples.isEmpty()) return {};
    QVector<double> cpu;
    QVector<double> statements, trips;
    for (const Sample& s : samples) {
        cpu << s.cpuMs;
        statements << double(s.statements);
        trips << double(s.roundTrips);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    const double med = samples[samples.size() / 2].ms;
    const double p99 = samples[std::min<int>(samples.size() - 1, int(samples.size() * 0.99))].ms;
    const double rt = roundTripMs > 0 ? roundTripMs : 1;
    qlonglong least = samples[0].statements, most = samples[0].statements;
    for (const Sample& s : samples) {
        least = std::min(least, s.statements);
        most = std::max(most, s.statements);
    }
    std::printf("%-28s %5d %ss  median %6.3f ms (%5.1f round trips)  p99 %7.3f ms (%5.1f)  "
                "(of it this program %5.3f ms)\n"
                "%-28s statements per %s %.0f (%lld-%lld), round trips %.0f\n",
                what, int(samples.size()), unit, med, med / rt, p99, p99 / rt, cpu[cpu.size() / 2], "", unit,
                median(statements), least, most, median(trips));
    return {qlonglong(median(statements)), qlonglong(median(trips))};
}

} // namespace

class SaleLineBench : public SalesTest {
  protected:
    // The time a step takes, of it this program's, the statements it sends (the
    // server's Questions counter) and its round trips (with the prepares and the
    // resets of kept statements, which Questions leaves out), less what reading the
    // counters costs.
    Sample timed(const std::function<void()>& step) {
        if (overhead_.statements < 0) {
            const Sample a = counters();
            const Sample b = counters();
            overhead_ = {0, 0, b.statements - a.statements, b.roundTrips - a.roundTrips};
        }
        idle();
        const Sample before = counters();
        const std::clock_t cpu = std::clock();
        QElapsedTimer t;
        t.start();
        step();
        const double ms = t.nsecsElapsed() / 1e6;
        const double cpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
        const Sample after = counters();
        tripMs_ << bareRoundTrip();
        return Sample{ms, cpuMs, after.statements - before.statements - overhead_.statements,
                      after.roundTrips - before.roundTrips - overhead_.roundTrips};
    }
    // What the event loop does while the till waits for the next key: the events the
    // windows posted (repaints, layouts, deferred deletes) are delivered. Without it they
    // pile up through the whole run, and every post scans the pile to merge with it.
    static void idle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One bare round trip after every step, so the steps and the trips meet the same
    // load of the machine.
    QVector<double> tripMs_;

    // A kept statement that does nothing: one packet there and one back.
    static double bareRoundTrip() {
        QElapsedTimer t;
        t.start();
        prepared::run(ModHotel->zeltahotel(), "DO 1").finish();
        return t.nsecsElapsed() / 1e6;
    }
    Sample overhead_{0, 0, -1, -1};

    // Of the data module's connection and the line path's own one together.
    Sample counters() {
        Sample s{0, 0, 0, 0};
        for (QSqlDatabase d : {ModHotel->zeltahotel(), TFrmVentas::lineConnection()}) {
            QSqlQuery q =
                db::run(d, "SELECT variable_name, variable_value FROM information_schema.session_status "
                           "WHERE variable_name IN ('QUESTIONS', 'COM_STMT_PREPARE', 'COM_STMT_RESET')");
            while (q.next()) {
                const qlonglong v = q.value(1).toLongLong();
                if (q.value(0).toString() == "QUESTIONS") s.statements += v;
                s.roundTrips += v;
            }
        }
        return s;
    }

    // The median of a bare round trip on the data module's connection, of those taken
    // between the steps since the last report.
    // The figures are multiples of it; a burst of trips one after another, the quickest
    // a trip gets, is printed beside it.
    void measureRoundTrip() {
        roundTripMs = median(tripMs_);
        tripMs_.clear();
        QVector<double> burst;
        for (int i = 0; i < 2000; ++i)
            burst << bareRoundTrip();
        std::printf("one round trip (DO 1 on the same connection): median %.3f ms once after each step "
                    "(the unit below), %.3f ms in a burst of 2000\n",
                    roundTripMs, median(burst));
    }

    // A count over its target fails the run (a benchmark's failure, not a test's).
    static void target(const char* what, qlonglong value, qlonglong most) {
        if (value > most) ADD_FAILURE() << what << ": " << value << ", the target is at most " << most;
    }
    static void targetTime(const char* what, const QVector<Sample>& samples, double mostRoundTrips) {
        QVector<double> ms;
        for (const Sample& s : samples)
            ms << s.ms;
        const double m = median(ms) / (roundTripMs > 0 ? roundTripMs : 1);
        if (m > mostRoundTrips)
            ADD_FAILURE() << what << ": median " << m << " round trips' worth, the target is at most "
                          << mostRoundTrips;
    }

    void load(int articles, int saleLines) {
        QElapsedTimer t;
        t.start();
        const QString n = QString("seq_1_to_%1").arg(articles);
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, codbarras, idinterno, cafeteria, venta) "
            "select '001', '01', if(seq % 2, '0001', '0002'), " +
            articleSql("seq + 100") +
            ", concat('Artículo ', seq), 1 + seq % 50, round((1 + seq % 50) * 1.21, 2), 21, 0.5, "
            "concat('84', lpad(seq, 11, '0')), concat('I', seq), 'S', 'S' from " +
            n);
        shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                 "id_complementog, "
                 "cantidad, variacion) select '01', '001', '01', '0001', " +
                 articleSql("seq + 100") + ", 1000, 0 from " + n);
        shopExec("insert into tarifa (id_tarifa, nombre) values ('2', 'Terraza')");
        shopExec("insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) select '2', " +
                 articleSql("seq + 100") + ", 3 from " + n + " where seq % 3 = 0");
        shopExec("insert into variaciones (id_complementog, codbarras, tipo, color, talla) select " +
                 articleSql("seq + 100") + ", concat('77', lpad(seq, 11, '0')), 'T', 'Rojo', 'M' from " + n +
                 " where seq % 10 = 0");
        shopExec("insert into pack (id_complementog, id_complementog1, cantidad) select " +
                 articleSql("seq + 100") + ", " + articleSql("seq + 101") + ", 2 from " + n +
                 " where seq % 100 = 0");
        // Earlier sales of ten lines each, closed with their tickets.
        const int sales = std::max(1, saleLines / 10);
        shopExec(
            QString("insert into ventadirecta (id_venta, cerrada, serie, id_tiquet, fecha_venta, id_caja, "
                    "num_mesa) select seq, 'S', 'F', seq, curdate() - interval (seq % 1000) day, 1, '00' "
                    "from seq_1_to_%1")
                .arg(sales));
        shopExec(QString("insert into tiquet (serie, id_tiquet, fecha_tiquet, total, id_caja) "
                         "select 'F', seq, curdate() - interval (seq % 1000) day, 10, 1 from seq_1_to_%1")
                     .arg(sales));
        shopExec(
            QString(
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
                "pvptiquet, total, variacion, observaciones) select (seq - 1) div 10 + 1, (seq - 1) % 10 + "
                "1, " +
                articleSql(QString("(seq % %1) + 100").arg(articles).toUtf8().constData()) +
                ", 1, 1, 21, 1.21, 1.21, 0, '' from seq_1_to_%2")
                .arg(saleLines));
        for (const char* table : {"complementog", "almacen_complementg", "comg_tarifa", "variaciones", "pack",
                                  "ventadirecta", "ventadir_comg", "tiquet"})
            shopExec(QString("analyze table %1").arg(table));
        std::printf("catalogue of %d articles and %d earlier sale lines loaded in %.1f s\n", articles,
                    saleLines, t.elapsed() / 1000.0);
    }

    QString randomArticle(int articles) {
        const int n = QRandomGenerator::global()->bounded(articles) + 1;
        return db::scalar(shop(), "select " + articleSql(QString::number(n + 100).toUtf8().constData()))
            .toString();
    }
};

TEST_F(SaleLineBench, RingingUpLines) {
    const int articles = envInt("VEK_BENCH_ARTICLES", 100000);
    const int saleLines = envInt("VEK_BENCH_SALE_LINES", 1000000);
    const int lines = envInt("VEK_BENCH_LINES", 2000);
    load(articles, saleLines);

    // Codes picked before timing, so only the line is measured.
    QStringList codes, barcodes;
    for (int i = 0; i < lines; ++i) {
        codes << randomArticle(articles);
        barcodes << QString("84%1").arg(QRandomGenerator::global()->bounded(articles) + 1, 11, 10,
                                        QChar('0'));
    }

    TFrmVentas& w = open();
    w.sale.setRate("2 - Terraza");
    auto measure = [this](const std::function<void()>& line) { return timed(line); };
    // Twenty lines a sale, then the sale is parked and the next one starts.
    auto nextSaleEvery = [&](int i) {
        if (i > 0 && i % 20 == 0) w.BitBtn2Click();
    };

    // The server reads the catalogue into its memory first, as a shop's server has it after a while.
    for (const char* table : {"complementog", "almacen_complementg", "comg_tarifa", "variaciones", "pack"})
        db::run(shop(), QString("select count(*) from %1").arg(table));
    for (int i = 0; i < std::min(200, lines); ++i) {
        w.PonerLineas(randomArticle(articles), 0);
        if (i % 20 == 19) w.BitBtn2Click();
    }

    planaudit::Recording recording;
    QVector<Sample> byCode, byBarcode, merged;
    for (int i = 0; i < lines; ++i) {
        nextSaleEvery(i);
        byCode << measure([&] { w.PonerLineas(codes[i], 0); });
    }
    for (int i = 0; i < lines; ++i) {
        nextSaleEvery(i);
        w.EditBarras->setText(barcodes[i]);
        byBarcode << measure([&] { w.lineacodbarras(); });
    }
    w.checkincremento->setChecked(true);
    w.BitBtn2Click();
    for (int i = 0; i < lines; ++i) {
        nextSaleEvery(i);
        const QString& code =
            codes[i % 5]; // five articles again and again: every line after the first merges
        merged << measure([&] { w.PonerLineas(code, 0); });
    }

    std::printf("\n");
    measureRoundTrip();
    for (const auto& [what, samples] :
         {std::pair{"new line by article code", byCode}, std::pair{"new line by bar code", byBarcode},
          std::pair{"merged into the sale's line", merged}}) {
        const Counts c = report(what, samples);
        target((std::string(what) + ", statements").c_str(), c.statements, 4);
        target((std::string(what) + ", round trips").c_str(), c.roundTrips, 5);
        targetTime(what, samples, 12);
    }

    const QList<planaudit::Statement> all = recording.statements;
    // What one new line sends, in order.
    recording.statements.clear();
    w.checkincremento->setChecked(false);
    w.PonerLineas(codes[0], 0);
    std::printf("\nstatements through the prepared layer for one new line (all but the read go to\n"
                "the server together with the commit, as one statement):\n");
    for (const planaudit::Statement& s : recording.statements)
        std::printf("  %s\n", qPrintable(s.sql.simplified().left(150)));

    const QList<planaudit::WholeRead> scans = planaudit::wholeTableReads(shop(), all + recording.statements);
    std::printf("\nstatements that read a whole table: %d\n", int(scans.size()));
    for (const planaudit::WholeRead& r : scans)
        ADD_FAILURE() << r.table.toStdString() << " read whole (" << r.type.toStdString() << ") by "
                      << r.sql.toStdString();
}

// Finishing sales against the same shop: F1 as the cashier presses it (the tender
// takes one payment with change, the closing numbers the ticket and links the
// payments, the next sale starts), and the closing transaction by itself. Reports
// the time and statements per closing, and fails on a statement of the closing
// that reads a whole table.
TEST_F(SaleLineBench, ClosingSales) {
    const int articles = envInt("VEK_BENCH_ARTICLES", 100000);
    const int saleLines = envInt("VEK_BENCH_SALE_LINES", 1000000);
    const int closings = envInt("VEK_BENCH_CLOSINGS", 300);
    load(articles, saleLines);
    const int earlier = std::max(1, saleLines / 10);
    // The earlier sales' payments, as a till has them after a while.
    shopExec(
        QString(
            "insert into pagoscobros (id_pagoscobros, tipo, fecha, importe, saldo, id_modo_pago, id_caja, "
            "id_apcajas, id_venta, id_tiquet, serie_fac) select seq, 'E', curdate(), 10, seq * 10, '1', 1, "
            "7, seq, seq, 'F' from seq_1_to_%1")
            .arg(earlier));
    shopExec("analyze table pagoscobros");

    TFrmVentas& w = open();
    w.Cmb_Imprimir->click(); // printing is the printer's time, not the closing's
    planaudit::Recording recording;
    QList<planaudit::Statement> closing;
    auto keep = [&closing, &recording] {
        closing << recording.statements;
        recording.statements.clear();
    };

    QVector<Sample> pressed;
    for (int i = 0; i < closings; ++i) {
        for (int l = 0; l < 3; ++l)
            w.PonerLineas(randomArticle(articles), 0);
        tenderscript::pays(*dialogs_, {{"500", ""}, {"", ""}});
        recording.statements.clear();
        pressed << timed([&] { w.BitBtn1Click(); });
        keep();
        ASSERT_EQ(dialogs_->pending(), 0) << "the sale was not finished";
    }

    // What one F1 sends, in order, from the server's own log: the statements of both
    // connections, and the prepares and resets that wait for an answer too.
    for (int l = 0; l < 3; ++l)
        w.PonerLineas(randomArticle(articles), 0);
    tenderscript::pays(*dialogs_, {{"500", ""}, {"", ""}});
    idle();
    shopExec("set global log_output = 'TABLE'");
    shopExec("truncate table mysql.general_log");
    shopExec("set global general_log = 1");
    w.BitBtn1Click();
    shopExec("set global general_log = 0");
    ASSERT_EQ(dialogs_->pending(), 0) << "the sale was not finished";
    const qlonglong dataThread = db::scalar(ModHotel->zeltahotel(), "select connection_id()").toLongLong();
    const qlonglong lineThread =
        db::scalar(TFrmVentas::lineConnection(), "select connection_id()").toLongLong();
    QSqlQuery logged = db::run(shop(),
                               "select thread_id, command_type, convert(argument using utf8mb4) "
                               "from mysql.general_log where thread_id in (?, ?) and command_type "
                               "in ('Query', 'Execute', 'Prepare', 'Reset stmt') order by event_time",
                               {dataThread, lineThread});
    std::printf("\nwhat one F1 sends (d: the data module's connection, l: the line path's; "
                "prepares and resets are round trips but not statements):\n");
    int sent = 0;
    while (logged.next()) {
        const QString type = logged.value(1).toString();
        if (type == "Query" || type == "Execute") ++sent;
        std::printf("  %2s %c %-8s %s\n",
                    type == "Query" || type == "Execute" ? qPrintable(QString::number(sent)) : "",
                    logged.value(0).toLongLong() == dataThread ? 'd' : 'l', qPrintable(type),
                    qPrintable(logged.value(2).toString().simplified().left(160)));
    }

    // The closing transaction alone, on sales whose lines and payments are there already.
    QVector<Sample> transactions;
    for (int i = 0; i < closings; ++i) {
        const qlonglong venta = saleId();
        for (int l = 0; l < 3; ++l)
            w.PonerLineas(randomArticle(articles), 0);
        for (double importe : {50.0, w.sale.total() - 50.0}) {
            TFrmFunciones::LedgerRow row = tenderscript::salePayment(venta, importe, "1", 1, 7);
            TFrmFunciones::writeLedgerRow(ModHotel->zeltahotel(), row);
        }
        saleclosing::Request request;
        request.idVenta = venta;
        request.serie = "F";
        request.idCamarero = 3;
        request.idCaja = 1;
        request.tarifa = "Default";
        request.idEmpresa = "001";
        request.idCentro = "01";
        recording.statements.clear();
        transactions << timed([&] { saleclosing::close(ModHotel->zeltahotel(), request); });
        keep();
        w.BitBtn2Click(); // the screen moves on to a new sale
    }

    std::printf("\n");
    measureRoundTrip();
    const Counts f1 = report("F1: tender, ticket, ledger", pressed, "closing");
    std::printf("  (the tender's two payments through the cash window, the closing and the next sale)\n");
    report("closing transaction alone", transactions, "closing");
    target("F1, statements", f1.statements, 12);
    targetTime("F1", pressed, 60);
    EXPECT_EQ(shopScalar("select count(*) from tiquet where serie = 'F'").toInt(),
              earlier + 2 * closings + 1);

    const QList<planaudit::WholeRead> scans = planaudit::wholeTableReads(shop(), closing);
    std::printf("statements of the closings that read a whole table: %d\n", int(scans.size()));
    for (const planaudit::WholeRead& r : scans) {
        std::printf(
            "  %s (%s, about %lld rows) by %s\n", qPrintable(r.table), qPrintable(r.type),
            shopScalar("select table_rows from information_schema.tables where table_schema = database() "
                       "and table_name = ?",
                       {r.table})
                .toLongLong(),
            qPrintable(r.sql.simplified()));
        // The payment methods are the shop's own handful, each a button of the tender, which
        // lists every active one: the table grows only when the shop adds a way to pay.
        if (r.table == "modo_pago")
            std::printf("    (the tender's buttons: every active payment method, a table the shop keeps by "
                        "hand)\n");
        else
            ADD_FAILURE() << r.table.toStdString() << " read whole (" << r.type.toStdString() << ") by "
                          << r.sql.toStdString();
    }
}
