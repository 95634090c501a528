/*
 * Exercises the touch grids of the sales screen: families on Panel2, articles or favourites on
 * Panel3, and sub-families on panels stacked over the families. Each test fills the catalogue
 * tables, opens the screen, touches buttons and compares what w.botones() lists for a panel with
 * the expected ids, cells, colours and pictures. A touch may rebuild a grid and free its buttons,
 * so the list has to be fetched again after each page or family change. Other tests cover the
 * colour texts, resizing, the query plans of an article page and a screenshot of the whole screen.
 */
#include "core/application.h"
#include "core/colortext.h"
#include "sales/tboton.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/planaudit.h"

#include <QBuffer>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFontDialog>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QTest>

// The touch tab of the sales screen: family and article buttons built from the catalogue.
class TouchButtons : public SalesTest {
  protected:
    // With the defaults this is a visible top-level family: an empty padre is stored as null and
    // visible "0" shows it. The tests use "3" and an empty text for families that must not appear.
    void family(const QString& id, const QString& name, const QVariant& padre = {},
                const QString& visible = "0", const QString& color = {}, int sortOrder = 0,
                const QString& alias = {}) {
        shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria, visibleen, padre, color, "
                 "sort_order, alias) values (?, ?, 'S', ?, ?, ?, ?, ?)",
                 {id, name, visible, padre, color, sortOrder, alias});
    }
    // Articles "1" + n in the family, named "Artículo n", favourites when asked.
    void articles(const QString& familia, int from, int count, bool favourite) {
        // For n = 1 this gives id "10001" and the name "Artículo 01". The ids all have five
        // digits, so their order as text is also their order as numbers.
        for (int n = from; n < from + count; ++n) {
            const QString id = QString::number(10000 + n);
            article(id, QString("Artículo %1").arg(n, 2, 10, QChar('0')), familia, 1, 1.1, 10, 0.5, "", "");
            if (favourite) shopExec("update complementog set favorito = 'Y' where id_complementog = ?", {id});
        }
    }

    // The first entry of Cadenas is the record's id. Order follows the panel's button list, so a
    // comparison also checks the sorting.
    static QStringList ids(const QList<TBoton*>& buttons, TBoton::Kind kind) {
        QStringList out;
        for (TBoton* b : buttons)
            if (b->kind() == kind) out << b->Cadenas.value(0);
        return out;
    }
    // The text on the button, which is the alias instead of the name when a family has one.
    static QStringList captions(const QList<TBoton*>& buttons, TBoton::Kind kind) {
        QStringList out;
        for (TBoton* b : buttons)
            if (b->kind() == kind) out << b->text();
        return out;
    }
    // Gives the first button of that kind or null, so tests use it both to fetch a button and to
    // prove that there is none.
    static TBoton* find(const QList<TBoton*>& buttons, TBoton::Kind kind) {
        for (TBoton* b : buttons)
            if (b->kind() == kind) return b;
        return nullptr;
    }
    // Ids are compared as text: "12" does not find "0012".
    static TBoton* find(const QList<TBoton*>& buttons, const QString& id) {
        for (TBoton* b : buttons)
            if (!b->Cadenas.isEmpty() && b->Cadenas[0] == id) return b;
        return nullptr;
    }
    // Touching with a finger: down and up on the button.
    static void touch(TBoton* b) {
        // A button that was not found is reported here instead of crashing the click. ASSERT
        // leaves only this function, so the test itself goes on.
        ASSERT_TRUE(b);
        // The click may replace the page b belongs to, and the deferred deletes sent below then
        // free it. Callers must not use b or an older button list of that page afterwards.
        QTest::mouseClick(b, Qt::LeftButton);
        // The button touched was freed with its page once its touch was over.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QByteArray png(const QColor& colour, QSize size = QSize(40, 40)) {
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared first. The corners around the
        // circle stay transparent.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colour);
        p.setPen(QPen(colour.darker(160), 2));
        p.drawEllipse(QRectF(3, 3, size.width() - 6, size.height() - 6));
        // The painter has to finish before the image is saved.
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

TEST_F(TouchButtons, FamiliesPageBySixteenAfterTheFavouritesButton) {
    // 17 is one family more than a page holds. 16 fills it exactly and still gets a next button,
    // which leads to a page with no families.
    struct Case {
        int families;
        int lastPage; // families on the page after the first
    };
    for (const Case c : {Case{17, 1}, Case{16, 0}}) {
        // Clears the families of the round before, which would otherwise shift the pages.
        shopExec("delete from tipo_comg");
        for (int n = 1; n <= c.families; ++n)
            family(QString("%1").arg(100 + n, 4, 10, QChar('0')), QString("Familia %1").arg(n));
        // None of these three may show at the top level: one is hidden by its visible value, one
        // has that value empty and one is a child of 0101.
        family("0900", "Oculta", {}, "3");
        family("0901", "Sin marcar", {}, "");
        family("0902", "Hija", "0101");
        TFrmVentas& w = open();
        QList<TBoton*> page = w.botones(w.Panel2);
        // The favourites button, 16 families and the next button fill the 6 x 3 cells.
        ASSERT_EQ(page.size(), 18) << c.families;
        EXPECT_EQ(page[0]->kind(), TBoton::Kind::Favourites);
        EXPECT_EQ(page[0]->text(), "FAVORITOS");
        QStringList first;
        for (int n = 1; n <= 16; ++n)
            first << QString("%1").arg(100 + n, 4, 10, QChar('0'));
        EXPECT_EQ(ids(page, TBoton::Kind::Family), first) << c.families;
        EXPECT_EQ(page[1]->Cadenas, QStringList({"0101", "Familia 1"}));
        EXPECT_EQ(page[1]->text(), "Familia 1");
        TBoton* next = page.last();
        ASSERT_EQ(next->kind(), TBoton::Kind::Next) << c.families;
        EXPECT_EQ(next->cell, 17);
        // Paging buttons carry the offset of the page they stand on: 0 here and 16 on the second
        // page.
        EXPECT_EQ(next->Tag(), 0);
        // At 1024 x 768: cells of 78 x 78 at x = 8, 86 ... 398 and y = 8, 86, 164.
        for (TBoton* b : page) {
            // Cells count from 0, left to right and then down. The next button in cell 17 is in
            // column 5 of row 2, so x = 8 + 5 * 78 = 398 and y = 8 + 2 * 78 = 164.
            EXPECT_EQ(b->size(), QSize(78, 78)) << b->cell;
            EXPECT_EQ(b->x(), 8 + (b->cell % 6) * 78) << b->cell;
            EXPECT_EQ(b->y(), 8 + (b->cell / 6) * 78) << b->cell;
        }

        touch(next);
        page = w.botones(w.Panel2);
        // Even with no family left the page holds the previous button, so the cashier can get
        // back.
        ASSERT_FALSE(page.isEmpty());
        EXPECT_EQ(page[0]->kind(), TBoton::Kind::Previous) << c.families;
        EXPECT_EQ(page[0]->Tag(), 16);
        EXPECT_EQ(ids(page, TBoton::Kind::Family).size(), c.lastPage) << c.families;
        if (c.lastPage) {
            EXPECT_EQ(ids(page, TBoton::Kind::Family), QStringList{"0117"});
        }
        EXPECT_FALSE(find(page, TBoton::Kind::Next)) << c.families;

        touch(page[0]);
        page = w.botones(w.Panel2);
        EXPECT_EQ(page[0]->kind(), TBoton::Kind::Favourites) << c.families;
        EXPECT_EQ(ids(page, TBoton::Kind::Family), first) << c.families;
        // Closes this screen before the next round changes the catalogue; w must not be used after
        // it.
        screen.reset();
    }
}

TEST_F(TouchButtons, FavouritesPageBy29ThenBy28) {
    // The grid has 30 cells. The first page gives one to the next button and holds 29 articles;
    // later pages also give one to the previous button and hold 28. So 58 splits into 29 + 28 + 1,
    // and 29 leaves an empty second page.
    struct Case {
        int favourites;
        QList<int> pages; // articles on each page in turn
    };
    const Case cases[] = {{30, {29, 1}}, {29, {29, 0}}, {58, {29, 28, 1}}};
    for (const Case& c : cases) {
        // Removes the articles made by articles() and leaves those with lower ids. The comparison
        // is between texts.
        shopExec("delete from complementog where id_complementog >= '10000'");
        articles("0001", 1, c.favourites, true);
        articles("0001", 80, 1, false);
        // A favourite that is not for sale; if it showed up, the last page would hold one article
        // too many.
        shopExec("update complementog set favorito = 'Y', venta = 'N' where id_complementog = '10080'");
        TFrmVentas& w = open();
        // The screen opens on the favourites, which have "F" in place of a family id.
        EXPECT_EQ(w.familiaActual(), "F");
        int offset = 0;
        int shown = 0;
        QList<int> offsets;
        for (int p = 0; p < c.pages.size(); ++p) {
            QList<TBoton*> page = w.botones(w.Panel3);
            EXPECT_EQ(w.paginaActual(), offset) << c.favourites << " page " << p;
            offsets << offset;
            QStringList expected;
            // shown counts the articles on earlier pages, so the second page of 58 expects 10030
            // to 10057.
            for (int n = shown + 1; n <= shown + c.pages[p]; ++n)
                expected << QString::number(10000 + n);
            EXPECT_EQ(ids(page, TBoton::Kind::Article), expected) << c.favourites << " page " << p;
            TBoton* previous = find(page, TBoton::Kind::Previous);
            EXPECT_EQ(previous != nullptr, p > 0) << c.favourites << " page " << p;
            if (previous) {
                EXPECT_EQ(previous->cell, 0);
                EXPECT_EQ(previous->Tag(), offset);
                TBoton* firstArticle = find(page, TBoton::Kind::Article);
                // The empty last page of the 29 case has no article to check.
                if (firstArticle) {
                    EXPECT_EQ(firstArticle->cell, 1);
                }
            }
            TBoton* next = find(page, TBoton::Kind::Next);
            const bool last = p + 1 == int(c.pages.size());
            EXPECT_EQ(next != nullptr, !last) << c.favourites << " page " << p;
            if (!next) break;
            EXPECT_EQ(next->cell, 29);
            EXPECT_EQ(next->Tag(), offset);
            // Cell 29 is column 5 of row 4, the bottom right corner: x = 398, y = 320.
            EXPECT_EQ(next->geometry(), QRect(8 + 5 * 78, 8 + 4 * 78, 78, 78));
            shown += c.pages[p];
            touch(next);
            // The offset is taken from the window, so the check at the top of the loop would agree
            // with a wrong step. The list compared after the loop holds the real values.
            offset = w.paginaActual();
        }
        // The third page starts at 29 + 28 = 57, not at 58.
        EXPECT_EQ(offsets, (c.pages.size() == 3 ? QList<int>{0, 29, 57} : QList<int>{0, 29})) << c.favourites;
        // Back page by page to the first.
        for (int p = int(offsets.size()) - 2; p >= 0; --p) {
            touch(find(w.botones(w.Panel3), TBoton::Kind::Previous));
            EXPECT_EQ(w.paginaActual(), offsets[p]) << c.favourites;
        }
        EXPECT_EQ(ids(w.botones(w.Panel3), TBoton::Kind::Article).first(), "10001");
        screen.reset();
    }
}

TEST_F(TouchButtons, AFamilyShowsItsOwnAndLinkedArticlesAndATouchAddsTheLine) {
    // "0012" and "12" are equal as numbers but are two families, so articles and links have to be
    // matched as text.
    family("0012", "Cafés");
    family("12", "Otra familia");
    family("0013", "Desayunos");
    article("20001", "Café solo", "0012", 1, 1.10, 10, 0.2, "", "");
    article("20002", "Cortado", "0012", 1.2, 1.32, 10, 0.2, "", "");
    article("20003", "Croissant", "0013", 1.5, 1.65, 10, 0.4, "", "");
    article("20004", "Tostada", "0013", 2, 2.2, 10, 0.5, "", "");
    article("20005", "De la otra", "12", 2, 2.2, 10, 0.5, "", "");
    article("20006", "Retirado", "0012", 2, 2.2, 10, 0.5, "", "");
    article("20007", "No a la venta", "0012", 2, 2.2, 10, 0.5, "", "");
    // Two ways for an article of the family to be left out of the grid: not in the cafeteria, or
    // not for sale.
    shopExec("update complementog set cafeteria = 'N' where id_complementog = '20006'");
    shopExec("update complementog set venta = 'N' where id_complementog = '20007'");
    // The croissant is also a coffee-time article; the cortado is linked to its own family as well.
    shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) values ('0012', '20003'), "
             "('0012', '20002'), ('12', '20004')");
    // Ten in stock, so that the touch below can be seen to take one.
    stock("20003", 0, 10);
    TFrmVentas& w = open();
    touch(find(w.botones(w.Panel2), "0012"));
    EXPECT_EQ(w.familiaActual(), "0012");
    QList<TBoton*> page = w.botones(w.Panel3);
    // Own articles and the linked croissant. The cortado is both and must appear once.
    EXPECT_EQ(ids(page, TBoton::Kind::Article), QStringList({"20001", "20002", "20003"}));
    // The third entry is the article's own family, 0013, even though it is shown under 0012.
    EXPECT_EQ(find(page, "20003")->Cadenas, QStringList({"20003", "Croissant", "0013"}));
    EXPECT_TRUE(w.subpaneles().isEmpty()); // no sub-families, no panel

    // A touch adds the article as the finger goes down.
    QTest::mousePress(find(page, "20003"), Qt::LeftButton);
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].articulo, "20003");
    EXPECT_DOUBLE_EQ(l[0].cantidad, 1);
    EXPECT_DOUBLE_EQ(l[0].pvptiquet, 1.65);
    EXPECT_DOUBLE_EQ(stockOf("20003"), 9);
    // Uses the list fetched before the press, which works only while adding a line leaves the
    // article grid standing.
    QTest::mouseRelease(find(page, "20003"), Qt::LeftButton);
    EXPECT_EQ(lines(saleId()).size(), 1); // the release adds nothing
    EXPECT_EQ(w.Edit2->text(), "1.65");

    // With a pending quantity the line takes it.
    w.sale.setPendingQuantity("3");
    // The pending "3" becomes the line's quantity; without one, the touch above added 1.
    QTest::mouseClick(find(page, "20001"), Qt::LeftButton);
    l = lines(saleId());
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].articulo, "20001");
    EXPECT_DOUBLE_EQ(l[1].cantidad, 3);

    // Family "12" shows its linked tostada and its own article, and nothing of "0012".
    touch(find(w.botones(w.Panel2), "12"));
    EXPECT_EQ(ids(w.botones(w.Panel3), TBoton::Kind::Article), QStringList({"20004", "20005"}));
}

