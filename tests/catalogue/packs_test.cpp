/*
 * Checks the pack window, which sums component costs into an article's purchase price, and the
 * combinations window, which pairs an article with partners and may generate a hidden article
 * stored as a pack of both. Both windows work on the article that edit() opens in the shared
 * ModHotel->complementog, so edit() runs before the window is built. A generated article is tied
 * to its row in combinados through pack_generado, which is empty for a choice that needs no
 * article of its own. Results are mostly read back from the tables.
 */
#include "catalogue/unitcombinados.h"
#include "catalogue/unitpacks.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/support/dialogscript.h"
#include "widgets/dbnavigator.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>

// The article window's edited article: the shared article list narrowed to it.
class PackTest : public CatalogueTest {
  protected:
    // Narrows the shared list to one row and leaves it browsing. Changes made straight in the
    // table, such as cost(), come before this call in the tests so that the opened row already
    // holds them.
    void edit(const QString& id) {
        Dataset* a = ModHotel->complementog;
        a->close();
        a->setSql("select * from complementog where id_complementog = ?");
        a->setParams({id});
        a->open();
    }
    void cost(const QString& id, double value) {
        shopExec("update complementog set precio_compra = ? where id_complementog = ?", {value, id});
    }
    // Reads the table and not the dataset, so a cost that was calculated but never saved is not
    // accepted.
    double costOf(const QString& id) {
        return number("select precio_compra from complementog where id_complementog = ?", {id});
    }
    // Adds the article found by name as a component of that quantity.
    bool add(TFrmPacks& w, const QString& name, double quantity) {
        // Insert starts the search, and setting its text fills qbusqueda. No row is chosen, so the
        // name should match just one article.
        w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
        w.EditProducto->setText(name);
        // False here means that nothing was found, while false from BtnAceptarClick means that the
        // component was refused. A test that expects a refusal should check the message too.
        if (w.qbusqueda->recordCount() < 1) return false;
        w.BtnAnadirClick();
        w.SpinCantidad->setValue(quantity);
        return w.BtnAceptarClick();
    }
};

TEST_F(PackTest, CostFollowsEveryChangeOfAComponent) {
    DialogScript script;
    article("00001", "Tinto A", 1, 10);
    article("00002", "Blanco B", 1, 10);
    article("00003", "Lote regalo", 10, 21);
    cost("00001", 1.50);
    cost("00002", 0.40);
    edit("00003");
    TFrmPacks w;
    ASSERT_TRUE(add(w, "Tinto A", 2));
    // 2 * 1.50 = 3.00; adding one Blanco B at 0.40 then gives 3.40.
    EXPECT_NEAR(costOf("00003"), 3.00, 1e-9);
    ASSERT_TRUE(add(w, "Blanco B", 1));
    EXPECT_NEAR(costOf("00003"), 3.40, 1e-9);
    EXPECT_EQ(w.qpack->recordCount(), 2);

    // A quantity typed into the grid and saved is costed at once.
    ASSERT_TRUE(w.qpack->locate("id_complementog1", "00002"));
    const int row = w.qpack->recNo();
    // Column 3 of the grid is the quantity. Setting it only changes the pending row; the Post
    // below writes it and triggers the new cost.
    w.DBGrid1->model()->setData(w.DBGrid1->model()->index(row, 3), 3.0);
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_NEAR(
        number("select cantidad from pack where id_complementog = '00003' and id_complementog1 = '00002'"),
        3.0, 1e-9);
    // 2 * 1.50 + 3 * 0.40 = 4.20.
    EXPECT_NEAR(costOf("00003"), 4.20, 1e-9);

    // Deleting asks for confirmation, so the answer has to be queued before the click. Each delete
    // needs its own.
    script.button(QMessageBox::Yes);
    ASSERT_TRUE(w.qpack->locate("id_complementog1", "00002"));
    w.JvDBNavigator1->BtnClick(DbNavigator::Delete);
    EXPECT_NEAR(costOf("00003"), 3.00, 1e-9);
    script.button(QMessageBox::Yes);
    // Only the Tinto A row is left, so no locate is needed.
    w.JvDBNavigator1->BtnClick(DbNavigator::Delete);
    EXPECT_EQ(count("select count(*) from pack where id_complementog = '00003'"), 0);
    // Removing the last component must bring the cost to zero and not leave the previous sum
    // standing.
    EXPECT_NEAR(costOf("00003"), 0.0, 1e-9);
}

