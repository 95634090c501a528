/*
 * Drives the family, colour, size and manufacturer windows as a user would and checks what reaches
 * the shop database. A test seeds rows with shopExec, moves the shared ModHotel dataset or clicks
 * the navigator, then reads the table back with shopScalar, so a value that only shows on screen
 * does not pass. Rows a window must show are inserted before it is built. Where a message or
 * question may appear, a DialogScript is created before the window is used.
 */
#include "catalogue/unitcolores.h"
#include "catalogue/unitfabricante.h"
#include "catalogue/unittallas.h"
#include "catalogue/unittipocomg.h"
#include "core/colortext.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/support/dialogscript.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Ids are returned in combo order. An entry whose item data is not valid is left out, so the
// result holds only choices that carry an id.
QStringList parentChoices(QComboBox* combo) {
    QStringList ids;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).isValid()) ids << combo->itemData(i).toString();
    return ids;
}

// Walks the whole tree, not just the top level, and compares the id kept in the user data of
// column 0, because the visible text also holds the name. Returns null when the family is not
// shown.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& id) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == id) return *it;
    return nullptr;
}

} // namespace

class Families : public CatalogueTest {
  protected:
    // The window is built on the first call, which lets a test insert its families first; later
    // calls return the same one.
    TFrmTipoComG& families() {
        if (!window_) window_ = std::make_unique<TFrmTipoComG>();
        return *window_;
    }
    // The window is destroyed before the base tear-down, so it is never alive while the fixture
    // beneath it is being taken apart.
    void TearDown() override {
        window_.reset();
        CatalogueTest::TearDown();
    }
    std::unique_ptr<TFrmTipoComG> window_;
};

TEST_F(Families, TreeShowsChildrenAndFamiliesOfRetiredParents) {
    // The leading asterisk marks 0005 as retired. The expected shape is 0003 > 0004 > 0007, with
    // 0006 lifted to the top because its parent 0005 is hidden.
    shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria, padre, sort_order) values "
             "('0004', 'Crianza', 'S', '0003', 1), ('0005', '*Viejos', 'N', null, 0), "
             "('0006', 'Huerfana', 'S', '0005', 0), ('0007', 'Reserva', 'S', '0004', 0)");
    TFrmTipoComG& w = families();
    QStringList top;
    for (int i = 0; i < w.arbol->topLevelItemCount(); ++i)
        top << w.arbol->topLevelItem(i)->data(0, Qt::UserRole).toString();
    // The child of the retired family is reachable at the top; the retired one is not shown.
    EXPECT_TRUE(top.contains("0006")) << top.join(",").toStdString();
    EXPECT_FALSE(top.contains("0005"));
    // 0004 has a visible parent, so it must hang below 0003 and not appear a second time at the
    // top.
    EXPECT_FALSE(top.contains("0004"));
    ASSERT_NE(node(w.arbol, "0004"), nullptr);
    EXPECT_EQ(node(w.arbol, "0004")->parent(), node(w.arbol, "0003"));
    EXPECT_EQ(node(w.arbol, "0007")->parent(), node(w.arbol, "0004"));
    EXPECT_EQ(node(w.arbol, "0004")->text(0), "0004-Crianza");

    // A click on a node makes its family the current one.
    w.arbol->setCurrentItem(node(w.arbol, "0006"));
    // Selecting the item in code is not a mouse click, so the click handler is called by hand. It
    // has to move the shared dataset, and the bound name field follows.
    w.arbolClick();
    EXPECT_EQ(ModHotel->tipo_comg->text("id_tipo_comg"), "0006");
    EXPECT_EQ(w.DBEdit2->text(), "Huerfana");
}

