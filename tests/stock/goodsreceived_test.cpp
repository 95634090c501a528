/*
 * Drives the goods received window against a test shop database, from typing a supplier's note to
 * its effect on stock, costs, sale prices, totals and labels. A test opens the window, creates a
 * note with newNote() and usually adds lines with receive(), which uses the search box and line
 * panel as a user would; results are read from the tables and from the window itself. A line
 * carries a stored mark, S or N, and storing, retrying and deleting move stock according to it.
 * Questions and messages go through dialogs_, whose answers are queued before the step that asks.
 */
#include "core/regconfig.h"
#include "stock/unitentradaalbaranes.h"
#include "stock/unitproveedores.h"
#include "tests/stock/stockfixture.h"
#include "widgets/touchbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <functional>

class GoodsReceived : public StockTest {
  protected:
    void SetUp() override {
        StockTest::SetUp();
        // Each article starts with an empty row in warehouse 01, so the quantities checked later
        // come from the notes and from what the test itself sets.
        for (const char* id : {"00001", "00002", "00003"})
            stock(id, 0, 0, "01");
    }
    void TearDown() override {
        // The window goes before the base class tears down what it works on. Deleting null is
        // harmless, so a test may have deleted the window itself.
        delete window.data();
        StockTest::TearDown();
    }
    TFrmEntradaAlbaranes* open() {
        window = new TFrmEntradaAlbaranes();
        return window;
    }
    // A new note through the group "Nuevo Albarán"; true when it was saved and opened.
    bool newNote(TFrmEntradaAlbaranes* w, const QString& number, const QString& supplierName) {
        w->NuevoAlbaranClick();
        w->EditIdAlbaran->setText(number);
        // An unknown name gives index -1, that is no supplier, and then the note is not saved and
        // the result is false.
        w->ComboProveedor->setCurrentIndex(w->ComboProveedor->findText(supplierName));
        w->GuardarClick();
        // Page 0 of the pager is the list of notes and page 1 the open note.
        return w->idAlbaran() == number && w->AdvOfficePager1->currentIndex() == 1;
    }
    struct Receipt {
        QString search;
        double quantity;
        double price;
        QString warehouse = "01";
        bool savePrices = true;
    };
    // Adds one line as a user would: search, take the selected article, fill in the panel, accept.
    // A failed ASSERT leaves only this helper, so the calling test still goes on.
    void receive(TFrmEntradaAlbaranes* w, const Receipt& r) {
        QTest::keyClicks(w->busqueda, r.search);
        ASSERT_FALSE(w->QResultado->isEmpty()) << r.search.toStdString();
        w->AnadirSeleccionadoClick();
        ASSERT_TRUE(w->Panelcant->isVisibleTo(w));
        w->EditCantidad->setText(QString::number(r.quantity));
        w->EditPrecio->setText(QString::number(r.price));
        w->ComboAlmacen->setCurrentIndex(w->ComboAlmacen->findText(r.warehouse, Qt::MatchStartsWith));
        w->CheckGuardaPrecios->setChecked(r.savePrices);
        w->AceptarClick();
    }
    // Gives the marks of the article's lines in id_linea order, such as S,N for two lines, and an
    // empty string when it has none, since group_concat over no rows is null.
    QString stored(const QString& article) {
        return shopScalar("select group_concat(almacenado order by id_linea) from alb_comg where "
                          "id_complementog = ?",
                          {article})
            .toString();
    }
    QPointer<TFrmEntradaAlbaranes> window;
};

