/*
 * Checks who is in charge at the sales screen: an employee accepted by code, one chosen in the
 * employee window, or nobody after a wrong code. The tests press the window's buttons, feed it
 * scripted answers through dialogs_ and read the outcome from the database and from the buttons
 * left visible. WorkingEmployee builds on FinishTest; WorkingEmployeeAtMenu puts the screen beside
 * the main window of TillTest, since a change of employee must reach both. Answers and static
 * hooks have to be in place before the step that uses them.
 */
#include "core/employeecode.h"
#include "sales/unitaparcados.h"
#include "sales/unitcamventpend.h"
#include "sales/unitteclado.h"
#include "tests/sales/finishfixture.h"
#include "tests/sales/tillfixture.h"
#include "widgets/touchbutton.h"

#include <QTest>

// Who works at the sales screen: codes that refuse, rights that follow the employee.
class WorkingEmployee : public FinishTest {
  protected:
    // The base set-up comes first because employee 3 is only updated here and so must already have
    // a row, while employee 4 is added. Their codes, 1111 and 2468, are stored as digests, and
    // 0000 belongs to neither.
    void SetUp() override {
        FinishTest::SetUp();
        shopExec("update camareros set clavecamarero = ? where id_camarero = 3",
                 {employeecode::digest("1111")});
        shopExec("insert into camareros (id_camarero, nombre, clavecamarero) values (4, 'Luis', ?)",
                 {employeecode::digest("2468")});
        grantEveryRight({4});
    }
};

TEST_F(WorkingEmployee, AWrongCodeCancelsNothing) {
    settings().WriteString("CONFIGURACION", "IDCamareroVentasFin", "S");
    shopExec("insert into promociones (codbarras, utilizada, ilimitado) values ('CUP1', 'Y', 'N')");
    TFrmVentas& w = open();
    const qlonglong venta = saleId();
    w.PonerLineas("00001", 0);
    shopExec("update ventadirecta set codbarras_promocion = 'CUP1' where id_venta = ?", {venta});
    // Read after the line was added, so the unit sold is already out: a refused cancellation
    // leaves this figure and a real one gives stock + 1.
    const double stock = stockOf("00001");

    // The answers are queued in the order the click asks for them, first the confirmation and then
    // the code.
    dialogs_->button(QMessageBox::Yes);
    dialogs_->modal(typing("0000"));
    w.cmbcancelarventa->click();
    EXPECT_TRUE(dialogs_->saw("Contraseña Incorrecta / Wrong Password"));
    EXPECT_EQ(saleField(venta, "cerrada"), "M");
    EXPECT_DOUBLE_EQ(stockOf("00001"), stock);
    EXPECT_EQ(shopScalar("select utilizada from promociones where codbarras = 'CUP1'").toString(), "Y");
    EXPECT_EQ(saleId(), venta);

    EXPECT_EQ(dialogs_->pending(), 0);

    // Luis's code cancels it, as his.
    dialogs_->button(QMessageBox::Yes);
    dialogs_->modal(typing("2468"));
    w.cmbcancelarventa->click();
    EXPECT_EQ(saleField(venta, "cerrada"), "C");
    EXPECT_EQ(saleField(venta, "id_camarero"), "4");
    EXPECT_DOUBLE_EQ(stockOf("00001"), stock + 1);
}

