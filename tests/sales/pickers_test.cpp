/*
 * Sells articles that need a further choice and checks the lines, prices and stock that result.
 * The fixture connects the variation and combination pickers to the sales screen's hooks, so
 * PonerLineas or a click on a line reaches the real windows. Modal pickers are driven by a handler
 * registered before the call that opens them. The chooser that stays open beside the screen is
 * reached through the global FrmCombinar instead. Combined articles behave by kind: "1" sells a
 * pack in place of the parent, "2" adds free components and "3" adds charged ones.
 */
#include "sales/tboton.h"
#include "sales/unitcombinar.h"
#include "sales/unitselvariacion.h"
#include "tests/sales/salesfixture.h"
#include "widgets/touchbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

// The sales screen with its variation and combination pickers wired as the program wires them.
class Pickers : public SalesTest {
  protected:
    // The screen opens these windows only through its hooks, so they are set before a test sells
    // anything. A test can empty one to keep that window shut.
    void SetUp() override {
        SalesTest::SetUp();
        TFrmVentas::windows.chooseVariation = &Tfrmselvariacion::choose;
        TFrmVentas::windows.chooseCombination = &TFrmCombinar::choose;
        TFrmVentas::windows.openCombination = &TFrmCombinar::open;
        TFrmVentas::windows.editCombination = &TFrmCombinar::edit;
        shopExec("insert into colores (id_color, nombre) values ('01', 'Rojo'), ('02', 'Azul')");
        shopExec("insert into tallas (id_talla, nombre) values ('01', 'XL'), ('02', 'M')");
    }
    void TearDown() override {
        // The chooser beside the screen can outlive the test body, so it is deleted while the
        // fixture it works with still exists.
        if (FrmCombinar) delete FrmCombinar;
        SalesTest::TearDown();
    }
    // An article of the kind (tipo_combinado) and option with its combinations: component ids,
    // or pairs of component and generated pack for kind "1".
    void combined(const QString& id, const QString& name, const QString& tipo, const QString& opcion,
                  const QList<QPair<QString, QString>>& rows) {
        // The parent costs 5 before tax and 5.50 with its 10 %, figures that the totals below
        // build on.
        article(id, name, "0002", 5, 5.5, 10, 1, "", "");
        stock(id, 0, 10);
        shopExec("update complementog set tipo_combinado = ?, opcion_combinado = ? where id_complementog = ?",
                 {tipo, opcion, id});
        // A null pack is stored as an empty string, because a null QString would be bound as SQL
        // NULL.
        for (const auto& [component, pack] : rows)
            shopExec("insert into combinados (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                     "id_complementog1, pack_generado) values ('001', '01', '0002', ?, ?, ?)",
                     {id, component, pack.isNull() ? QString("") : pack});
    }
    // Lines count from 1 here but from 0 in the list given by lines(): lineName(2) belongs to
    // l[1].
    QString lineName(int line) {
        return shopScalar("select complementog from ventadir_comg where id_venta = ? and id_linea = ?",
                          {saleId(), line})
            .toString();
    }
    // Looks among the buttons showing now, so the chooser has to be open. Null means that the
    // component is not offered or has already been used up.
    TBoton* button(const QString& name) {
        for (TBoton* b : FrmCombinar->botones())
            if (b->Cadenas.value(1) == name) return b;
        return nullptr;
    }
    // The picker over the sales screen, as a 1024 x 768 workstation shows it.
    void saveShot(QWidget* w, const QString& name) {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
        QDir().mkpath(folder);
        screen->resize(1024, 768);
        // grab() works in device pixels, so on a scaled display the picture would be larger than
        // 1024 x 768 without this.
        QImage shot = screen->grab().toImage().scaled(1024, 768);
        const QImage picker = w->grab().toImage();
        // A picker larger than the workstation's screen fails the test, since part of it could not
        // be reached.
        EXPECT_LE(picker.width(), 1024);
        EXPECT_LE(picker.height(), 768);
        QPainter p(&shot);
        // Centres the picker: one of 1000 x 600 is drawn at (12, 84).
        p.drawImage((1024 - picker.width()) / 2, (768 - picker.height()) / 2, picker);
        // The painter has to finish with the image before it is saved.
        p.end();
        EXPECT_TRUE(shot.save(QDir(folder).filePath(name + ".png")));
    }
};