// The chain is 0010 > 0011 > 0012. Giving 0010 any of the three as parent would close a loop and
// cut the branch off from the top.
TEST_F(Families, EditedFamilyCannotTakeItselfOrADescendantAsParent) {
    shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria, padre) values "
             "('0010', 'A', 'S', null), ('0011', 'B', 'S', '0010'), ('0012', 'C', 'S', '0011')");
    TFrmTipoComG& w = families();
    ASSERT_TRUE(ModHotel->tipo_comg->locate("id_tipo_comg", "0010"));
    w.JvDBNavigator1->BtnClick(DbNavigator::Edit);
    const QStringList offered = parentChoices(w.DBLookupComboBox1);
    for (const char* id : {"0010", "0011", "0012"})
        EXPECT_FALSE(offered.contains(id)) << id;
    // An unrelated family is still offered, which proves that the list was filtered and not simply
    // empty.
    EXPECT_TRUE(offered.contains("0001"));

    // "Desvincular" makes the edited family a top family; on a browsing one it does nothing.
    ModHotel->tipo_comg->cancel();
    // The edit of 0010 was cancelled above, so 0011 is reached in browse state and the first click
    // below meets a record nobody is editing.
    ASSERT_TRUE(ModHotel->tipo_comg->locate("id_tipo_comg", "0011"));
    w.BtnDesvincularClick();
    EXPECT_EQ(ModHotel->tipo_comg->state(), Dataset::State::Browse);
    w.JvDBNavigator1->BtnClick(DbNavigator::Edit);
    w.BtnDesvincularClick();
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    // Unlinking stores null as the parent. The tree must also have been updated by the save, since
    // the node is looked up again without a new window.
    EXPECT_TRUE(shopScalar("select padre from tipo_comg where id_tipo_comg = '0011'").isNull());
    EXPECT_EQ(node(w.arbol, "0011")->parent(), nullptr);
}

TEST_F(Families, DashNeverReachesAFamilyName) {
    DialogScript script;
    TFrmTipoComG& w = families();
    w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
    // Sent key by key so that the field's own input handling runs: the dash is dropped and the
    // letters on both sides are kept.
    QTest::keyClicks(w.DBEdit2, "Vinos-rosados");
    EXPECT_EQ(w.DBEdit2->text(), "Vinosrosados");
    EXPECT_EQ(ModHotel->tipo_comg->text("tipo_comg"), "Vinosrosados");
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(shopScalar("select count(*) from tipo_comg where tipo_comg = 'Vinosrosados'").toInt(), 1);

    // A pasted or programmed dash is refused when the family is saved.
    w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
    // Setting the dataset value directly goes round the edit field, so only the check made on
    // saving can stop this dash.
    ModHotel->tipo_comg->setValue("tipo_comg", "Rosados-secos");
    EXPECT_FALSE(ModHotel->tipo_comg->tryPost());
    EXPECT_TRUE(script.saw("no puede contener"));
    EXPECT_EQ(shopScalar("select count(*) from tipo_comg where tipo_comg like '%-%'").toInt(), 0);
}

