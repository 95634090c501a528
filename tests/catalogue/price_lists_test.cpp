/*
 * Drives the price-list window against the shop's database: rates are created, repriced in bulk or
 * one by one, filtered, and deleted from under the window, and the outcome is read back. newRate()
 * makes a rate through the navigator and leaves the window on it; the tests then use the window's
 * controls and handlers, which work on that current rate. price(), active() and stamped() read the
 * tables by SQL, while shown() reads the rows the window has loaded. The window is one shared
 * object held in FrmTarifas, built on first use and deleted after each test.
 */
#include "catalogue/unittarifas.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/support/gridhelpers.h"

#include <QSqlQuery>

using testgrid::press;

// Three articles sold at the till (two drinks, a wine) and one that is not, and the
// price-list window over them.
class PriceLists : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Prices are passed without tax, and the tests expect them with it: 1.00 at 10 % is 1.10,
        // 2.00 at 21 % is 2.42 and 8.00 at 21 % is 9.68.
        article("00001", "Agua", 1.00, 10, "0001");
        article("00002", "Cola", 2.00, 21, "0001");
        article("00003", "Albariño", 8.00, 21, "0002");
        // It shares its family and its tax with Cola, so the cafeteria flag is what has to keep it
        // out of a rate.
        article("00004", "Saco de hielo", 3.00, 21, "0001", {0, 0}, "cafeteria = 'N'");
    }
    void TearDown() override {
        // The window goes before the base class tears down what it works on. Deleting a null
        // pointer is allowed, so a test that never opened it passes here too.
        delete FrmTarifas;
        CatalogueTest::TearDown();
    }
    TFrmTarifas& prices() {
        // The result of new is not stored here: this relies on the constructor putting the object
        // in FrmTarifas, and on the pointer being null again once the window is deleted.
        if (!FrmTarifas) new TFrmTarifas();
        return *FrmTarifas;
    }
    // A new rate typed and saved through the navigator, as the window's user does it.
    QString newRate(const QString& name) {
        TFrmTarifas& w = prices();
        w.PageControl1->setCurrentIndex(1);
        press(w.JvDBNavigator1, DbNavigator::Insert);
        // The panel with the prices stays hidden while the rate is unsaved, as its rows are
        // written only when the rate is posted.
        EXPECT_TRUE(w.PageControl2->isHidden());
        w.DBEdit2->setText(name);
        // QLineEdit::setText() does not emit textEdited, which Qt keeps for the user's typing, so
        // the signal is sent by hand.
        emit w.DBEdit2->textEdited(name);
        press(w.JvDBNavigator1, DbNavigator::Post);
        // This is the rate the window stands on after Post, so it is the new one's number only if
        // the save went through.
        return w.idTarifa();
    }
    double price(const QString& rate, const QString& article) {
        return number("select pvptarifa from comg_tarifa where id_tarifa = ? and id_complementog = ?",
                      {rate, article});
    }
    QVariant active(const QString& rate, const QString& article) {
        return shopScalar("select activo from comg_tarifa where id_tarifa = ? and id_complementog = ?",
                          {rate, article});
    }
    // Counts articles, not changes: one changed twice counts once. Tests that compare it clear
    // date_mod first.
    int stamped() { return count("select count(*) from complementog where date_mod is not null"); }
    QStringList shown() {
        QStringList ids;
        for (int r = 0; r < prices().Comg_Tarifa->recordCount(); ++r)
            ids << prices().Comg_Tarifa->valueAt(r, "id_complementog").toString();
        return ids;
    }
};