TEST_F(TouchButtons, AnArticleWithVariationsIsAddedWithTheOneChosen) {
    family("0012", "Ropa");
    article("20001", "Camiseta", "0012", 10, 12.1, 21, 4, "", "");
    shopExec("insert into variaciones (id, id_complementog, color, talla) values (31, '20001', 'Rojo', 'M'), "
             "(32, '20001', 'Azul', 'L')");
    // Declared before the hook that keeps a reference to it.
    QStringList asked;
    // Takes the place of asking the cashier. The choice has to be left in w.sale before the hook
    // returns, because the line is written from there.
    TFrmVentas::windows.chooseVariation = [&asked](TFrmVentas& w, const QString& article) {
        asked << article;
        w.sale.variacion = 32;
        w.sale.descvariacion = "-Azul-L";
    };
    TFrmVentas& w = open();
    touch(find(w.botones(w.Panel2), "0012"));
    QTest::mouseClick(find(w.botones(w.Panel3), "20001"), Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{"20001"});
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].variacion, 32);
    // The description of the variation ends up in the line's observaciones.
    EXPECT_EQ(l[0].observaciones, "-Azul-L");
}

TEST_F(TouchButtons, SubFamiliesOpenOnPanelsOverTheFamiliesAndCloseBack) {
    // The tree has three levels, 0010 with 0012 and then 0014 below it, plus two families whose
    // children are hidden in part (0010) or altogether (0021).
    family("0010", "Bebidas", {}, "0", "$00FFE0C0");
    family("0011", "Refrescos", "0010");
    family("0012", "Cervezas", "0010");
    family("0013", "Oculta", "0010", "3");
    family("0014", "De barril", "0012");
    family("0020", "Sin hijas");
    family("0021", "Solo oculta");
    family("0022", "Hija oculta", "0021", "3");
    article("20001", "Agua", "0010", 1, 1.1, 10, 0.2, "", "");
    article("20002", "Caña", "0014", 1, 1.1, 10, 0.2, "", "");
    TFrmVentas& w = open();
    // Children are left out here, and 0020 and 0021 appear like any other top-level family.
    ASSERT_EQ(ids(w.botones(w.Panel2), TBoton::Kind::Family), QStringList({"0010", "0020", "0021"}));

    touch(find(w.botones(w.Panel2), "0010"));
    EXPECT_EQ(ids(w.botones(w.Panel3), TBoton::Kind::Article), QStringList{"20001"});
    ASSERT_EQ(w.subpaneles().size(), 1);
    QFrame* first = w.subpaneles()[0];
    // The panel is a sibling of Panel2, not its child, so both positions share the same
    // coordinates and can be compared.
    EXPECT_EQ(first->parentWidget(), w.Panel2->parentWidget());
    // Same size as the family grid and shifted by 3 pixels per level, so the edge of the level
    // below stays in sight.
    EXPECT_EQ(first->geometry(), QRect(w.Panel2->pos() + QPoint(3, 3), w.Panel2->size()));
    EXPECT_TRUE(first->isVisible());
    // The family's colour text is stored as blue, green, red: $00FFE0C0 is red C0, green E0, blue
    // FF.
    EXPECT_EQ(first->palette().color(QPalette::Window), QColor(0xC0, 0xE0, 0xFF));
    QList<TBoton*> sub = w.botones(first);
    EXPECT_EQ(ids(sub, TBoton::Kind::Family), QStringList({"0011", "0012"}));
    ASSERT_TRUE(find(sub, TBoton::Kind::Close));
    EXPECT_EQ(find(sub, TBoton::Kind::Close)->cell, 0);
    ASSERT_TRUE(find(sub, TBoton::Kind::Level));
    EXPECT_EQ(find(sub, TBoton::Kind::Level)->text(), "Sub 1");
    // The level mark is a small label in the corner with a fixed size; it does not take a cell of
    // the grid.
    EXPECT_EQ(find(sub, TBoton::Kind::Level)->geometry(), QRect(0, 0, 50, 20));

    // A sub-family with sub-families of its own stacks a second panel further right and down.
    touch(find(sub, "0012"));
    // 0012 has sub-families but no articles of its own, so the article grid empties.
    EXPECT_TRUE(ids(w.botones(w.Panel3), TBoton::Kind::Article).isEmpty());
    ASSERT_EQ(w.subpaneles().size(), 2);
    QFrame* second = w.subpaneles()[1];
    EXPECT_EQ(second->pos(), w.Panel2->pos() + QPoint(6, 6));
    EXPECT_EQ(ids(w.botones(second), TBoton::Kind::Family), QStringList{"0014"});
    EXPECT_EQ(find(w.botones(second), TBoton::Kind::Level)->text(), "Sub 2");
    touch(find(w.botones(second), "0014"));
    EXPECT_EQ(ids(w.botones(w.Panel3), TBoton::Kind::Article), QStringList{"20002"});
    EXPECT_EQ(w.subpaneles().size(), 2); // a family without sub-families opens none

    // Closing returns to the level before.
    touch(find(w.botones(second), TBoton::Kind::Close));
    // Compares the pointers: the first panel is the same object as before, not a new one.
    EXPECT_EQ(w.subpaneles(), QList<QFrame*>{first});
    touch(find(w.botones(first), "0011"));
    ASSERT_EQ(w.subpaneles().size(), 1);
    touch(find(w.botones(first), TBoton::Kind::Close));
    EXPECT_TRUE(w.subpaneles().isEmpty());
    // Closed panels must really be gone from the window, not just dropped from the list. touch()
    // has already run their deferred deletion.
    EXPECT_TRUE(w.findChildren<QFrame*>("panelsub").isEmpty());

    // Families whose sub-families are all hidden open no empty panel over the families.
    touch(find(w.botones(w.Panel2), "0021"));
    // Touching 0021 and then 0020 must leave the family grid free, since a panel with nothing but
    // a close button would cover it.
    touch(find(w.botones(w.Panel2), "0020"));
    EXPECT_TRUE(w.subpaneles().isEmpty());
    // The next panel starts at the first level again.
    touch(find(w.botones(w.Panel2), "0010"));
    ASSERT_EQ(w.subpaneles().size(), 1);
    // Back at an offset of 3: the level count has to fall as panels close, or this panel would be
    // placed further right and down.
    EXPECT_EQ(w.subpaneles()[0]->pos(), w.Panel2->pos() + QPoint(3, 3));
}