TEST_F(Families, ColourIsStoredByNameOrNumberAndShown) {
    DialogScript script;
    TFrmTipoComG& w = families();
    ASSERT_TRUE(ModHotel->tipo_comg->locate("id_tipo_comg", "0002"));
    struct Case {
        // The text expected in the color column. A colour with a known name is stored by name; the
        // others become hex with blue first and red last, so red 1, green 2, blue 3 gives 03 02
        // 01.
        QColor colour;
        const char* stored;
    } cases[] = {
        {QColor(255, 0, 0), "clRed"}, {QColor(255, 255, 0), "clYellow"}, {QColor(1, 2, 3), "$00030201"}};
    for (const Case& c : cases) {
        w.setColour(c.colour);
        // Nothing is posted between setColour and this query, so setColour has to save the record
        // itself.
        EXPECT_EQ(shopScalar("select color from tipo_comg where id_tipo_comg = '0002'").toString(), c.stored);
        EXPECT_EQ(w.DBEdit4->text(), c.stored);
        EXPECT_EQ(w.Shape1->palette().color(QPalette::Window), c.colour);
    }
    // Text written by older stations reads back the same colour; empty is white.
    EXPECT_EQ(colortext::fromText("clLime"), QColor(0, 255, 0));
    // The same byte order in reverse: FF in the blue place reads as pure blue, not red.
    EXPECT_EQ(colortext::fromText("$00FF0000"), QColor(0, 0, 255));
    // The swatch last showed the colour of 0002, so white here proves that moving to another
    // record repaints it.
    ASSERT_TRUE(ModHotel->tipo_comg->locate("id_tipo_comg", "0001"));
    EXPECT_EQ(w.Shape1->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(Families, PictureIsScaledToThreeHundredPixelsWide) {
    QTemporaryDir dir;
    struct Case {
        // Size of the file and size expected in the database. 400x100 shrinks to 300 wide and 100
        // * 300 / 400 = 75 high. 200x900 is already narrow enough and stays as it is: it is not
        // enlarged, and height alone does not cause scaling.
        QSize file, stored;
    } cases[] = {{{400, 100}, {300, 75}}, {{200, 900}, {200, 900}}};
    TFrmTipoComG& w = families();
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString("p%1.png").arg(c.file.width()));
        QImage image(c.file, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path));
        ASSERT_TRUE(ModHotel->tipo_comg->locate("id_tipo_comg", "0001"));
        // No Edit click comes first, so loading a picture must put the browsing family into edit
        // state for the Post below to save it.
        ASSERT_TRUE(w.loadPicture(path));
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        const QImage stored = QImage::fromData(
            shopScalar("select imagen from tipo_comg where id_tipo_comg = '0001'").toByteArray());
        EXPECT_EQ(stored.size(), c.stored);
    }
    w.BtnBorrarImagenClick();
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    // Clearing the picture leaves null in the column, not an image of zero size.
    EXPECT_TRUE(shopScalar("select imagen from tipo_comg where id_tipo_comg = '0001'").isNull());
}

TEST_F(Families, ShopTicksAddAndRemoveOnlyTheirOwnLinks) {
    // Both shops have activo 'N' and are still expected in the list, so that flag does not filter
    // it.
    shopExec("insert into opencart (id, opencarturl, activo) values (1, 'uno.example', 'N'), "
             "(2, 'dos.example', 'N')");
    // Family 0002 is linked to shop 2, the same shop that is ticked and unticked for 0001 below. A
    // delete by shop alone would take this link too, which the last check would catch.
    shopExec(
        "insert into opencart_tipo_comg (id_tipo_comg, id_opencart) values ('0001', '1'), ('0002', '2')");
    TFrmTipoComG& w = families();
    ASSERT_TRUE(ModHotel->tipo_comg->locate("id_tipo_comg", "0001"));
    ASSERT_EQ(w.checktiendas->count(), 2);
    EXPECT_EQ(w.checktiendas->item(0)->text(), "1-uno.example");
    EXPECT_EQ(w.checktiendas->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.checktiendas->item(1)->checkState(), Qt::Unchecked);
    // Each tick writes its link at once; no Post is needed.
    w.checktiendas->item(1)->setCheckState(Qt::Checked);
    w.checktiendas->item(0)->setCheckState(Qt::Unchecked);
    // Joining the ids into one string checks the whole set of links: shop 1 gone and shop 2 added
    // leaves exactly "2".
    EXPECT_EQ(
        shopScalar("select group_concat(id_opencart order by id_opencart) from opencart_tipo_comg where "
                   "id_tipo_comg = '0001'")
            .toString(),
        "2");
    // Ticking again a shop already linked adds nothing; the other family keeps its link.
    w.checktiendas->item(1)->setCheckState(Qt::Unchecked);
    w.checktiendas->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(shopScalar("select count(*) from opencart_tipo_comg where id_tipo_comg = '0001'").toInt(), 1);
    EXPECT_EQ(shopScalar("select count(*) from opencart_tipo_comg where id_tipo_comg = '0002'").toInt(), 1);
}

