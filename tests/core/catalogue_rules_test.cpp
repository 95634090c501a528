/*
 * Saves and deletes articles, families and lots through the shared datasets of ModHotel, then
 * reads the tables back with plain SQL to see what else changed. The fixture lays down two
 * families and two warehouses before a test body runs, and its helpers add an article or change a
 * price through the article dataset. Setup written with shopExec goes straight to the tables, so
 * the save rules don't run for it, and an open dataset has to be refreshed or saved again to pick
 * it up. The tests count on a catalogue that holds no articles when they start, as some of them
 * name the key 00001 outright.
 */
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"

#include <QDate>

// What saving and deleting an article or a family does to the catalogue.
class CatalogueRules : public DbTest {
  protected:
    // These rows are the base of numbers used further down: newArticle files its articles under
    // family 0001, and the two warehouses are why a fresh article is expected to have 2 stock
    // rows. Adding a warehouse here would change those counts.
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S'), "
            "('0002', 'Vinos', 'S')");
        shopExec("insert into almacen (id_almacen, nom_almacen) values ('01', 'Tienda'), ('02', 'Bodega')");
        // The filter leaves out articles whose cafeteria is not 'S', so a retired article is no
        // longer among the rows once the query runs again.
        articles().setSql("select * from complementog where cafeteria = 'S' order by id_complementog");
        articles().open();
    }
    // The same dataset object is returned on each call, so its current row and its edit state
    // carry over from one helper to the next.
    Dataset& articles() { return *ModHotel->complementog; }
    // A null or non-numeric QVariant converts to 0, so an expected 0 can't tell an empty count
    // from a value that did not convert.
    int count(const QString& sql, const QVariantList& params = {}) { return shopScalar(sql, params).toInt(); }
    double number(const QString& sql, const QVariantList& params = {}) {
        return shopScalar(sql, params).toDouble();
    }
    // A new article saved through the shared dataset; its key.
    QString newArticle(const QString& name, double precio, double vat, const QString& ivainc = "N",
                       const QString& barcode = {}) {
        // The posted row stays current for the caller to read. The family must exist in tipo_comg
        // under 0001, which SetUp sees to.
        Dataset& a = articles();
        a.append();
        a.setValue("id_tipo_comg", "0001");
        a.setValue("complementog", name);
        a.setValue("precio", precio);
        a.setValue("avgiva", vat);
        a.setValue("ivainc", ivainc);
        // With no bar code given the field is left untouched, not set to an empty string.
        if (!barcode.isEmpty()) a.setValue("codbarras", barcode);
        // EXPECT is used because ASSERT macros contain a plain return and don't compile in a
        // function that returns a value. After a failed save the helper still returns whatever key
        // the row holds.
        EXPECT_TRUE(a.tryPost());
        // No key is set above, so the dataset's own rules supply it; it is read after the post,
        // when the row is complete.
        return a.text("id_complementog");
    }
    // Also serves to run the save rules on an existing article, with the price as a mere pretext.
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // line.
    void changePrice(const QString& key, double precio) {
        ASSERT_TRUE(articles().locate("id_complementog", key));
        articles().edit();
        articles().setValue("precio", precio);
        ASSERT_TRUE(articles().tryPost());
    }
};

TEST_F(CatalogueRules, SavingAnArticleWorksOutItsPriceAndStampsIt) {
    struct Case {
        const char* ivainc;
        double typed, vat, precio, pvp;
    };
    // With "Y" the typed price includes VAT and the net is worked out: 121 / 1.21 = 100, and 12.10
    // / 1.21 = 10. With "N" the typed price is already net and the public price is worked out: 10
    // * 1.10 = 11.
    const Case cases[] = {{"Y", 121, 21, 100, 121}, {"N", 10, 10, 10, 11}, {"Y", 12.10, 21, 10, 12.10}};
    for (const Case& c : cases) {
        const QString key = newArticle("Agua", c.typed, c.vat, c.ivainc);
        SCOPED_TRACE(key.toStdString());
        // A small tolerance is needed because factors such as 1.21 have no exact binary form, so
        // the division may be off in the last digits.
        EXPECT_NEAR(number("select precio from complementog where id_complementog = ?", {key}), c.precio,
                    1e-9);
        EXPECT_NEAR(number("select pvp from complementog where id_complementog = ?", {key}), c.pvp, 1e-9);
        // The flag ends as "N" for the "Y" cases too, because precio now holds the net amount.
        // Were "Y" kept, a stored 100 would read as a price with VAT inside.
        EXPECT_EQ(shopScalar("select ivainc from complementog where id_complementog = ?", {key}).toString(),
                  "N");
        EXPECT_EQ(shopScalar("select friendly from complementog where id_complementog = ?", {key}).toString(),
                  "Agua");
        EXPECT_FALSE(
            shopScalar("select date_mod from complementog where id_complementog = ?", {key}).isNull());
        EXPECT_EQ(shopScalar("select concat(id_empresa, '/', id_centro) from complementog where "
                             "id_complementog = ?",
                             {key})
                      .toString(),
                  Tmodzelta::idEmpresaCentro() + "/" + Tmodzelta::idCentro());
    }
    // The first article of a new shop is 00001, with the defaults of a new article.
    EXPECT_EQ(
        count("select count(*) from complementog where id_complementog = '00001' and cafeteria = 'S' and "
              "venta = 'S' and compra = 'S' and inventario = 'S' and cocina = 'N' and favorito = 'N'"),
        1);
}