TEST_F(GoodsReceived, ANoteOfThreeLinesPutsItsStockInWithLastAndWeightedCosts) {
    shopExec(
        "update almacen_complementg set cantidad = 10, precio_ponderado = 2 where id_complementog = '00001'");
    shopExec(
        "update almacen_complementg set cantidad = -5, precio_ponderado = 1 where id_complementog = '00002'");
    TFrmEntradaAlbaranes* w = open();
    EXPECT_EQ(w->windowTitle(), "Entrada de Albaranes");
    ASSERT_TRUE(newNote(w, "A-17", "Bebidas del Sur"));
    w->show();
    // The three lines take different ways in: by name, by bar code without saving prices, and into
    // a warehouse where the article has no row yet.
    receive(w, {"Agua", 10, 4});
    receive(w, {"8410002", 5, 3, "01", false});
    receive(w, {"Bocadillo", 3, 2.5, "02"});
    EXPECT_EQ(w->QAlb_Comg->recordCount(), 3);
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join("|").toStdString();

    struct Row {
        const char* article;
        const char* warehouse;
        double quantity, last, average;
    } rows[] = {
        {"00001", "01", 20, 4, 3},    // 10 at 2 joined by 10 at 4
        {"00002", "01", 0, 3, 0},     // sold without stock: -5 and 5 make nothing to weigh
        {"00003", "02", 3, 2.5, 2.5}, // a row the destination warehouse did not have
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.article);
        EXPECT_DOUBLE_EQ(stockField("cantidad", r.article, r.warehouse).toDouble(), r.quantity);
        EXPECT_DOUBLE_EQ(stockField("precio_ultima", r.article, r.warehouse).toDouble(), r.last);
        // For 00001 this is (10 × 2 + 10 × 4) / 20 = 3, while the last cost is simply the 4 of the
        // new line.
        EXPECT_DOUBLE_EQ(stockField("precio_ponderado", r.article, r.warehouse).toDouble(), r.average);
        EXPECT_EQ(stored(r.article), "S");
    }
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00003", "01").toDouble(), 0);
    // Every line carries the current company and centre, the note and its supplier.
    EXPECT_EQ(count("select count(*) from alb_comg where id_albaran = 'A-17' and id_proveedor = '0001' and "
                    "id_empresa = ? and id_centro = ?",
                    {Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()}),
              3);
    // Prices were saved for the lines that asked for it, with a supplier link.
    EXPECT_DOUBLE_EQ(
        shopScalar("select precio_compra from complementog where id_complementog = '00001'").toDouble(), 4);
    // Still the old cost although the line was received at 3, because savePrices was false; for
    // the same reason the article gets no supplier link below.
    EXPECT_DOUBLE_EQ(
        shopScalar("select precio_compra from complementog where id_complementog = '00002'").toDouble(), 0.8);
    EXPECT_EQ(count("select count(*) from pproveedor where id_proveedor = '0001'"), 2);
    EXPECT_EQ(count("select count(*) from pproveedor where id_complementog = '00002'"), 0);
    // Totals: 40 + 15 + 7.5 net, 10 % tax on each.
    EXPECT_EQ(w->LblSubTotal->text(), "62.50");
    EXPECT_EQ(w->LblImpuestos->text(), "6.25");
    EXPECT_EQ(w->LblTotal->text(), "68.75");
    EXPECT_DOUBLE_EQ(shopScalar("select total from albaran where id_albaran = 'A-17'").toDouble(), 68.75);

    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    w->resize(1024, 768);
    EXPECT_TRUE(w->grab().save(QDir(folder).filePath("goods-received-note.png")));
}

TEST_F(GoodsReceived, ALineWhoseStockCannotEnterStaysUnstoredAndTheNextLineDoesNotMarkIt) {
    // A pack that contains itself cannot move stock: the stock service refuses it.
    shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values ('00002', '00002', 1)");
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "77", "Bebidas del Sur"));
    receive(w, {"Zumo", 6, 1.5});
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_TRUE(dialogs_->saw("no se ha podido dar entrada a su stock"));
    // The line itself is kept, with mark N. Neither the last cost nor the purchase price changes,
    // even though the line asked to save prices.
    EXPECT_EQ(stored("00002"), "N");
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00002").toDouble(), 0);
    EXPECT_TRUE(stockField("precio_ultima", "00002").isNull());
    EXPECT_DOUBLE_EQ(
        shopScalar("select precio_compra from complementog where id_complementog = '00002'").toDouble(), 0.8);

    // This line does store. Marking must touch its own row only, or the failed line would pass for
    // stored and its 6 units would be missed by the later retry.
    receive(w, {"Agua", 4, 0.5});
    EXPECT_EQ(stored("00001"), "S");
    EXPECT_EQ(stored("00002"), "N");
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 4);

    // Once the pack is mended, storing what is left enters that line.
    shopExec("delete from pack");
    // The retry takes only lines marked N: 00002 rises to 6, while 00001 stays at 4 and does not
    // become 8.
    w->BitBtnFinalizarClick();
    EXPECT_EQ(stored("00002"), "S");
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00002").toDouble(), 6);
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 4);
}

