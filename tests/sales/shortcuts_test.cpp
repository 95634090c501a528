/*
 * Checks which buttons and keys of the sales screen an employee may use, what the keys do to the
 * lines, and how the sale passes to another employee. Rights are written as columns of the
 * employee's row before the screen opens; openAs() then makes the hook pick that employee and puts
 * two lines on the sale, water first and coffee second. Keys are sent to the bar code field, and
 * the tests look at stored lines, hidden controls and the windows recorded in dialogs_. Some rows
 * are changed behind an open screen, which must then obey the database and not what it loaded
 * before.
 */
#include "core/employeecode.h"
#include "core/staffrights.h"
#include "sales/unitteclado.h"
#include "tests/sales/salesfixture.h"
#include "widgets/touchbutton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// Used both as column names in the insert and as keys for staffrights::find, whose result
// employee() reads directly, so a name added here must be known to both.
const char* const privilegeColumns[] = {"invitacion",          "cancelartiquet",   "finrotura",
                                        "fininvitacion",       "preticket",        "finalizarventas",
                                        "finautoconsumo",      "finotros",         "dividirventa",
                                        "eliminarimpuestos",   "aparcarticket",    "cambiartarifa",
                                        "recuperarpendientes", "configurarventas", "abrircajon"};

// Counts the key presses that reach a control.
class KeyCounter : public QObject {
  public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        // False lets the event go on to the control; true would swallow the key and change what is
        // being tested.
        return false;
    }
};

} // namespace

class Shortcuts : public SalesTest {
  protected:
    // An employee with every privilege column given or denied.
    void employee(int id, const QString& name, bool given) {
        QStringList cols{"id_camarero", "nombre"}, marks{"?", "?"};
        QVariantList values{id, name};
        for (const char* c : privilegeColumns) {
            cols << c;
            marks << "?";
            // The letter that grants a right is not the same for all columns, so it is looked up
            // for each one. "N" denies.
            values << (given ? QString(staffrights::find(c)->granted) : QString("N"));
        }
        shopExec("insert into camareros (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", values);
        // The list above does not hold all the rights, modtiquet for one, so an employee given
        // everything gets the others here.
        if (given) grantEveryRight({id});
    }
    TFrmVentas& openAs(int id, const QString& name) {
        // The hook must be in place before open(), since the screen asks for its employee while it
        // starts. Id and name are captured by value because the hook outlives this call.
        TFrmVentas::windows.chooseEmployee = [id, name](TFrmVentas& w) { w.sale.setCamarero(id, name); };
        TFrmVentas& w = open();
        w.PonerLineas("00001", 0);
        w.PonerLineas("00002", 0);
        return w;
    }
    // The controls expected to be shown or hidden together when an employee has all or none of the
    // rights. The settings tab is checked apart, because a tab is hidden through its tab widget.
    QList<QWidget*> controlled(TFrmVentas& w) {
        return {w.cmb_descuentototal,  w.cmbcancelarventa, w.cmbrotura,
                w.cmbinvitacion,       w.BitBtn6,          w.BitBtn1,
                w.AdvGlowButton1,      w.cmbautoconsumo,   w.cmbotros,
                w.AdvGlowButton29,     w.BitBtn2,          w.AdvGlowButton14,
                w.cmbcuentapendientes, w.BitBtnCajon};
    }
    bool confTabShown(TFrmVentas& w) {
        return w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.findChild<QWidget*>("tabconf")));
    }
    void key(TFrmVentas& w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w.EditBarras, Qt::Key(k), m);
    }
};

TEST_F(Shortcuts, EachButtonFollowsItsPrivilegeAndAnUnknownEmployeeGetsNone) {
    employee(4, "Luis", false);
    employee(5, "Eva", true);
    struct Case {
        int id;
        bool shown;
    };
    // Employee 99 has no row at all and must be treated like Luis, who is denied everything. The
    // name "x" is the same for all four, so only the id can make the difference.
    for (Case c : {Case{4, false}, Case{5, true}, Case{99, false}, Case{3, true}}) {
        TFrmVentas& w = openAs(c.id, "x");
        for (QWidget* control : controlled(w))
            EXPECT_EQ(!control->isHidden(), c.shown) << c.id << " " << control->objectName().toStdString();
        EXPECT_EQ(confTabShown(w), c.shown) << c.id;
        // Destroyed before the next open(), so that two screens never live side by side.
        screen.reset();
    }
}

TEST_F(Shortcuts, ThePreTicketButtonObeysItsPrivilegeOverTheSetting) {
    employee(4, "Luis", true);
    // One right is taken away after all were given, so the hidden button can have no other cause
    // in the rights.
    shopExec("update camareros set preticket = 'N' where id_camarero = 4");
    // This setting does not ask for the button to be hidden, yet Luis must not see it; Ana, under
    // the same setting, does.
    settings().WriteString("CONFIGURACION", "OcultarPretiquet", "N");
    EXPECT_TRUE(openAs(4, "Luis").BitBtn6->isHidden());
    screen.reset();
    EXPECT_FALSE(openAs(3, "Ana").BitBtn6->isHidden());
}

