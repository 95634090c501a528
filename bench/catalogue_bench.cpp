// Opens the article window over a large catalogue (articles with stock rows in
// three warehouses) and runs its searches: time to the first rows, time per search
// (median and 99th percentile) and the statements each search sends. Fails when a
// statement of the list reads a whole table.
#include "bench/benchsupport.h"
#include "db/database.h"
#include "db/preparedsql.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/support/planaudit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

using bench::articleSql;
using bench::envInt;

using bench::Sample;

// The floors every time is also given as a multiple of, measured in the same run: a
// bare round trip and a plain scan of the articles.
double roundTripMs = 1, scanMs = 1;

// Takes the vector by value, so the sort leaves the caller's order alone. For an even count it
// gives the upper of the two middle values: 200 trips give index 100. An empty vector gives 0
// instead of an index out of range.
double medianOf(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Sets the two globals that report() divides by, so it has to run before the first report; until
// then both are 1 and the multiples would just repeat the milliseconds.
void measureFloors(QSqlDatabase db) {
    QVector<double> trips, scans;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        // DO evaluates its expression and returns no rows, so the time is nearly all the trip to
        // the server and back.
        prepared::run(db, "DO 1").finish();
        trips << t.nsecsElapsed() / 1e6;
    }
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        db::scalar(db, "SELECT SUM(precio) FROM complementog"); // not recorded: it reads all on purpose
        scans << t.nsecsElapsed() / 1e6;
    }
    // The lower bound of a microsecond keeps the divisions in report() from dividing by zero.
    roundTripMs = std::max(medianOf(trips), 1e-3);
    scanMs = std::max(medianOf(scans), 1e-3);
    std::printf("floors: one round trip (DO 1) median %.3f ms; a plain scan of the articles "
                "(SUM(precio) over complementog) median %.3f ms\n",
                roundTripMs, scanMs);
}

// What a search may take to show its first page, at the median.
constexpr double firstPageTargetMs = 100;

// Prints the figures of a step and gives its median.
double report(const char* what, QVector<Sample> samples) {
    // The median, the percentile and the starting values of least and most all index the vector,
    // so an empty one has to leave here.
    if (samples.isEmpty()) return 0;
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    const double median = samples[samples.size() / 2].ms;
    // With 100 samples the index is 99, the slowest one; with 200 it is 198, the second slowest.
    // Small sets such as the 5 openings (index 4) therefore show their maximum as p99.
    const double p99 = samples[std::min<int>(samples.size() - 1, int(samples.size() * 0.99))].ms;
    // The samples are in order of time, not of statements, so the extremes of the count need a
    // walk over them all.
    qlonglong least = samples[0].statements, most = samples[0].statements, sum = 0;
    for (const Sample& s : samples) {
        least = std::min(least, s.statements);
        most = std::max(most, s.statements);
        sum += s.statements;
    }
    std::printf("%-34s %4d searches  median %8.3f ms (%6.1f trips, %5.2f scans)  p99 %8.3f ms  "
                "statements per search %.2f (%lld-%lld)\n",
                what, int(samples.size()), median, median / roundTripMs, median / scanMs, p99,
                double(sum) / samples.size(), least, most);
    return median;
}

// The keys the plans of a search's statements read, table by table.
void printPlans(QSqlDatabase db, const QList<planaudit::Statement>& statements) {
    // Runs EXPLAIN on the recorded text with the recorded parameters, so the plan is the one for
    // the values that were searched.
    for (const planaudit::Statement& s : statements) {
        QSqlQuery plan = db::run(db, "EXPLAIN " + s.sql, s.params);
        QStringList steps;
        while (plan.next()) {
            const QString table = plan.value("table").toString();
            // Names such as <derived2> or <union1,2> stand for temporary results inside the plan,
            // not for tables with keys of their own.
            if (table.startsWith('<')) continue;
            steps << QString("%1 %2 by %3 (%4 rows)")
                         .arg(table, plan.value("type").toString(),
                              plan.value("key").toString().isEmpty() ? "-" : plan.value("key").toString(),
                              plan.value("rows").toString());
        }
        const QString head = s.sql.simplified().left(s.sql.startsWith("SELECT count") ? 40 : 14);
        std::printf("    %s...: %s\n", head.toUtf8().constData(), steps.join("; ").toUtf8().constData());
    }
}

} // namespace

// Adds to the catalogue fixture a bulk loader and a timer tied to the connection of ModHotel; the
// counter is per session, so statements sent over another connection would not show in a sample.
class CatalogueBench : public CatalogueTest {
  protected:
    Sample timed(const std::function<void()>& step) { return bench::timed(ModHotel->zeltahotel(), step); }

