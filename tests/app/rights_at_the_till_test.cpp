/*
 * Works the employees window and the sales screen by clicks, keys and touches, and checks that a
 * right left unticked in the first is refused in the second. One fixture helper makes the employee
 * and returns its id, another opens a sale under that id, and small helpers touch a cell or press
 * a key. Outcomes are read from the record of dialogs, the sale's rows in the shop database and
 * the widgets' state. The dialog record is cleared before an act and the screen dropped after it,
 * so that a round judges its own results.
 */
#include "admin/unitcamareros.h"
#include "core/staffrights.h"
#include "db/schemainstaller.h"
#include "sales/unitteclado.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/gridhelpers.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <map>

// The owner makes an employee in the employees window and leaves some boxes as they
// come; at the till that employee may then do nothing those boxes stand for, through
// any of the ways the sales screen offers it.
class RightsAtTheTill : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        // The drawer asks for a code first, so that the F3 key shows whether it acted.
        settings().WriteString("CONFIGURACION", "IDCamareroCajon", "S");
    }

    // A new row in the employees window, its name typed, every box ticked but those
    // left alone, saved with the navigator: what an owner does.
    int employeeMade(const QString& name, const QStringList& leftAlone) {
        // The window lives in this function alone, so it is gone before the till opens and the
        // till reads what was saved, not what is still being edited.
        TFrmCamareros w;
        testgrid::press(w.DBNavigator1, DbNavigator::Insert);
        QTest::keyClicks(w.DBEdit2, name);
        // A click toggles, so this relies on a new row coming up with its boxes unticked. The
        // boxes in leftAlone are not touched at all, which leaves them with what the window itself
        // puts there.
        for (const staffrights::Right& r : staffrights::rights())
            if (!leftAlone.contains(r.column)) w.privilegeBox(r.column)->click();
        testgrid::press(w.DBNavigator1, DbNavigator::Post);
        // The row is found again by its name, so each call needs a name no other employee has.
        // When nothing was saved the result is 0, which callers can tell from a real id.
        return shopScalar("select id_camarero from camareros where nombre = ?", {name}).toInt();
    }

    TFrmVentas& saleAs(int id, int lineCount) {
        // The hook is set before the screen opens, since it answers the question of who is
        // selling. It belongs to the class and outlives this call, hence the copy of id in the
        // capture.
        TFrmVentas::windows.chooseEmployee = [id](TFrmVentas& w) { w.sale.setCamarero(id, "x"); };
        TFrmVentas& w = open();
        for (const char* article : {"00001", "00002"}) {
            // Adds articles until the sale has lineCount lines: with 1 the loop stops before
            // "00002", with 2 both are added. Two is the most it can reach, which is why callers
            // check the count afterwards.
            if (w.QLineas->recordCount() == lineCount) break;
            w.PonerLineas(article, 0);
        }
        // The first line is made current, so that a touch or the Delete key acts on a known line
        // whichever article was added last.
        w.QLineas->first();
        QCoreApplication::processEvents();
        return w;
    }

    // A finger on a cell of the current line.
    static void touchCell(TFrmVentas& w, int column) {
        // The record number is used directly as the grid row, so the touch lands on the current
        // line and not on a fixed one.
        const QModelIndex cell = w.DBGrid1->model()->index(w.QLineas->recNo(), column);
        const QRect rect = w.DBGrid1->visualRect(cell);
        // A hidden or missing column has an empty rectangle, and a click at its centre would prove
        // nothing. The assertion leaves this helper only; the calling test is marked failed but
        // runs on.
        ASSERT_FALSE(rect.isEmpty()) << column;
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Keys go to the bar code field, where a cashier's typing goes, so the shortcut has to work
    // from there.
    static void key(TFrmVentas& w, int k) { QTest::keyClick(w.EditBarras, Qt::Key(k)); }
};