TEST_F(Shortcuts, EachKeyActsOnlyWithItsPrivilege) {
    settings().WriteString("CONFIGURACION", "IDCamareroCajon", "S");
    struct Case {
        int key;
        const char* column;
    };
    const Case cases[] = {{Qt::Key_F1, "finalizarventas"},
                          {Qt::Key_F2, "finalizarventas"},
                          {Qt::Key_F3, "abrircajon"},
                          {Qt::Key_F9, "cancelartiquet"},
                          {Qt::Key_F12, "finotros"}};
    // Each key and value pair gets an employee of its own, 11 to 35, so no row is changed between
    // two cases.
    int id = 10;
    for (const Case& c : cases) {
        // Only the letter of a ticked box gives the right: "S" on a "Y" right is a box shown unticked.
        const QString granted = staffrights::find(c.column)->granted;
        const QString other = granted == "Y" ? "S" : "Y";
        // The null string is stored as a null column, and "missing" stands for an employee without
        // a row. Only the granted letter may let the key act.
        for (const QString& value : {QString("N"), granted, other, QString(), QString("missing")}) {
            ++id;
            if (value != "missing") {
                // Only the column under test is written; the others keep the defaults of the
                // table.
                shopExec(QString("insert into camareros (id_camarero, nombre, %1) values (?, 'P', ?)")
                             .arg(c.column),
                         {id, value});
            }
            TFrmVentas& w = openAs(id, "P");
            const qlonglong venta = saleId();
            // Windows shown while the screen opened are forgotten, since any window seen from here
            // on counts as the key having acted.
            dialogs_->seen.clear();
            // Whatever the key opens is turned down; the question of F9 is answered "No".
            if (c.key == Qt::Key_F9 && value == granted) dialogs_->button(QMessageBox::No);
            key(w, c.key);
            const bool acted = !dialogs_->seen.isEmpty();
            EXPECT_EQ(acted, value == granted) << c.column << " " << value.toStdString();
            if (!acted) {
                // A refused key must also leave the sale as it was: "M" is the state of the sale
                // held by the screen.
                EXPECT_EQ(saleField(venta, "cerrada"), "M") << c.column << " " << value.toStdString();
            }
            screen.reset();
        }
    }
}

