// The stock register against a large catalogue: 300,000 articles with stock rows in
// three warehouses, lots and sizes for some, suppliers, and a year of sale lines
// beside them. Reports the time and the statements of opening the register (its four
// lists) and of a search under each filter, and fails when a statement of the
// register reads a table of movements (sale lines, tickets, cash movements).
#include "bench/benchsupport.h"
#include "db/database.h"
#include "stock/unitstock.h"
#include "tests/stock/countsfixture.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

// An unset variable, text that is no number, zero and negative values all give the default, so the
// row counts built from it are at least 1.
int envInt(const char* name, int def) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : def;
}

// Builds the SQL for a five-character base 36 article code from an SQL expression, not from a
// value. For seq = 1, "seq + 100" is 101 = 2 * 36 + 29, which gives 0002T. Tables that refer to an
// article must use the same expression, or their rows will not join.
QString articleSql(const char* n) {
    return QString("lpad(conv(%1, 10, 36), 5, '0')").arg(n);
}

} // namespace

// Fixture whose load() fills the catalogue first and then the rows that hang from it, with the
// same seq standing for the same article in each insert from the sequence.
class StockReportBench : public StockMovesTest {
  protected:
    using Sample = bench::Sample;
    Sample timed(const std::function<void()>& step) { return bench::timed(ModHotel->zeltahotel(), step); }
    void load(int articles, int saleLines) {
        const QString n = QString("seq_1_to_%1").arg(articles);
        shopExec("insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '03', 'Terraza')");
        // The two bound values follow the column list, company before centre; the stock rows below
        // name the centre first and bind them the other way round.
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, precio_compra, codbarras, idinterno, cafeteria, venta, compra, inventario) "
            "select ?, ?, if(seq % 2, '0001', '0002'), " +
                articleSql("seq + 100") +
                ", concat('Artículo ', seq), 1 + seq % 50, round((1 + seq % 50) * 1.21, 2), 21, 0.5, "
                "concat('84', lpad(seq, 11, '0')), concat('I', seq), 'S', 'S', 'S', 'S' from " +
                n,
            {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()});
        // Stock is seq % 20 and every seventh article has a minimum of 10, which puts articles on
        // both sides of it: article 7 has 7, article 14 has 14.
        for (const char* w : {"01", "02", "03"})
            shopExec(
                QString(
                    "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                    "id_complementog, cantidad, variacion, stock_minimo, complementog) select ?, ?, '%1', "
                    "'0001', " +
                    articleSql("seq + 100") +
                    ", seq % 20, 0, if(seq % 7 = 0, 10, 0), concat('Artículo ', seq) "
                    "from " +
                    n)
                    .arg(w),
                {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro()});
        // One article in ten gets a variation: multiples of 20 an expiry date, the rest a size and
        // a colour. The cast is needed because seq is unsigned and the subtraction can go below
        // zero: article 20 expires 180 days ago, article 220 in 20 days.
        shopExec(
            "insert into variaciones (id, id_complementog, codbarras, tipo, caducidad, id_talla, id_color) "
            "select seq, " +
            articleSql("seq + 100") +
            ", concat('77', lpad(seq, 11, '0')), if(seq % 20 = 0, 'F', 'T'), "
            "if(seq % 20 = 0, curdate() + interval (cast(seq % 400 as signed) - 200) day, null), if(seq % 20 "
            "= 0, null, "
            "'01'), "
            "if(seq % 20 = 0, null, '02') from " +
            n + " where seq % 10 = 0");
        // Reads the variations just stored, so it has to run after them. These rows lie beside the
        // article's own row, which has variacion 0.
        shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                 "id_complementog, "
                 "cantidad, variacion, complementog) select ?, ?, '01', '0001', v.id_complementog, 3, v.id, "
                 "'Variación' from variaciones v",
                 {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro()});
        shopExec("insert into proveedor (id_proveedor, razon_social) select lpad(seq, 2, '0'), "
                 "concat('Proveedor ', "
                 "seq) from seq_1_to_50");
        // seq % 50 + 1 stays within the 50 suppliers inserted above.
        shopExec("insert into pproveedor (id_complementog, id_proveedor) select " + articleSql("seq + 100") +
                 ", lpad(seq % 50 + 1, 2, '0') from " + n + " where seq % 3 = 0");
        // The inner expression gets its article count first, so %2 is the only marker left when
        // the outer arg puts in the number of sale lines.
        shopExec(
            QString(
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva) "
                "select (seq - 1) div 10 + 1, (seq - 1) % 10 + 1, " +
                articleSql(QString("(seq % %1) + 100").arg(articles).toUtf8().constData()) +
                ", 1, 1, 21 from seq_1_to_%2")
                .arg(saleLines));
        // Brings the optimizer's statistics up to date with the rows just inserted, before any
        // plan is timed.
        for (const char* t :
             {"complementog", "almacen_complementg", "variaciones", "pproveedor", "ventadir_comg"})
            shopExec(QString("analyze table %1").arg(t));
    }
};

