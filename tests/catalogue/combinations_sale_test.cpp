/*
 * Tests combined articles from end to end: a combination is set up in its own window, then the
 * article is rung up on the sales screen and the stored sale is checked. The kind in
 * tipo_combinado decides the path. Kind 1 asks for a combination and sells its generated article,
 * while kinds 2 and 3 sell the article itself and open its choices. The two picker windows are
 * replaced by functions in TFrmVentas::windows, which have to be set before PonerLineas is called.
 */
#include "catalogue/unitcombinados.h"
#include "core/unitmodhotel.h"
#include "sales/unitventas.h"
#include "tests/sales/salesfixture.h"

#include <QDoubleSpinBox>

// Combinations made in the combinations window, rung up on the sales screen.
class CombinationsAtTheTill : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        // Runs after the base SetUp, which has to supply the article. kind() is virtual and may be
        // used here because the object is complete; in a constructor the override of the derived
        // class would not be called.
        shopExec("update complementog set tipo_combinado = ? where id_complementog = '00003'", {kind()});
    }
    virtual QString kind() const { return "1"; }
    // The combinations window over the article, as the article window opens it.
    TFrmCombinados* combinations(const QString& id) {
        // The window takes its article from this shared dataset, so the dataset is closed, pointed
        // at the id and opened before the window is made.
        Dataset* a = ModHotel->complementog;
        a->close();
        a->setSql("select * from complementog where id_complementog = ?");
        a->setParams({id});
        a->open();
        auto* w = new TFrmCombinados();
        // The fixture keeps ownership; tests use the returned pointer but must not delete it.
        owned.emplace_back(w);
        return w;
    }
    // Returns the candidate's row, or -1 if the article is not offered as a partner.
    int row(TFrmCombinados* w, const QString& id) {
        for (int r = 0; r < w->qcandidatos->recordCount(); ++r)
            if (w->qcandidatos->valueAt(r, "id_complementog").toString() == id) return r;
        return -1;
    }
    void TearDown() override {
        // Destroys the windows before the base class takes down what they work on.
        owned.clear();
        SalesTest::TearDown();
    }
    std::vector<std::unique_ptr<TFrmCombinados>> owned;
};

// Accepting the combination creates a separate article with its own price, and that article is
// what the sale should hold.
TEST_F(CombinationsAtTheTill, OneToOneSellsItsGeneratedArticleAndMovesBothComponents) {
    TFrmCombinados* w = combinations("00003");
    w->BtnAnadirClick();
    w->candidatoAnadir(row(w, "00002"));
    w->SpinPrecio->setValue(5.00);
    ASSERT_TRUE(w->BtnAceptarClick());
    const QString generated = w->lastGenerated;
    ASSERT_FALSE(generated.isEmpty());

    QString offeredFor;
    // The combination picker: the cashier picks the combination with the coffee.
    TFrmVentas::windows.chooseCombination = [&](TFrmVentas& v, const QString& article) {
        offeredFor = article;
        v.sale.articulocombinado = generated;
    };
    TFrmVentas& screen = open();
    screen.PonerLineas("00003", 0);
    EXPECT_EQ(offeredFor, "00003");
    const QList<Line> sold = lines(saleId());
    ASSERT_EQ(sold.size(), 1);
    EXPECT_EQ(sold[0].articulo, generated);
    // The tolerance of 0.006 allows for a difference of one rounding step of half a cent.
    EXPECT_NEAR(sold[0].pvptiquet, 5.00, 0.006);
    // The sale line names neither component, yet the stock of both is expected to be one lower.
    EXPECT_DOUBLE_EQ(stockOf("00003"), 9);
    EXPECT_DOUBLE_EQ(stockOf("00002"), 9);
}

// Runs the same test for several kinds; the parameter replaces the base class's "1" before SetUp
// writes it to the article.
class MultipleCombinationsAtTheTill : public CombinationsAtTheTill,
                                      public ::testing::WithParamInterface<const char*> {
  protected:
    QString kind() const override { return GetParam(); }
};

TEST_P(MultipleCombinationsAtTheTill, TheArticleSoldOpensItsChoices) {
    TFrmCombinados* w = combinations("00003");
    w->BtnAnadirClick();
    w->candidatoAnadir(row(w, "00002"));
    // Adding the partner stores the row at once, without BtnAceptarClick. The empty pack_generado
    // shows that no article was generated for it.
    EXPECT_EQ(
        shopScalar("select count(*) from combinados where id_complementog = '00003' and pack_generado = ''")
            .toInt(),
        1);
    QString opened;
    TFrmVentas::windows.openCombination = [&](TFrmVentas&, const QString& article) { opened = article; };
    // Fails the test if the picker for generated articles is asked for at all; the sale still runs
    // on, so the later checks report too.
    TFrmVentas::windows.chooseCombination = [&](TFrmVentas&, const QString&) {
        ADD_FAILURE() << "a multiple combination offers no generated article";
    };
    TFrmVentas& screen = open();
    screen.PonerLineas("00003", 0);
    EXPECT_EQ(opened, "00003");
    const QList<Line> sold = lines(saleId());
    ASSERT_EQ(sold.size(), 1);
    // The line keeps the article itself, as there is no generated one to take its place.
    EXPECT_EQ(sold[0].articulo, "00003");
    // Kind 3 lists the partner's price as the surcharge, kind 2 none.
    EXPECT_NEAR(shopScalar("select precio from combinados where id_complementog = '00003'").toDouble(),
                kind() == "3" ? 1.32 : 0.0, 1e-9);
}

// Kind "1" is left out because it follows the other path and has its own test above.
INSTANTIATE_TEST_SUITE_P(Kinds, MultipleCombinationsAtTheTill, ::testing::Values("2", "3"));