TEST_F(Pickers, TheVariationChosenIsSoldWithItsTextAndStockInEveryOrder) {
    article("00005", "Camiseta", "0001", 10, 12.1, 21, 4, "8410005", "CA5");
    shopExec("insert into variaciones (id, id_complementog, tipo, id_color, id_talla, color, talla) values "
             "(11, '00005', 'T', '01', '01', 'Rojo', 'XL'), (12, '00005', 'T', '02', '02', 'Azul', 'M'), "
             "(13, '00005', 'T', '02', '01', 'Azul', 'XL'), (14, '00005', 'T', '01', '02', 'Rojo', 'M')");
    for (int v : {11, 12, 13, 14})
        stock("00005", v, 5);
    TFrmVentas& w = open();
    QStringList shown;
    // Registered before the sale, because PonerLineas does not return until the picker has closed.
    dialogs_->modal([&](QDialog* d) {
        auto* picker = qobject_cast<Tfrmselvariacion*>(d);
        EXPECT_NE(picker, nullptr);
        // An ASSERT can't be used in a lambda that returns a value, so the null pointer is handled
        // by leaving early.
        if (!picker) return int(QDialog::Rejected);
        EXPECT_EQ(picker->windowTitle(), "Options");
        for (TouchButton* p : picker->paneles())
            shown << p->text();
        // Three to a row, 315 x 48 each.
        auto* grid = qobject_cast<QGridLayout*>(picker->paneles()[0]->parentWidget()->layout());
        EXPECT_NE(grid, nullptr);
        int row = 0, column = 0, rs = 0, cs = 0;
        // The fourth button landing at row 1, column 0 shows that the rows hold three.
        if (grid) grid->getItemPosition(grid->indexOf(picker->paneles()[3]), &row, &column, &rs, &cs);
        EXPECT_EQ(QPoint(row, column), QPoint(1, 0));
        EXPECT_EQ(picker->paneles()[0]->size(), QSize(315, 48));
        picker->resize(1000, 600);
        saveShot(picker, "Tfrmselvariacion-1024x768");
        // Ordered by colour the blue ones come first; by size, "M" first.
        picker->radioorden->findChildren<QRadioButton*>()[2]->setChecked(true);
        EXPECT_EQ(picker->paneles()[0]->text().left(5), "-Azul");
        // The buttons are fetched again after each change of order, as their texts are expected to
        // move.
        picker->radioorden->findChildren<QRadioButton*>()[1]->setChecked(true);
        EXPECT_TRUE(picker->paneles()[0]->text().endsWith("-M"));
        EXPECT_TRUE(picker->paneles()[1]->text().endsWith("-M"));
        // The one touched is the variation sold.
        for (TouchButton* p : picker->paneles())
            if (p->text() == "-Azul-M") p->click();
        return picker->result();
    });
    w.PonerLineas("00005", 0);
    // Nothing pending means that the picker really opened; otherwise the checks inside the handler
    // would not have run.
    EXPECT_EQ(dialogs_->pending(), 0);
    // Before any order is chosen the variations come by id, 11 to 14.
    EXPECT_EQ(shown, QStringList({"-Rojo-XL", "-Azul-M", "-Azul-XL", "-Rojo-M"}));
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].variacion, 12);
    EXPECT_EQ(l[0].observaciones, "-Azul-M");
    // One unit leaves the variation that was sold, 5 - 1 = 4, and the others keep their 5.
    EXPECT_DOUBLE_EQ(stockOf("00005", 12), 4);
    EXPECT_DOUBLE_EQ(stockOf("00005", 11), 5);
}