TEST_F(GoodsReceived, DeletingLinesTakesBackOnlyStoredStockAndItsShareOfTheAverage) {
    shopExec(
        "update almacen_complementg set cantidad = 10, precio_ponderado = 2 where id_complementog = '00001'");
    shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values ('00002', '00002', 1)");
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "5", "Aguas Claras"));
    receive(w, {"Agua", 10, 4});
    receive(w, {"Zumo", 6, 1.5}); // not stored
    // Removed before the deletions, so that stock could move again: the 0 found for 00002 later is
    // then due to the mark N and not to the pack being refused.
    shopExec("delete from pack");
    ASSERT_EQ(stored("00002"), "N");
    dialogs_->seen.clear();

    // Looks the row up afresh at each call, because deleting a line shifts the ones after it; -1
    // means the article is not on the note.
    auto rowOf = [w](const QString& article) {
        for (int i = 0; i < w->QAlb_Comg->recordCount(); ++i)
            if (w->QAlb_Comg->valueAt(i, "id_complementog").toString() == article) return i;
        return -1;
    };
    // "No" keeps the line.
    dialogs_->button(QMessageBox::No);
    w->BorrarLinea(rowOf("00001"));
    EXPECT_EQ(w->QAlb_Comg->recordCount(), 2);
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 20);

    dialogs_->button(QMessageBox::Yes);
    w->BorrarLinea(rowOf("00002"));
    EXPECT_EQ(stored("00002"), "");
    // Not -6: the line was not stored, so there is nothing to take back.
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00002").toDouble(), 0);

    dialogs_->button(QMessageBox::Yes);
    w->BorrarLinea(rowOf("00001"));
    EXPECT_EQ(w->QAlb_Comg->recordCount(), 0);
    // The deletion undoes the average as well as the quantity: 20 at 3 less 10 at 4 leaves (60 -
    // 40) / 10 = 2.
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 10);
    EXPECT_DOUBLE_EQ(stockField("precio_ponderado", "00001").toDouble(), 2);
    EXPECT_EQ(w->LblTotal->text(), "0.00");
    EXPECT_EQ(dialogs_->pending(), 0);
}

TEST_F(GoodsReceived, TwoSuppliersNotesWithOneNumberLiveSideBySide) {
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "1", "Bebidas del Sur"));
    receive(w, {"Agua", 2, 0.5});
    w->VolverClick();
    ASSERT_TRUE(newNote(w, "1", "Aguas Claras"));
    // A note is known by number and supplier together, so the second note 1 opens without the
    // first one's line.
    EXPECT_EQ(w->QAlb_Comg->recordCount(), 0);
    receive(w, {"Agua", 3, 0.6});
    EXPECT_EQ(w->QAlb_Comg->recordCount(), 1);
    EXPECT_EQ(count("select count(*) from albaran where id_albaran = '1'"), 2);
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 5);

    // The same supplier cannot have the number twice: the group says so and stays open.
    w->VolverClick();
    w->NuevoAlbaranClick();
    w->EditIdAlbaran->setText("1");
    w->ComboProveedor->setCurrentIndex(w->ComboProveedor->findText("Aguas Claras"));
    w->GuardarClick();
    EXPECT_TRUE(dialogs_->saw("Compruebe que el id albaran no exista"));
    EXPECT_TRUE(w->GroupNuevo->isVisibleTo(w));
    // Without a supplier nothing is saved either.
    w->ComboProveedor->setCurrentIndex(-1);
    w->EditIdAlbaran->setText("2");
    w->GuardarClick();
    EXPECT_TRUE(w->GroupNuevo->isVisibleTo(w));
    EXPECT_EQ(count("select count(*) from albaran"), 2);
    w->CancelarClick();

    // Deleting one supplier's note takes its own stock and lines only.
    w->showNote("1", QDate::currentDate());
    w->Buscar();
    ASSERT_EQ(ModHotel->Albaran->recordCount(), 2);
    // The order of the list is not taken for granted. With exactly two rows, if the first is not
    // supplier 0002 the second must be.
    int row = ModHotel->Albaran->valueAt(0, "id_proveedor").toString() == "0002" ? 0 : 1;
    w->gridalbaranesOpen(row);
    ASSERT_EQ(w->idProveedor(), "0002");
    dialogs_->button(QMessageBox::Yes);
    w->EliminarAlbaranClick();
    EXPECT_EQ(count("select count(*) from albaran"), 1);
    EXPECT_EQ(count("select count(*) from alb_comg where id_proveedor = '0001'"), 1);
    EXPECT_EQ(count("select count(*) from alb_comg where id_proveedor = '0002'"), 0);
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 2);
}