TEST_F(TouchButtons, SubFamilyPanelsPageBySixteen) {
    family("0010", "Vinos");
    // One more than a page of 16. The close button takes cell 0 and the next button cell 17, as on
    // the main family grid.
    for (int n = 1; n <= 17; ++n)
        family(QString("%1").arg(100 + n, 4, 10, QChar('0')), QString("Vino %1").arg(n), "0010");
    TFrmVentas& w = open();
    touch(find(w.botones(w.Panel2), "0010"));
    ASSERT_EQ(w.subpaneles().size(), 1);
    QFrame* panel = w.subpaneles()[0];
    QList<TBoton*> sub = w.botones(panel);
    EXPECT_EQ(ids(sub, TBoton::Kind::Family).size(), 16);
    TBoton* next = find(sub, TBoton::Kind::Next);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->cell, 17);
    touch(next);
    // Paging refills the same panel, so its pointer stays valid while the buttons have to be
    // fetched again.
    sub = w.botones(panel);
    EXPECT_EQ(ids(sub, TBoton::Kind::Family), QStringList{"0117"});
    // The second page has the previous button instead of the close button and the level mark, so
    // closing is possible from the first page only.
    EXPECT_FALSE(find(sub, TBoton::Kind::Close));
    EXPECT_FALSE(find(sub, TBoton::Kind::Level));
    ASSERT_TRUE(find(sub, TBoton::Kind::Previous));
    EXPECT_EQ(find(sub, TBoton::Kind::Previous)->Tag(), 16);
    touch(find(sub, TBoton::Kind::Previous));
    sub = w.botones(panel);
    EXPECT_EQ(ids(sub, TBoton::Kind::Family).size(), 16);
    EXPECT_TRUE(find(sub, TBoton::Kind::Close));
    // Paging forth and back must not have stacked another panel.
    EXPECT_EQ(w.subpaneles().size(), 1);
}