TEST_F(PackTest, PackThatWouldContainItselfIsRefused) {
    DialogScript script;
    article("00001", "Caja", 1, 10);
    article("00002", "Estuche", 1, 10);
    // Written straight to the table: Estuche (00002) already contains Caja (00001). Adding Estuche
    // to Caja would therefore close a loop of two steps.
    shopExec(
        "insert into pack (id_empresa, id_centro, id_tipo_comg, id_complementog, id_empresa1, id_centro1, "
        "id_tipo_comg1, id_complementog1, cantidad) values (?, ?, '0001', '00002', ?, ?, '0001', '00001', 1)",
        {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(),
         Tmodzelta::idCentro()});
    edit("00001");
    TFrmPacks w;
    // Caja inside Estuche inside Caja, and Caja inside Caja.
    EXPECT_FALSE(add(w, "Estuche", 1));
    EXPECT_TRUE(script.saw("no puede contenerse"));
    // A refused component leaves the search open, so it is cancelled before the next attempt
    // starts.
    w.BtnCancelarBusquedaClick();
    EXPECT_FALSE(add(w, "Caja", 1));
    // Counts only the rows of Caja, because the seeded row belongs to Estuche and has to remain.
    EXPECT_EQ(count("select count(*) from pack where id_complementog = '00001'"), 0);
}

class Combinations : public PackTest {
  protected:
    void SetUp() override {
        PackTest::SetUp();
        article("00001", "Hamburguesa", 5, 10);
        article("00002", "Cola", 2, 10);
        article("00003", "Agua", 1, 10);
        // A retired article holds the highest number: the generated one comes after it.
        article("00050", "*Antiguo", 1, 10);
        // The retired article has another printer than the hamburger, so a generated article that
        // copied from the wrong row would show it.
        shopExec(
            "update complementog set cafeteria = 'N', impresora = 'Barra' where id_complementog = '00050'");
        shopExec("update complementog set impresora = 'Cocina' where id_complementog = '00001'");
    }
    // Ids in list order, so an index in the result is also the row number that candidatoAnadir
    // expects.
    QStringList candidates(TFrmCombinados& w) {
        QStringList ids;
        for (int r = 0; r < w.qcandidatos->recordCount(); ++r)
            ids << w.qcandidatos->valueAt(r, "id_complementog").toString();
        return ids;
    }
    // Runs the whole one-to-one path: open the candidates, pick the partner, set price and kitchen
    // flag, accept. Returns false when the partner is not offered or when accepting fails. The
    // price is set after the pick, so it replaces whatever the pick put there.
    bool generate(TFrmCombinados& w, const QString& partner, double price) {
        w.BtnAnadirClick();
        const int row = int(candidates(w).indexOf(partner));
        if (row < 0) return false;
        w.candidatoAnadir(row);
        w.SpinPrecio->setValue(price);
        w.CheckCocina->setChecked(true);
        return w.BtnAceptarClick();
    }
};