TEST_F(PriceLists, ANewRateGetsARowForEveryArticleSoldAtTheTillAtItsOwnPrice) {
    // A rate deleted earlier left rows under the number the new one takes.
    shopExec("insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) values ('1', '00001', 99)");
    // The leftover row is priced 99, so finding 1.1 for Agua below shows that it was replaced, not
    // kept.
    const QString id = newRate("Terraza");
    EXPECT_EQ(id, "1");
    EXPECT_EQ(shopScalar("select nombre from tarifa where id_tarifa = '1'").toString(), "Terraza");
    EXPECT_FALSE(prices().PageControl2->isHidden());
    QSqlQuery q = db::run(
        shop(), "select id_complementog, id_tipo_comg, id_empresa, id_centro, pvptarifa from comg_tarifa "
                "where id_tarifa = '1' order by id_complementog");
    const struct {
        const char* article;
        const char* family;
        double pvp;
    } expected[] = {{"00001", "0001", 1.1}, {"00002", "0001", 2.42}, {"00003", "0002", 9.68}};
    for (const auto& e : expected) {
        // The assertion ends the test when a row is missing, before value() is called on a query
        // that stands on no row.
        ASSERT_TRUE(q.next()) << e.article;
        EXPECT_EQ(q.value(0).toString(), e.article);
        EXPECT_EQ(q.value(1).toString(), e.family);
        EXPECT_EQ(q.value(2).toString(), Tmodzelta::idEmpresaCentro());
        EXPECT_EQ(q.value(3).toString(), Tmodzelta::idCentro());
        EXPECT_NEAR(q.value(4).toDouble(), e.pvp, 1e-9) << e.article;
    }
    // A fourth row would mean that the ice was taken in, or that the leftover row of Agua was kept
    // beside the new one.
    EXPECT_FALSE(q.next());
    // The grid shows the new rate's rows, family and name looked up, both prices.
    TFrmTarifas& w = prices();
    QAbstractItemModel* m = w.DBGrid2->model();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(testgrid::column(w.DBGrid2, TFrmTarifas::Producto), QStringList({"Agua", "Cola", "Albariño"}));
    EXPECT_EQ(m->index(1, TFrmTarifas::Categoria).data().toString(), "Bebidas");
    EXPECT_EQ(m->headerData(TFrmTarifas::PvpTrf, Qt::Horizontal).toString(), "PVP TRF");

    // A second rate has rows of its own; the first keeps its.
    EXPECT_EQ(newRate("Socios"), "2");
    EXPECT_EQ(count("select count(*) from comg_tarifa where id_tarifa = '2'"), 3);
    EXPECT_EQ(count("select count(*) from comg_tarifa where id_tarifa = '1'"), 3);
    // Three rows and not six: the grid holds the current rate's rows alone.
    EXPECT_EQ(shown().size(), 3);
}

TEST_F(PriceLists, ARateWhosePricesCannotBeWrittenIsNotLeftHalfMade) {
    // The trigger refuses the price rows but not the rate itself, so an empty tarifa table shows
    // that both are written together or not at all.
    shopExec("create trigger no_prices before insert on comg_tarifa for each row "
             "signal sqlstate '45000' set message_text = 'prices refused'");
    newRate("Terraza");
    EXPECT_TRUE(dialogs_->saw("No se ha podido crear la tarifa:\nprices refused"));
    EXPECT_EQ(count("select count(*) from tarifa"), 0);
    EXPECT_EQ(count("select count(*) from comg_tarifa"), 0);

    // Once the prices can be written, the same rate is made whole.
    shopExec("drop trigger no_prices");
    // The number 1 is given out again, so the failed attempt has not used it up.
    EXPECT_EQ(newRate("Terraza"), "1");
    EXPECT_EQ(count("select count(*) from comg_tarifa where id_tarifa = '1'"), 3);
}