    void load(int articles) {
        QElapsedTimer t;
        t.start();
        // A virtual table of MariaDB's Sequence engine with one row per number, which lets a
        // single INSERT ... SELECT create all the articles. Keys are made from seq + 100, so seq 1
        // becomes 101, in base 36 '0002T'; the stock, variation and extra family rows below must
        // use the same expression to meet their article.
        const QString n = QString("seq_1_to_%1").arg(articles);
        shopExec("insert into almacen (id_almacen, nom_almacen) values ('03', 'Almacen 3')");
        // Taxes, flags, colours and sizes spread so that each filter finds a share of the articles.
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, codbarras, idinterno, descripcion, cafeteria, venta, "
            "inventario, id_fabricante, cocina, sincopencart) select ?, ?, concat('000', 1 + seq % 3), " +
                articleSql("seq + 100") +
                ", concat('Artículo ', seq), 1 + seq % 50, round((1 + seq % 50) * if(seq % 4 = 0, 1.1, "
                "1.21), "
                "2), if(seq % 4 = 0, 10, 21), 0.5, concat('84', lpad(seq, 11, '0')), concat('I', seq), "
                "concat('Descripción ', seq % 1000), if(seq % 50 = 0, 'N', 'S'), if(seq % 7 = 0, 'N', 'S'), "
                "if(seq % 11 = 0, 'N', 'S'), if(seq % 2, '1', '2'), if(seq % 5 = 0, 'Y', 'N'), "
                "if(seq % 3 = 0, 'Y', 'N') from " +
                n,
            {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()});
        // One stock row per article and warehouse, with the family computed as in the article
        // insert so that both agree. The warehouse goes in through arg() over the whole text: '%1'
        // is its one place marker, since "% 3" and "% 20" have a space after the sign.
        for (const char* w : {"01", "02", "03"})
            shopExec(
                QString(
                    "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                    "id_complementog, cantidad, variacion) select ?, ?, '%1', concat('000', 1 + seq % 3), " +
                    articleSql("seq + 100") + ", seq % 20, 0 from " + n)
                    .arg(w),
                {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro()});
        // One article in ten gets a variation. Among these, half have colour 01 and a third have
        // size 01: seq 10 gives 02/02, seq 20 gives 01/02 and seq 30 gives 02/01.
        shopExec("insert into variaciones (id_complementog, codbarras, tipo, id_color, id_talla) select " +
                 articleSql("seq + 100") +
                 ", concat('77', lpad(seq, 11, '0')), 'T', if(seq % 20 = 0, '01', '02'), "
                 "if(seq % 30 = 0, '01', '02') from " +
                 n + " where seq % 10 = 0");
        // Gives one article in a hundred a row in family 0002 besides its main one, for the search
        // by main or extra family. Seq 200 has main family 0003 and seq 300 has 0001, so there the
        // row adds a family; seq 100 is in 0002 already.
        shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) select '0002', " +
                 articleSql("seq + 100") + " from " + n + " where seq % 100 = 0");
        shopExec("insert into colores (id_color, nombre) values ('02', 'Azul')");
        shopExec("insert into tallas (id_talla, nombre) values ('02', 'M')");
        // The web shop and the kitchen filters show only where they apply.
        shopExec("insert into opencart (activo) values ('Y')");
        // These datasets may have been opened before the inserts above; closed, they read the new
        // rows when next opened.
        ModHotel->opencart->close();
        ModHotel->Colores->close();
        ModHotel->Tallas->close();
        settings().WriteString("CONFIGURACION", "hosteleria", "S");
        // Refreshes the index statistics after the bulk load. Without it the optimizer could
        // choose plans from figures for nearly empty tables, and both the times and the check for
        // whole reads would depend on that.
        for (const char* table : {"complementog", "almacen_complementg", "variaciones", "tipo_comg_comg"})
            shopExec(QString("analyze table %1").arg(table));
        std::printf("catalogue of %d articles with stock rows in 3 warehouses loaded in %.1f s\n", articles,
                    t.elapsed() / 1000.0);
    }
};

