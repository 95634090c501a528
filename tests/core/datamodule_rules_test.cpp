/*
 * Checks the rules that the shared shop datasets apply when a row is added, saved or deleted, and
 * the amounts they calculate for sale, ticket and invoice lines. A test usually prepares rows with
 * plain SQL, works on a dataset of ModHotel as a window would, and then reads the table again with
 * SQL, so that the dataset and the database are checked separately. Dialogs are answered and
 * recorded by dialogs_: the answer has to be set before the call that asks, and a test that counts
 * dialogs over several passes clears the list first. tryPost and tryRemove report a refusal as
 * false, while post and remove let the server's DbError through.
 */
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"

#include <QDate>

// The rules of the shop's shared datasets: defaults, checks, confirmations.
class ShopRules : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
    }
    // Reads one number, which may be a count or a plain column. A null or non-numeric result
    // becomes 0 through QVariant::toInt, so an expected 0 does not tell an empty value from a real
    // zero.
    int count(const QString& sql, const QVariantList& params = {}) { return shopScalar(sql, params).toInt(); }
    // Expected texts are looked up by key instead of being written out here, so a change of
    // wording does not break the tests.
    static QString message(const QString& key) { return TextoMensaje(key); }
};

TEST_F(ShopRules, NewRowsGetTheirDefaults) {
    // The series is configured before the sale is saved, and it is checked in the stored row
    // below, not in the dataset.
    settings().WriteString("CONFIGURACION", "SerieFactura", "B");
    Dataset& sale = *ModHotel->ventadirecta;
    sale.open();
    sale.append();
    EXPECT_EQ(sale.integer("comensales"), 1);
    ASSERT_TRUE(sale.tryPost());
    EXPECT_EQ(shopScalar("select serie from ventadirecta where id_venta = 1").toString(), "B");
    EXPECT_EQ(count("select comensales from ventadirecta where id_venta = 1"), 1);

    Dataset& mesa = *ModHotel->Mesa;
    mesa.open();
    mesa.append();
    EXPECT_EQ(mesa.text("izq"), "0");
    EXPECT_EQ(mesa.text("top"), "0");

    // A transfer starts today, from and to the warehouse shown.
    shopExec("insert into almacen (id_almacen, nom_almacen) values ('01', 'Tienda'), ('02', 'Bodega')");
    // The defaults come from the current row of the open warehouse list, so it has to be
    // positioned before the append. The second warehouse is chosen because a default that simply
    // took the first one would give 01 and fail.
    ModHotel->Almacen->open();
    ModHotel->Almacen->locate("id_almacen", "02");
    Dataset& transfer = *ModHotel->traspaso;
    transfer.open();
    transfer.append();
    EXPECT_EQ(transfer.value("Fecha").toDate(), QDate::currentDate());
    EXPECT_EQ(transfer.text("id_almacen_proveedor"), "02");
    EXPECT_EQ(transfer.text("id_almacen_destino"), "02");

    // A reservation ends the day it starts.
    Dataset& booking = *ModHotel->ReservaHora;
    booking.open();
    booking.append();
    EXPECT_EQ(booking.value("fecha_ini").toDate(), QDate::currentDate());
    // A reservation without a table is refused, so one is needed for the save to get through.
    booking.setValue("num_mesa", "00");
    // The start is moved away from today's default after the append. The end date must therefore
    // be taken from the start as it stands at the save: a copy made at the append would hold
    // today, not 17 May 2024.
    booking.setValue("fecha_ini", QDate(2024, 5, 17));
    ASSERT_TRUE(booking.tryPost());
    EXPECT_EQ(shopScalar("select fecha_fin from reservahora where id_reserva = '1'").toDate(),
              QDate(2024, 5, 17));

    // A coupon belongs to this company and centre and runs for a year.
    Dataset& coupon = *ModHotel->promociones;
    coupon.open();
    coupon.append();
    EXPECT_EQ(coupon.text("id_empresa"), "001");
    EXPECT_EQ(coupon.text("id_centro"), "01");
    EXPECT_EQ(coupon.value("fecha_inicio").toDate(), QDate::currentDate());
    // The year is 365 days, not a calendar year: a coupon begun on 1 January 2024 would end on 31
    // December 2024.
    EXPECT_EQ(coupon.value("fecha_fin").toDate(), QDate::currentDate().addDays(365));
    EXPECT_DOUBLE_EQ(coupon.number("dto"), 0);

    // A customer takes the document and customer types shown, and the country 11 on save.
    shopExec("insert into tipo_cliente (id_tipo_cliente, tipo_cliente) values ('02', 'Socio')");
    // Both lists are moved to a chosen row before the customer is appended, because the new row
    // copies its types from them.
    ModHotel->tipo_doc->open();
    ModHotel->tipo_doc->locate("id_tipo_doc", "3");
    ModHotel->Tipo_cliente->open();
    ModHotel->Tipo_cliente->locate("id_tipo_cliente", "02");
    Dataset& customer = *ModHotel->Cliente;
    customer.open();
    customer.append();
    EXPECT_EQ(customer.text("id_tipo_doc"), "3");
    EXPECT_EQ(customer.text("id_tipo_cliente"), "02");
    customer.setValue("dni", "12345678Z");
    // The 34 entered here does not survive: the save replaces it, which the stored 11 proves.
    customer.setValue("id_pais", "34");
    ASSERT_TRUE(customer.tryPost());
    EXPECT_EQ(shopScalar("select id_pais from cliente where dni = '12345678Z'").toString(), "11");
    // Covers the whole test: none of the saves above showed a dialog.
    EXPECT_TRUE(dialogs_->seen.isEmpty());
}