// The three fields are tried one at a time, with the others filled in, so a refusal can be put
// down to the one that is missing.
TEST_F(CatalogueRules, AnArticleWithoutFamilyPriceOrTaxIsNotSaved) {
    for (const char* missing : {"id_tipo_comg", "precio", "avgiva"}) {
        SCOPED_TRACE(missing);
        Dataset& a = articles();
        a.append();
        a.setValue("id_tipo_comg", "0001");
        a.setValue("complementog", "Pan");
        a.setValue("precio", 1);
        a.setValue("avgiva", 4);
        // Overwrites one of the values just set with null; the order matters, since the lines
        // above would fill it again.
        a.setValue(missing, QVariant());
        EXPECT_FALSE(a.tryPost());
        EXPECT_TRUE(dialogs_->saw("Datos obligatorios incompletos / Incomplete mandatory fields"));
        EXPECT_EQ(a.state(), Dataset::State::Insert); // still there to be completed
        // Drops the unfinished row, so that the next pass starts from a new one and the table is
        // still empty at the end.
        a.cancel();
    }
    EXPECT_EQ(count("select count(*) from complementog"), 0);
}

TEST_F(CatalogueRules, ADuplicateBarCodeIsWarnedAndStillSaved) {
    newArticle("Agua", 1, 10, "N", "8410001");
    EXPECT_FALSE(dialogs_->saw("Aviso, el código de barras ya existe"));
    // The warning informs but does not block: tryPost inside newArticle must still succeed, and
    // two rows end up with the same code.
    const QString second = newArticle("Agua grande", 2, 10, "N", "8410001");
    EXPECT_TRUE(dialogs_->saw("Aviso, el código de barras ya existe / Warning! Barcode already exists"));
    EXPECT_EQ(count("select count(*) from complementog where codbarras = '8410001'"), 2);
    // Saving the same article again does not warn about itself.
    dialogs_->seen.clear();
    // The price has no bearing on the bar code; the change is there to make the second article go
    // through a save again.
    changePrice(second, 3);
    EXPECT_TRUE(dialogs_->saw("Aviso, el código de barras ya existe")); // the first one still has it
    // 00001 is the first article made in this test. Once it is retired, the article being saved is
    // the only active one with the code, so the silence that follows also shows that an article is
    // not compared with itself.
    shopExec("update complementog set cafeteria = 'N' where id_complementog = '00001'");
    dialogs_->seen.clear();
    changePrice(second, 4);
    EXPECT_FALSE(dialogs_->saw("Aviso, el código de barras ya existe")); // retired articles do not count
}