TEST_F(Pickers, LotsAskedForShowTheirLotAndExpiryInExpiryOrder) {
    article("00006", "Yogur", "0001", 1, 1.1, 10, 0.5, "8410006", "YO6");
    // With fifo at 'N' the lot is asked for in the picker.
    shopExec("update complementog set fifo = 'N' where id_complementog = '00006'");
    // The lot with the lower id expires later, so ordering by id and ordering by expiry give
    // different first buttons.
    shopExec("insert into variaciones (id, id_complementog, tipo, lote, caducidad) values "
             "(21, '00006', 'F', 'L9', '2026-03-01'), (22, '00006', 'F', 'L7', '2025-12-31')");
    stock("00006", 21, 5);
    stock("00006", 22, 5);
    TFrmVentas& w = open();
    dialogs_->modal([&](QDialog* d) {
        auto* picker = qobject_cast<Tfrmselvariacion*>(d);
        if (!picker) return 0;
        picker->radioorden->findChildren<QRadioButton*>()[4]->setChecked(true);
        // The date is written in the locale's short format, so the expected text is built the same
        // way and not fixed.
        EXPECT_EQ(picker->paneles()[0]->text(),
                  "-L7-" + QLocale().toString(QDate(2025, 12, 31), QLocale::ShortFormat));
        picker->paneles()[0]->click();
        return 1;
    });
    w.PonerLineas("00006", 0);
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].variacion, 22);
    EXPECT_DOUBLE_EQ(stockOf("00006", 22), 4);
}

TEST_F(Pickers, APackArticleIsSoldInsteadOfItsParentOrTheParentWhenLeft) {
    article("00011", "Menú con agua", "0002", 8, 8.8, 10, 3, "", "");
    article("00012", "Menú con café", "0002", 9, 9.9, 10, 3, "", "");
    stock("00011", 0, 10);
    stock("00012", 0, 10);
    // Choosing 00001 sells pack 00011, and choosing 00002 sells pack 00012.
    combined("00010", "Menú", "1", "0", {{"00001", "00011"}, {"00002", "00012"}});
    TFrmVentas& w = open();
    dialogs_->modal([&](QDialog* d) {
        auto* chooser = qobject_cast<TFrmCombinar*>(d);
        EXPECT_NE(chooser, nullptr);
        if (!chooser) return 0;
        EXPECT_EQ(chooser->LabelProducto->text(), "Menú");
        EXPECT_TRUE(chooser->Labelid->isHidden());
        // The pack's button carries the generated pack and the component's name.
        EXPECT_EQ(chooser->botones().size(), 2);
        EXPECT_EQ(chooser->botones()[1]->Cadenas, QStringList({"00012", "Café con leche"}));
        chooser->botonClick(chooser->botones()[1]);
        return 1;
    });
    w.PonerLineas("00010", 0);
    dialogs_->modal([&](QDialog* d) {
        auto* chooser = qobject_cast<TFrmCombinar*>(d);
        // Closes the chooser without touching a component.
        if (chooser) chooser->AdvGlowButton1Click();
        return 1;
    });
    w.PonerLineas("00010", 0);
    EXPECT_EQ(dialogs_->pending(), 0);
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].articulo, "00012");
    // The line takes the pack's own price, 9, and not the parent's 5.
    EXPECT_DOUBLE_EQ(l[0].precio, 9);
    EXPECT_EQ(l[1].articulo, "00010") << "left without a choice, the parent itself is sold";
    // Each article is sold once from a stock of 10. The parent's 9 comes from the second sale
    // alone, so selling the pack did not touch it.
    EXPECT_DOUBLE_EQ(stockOf("00012"), 9);
    EXPECT_DOUBLE_EQ(stockOf("00010"), 9);
}