TEST_F(ShopRules, ChecksRefuseBadRowsWithTheirMessageAndSaveNothing) {
    // This employee owns the code that the last case tries to reuse, and is edited after the loop
    // to show that the owner may keep it.
    shopExec("insert into camareros (id_camarero, nombre, clavecamarero) values (1, 'Ana', 'digest-1234')");
    const QString missing = message("faltandatos");
    // An empty text would make the comparisons below meaningless, so the lookup is checked first.
    ASSERT_FALSE(missing.isEmpty());
    struct Case {
        const char* name;
        const char* dataset;
        const char* table;
        std::function<void(Dataset&)> fill;
        QString shown;
        dialogs::Kind kind;
    };
    // Each case fills a new row so that one requirement is not met. Missing links or a missing DNI
    // share one general message, while a nameless till or supplier and a repeated code show an
    // alert of their own. The till's name is two spaces, so a blank name has to count as no name.
    const Case cases[] = {
        {"ledger row without a till", "PagosCobros", "pagoscobros",
         [](Dataset& d) { d.setValue("id_modo_pago", "1"); }, missing, dialogs::Kind::Message},
        {"ledger row without a payment method", "PagosCobros", "pagoscobros",
         [](Dataset& d) { d.setValue("id_caja", 1); }, missing, dialogs::Kind::Message},
        {"customer without a DNI", "Cliente", "cliente",
         [](Dataset& d) {
             d.setValue("id_tipo_doc", "1");
             d.setValue("id_tipo_cliente", "01");
         },
         missing, dialogs::Kind::Message},
        {"customer without a customer type", "Cliente", "cliente",
         [](Dataset& d) {
             d.setValue("dni", "X1");
             d.setValue("id_tipo_doc", "1");
             // Cleared explicitly, since a new customer can arrive with a type taken from the
             // customer type list.
             d.setValue("id_tipo_cliente", "");
         },
         missing, dialogs::Kind::Message},
        {"reservation without a table", "ReservaHora", "reservahora", [](Dataset&) {}, missing,
         dialogs::Kind::Message},
        {"till without a name", "Cajas", "cajas", [](Dataset& d) { d.setValue("nombre", "  "); },
         "El nombre del punto de venta no puede quedar vacío / A till needs a name", dialogs::Kind::Alert},
        {"supplier without a name", "Proveedores", "proveedor", [](Dataset& d) { d.setValue("nif", "B1"); },
         "El nombre del proveedor no puede quedar vacío / A supplier needs a name", dialogs::Kind::Alert},
        {"employee with another employee's code", "Camareros", "camareros",
         [](Dataset& d) { d.setValue("clavecamarero", "digest-1234"); },
         "Error contraseña repetida / Error duplicate password", dialogs::Kind::Alert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->seen.clear();
        Dataset& ds = *ModHotel->dataset(c.dataset);
        ds.open();
        // Counted per case, because some tables already hold rows, such as the employee inserted
        // above.
        int before = count(QString("select count(*) from %1").arg(c.table));
        ds.append();
        c.fill(ds);
        EXPECT_FALSE(ds.tryPost());
        // Exactly one dialog: a second one would mean that the refused row went on to another
        // check or to the server.
        ASSERT_EQ(dialogs_->seen.size(), 1);
        EXPECT_EQ(dialogs_->seen[0].text, c.shown);
        EXPECT_EQ(dialogs_->seen[0].kind, c.kind);
        // The row stays for correction and nothing reached the table.
        EXPECT_EQ(ds.state(), Dataset::State::Insert);
        EXPECT_EQ(count(QString("select count(*) from %1").arg(c.table)), before);
        // Leaves insert mode, because later cases use the same dataset again: PagosCobros and
        // Cliente appear twice.
        ds.cancel();
    }

    // The same employee may keep its own code.
    Dataset& staff = *ModHotel->Camareros;
    staff.open();
    staff.locate("id_camarero", 1);
    staff.edit();
    staff.setValue("nombre", "Ana María");
    // The code is written again with the same value, so the search for duplicates must leave out
    // the row being saved, or an employee could never be saved with its own code.
    staff.setValue("clavecamarero", "digest-1234");
    EXPECT_TRUE(staff.tryPost());
    EXPECT_EQ(shopScalar("select nombre from camareros where id_camarero = 1").toString(), "Ana María");
}

TEST_F(ShopRules, DeleteConfirmationsAnsweredNoKeepTheRow) {
    shopExec("insert into salon (id_salon, nombre) values ('01', 'Terraza')");
    shopExec("insert into camareros (id_camarero, nombre) values (3, 'Luis')");
    shopExec("insert into cliente (dni, nombre) values ('B1', 'Bea')");
    shopExec("insert into pagoscobros (id_pagoscobros, id_modo_pago, id_caja) values (1, '1', 1)");
    shopExec("insert into proveedor (id_proveedor, razon_social) values ('01', 'Frutas')");
    const QString question = message("deseaborrar");
    ASSERT_FALSE(question.isEmpty());
    // The first five tables get their row from the inserts above. The others rely on rows already
    // in the test database, which the isEmpty check in the loop confirms, since without a row
    // there would be nothing to confirm.
    const std::pair<const char*, const char*> tables[] = {
        {"Salon", "salon"},
        {"Camareros", "camareros"},
        {"Cliente", "cliente"},
        {"PagosCobros", "pagoscobros"},
        {"Proveedores", "proveedor"},
        {"Modo_Pago", "modo_pago"},
        {"Tipo_cliente", "tipo_cliente"},
        {"tipo_doc", "tipo_doc"},
        {"serie", "serie"},
    };
    for (auto [name, table] : tables) {
        SCOPED_TRACE(name);
        dialogs_->seen.clear();
        Dataset& ds = *ModHotel->dataset(name);
        ds.open();
        ASSERT_FALSE(ds.isEmpty());
        int before = count(QString("select count(*) from %1").arg(table));
        dialogs_->button(QMessageBox::No);
        EXPECT_FALSE(ds.tryRemove());
        ASSERT_EQ(dialogs_->seen.size(), 1);
        EXPECT_EQ(dialogs_->seen[0].kind, dialogs::Kind::Question);
        EXPECT_EQ(dialogs_->seen[0].text, question);
        EXPECT_EQ(dialogs_->seen[0].caption, "Vek");
        EXPECT_EQ(count(QString("select count(*) from %1").arg(table)), before);
        // The dataset must agree with the table: a row dropped from the list but still stored
        // would show up here.
        EXPECT_EQ(ds.recordCount(), before);
    }
    // Yes deletes.
    dialogs_->button(QMessageBox::Yes);
    // The dataset is still open from the loop, where the answer No kept its only row.
    ModHotel->Salon->first();
    EXPECT_TRUE(ModHotel->Salon->tryRemove());
    EXPECT_EQ(count("select count(*) from salon"), 0);
}

TEST_F(ShopRules, PaymentMethodsKeepOneDefaultAndTheProgramsOwnMethods) {
    Dataset& methods = *ModHotel->Modo_Pago;
    methods.open();
    methods.append();
    EXPECT_EQ(methods.text("id_modo_pago"), "2");
    methods.setValue("modo_pago", "Tarjeta");
    methods.setValue("defecto", "Y");
    ASSERT_TRUE(methods.tryPost());
    // Saving a second method as default takes the mark from the first, so 1 goes from Y to N and
    // only 2 carries Y.
    EXPECT_EQ(shopScalar("select defecto from modo_pago where id_modo_pago = '1'").toString(), "N");
    EXPECT_EQ(count("select count(*) from modo_pago where defecto = 'Y'"), 1);
    EXPECT_EQ(methods.recordCount(), 2);

    // A save the server refuses leaves the default where it was.
    methods.append();
    methods.setValue("id_modo_pago", "1"); // typed by the user: taken
    methods.setValue("defecto", "Y");
    // The key 1 is taken, so the insert fails. Taking the mark from the old default must not
    // outlast that failure, or the shop would be left with no default; method 2 still has it
    // afterwards.
    EXPECT_THROW(methods.post(), DbError);
    methods.cancel();
    EXPECT_EQ(shopScalar("select id_modo_pago from modo_pago where defecto = 'Y'").toString(), "2");

    // Cash (1 / 01) and 3 / 03 stay, after the confirmation.
    shopExec("insert into modo_pago (id_modo_pago, modo_pago) values ('03', 'Vale')");
    // The row 03 was inserted behind the dataset's back, so locate would not find it without
    // reading the table again.
    methods.refresh();
    for (const char* id : {"1", "03"}) {
        SCOPED_TRACE(id);
        dialogs_->seen.clear();
        ASSERT_TRUE(methods.locate("id_modo_pago", id));
        dialogs_->button(QMessageBox::Yes);
        EXPECT_FALSE(methods.tryRemove());
        // The question comes first and the refusal second, so seen[1] is the refusal even though
        // the answer was Yes.
        ASSERT_EQ(dialogs_->seen.size(), 2);
        EXPECT_EQ(dialogs_->seen[1].text, message("noelimfpago"));
        EXPECT_EQ(count("select count(*) from modo_pago where id_modo_pago = ?", {id}), 1);
    }
    ASSERT_TRUE(methods.locate("id_modo_pago", "2"));
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(methods.tryRemove());
    // Method 2 is gone; 1 and 03 remain.
    EXPECT_EQ(count("select count(*) from modo_pago"), 2);
}

TEST_F(ShopRules, ACustomerWithTicketsIsNotDeleted) {
    // The DNI reaches the statement as a value, whatever it holds.
    const QString dni = "X\"1' or '1'='1";
    shopExec("insert into cliente (dni, nombre) values (?, 'Eva'), ('C2', 'Juan')", {dni});
    shopExec("insert into tiquet (serie, id_tiquet, dni) values ('F', 1, ?)", {dni});
    Dataset& customers = *ModHotel->Cliente;
    customers.open();
    ASSERT_TRUE(customers.locate("dni", dni));
    dialogs_->button(QMessageBox::Yes);
    EXPECT_FALSE(customers.tryRemove());
    // The confirmation is recorded before the refusal, so the alert is the last dialog, not the
    // first.
    EXPECT_EQ(dialogs_->seen.last().kind, dialogs::Kind::Alert);
    EXPECT_EQ(dialogs_->seen.last().text, "No se puede borrar el cliente: tiene tickets a su nombre.")
        << "the refusal says why";
    EXPECT_EQ(count("select count(*) from cliente"), 2);

    // A customer without tickets goes.
    ASSERT_TRUE(customers.locate("dni", "C2"));
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(customers.tryRemove());
    EXPECT_EQ(count("select count(*) from cliente"), 1);
}

TEST_F(ShopRules, DeletionsTheServerRefusesSayWhyAndKeepTheRow) {
    shopExec("insert into camareros (id_camarero, nombre) values (4, 'Pepe')");
    shopExec("insert into cliente (dni, nombre) values ('Z9', 'Zoe')");
    // Stands for whatever makes the server keep the row (links from other data).
    for (const char* table : {"camareros", "cliente"})
        shopExec(QString("create trigger keep_%1 before delete on %1 for each row "
                         "signal sqlstate '45000' set message_text = 'linked rows'")
                     .arg(table));
    // For an employee the refusal is a fixed text that suggests clearing the active mark instead.
    // For a customer, further down, the text is followed by the server's own message.
    Dataset& staff = *ModHotel->Camareros;
    staff.open();
    dialogs_->button(QMessageBox::Yes);
    EXPECT_FALSE(staff.tryRemove());
    EXPECT_EQ(dialogs_->seen.last().text,
              "No es posible borrar el registro, existen ventas relacionadas, debera "
              "desmarcar la opción de Activo");
    EXPECT_EQ(dialogs_->seen.last().caption, "Borrar");
    // The row must stay in the open list as well as in the table, although the deletion had
    // already been confirmed.
    EXPECT_EQ(staff.recordCount(), 1);
    EXPECT_EQ(count("select count(*) from camareros"), 1);

    Dataset& customers = *ModHotel->Cliente;
    customers.open();
    dialogs_->button(QMessageBox::Yes);
    EXPECT_FALSE(customers.tryRemove());
    EXPECT_EQ(dialogs_->seen.last().kind, dialogs::Kind::Alert);
    EXPECT_TRUE(dialogs_->seen.last().text.startsWith("No se ha podido borrar el cliente."))
        << dialogs_->seen.last().text.toStdString();
    EXPECT_TRUE(dialogs_->seen.last().text.contains("linked rows")) << "the server's words behind";
    EXPECT_EQ(customers.recordCount(), 1);
}

TEST_F(ShopRules, TheDefaultTableCannotBeDeleted) {
    Dataset& tables = *ModHotel->Mesa;
    tables.open();
    // The table 00 is part of the test data from the start; it is located by its number so that
    // the check does not depend on row order.
    ASSERT_TRUE(tables.locate("num_mesa", "00"));
    EXPECT_FALSE(tables.tryRemove());
    EXPECT_TRUE(dialogs_->saw("No es posible eliminar la mesa por defecto"));
    EXPECT_EQ(count("select count(*) from mesa"), 1);
}

TEST_F(ShopRules, DeletingARateUnlinksItsCustomerTypes) {
    shopExec("insert into tarifa (id_tarifa, nombre) values ('1', 'Socios')");
    shopExec("update tipo_cliente set id_tarifa = '1'");
    // Opened before the rate is deleted, so that the last check can show that an already open list
    // loses the link too, without a refresh by the test.
    ModHotel->Tipo_cliente->open();
    EXPECT_EQ(ModHotel->Tipo_cliente->text("id_tarifa"), "1");
    ModHotel->Tarifa->open();
    EXPECT_TRUE(ModHotel->Tarifa->tryRemove());
    EXPECT_EQ(count("select count(*) from tarifa"), 0);
    EXPECT_TRUE(shopScalar("select id_tarifa from tipo_cliente").isNull());
    EXPECT_TRUE(ModHotel->Tipo_cliente->isNull("id_tarifa"));
}

TEST_F(ShopRules, ARateDeletionTheServerRefusesLeavesItsCustomerTypesOnIt) {
    shopExec("insert into tarifa (id_tarifa, nombre) values ('1', 'Socios')");
    shopExec("update tipo_cliente set id_tarifa = '1'");
    shopExec("create trigger keep_rate before delete on tarifa for each row "
             "signal sqlstate '45000' set message_text = 'rate in use'");
    ModHotel->Tarifa->open();
    // remove is used instead of tryRemove so that the server's error reaches the test as an
    // exception.
    EXPECT_THROW(ModHotel->Tarifa->remove(), DbError);
    EXPECT_EQ(count("select count(*) from tarifa"), 1);
    // The link is cleared together with the deletion, so when the trigger stops the deletion the
    // link has to come back: both changes stand or fall as one.
    EXPECT_EQ(shopScalar("select id_tarifa from tipo_cliente").toString(), "1");
    // The variable belongs to the session, so it is read through the module's own connection. A 1
    // would mean that the failed deletion left its transaction open, and later statements would
    // become part of it.
    EXPECT_EQ(db::scalar(ModHotel->zeltahotel(), "select @@in_transaction").toInt(), 0);
    // The next deletion, once allowed, takes the types with it as before.
    shopExec("drop trigger keep_rate");
    ModHotel->Tarifa->refresh();
    EXPECT_TRUE(ModHotel->Tarifa->tryRemove());
    EXPECT_TRUE(shopScalar("select id_tarifa from tipo_cliente").isNull());
}

TEST_F(ShopRules, ACouponWithATakenBarCodeIsRefusedWithItsMessage) {
    shopExec("insert into promociones (codbarras) values ('777')");
    Dataset& coupons = *ModHotel->promociones;
    coupons.open();
    coupons.append();
    coupons.setValue("codbarras", "777");
    // The bar code 777 is already stored, so the save fails. The new row stays in insert mode with
    // its data, ready for another code.
    EXPECT_FALSE(coupons.tryPost());
    EXPECT_TRUE(
        dialogs_->saw("No es posible guardar, compruebe que no exista una promoción con ese mismo Código "
                      "de barras y que ha rellenado todos los datos."));
    EXPECT_EQ(dialogs_->seen.last().caption, "Atencion");
    EXPECT_EQ(coupons.state(), Dataset::State::Insert);
    EXPECT_EQ(count("select count(*) from promociones"), 1);
}

TEST_F(ShopRules, AStoredTicketKeepsItsSeries) {
    // Differs from the stored ticket's F on purpose: if editing applied the configured series, the
    // ticket would change to T2.
    settings().WriteString("CONFIGURACION", "SerieFactura", "T2");
    shopExec("insert into tiquet (serie, id_tiquet, total) values ('F', 7, 10)");
    Dataset& tickets = *ModHotel->tiquet;
    tickets.open();
    tickets.edit();
    tickets.setValue("total", 12.0);
    ASSERT_TRUE(tickets.tryPost());
    EXPECT_EQ(shopScalar("select serie from tiquet where id_tiquet = 7").toString(), "F");
    tickets.append();
    tickets.setValue("id_tiquet", 1);
    ASSERT_TRUE(tickets.tryPost());
    EXPECT_EQ(shopScalar("select serie from tiquet where id_tiquet = 1").toString(), "T2");
}

// The line amounts the sale, ticket and invoice grids show.
TEST_F(ShopRules, LineAmountsOfSalesTicketsAndInvoices) {
    // Sale 1 has two lines, both on invoice FA 4, and sale 2 has one line without an invoice, so
    // moving between the sales changes the number of lines.
    shopExec("insert into ventadirecta (id_venta, id_tiquet, serie) values (1, 1, 'F'), (2, null, 'F')");
    shopExec("insert into ventadir_comg (id_venta, id_linea, cantidad, precio, descuento, avgiva, impuesto2, "
             "id_factura, serie) values (1, 1, 2, 10, 12.5, 21, 5, 4, 'FA'), (1, 2, 1, 3.3333, 0, 10, 0, 4, "
             "'FA'), "
             "(2, 1, 3, 1, 0, 21, 0, null, null)");

    // The current sale's lines; the discount counts with its decimals.
    Dataset& sale = *ModHotel->ventadirecta;
    sale.setSql("select * from ventadirecta order by id_venta");
    sale.open();
    // The test never opens the lines itself: they follow the current sale, first when it is opened
    // and then as it moves.
    Dataset& lines = *ModHotel->ventadir_comg;
    ASSERT_EQ(lines.recordCount(), 2);
    // 2 x 10 less 12.5 % is 17.50; with 21 % tax it is 21.175, of which 3.675 is tax. The line's
    // second tax of 5 % is not counted in this dataset. A discount cut to 12 % would give 17.60.
    EXPECT_DOUBLE_EQ(lines.number("subtotal"), 17.5);
    EXPECT_NEAR(lines.number("totlinea"), 21.175, 1e-9);
    EXPECT_NEAR(lines.number("ivaamp"), 3.675, 1e-9);
    sale.next();
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.integer("id_venta"), 2);
    // A new sale has no lines yet.
    sale.append();
    EXPECT_EQ(lines.recordCount(), 0);
    EXPECT_TRUE(lines.value("totlinea").isNull());
    sale.cancel();
    // Cancelling the new sale returns to sale 2, and the lines have to come back with it.
    EXPECT_EQ(lines.integer("id_venta"), 2);

    // Ticket and invoice lines carry both taxes; lintiquet2 the first only.
    for (Dataset* d : {ModHotel->LinTiquet, ModHotel->LinFactura, ModHotel->lintiquet2}) {
        d->setSql("select * from ventadir_comg where id_venta = 1 order by id_linea");
        d->open();
    }
    // 17.50 plus 21 % and 5 %, both taken on the same base, is 17.50 x 1.26 = 22.05. Charging the
    // second tax on top of the first would give 22.23375.
    EXPECT_NEAR(ModHotel->LinTiquet->number("totlinea"), 22.05, 1e-9);
    EXPECT_NEAR(ModHotel->LinFactura->number("totlinea"), 22.05, 1e-9);
    EXPECT_NEAR(ModHotel->lintiquet2->number("totlinea"), 21.175, 1e-9);
    // A grid reads every row's amount.
    DatasetModel grid(ModHotel->LinTiquet);
    grid.setColumns({"id_linea", "totlinea"});
    // Row 1 is read before row 0, while the dataset stands on its first row: 3.3333 x 1.10 =
    // 3.66663. The amounts must be worked out per row without moving the dataset, which the recNo
    // check confirms.
    EXPECT_NEAR(grid.data(grid.index(1, 1)).toDouble(), 3.66663, 1e-9);
    EXPECT_NEAR(grid.data(grid.index(0, 1)).toDouble(), 22.05, 1e-9);
    EXPECT_EQ(ModHotel->LinTiquet->recNo(), 0);

    // Invoice totals from its tax rows, which add up: 21 % (and 5 % second tax) base 17.50, line 22.05;
    // 10 % base 3.33, line 3.67; taxes 25.72 - 20.83.
    shopExec("insert into factura (serie, id_factura, dni) values ('FA', 4, 'D1'), ('FA', 5, 'D1')");
    shopExec("insert into cliente (dni, nombre, apellidos) values ('D1', 'Rosa', 'Ruiz')");
    Dataset& invoices = *ModHotel->Factura;
    invoices.open();
    EXPECT_DOUBLE_EQ(invoices.number("bi"), TFrmFunciones::Redondea(2, 17.5 + 3.3333));
    EXPECT_DOUBLE_EQ(invoices.number("tf"), TFrmFunciones::Redondea(2, 22.05 + 3.66663));
    // The tax is the difference between the two rounded totals. Rounding the exact difference,
    // 25.71663 - 20.8333 = 4.88333, would give 4.88, and base plus tax would miss the total by a
    // cent.
    EXPECT_DOUBLE_EQ(invoices.number("ci"), 4.89);
    EXPECT_EQ(invoices.text("nomcliente"), "Rosa");
    // Invoice 5 has no lines, and its total reads 0.
    invoices.next();
    EXPECT_DOUBLE_EQ(invoices.number("tf"), 0);

    // Tickets show their customer's name.
    shopExec("insert into cajas (id_caja, nombre) values (2, 'Barra')");
    shopExec(
        "insert into tiquet (serie, id_tiquet, dni, id_caja) values ('F', 1, 'D1', 2), ('F', 2, null, null)");
    Dataset& tickets = *ModHotel->tiquet;
    tickets.open();
    ASSERT_TRUE(tickets.locate("id_tiquet", 1));
    EXPECT_EQ(tickets.text("nomcliente"), "Rosa");
    EXPECT_EQ(tickets.text("apecliente"), "Ruiz");
    EXPECT_EQ(tickets.text("NomCaja"), "Barra");
    // Ticket 2 has neither a customer nor a sale pointing to it, so its name is empty and its
    // subtotal is null.
    ASSERT_TRUE(tickets.locate("id_tiquet", 2));
    EXPECT_EQ(tickets.text("nomcliente"), "");
    EXPECT_TRUE(tickets.value("subtotal").isNull());
}