TEST_F(PriceLists, EachBulkChangeWritesEveryRowOfTheSearchToTheCentAndStampsItsArticle) {
    const QString id = newRate("Terraza");
    TFrmTarifas& w = prices();
    struct Case {
        const char* what;
        TFrmTarifas::Bulk kind;
        std::function<void()> input;
        double agua, cola; // 1.10 and 2.42 before, cost 1 each
    };
    // Results are rounded to the cent: 2.42 less 10 % is 2.178, kept as 2.18, and 2.42 plus 0.333
    // is 2.753, kept as 2.75. Over cost, the tax comes on top of the margin: 1 plus 50 % is 1.50,
    // which makes 1.65 at 10 % and 1.815, kept as 1.82, at 21 %.
    const Case cases[] = {
        {"+ 10 %", TFrmTarifas::Bulk::Percent, [&] { w.EditPorcentaje->setText("10"); }, 1.21, 2.66},
        {"- 10 %", TFrmTarifas::Bulk::Percent,
         [&] {
             // Index 1 is the minus sign. The plus case of each box is listed before its minus
             // case, because the loop does not set the sign back.
             w.ComboSigno2->setCurrentIndex(1);
             w.EditPorcentaje->setText("10");
         },
         0.99, 2.18},
        {"+ 0.333", TFrmTarifas::Bulk::Amount, [&] { w.EditImporte->setText("0.333"); }, 1.43, 2.75},
        {"- 0,5", TFrmTarifas::Bulk::Amount,
         [&] {
             w.ComboSigno1->setCurrentIndex(1);
             w.EditImporte->setText("0.5");
         },
         0.6, 1.92},
        {"sale price", TFrmTarifas::Bulk::SalePrice, [] {}, 1.1, 2.42},
        {"50 % over cost", TFrmTarifas::Bulk::OverCost, [&] { w.SpinEdit1->setValue(50); }, 1.65, 1.82},
    };
    // Only what the search shows: the drinks.
    w.ComboBox1->setCurrentIndex(w.ComboBox1->findText("Bebidas"));
    ASSERT_EQ(shown(), QStringList({"00001", "00002"}));
    for (const Case& c : cases) {
        shopExec("update complementog set date_mod = null");
        shopExec("update comg_tarifa set pvptarifa = round(pvptarifa, 2)");
        // Each case starts again from the articles' own prices. Otherwise the changes would pile
        // up: 1.21 less 10 % would give 1.09 where 0.99 is expected.
        shopExec("update comg_tarifa c join complementog a on a.id_complementog = c.id_complementog "
                 "set c.pvptarifa = a.pvp where c.id_tarifa = ?",
                 {id});
        w.calcula();
        c.input();
        w.aplicar(c.kind);
        // The comparison is exact on purpose: a price that was not rounded to the cent, such as
        // 2.662, would not equal the literal.
        EXPECT_EQ(price(id, "00001"), c.agua) << c.what;
        EXPECT_EQ(price(id, "00002"), c.cola) << c.what;
        // Albariño is outside the search, so it keeps its price, and the count of stamped articles
        // stays at two.
        EXPECT_NEAR(price(id, "00003"), 9.68, 1e-9) << c.what;
        EXPECT_EQ(stamped(), 2) << c.what;
        EXPECT_TRUE(w.EditImporte->text().isEmpty()) << c.what;
        EXPECT_TRUE(w.EditPorcentaje->text().isEmpty()) << c.what;
        EXPECT_TRUE(w.ProgressBar1->isHidden()) << c.what;
    }

    // "Desactivar todos" with only the active rows shown empties the list; "Activar" all of them.
    w.ComboBox1->setCurrentIndex(0);
    // Index 0 lifts the family filter. No case above repriced Albariño, so its flag can only come
    // from this call.
    w.aplicar(TFrmTarifas::Bulk::Activate);
    for (const char* a : {"00001", "00002", "00003"})
        EXPECT_EQ(active(id, a).toInt(), 1) << a;
    w.CheckBox1->setChecked(true);
    EXPECT_EQ(shown().size(), 3);
    // Each row stops matching the filter once it is deactivated. The count of 3 in the table shows
    // that no row was skipped while the list emptied.
    w.aplicar(TFrmTarifas::Bulk::Deactivate);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(count("select count(*) from comg_tarifa where activo = 0"), 3);
}

TEST_F(PriceLists, ABulkChangeWithoutANumberSaysSoAndChangesNothing) {
    const QString id = newRate("Terraza");
    TFrmTarifas& w = prices();
    shopExec("update complementog set date_mod = null");
    // The braced list compiles only if all three tuples have one type; deduction turns the
    // literals, whatever their length, into const char*.
    for (auto [kind, box, text] : {std::tuple{TFrmTarifas::Bulk::Amount, w.EditImporte, "uno"},
                                   std::tuple{TFrmTarifas::Bulk::Percent, w.EditPorcentaje, "2.5"},
                                   std::tuple{TFrmTarifas::Bulk::Amount, w.EditImporte, ""}}) {
        dialogs_->seen.clear();
        box->setText(text);
        w.aplicar(kind);
        // An empty box is passed over in silence, while "uno" as an amount and "2.5" as a
        // percentage get one message each.
        EXPECT_EQ(dialogs_->seen.size(), QString(text).isEmpty() ? 0 : 1) << text;
        EXPECT_NEAR(price(id, "00001"), 1.1, 1e-9) << text;
        EXPECT_EQ(stamped(), 0) << text;
        box->clear();
    }
}