TEST_F(RightsAtTheTill, TheWindowStoresEveryBoxItShowsTickedOrNot) {
    // Three rights are left alone and the rest ticked, so one saved row shows both outcomes. A box
    // that stored nothing when left alone would read back as an empty string and not as "N".
    const int id = employeeMade("Nuevo", {"invitacion", "borrarlinea", "finalizarventas"});
    for (const staffrights::Right& r : staffrights::rights()) {
        const bool ticked = QString(r.column) != "invitacion" && QString(r.column) != "borrarlinea" &&
                            QString(r.column) != "finalizarventas";
        // A column name cannot be a bound value, so it is put into the statement's text; it comes
        // from the program's own list of rights. The id is bound as usual.
        EXPECT_EQ(shopScalar(QString("select %1 from camareros where id_camarero = ?").arg(r.column), {id})
                      .toString(),
                  ticked ? QString(r.granted) : QString("N"))
            << r.column;
    }
}

namespace {

// What a way in does when it is let through.
enum class Effect {
    AsksToCancel,
    DeletesTheLine,
    OpensTheDiscountPanel,
    OpensTheKeypad,
    // The widest of the effects: it counts as seen when some dialog came up whose text does not
    // contain "privilegios". A refusal in the alert therefore does not pass for it, and neither
    // does silence.
    GoesOn,
    RemovesTheTaxes,
    OffersTheWarehouses
};

} // namespace