TEST_F(CatalogueRules, EveryArticleGetsAStockRowInEveryWarehouse) {
    // Stock rows with variacion 0 belong to the article as such; rows for a lot carry the lot's id
    // there instead.
    const QString key = newArticle("Agua", 1, 10);
    EXPECT_EQ(
        count("select count(*) from almacen_complementg where id_complementog = ? and variacion = 0 and "
              "cantidad = 0 and complementog = 'Agua' and id_tipo_comg = '0001' and id_empresa = ? and "
              "id_centro = ?",
              {key, Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()}),
        2);
    // Stock held is kept; a warehouse added later gets its row at the next save; the name follows.
    shopExec("update almacen_complementg set cantidad = 7 where id_almacen = '01'");
    // Plain SQL adds the warehouse without touching any article, so its stock row can come only
    // from the save below.
    shopExec("insert into almacen (id_almacen, nom_almacen) values ('03', 'Almacen nuevo')");
    ASSERT_TRUE(articles().locate("id_complementog", key));
    articles().edit();
    articles().setValue("complementog", "Agua mineral");
    ASSERT_TRUE(articles().tryPost());
    // Three rows are the two made with the article plus the one for warehouse 03, and the new name
    // must have reached the old rows as well as the new one.
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = ? and "
                    "complementog = 'Agua mineral'",
                    {key}),
              3);
    // 7 + 0 + 0: the save must neither reset the held quantity nor give the new row any stock.
    EXPECT_DOUBLE_EQ(number("select sum(cantidad) from almacen_complementg where id_complementog = ?", {key}),
                     7);
    // Read from the dataset and not from the table: the total has to be up to date after the post,
    // with no refresh by the caller.
    EXPECT_DOUBLE_EQ(articles().number("stock"), 7);
    // margin and profit on the net price: (10 - 4) and 150 %
    articles().edit();
    articles().setValue("precio", 10);
    // The profit is 10 - 4 = 6, and the margin is measured against the purchase price: 6 / 4 * 100
    // = 150. Measured against the selling price it would be 60.
    articles().setValue("precio_compra", 4);
    ASSERT_TRUE(articles().tryPost());
    EXPECT_DOUBLE_EQ(articles().number("beneficio"), 6);
    EXPECT_DOUBLE_EQ(articles().number("margen"), 150);
}

TEST_F(CatalogueRules, RatePricesFollowThePriceByTheirRule) {
    shopExec("insert into tarifa (id_tarifa, nombre, autoreduce) values ('1', 'Terraza', 'Y'), "
             "('2', 'Socios', 'N'), ('3', 'Noche', 'Y')");
    // With VAT at 0 the net and public prices are equal, so the rate prices below can be compared
    // with the typed price directly.
    const QString key = newArticle("Cerveza", 10, 0);
    EXPECT_EQ(count("select count(*) from comg_tarifa where id_complementog = ? and pvptarifa = 10", {key}),
              3);
    // Rate 1 and 2 keep prices of their own; rate 3 follows the article.
    shopExec("update comg_tarifa set activo = 1, pvptarifa = 12 where id_tarifa in ('1', '2')");
    auto rate = [&](const char* id) {
        return number("select pvptarifa from comg_tarifa where id_complementog = ? and id_tarifa = ?",
                      {key, id});
    };
    struct Step {
        double price, r1, r2, r3;
    };
    // The steps build on each other. Rate 1 (autoreduce 'Y', own price 12) is lowered to 10 when
    // the article costs 10, stays at 10 when the article rises to 15, and drops to 9 with it; it
    // never goes back up. Rate 2 (autoreduce 'N') holds 12 throughout. Rate 3 has no price of its
    // own and copies 10, 15, 9. The first step saves an unchanged price, which is enough to apply
    // the rule.
    for (const Step& s : {Step{10, 10, 12, 10}, Step{15, 10, 12, 15}, Step{9, 9, 12, 9}}) {
        SCOPED_TRACE(s.price);
        changePrice(key, s.price);
        EXPECT_DOUBLE_EQ(rate("1"), s.r1);
        EXPECT_DOUBLE_EQ(rate("2"), s.r2);
        EXPECT_DOUBLE_EQ(rate("3"), s.r3);
    }
    // A rate added later gets the article's price at its next save.
    shopExec("insert into tarifa (id_tarifa, nombre) values ('4', 'Eventos')");
    // The article has no row for rate 4 until this save, which must create it at 8.
    changePrice(key, 8);
    EXPECT_DOUBLE_EQ(rate("4"), 8);
}