TEST_F(GoodsReceived, DeletingANoteWithoutStockLeavesStockAndDropsItsInvoiceLinks) {
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "9", "Bebidas del Sur"));
    receive(w, {"Agua", 7, 0.5});
    // Both rows share note number and invoice and differ only in supplier, so deleting by number
    // alone would show up as a count of 0.
    shopExec(
        "insert into albaran_factura (id_albaran, id_factura, id_proveedor) values ('9', 'F-1', '0001'), "
        "('9', 'F-1', '0002')");
    dialogs_->button(QMessageBox::Yes);
    w->EliminarAlbaranSinStockClick();
    EXPECT_EQ(count("select count(*) from albaran"), 0);
    EXPECT_EQ(count("select count(*) from alb_comg"), 0);
    EXPECT_EQ(count("select count(*) from albaran_factura"), 1); // another supplier's note 9
    EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 7);
    EXPECT_EQ(w->AdvOfficePager1->currentIndex(), 0);
}

TEST_F(GoodsReceived, ChangingANotesNumberKeepsItsLines) {
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "10", "Bebidas del Sur"));
    receive(w, {"Agua", 1, 0.5});
    // Opens the same group used for a new note, but saving now renames the open one; its lines
    // have to take the new number with it.
    w->AdvGlowButton15Click();
    ASSERT_TRUE(w->GroupNuevo->isVisibleTo(w));
    w->EditIdAlbaran->setText("10B");
    w->GuardarClick();
    EXPECT_EQ(w->idAlbaran(), "10B");
    EXPECT_EQ(w->QAlb_Comg->recordCount(), 1);
    EXPECT_EQ(count("select count(*) from alb_comg where id_albaran = '10B'"), 1);
}

TEST_F(GoodsReceived, TheProductSearchSkipsArticlesOnTheNoteAndCanKeepToTheSupplier) {
    shopExec("insert into pproveedor (id_complementog, id_proveedor) values ('00002', '0001')");
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "3", "Bebidas del Sur"));
    QTest::keyClicks(w->busqueda, "Bebidas"); // the family name
    EXPECT_EQ(w->QResultado->recordCount(), 2);
    w->CheckVinculados->setChecked(true);
    w->CalculaLimite();
    ASSERT_EQ(w->QResultado->recordCount(), 1);
    EXPECT_EQ(w->QResultado->text("id_complementog"), "00002");
    w->CheckVinculados->setChecked(false);
    // Typed keys add to what the box already holds and receive() does not clear it, so the old
    // text has to go first.
    w->busqueda->clear();
    receive(w, {"Agua", 1, 0.5});
    QTest::keyClicks(w->busqueda, "Bebidas");
    ASSERT_EQ(w->QResultado->recordCount(), 1);
    EXPECT_EQ(w->QResultado->text("id_complementog"), "00002");
    // Preparing a line takes the article's prices; the cost without taxes by default.
    w->AnadirSeleccionadoClick();
    EXPECT_EQ(w->EditPrecio->text(), "0.8");
    EXPECT_EQ(w->spinprecioventa->text(), "2");
    EXPECT_EQ(w->spinpvp->text(), "2.20");
    EXPECT_EQ(w->EditCantidad->text(), "1");
    w->RadioConImpuestos->setChecked(true);
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "guardarcostealb", ""), "1");
}

TEST_F(GoodsReceived, TheMarginRoundsTheTaxedPriceUpToTheChosenCents) {
    // The rounding is in cents: 3.21 goes up to 3.25 with 5 and to 3.50 with 50, and a price
    // already on a step stays. 0 and 20 act differently: 3.21 becomes 3.30 and 4.00. In the last
    // case 2 plus a 50 % margin is 3, and with 10 % tax 3.30, which floating point may leave a
    // hair above the step and which must still not become 3.35.
    struct Case {
        double cost, margin, tax, rounding, gross;
    } cases[] = {
        {3.21, 0, 0, 5, 3.25},  {3.25, 0, 0, 5, 3.25}, {3.21, 0, 0, 50, 3.50}, {3.50, 0, 0, 50, 3.50},
        {3.00, 0, 0, 50, 3.00}, {3.21, 0, 0, 0, 3.30}, {3.21, 0, 0, 20, 4.00}, {2, 50, 10, 5, 3.30},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TFrmEntradaAlbaranes::precioConMargen(c.cost, c.margin, c.tax, c.rounding), c.gross)
            << c.cost << " " << c.margin << " " << c.rounding;
}