TEST_F(WorkingEmployee, AWrongCodeStartsTheNextSaleUnderNobody) {
    settings().WriteString("CONFIGURACION", "IDCamareroVentas", "S");
    // With IDCamareroVentas on, opening the screen already asks for a code, so the answer has to
    // wait in the queue before open().
    dialogs_->modal(typing("1111"));
    TFrmVentas& w = open();
    const qlonglong first = saleId();
    ASSERT_EQ(saleField(first, "id_camarero"), "3");
    w.PonerLineas("00002", 0);

    dialogs_->modal(typing("0000"));
    w.BitBtn2->click(); // parked; the next sale asks who works
    const qlonglong next = saleId();
    ASSERT_NE(next, first);
    EXPECT_EQ(saleField(first, "cerrada"), "N");
    // Employee 0 stands for nobody: the sale is created all the same, but without an owner and
    // with the buttons below hidden.
    EXPECT_EQ(saleField(next, "id_camarero"), "0");
    EXPECT_EQ(w.sale.idCamarero(), 0);
    EXPECT_TRUE(w.BitBtn1->isHidden());
    EXPECT_TRUE(w.cmbcancelarventa->isHidden());

    // The right code gives the next one to its employee.
    w.PonerLineas("00002", 0);
    dialogs_->modal(typing("2468"));
    w.BitBtn2Click();
    EXPECT_EQ(saleField(saleId(), "id_camarero"), "4");
    EXPECT_FALSE(w.BitBtn1->isHidden());
}

TEST_F(WorkingEmployee, AVisibleButtonAsksForItsRightWhenPressed) {
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    const qlonglong venta = saleId();
    struct Case {
        const char* column;
        TouchButton* button;
        bool saysNo; // else nothing happens, as with its key
    };
    // Each column of camareros is paired with the button it governs; saysNo tells the buttons that
    // show the refusal from those that silently do nothing.
    const Case cases[] = {
        {"aparcarticket", w.BitBtn2, true},
        {"preticket", w.BitBtn6, true},
        {"recuperarpendientes", w.AdvGlowButton14, true},
        {"dividirventa", w.JvTransparentButton1, true},
        {"cancelartiquet", w.cmbcancelarventa, false},
        {"invitacion", w.cmb_descuentototal, false},
        {"eliminarimpuestos", w.AdvGlowButton29, false},
        {"cambiartarifa", w.BitBtnCambTarifa, false},
    };
    const QString printed = saleField(venta, "imppretiquet");
    for (const Case& c : cases) {
        // Taken away at the employees window of another workstation while the screen is open.
        shopExec(QString("update camareros set %1 = 'N' where id_camarero = 3").arg(c.column));
        dialogs_->seen.clear();
        c.button->click();
        EXPECT_EQ(dialogs_->saw("No dispone de sufientes privilegios"), c.saysNo) << c.column;
        // No window nor question opened.
        for (const DialogScript::Seen& seen : dialogs_->seen)
            EXPECT_EQ(seen.kind, dialogs::Kind::Alert) << c.column << " " << seen.text.toStdString();
        EXPECT_FALSE(w.panelAbierto()) << c.column;
        EXPECT_TRUE(c.button->isHidden()) << c.column;
        EXPECT_EQ(saleField(venta, "cerrada"), "M") << c.column;
        EXPECT_EQ(saleField(venta, "imppretiquet"), printed) << c.column;
        EXPECT_EQ(saleId(), venta) << c.column;
        // The refused press has hidden the button, so the right is given back and the screen reads
        // the rights again before the next case.
        grantEveryRight({3});
        w.permisoscamareros();
    }
    // The settings tab likewise.
    QWidget* conf = w.findChild<QWidget*>("tabconf");
    shopExec("update camareros set configurarventas = 'N' where id_camarero = 3");
    dialogs_->seen.clear();
    w.PageControl1->setCurrentWidget(conf);
    EXPECT_TRUE(dialogs_->saw("No dispone de sufientes privilegios"));
    EXPECT_NE(w.PageControl1->currentWidget(), conf);
    EXPECT_FALSE(w.PageControl1->isTabVisible(w.PageControl1->indexOf(conf)));
}