TEST_F(Combinations, OneToOneMakesAHiddenPackArticleInOneWrite) {
    DialogScript script;
    // The kind is stored before edit() and the window, so the window finds one-to-one already
    // chosen.
    shopExec("update complementog set tipo_combinado = '1' where id_complementog = '00001'");
    edit("00001");
    TFrmCombinados w;
    ASSERT_TRUE(generate(w, "00002", 8.50));
    // The highest number in use is 00050, held by the retired article, so the next is 00051.
    EXPECT_EQ(w.lastGenerated, "00051");
    QSqlQuery g(shop());
    g.exec("select complementog, pvp, precio, avgiva, cafeteria, venta, inventario, cocina, impresora, "
           "precio_compra, id_tipo_comg from complementog where id_complementog = '00051'");
    ASSERT_TRUE(g.next());
    EXPECT_EQ(g.value(0).toString(), "Hamburguesa + Cola");
    EXPECT_NEAR(g.value(1).toDouble(), 8.50, 1e-9);
    // The net price is 8.50 / 1.10 = 7.727, stored as 7.73. The tolerance allows for that
    // rounding.
    EXPECT_NEAR(g.value(2).toDouble(), 7.73, 0.006);
    EXPECT_EQ(g.value(3).toDouble(), 10);
    // The three N flags keep the generated article out of normal sale and stock lists; the Y below
    // comes from the kitchen box ticked in generate().
    EXPECT_EQ(g.value(4).toString(), "N");
    EXPECT_EQ(g.value(5).toString(), "N");
    EXPECT_EQ(g.value(6).toString(), "N");
    EXPECT_EQ(g.value(7).toString(), "Y");
    // The printer is taken from the main article, 00001.
    EXPECT_EQ(g.value(8).toString(), "Cocina");
    EXPECT_NEAR(g.value(9).toDouble(), 2.0, 1e-9); // one of each component at cost 1
    // One pack row for the main article and one for the partner.
    EXPECT_EQ(count("select count(*) from pack where id_complementog = '00051' and cantidad = 1"), 2);
    EXPECT_EQ(count("select count(*) from combinados where id_complementog = '00001' and id_complementog1 = "
                    "'00002' and pack_generado = '00051' and precio = 8.5"),
              1);
    // Neither the article itself nor a partner is offered again.
    w.BtnAnadirClick();
    // 00001 is the article itself, 00002 is already a partner and 00050 is retired, which leaves
    // only 00003.
    EXPECT_EQ(candidates(w), QStringList{"00003"});
}

TEST_F(Combinations, TaxOfTheGeneratedArticleIsAWholeNumberAndItsNameFitsItsColumn) {
    DialogScript script;
    const QString longName = QString(70, 'x');
    shopExec("update complementog set avgiva = 10.5, complementog = ? where id_complementog = '00001'",
             {longName});
    edit("00001");
    TFrmCombinados w;
    w.RadioTipoClick("1");
    ASSERT_TRUE(generate(w, "00003", 3));
    // The main article's tax of 10.5 arrives as 10 in the generated one.
    EXPECT_EQ(number("select avgiva from complementog where id_complementog = '00051'"), 10.0);
    // 70 letters plus the 7 characters of " + Agua" make 77, within the limit of 100, so the whole
    // name is expected.
    EXPECT_EQ(shopScalar("select complementog from complementog where id_complementog = '00051'").toString(),
              (longName + " + Agua").left(100));
}

TEST_F(Combinations, GenerationFailingHalfWayLeavesNothing) {
    DialogScript script;
    // The trigger makes the database refuse the combinados row, so generation fails after it has
    // begun. SQLSTATE 45000 is the general code for an error raised by the user, and its text has
    // to reach the dialog.
    shopExec("create trigger combinados_refused before insert on combinados for each row "
             "signal sqlstate '45000' set message_text = 'refused by test'");
    edit("00001");
    TFrmCombinados w;
    EXPECT_FALSE(generate(w, "00002", 8.50));
    EXPECT_TRUE(script.saw("refused by test"));
    // The article, its pack rows, its stock row and the combination must be saved together or not
    // at all; a leftover in any of these tables means that part of the work was committed.
    EXPECT_EQ(count("select count(*) from complementog where id_complementog = '00051'"), 0);
    EXPECT_EQ(count("select count(*) from pack"), 0);
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = '00051'"), 0);
    EXPECT_EQ(count("select count(*) from combinados"), 0);
}