// Runs the cases of the table twice each, with an employee lacking just the one right and with one
// who has them all. The second round guards the first: a button that did nothing would otherwise
// look like a correct refusal.
TEST_F(RightsAtTheTill, EachRightLeftUntickedIsRefusedThroughEveryWayIn) {
    using Act = std::function<void(TFrmVentas&)>;
    struct Case {
        const char* right;
        const char* way;
        // How many lines the sale has before the act. It matters for deletion: with 2 lines the
        // delete mark removes one, with 1 the same touch leads to the question about cancelling
        // the whole sale.
        int lines;
        Act act;
        Effect effect;
        bool saysNo; // the refusal is said in the alert
    };
    // The last line's delete mark stands under two rights, "borrarlinea" and "cancelartiquet",
    // because removing the only line amounts to cancelling the sale. Each entry withholds one of
    // them and grants the other, so either one missing must be enough to stop it.
    const Case cases[] = {
        {"invitacion", "the discount cell", 2, [](TFrmVentas& w) { touchCell(w, 5); },
         Effect::OpensTheDiscountPanel, false},
        {"invitacion", "the button + Descuento", 2, [](TFrmVentas& w) { w.AdvGlowButton18->click(); },
         Effect::OpensTheDiscountPanel, false},
        {"invitacion", "the button Aplicar Descuento", 2,
         [](TFrmVentas& w) { w.cmb_descuentototal->click(); }, Effect::OpensTheDiscountPanel, false},
        {"preciomanual", "the price cell", 2, [](TFrmVentas& w) { touchCell(w, 4); }, Effect::OpensTheKeypad,
         false},
        {"borrarlinea", "the button Eliminar", 2, [](TFrmVentas& w) { w.BtnBorrarlinea->click(); },
         Effect::DeletesTheLine, true},
        {"borrarlinea", "the Delete key", 2, [](TFrmVentas& w) { key(w, Qt::Key_Delete); },
         Effect::DeletesTheLine, true},
        {"borrarlinea", "the line's delete mark", 2, [](TFrmVentas& w) { touchCell(w, 0); },
         Effect::DeletesTheLine, true},
        {"borrarlinea", "the last line's delete mark", 1, [](TFrmVentas& w) { touchCell(w, 0); },
         Effect::AsksToCancel, true},
        {"cancelartiquet", "the button Cancelar Venta", 2, [](TFrmVentas& w) { w.cmbcancelarventa->click(); },
         Effect::AsksToCancel, false},
        {"cancelartiquet", "the F9 key", 2, [](TFrmVentas& w) { key(w, Qt::Key_F9); }, Effect::AsksToCancel,
         false},
        {"cancelartiquet", "the last line's delete mark", 1, [](TFrmVentas& w) { touchCell(w, 0); },
         Effect::AsksToCancel, true},
        {"cancelartiquet", "the last line's Delete key", 1, [](TFrmVentas& w) { key(w, Qt::Key_Delete); },
         Effect::AsksToCancel, true},
        // The buttons below are hidden from who lacks the right; their actions refuse too.
        {"finalizarventas", "the button Finalizar Venta", 2, [](TFrmVentas& w) { w.BitBtn1->click(); },
         Effect::GoesOn, true},
        {"finrotura", "the button Finalizar como Rotura", 2, [](TFrmVentas& w) { w.cmbrotura->click(); },
         Effect::GoesOn, true},
        {"fininvitacion", "the button Finalizar como Invitación", 2,
         [](TFrmVentas& w) { w.cmbinvitacion->click(); }, Effect::GoesOn, true},
        {"finautoconsumo", "the button Finalizar como Auto Consumo", 2,
         [](TFrmVentas& w) { w.cmbautoconsumo->click(); }, Effect::GoesOn, true},
        {"finotros", "the button Finalizar como Otros Conceptos", 2,
         [](TFrmVentas& w) { w.cmbotros->click(); }, Effect::GoesOn, true},
        {"abrircajon", "the button Abrir Caja de Dinero", 2, [](TFrmVentas& w) { w.BitBtnCajon->click(); },
         Effect::GoesOn, true},
        {"finalizarventas", "the F1 key", 2, [](TFrmVentas& w) { key(w, Qt::Key_F1); }, Effect::GoesOn,
         false},
        {"finalizarventas", "the F2 key", 2, [](TFrmVentas& w) { key(w, Qt::Key_F2); }, Effect::GoesOn,
         false},
        {"abrircajon", "the F3 key", 2, [](TFrmVentas& w) { key(w, Qt::Key_F3); }, Effect::GoesOn, false},
        {"finotros", "the F12 key", 2, [](TFrmVentas& w) { key(w, Qt::Key_F12); }, Effect::GoesOn, false},
        {"eliminarimpuestos", "the button Eliminar Impuestos", 2,
         [](TFrmVentas& w) { w.AdvGlowButton29->click(); }, Effect::RemovesTheTaxes, false},
        {"cambiartarifa", "the button Cambiar Tarifa", 2,
         [](TFrmVentas& w) { w.findChild<QPushButton*>("BitBtnCambTarifa")->click(); }, Effect::GoesOn,
         false},
        {"configurarventas", "the warehouse label", 2, [](TFrmVentas& w) { w.Label19Click(); },
         Effect::OffersTheWarehouses, true},
    };
    // Tells whether the effect took place, from the dialogs, the database or the widgets. It must
    // be asked after the act and before the screen is dropped, since two of the effects are read
    // from the window.
    auto happened = [this](Effect e, TFrmVentas& w, qlonglong venta, int before) {
        switch (e) {
        case Effect::AsksToCancel:
            return dialogs_->saw("¿Cancelar Venta?");
        case Effect::DeletesTheLine:
            // Compared with the count before the act, so a case of 2 lines counts as deleted when
            // 1 is left.
            return int(lines(venta).size()) < before;
        case Effect::OpensTheDiscountPanel:
            return w.panelAbierto();
        case Effect::OpensTheKeypad:
            for (const DialogScript::Seen& s : dialogs_->seen)
                if (s.dialogName == "FrmTeclado") return true;
            return false;
        case Effect::GoesOn:
            // The tender, the code prompt, the rate window or the closing's question came up.
            for (const DialogScript::Seen& s : dialogs_->seen)
                if (!s.text.contains("privilegios")) return true;
            return false;
        case Effect::RemovesTheTaxes:
            return shopScalar("select max(avgiva) from ventadir_comg where id_venta = ?", {venta})
                       .toDouble() == 0;
        case Effect::OffersTheWarehouses:
            // isHidden looks at the panel's own flag, whereas isVisible would also depend on
            // whether its parents are on the screen.
            return !w.pselectalmacen->isHidden();
        }
        return false;
    };
    int n = 0;
    for (const Case& c : cases) {
        // Once with the box left alone, once ticked: the way in is real and only the right stops it.
        for (const bool ticked : {false, true}) {
            // The counter gives each round its own name: the first case makes "Empleado 1" without
            // the right and "Empleado 2" with it. Repeated names would make the lookup by name
            // ambiguous.
            const int id =
                employeeMade(QString("Empleado %1").arg(++n), ticked ? QStringList() : QStringList{c.right});
            const std::string what =
                std::string(c.right) + " by " + c.way + (ticked ? ", ticked" : ", unticked");
            ASSERT_GT(id, 0) << what;
            TFrmVentas& w = saleAs(id, c.lines);
            const qlonglong venta = saleId();
            ASSERT_EQ(int(lines(venta).size()), c.lines) << what;
            // Opening the screen and adding lines may have left dialogs in the record; they must
            // not count as the effect of the act.
            dialogs_->seen.clear();
            // The cancel question, when it comes, is answered "No".
            if (ticked && c.effect == Effect::AsksToCancel) dialogs_->button(QMessageBox::No);
            c.act(w);
            QCoreApplication::processEvents();
            // One comparison covers both rounds: the effect has to be there when ticked and absent
            // when unticked.
            EXPECT_EQ(happened(c.effect, w, venta, c.lines), ticked)
                << what << "\n"
                << dialogs_->texts().join("|").toStdString();
            if (!ticked) {
                // Beyond the missing effect, a refusal must leave the sale as it was: the same
                // lines, still open, no question asked and no discount on a line.
                EXPECT_EQ(int(lines(venta).size()), c.lines) << what;
                EXPECT_EQ(saleField(venta, "cerrada"), "M") << what;
                EXPECT_FALSE(dialogs_->saw("¿Cancelar Venta?")) << what;
                EXPECT_DOUBLE_EQ(
                    shopScalar("select coalesce(max(descuento), 0) from ventadir_comg where id_venta = ?",
                               {venta})
                        .toDouble(),
                    0)
                    << what;
                // Compared for equality, so a way in marked as silent fails the test if it does
                // show the message.
                EXPECT_EQ(dialogs_->saw("No dispone de sufientes privilegios para realizar esta accion"),
                          c.saysNo)
                    << what;
            }
            // An answer still waiting here would mean that the question it was meant for never
            // came, and it would be handed to a dialog of a later round.
            EXPECT_EQ(dialogs_->pending(), 0) << what;
            // The reference w is not used past this point; the next round opens its own screen
            // under another employee.
            screen.reset();
        }
    }
}

