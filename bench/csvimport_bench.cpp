// Imports a file of article lines through the CSV import, into an empty catalogue
// and into a large one (half the lines update articles that exist, half create
// new ones), and reports lines per second and the statements each line sends.
#include "bench/benchsupport.h"
#include "catalogue/articlecsv.h"
#include "db/database.h"
#include "tests/catalogue/cataloguefixture.h"

#include <QElapsedTimer>
#include <QVector>
#include <algorithm>
#include <cstdio>

namespace {

using bench::articleSql;
using bench::envInt;

} // namespace

class CsvImportBench : public CatalogueTest {
  protected:
    static constexpr int targetLinesPerSecond = 2000;
    qlonglong questions() { return bench::questions(ModHotel->zeltahotel()); }
    void load(int articles) {
        QElapsedTimer t;
        t.start();
        const QString n = QString("seq_1_to_%1").arg(articles);
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, codbarras, cafeteria, venta, compra, inventario, ivainc) "
            "select ?, ?, concat('000', 1 + seq % 3), " +
                articleSql("seq") +
                ", concat('Artículo ', seq), 1, 1.21, 21, 0.5, concat('84', lpad(seq, 11, '0')), 'S', 'S', "
                "'S', 'S', 'N' from " +
                n,
            {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()});
        for (const char* w : {"01", "02"})
            shopExec(
                QString("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                        "id_complementog, cantidad, variacion) select ?, ?, '%1', concat('000', 1 + seq % "
                        "3), " +
                        articleSql("seq") + ", 5, 0 from " + n)
                    .arg(w),
                {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro()});
        for (const char* table : {"complementog", "almacen_complementg"})
            shopExec(QString("analyze table %1").arg(table));
        std::printf("catalogue of %d articles with stock rows in 2 warehouses loaded in %.1f s\n", articles,
                    t.elapsed() / 1000.0);
    }
    // Lines keyed by bar code: every other one names an article of the catalogue. Each
    // carries its own five-character id (base 36, as the catalogue's), which a new
    // article takes: numbered ids alone stop at 99999.
    QStringList file(int lines, int articles) {
        QStringList out{"Id;Codigo;Nombre;Categoria;Precio;Iva;Stock"};
        for (int i = 1; i <= lines; ++i) {
            const int n = i % 2 && i <= articles * 2 ? (i + 1) / 2 : articles + i;
            out << QString("%1;84%2;Importado %3;Familia %4;%5,50;10;%6")
                       .arg(QString::number(n, 36).toUpper().rightJustified(5, QChar('0')))
                       .arg(n, 11, 10, QChar('0'))
                       .arg(i)
                       .arg(i % 20)
                       .arg(i % 90 + 1)
                       .arg(i % 7);
        }
        return out;
    }
    // The floor the time per line is also given as a multiple of, measured in the same
    // run: a bare round trip on the import's connection.
    double roundTripMs() {
        QVector<double> trips;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer t;
            t.start();
            db::run(ModHotel->zeltahotel(), "DO 1");
            trips << t.nsecsElapsed() / 1e6;
        }
        std::sort(trips.begin(), trips.end());
        return std::max(trips[trips.size() / 2], 1e-3);
    }
    void run(const char* what, int lines, int articles) {
        const articlecsv::Options o = barcodeImport();
        const QStringList content = file(lines, articles);
        const double trip = roundTripMs();
        const qlonglong before = questions();
        QElapsedTimer t;
        t.start();
        const articlecsv::Result r = articlecsv::import(content, o, "es");
        const double seconds = t.nsecsElapsed() / 1e9;
        const qlonglong sent = questions() - before - 1;
        const double perLine = seconds * 1000 / lines;
        std::printf("%-32s %7d lines  %8.1f lines/s  %.3f ms a line (%.1f round trips of %.3f ms)  "
                    "statements per line %.2f  (%s)\n",
                    what, lines, lines / seconds, perLine, perLine / trip, trip, double(sent) / lines,
                    r.summary("en").toUtf8().constData());
        // The target: a supplier's file of 50,000 lines within 25 s.
        std::printf("%-32s target %d lines/s or more: %s\n", "", targetLinesPerSecond,
                    lines / seconds >= targetLinesPerSecond ? "met" : "MISSED");
        EXPECT_GE(lines / seconds, targetLinesPerSecond);
        EXPECT_EQ(r.failed, 0) << r.log.mid(0, 5).join("\n").toStdString();
        EXPECT_EQ(r.created + r.updated, lines);
    }
};

TEST_F(CsvImportBench, IntoAnEmptyCatalogue) {
    run("into an empty catalogue", envInt("VEK_BENCH_LINES", 100000), 0);
}

TEST_F(CsvImportBench, IntoALargeCatalogue) {
    const int articles = envInt("VEK_BENCH_ARTICLES", 300000);
    load(articles);
    run("into a large catalogue", envInt("VEK_BENCH_LINES", 100000), articles);
}