TEST_F(GoodsReceived, LabelsAreOnePerUnitReceivedWithTheVariationsBarCode) {
    shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, id_color, color) values "
             "(7, '00003', 'V777', 'C', '01', 'Rojo')");
    stock("00003", 0, 0, "01", 7);
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "E-1", "Bebidas del Sur"));
    receive(w, {"Agua", 2.5, 0.5});
    receive(w, {"V777", 3.5, 2});
    ASSERT_EQ(w->QAlb_Comg->recordCount(), 2);
    ASSERT_EQ(w->QAlb_Comg->valueAt(1, "variacion").toInt(), 7);
    // A row left by earlier work, without a puesto. The query below passes over it, and the
    // report's count of 6 shows that it does not get in there either.
    shopExec("insert into auxiliar (campo1) values ('de otra vez')");
    dialogs_->seen.clear();
    w->GenerarEtiquetasClick();
    // Labels come in whole numbers and halves go to the even one: 2.5 units give 2 labels and 3.5
    // give 4. The variation's line shows its own bar code and its colour after a hyphen. The last
    // figure is not the cost typed on the line, which was 0.5 and 2.
    EXPECT_EQ(
        shopScalar("select group_concat(concat(campo1, '|', campo3, '|', campo6, '|', real1) order by campo1 "
                   "separator ';') from auxiliar where puesto <> ''")
            .toString(),
        "8410001|Agua mineral||1.1;8410001|Agua mineral||1.1;"
        "V777|Bocadillo de jamón|-Rojo|4.4;V777|Bocadillo de jamón|-Rojo|4.4;"
        "V777|Bocadillo de jamón|-Rojo|4.4;V777|Bocadillo de jamón|-Rojo|4.4");
    // The label report is asked for with those rows.
    ASSERT_FALSE(dialogs_->seen.isEmpty());
    EXPECT_EQ(dialogs_->seen.first().kind, dialogs::Kind::Modal);
    EXPECT_EQ(ModHotel->Auxiliar->recordCount(), 6);
}

TEST_F(GoodsReceived, TheSupplierWindowHandsItsSupplierToTheNewNote) {
    TFrmEntradaAlbaranes* w = open();
    w->NuevoAlbaranClick();
    w->EditIdAlbaran->setText("P-1");
    // Plays the user in the supplier window, which runs inside BtnBuscaProveedorClick() and so
    // must be scripted first. The lambda returns an int, which rules out the ASSERT macros; hence
    // the EXPECT followed by a plain return.
    dialogs_->modal([](QDialog* d) {
        auto* suppliers = qobject_cast<TFrmProveedores*>(d);
        EXPECT_NE(suppliers, nullptr);
        if (!suppliers) return int(QDialog::Rejected);
        EXPECT_FALSE(suppliers->AdvGlowButton1->isHidden());
        suppliers->EditNombre->setText("Aguas");
        suppliers->JvDBGrid1DblClick();
        suppliers->AdvGlowButton1Click();
        return int(QDialog::Accepted);
    });
    w->BtnBuscaProveedorClick();
    EXPECT_EQ(w->ComboProveedor->currentText(), "Aguas Claras");
    w->GuardarClick();
    EXPECT_EQ(w->idProveedor(), "0002");
    EXPECT_EQ(count("select count(*) from albaran where id_albaran = 'P-1' and id_proveedor = '0002'"), 1);
}

