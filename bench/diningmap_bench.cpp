// Draws the dining-room map and seats sales at its tables against a shop of many
// years: a million earlier sales, two rooms of forty tables and a busy evening of
// open sales. Reports the time and the statements each drawing and each seating
// takes, and fails when one of their statements reads a whole table.
#include "bench/benchsupport.h"
#include "db/database.h"
#include "dining/diningroom.h"
#include "tests/dining/diningfixture.h"
#include "tests/support/planaudit.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Accepts only positive whole numbers. An unset variable, text, zero, a negative number or one too
// large for an int gives the default.
int envInt(const char* name, int def) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : def;
}

using bench::Sample;

// Sorts its own copy of the samples by time and prints nothing for an empty set. With the default
// 200 rounds the median is index 100 and the 99th percentile index 198. Of the statement counts
// only the highest is shown, so a single costly round is not averaged away.
void report(const char* what, QVector<Sample> samples) {
    if (samples.isEmpty()) return;
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    qlonglong most = 0;
    for (const Sample& s : samples)
        most = std::max(most, s.statements);
    std::printf("%-24s %5d times  median %7.3f ms  p99 %7.3f ms  statements at most %lld\n", what,
                int(samples.size()), samples[samples.size() / 2].ms,
                samples[std::min<int>(samples.size() - 1, int(samples.size() * 0.99))].ms, most);
}

} // namespace

// Counts statements on the data module's connection, the same one the seatings below are given;
// otherwise their statements would be missing from the samples.
class DiningMapBench : public DiningTest {
  protected:
    Sample timed(const std::function<void()>& step) { return bench::timed(ModHotel->zeltahotel(), step); }
};

