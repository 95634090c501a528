#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/keywriter.h"
#include "tests/support/dbfixture.h"

#include <QSet>
#include <QSqlQuery>
#include <latch>
#include <thread>

// New rows of the shop tables take "highest plus one", padded to the table's width.
class ShopKeys : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
    }
    int count(const QString& table) { return shopScalar("select count(*) from " + table).toInt(); }
};

TEST_F(ShopKeys, NewRowsTakeTheHighestNumberPlusOnePaddedToTheirWidth) {
    struct Case {
        const char* dataset;
        const char* table;
        const char* column;
        QStringList before; // keys already in the table (besides the seed rows)
        QString expected;
    };
    const Case cases[] = {
        {"ventadirecta", "ventadirecta", "id_venta", {}, "1"},
        {"ventadirecta", "ventadirecta", "id_venta", {"1", "99"}, "100"}, // no padding
        {"ventadirecta", "ventadirecta", "id_venta", {"3", "7"}, "8"},    // gaps stay gaps
        {"APCajas", "apcajas", "id_apcajas", {}, "1"},
        {"Camareros", "camareros", "id_camarero", {}, "01"},
        {"Camareros", "camareros", "id_camarero", {"9"}, "10"},
        {"Inventario", "inventario", "id_inventario", {}, "000000000001"},
        {"Impresoras", "impresoras", "id_impresora", {"001"}, "002"},
        {"Tipo_cliente", "tipo_cliente", "id_tipo_cliente", {}, "02"}, // after the seed row 01
        // Text keys count as numbers: "9" sorts after "10" as text, not as a number.
        {"Mesa", "mesa", "num_mesa", {"9", "10"}, "11"},
        {"Salon", "salon", "id_salon", {"2", "9"}, "10"},
        {"Modo_Pago", "modo_pago", "id_modo_pago", {"9", "10"}, "11"},
        // A key that is no number is left out; a number longer than the width stays whole.
        {"Tallas", "tallas", "id_talla", {"XL", "03"}, "04"},
        {"Proveedores", "proveedor", "id_proveedor", {"0099"}, "100"},
        {"notacocina", "notacocina", "id_nota", {"0007"}, "0008"},
        {"Colores", "colores", "id_color", {}, "01"},
        {"Almacen", "almacen", "id_almacen", {"01"}, "02"},
        {"Tarifa", "tarifa", "id_tarifa", {"1"}, "2"},
        {"fabricante", "fabricante", "id", {}, "1"},
        {"ReservaHora", "reservahora", "id_reserva", {"41"}, "42"},
        {"traspaso", "traspasos", "id_traspaso", {"00012"}, "00013"},
        {"tipo_comg", "tipo_comg", "id_tipo_comg", {"0001"}, "0002"},
        {"Auxiliar", "auxiliar", "id", {"4"}, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dataset) + " after " + c.before.join(",").toStdString());
        for (const QString& k : c.before)
            shopExec(QString("insert into %1 (%2) values (?)").arg(c.table, c.column), {k});
        Dataset& ds = *ModHotel->dataset(c.dataset);
        ds.open();
        int rows = count(c.table);
        ds.append();
        EXPECT_EQ(ds.text(c.column), c.expected);
        if (QString(c.dataset) == "ReservaHora") ds.setValue("num_mesa", "01");
        // Rates, families, tills and suppliers need a name.
        if (QString(c.dataset) == "Tarifa") ds.setValue("nombre", "Terraza");
        if (QString(c.dataset) == "tipo_comg") ds.setValue("tipo_comg", "Bebidas");
        if (QString(c.dataset) == "Cajas") ds.setValue("nombre", "Barra");
        if (QString(c.dataset) == "Proveedores") ds.setValue("razon_social", "Bodegas Sur");
        ASSERT_TRUE(ds.tryPost());
        EXPECT_EQ(count(c.table), rows + 1);
        // The key is stored as given (an integer column keeps the number).
        EXPECT_EQ(
            shopScalar(QString("select count(*) from %1 where %2 = ?").arg(c.table, c.column), {c.expected})
                .toInt(),
            1);
        ds.close();
        // Only this case's rows go: the seed rows stay for the cases after it.
        for (const QString& k : c.before + QStringList{c.expected})
            shopExec(QString("delete from %1 where %2 = ?").arg(c.table, c.column), {k});
    }
}