TEST_F(CatalogueRules, FamilyNameAndPriceReachPacksAndCombinations) {
    const QString a = newArticle("Gin", 5, 0);
    const QString b = newArticle("Tonica", 2, 0);
    // The article to be changed later, b, is put in the columns ending in 1, the component side of
    // the pack.
    shopExec("insert into pack (id_tipo_comg, id_complementog, id_tipo_comg1, id_complementog1, cantidad) "
             "values ('0001', ?, '0001', ?, 1)",
             {a, b});
    // Stands for the article generated by the combination. Being inserted by SQL, it needs its
    // company and centre given by hand.
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
             "cafeteria) values (?, ?, '0001', '00099', 'Gin + Tonica', 'S')",
             {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()});
    // pack_generado links the pair to article 00099, and through it a new component name can reach
    // the generated article's name.
    shopExec("insert into combinados (id_tipo_comg, id_complementog, id_tipo_comg1, id_complementog1, "
             "pack_generado) values ('0001', ?, '0001', ?, '00099')",
             {a, b});
    ASSERT_TRUE(articles().locate("id_complementog", b));
    articles().edit();
    articles().setValue("id_tipo_comg", "0002");
    // The quotes and the backslash (a single one once C++ has read the literal) must arrive
    // unchanged in the tables the name is copied to. A value pasted into the SQL text unescaped
    // would break the statement or lose the backslash.
    articles().setValue("complementog", "Tonica 'premium' \\");
    articles().setValue("impresora", "\\\\server\\barra");
    articles().setValue("precio", 3);
    ASSERT_TRUE(articles().tryPost());
    EXPECT_EQ(shopScalar("select id_tipo_comg1 from pack where id_complementog1 = ?", {b}).toString(),
              "0002");
    EXPECT_EQ(shopScalar(
                  "select concat(id_tipo_comg1, '/', precio) from combinados where id_complementog1 = ?", {b})
                  .toString(),
              "0002/3");
    // The generated name is put together again from both parts, "Gin" + " + " + the new name,
    // although Gin itself was not saved.
    EXPECT_EQ(shopScalar("select complementog from complementog where id_complementog = '00099'").toString(),
              "Gin + Tonica 'premium' \\");
    EXPECT_EQ(
        shopScalar("select complementog from almacen_complementg where id_complementog = ? limit 1", {b})
            .toString(),
        "Tonica 'premium' \\");
}

TEST_F(CatalogueRules, ASaveWhosePropagationFailsLeavesEverythingAsItWas) {
    shopExec("insert into tarifa (id_tarifa, nombre) values ('1', 'Terraza')");
    const QString key = newArticle("Vino", 10, 0);
    // The rate row already exists from the first save, so the next one has to update it and meets
    // this trigger. The error thus comes from a dependent table, not from the article.
    shopExec("create trigger refuse_rate before update on comg_tarifa for each row "
             "signal sqlstate '45000' set message_text = 'rates locked'");
    ASSERT_TRUE(articles().locate("id_complementog", key));
    articles().edit();
    articles().setValue("precio", 20);
    articles().setValue("complementog", "Vino tinto");
    // post() lets the database error through as an exception, whereas the tryPost() used elsewhere
    // reports by its return value.
    EXPECT_THROW(articles().post(), DbError);
    EXPECT_DOUBLE_EQ(number("select precio from complementog where id_complementog = ?", {key}), 10);
    // The name was changed as well as the price so that the stock rows can be checked too: both
    // must still say 'Vino'.
    EXPECT_EQ(count("select count(*) from almacen_complementg where complementog = 'Vino'"), 2);
    EXPECT_DOUBLE_EQ(number("select pvptarifa from comg_tarifa where id_complementog = ?", {key}), 10);
    // The window shows what is stored, and the next save works once the server accepts it.
    EXPECT_DOUBLE_EQ(articles().number("precio"), 10);
    shopExec("drop trigger refuse_rate");
    // Starts with locate and edit, so it also shows that the failed post did not leave the dataset
    // stuck.
    changePrice(key, 20);
    EXPECT_DOUBLE_EQ(number("select pvptarifa from comg_tarifa where id_complementog = ?", {key}), 20);
}