// Typed as a Spanish workstation types it; a negative price, a word or a malformed
// amount is refused with the field named and writes nothing.
TEST_F(PriceLists, ATypedRatePriceIsReadInTheWorkstationsWayAndNeverNegative) {
    // The default locale belongs to the whole process. It is set before prices() first builds the
    // window, and put back to C at the end for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QString id = newRate("Terraza");
    TFrmTarifas& w = prices();
    // A point is read by its place: "12.5" is 12.5 just as "12,5" is, but in "1.234,50" it groups
    // thousands. "0,001" is a valid price that rounds to 0.00, so zero is accepted where -3 is
    // not.
    struct Case {
        const char* typed;
        double price; // NAN: refused, the price stays
        const char* said;
    } cases[] = {
        {"-3", NAN, "«Precio» no puede ser negativo."},
        {"1.23.4", NAN, "«Precio» no es un número: «1.23.4»."},
        {"0,001", 0, nullptr},
        {"12.5", 12.5, nullptr},
        {"1.234,50", 1234.5, nullptr},
        {"12,5", 12.5, nullptr},
    };
    double before = price(id, "00001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs_->seen.clear();
        w.DBGrid2CellClick(0, TFrmTarifas::Edtar);
        w.CheckImpuestos->setChecked(true);
        w.EditPrecio->setText(c.typed);
        w.BtnAceptarClick();
        // NAN is not equal even to itself, so a refused case can only be told with isnan().
        if (std::isnan(c.price)) {
            EXPECT_FALSE(w.PanelPrecio->isHidden());
            EXPECT_NEAR(price(id, "00001"), before, 1e-9);
            EXPECT_TRUE(dialogs_->saw(c.said)) << dialogs_->texts().join("|").toStdString();
            // A refusal leaves the panel open, so it is cancelled here before the next case opens
            // it again.
            w.BtnCancelarClick();
        } else {
            EXPECT_TRUE(w.PanelPrecio->isHidden());
            EXPECT_NEAR(price(id, "00001"), c.price, 1e-9);
            EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join("|").toStdString();
            // Later refusals are compared with the last accepted price, not with the 1.10 the rate
            // began with.
            before = c.price;
        }
    }
    // A percentage that would take more than the whole price is refused.
    dialogs_->seen.clear();
    // With the minus sign, 150 % of the 12.50 left by the last case would give -6.25.
    w.ComboSigno2->setCurrentIndex(1);
    w.EditPorcentaje->setText("150");
    w.aplicar(TFrmTarifas::Bulk::Percent);
    EXPECT_TRUE(dialogs_->saw("«Porcentaje» debe estar entre 0 y 100."))
        << dialogs_->texts().join("|").toStdString();
    EXPECT_NEAR(price(id, "00001"), before, 1e-9);
    QLocale::setDefault(QLocale::c());
}