TEST_F(StockReportBench, TheRegisterOverALargeCatalogue) {
    const int articles = envInt("VEK_BENCH_ARTICLES", 300000);
    const int saleLines = envInt("VEK_BENCH_SALE_LINES", 1000000);
    QElapsedTimer loading;
    loading.start();
    load(articles, saleLines);
    std::printf("loaded %d articles in 3 warehouses and %d sale lines in %.1f s\n", articles, saleLines,
                loading.elapsed() / 1000.0);

    TFrmStock* w = nullptr;
    // The window is built after load(), so that opening it reads the full catalogue.
    const Sample opening = timed([&] { w = new TFrmStock(); });
    std::printf("%-40s %9.1f ms  %3lld statements  (%d rows in the first list)\n", "opening (four lists)",
                opening.ms, opening.statements, w->QExistencias->recordCount());
    // Each step sets one filter and has its own way to clear it. The values match loaded rows:
    // 8400000012345 is "84" followed by 12345 padded to eleven digits, the code of article 12345,
    // and I777 belongs to article 777. A much smaller catalogue would leave some searches without
    // a match.
    const struct {
        const char* what;
        std::function<void()> set, clear;
    } steps[] = {
        {"product name", [w] { w->EditProducto->setText("Artículo 1234"); },
         [w] { w->EditProducto->clear(); }},
        {"warehouse", [w] { w->ComboAlmacen->setCurrentIndex(2); },
         [w] { w->ComboAlmacen->setCurrentIndex(0); }},
        {"bar code", [w] { w->EditCodBarras->setText("8400000012345"); }, [w] { w->EditCodBarras->clear(); }},
        {"supplier", [w] { w->ComboProveedor->setCurrentIndex(7); },
         [w] { w->ComboProveedor->setCurrentIndex(0); }},
        {"additional id", [w] { w->EditIdAdicional->setText("I777"); }, [w] { w->EditIdAdicional->clear(); }},
    };
    for (const auto& s : steps) {
        const Sample one = timed(s.set);
        std::printf("%-40s %9.1f ms  %3lld statements  (%d rows)\n", s.what, one.ms, one.statements,
                    w->QExistencias->recordCount());
        // Cleared outside the timing, so that the next filter is measured alone and the valuing
        // after the loop covers the unfiltered list.
        s.clear();
    }
    const Sample valuing = timed([w] { w->BtnValorarClick(); });
    std::printf("%-40s %9.1f ms  %3lld statements\n", "valuing every row", valuing.ms, valuing.statements);

    // What the lists read: never the movement tables.
    QStringList lists{w->QExistencias->sql(), w->QMinimo->sql(), w->QCaducidad->sql(), w->QTallas->sql()};
    // A table name counts only with a space on both sides, which keeps a column such as id_tiquet
    // from being taken for the table tiquet.
    for (const QString& sql : lists)
        for (const char* movement : {"ventadir_comg", "tiquet", "pagoscobros", "ventadirecta"})
            EXPECT_FALSE(sql.contains(QString(" %1 ").arg(movement)))
                << movement << " read by " << sql.toStdString();
    delete w;
}
