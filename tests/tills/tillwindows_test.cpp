/*
 * Drives the till windows, the payment methods window and the menu entries that open them, then
 * checks both what the widgets show and which rows and settings end up stored. The tests press
 * navigator buttons and type keys as a user would and read the result back with plain SQL.
 * ModHotel->Cajas is the dataset behind the tills window: moving it with locate chooses the till
 * that the window acts on. Most expectations start from two tills, 1 "Barra" and 2 "Terraza".
 * Modal dialogs do not block, because dialogs_ records them and can run a handler in their place.
 */
#include "core/regconfig.h"
#include "tests/support/gridhelpers.h"
#include "tests/tills/tillfixture.h"
#include "tills/tillsessions.h"
#include "tills/unitadmincajas.h"
#include "tills/unitcajas.h"
#include "tills/unitformaspago.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

using testgrid::press;

// Reads the captions from the model and not from the view, so a column hidden in the grid would be
// listed too.
QStringList headers(QTableView* grid) {
    QStringList out;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        out << grid->model()->headerData(i, Qt::Horizontal).toString();
    return out;
}

} // namespace

class TillWindows : public TillTest {
  protected:
    // The windows go before the base fixture is torn down, while everything it set up still
    // stands.
    void TearDown() override {
        tills.reset();
        // Deleting null does nothing, so a test that never opened this window, or whose window has
        // already freed itself, passes here too.
        delete FrmFormasPago;
        TillTest::TearDown();
    }
    // The fixture keeps ownership and the caller only borrows the pointer. A second call builds
    // the new window before it destroys the old one, and any pointer from the earlier call is then
    // invalid.
    TFrmCajas* cajas() {
        tills = std::make_unique<TFrmCajas>();
        return tills.get();
    }
    void newTill(TFrmCajas* w, const QString& name) {
        press(w->DBNavigator1, DbNavigator::Insert);
        QTest::keyClicks(w->DBEdit2, name);
        press(w->DBNavigator1, DbNavigator::Post);
    }
    std::unique_ptr<TFrmCajas> tills;
};

TEST_F(TillWindows, TheTillsWindowListsTheTillsAndShowsTheOneOnScreen) {
    TFrmCajas* w = cajas();
    EXPECT_EQ(w->windowTitle(), "Puntos de Venta");
    EXPECT_EQ(headers(w->DBGrid1), QStringList({"Id", "Nombre", "Descripcion"}));
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->Label17->text(), "Barra");
    EXPECT_TRUE(w->LabelNuevoId->isHidden());
    EXPECT_TRUE(w->BtnIdioma->isHidden());
    EXPECT_TRUE(w->DBEdit1->isReadOnly());
    for (auto b : {DbNavigator::First, DbNavigator::Last})
        EXPECT_TRUE(w->DBNavigator1->button(b)->isHidden());

    // Selecting a row and calling the double-click slot directly takes the way a user takes from
    // the list to the detail page.
    w->DBGrid1->selectRow(1);
    w->DBGrid1DblClick();
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);
    EXPECT_EQ(w->DBEdit1->text(), "2");
    EXPECT_EQ(w->DBEdit2->text(), "Terraza");
    // The navigator moves the dataset that the fields and the grid share, so the grid row must
    // follow from 1 to 0 even though the detail page is in front.
    press(w->DBNavigator1, DbNavigator::Prior);
    EXPECT_EQ(w->DBEdit2->text(), "Barra");
    EXPECT_EQ(w->DBEdit3->text(), "Junto a la puerta");
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 0);
}

TEST_F(TillWindows, ANewTillGetsTheNextCodeAndItsNameHoldsNoHyphen) {
    // The code shown has at least two digits, while the stored one is a plain number: an empty
    // table gives "01" and 1, nine tills give "10" and 10. The case with nine tills checks that
    // padding stops at two digits.
    const struct {
        int existing;
        const char* shown;
        int stored;
    } cases[] = {{0, "01", 1}, {9, "10", 10}, {2, "03", 3}};
    for (const auto& c : cases) {
        shopExec("delete from cajas");
        for (int i = 1; i <= c.existing; ++i)
            shopExec("insert into cajas (id_caja, nombre) values (?, ?)", {i, QString("Caja %1").arg(i)});
        // The rows above went straight to the table. The dataset is closed so that the window
        // built next works from them.
        ModHotel->Cajas->close();
        TFrmCajas* w = cajas();
        EXPECT_EQ(w->LabelNuevoId->text(), c.shown);
        press(w->DBNavigator1, DbNavigator::Insert);
        EXPECT_EQ(w->DBEdit1->text(), c.shown);
        // Both hyphens are dropped while typing, so "Ba-rra 2-" becomes "Barra 2". The description
        // typed below keeps its hyphen, so the rule belongs to the name alone.
        QTest::keyClicks(w->DBEdit2, "Ba-rra 2-");
        EXPECT_EQ(w->DBEdit2->text(), "Barra 2");
        QTest::keyClicks(w->DBEdit3, "Fondo-sala");
        press(w->DBNavigator1, DbNavigator::Post);
        auto r = row("select id_caja, nombre, descripcion from cajas where nombre = 'Barra 2'");
        EXPECT_EQ(r["id_caja"].toInt(), c.stored) << c.shown;
        EXPECT_EQ(r["descripcion"].toString(), "Fondo-sala");
        // Once posted, the field shows the stored number without padding: "01" turns into "1".
        EXPECT_EQ(w->DBEdit1->text(), QString::number(c.stored));
        EXPECT_EQ(w->LabelNuevoId->text(), TFrmCajas::nextTillCode());
    }
}