TEST_F(Families, AssignToProductGivesTheEditedArticleTheFamily) {
    article("00001", "Agua", 1, 10);
    Dataset* a = ModHotel->complementog;
    // The shared article list is reopened on one row and put in edit state, as it is when an
    // article window is open behind this one.
    a->close();
    a->setSql("select * from complementog where id_complementog = '00001'");
    a->open();
    a->edit();
    // This window is not kept in window_, so the fixture's tear-down does not delete it.
    auto* w = new TFrmTipoComG();
    w->cmbasignaproducto->show();
    ASSERT_TRUE(ModHotel->tipo_comg->locate("id_tipo_comg", "0003"));
    w->cmbasignaproductoClick();
    // The family goes into the pending edit only. Saving stays with whoever is editing the
    // article, here the post below.
    EXPECT_EQ(a->text("id_tipo_comg"), "0003");
    a->post();
    EXPECT_EQ(shopScalar("select id_tipo_comg from complementog where id_complementog = '00001'").toString(),
              "0003");
}

class SmallLists : public CatalogueTest {};

TEST_F(SmallLists, ColoursSizesAndManufacturersGetNumberedRows) {
    DialogScript script;
    {
        // Each window lives in its own block and is destroyed before the next one opens.
        TFrmColores w;
        w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
        // The new number is filled in on Insert, before anything is typed. It follows the row
        // already in the table.
        EXPECT_EQ(w.DBEdit1->text(), "02");
        QTest::keyClicks(w.DBEdit2, "Azul");
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_EQ(shopScalar("select nombre from colores where id_color = '02'").toString(), "Azul");
        // Ordered by name: Azul before Rojo.
        w.JvDBNavigator1->BtnClick(DbNavigator::Refresh);
        EXPECT_EQ(ModHotel->Colores->valueAt(0, "nombre").toString(), "Azul");
    }
    {
        TFrmTallas w;
        w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
        QTest::keyClicks(w.DBEdit2, "M");
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_EQ(shopScalar("select nombre from tallas where id_talla = '02'").toString(), "M");
    }
    {
        QTemporaryDir dir;
        QImage image(QSize(40, 30), QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(dir.filePath("logo.png")));
        Tfrmfabricante w;
        // The picture is taken only while the manufacturer is edited or new.
        EXPECT_FALSE(w.loadPicture(dir.filePath("logo.png")));
        w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
        QTest::keyClicks(w.DBEdit2, "Cervezas Este");
        EXPECT_TRUE(w.loadPicture(dir.filePath("logo.png")));
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_EQ(shopScalar("select nombre from fabricante where id = '3'").toString(), "Cervezas Este");
        // Only the name was typed, so the window has to fill friendly by itself.
        EXPECT_EQ(shopScalar("select friendly from fabricante where id = '3'").toString().isEmpty(), false);
        EXPECT_EQ(
            QImage::fromData(shopScalar("select imagen from fabricante where id = '3'").toByteArray()).size(),
            QSize(40, 30));
    }
}

TEST_F(Families, AFamilyNeedsAName) {
    DialogScript script;
    TFrmTipoComG& w = families();
    const int before = shopScalar("select count(*) from tipo_comg").toInt();
    // A name made only of spaces counts as empty.
    for (const char* typed : {"", "   "}) {
        SCOPED_TRACE(typed);
        w.JvDBNavigator1->BtnClick(DbNavigator::Insert);
        QTest::keyClicks(w.DBEdit2, typed);
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_TRUE(script.saw("no puede quedar vacío"));
        // A refused save leaves the record open so that the user can correct it. Cancel then
        // returns to browsing, ready for the next round.
        EXPECT_NE(ModHotel->tipo_comg->state(), Dataset::State::Browse);
        w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    }
    EXPECT_EQ(shopScalar("select count(*) from tipo_comg").toInt(), before);
}