TEST_F(CatalogueRules, AnArticleWithHistoryIsRetiredWithAllItsRowsAndOneWithoutIsDeleted) {
    struct Case {
        const char* what;
        const char* history; // statement giving the article a past; ? is its key
        bool kept;
        const char* name;
    };
    // Each history but the last must keep the article. A retired article normally gets a "*"
    // before its name; the transfer case is kept with its name as it was, which is why the
    // expected name is part of the table.
    const Case cases[] = {
        {"ticket",
         "insert into ventadirecta (id_venta, id_tiquet, cerrada) values (900, '12', 'S');"
         "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad) values (900, 1, ?, 1)",
         true, "*Agua"},
        {"goods received", "insert into alb_comg (id_albaran, id_complementog, cantidad) values ('A1', ?, 1)",
         true, "*Agua"},
        {"stock held",
         "update almacen_complementg set cantidad = 2 where id_complementog = ? and id_almacen = '02'", true,
         "*Agua"},
        {"transfer", "insert into traspasos_complementog (id_traspaso, id_complementog) values ('00001', ?)",
         true, "Agua"},
        // A sale still open keeps its line's article, retired.
        {"parked sale",
         "insert into ventadirecta (id_venta, cerrada) values (901, 'N');"
         "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad) values (901, 1, ?, 1)",
         true, "*Agua"},
        {"none", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shopExec("delete from ventadir_comg");
        shopExec("delete from ventadirecta");
        const QString key = newArticle("Agua", 1, 10);
        shopExec("insert into variaciones (id_complementog, tipo, lote) values (?, 'F', 'L1')", {key});
        // A third stock row, with a variacion other than 0, on top of the two that newArticle
        // brought about. It shows that rows of variations share the article's fate.
        shopExec(
            "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_complementog, variacion, "
            "cantidad) values (?, ?, '01', ?, 5, 0)",
            {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), key});
        shopExec("insert into pproveedor (id_complementog, id_proveedor) values (?, '01')", {key});
        shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values ('00777', ?, 1)",
                 {key});
        // A history may hold several statements, split at ';', so no text inside them may contain
        // that character. The key is bound only where there is a '?', since the values must match
        // the placeholders. The empty history of "none" yields no parts and runs nothing.
        for (const QString& sql : QString(c.history).split(';', Qt::SkipEmptyParts))
            shopExec(sql, sql.contains('?') ? QVariantList{key} : QVariantList{});
        ASSERT_TRUE(articles().locate("id_complementog", key));
        // The answer must be set beforehand, because the question is asked inside tryRemove.
        dialogs_->button(QMessageBox::Yes);
        // The return value is not looked at, since the cases end differently; the tables tell
        // whether the article was kept.
        articles().tryRemove();
        const int rows = count("select count(*) from complementog where id_complementog = ?", {key});
        EXPECT_EQ(rows, c.kept ? 1 : 0);
        // A retired article is queued for removal just like a deleted one, exactly once.
        EXPECT_EQ(count("select count(*) from opencart_remove where tipo = 'PRO' and item = ?", {key}), 1);
        const int dependents = count("select (select count(*) from variaciones where id_complementog = ?) + "
                                     "(select count(*) from pproveedor where id_complementog = ?) + "
                                     "(select count(*) from pack where id_complementog1 = ?) + "
                                     "(select count(*) from comg_tarifa where id_complementog = ?) + "
                                     "(select count(*) from almacen_complementg where id_complementog = ?)",
                                     {key, key, key, key, key});
        if (c.kept) {
            // In the order of the query: one variation, one supplier row, one pack row, no rate
            // rows because this test defines no rates, and three stock rows.
            EXPECT_EQ(dependents, 1 + 1 + 1 + 0 + 3); // every row still there
            EXPECT_EQ(
                shopScalar("select concat(complementog, '|', cafeteria, venta, compra, inventario, cocina, "
                           "favorito) from complementog where id_complementog = ?",
                           {key})
                    .toString(),
                QString(c.name) + "|NNNNNN");
        } else {
            EXPECT_EQ(dependents, 0); // nothing left orphaned
        }
        // Clears the case's rows so that they can't count as history or dependents of the next
        // article, should it get the same key. The refresh at the end makes the dataset drop the
        // rows deleted behind its back.
        shopExec("delete from complementog");
        shopExec("delete from opencart_remove");
        shopExec("delete from alb_comg");
        shopExec("delete from traspasos_complementog");
        shopExec("delete from almacen_complementg");
        shopExec("delete from pack");
        shopExec("delete from pproveedor");
        shopExec("delete from variaciones");
        articles().refresh();
    }
}

TEST_F(CatalogueRules, ADeletionAnsweredNoChangesNothing) {
    const QString key = newArticle("Agua", 1, 10);
    ASSERT_TRUE(articles().locate("id_complementog", key));
    // Refusing must stop the deletion before any side effect: the article, its two stock rows and
    // the empty removal queue stay as they were.
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(articles().tryRemove());
    EXPECT_EQ(count("select count(*) from complementog"), 1);
    EXPECT_EQ(count("select count(*) from almacen_complementg"), 2);
    EXPECT_EQ(count("select count(*) from opencart_remove"), 0);
}

