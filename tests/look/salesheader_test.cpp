/*
 * Rings up one article on the sales window, gives that sale a customer and a table, and compares
 * the header's labels with the inserted rows. A second test types on the on-screen keyboard. Both
 * pass their window to misfits, which must return an empty list, and then take a screenshot.
 */
#include "sales/unitventas.h"
#include "tests/look/lookfixture.h"
#include "widgets/unittecladogeneral.h"

#include <QCoreApplication>

class SalesHeaderOnScreen : public LookTest {};

// The header of a sale with its customer and table shows whole, with its new buttons.
TEST_F(SalesHeaderOnScreen, ACustomerAndATableShowInTheHeader) {
    shopExec("insert into cliente (dni, nombre, apellidos, id_tipo_cliente, sujetoimp2) values ('B12345678', "
             "'Bar', 'La Esquina', '', 'N')");
    shopExec("insert into mesa (num_mesa, num_comensales, disponible, descripcion) values ('05', '4', 'S', "
             "'Terraza 5')");
    std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
    auto* sales = qobject_cast<TFrmVentas*>(window.get());
    ASSERT_TRUE(sales);
    sales->EditBarras->setText("84100001");
    sales->lineacodbarras();
    const auto wired = TFrmVentas::windows.assignCustomer;
    TFrmVentas::windows.assignCustomer = [](TFrmVentas& w) { w.sale.setDniAlbaran("B12345678"); };
    sales->AdvGlowButton27Click();
    TFrmVentas::windows.assignCustomer = wired;
    shopExec("update ventadirecta set num_mesa = '05', comensales = 4 where id_venta = ?",
             {sales->sale.idVenta()});
    sales->sale.setMesa("05");
    QCoreApplication::processEvents();
    EXPECT_EQ(sales->Labelcliente->text(), "B12345678");
    // The name joins nombre and apellidos of the inserted customer with a space.
    EXPECT_EQ(sales->DBText3->text(), "Bar La Esquina");
    EXPECT_EQ(sales->DBText1->text(), "Terraza 5");
    EXPECT_EQ(sales->DBText6->text(), "4");
    const QStringList faults = misfits(sales);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    screenshot("TFrmVentas-customer-table");
}

TEST_F(SalesHeaderOnScreen, TheOnScreenKeyboard) {
    mainWindow();
    std::unique_ptr<QWidget> window = open(registered("TFrmTecladoGeneral"));
    auto* keyboard = qobject_cast<TFrmTecladoGeneral*>(window.get());
    ASSERT_TRUE(keyboard);
    for (int key : {30, 21, 33, 25}) // "hola"
        keyboard->teclaClick(key);
    // Shift comes after the four letters, so the keyboard is measured and captured as the shift
    // click leaves it.
    keyboard->ShiftClick();
    QCoreApplication::processEvents();
    const QStringList faults = misfits(keyboard);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    screenshot("TFrmTecladoGeneral");
}