TEST_F(TillWindows, ATillAddedMeanwhileElsewhereMovesTheNewOneToTheNextCode) {
    TFrmCajas* w = cajas();
    press(w->DBNavigator1, DbNavigator::Insert);
    ASSERT_EQ(w->DBEdit1->text(), "03");
    QTest::keyClicks(w->DBEdit2, "Salon");
    shopExec("insert into cajas (id_caja, nombre) values (3, 'Otra')"); // another workstation
    press(w->DBNavigator1, DbNavigator::Post);
    // The code is settled when the row is posted, not when Insert is pressed. 3 was shown, but it
    // is taken by then, so the row gets 4 and the other till stays untouched.
    EXPECT_EQ(row("select id_caja from cajas where nombre = 'Salon'")["id_caja"].toInt(), 4);
    EXPECT_EQ(row("select nombre from cajas where id_caja = 3")["nombre"].toString(), "Otra");
}

TEST_F(TillWindows, ATillWithSessionsOrMovementsCannotBeDeletedAndOneWithoutGoesAtOnce) {
    // Till 1 gets a session and till 3 only a movement, so each of the two reasons for refusing is
    // tried without the other.
    addSession(1, 1, "N");
    shopExec("insert into cajas (id_caja, nombre) values (3, 'Vieja')");
    shopExec("insert into pagoscobros (id_pagoscobros, id_caja, tipo, importe, id_modo_pago) values (1, 3, "
             "'E', 5, '1')");
    TFrmCajas* w = cajas();
    for (int till : {1, 3}) {
        ASSERT_TRUE(ModHotel->Cajas->locate("id_caja", till));
        // Cleared on each round, or the message for till 1 would also satisfy the check for till
        // 3.
        dialogs_->seen.clear();
        press(w->DBNavigator1, DbNavigator::Delete);
        EXPECT_TRUE(dialogs_->saw("No es posible borrar el punto de venta")) << till;
        EXPECT_EQ(shopScalar("select count(*) from cajas where id_caja = ?", {till}).toInt(), 1) << till;
    }
    ASSERT_TRUE(ModHotel->Cajas->locate("id_caja", 2));
    dialogs_->seen.clear();
    press(w->DBNavigator1, DbNavigator::Delete);
    EXPECT_TRUE(dialogs_->seen.isEmpty()); // no question
    EXPECT_EQ(shopScalar("select count(*) from cajas where id_caja = 2").toInt(), 0);
    // The next code follows the highest one left, which is 3. The gap at 2 is not filled.
    EXPECT_EQ(w->LabelNuevoId->text(), "04");
}