TEST_F(TouchButtons, TheOrderSettingsOrderBothGrids) {
    // Creation order, names and the sort field disagree on purpose.
    family("0031", "Zumos", {}, "0", {}, 2);
    // Has an alias that sorts differently from its name, to show which of the two the order uses.
    family("0032", "Aguas", {}, "0", {}, 3, "H2O");
    family("0033", "Batidos", {}, "0", {}, 1);
    for (auto [id, name, order] : {std::tuple{"30001", "Naranja", 2}, std::tuple{"30002", "Limón", 3},
                                   std::tuple{"30003", "Manzana", 1}}) {
        article(id, name, "0031", 1, 1.1, 10, 0.2, "", "");
        shopExec("update complementog set sort_order = ? where id_complementog = ?", {order, id});
    }
    // The index is the setting's value: 0 orders by creation, 1 by name and 2 by the sort field.
    struct Case {
        int index;
        QStringList families, articles;
    };
    const Case cases[] = {
        {0, {"0031", "0032", "0033"}, {"30001", "30002", "30003"}},
        {1, {"0032", "0033", "0031"}, {"30002", "30003", "30001"}},
        {2, {"0033", "0031", "0032"}, {"30003", "30001", "30002"}},
    };
    // Two different values, so a grid that read the other grid's setting would fail.
    settings().WriteString("CONFIGURACION", "ordercat", "1");
    settings().WriteString("CONFIGURACION", "orderpro", "2");
    TFrmVentas& w = open();
    EXPECT_EQ(ids(w.botones(w.Panel2), TBoton::Kind::Family), cases[1].families) << "read at opening";
    // By name the order is Aguas, Batidos, Zumos. Sorted by the alias, Batidos would come before
    // H2O, so the alias changes the caption but not the place.
    EXPECT_EQ(captions(w.botones(w.Panel2), TBoton::Kind::Family), QStringList({"H2O", "Batidos", "Zumos"}))
        << "the alias, when there is one";
    touch(find(w.botones(w.Panel2), "0031"));
    EXPECT_EQ(ids(w.botones(w.Panel3), TBoton::Kind::Article), cases[2].articles) << "read at opening";
    for (const Case& c : cases) {
        // One click must both save the setting and rebuild the grid. Both groups are clicked
        // before anything is checked, so neither may undo the other.
        w.groupordercat->findChildren<QRadioButton*>()[c.index]->click();
        w.grouporderpro->findChildren<QRadioButton*>()[c.index]->click();
        EXPECT_EQ(settings().ReadString("CONFIGURACION", "ordercat", ""), QString::number(c.index));
        EXPECT_EQ(settings().ReadString("CONFIGURACION", "orderpro", ""), QString::number(c.index));
        EXPECT_EQ(ids(w.botones(w.Panel2), TBoton::Kind::Family), c.families) << c.index;
        EXPECT_EQ(ids(w.botones(w.Panel3), TBoton::Kind::Article), c.articles) << c.index;
        EXPECT_EQ(w.familiaActual(), "0031") << "the article grid stays on its family";
    }
    // A value the settings window never writes orders by creation.
    settings().WriteString("CONFIGURACION", "ordercat", "7");
    // Builds the first page again, which is when the changed setting is read.
    w.Creabotones(0);
    EXPECT_EQ(ids(w.botones(w.Panel2), TBoton::Kind::Family), cases[0].families);
}