TEST_F(Pickers, FreeComponentsGetPriceZeroTheirMarkAndTheParentsQuantity) {
    combined("00020", "Hamburguesa", "2", "1", {{"00002", ""}, {"00003", ""}});
    TFrmVentas& w = open();
    // Keeps a repeated article from being added to an existing line, so every sale here gives a
    // line of its own.
    w.checkincremento->setChecked(false);
    // Taken by the parent, whose quantity of 2 the components must then follow.
    w.sale.setPendingQuantity("2");
    w.PonerLineas("00020", 0);
    ASSERT_NE(FrmCombinar, nullptr) << "the chooser opens beside the screen after the line";
    EXPECT_TRUE(FrmCombinar->isVisible());
    saveShot(FrmCombinar, "TFrmCombinar-1024x768");
    ASSERT_EQ(FrmCombinar->botones().size(), 2);
    FrmCombinar->botonClick(button("Café con leche"));
    ASSERT_EQ(FrmCombinar->botones().size(), 1) << "each component can be chosen once";
    // A quantity typed while the chooser is open is for the next article, not a component.
    w.sale.setPendingQuantity("3");
    FrmCombinar->botonClick(button("Bocadillo de jamón"));
    EXPECT_TRUE(FrmCombinar->botones().isEmpty());
    // The 3 typed later must still be waiting after a component is added, or the next article
    // would be sold with the wrong quantity.
    EXPECT_EQ(w.sale.pendingQuantity(), "3");
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 3);
    EXPECT_DOUBLE_EQ(l[0].cantidad, 2);
    for (int i : {1, 2}) {
        EXPECT_DOUBLE_EQ(l[i].cantidad, 2) << "every component follows the parent's quantity";
        EXPECT_DOUBLE_EQ(l[i].precio, 0);
        EXPECT_DOUBLE_EQ(l[i].pvptiquet, 0);
        EXPECT_DOUBLE_EQ(l[i].total, 0);
    }
    EXPECT_EQ(lineName(2), "-->Café con leche");
    EXPECT_EQ(lineName(3), "-->Bocadillo de jamón");
    EXPECT_DOUBLE_EQ(stockOf("00002"), 8);
    // 2 x 5.50 = 11, as the free components add nothing.
    EXPECT_NEAR(w.Edit2->text().toDouble(), 11, 1e-9) << "the sale's total counts the parents only";
    FrmCombinar->AdvGlowButton1Click();
}

TEST_F(Pickers, AFreeComponentKeepsALineOfItsOwnBesideAChargedOneOfTheSameArticle) {
    combined("00020", "Hamburguesa", "2", "0", {{"00002", ""}});
    TFrmVentas& w = open();
    // Now a repeated article joins a line it already has, which is what could mix up the free and
    // the charged café.
    w.checkincremento->setChecked(true);
    w.PonerLineas("00002", 0); // a café sold first, at its price
    w.PonerLineas("00020", 0);
    ASSERT_NE(FrmCombinar, nullptr);
    FrmCombinar->botonClick(button("Café con leche"));
    EXPECT_EQ(FrmCombinar->botones().size(), 1) << "without the once-only option the button stays";
    // A second free café joins the free line, and a café sold after it the charged one.
    FrmCombinar->botonClick(button("Café con leche"));
    FrmCombinar->AdvGlowButton1Click();
    w.PonerLineas("00002", 0);
    QList<Line> l = lines(saleId());
    // Five sales end in three lines: two charged cafés, the parent, and two free cafés.
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].articulo, "00002");
    EXPECT_DOUBLE_EQ(l[0].cantidad, 2);
    EXPECT_DOUBLE_EQ(l[0].precio, 1.20);
    EXPECT_DOUBLE_EQ(l[0].pvptiquet, 1.32);
    EXPECT_EQ(l[1].articulo, "00020");
    EXPECT_DOUBLE_EQ(l[1].precio, 5);
    EXPECT_EQ(l[2].articulo, "00002");
    EXPECT_DOUBLE_EQ(l[2].cantidad, 2);
    EXPECT_DOUBLE_EQ(l[2].precio, 0);
    EXPECT_DOUBLE_EQ(l[2].total, 0);
    // 2 x 1.32 + 5.50 = 8.14.
    EXPECT_NEAR(w.Edit2->text().toDouble(), 8.14, 1e-9) << "two charged cafés and the parent";
}