// A tax percent left empty counts as 0: the line keeps its amount and the invoice
// counts the line, instead of the empty percent emptying the line's total.
TEST_F(ShopRules, AnEmptyTaxCountsAsZeroOnLinesAndInvoices) {
    shopExec("insert into ventadirecta (id_venta, serie) values (3, 'F'), (4, 'F')");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, cantidad, precio, descuento, avgiva, impuesto2, "
        "id_factura, serie) values (3, 1, 1, 100, 0, 21, null, 7, 'FA'), (3, 2, 1, 10, 0, 21, 0, 7, 'FA'), "
        "(4, 1, 2, 25, 10, null, 5, 8, 'FA'), (4, 2, 1, 4, 0, null, null, 8, 'FA')");
    shopExec("insert into factura (serie, id_factura) values ('FA', 7), ('FA', 8)");
    Dataset& invoices = *ModHotel->Factura;
    invoices.setSql("select * from factura order by id_factura");
    invoices.open();
    // Number, base, tax and total. Invoice 7 adds 100 and 10 at 21 %. In invoice 8 the first line
    // is 2 x 25 less 10 % = 45, and only its 5 % is charged, which gives 2.25.
    const std::tuple<int, double, double, double> totals[] = {
        {7, 110, 23.10, 133.10}, // 121 + 12.10
        {8, 49, 2.25, 51.25},    // 45 + 5 % of 45, and 4 without any tax
    };
    for (auto [number, bi, ci, tf] : totals) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(invoices.locate("id_factura", number));
        EXPECT_DOUBLE_EQ(invoices.number("bi"), bi);
        EXPECT_DOUBLE_EQ(invoices.number("ci"), ci);
        EXPECT_DOUBLE_EQ(invoices.number("tf"), tf);
    }

    // The line grids count the empty percent as 0 the same way.
    struct Line {
        int venta, linea;
        double both, first; // totlinea with both taxes, with the first only
    };
    const Line lines[] = {{3, 1, 121, 121}, {3, 2, 12.10, 12.10}, {4, 1, 47.25, 45}, {4, 2, 4, 4}};
    for (Dataset* d : {ModHotel->LinTiquet, ModHotel->LinFactura, ModHotel->lintiquet2}) {
        d->setSql("select * from ventadir_comg where id_venta in (3, 4) order by id_venta, id_linea");
        d->open();
    }
    for (Dataset* d : {ModHotel->LinTiquet, ModHotel->LinFactura, ModHotel->lintiquet2}) {
        SCOPED_TRACE(d->name().toStdString());
        ASSERT_EQ(d->recordCount(), 4);
        for (int row = 0; row < 4; ++row) {
            const Line& l = lines[row];
            d->moveTo(row);
            // Guards the pairing by position: a different order stops the test here instead of
            // comparing amounts of different lines.
            ASSERT_EQ(d->integer("id_venta"), l.venta);
            ASSERT_EQ(d->integer("id_linea"), l.linea);
            // lintiquet2 counts the first tax only, so it is compared with the other expected
            // column.
            EXPECT_NEAR(d->number("totlinea"), d == ModHotel->lintiquet2 ? l.first : l.both, 1e-9) << row;
        }
    }
    Dataset& sale = *ModHotel->ventadirecta;
    sale.setSql("select * from ventadirecta where id_venta = 4");
    sale.open();
    Dataset& saleLines = *ModHotel->ventadir_comg;
    ASSERT_EQ(saleLines.recordCount(), 2);
    ASSERT_TRUE(saleLines.locate("id_linea", 1));
    EXPECT_NEAR(saleLines.number("subtotal"), 45, 1e-9);
    EXPECT_NEAR(saleLines.number("totlinea"), 45, 1e-9);
    // The first tax is empty and the second is left out here, so the 45 carries no tax even though
    // the line has 5 % as its second.
    EXPECT_NEAR(saleLines.number("ivaamp"), 0, 1e-9);
}