TEST_F(TouchButtons, ButtonsTakeTheirColourPictureAndFont) {
    family("0041", "Amarillo", {}, "0", "$0080FFFF");
    family("0042", "Rojo", {}, "0", "clRed");
    family("0043", "Sin color");
    // 16711680 is hexadecimal FF0000, whose high byte is blue in this format.
    family("0044", "Decimal", {}, "0", "16711680"); // blue
    shopExec("update tipo_comg set imagen = ? where id_tipo_comg = '0042'", {png(Qt::red)});
    article("40001", "Con foto", "0041", 1, 1.1, 10, 0.2, "", "");
    article("40002", "Sin foto", "0041", 1, 1.1, 10, 0.2, "", "");
    article("40003", "Foto rota", "0041", 1, 1.1, 10, 0.2, "", "");
    // 40003 gets bytes that are not an image; its button must still appear, just without a
    // picture.
    shopExec("insert into complementogimg (id_complementog, imagen) values ('40001', ?), ('40003', 'no es "
             "una imagen')",
             {png(Qt::green)});
    // Leaves out 40003, so the broken picture is met on the family's page.
    shopExec("update complementog set favorito = 'Y' where id_complementog in ('40001', '40002')");
    settings().WriteString("PREFERENCIAS", "FuenteNombre", "DejaVu Serif");
    settings().WriteString("PREFERENCIAS", "FuenteTamano", "13");
    settings().WriteString("CONFIGURACION", "colorgrid", "$00C0FFC0");
    TFrmVentas& w = open();
    QList<TBoton*> families = w.botones(w.Panel2);
    EXPECT_EQ(find(families, "0041")->color(), QColor(255, 255, 128));
    EXPECT_EQ(find(families, "0042")->color(), QColor(255, 0, 0));
    EXPECT_EQ(find(families, "0043")->color(), QColor(Qt::white));
    EXPECT_EQ(find(families, "0044")->color(), QColor(0, 0, 255));
    EXPECT_EQ(find(families, TBoton::Kind::Favourites)->color(), QColor(255, 255, 128))
        << "the first family's";
    EXPECT_TRUE(find(families, "0042")->hasPicture());
    EXPECT_FALSE(find(families, "0041")->hasPicture());
    EXPECT_EQ(find(families, "0041")->font().family(), "DejaVu Serif");
    EXPECT_EQ(find(families, "0041")->font().pointSize(), 13);
    // The lines grid takes its saved colour when the screen opens.
    EXPECT_EQ(w.DBGrid1->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
    // Both row colours are set to the same value, so the grid shows no striping.
    EXPECT_EQ(w.DBGrid1->palette().color(QPalette::AlternateBase), QColor(0xC0, 0xFF, 0xC0));

    // Favourites keep the colour of their own family.
    EXPECT_EQ(find(w.botones(w.Panel3), "40001")->color(), QColor(255, 255, 128));
    touch(find(families, "0041"));
    QList<TBoton*> page = w.botones(w.Panel3);
    EXPECT_TRUE(find(page, "40001")->hasPicture());
    EXPECT_TRUE(find(page, "40001")->stretched());
    EXPECT_FALSE(find(page, "40002")->hasPicture());
    EXPECT_FALSE(find(page, "40003")->hasPicture()) << "a picture that cannot be read is left out";
    for (TBoton* b : page)
        EXPECT_EQ(b->color(), QColor(255, 255, 128)) << "the family's colour";

    // "Ajustar imágenes a sus botones" is kept and rebuilds both grids.
    w.checkstretch->click();
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "stretchimages", ""), "N");
    EXPECT_FALSE(find(w.botones(w.Panel3), "40001")->stretched());
    EXPECT_FALSE(find(w.botones(w.Panel2), "0042")->stretched());
    EXPECT_EQ(w.familiaActual(), "0041");

    // The font dialog: kept, and every button and the product column take it.
    dialogs_->modal([](QDialog* d) {
        auto* dialog = qobject_cast<QFontDialog*>(d);
        EXPECT_TRUE(dialog);
        if (!dialog) return int(QDialog::Rejected);
        QFont f("DejaVu Sans");
        f.setPointSize(15);
        dialog->setCurrentFont(f);
        dialog->accept();
        return int(QDialog::Accepted);
    });
    w.AdvGlowButton15Click();
    EXPECT_EQ(settings().ReadString("PREFERENCIAS", "FuenteNombre", ""), "DejaVu Sans");
    EXPECT_EQ(settings().ReadString("PREFERENCIAS", "FuenteTamano", ""), "15");
    EXPECT_EQ(find(w.botones(w.Panel2), "0041")->font().pointSize(), 15);
    EXPECT_EQ(find(w.botones(w.Panel3), "40001")->font().family(), "DejaVu Sans");
    // A cancelled dialog changes nothing.
    dialogs_->modal([](QDialog*) { return int(QDialog::Rejected); });
    w.AdvGlowButton15Click();
    EXPECT_EQ(settings().ReadString("PREFERENCIAS", "FuenteTamano", ""), "15");

    // The colour of the lines grid.
    dialogs_->modal([](QDialog* d) {
        auto* dialog = qobject_cast<QColorDialog*>(d);
        EXPECT_TRUE(dialog);
        if (!dialog) return int(QDialog::Rejected);
        dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
        dialog->accept();
        return int(QDialog::Accepted);
    });
    w.cmbbuttongridClick();
    // The picked red 11, green 22, blue 33 is saved with the bytes turned round, as $00332211.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "colorgrid", ""), "$00332211");
    EXPECT_EQ(w.DBGrid1->palette().color(QPalette::Base), QColor(0x11, 0x22, 0x33));
}