TEST_F(Combinations, RemovingAGeneratedCombinationKeepsItOnlyWhenSold) {
    DialogScript script;
    edit("00001");
    TFrmCombinados w;
    ASSERT_TRUE(generate(w, "00002", 8.50));
    ASSERT_TRUE(generate(w, "00003", 6.00));
    // A sale line for 00051 only. This is the one difference between the two combinations removed
    // below.
    shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, complementog) values "
             "(1, 1, '00051', 'Hamburguesa + Cola')");
    ASSERT_EQ(w.qcombinados->recordCount(), 2);
    ASSERT_TRUE(w.qcombinados->locate("pack_generado", "00051"));
    ASSERT_TRUE(w.eliminarFila(w.qcombinados->recNo()));
    ASSERT_TRUE(w.qcombinados->locate("pack_generado", "00052"));
    ASSERT_TRUE(w.eliminarFila(w.qcombinados->recNo()));
    // The sold article is kept for the sake of its sales line and retired with an asterisk, while
    // the unsold 00052 is deleted. Pack and combinados rows go in both cases.
    EXPECT_EQ(shopScalar("select complementog from complementog where id_complementog = '00051'").toString(),
              "*Hamburguesa + Cola");
    EXPECT_EQ(count("select count(*) from complementog where id_complementog = '00052'"), 0);
    EXPECT_EQ(count("select count(*) from pack"), 0);
    EXPECT_EQ(count("select count(*) from combinados"), 0);
}

TEST_F(Combinations, EditingAOneToOneChangesItsQuantitiesAndPrice) {
    DialogScript script;
    edit("00001");
    TFrmCombinados w;
    ASSERT_TRUE(generate(w, "00002", 8.50));
    // Loads the stored row into the same controls used for a new combination. With editMode set,
    // accepting updates 00051 and does not generate another article.
    w.editarFila(0);
    EXPECT_TRUE(w.editMode);
    EXPECT_EQ(w.SpinPrecio->value(), 8.50);
    w.SpinCantidad2->setValue(2);
    w.SpinPrecio->setValue(9.90);
    ASSERT_TRUE(w.BtnAceptarClick());
    EXPECT_NEAR(
        number("select cantidad from pack where id_complementog = '00051' and id_complementog1 = '00002'"), 2,
        1e-9);
    EXPECT_NEAR(number("select pvp from complementog where id_complementog = '00051'"), 9.90, 1e-9);
    // One hamburger and two colas at cost 1 each give 3.
    EXPECT_NEAR(number("select precio_compra from complementog where id_complementog = '00051'"), 3.0, 1e-9);
    // The price is kept both on the generated article and on the combination, so an edit has to
    // change the two together.
    EXPECT_NEAR(number("select precio from combinados where pack_generado = '00051'"), 9.90, 1e-9);
}

TEST_F(Combinations, MultipleKindsListChoicesAndAChangeToOneToOneAsksFirst) {
    DialogScript script;
    // A price of its own for Cola, so that the check below can tell a copied sale price from a
    // default.
    shopExec("update complementog set pvp = 2.20 where id_complementog = '00002'");
    edit("00001");
    auto* window = new TFrmCombinados(); // "Salir" closes and frees it
    TFrmCombinados& w = *window;
    ASSERT_TRUE(w.RadioTipoClick("1"));
    ASSERT_TRUE(generate(w, "00003", 6.00));
    // Going from kind 1 to kind 3 asks nothing and keeps the generated combination.
    ASSERT_TRUE(w.RadioTipoClick("3"));
    w.BtnAnadirClick();
    ASSERT_EQ(candidates(w), QStringList{"00002"});
    // For this kind, picking a candidate stores it at once, with no accept step. The row takes the
    // partner's sale price and an empty pack_generado.
    w.candidatoAnadir(0);
    EXPECT_NEAR(
        number("select precio from combinados where id_complementog1 = '00002' and pack_generado = ''"), 2.20,
        1e-9);
    // Kind 3 to 1: the question answered No keeps everything.
    script.button(QMessageBox::No);
    // A refused change returns false and has to put the radio button back on the old kind, so the
    // screen still matches the stored rows.
    EXPECT_FALSE(w.RadioTipoClick("1"));
    EXPECT_TRUE(w.Radio3->isChecked());
    EXPECT_EQ(count("select count(*) from combinados"), 2);
    script.button(QMessageBox::Yes);
    EXPECT_TRUE(w.RadioTipoClick("1"));
    // Yes removes only the choices without a generated article; the one-to-one row for 00051
    // stays.
    EXPECT_EQ(count("select count(*) from combinados where pack_generado = ''"), 0);
    EXPECT_EQ(count("select count(*) from combinados where pack_generado = '00051'"), 1);
    // Kind 1 to 2 keeps the one-to-one rows; "Añadir Todos" lists every candidate at no surcharge.
    ASSERT_TRUE(w.RadioTipoClick("2"));
    w.BtnAnadirClick();
    w.BtnAnadirTodosClick();
    // Cola is free again after its row was removed, so it is the only candidate left to add, this
    // time at price 0.
    EXPECT_EQ(count("select count(*) from combinados where pack_generado = '' and precio = 0"), 1);
    EXPECT_EQ(count("select count(*) from combinados"), 2);
    // "Salir" stores the kind and the limit with the article.
    w.CheckLimitar->click();
    w.BtnSalirClick();
    // "2" is the kind and "1" the ticked limit. The window is gone after "Salir", so the result is
    // read from the table and not through w.
    EXPECT_EQ(
        shopScalar("select concat(tipo_combinado, opcion_combinado) from complementog where id_complementog "
                   "= '00001'")
            .toString(),
        "21");
}