TEST_F(CatalogueRules, AFamilyInUseIsRefusedRetiredOrDeleted) {
    Dataset& families = *ModHotel->tipo_comg;
    shopExec(
        "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria, padre) values ('0003', 'Tintos', 'S', "
        "'0002'), ('0004', 'Cavas', 'S', null)");
    // The linked article 00050 has no row in complementog; the link is there to see whether it
    // outlives the retirement of its family.
    shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) values ('0002', '00050')");
    // Family 0001 gets an active article and family 0002 a retired one, which is what separates
    // the refusal from the retirement below.
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
             "cafeteria) values ('001', '01', '0001', '00001', 'Agua', 'S'), ('001', '01', '0002', '00002', "
             "'Viejo', 'N')");
    // Opened after the inserts so that the new families are among its rows.
    families.open();

    // Active articles: refused, nothing changes.
    ASSERT_TRUE(families.locate("id_tipo_comg", "0001"));
    EXPECT_FALSE(families.tryRemove());
    EXPECT_TRUE(dialogs_->saw("No es posible eliminar la categoria porque existen productos vinculados"));
    EXPECT_EQ(count("select count(*) from tipo_comg where id_tipo_comg = '0001' and cafeteria = 'S'"), 1);

    // Retired articles only: the family is retired and keeps its children and links.
    ASSERT_TRUE(families.locate("id_tipo_comg", "0002"));
    // False here means that the row was not deleted, not that nothing happened: the family has
    // been renamed and switched off.
    EXPECT_FALSE(families.tryRemove());
    EXPECT_EQ(
        shopScalar("select concat(tipo_comg, '|', cafeteria) from tipo_comg where id_tipo_comg = '0002'")
            .toString(),
        "*Vinos|N");
    EXPECT_EQ(shopScalar("select padre from tipo_comg where id_tipo_comg = '0003'").toString(), "0002");
    EXPECT_EQ(count("select count(*) from tipo_comg_comg where id_tipo_comg = '0002'"), 1);

    // Unused: deleted, its children move up to its parent, queued for the web shop.
    shopExec("update tipo_comg set padre = '0004' where id_tipo_comg = '0003'");
    // Makes a chain of three, 0004 over 0003 over 0005, so that the middle one can be removed with
    // both a parent and a child.
    shopExec(
        "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria, padre) values ('0005', 'Rosados', 'S', "
        "'0003')");
    families.refresh();
    ASSERT_TRUE(families.locate("id_tipo_comg", "0003"));
    EXPECT_TRUE(families.tryRemove());
    EXPECT_EQ(count("select count(*) from tipo_comg where id_tipo_comg = '0003'"), 0);
    // The child takes the padre of the deleted family, 0004, and is not left pointing at 0003.
    EXPECT_EQ(shopScalar("select padre from tipo_comg where id_tipo_comg = '0005'").toString(), "0004");
    EXPECT_EQ(count("select count(*) from opencart_remove where tipo = 'CAT' and item = '0003'"), 1);
    EXPECT_FALSE(families.locate("id_tipo_comg", "0003"));
}

TEST_F(CatalogueRules, ALotGetsAStockRowInEveryWarehouseOfThisCompanyAndCentre) {
    const QString key = newArticle("Yogur", 1, 10);
    Dataset& lots = *ModHotel->caducidades;
    lots.open();
    lots.append();
    // The type and today's date are defaults filled in by append, before any value is set here.
    EXPECT_EQ(lots.text("tipo"), "F");
    EXPECT_EQ(lots.value("caducidad").toDate(), QDate::currentDate());
    lots.setValue("id_complementog", key);
    lots.setValue("lote", "L7");
    // A fixed date replaces the default so that the description checked below is the same on any
    // day.
    lots.setValue("caducidad", QDate(2030, 5, 1));
    ASSERT_TRUE(lots.tryPost());
    // The id of the saved lot is what its stock rows carry in variacion.
    const int lot = count("select id from variaciones where lote = 'L7'");
    // The description joins lot and expiry date, day first: "L7" and 1 May 2030 give
    // L7-01/05/2030. The count is 2, one row for each warehouse.
    EXPECT_EQ(
        count("select count(*) from almacen_complementg where id_complementog = ? and variacion = ? and "
              "cantidad = 0 and desc_variacion = 'L7-01/05/2030' and id_empresa = ? and id_centro = ?",
              {key, lot, Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()}),
        2);
    // Deleting the lot takes its stock rows with it; the article's own rows stay.
    lots.refresh();
    ASSERT_TRUE(lots.locate("id", lot));
    ASSERT_TRUE(lots.tryRemove());
    EXPECT_EQ(count("select count(*) from almacen_complementg where variacion = ?", {lot}), 0);
    // Before the deletion the article had four rows, two of its own with variacion 0 and two for
    // the lot; the first two must remain.
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = ?", {key}), 2);
}