TEST_F(TillWindows, LinkingTheWorkstationStoresTheTillOnScreenAndTheMainWindowFollows) {
    padre->idcaja = "1";
    TFrmCajas* w = cajas();
    ASSERT_TRUE(ModHotel->Cajas->locate("id_caja", 2));
    w->AdvGlowButton2Click();
    EXPECT_EQ(RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", ""), "Terraza");
    EXPECT_EQ(w->Label17->text(), "Terraza");
    EXPECT_EQ(padre->lblvek->text(), "Terraza");
    EXPECT_EQ(padre->idcaja, "2");

    // A name not saved yet, or none at all, is stored as it is.
    for (const QString& name : {QString("Nueva"), QString()}) {
        // The text is set without posting, so no row of the table has this name. The button stores
        // what the field shows, not what the dataset holds.
        w->DBEdit2->setText(name);
        w->AdvGlowButton2Click();
        // The default "x" tells an empty name that was stored from a setting that is absent.
        EXPECT_EQ(RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", "x"), name);
        EXPECT_EQ(w->Label17->text(), name);
        // No till has this name, so the main window keeps the last code that it found.
        EXPECT_EQ(padre->idcaja, "2");
    }
}

TEST_F(TillWindows, ThePaymentMethodsWindowKeepsOneDefaultAndItsChecks) {
    shopExec("update modo_pago set defecto = 'Y', activo = 'Y'");
    shopExec(
        "insert into modo_pago (id_modo_pago, modo_pago, activo, defecto) values ('2', 'Tarjeta', 'N', 'N')");
    // A bare new, because the window deletes itself on close. A smart pointer would free it a
    // second time.
    auto* w = new TFrmFormasPago();
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w->windowTitle(), "Formas de Pago");
    EXPECT_EQ(headers(w->DBGrid1), QStringList({"Id", "Nombre", "Activa", "Predeterminada"}));
    EXPECT_TRUE(w->Button1->isHidden());
    EXPECT_TRUE(w->DBCheckBox1->isChecked());
    EXPECT_TRUE(w->DBCheckBox2->isChecked());

    w->DBGrid1->selectRow(1);
    w->DBGrid1DblClick();
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);
    EXPECT_EQ(w->DBEdit2->text(), "Tarjeta");
    EXPECT_FALSE(w->DBCheckBox1->isChecked());
    w->DBCheckBox1->click();
    w->DBCheckBox2->click();
    press(w->JvDBNavigator1, DbNavigator::Post);
    // Each entry is code, active, default. Making method 2 the default took the mark from method
    // 1, "1YY" to "1YN", and left it active.
    EXPECT_EQ(shopScalar("select group_concat(concat(id_modo_pago, activo, defecto) order by id_modo_pago) "
                         "from modo_pago")
                  .toString(),
              "1YN,2YY");
    EXPECT_TRUE(w->DBCheckBox2->isChecked());

    // A new method: the next number, unticked boxes stored as "N".
    press(w->JvDBNavigator1, DbNavigator::Insert);
    EXPECT_EQ(w->DBEdit1->text(), "3");
    QTest::keyClicks(w->DBEdit2, "Bizum");
    // Ticking and unticking leaves the box clear after it has been touched, which must be stored
    // as "N".
    w->DBCheckBox1->click();
    w->DBCheckBox1->click();
    press(w->JvDBNavigator1, DbNavigator::Post);
    EXPECT_EQ(
        row("select modo_pago, activo, defecto from modo_pago where id_modo_pago = '3'")["activo"].toString(),
        "N");
    w->close(); // frees itself
    // The deletion on close is only posted. No event loop runs here, so it is carried out by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FrmFormasPago, nullptr);
}

TEST_F(TillWindows, TheMenuOpensTheTillWindowsAndTheSalesButtonOpensTheTillUntilItIsOpen) {
    shopExec("insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Central')");
    RegConfig::current().WriteString("CONFIGURACION", "NombreAlmacen", "Central");
    // The warehouse was added with plain SQL, so the dataset is read again to find it.
    ModHotel->Almacen->refresh();
    ModHotel->Cajas->refresh();
    padre->idcaja = "1";

    padre->Cmb_CajasClick();
    ASSERT_TRUE(FrmCajas);
    EXPECT_TRUE(FrmCajas->isVisible());
    // This window was made by the menu and not by cajas(), so the fixture's unique_ptr does not
    // hold it and the test frees it.
    delete FrmCajas;
    padre->Cmb_FormasdePagoClick();
    ASSERT_TRUE(FrmFormasPago);
    EXPECT_TRUE(FrmFormasPago->isVisible());
    padre->Cmb_admincajasClick();
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].dialogName, "FrmAdminCajas");

    // The till is closed: the sales button leads to its opening, where it is opened.
    dialogs_->seen.clear();
    // The handler is set before the click because the click returns only after the dialog has
    // ended. It opens the till from inside the dialog, which the session check below relies on.
    dialogs_->modal([](QDialog* d) {
        auto* admin = qobject_cast<TFrmAdminCajas*>(d);
        EXPECT_TRUE(admin);
        if (admin) admin->BtnAbrirCajaClick();
        return QDialog::Accepted;
    });
    padre->Cmb_PantallaVentasClick();
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].dialogName, "FrmAdminCajas");
    ASSERT_TRUE(tillHasOpenSession("1"));

    // Open: the sales screen comes instead, after its employee chooser.
    dialogs_->seen.clear();
    padre->Cmb_PantallaVentasClick();
    ASSERT_EQ(dialogs_->seen.size(), 2);
    EXPECT_EQ(dialogs_->seen[0].dialogName, "FrmCamVentPend");
    // Either the sales screen itself or a message that begins with its title counts as having got
    // past the chooser.
    EXPECT_TRUE(dialogs_->seen[1].dialogName == "FrmVentas" ||
                dialogs_->seen[1].text.startsWith("TERMINAL DE VENTAS"));
}