TEST_F(Shortcuts, DeleteAndTheKeypadSignsChangeTheLinesUnlessAPanelIsOpen) {
    TFrmVentas& w = openAs(3, "Ana");
    const qlonglong venta = saleId();
    // The signs and Delete work on the current line, so the test moves to the water, which is
    // lines()[0].
    w.QLineas->first();
    key(w, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(lines(venta)[0].cantidad, 2);
    key(w, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(lines(venta)[0].cantidad, 1);
    // The "+" of the main keyboard is no quantity key.
    key(w, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(lines(venta)[0].cantidad, 1);

    w.SpeedButton2Click(); // the note panel
    ASSERT_TRUE(w.panelAbierto());
    key(w, Qt::Key_Delete);
    key(w, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(lines(venta).size(), 2);
    EXPECT_DOUBLE_EQ(lines(venta)[1].cantidad, 1);
    w.cerrarPanelAcciones();

    // With the panel closed the same key works again: the water goes and the coffee is left.
    w.QLineas->first();
    key(w, Qt::Key_Delete);
    ASSERT_EQ(lines(venta).size(), 1);
    EXPECT_EQ(lines(venta)[0].articulo, "00002");
    // recNo() counts from 0: with one line left the current record is 0 and the count 1, so the
    // last line is the current one.
    EXPECT_EQ(w.QLineas->recNo(), w.QLineas->recordCount() - 1);
}

TEST_F(Shortcuts, KeysAreActedOnOnceAndStillReachTheFocusedControl) {
    TFrmVentas& w = openAs(3, "Ana");
    const qlonglong venta = saleId();
    KeyCounter counter;
    // The counter is destroyed before the screen is; Qt drops a destroyed event filter by itself.
    w.EditBarras->installEventFilter(&counter);
    w.QLineas->last();
    key(w, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(lines(venta)[1].cantidad, 2); // once, not once per parent it passed
    key(w, Qt::Key_F5);                            // no scale here: nothing happens
    // The plus and F5 arrive once each, although the plus was also acted on by the screen.
    EXPECT_EQ(counter.presses, 2);
}

TEST_F(Shortcuts, AKitchenOrPrintedLineRefusesTheKeypadSignsWithoutTheRight) {
    employee(4, "Luis", true);
    // All other rights stay, so a refusal below can come only from these two.
    shopExec("update camareros set modtiquet = 'N', modtraspreticket = 'N' where id_camarero = 4");
    TFrmVentas& w = openAs(4, "Luis");
    const qlonglong venta = saleId();
    // Written directly to the database with the screen open: the key must look at the stored line,
    // because the one the screen loaded was not sent yet.
    shopExec("update ventadir_comg set cocina = 1 where id_venta = ? and id_linea = 2", {venta});
    w.QLineas->last();
    key(w, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(lines(venta)[1].cantidad, 1);
    EXPECT_TRUE(dialogs_->saw("Ya se ha impreso el ticket de cocina"));
    // The kitchen mark is cleared before the ticket mark is set, so the second refusal has the
    // printed ticket as its only reason.
    shopExec("update ventadir_comg set cocina = 0 where id_venta = ?", {venta});
    shopExec("update ventadirecta set imppretiquet = 'S' where id_venta = ?", {venta});
    key(w, Qt::Key_Delete);
    EXPECT_EQ(lines(venta).size(), 2);
    EXPECT_TRUE(dialogs_->saw("Este producto ha sido impreso en un ticket"));
}

TEST_F(Shortcuts, ChangingTheEmployeeNeedsAValidCodeAndMovesTheSale) {
    // The row holds the digest of the code while the keypad is given the code itself.
    shopExec("update camareros set clavecamarero = ? where id_camarero = 3", {employeecode::digest("1111")});
    employee(4, "Luis", false);
    shopExec("update camareros set clavecamarero = ? where id_camarero = 4", {employeecode::digest("2468")});
    settings().WriteString("CONFIGURACION", "idcambioempleado", "S");
    // The screen's own start asks for the code too.
    auto typeCode = [](const QString& code) {
        // The code is copied into the handler, which runs only when a keypad opens, after this
        // call has ended.
        return [code](QDialog* d) {
            auto* pad = qobject_cast<TFrmTeclado*>(d);
            if (!pad) return int(QDialog::Rejected);
            pad->Edit1->setText(code);
            pad->SpeedButtonEntrarClick();
            return pad->result();
        };
    };
    // Must be queued before open(), which shows the keypad while the screen starts.
    dialogs_->modal(typeCode("1111"));
    TFrmVentas& w = open();
    ASSERT_EQ(w.sale.idCamarero(), 3);
    const qlonglong venta = saleId();
    EXPECT_FALSE(w.BitBtn1->isHidden());

    // A wrong code, then the keypad left: nothing changes.
    dialogs_->modal([](QDialog* d) {
        auto* pad = qobject_cast<TFrmTeclado*>(d);
        pad->Edit1->setText("0000");
        pad->SpeedButtonEntrarClick();
        // The keypad is left after the wrong code, so the sale must keep its employee both on the
        // screen and in the database.
        return int(QDialog::Rejected);
    });
    w.BitBtn3Click();
    EXPECT_EQ(w.sale.idCamarero(), 3);
    EXPECT_EQ(saleField(venta, "id_camarero"), "3");
    EXPECT_TRUE(dialogs_->saw("Contraseña Incorrecta / Wrong Password"));

    dialogs_->modal(typeCode("2468"));
    w.BitBtn3Click();
    // The hook from SetUp would still pick Ana, so the 4 can only come from the code that was
    // typed.
    EXPECT_EQ(w.sale.idCamarero(), 4);
    EXPECT_EQ(w.Label11->text(), "Luis");
    EXPECT_EQ(saleField(venta, "id_camarero"), "4");
    EXPECT_EQ(w.sale.camareroAnterior(), "Ana");
    // Luis's rights apply at once.
    EXPECT_TRUE(w.BitBtn1->isHidden());
}

TEST_F(Shortcuts, AnEmployeeChosenFromTheListProvesAnAccessCode) {
    employee(4, "Luis", true);
    shopExec("update camareros set clavecamarero = ? where id_camarero = 4", {employeecode::digest("2468")});
    employee(6, "Sin clave", true);
    TFrmVentas& w = openAs(3, "Ana");
    const qlonglong venta = saleId();
    int pick = 4;
    // Captures pick by reference, so the assignment further down changes whom the same list
    // chooses.
    TFrmVentas::windows.chooseEmployee = [&pick](TFrmVentas& s) { s.sale.setCamarero(pick, "elegido"); };
    // The list chose Luis, who has a code; the keypad is left without it.
    dialogs_->modal([](QDialog*) { return int(QDialog::Rejected); });
    w.BitBtn3Click();
    // The hook had already put Luis on the sale when the keypad was refused, so the screen has to
    // put Ana back.
    EXPECT_EQ(w.sale.idCamarero(), 3);
    EXPECT_EQ(saleField(venta, "id_camarero"), "3");
    // An employee without a code is taken from the list alone.
    pick = 6;
    // The number of windows seen so far; if it is the same after the click, no keypad was shown
    // for the employee without a code.
    const int asked = int(dialogs_->seen.size());
    w.BitBtn3Click();
    EXPECT_EQ(int(dialogs_->seen.size()), asked);
    EXPECT_EQ(saleField(venta, "id_camarero"), "6");
}
