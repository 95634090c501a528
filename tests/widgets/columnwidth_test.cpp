/*
 * Checks against a real server table that a text stops at its column's width in a linked line
 * edit, a memo and a grid cell, and that the error for a refused statement explains itself. The
 * fixture leaves one known row in the table and opens a dataset over it. Tests put text into a
 * widget, post the dataset, then read the row back with a separate query.
 */
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"
#include "widgets/columnwidth.h"
#include "widgets/masterwindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

// A field bound to a column holds at most the column's width (tipo_doc.tipo_doc is
// VARCHAR(10)), counted as the server counts it: a two-half character is one.
class ColumnWidth : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec("delete from tipo_doc");
        shopExec("insert into tipo_doc (id_tipo_doc, tipo_doc) values ('D', 'DNI')");
        types = std::make_unique<Dataset>("tipos", TModHotel::connectionName);
        types->setSql("select * from tipo_doc order by id_tipo_doc");
        types->open();
    }
    // Counts code points, so a face outside the basic plane is 1 here although QString::size()
    // gives 2.
    static int characters(const QString& text) { return int(text.toUcs4().size()); }
    std::unique_ptr<Dataset> types;
};

// In the third case "DNI" takes 3 of the 10 places, so 7 faces fit: 10 characters but 17 QString
// units.
TEST_F(ColumnWidth, TypingAndPastingStopAtTheWidthOfTheFieldsColumnBetweenWholeCharacters) {
    EXPECT_EQ(types->fieldWidth("tipo_doc"), 10);
    EXPECT_EQ(types->fieldWidth("id_tipo_doc"), 1);
    EXPECT_EQ(types->fieldWidth("no_such_field"), 0);

    QLineEdit edit;
    new FieldLink(types.get(), "tipo_doc", &edit);
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const struct Case {
        QString shown, typed, pasted, held;
    } cases[] = {
        {"", "Pasaporte europeo", "", "Pasaporte "},               // typing stops at ten
        {"", "", "Documento de identidad", "Documento "},          // a paste keeps what fits
        {"DNI", "", smile.repeated(9), "DNI" + smile.repeated(7)}, // seven whole faces, not half of an eighth
        {"", "ab", QString(12, 'x'), "abxxxxxxxx"},
    };
    for (const Case& c : cases) {
        // Drops the edit left by the previous case. The last case is not cancelled, so its text is
        // what tryPost() saves after the loop.
        types->cancel();
        types->first();
        types->edit();
        types->setValue("tipo_doc", c.shown);
        edit.setFocus();
        // Puts the cursor after the shown text without selecting it, so typing adds to it instead
        // of replacing it.
        edit.end(false);
        QTest::keyClicks(&edit, c.typed);
        if (!c.pasted.isEmpty()) edit.insert(c.pasted);
        EXPECT_EQ(edit.text(), c.held) << c.typed.toStdString() << c.pasted.toStdString();
        EXPECT_EQ(types->text("tipo_doc"), c.held);
        EXPECT_LE(characters(edit.text()), 10);
        EXPECT_FALSE(edit.text().back().isHighSurrogate());
    }
    // What the field holds is saved as it shows.
    EXPECT_TRUE(types->tryPost());
    EXPECT_EQ(shopScalar("select tipo_doc from tipo_doc where id_tipo_doc = 'D'").toString(), "abxxxxxxxx");
}

TEST_F(ColumnWidth, ANoteAndAGridCellStopAtTheirColumnsWidthToo) {
    QPlainTextEdit memo;
    limitToColumn(&memo, types.get(), "tipo_doc");
    memo.insertPlainText("Tarjeta de residencia");
    EXPECT_EQ(memo.toPlainText(), "Tarjeta de");
    // The memo already holds ten characters, so even one more must leave it unchanged.
    memo.insertPlainText("!");
    EXPECT_EQ(memo.toPlainText(), "Tarjeta de");

    QTableView grid;
    setupGrid(&grid, types.get(), {"id_tipo_doc", "tipo_doc"}, {"Id", "Tipo"});
    auto* model = qobject_cast<DatasetModel*>(grid.model());
    ASSERT_TRUE(model);
    model->setEditable(true);
    const QModelIndex cell = model->index(0, 1);
    // The delegate is asked directly, as the view would do on editing. The pointer is declared
    // after the grid, so the editor goes before its parent viewport.
    std::unique_ptr<QWidget> editor(grid.itemDelegate()->createEditor(grid.viewport(), {}, cell));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_TRUE(line);
    QTest::keyClicks(line, "Permiso de conducir");
    EXPECT_EQ(line->text(), "Permiso de");
    grid.itemDelegate()->setModelData(line, model, cell);
    EXPECT_TRUE(types->tryPost());
    EXPECT_EQ(shopScalar("select tipo_doc from tipo_doc where id_tipo_doc = 'D'").toString(), "Permiso de");
}

TEST_F(ColumnWidth, AStatementRefusedForATooLongTextSaysSoInASentenceBeforeTheServersWords) {
    try {
        // Goes past the widgets with 11 characters for 10 places, so the server itself has to
        // refuse.
        db::run(shop(), "update tipo_doc set tipo_doc = ? where id_tipo_doc = 'D'", {QString(11, 'x')});
        FAIL() << "the server took a text longer than its column";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("El texto de \"tipo_doc\" es más largo de lo que admite el campo"))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Data too long")) << e.message().toStdString();
        // MySQL's own error number must survive the added sentence, so callers can still tell
        // errors apart.
        EXPECT_EQ(e.code(), 1406);
    }
}