TEST_F(TouchButtons, ColourTextsReadAndWriteAsTheFamilyWindowKeepsThem) {
    // A $ text or a plain number is read as blue, green, red, so 255 is pure red; the # form is in
    // red, green, blue order. Names match in any case. Empty, unknown and too long texts all give
    // white.
    struct Case {
        const char* text;
        QColor colour;
    };
    const Case cases[] = {
        {"$0080FFFF", QColor(255, 255, 128)},
        {"$00FF0000", QColor(0, 0, 255)},
        {"255", QColor(255, 0, 0)},
        {"clMoneyGreen", QColor(192, 220, 192)},
        {"CLYELLOW", QColor(255, 255, 0)},
        {"clBtnFace", QColor(240, 240, 240)},
        {"#102030", QColor(16, 32, 48)},
        {"", QColor(Qt::white)},
        {"no es un color", QColor(Qt::white)},
        {"$FFFFFFFFFF", QColor(Qt::white)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colortext::fromText(c.text), c.colour) << c.text;
    // Checked against fixed texts, because the round trip below would also pass if both directions
    // swapped red and blue.
    EXPECT_EQ(colortext::toText(QColor(255, 255, 128)), "$0080FFFF");
    EXPECT_EQ(colortext::toText(QColor(1, 2, 3)), "$00030201");
    // Three different channel values, so a mix-up in one direction shows.
    EXPECT_EQ(colortext::fromText(colortext::toText(QColor(12, 200, 99))), QColor(12, 200, 99));
}

TEST_F(TouchButtons, TheButtonsFollowTheWindowsSize) {
    for (int n = 1; n <= 3; ++n)
        family(QString("%1").arg(100 + n, 4, 10, QChar('0')), QString("Familia %1").arg(n));
    // Gives 0101 a sub-family, so a third panel is open when the window changes size.
    family("0110", "Hija", "0101");
    articles("0101", 1, 3, false);
    TFrmVentas& w = open();
    touch(find(w.botones(w.Panel2), "0101"));
    w.resize(1280, 1024);
    // Lets the pending resize and layout events run before the positions are read.
    QCoreApplication::processEvents();
    // 1280 x 1024: cells of 97 x 104, margins of 10.
    for (QWidget* panel : {static_cast<QWidget*>(w.Panel2), static_cast<QWidget*>(w.Panel3),
                           static_cast<QWidget*>(w.subpaneles()[0])})
        for (TBoton* b : w.botones(panel)) {
            // The level mark has a fixed place and size and does not follow the grid.
            if (b->kind() == TBoton::Kind::Level) continue;
            // The 78-pixel cell scales to 78 * 1280 / 1024 = 97.5, cut to 97, and 78 * 1024 / 768
            // = 104. The top margin is 8 * 1024 / 768 = 10.67 and is cut only after the row is
            // added, so rows start at 10, 114, 218 and so on.
            EXPECT_EQ(b->geometry(),
                      QRect(10 + (b->cell % 6) * 97, int((b->cell / 6) * 104 + 1024 * 8.0 / 768), 97, 104))
                << b->cell;
        }
    EXPECT_EQ(w.subpaneles()[0]->geometry(), QRect(w.Panel2->pos() + QPoint(3, 3), w.Panel2->size()));
    // Six columns, and below five rows, must fit with their margin or the last buttons would be
    // clipped.
    EXPECT_GE(w.Panel2->width(), 10 + 6 * 97);
    EXPECT_GE(w.Panel3->height(), 11 + 5 * 104);
}

TEST_F(TouchButtons, APageOfArticlesReadsOnlyItsFamily) {
    // A catalogue of a few thousand articles in many families, so the server plans as in a shop.
    shopExec(
        "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria, visibleen) select lpad(1000 + seq, 4, "
        "'0'), concat('F', seq), 'S', '0' from seq_1_to_200");
    // Article seq goes to family 1000 + seq % 200, so each family gets 4000 / 200 = 20 articles.
    // For 1007 they are 10007, 10207 and so on.
    shopExec("insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
             "precio, pvp, avgiva, cafeteria, venta) select '001', '01', lpad(1000 + seq % 200, 4, '0'), "
             "lpad(10000 + seq, 5, '0'), concat('A', seq), 1, 1.1, 10, 'S', 'S' from seq_1_to_4000");
    // Links another 10 articles to each family. For 1007, (seq + 1) % 200 = 7 gives seq 6, 206 ...
    // 1806, articles 12006 to 13806, whose own family is 1006, so none is counted twice.
    shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) select lpad(1000 + (seq + 1) % 200, "
             "4, '0'), lpad(12000 + seq, 5, '0') from seq_1_to_2000");
    // Every article gets a picture row, so a join that read all the pictures would be noticed as
    // well.
    shopExec("insert into complementogimg (id_complementog, imagen) select lpad(10000 + seq, 5, '0'), 'x' "
             "from seq_1_to_4000");
    // Refreshes the table statistics, as the optimizer may choose a full read when it does not
    // know the row counts.
    for (const char* t : {"tipo_comg", "complementog", "tipo_comg_comg", "complementogimg"})
        shopExec(QString("analyze table %1").arg(t));
    TFrmVentas& w = open();
    for (int order = 0; order <= 2; ++order) {
        settings().WriteString("CONFIGURACION", "orderpro", QString::number(order));
        // Collects the statements of this round only, since it is created anew for each order
        // setting.
        planaudit::Recording recording;
        // 20 articles of its own and 10 linked to it: a full page and its next button, then one and the
        // previous.
        w.BitBtnTipoClick("1007", 0);
        // 20 own and 10 linked make 30: 29 articles and the next button here, then 1 article and
        // the previous button.
        EXPECT_EQ(w.botones(w.Panel3).size(), 29 + 1) << order;
        w.BitBtnTipoClick("1007", 29);
        EXPECT_EQ(w.botones(w.Panel3).size(), 1 + 1) << order;
        // With nothing recorded, the plan check below would pass without having looked at a query.
        ASSERT_FALSE(recording.statements.isEmpty());
        // Each table read whole is its own failure and names the statement, so one run lists them
        // all.
        for (const planaudit::WholeRead& r : planaudit::wholeTableReads(shop(), recording.statements))
            ADD_FAILURE() << r.table.toStdString() << " read whole (" << r.type.toStdString() << ") by "
                          << r.sql.toStdString();
    }
}