TEST_F(PackTest, AComponentDeletedElsewhereWhileTheSearchIsOpenIsNotStored) {
    DialogScript script;
    article("00001", "Tinto A", 1, 10);
    article("00003", "Lote regalo", 10, 21);
    edit("00003");
    TFrmPacks w;
    w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
    w.EditProducto->setText("Tinto A");
    ASSERT_EQ(w.qbusqueda->recordCount(), 1);
    // The component is picked from the search result while it still exists. The window now holds
    // data that the delete below makes stale.
    w.BtnAnadirClick();
    // Another workstation deletes the component while the quantity is typed.
    shopExec("delete from complementog where id_complementog = '00001'");
    w.SpinCantidad->setValue(2);
    // Accepting has to look the component up again in the database; relying on the search result
    // would store a pack row for a missing article.
    EXPECT_FALSE(w.BtnAceptarClick());
    EXPECT_TRUE(script.saw("El producto Tinto A ya no existe: otro puesto lo ha borrado"));
    EXPECT_EQ(count("select count(*) from pack"), 0);
    EXPECT_EQ(w.qbusqueda->recordCount(), 0) << "the search shows what is left";
}

TEST_F(Combinations, APartnerDeletedElsewhereGetsNoCombinationNorHiddenArticle) {
    DialogScript script;
    edit("00001");
    TFrmCombinados w;
    ASSERT_TRUE(w.RadioTipoClick("1"));
    w.BtnAnadirClick();
    const int row = int(candidates(w).indexOf("00002"));
    ASSERT_GE(row, 0);
    w.candidatoAnadir(row);
    w.SpinPrecio->setValue(8.5);
    shopExec("delete from complementog where id_complementog = '00002'");
    EXPECT_FALSE(w.BtnAceptarClick());
    EXPECT_TRUE(script.saw("El producto Cola ya no existe: otro puesto lo ha borrado"));
    // The ids are padded with zeros to the same length, so comparing them as text finds every
    // number after 00050.
    EXPECT_EQ(count("select count(*) from complementog where id_complementog > '00050'"), 0);
    EXPECT_EQ(count("select count(*) from combinados"), 0);
    EXPECT_EQ(count("select count(*) from pack"), 0);

    // Free and charged choices the same, one by one or all at once; a retired one counts as gone.
    ASSERT_TRUE(w.RadioTipoClick("2"));
    w.BtnAnadirClick();
    ASSERT_EQ(candidates(w), QStringList{"00003"});
    // Changed after the candidates were listed, so the row is still on screen and the check has to
    // happen when it is picked.
    shopExec("update complementog set cafeteria = 'N' where id_complementog = '00003'");
    w.candidatoAnadir(0);
    EXPECT_EQ(count("select count(*) from combinados"), 0);
    shopExec("update complementog set cafeteria = 'S' where id_complementog = '00003'");
    w.BtnAnadirClick();
    shopExec("delete from complementog where id_complementog = '00003'");
    w.BtnAnadirTodosClick();
    EXPECT_EQ(count("select count(*) from combinados"), 0);
    EXPECT_TRUE(script.saw("El producto Agua ya no existe"));
}