TEST_F(PriceLists, ASinglePriceAndTheActiveFlagAreWrittenForTheirArticleOnly) {
    const QString id = newRate("Terraza");
    TFrmTarifas& w = prices();
    shopExec("update complementog set date_mod = null");
    // Cola, at 21 %: 3 without taxes is 3.63 with them.
    w.DBGrid2CellClick(1, TFrmTarifas::Edtar);
    ASSERT_FALSE(w.PanelPrecio->isHidden());
    // The box opens with the stored price, taxes included, written with two decimals in the
    // default locale.
    EXPECT_EQ(w.EditPrecio->text(), QLocale().toString(2.42, 'f', 2));
    w.CheckImpuestos->setChecked(false);
    w.EditPrecio->setText("3");
    w.BtnAceptarClick();
    EXPECT_TRUE(w.PanelPrecio->isHidden());
    EXPECT_EQ(price(id, "00002"), 3.63);
    EXPECT_NEAR(price(id, "00001"), 1.1, 1e-9);
    // Saving must leave the grid on the edited article, not send it back to the first row.
    EXPECT_EQ(w.Comg_Tarifa->text("id_complementog"), "00002");
    EXPECT_EQ(stamped(), 1);

    // With taxes included the price is taken as typed, to the cent; a word is refused.
    w.DBGrid2CellClick(0, TFrmTarifas::Edtar);
    w.CheckImpuestos->setChecked(true);
    w.EditPrecio->setText("diez");
    w.BtnAceptarClick();
    EXPECT_FALSE(w.PanelPrecio->isHidden());
    EXPECT_NEAR(price(id, "00001"), 1.1, 1e-9);
    // As a binary double 1.255 lies just under the half cent, so rounding it without care gives
    // 1.25; 1.26 is the expected price.
    w.EditPrecio->setText("1.255");
    w.BtnAceptarClick();
    EXPECT_EQ(price(id, "00001"), 1.26);
    w.DBGrid2CellClick(0, TFrmTarifas::Edtar);
    w.EditPrecio->setText("7");
    w.BtnCancelarClick();
    EXPECT_EQ(price(id, "00001"), 1.26);

    // The "Activo" cell switches the flag of that article.
    w.DBGrid2CellClick(2, TFrmTarifas::Activo);
    EXPECT_EQ(active(id, "00003").toInt(), 1);
    EXPECT_EQ(w.Comg_Tarifa->text("id_complementog"), "00003");
    EXPECT_EQ(w.DBGrid2->model()->index(2, TFrmTarifas::Activo).data(Qt::CheckStateRole).toInt(),
              Qt::Checked);
    w.DBGrid2CellClick(2, TFrmTarifas::Activo);
    EXPECT_EQ(active(id, "00003").toInt(), 0);
    // Cola and Agua are stamped by their price and Albariño by its flag, which counts once
    // although it was switched twice.
    EXPECT_EQ(stamped(), 3);
}

TEST_F(PriceLists, TheSearchFiltersByFamilyNameActiveFlagAndChangedPrice) {
    const QString id = newRate("Terraza");
    // Another rate's rows are never shown.
    newRate("Socios");
    // Making "Socios" left the window on that rate, so the first one has to be made current again.
    ModHotel->Tarifa->locate("id_tarifa", id);
    TFrmTarifas& w = prices();
    ASSERT_EQ(w.idTarifa(), id);
    shopExec("update comg_tarifa set activo = 1 where id_tarifa = ? and id_complementog = '00003'", {id});
    shopExec("update comg_tarifa set pvptarifa = 2.5 where id_tarifa = ? and id_complementog = '00002'",
             {id});
    struct Case {
        const char* what;
        QString family, name;
        bool onlyActive, onlyChanged;
        QStringList expected;
    };
    // "o" is in Cola and Albariño but not in Agua. The quote and the % must be searched as plain
    // characters: as a wildcard, % would bring all three. Cola's 2.5 against the article's 2.42 is
    // what the last case finds; its active flag was not touched.
    const Case cases[] = {
        {"all", "", "", false, false, {"00001", "00002", "00003"}},
        {"family", "Vinos blancos", "", false, false, {"00003"}},
        {"name", "", "o", false, false, {"00002", "00003"}},
        {"name with a quote", "", "d'o", false, false, {}},
        {"a wildcard typed", "", "%", false, false, {}},
        {"active", "", "", true, false, {"00003"}},
        {"changed price", "", "", false, true, {"00002"}},
    };
    // All four filters are set in each case, so none carries over, and the list must follow the
    // controls without a search button.
    for (const Case& c : cases) {
        w.ComboBox1->setCurrentIndex(c.family.isEmpty() ? 0 : w.ComboBox1->findText(c.family));
        w.Edit1->setText(c.name);
        w.CheckBox1->setChecked(c.onlyActive);
        w.CheckBox2->setChecked(c.onlyChanged);
        EXPECT_EQ(shown(), c.expected) << c.what;
    }
}