// The sales screen as a cashier sees it, written to the build folder.
TEST_F(TouchButtons, TheSalesScreenAt1024x768) {
    const struct {
        const char *id, *name, *colour;
    } families[] = {
        {"0001", "Bebidas", "$00FFE0C0"}, {"0002", "Cafés e infusiones", "$0080B0D0"},
        {"0003", "Comida", "$0090EE90"},  {"0004", "Postres", "$00C0C0FF"},
        {"0005", "Vinos", "$00A0A0E0"},   {"0006", "Tapas", "$0080E0F0"},
        {"0007", "Licores", "$00E0C0E0"}, {"0008", "Helados", "$00F0F0A0"},
    };
    // Empties the catalogue, so the grids hold exactly the rows below and the picture is the same
    // on each run.
    shopExec("delete from tipo_comg");
    shopExec("delete from almacen_complementg");
    shopExec("delete from complementog");
    for (const auto& f : families)
        family(f.id, f.name, {}, "0", f.colour);
    const struct {
        const char *id, *name, *familia;
        double pvp;
        bool favourite;
    } catalogue[] = {
        {"00001", "Agua mineral 50 cl", "0001", 1.50, true},
        {"00002", "Refresco de cola", "0001", 2.20, true},
        {"00003", "Cerveza (caña)", "0001", 2.00, true},
        {"00004", "Zumo de naranja natural", "0001", 2.80, false},
        {"00005", "Tinto de verano", "0001", 2.50, false},
        {"00006", "Café solo", "0002", 1.30, true},
        {"00007", "Café con leche", "0002", 1.60, true},
        {"00008", "Té o infusión", "0002", 1.50, false},
        {"00009", "Bocadillo de jamón", "0003", 4.50, true},
        {"00010", "Tostada con tomate", "0003", 2.50, true},
        {"00011", "Ensalada mixta", "0003", 7.50, false},
        {"00012", "Tarta de queso", "0004", 4.00, true},
        {"00013", "Helado (dos bolas)", "0004", 3.00, false},
        {"00014", "Croissant", "0003", 1.80, true},
        {"00015", "Vino tinto (copa)", "0005", 2.80, true},
        {"00016", "Patatas bravas", "0006", 4.20, true},
        {"00017", "Croquetas caseras", "0006", 5.50, true},
        {"00018", "Aceitunas", "0006", 2.00, false},
    };
    for (const auto& a : catalogue) {
        // The price without tax comes from the 10% rate: 1.50 / 1.1 is about 1.36.
        article(a.id, a.name, a.familia, a.pvp / 1.1, a.pvp, 10, a.pvp / 3, "", "");
        stock(a.id, 0, 50);
        if (a.favourite) shopExec("update complementog set favorito = 'Y' where id_complementog = ?", {a.id});
    }
    shopExec("insert into complementogimg (id_complementog, imagen) values ('00001', ?), ('00006', ?)",
             {png(QColor(80, 160, 230)), png(QColor(120, 70, 30))});

    // Applied before the screen opens, so that buttons and captions are measured and drawn with
    // the program's own look.
    VekApplication::applyStyle();
    TFrmVentas& w = open();
    w.resize(1024, 768);
    QCoreApplication::processEvents();
    // The screen opens on the favourites, so each id here must be marked as one. The beer is
    // touched twice and makes two lines, which gives five in all.
    for (const char* id : {"00007", "00009", "00003", "00003", "00012"})
        QTest::mouseClick(find(w.botones(w.Panel3), id), Qt::LeftButton);
    ASSERT_EQ(lines(saleId()).size(), 5);
    QCoreApplication::processEvents();

    // Every button inside its grid, its caption readable.
    for (QWidget* panel : {static_cast<QWidget*>(w.Panel2), static_cast<QWidget*>(w.Panel3)}) {
        EXPECT_TRUE(panel->isVisible());
        // The panel's bottom right corner in the window's coordinates must not pass its edge, or
        // part of the grid would be cut off.
        EXPECT_LE(panel->mapTo(&w, QPoint(panel->width(), panel->height())).x(), w.width());
        EXPECT_LE(panel->mapTo(&w, QPoint(panel->width(), panel->height())).y(), w.height());
        for (TBoton* b : w.botones(panel)) {
            EXPECT_TRUE(panel->rect().contains(b->geometry())) << b->text().toStdString();
            EXPECT_EQ(b->size(), QSize(78, 78));
        }
    }
    // The folder lies next to the test program and is created if needed, as saving does not create
    // it.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath("sales-screen.png")));
    // The second picture shows a family's articles instead of the favourites.
    touch(find(w.botones(w.Panel2), "0003"));
    w.grab().save(QDir(folder).filePath("sales-screen-family.png"));
    // The style sheet belongs to the whole application, so it is cleared for the tests that
    // follow.
    qApp->setStyleSheet(QString());
}
