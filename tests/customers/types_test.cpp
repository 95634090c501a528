/*
 * Checks the windows for customer types and document types by working their grid, rate list and
 * navigator, then comparing what the grid shows with what SQL reads from the tables. The fixture
 * adds two rates and two customer types and refreshes the shared dataset, so the customer type
 * tests know which type stands in which row. A choice stays in the dataset until Post is pressed
 * on the navigator. TearDown() deletes the windows before the base class finishes.
 */
#include "customers/unittipocliente.h"
#include "customers/unittipodoc.h"
#include "tests/support/gridhelpers.h"
#include "tests/tills/tillfixture.h"
#include "widgets/dbnavigator.h"

#include <QHeaderView>
#include <QTest>
#include <QToolButton>

namespace {

using testgrid::press;

QStringList headers(QTableView* grid) {
    QStringList out;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        out << grid->model()->headerData(i, Qt::Horizontal).toString();
    return out;
}

QString cell(QTableView* grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}

} // namespace

class CustomerTypes : public TillTest {
  protected:
    void SetUp() override {
        TillTest::SetUp();
        shopExec("insert into tarifa (id_tarifa, nombre) values ('1', 'Mayorista'), ('2', 'Socios')");
        // Beside the seed's "General" (01).
        shopExec("insert into tipo_cliente (id_tipo_cliente, tipo_cliente, id_tarifa) values "
                 "('02', 'Particular', null), ('03', 'Empresa', '1')");
        // The new types went in by SQL, so the dataset must read them before a window shows them.
        // Grid rows 0 to 2 are then General, Particular and Empresa.
        ModHotel->Tipo_cliente->refresh();
    }
    void TearDown() override {
        delete FrmTipoCliente;
        delete FrmTipoDoc;
        TillTest::TearDown();
    }
};

TEST_F(CustomerTypes, TheGridShowsEachTypeWithTheNameOfItsRate) {
    auto* w = new TFrmTipoCliente();
    EXPECT_EQ(w->windowTitle(), "Tipos de Cliente");
    EXPECT_EQ(headers(w->DBGrid1), QStringList({"Id", "Tipo", "Tarifa"}));
    ASSERT_EQ(w->DBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(cell(w->DBGrid1, 1, 1), "Particular");
    // A type without a rate must still be listed, with an empty cell; a join that needs a match
    // would lose the row.
    EXPECT_EQ(cell(w->DBGrid1, 1, 2), "");
    EXPECT_EQ(cell(w->DBGrid1, 2, 2), "Mayorista");
    // The rates are offered by name after an empty entry for none.
    ASSERT_EQ(w->DBLookupComboBox1->count(), 3);
    EXPECT_EQ(w->DBLookupComboBox1->itemText(1), "Mayorista");
    EXPECT_EQ(w->DBLookupComboBox1->itemText(2), "Socios");
}

TEST_F(CustomerTypes, ARateChosenIsStoredByItsKeyAndUnlinkingLeavesNone) {
    auto* w = new TFrmTipoCliente();
    w->DBGrid1->selectRow(1);
    w->DBGrid1DblClick();
    EXPECT_EQ(w->DBEdit2->text(), "Particular");
    EXPECT_EQ(w->DBLookupComboBox1->currentText(), "");
    w->DBLookupComboBox1->setCurrentIndex(2);
    // In Qt, setCurrentIndex() does not send activated(), which is kept for a choice made by the
    // user, so the test sends it. Entry 0 is the empty one, so index 2 is Socios, whose key is
    // '2'.
    emit w->DBLookupComboBox1->activated(2);
    press(w->JvDBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select id_tarifa from tipo_cliente where id_tipo_cliente = '02'").toString(), "2");
    EXPECT_EQ(cell(w->DBGrid1, 1, 2), "Socios");

    w->DBGrid1->selectRow(2);
    EXPECT_EQ(w->DBLookupComboBox1->currentText(), "Mayorista");
    // Takes the rate off the current type. After Post the column must hold null, not an empty
    // text.
    w->AdvGlowButton1Click();
    EXPECT_EQ(w->DBLookupComboBox1->currentText(), "");
    press(w->JvDBNavigator1, DbNavigator::Post);
    EXPECT_TRUE(shopScalar("select id_tarifa from tipo_cliente where id_tipo_cliente = '03'").isNull());
    EXPECT_EQ(cell(w->DBGrid1, 2, 2), "");
}

TEST_F(CustomerTypes, DocumentTypesAreTypedIntoTheGridAndSavedByTheNavigator) {
    auto* w = new TFrmTipoDoc();
    EXPECT_EQ(w->windowTitle(), "Tipos de Documento");
    EXPECT_EQ(headers(w->DBGrid1), QStringList({"Id", "Tipo Documento"}));
    const int before = w->DBGrid1->model()->rowCount();
    press(w->JvDBNavigator1, DbNavigator::Insert);
    // The position of the new row is asked of the dataset, so the test does not depend on where
    // the row is inserted.
    const int row = ModHotel->tipo_doc->recNo();
    QAbstractItemModel* m = w->DBGrid1->model();
    EXPECT_TRUE(m->flags(m->index(row, 1)) & Qt::ItemIsEditable);
    // Typing into a cell changes the pending row of the dataset, which reaches the table with the
    // Post below.
    ASSERT_TRUE(m->setData(m->index(row, 0), "X"));
    ASSERT_TRUE(m->setData(m->index(row, 1), "Carnet"));
    press(w->JvDBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select tipo_doc from tipo_doc where id_tipo_doc = 'X'").toString(), "Carnet");
    EXPECT_EQ(m->rowCount(), before + 1);
}