TEST_F(Pickers, ChargedComponentsKeepTheirPrice) {
    combined("00030", "Desayuno", "3", "0", {{"00002", ""}, {"00004", ""}});
    TFrmVentas& w = open();
    w.checkincremento->setChecked(false);
    w.PonerLineas("00030", 0);
    ASSERT_NE(FrmCombinar, nullptr);
    FrmCombinar->botonClick(button("Café con leche"));
    // A component without a price asks for it on the keypad.
    expectKeypad();
    FrmCombinar->botonClick(button("Tapa del día"));
    // One prompt for two components: the café has a price and asks for nothing.
    EXPECT_EQ(keypads, QStringList({"B"}));
    QList<Line> l = lines(saleId());
    ASSERT_EQ(l.size(), 3);
    EXPECT_DOUBLE_EQ(l[1].precio, 1.20);
    EXPECT_DOUBLE_EQ(l[1].pvptiquet, 1.32);
    // A charged component keeps its plain name, without the "-->" that marks a free one.
    EXPECT_EQ(lineName(2), "Café con leche");
    EXPECT_EQ(l[2].articulo, "00004");
}

TEST_F(Pickers, AComponentAddedFromALineGoesRightUnderIt) {
    combined("00020", "Hamburguesa", "2", "0", {{"00002", ""}});
    TFrmVentas& w = open();
    w.checkincremento->setChecked(false);
    // With the hook empty, selling the parent opens no chooser, so it still has no component when
    // its line is clicked later.
    TFrmVentas::windows.openCombination = {};
    for (const char* id : {"00001", "00003", "00020", "00004", "00001"}) {
        // This article has no price and opens the keypad, which has to be expected before the
        // sale.
        if (QString(id) == "00004") expectKeypad();
        w.PonerLineas(id, 0);
    }
    ASSERT_EQ(lines(saleId()).size(), 5);
    ASSERT_TRUE(w.QLineas->locate("id_linea", 3));
    dialogs_->modal([&](QDialog* d) {
        auto* chooser = qobject_cast<TFrmCombinar*>(d);
        EXPECT_NE(chooser, nullptr);
        if (!chooser) return 0;
        EXPECT_EQ(chooser->modo, "actualizando");
        chooser->botonClick(chooser->botones()[0]);
        chooser->AdvGlowButton1Click();
        return 1;
    });
    w.DBGrid1CellClick(3);
    EXPECT_EQ(dialogs_->pending(), 0);
    QStringList order;
    for (const Line& l : lines(saleId()))
        order << QString::number(l.linea) + ":" + l.articulo;
    EXPECT_EQ(order, QStringList({"1:00001", "2:00003", "3:00020", "4:00002", "5:00004", "6:00001"}));
    EXPECT_DOUBLE_EQ(lines(saleId())[3].precio, 0);
}

TEST_F(Pickers, SeventyCombinationsShowInRowsOfNineTheEighthHoldingTheLastSeven) {
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < 70; ++i) {
        // Pads the counter to four digits, giving ids 90000 to 90069, so that order as text and as
        // numbers agree.
        const QString id = QString("9%1").arg(i, 4, 10, QChar('0'));
        article(id, "C" + QString::number(i), "0001", 1, 1.1, 10, 0, "", "");
        rows << qMakePair(id, QString());
    }
    combined("00040", "Grande", "3", "0", rows);
    TFrmVentas& w = open();
    TFrmCombinar chooser(w);
    // Set before FormShow(), which needs the article to build its buttons.
    chooser.articulo = "00040";
    chooser.FormShow();
    const QList<TBoton*> b = chooser.botones();
    ASSERT_EQ(b.size(), 70);
    EXPECT_EQ(b[0]->geometry(), QRect(18, 26, 78, 78));
    EXPECT_EQ(b[8]->geometry(), QRect(18 + 8 * 78, 26, 78, 78));
    EXPECT_EQ(b[9]->geometry(), QRect(18, 104, 78, 78));
    // Places are x = 18 + 78 x column and y = 26 + 78 x row. Button 63 starts the eighth row, at
    // 26 + 78 x 7 = 572, and button 69 is the seventh in it.
    EXPECT_EQ(b[63]->geometry(), QRect(18, 572, 78, 78));
    EXPECT_EQ(b[69]->geometry(), QRect(18 + 6 * 78, 572, 78, 78));
}