TEST_F(ShopKeys, ArticlesAreNumberedWithinTheCurrentCompanyAndCentre) {
    shopExec("insert into complementog (id_empresa, id_centro, id_complementog, complementog) values "
             "('001', '01', '00041', 'a'), ('002', '01', '00900', 'b'), ('001', '02', '00700', 'c')");
    ModHotel->complementog->open();
    ModHotel->complementog->append();
    EXPECT_EQ(ModHotel->complementog->text("id_complementog"), "00042");
    ModHotel->complementog->cancel();

    // Pictures count within their article.
    shopExec("insert into foto_complementog (id_tipo_comg, id_complementog, id_foto) values "
             "('0001', '00041', '1'), ('0001', '00041', '2'), ('0001', '00009', '7')");
    ModHotel->complementog->locate("id_complementog", "00041");
    ModHotel->complementog->edit();
    ModHotel->complementog->setValue("id_tipo_comg", "0001");
    ASSERT_TRUE(ModHotel->complementog->tryPost());
    ModHotel->foto_complementog->open();
    ModHotel->foto_complementog->append();
    EXPECT_EQ(ModHotel->foto_complementog->text("id_complementog"), "00041");
    EXPECT_EQ(ModHotel->foto_complementog->text("id_foto"), "3");
}

TEST_F(ShopKeys, ALedgerRowTakesItsNumberWhenSavedAndKeepsItWhenEdited) {
    shopExec(
        "insert into pagoscobros (id_pagoscobros, id_modo_pago, id_caja, importe) values (5, '1', 1, 10)");
    Dataset& ds = *ModHotel->PagosCobros;
    ds.open();
    ds.append();
    EXPECT_TRUE(ds.isNull("id_pagoscobros"));
    ds.setValue("id_modo_pago", "1");
    ds.setValue("id_caja", 1);
    ds.setValue("importe", 2.5);
    ASSERT_TRUE(ds.tryPost());
    EXPECT_EQ(ds.integer("id_pagoscobros"), 6);
    EXPECT_DOUBLE_EQ(shopScalar("select importe from pagoscobros where id_pagoscobros = 6").toDouble(), 2.5);

    // Editing a stored row changes its amount, not its number.
    ds.edit();
    ds.setValue("importe", 3.0);
    ASSERT_TRUE(ds.tryPost());
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros").toInt(), 2);
    EXPECT_DOUBLE_EQ(shopScalar("select importe from pagoscobros where id_pagoscobros = 6").toDouble(), 3.0);
}