TEST_F(GoodsReceived, SavedPricesFollowTheChosenCostAndReachThePacksOfTheArticle) {
    // Article 00003 is a pack of two 00001.
    shopExec("insert into pack (id_complementog, id_complementog1, cantidad) values ('00003', '00001', 2)");
    shopExec("update complementog set impuesto2 = 5 where id_complementog = '00001'");
    // The two taxes are added, not applied one on the other: 0.5 × 1.15 = 0.575, where compounding
    // would give 0.5775. With the first tax alone the cost is 0.55, and without taxes it stays
    // 0.5.
    struct Case {
        bool withTaxes;
        bool secondTax;
        double cost; // precio_compra of the article after the line
    } cases[] = {{false, false, 0.5}, {true, false, 0.55}, {true, true, 0.575}};
    int note = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(note));
        TFrmEntradaAlbaranes* w = open();
        ASSERT_TRUE(newNote(w, QString("T-%1").arg(++note), "Bebidas del Sur"));
        QTest::keyClicks(w->busqueda, "Agua");
        w->AnadirSeleccionadoClick();
        w->RadioConImpuestos->setChecked(c.withTaxes);
        w->CheckIva2->setChecked(c.secondTax);
        w->EditPrecio->setText("0,5");
        w->spinpvp->setText("1.32");
        // setText does not emit textEdited, so the signal is raised by hand. 1.32 without its 10 %
        // tax is 1.2, also in the case where the second tax is ticked.
        emit w->spinpvp->textEdited("1.32"); // the net sale price follows the taxed one
        EXPECT_EQ(w->spinprecioventa->text(), "1.2");
        w->AceptarClick();
        EXPECT_NEAR(
            shopScalar("select precio_compra from complementog where id_complementog = '00001'").toDouble(),
            c.cost, 1e-9);
        // The pack's cost follows its contents, two units of 00001, so the first case gives 1 and
        // the second 1.1.
        EXPECT_NEAR(
            shopScalar("select precio_compra from complementog where id_complementog = '00003'").toDouble(),
            2 * c.cost, 1e-9);
        EXPECT_DOUBLE_EQ(
            shopScalar("select precio from complementog where id_complementog = '00001'").toDouble(), 1.2);
        EXPECT_DOUBLE_EQ(
            shopScalar("select pvp from complementog where id_complementog = '00001'").toDouble(), 1.32);
        EXPECT_DOUBLE_EQ(
            shopScalar("select impuesto2 from alb_comg where id_albaran = ?", {QString("T-%1").arg(note)})
                .toDouble(),
            c.secondTax ? 5 : 0);
        delete window.data();
    }
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "aplicarimpuesto2alb", ""), "Y");
    EXPECT_EQ(
        count("select count(*) from pproveedor where id_complementog = '00001' and id_proveedor = '0001'"),
        1);
}

// Goods sent back are a negative line: asked, kept only when confirmed. Amounts are read
// as a Spanish workstation types them, and a malformed one saves nothing.
TEST_F(GoodsReceived, ALineOfGoodsSentBackIsAskedAndMalformedAmountsAreRefused) {
    // The default locale belongs to the whole process: it is set before the window is built, so
    // that the window works with it, and put back to C at the end.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    TFrmEntradaAlbaranes* w = open();
    ASSERT_TRUE(newNote(w, "D-1", "Bebidas del Sur"));
    // The note's date is the workstation's order with four digits of year.
    EXPECT_EQ(w->DateAlbaran->displayFormat(), "d/M/yyyy");
    // The order of the cases matters, since they share one note. The stock given is the total
    // expected for the article, and refused lines expect 0, so the Agua line that is confirmed has
    // to come after the refused ones. The row for 00002 shows both uses of the point: 12.5 is
    // twelve and a half, while in 1.234,50 it groups thousands and the value is 1234.5.
    struct Case {
        const char* search;
        const char* article;
        const char* quantity;
        const char* price;
        QMessageBox::StandardButton answer; // to the question, when one is asked
        double stock;                       // NAN: nothing saved
        const char* said;
    } cases[] = {
        {"Agua", "00001", "-3", "0,5", QMessageBox::No, NAN, "«Cantidad» es negativo (-3)"},
        {"Agua", "00001", "2", "-1", QMessageBox::NoButton, NAN, "«Precio» no puede ser negativo"},
        {"Agua", "00001", "abc", "1", QMessageBox::NoButton, NAN, "«Cantidad» no es un número: «abc»"},
        {"Agua", "00001", "", "1", QMessageBox::NoButton, NAN, "Escriba un número en «Cantidad»"},
        {"Agua", "00001", "1.23.4", "1", QMessageBox::NoButton, NAN, "«Cantidad» no es un número"},
        {"Agua", "00001", "2", "1,2,3", QMessageBox::NoButton, NAN, "«Precio» no es un número"},
        {"Agua", "00001", "-3", "0,5", QMessageBox::Yes, -3, "«Cantidad» es negativo (-3)"},
        {"8410002", "00002", "12.5", "1.234,50", QMessageBox::NoButton, 12.5, nullptr},
        {"Bocadillo", "00003", "0,001", "1", QMessageBox::NoButton, 0.001, nullptr},
    };
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " at " + c.price);
        dialogs_->seen.clear();
        // An answer is queued only where a question is expected; one left over could answer a
        // later case.
        if (c.answer != QMessageBox::NoButton) dialogs_->button(c.answer);
        w->busqueda->clear();
        QTest::keyClicks(w->busqueda, c.search);
        ASSERT_FALSE(w->QResultado->isEmpty());
        w->AnadirSeleccionadoClick();
        w->EditCantidad->setText(c.quantity);
        w->EditPrecio->setText(c.price);
        w->AceptarClick();
        if (!std::isnan(c.stock))
            ++lines;
        else
            w->CancelarLineaClick();
        EXPECT_EQ(shopScalar("select count(*) from alb_comg where id_albaran = 'D-1'").toInt(), lines);
        EXPECT_NEAR(shopScalar("select cantidad from almacen_complementg where id_complementog = ? and "
                               "id_almacen = '01'",
                               {c.article})
                        .toDouble(),
                    std::isnan(c.stock) ? 0 : c.stock, 1e-9);
        if (c.said)
            EXPECT_TRUE(dialogs_->saw(c.said)) << dialogs_->texts().join("|").toStdString();
        else
            EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join("|").toStdString();
    }
    EXPECT_DOUBLE_EQ(
        shopScalar("select precio from alb_comg where id_albaran = 'D-1' and id_complementog = '00002'")
            .toDouble(),
        1234.5);
    QLocale::setDefault(QLocale::c());
}