TEST_F(RightsAtTheTill, TheUpdateKeepsEveryRightAsTheWindowShowedIt) {
    // Rows as older installations left them: boxes never touched, letters of another right,
    // a lower-case letter, a right denied and one given.
    shopExec("insert into camareros (id_camarero, nombre, activo, abrircajon, cancelartiquet, borrarlinea, "
             "invitacion, finrotura, modtraspreticket, preciomanual) values "
             "(21, 'Antigua', 'S', 'S', NULL, 'Y', 'y', 'S', '', 'Y'), "
             "(22, 'Otra', 'S', 'Y', 'Y', 'S', 'N', NULL, 'S', 'N')");
    // What the boxes showed before the update, by employee and column. It is taken first because
    // the update rewrites the very letters it was read from.
    std::map<int, std::map<QString, bool>> shown;
    {
        TFrmCamareros w;
        for (int id : {21, 22}) {
            // The boxes follow the current row of the employees table, so moving that table is
            // enough to read the next employee.
            ASSERT_TRUE(ModHotel->Camareros->locate("id_camarero", id));
            for (const staffrights::Right& r : staffrights::rights())
                shown[id][r.column] = w.privilegeBox(r.column)->isChecked();
        }
    }
    ASSERT_TRUE(shown[22]["abrircajon"]);
    ASSERT_FALSE(shown[21]["abrircajon"]) << "an \"S\" on a right stored as \"Y\" shows unticked";

    const QString migration = "029a-rights-as-the-staff-window-shows-them.sql";
    // The second run works on rows already rewritten and must still agree with what was shown at
    // the start, so the update may be applied twice without turning a right round.
    for (int run = 1; run <= 2; ++run) {
        // Taking the script's name out of the list of applied ones makes the next call apply it
        // again. The assertion on the result makes sure it really ran, as unchanged rows could
        // otherwise pass by chance.
        shopExec("delete from schema_migrations where name = ?", {migration});
        const auto result = schema::ensureDatabases(TestServer::settings(), shopName_, commonName_, false);
        ASSERT_TRUE(result.migrationsApplied.contains("shop/" + migration)) << run;
        for (int id : {21, 22})
            for (const staffrights::Right& r : staffrights::rights())
                EXPECT_EQ(
                    shopScalar(QString("select %1 from camareros where id_camarero = ?").arg(r.column), {id})
                        .toString(),
                    staffrights::stored(r, shown[id][r.column]))
                    << "run " << run << ", employee " << id << ", " << r.column;
    }

    // At the till the employee may do what the boxes showed: "Antigua" may not cancel.
    TFrmVentas& w = saleAs(21, 2);
    dialogs_->seen.clear();
    key(w, Qt::Key_F9);
    EXPECT_FALSE(dialogs_->saw("¿Cancelar Venta?"));
    EXPECT_EQ(saleField(saleId(), "cerrada"), "M");
}