// Loads the data, times the opening of the window, then times and explains each kind of search,
// pages through the list and last audits the recorded statements. A size that is missing, not a
// number or not positive falls back to the default given here.
TEST_F(CatalogueBench, SearchingALargeCatalogue) {
    const int articles = envInt("VEK_BENCH_ARTICLES", 300000);
    const int searches = envInt("VEK_BENCH_SEARCHES", 100);
    load(articles);
    // bounded() gives 0 to articles - 1; adding one matches the range of seq, so a name or bar
    // code built from the number belongs to a loaded article.
    auto random = [&] { return QRandomGenerator::global()->bounded(articles) + 1; };

    // Starts after load(), which keeps the bulk inserts out of the audit at the end.
    planaudit::Recording recording;
    QVector<Sample> opening;
    for (int i = 0; i < 5; ++i) {
        // ASSERT_GT returns from this lambda alone: an empty list fails the test, but the loop and
        // the searches after it still run.
        opening << timed([&] {
            window();
            ASSERT_GT(window().resultados->rowCount(), 0);
        });
        // Destroys the window so that the next round builds a new one. The reference w is taken
        // after the last reset and stays valid for the rest of the test.
        window_.reset();
    }
    TFrmComplementoG& w = window();

    // One row of the benchmark. For each sample before, search and clear run in that order with
    // the same number, and clear must also undo what before chose, or the next sample starts from
    // a filtered list.
    struct Kind {
        const char* what;
        std::function<void(int)> search;
        std::function<void()> clear;
        // Not timed: a sort or a first filter chosen before the search.
        std::function<void(int)> before = [](int) {};
    };
    auto radio = [](QGroupBox* group, int index) {
        group->findChildren<QRadioButton*>()[index]->setChecked(true);
    };
    // "Sí" and "No" in turn, back to "Todos" after.
    auto yesNo = [&](const char* what, QGroupBox* group) {
        // An even number picks button 1 and an odd one button 2. The lambdas capture by value
        // because they outlive this call and its group parameter.
        return Kind{what, [=](int n) { radio(group, 1 + n % 2); }, [=] { radio(group, 0); }};
    };
    const char* families[] = {"Bebidas", "Vinos blancos", "Vinos tintos"};
    auto family = [&](int n) {
        w.edittipo->setText(families[n % 3]);
        w.edittipoKey(Qt::Key_Return);
    };
    auto noFamily = [&] {
        w.edittipo->clear();
        w.edittipoKey(Qt::Key_Escape);
    };
    // Makes a step that leaves the list ascending by one title. Titles count from 0 and sortColumn
    // from 1, so title 4 is in force when sortColumn is 5. A list already in that order gets no
    // click, and one still descending after the first click gets a second.
    auto sortBy = [&](int title) {
        return [&w, title](int) {
            if (w.sortColumn != title + 1 || !w.sortAscending) w.JvDBGrid1TitleClick(title);
            if (!w.sortAscending) w.JvDBGrid1TitleClick(title);
        };
    };
    // Returns the list to ascending id order after a sorted kind, so the kinds that follow do not
    // inherit its order.
    auto byId = [&] {
        if (w.sortColumn != 1 || !w.sortAscending) w.JvDBGrid1TitleClick(0);
        if (!w.sortAscending) w.JvDBGrid1TitleClick(0);
    };
    const Kind kinds[] = {
        {"article id contains", [&](int n) { w.EditCodigo->setText(QString::number(n % 1000 + 100, 36)); },
         [&] { w.EditCodigo->clear(); }},
        {"name contains (many found)", [&](int n) { w.EditNombre->setText(QString::number(n % 90 + 10)); },
         [&] { w.EditNombre->clear(); }},
        {"name contains (one found)", [&](int n) { w.EditNombre->setText(QString("Artículo %1").arg(n)); },
         [&] { w.EditNombre->clear(); }},
        {"bar code (Enter)",
         [&](int n) {
             // Builds the code as load() does, 84 and the number padded to eleven digits: 42 gives
             // 8400000000042. Variation codes begin with 77, so they do not match.
             w.EditCodBarras->setText(QString("84%1").arg(n, 11, 10, QChar('0')));
             w.EditCodBarrasEnter();
         },
         [&] {
             w.EditCodBarras->clear();
             w.EditCodBarrasEnter();
         }},
        {"net price begins with", [&](int n) { w.editprecio->setText(QString::number(n % 50 + 1)); },
         [&] { w.editprecio->clear(); }},
        {"manufacturer",
         [&](int n) { w.combofabricante->setCurrentText(n % 2 ? "Bodegas Sur" : "Aguas Norte"); },
         [&] { w.combofabricante->setCurrentIndex(0); }},
        {"family (main or extra)", family, noFamily},
        {"tax percent", [&](int n) { w.EditIva->setText(n % 2 ? "10" : "21"); }, [&] { w.EditIva->clear(); }},
        {"colour", [&](int n) { w.combocolor->setCurrentText(n % 2 ? "Rojo" : "Azul"); },
         [&] { w.combocolor->setCurrentIndex(0); }},
        {"size", [&](int n) { w.combotalla->setCurrentText(n % 2 ? "XL" : "M"); },
         [&] { w.combotalla->setCurrentIndex(0); }},
        yesNo("visible in sales", w.radioventas),
        yesNo("counted in stock", w.radiostock),
        yesNo("visible in the web shop", w.Radioopencart),
        yesNo("visible in the kitchen", w.radiococina),
        {"family and manufacturer", [&](int n) { family(n / 2); },
         [&] {
             // Undoes both filters; the manufacturer was set in the untimed step and would
             // otherwise narrow the following kinds.
             noFamily();
             w.combofabricante->setCurrentIndex(0);
         },
         [&](int n) { w.combofabricante->setCurrentText(n % 2 ? "Bodegas Sur" : "Aguas Norte"); }},
        {"tax and not visible in sales", [&](int) { radio(w.radioventas, 2); },
         [&] {
             radio(w.radioventas, 0);
             w.EditIva->clear();
         },
         [&](int n) { w.EditIva->setText(n % 2 ? "10" : "21"); }},
        {"family, sorted by name", family, [&] { noFamily(), byId(); }, sortBy(4)},
        {"manufacturer, sorted by price",
         [&](int n) { w.combofabricante->setCurrentText(n % 2 ? "Bodegas Sur" : "Aguas Norte"); },
         [&] { w.combofabricante->setCurrentIndex(0), byId(); }, sortBy(5)},
        {"sorted by name", [&](int) { w.JvDBGrid1TitleClick(4); }, [&] {}},
        {"sorted by price", [&](int) { w.JvDBGrid1TitleClick(5); }, [&] {}},
        {"sorted by id", [&](int) { w.JvDBGrid1TitleClick(0); }, [&] {}},
    };
    std::printf("\n");
    // Comes before the first report, which already prints its median as multiples of the floors.
    measureFloors(ModHotel->zeltahotel());
    report("window opened, first rows shown", opening);
    for (const Kind& k : kinds) {
        QVector<Sample> samples, counts;
        for (int i = 0; i < searches; ++i) {
            const int n = random();
            k.before(n);
            // Lets work queued by the preparation, such as a late count, finish here so that it is
            // not charged to the search.
            QCoreApplication::processEvents();
            samples << timed([&] { k.search(n); });
            // A count that follows the first page comes with the next events.
            const bool later = !w.resultados->totalKnown();
            // The events are processed in any case, but the sample is kept just when the total was
            // still unknown after the page; otherwise there was no count to time.
            const Sample c = timed([&] { QCoreApplication::processEvents(); });
            if (later) counts << c;
            k.clear();
            // Drains what clearing the filter queued, so the next sample starts idle.
            QCoreApplication::processEvents();
        }
        // ADD_FAILURE does not stop the test, so a slow kind is noted and the remaining ones are
        // still measured.
        if (report(k.what, samples) > firstPageTargetMs)
            ADD_FAILURE() << k.what << ": the first page takes over " << firstPageTargetMs
                          << " ms at the median";
        if (!counts.isEmpty()) report("  its count, shown after the page", counts);
        // One more search, untimed, to show which keys this kind uses.
        const int n = random();
        k.before(n);
        QCoreApplication::processEvents();
        // Taken after the preparation has settled, so the slice from here holds the statements of
        // the search and of any count that follows it.
        const qsizetype from = recording.statements.size();
        k.search(n);
        QCoreApplication::processEvents();
        printPlans(shop(), recording.statements.mid(from));
        k.clear();
        QCoreApplication::processEvents();
    }
    // With the filters cleared, each call asks for the page after the last one, so the samples go
    // progressively deeper into the list.
    QVector<Sample> scrolling;
    for (int i = 0; i < 20; ++i)
        scrolling << timed([&] { w.resultados->fetchMore(); });
    report("next page of the list", scrolling);

    // Covers what was recorded since the first opening, including preparations, clearing and
    // paging, and adds one failure per whole read found.
    const QList<planaudit::WholeRead> scans = planaudit::wholeTableReads(shop(), recording.statements);
    std::printf("\nstatements that read a whole table: %d\n", int(scans.size()));
    for (const planaudit::WholeRead& r : scans)
        ADD_FAILURE() << r.table.toStdString() << " read whole (" << r.type.toStdString() << ") by "
                      << r.sql.toStdString();
}