TEST_F(WorkingEmployee, ChangingTheEmployeeOfASaleClosedElsewhereWritesNothing) {
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    const qlonglong venta = saleId();
    // Another workstation closes the sale while this screen still shows it.
    shopExec("update ventadirecta set cerrada = 'S', id_tiquet = 9 where id_venta = ?", {venta});
    // Stands in for the employee window and accepts Luis (4) at once. The change must miss the
    // closed sale, which keeps employee 3, and land on the new sale that replaces it.
    TFrmVentas::windows.chooseEmployee = [](TFrmVentas& s) {
        s.sale.setCamarero(4, "Luis");
        s.sale.camareroaceptado = true;
    };
    w.BitBtn3Click();
    EXPECT_EQ(saleField(venta, "id_camarero"), "3");
    EXPECT_EQ(saleField(venta, "cerrada"), "S");
    EXPECT_TRUE(dialogs_->saw("ya no está abierta"));
    EXPECT_NE(saleId(), venta);
    EXPECT_EQ(saleField(saleId(), "id_camarero"), "4");
}

// The same screen on the program's main window.
class WorkingEmployeeAtMenu : public TillTest {
  protected:
    void SetUp() override {
        TillTest::SetUp();
        config().WriteString("CONFIGURACION", "NombreAlmacen", "Principal");
        shopExec(
            "insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal')");
        // A row in camarero_priv takes a right away: 22 is the tag of the main menu button that
        // the test expects disabled for employee 2.
        shopExec("insert into camarero_priv (id_camarero, priv) values (2, '22')");
        shopExec("update camareros set activo = 'S'");
        TFrmVentas::windows = {};
    }
    // The sales screen goes before TillTest deletes the main window. The hooks are static and
    // outlive a test, so they are emptied for the next one.
    void TearDown() override {
        screen.reset();
        TFrmVentas::windows = {};
        TFrmCamVentPend::askCode = {};
        TillTest::TearDown();
    }
    std::unique_ptr<TFrmVentas> screen;
};

TEST_F(WorkingEmployeeAtMenu, AnEmployeeTakenFromThePhotosBringsTheirMenuRights) {
    padre->applyDeniedButtons(1);
    // The picker asks for a code through this hook; 5678 is the one TillTest gave Luis, and Ana's
    // 1234 replaces it below.
    TFrmCamVentPend::askCode = [](QWidget*, const QString&) { return QString("5678"); };
    // Ana starts: the articles are hers to register.
    TFrmVentas::windows.chooseEmployee = [](TFrmVentas& s) { s.sale.setCamarero(1, "Ana"); };
    screen = std::make_unique<TFrmVentas>();
    screen->show();
    ASSERT_TRUE(padre->buttonByTag(22)->isEnabled());
    ASSERT_FALSE(screen->cmbcomplementog->isHidden());

    // Builds the real picker over the sales screen and presses the button whose second data value
    // is the name, so the code check and the change of employee run as they do for a user.
    TFrmVentas::windows.chooseEmployee = [](TFrmVentas& s) {
        TFrmCamVentPend picker(&s);
        for (TBotonCamarero* b : picker.botones())
            if (b->datos.value(1) == "Luis") picker.ImageClick(b);
    };
    screen->BitBtn3Click();
    ASSERT_EQ(screen->sale.idCamarero(), 2);
    EXPECT_EQ(padre->idcamarero, 2);
    EXPECT_FALSE(padre->buttonByTag(22)->isEnabled());
    EXPECT_TRUE(screen->cmbcomplementog->isHidden());

    // Back to Ana the same way: her rights come back with her.
    TFrmCamVentPend::askCode = [](QWidget*, const QString&) { return QString("1234"); };
    TFrmVentas::windows.chooseEmployee = [](TFrmVentas& s) {
        TFrmCamVentPend picker(&s);
        for (TBotonCamarero* b : picker.botones())
            if (b->datos.value(1) == "Ana") picker.ImageClick(b);
    };
    screen->BitBtn3Click();
    EXPECT_TRUE(padre->buttonByTag(22)->isEnabled());
    EXPECT_FALSE(screen->cmbcomplementog->isHidden());
}