TEST_F(RightsAtTheTill, TheDrawerOpensOnlyForAnEmployeeWhoseCodeCarriesTheRight) {
    for (const bool ticked : {false, true}) {
        // The employee at the screen may open it; the one who types the code decides.
        const QString name = ticked ? "Con cajon" : "Sin cajon";
        // The two codes differ because the employee of the first round is still in the table
        // during the second, and a code has to lead to one person.
        const QString code = ticked ? "4242" : "2424";
        {
            TFrmCamareros w;
            testgrid::press(w.DBNavigator1, DbNavigator::Insert);
            QTest::keyClicks(w.DBEdit2, name);
            QTest::keyClicks(w.DBEdit3, code);
            for (const staffrights::Right& r : staffrights::rights())
                if (ticked || QString(r.column) != "abrircajon") w.privilegeBox(r.column)->click();
            testgrid::press(w.DBNavigator1, DbNavigator::Post);
        }
        TFrmVentas& w = saleAs(3, 1);
        dialogs_->seen.clear();
        // Plays the person at the keypad: the code goes into its field, the enter action is
        // called, and the pad's own result is handed back. Any other dialog is rejected, so an
        // unexpected one cannot pass for the prompt.
        dialogs_->modal([code](QDialog* d) {
            auto* pad = qobject_cast<TFrmTeclado*>(d);
            if (!pad) return int(QDialog::Rejected);
            pad->Edit1->setText(code);
            pad->SpeedButtonEntrarClick();
            return pad->result();
        });
        key(w, Qt::Key_F3);
        // In both rounds the screen takes over the name of whoever typed the code. A refusal is
        // thus due to the missing right and not to an unknown code.
        EXPECT_EQ(w.Label11->text(), name) << "the code was taken";
        EXPECT_EQ(dialogs_->saw("No dispone de sufientes privilegios para realizar esta accion"), !ticked)
            << name.toStdString();
        // The drawer button follows the employee who typed the code: hidden after "2424", shown
        // after "4242".
        EXPECT_EQ(w.BitBtnCajon->isHidden(), !ticked) << name.toStdString();
        screen.reset();
    }
}