// Two workstations that computed the same number: the second save takes the next.
TEST_F(ShopKeys, AKeyTakenMeanwhileByAnotherWorkstationMovesToTheNextNumber) {
    QSqlDatabase other = db::configure("other-workstation", TestServer::settings(shopName_));
    db::open(other);
    for (const char* name : {"ventadirecta", "Mesa", "Camareros"}) {
        SCOPED_TRACE(name);
        Dataset& mine = *ModHotel->dataset(name);
        mine.open();
        const KeyWriter::Rule* rule = ModHotel->keys.rule(&mine);
        ASSERT_TRUE(rule);
        mine.append();
        QString first = mine.text(rule->column);
        // Meanwhile the other workstation saves a row with that very number.
        db::run(other, QString("insert into %1 (%2) values (?)").arg(mine.table(), rule->column), {first});
        ASSERT_TRUE(mine.tryPost());
        QString saved = mine.text(rule->column);
        EXPECT_NE(saved, first);
        EXPECT_EQ(saved.toInt(), first.toInt() + 1);
        EXPECT_EQ(saved.size(), first.size()); // still padded
        EXPECT_EQ(mine.state(), Dataset::State::Browse);
        EXPECT_EQ(shopScalar(QString("select count(*) from %1 where %2 = ?").arg(mine.table(), rule->column),
                             {saved})
                      .toInt(),
                  1);
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-workstation");
}

TEST_F(ShopKeys, AKeyTypedByTheUserIsNotRenumberedOnAClash) {
    Dataset& mesa = *ModHotel->Mesa;
    mesa.open();
    mesa.append();
    mesa.setValue("num_mesa", "00");
    EXPECT_FALSE(mesa.tryPost());
    EXPECT_TRUE(dialogs_->saw("No es posible guardar, compruebe que no exista ya este Número de Mesa"));
    EXPECT_EQ(dialogs_->seen.last().caption, "Atencion");
    EXPECT_EQ(mesa.state(), Dataset::State::Insert);
    EXPECT_EQ(mesa.text("num_mesa"), "00");
    EXPECT_EQ(count("mesa"), 1);
}

// Two connections in two threads create sales at the same moment: every sale
// gets a number of its own and none is skipped.
TEST_F(ShopKeys, TwoWorkstationsCreatingSalesAtOnceNeverShareANumber) {
    constexpr int perThread = 40;
    const KeyWriter::Rule rule = *ModHotel->keys.rule(ModHotel->ventadirecta);
    std::latch start(2);
    QStringList errors[2];
    QList<int> got[2];
    auto workstation = [&](int n) {
        const QString name = QString("workstation-%1").arg(n);
        {
            QSqlDatabase d = db::configure(name, TestServer::settings(shopName_));
            try {
                db::open(d);
                Dataset sales("ventadirecta", name);
                sales.setSql("select * from ventadirecta where id_venta = 0");
                KeyWriter keys;
                keys.add(&sales, rule);
                sales.onNewRecord = [&keys](Dataset& s) { keys.assign(s); };
                sales.onPostError = keys.saveError();
                sales.open();
                start.arrive_and_wait();
                for (int i = 0; i < perThread; ++i) {
                    sales.append();
                    sales.setValue("id_camarero", n);
                    sales.post();
                    got[n] << sales.integer("id_venta");
                }
            } catch (const DbError& e) {
                errors[n] << e.message();
            } catch (...) {
                errors[n] << "unexpected failure";
            }
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();
    ASSERT_TRUE(errors[0].isEmpty() && errors[1].isEmpty())
        << (errors[0] + errors[1]).join("; ").toStdString();
    QSet<int> all;
    for (const auto& list : got)
        for (int k : list)
            all.insert(k);
    EXPECT_EQ(all.size(), 2 * perThread);
    EXPECT_EQ(shopScalar("select count(*) from ventadirecta").toInt(), 2 * perThread);
    EXPECT_EQ(shopScalar("select count(distinct id_venta) from ventadirecta").toInt(), 2 * perThread);
    EXPECT_EQ(shopScalar("select min(id_venta) from ventadirecta").toInt(), 1);
    EXPECT_EQ(shopScalar("select max(id_venta) from ventadirecta").toInt(), 2 * perThread);
    // Each workstation saw its own sales in rising order.
    for (const auto& list : got)
        for (int i = 1; i < list.size(); ++i)
            EXPECT_LT(list[i - 1], list[i]);
}

// A new picture takes the article a window has read; it never reads the whole
// article list for that, and a picture of an article set afterwards is still
// numbered within that article.
TEST_F(ShopKeys, ANewPictureReadsNoArticleList) {
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog) "
             "values ('001', '01', '0001', '00041', 'a')");
    shopExec("insert into foto_complementog (id_tipo_comg, id_complementog, id_foto) values "
             "('0001', '00041', '1'), ('0001', '00041', '2')");
    Dataset& articles = *ModHotel->complementog;
    articles.openDeferred();
    Dataset& pictures = *ModHotel->foto_complementog;
    pictures.open();
    pictures.append();
    EXPECT_EQ(pictures.text("id_complementog"), "");
    // The article list was not read: an article added now is in it when a window reads it.
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog) "
             "values ('001', '01', '0001', '00042', 'b')");
    EXPECT_EQ(articles.recordCount(), 2);

    pictures.setValue("id_tipo_comg", "0001");
    pictures.setValue("id_complementog", "00041");
    ASSERT_TRUE(pictures.tryPost());
    EXPECT_EQ(pictures.text("id_foto"), "3");
    EXPECT_EQ(shopScalar("select count(*) from foto_complementog where id_complementog = '00041'").toInt(),
              3);

    // Once the list is read, its current article is the picture's.
    ASSERT_TRUE(articles.locate("id_complementog", "00042"));
    pictures.append();
    EXPECT_EQ(pictures.text("id_complementog"), "00042");
    EXPECT_EQ(pictures.text("id_foto"), "1");
    pictures.cancel();
}