// Loads the history first, then times the drawings, then the seatings and joins, and last checks
// the query plans. The drawings come before the seatings because the latter add tables to the room
// being drawn.
TEST_F(DiningMapBench, DrawingAndSeating) {
    const int sales = envInt("VEK_BENCH_SALES", 1000000);
    const int open = envInt("VEK_BENCH_OPEN_SALES", 60);
    const int rounds = envInt("VEK_BENCH_ROUNDS", 200);
    QElapsedTimer load;
    load.start();
    // Each room is a grid of ten tables a row, 80 wide and 90 apart. Table 13 lands at izq 8 + 90
    // * 3 = 278 and top 8 + 90 * 1 = 98; table 40 wraps round to the first place, 8 and 8.
    shopExec("insert into mesa (num_mesa, descripcion, id_salon, izq, top, width, height) "
             "select lpad(seq, 2, '0'), concat('Mesa ', seq), if(seq <= 40, '01', '02'), "
             "8 + 90 * (seq % 10), 8 + 90 * ((seq % 40) div 10), 80, 80 from seq_1_to_80");
    // Closed sales with ids 1 to the given number, spread over the last 1000 days and over all
    // eighty tables, so finding the open sales of a table means passing over many closed ones.
    shopExec(QString("insert into ventadirecta (id_venta, cerrada, serie, id_tiquet, fecha_venta, id_caja, "
                     "num_mesa) select seq, 'S', 'F', seq, curdate() - interval (seq % 1000) day, 1, "
                     "lpad(seq % 80 + 1, 2, '0') from seq_1_to_%1")
                 .arg(sales));
    // The evening's open sales, on the tables of both rooms, two lines each.
    shopExec(
        QString("insert into ventadirecta (id_venta, cerrada, num_mesa, fecha_venta) select %1 + seq, 'N', "
                "lpad(seq % 80 + 1, 2, '0'), curdate() from seq_1_to_%2")
            .arg(sales)
            .arg(open));
    shopExec(
        QString("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
                "descuento, observaciones, variacion, bloque_cocina) select %1 + (seq - 1) div 2 + 1, "
                "(seq - 1) % 2 + 1, if(seq % 2, '00001', '00002'), 1, if(seq % 2, 10, 1.2), 10, 0, '', 0, 1 "
                "from seq_1_to_%2")
            .arg(sales)
            .arg(open * 2));
    // Brings the statistics up to date after the bulk load, since the plans checked at the end are
    // chosen from them.
    for (const char* table : {"ventadirecta", "ventadir_comg", "mesa"})
        shopExec(QString("analyze table %1").arg(table));
    std::printf("%d earlier sales, %d open sales on 80 tables loaded in %.1f s\n", sales, open,
                load.elapsed() / 1000.0);

    // The local number open hides the fixture's method, hence this->.
    TFrmVentas& w = this->open();
    QVector<Sample> drawings, seatings, merges;
    planaudit::Recording recording;
    onMap([&](TFrmComedorVentas& map) {
        for (int i = 0; i < rounds; ++i)
            drawings << timed([&] { map.DibujarSalon(); });
        // The forty tables of room 01 and table 00, which the room query below also selects.
        EXPECT_EQ(map.tables().size(), 41);
    });
    // A new sale with one line seated at a free table, then the next one joined to it.
    const qlonglong base = sales + open + 1000;
    for (int i = 0; i < rounds; ++i) {
        // Each round takes two ids of its own. With the default sizes round 0 uses 1001060 and
        // 1001061 and round 1 the next two, clear of all the loaded sales.
        const qlonglong a = base + 2 * i, b = a + 1;
        // Both sales start at table 00 with one line each, and are created outside the timed
        // steps.
        for (qlonglong s : {a, b}) {
            shopExec(
                "insert into ventadirecta (id_venta, cerrada, num_mesa, fecha_venta) values (?, 'M', '00', "
                "curdate())",
                {s});
            shopExec(
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
                "descuento, observaciones, variacion, bloque_cocina) values (?, 1, '00001', 1, 10, 10, 0, "
                "'', 0, 1)",
                {s});
        }
        // Names run from F00 to F89 and then repeat: round 90 is back at F00. That is why the
        // insert below ignores a table that exists already.
        const QString free = QString("F%1").arg(i % 90, 2, 10, QChar('0'));
        shopExec("insert ignore into mesa (num_mesa, descripcion, id_salon) values (?, 'Libre', '01')",
                 {free});
        // The order decides what is measured: the first call finds the table free, and the same
        // call for the second sale then finds the first one sitting there and joins it.
        seatings << timed([&] { dining::seatSale(ModHotel->zeltahotel(), a, free); });
        merges << timed([&] { dining::seatSale(ModHotel->zeltahotel(), b, free); });
        // Closing the sale frees the table. Without this, a name used again from round 90 on would
        // be occupied, and its seating would be timed as a join.
        shopExec("update ventadirecta set cerrada = 'S' where id_venta = ?", {a});
    }
    report("drawing the room", drawings);
    report("seating at a free table", seatings);
    report("joining a table's sale", merges);

    // The statements of a drawing and of a seating, explained with their values.
    const QList<planaudit::Statement> statements = {
        {"select id_venta, num_mesa, alias, imppretiquet from ventadirecta where " + dining::occupyingSale() +
             " order by num_mesa, id_venta",
         {}},
        {"select num_mesa, disponible, descripcion, esbarra, izq, top, width, height from mesa where "
         "id_salon = ? "
         "or num_mesa = '00' order by num_mesa",
         {"01"}},
        {"select id_venta from ventadirecta where num_mesa = ? and id_venta <> ? and " +
             dining::occupyingSale() + " order by id_venta limit 1",
         {"05", 1}},
        {"select coalesce(max(id_linea), 0) from ventadir_comg where id_venta = ?", {sales + 1}},
    };
    // Checks the four statements listed above, not those recorded during the run, so their texts
    // have to follow the queries that the map and the seating send.
    const QList<planaudit::WholeRead> scans = planaudit::wholeTableReads(shop(), statements);
    // Whole reads of mesa are accepted: it holds the eighty tables and at most ninety free ones,
    // and does not grow with the sales. A whole read of another table fails the run.
    for (const planaudit::WholeRead& r : scans)
        if (r.table != "mesa")
            ADD_FAILURE() << r.type.toStdString() << " read of " << r.table.toStdString() << ": "
                          << r.sql.toStdString();
    (void)w;
}