// Another workstation deletes the open note, lines and all, between two steps of this
// one: the step writes nothing, says the note is gone and brings back the list.
TEST_F(GoodsReceived, ANoteDeletedElsewhereTakesNoLineAndMovesNoStock) {
    struct Case {
        const char* step;
        std::function<void(TFrmEntradaAlbaranes*)> run;
    };
    // Steps taken at a window whose note is already gone. A line being prepared is there in each
    // run, but only the first step accepts it.
    const QList<Case> cases{
        {"accepting a line", [](TFrmEntradaAlbaranes* w) { w->AceptarClick(); }},
        {"deleting a line",
         [this](TFrmEntradaAlbaranes* w) {
             dialogs_->button(QMessageBox::Yes);
             w->BorrarLinea(0);
         }},
        {"deleting the note",
         [this](TFrmEntradaAlbaranes* w) {
             dialogs_->button(QMessageBox::Yes);
             w->EliminarAlbaranClick();
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const QString number = QString("G-%1").arg(++n);
        TFrmEntradaAlbaranes* w = open();
        ASSERT_TRUE(newNote(w, number, "Bebidas del Sur"));
        receive(w, {"Agua", 2, 1});
        ASSERT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 2);
        // Prepares a second line without accepting it, so that the first case has something to
        // refuse: 3 units of 00002 that must not enter.
        QTest::keyClicks(w->busqueda, "Zumo");
        w->AnadirSeleccionadoClick();
        w->EditCantidad->setText("3");
        // Elsewhere the note goes, as "Eliminar Albarán sin alterar Stock" takes it.
        shopExec("delete from alb_comg where id_albaran = ?", {number});
        shopExec("delete from albaran where id_albaran = ?", {number});
        dialogs_->seen.clear();
        c.run(w);
        EXPECT_TRUE(dialogs_->saw(QString("El albarán %1 ya no existe").arg(number)))
            << dialogs_->texts().join("|").toStdString();
        EXPECT_EQ(count("select count(*) from alb_comg"), 0);
        EXPECT_DOUBLE_EQ(stockField("cantidad", "00001").toDouble(), 2);
        EXPECT_DOUBLE_EQ(stockField("cantidad", "00002").toDouble(), 0);
        EXPECT_EQ(w->AdvOfficePager1->currentIndex(), 0);
        EXPECT_TRUE(w->idAlbaran().isEmpty());
        // The received units outlive their note, so the stock is set to 0 for the next round,
        // which again expects exactly 2.
        shopExec("update almacen_complementg set cantidad = 0");
        delete window.data();
    }
}