TEST_F(PriceLists, ABulkCutLeavesAndNamesThePricesItWouldMakeNegativeAndMarksTheOthersAsTheRatesOwn) {
    const QString id = newRate("Terraza");
    TFrmTarifas& w = prices();
    ASSERT_EQ(shown(), QStringList({"00001", "00002", "00003"}));
    EXPECT_EQ(w.DBGrid2->model()->index(0, TFrmTarifas::PvpTrf).data(Qt::ToolTipRole).toString(),
              "Sigue el precio del producto");
    w.ComboSigno1->setCurrentIndex(1);
    w.EditImporte->setText("5");
    // 1.10 and 2.42 less 5 fall below zero, so these rows are left and named in one message; 9.68
    // less 5 is 4.68 and is still written.
    w.aplicar(TFrmTarifas::Bulk::Amount);
    EXPECT_TRUE(dialogs_->saw("precio negativo y no se han cambiado:\nAgua\nCola"));
    EXPECT_NEAR(price(id, "00001"), 1.1, 1e-9);
    EXPECT_NEAR(price(id, "00002"), 2.42, 1e-9);
    EXPECT_NEAR(price(id, "00003"), 4.68, 1e-9);
    EXPECT_EQ(count("select count(*) from comg_tarifa where pvptarifa < 0"), 0);
    // The price given to the rate is its own now: a later price of the article leaves it.
    EXPECT_EQ(active(id, "00003").toInt(), 1);
    EXPECT_EQ(active(id, "00001").toInt(), 0);
    EXPECT_EQ(w.DBGrid2->model()->index(2, TFrmTarifas::PvpTrf).data(Qt::ToolTipRole).toString(),
              "Precio propio de la tarifa");
}

TEST_F(PriceLists, APriceTypedIntoARateDeletedElsewhereIsSaidAndNothingIsWritten) {
    const QString id = newRate("Terraza");
    TFrmTarifas& w = prices();
    w.DBGrid2CellClick(1, TFrmTarifas::Edtar);
    w.EditPrecio->setText("3");
    // Another workstation deletes the rate while the price is typed.
    shopExec("delete from comg_tarifa where id_tarifa = ?", {id});
    shopExec("delete from tarifa where id_tarifa = ?", {id});
    w.BtnAceptarClick();
    EXPECT_TRUE(dialogs_->saw("ya no existe: otro puesto lo ha borrado"));
    // The save must not put the missing row back, which would leave a price belonging to no rate.
    EXPECT_EQ(count("select count(*) from comg_tarifa"), 0);
    EXPECT_EQ(ModHotel->Tarifa->recordCount(), 0);
    // A bulk change on a rate deleted meanwhile says the same.
    const QString other = newRate("Barra");
    dialogs_->seen.clear();
    shopExec("delete from comg_tarifa where id_tarifa = ?", {other});
    shopExec("delete from tarifa where id_tarifa = ?", {other});
    w.EditImporte->setText("1");
    w.aplicar(TFrmTarifas::Bulk::Amount);
    EXPECT_TRUE(dialogs_->saw("ya no existe: otro puesto lo ha borrado"));
    EXPECT_EQ(count("select count(*) from comg_tarifa"), 0);
}

TEST_F(PriceLists, ARateNeedsANameAndARefusedOneGetsNoRows) {
    TFrmTarifas& w = prices();
    w.PageControl1->setCurrentIndex(1);
    press(w.JvDBNavigator1, DbNavigator::Insert);
    press(w.JvDBNavigator1, DbNavigator::Post);
    EXPECT_TRUE(dialogs_->saw("El nombre de la tarifa no puede quedar vacío"));
    // The dataset is still in its insert after the refusal, so typing the name and pressing Post
    // again is enough, without another Insert.
    EXPECT_NE(ModHotel->Tarifa->state(), Dataset::State::Browse);
    EXPECT_EQ(count("select count(*) from tarifa"), 0);
    EXPECT_EQ(count("select count(*) from comg_tarifa"), 0);
    // Named, it is saved with its rows.
    w.DBEdit2->setText("Terraza");
    emit w.DBEdit2->textEdited("Terraza");
    press(w.JvDBNavigator1, DbNavigator::Post);
    EXPECT_EQ(count("select count(*) from tarifa where nombre = 'Terraza'"), 1);
    EXPECT_EQ(count("select count(*) from comg_tarifa"), 3);
}