// Employees who log in without a code may be as many as the shop wants.
TEST_F(ShopRules, EmployeesWithoutACodeDoNotClash) {
    // Both forms of no code, null and an empty text, are already in use, so the new rows below
    // would clash if either were compared like a real code.
    shopExec("insert into camareros (id_camarero, nombre, clavecamarero) values (1, 'Ana', null), "
             "(2, 'Luis', ''), (3, 'Eva', 'digest-1234')");
    Dataset& staff = *ModHotel->Camareros;
    staff.open();
    const std::pair<const char*, QVariant> codes[] = {{"no code", QVariant()},
                                                      {"an empty code", QString("")}};
    for (const auto& [name, code] : codes) {
        SCOPED_TRACE(name);
        const int before = count("select count(*) from camareros");
        staff.append();
        staff.setValue("nombre", name);
        staff.setValue("clavecamarero", code);
        EXPECT_TRUE(staff.tryPost());
        EXPECT_EQ(count("select count(*) from camareros"), before + 1);
    }
    // No save in the loop may have shown this message. That also means that finding it after the
    // next save proves that save caused it.
    EXPECT_FALSE(dialogs_->saw("Error contraseña repetida / Error duplicate password"));
    // A code in use is still refused.
    staff.append();
    staff.setValue("clavecamarero", "digest-1234");
    EXPECT_FALSE(staff.tryPost());
    EXPECT_TRUE(dialogs_->saw("Error contraseña repetida / Error duplicate password"));
    staff.cancel();
}
