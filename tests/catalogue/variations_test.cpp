/*
 * Drives the article window against the shop's database for size and colour variations, lots,
 * stock, labels and pictures, and the image converter for the tables' pictures. The fixtures build
 * on one another: the first adds reference data and helpers to edit an article, the second a
 * temporary folder and readers for label rows and the printed PDF, the third makes pictures and
 * reads them back. Tests call the click handlers with a row and a column and then check the tables
 * by SQL. The article's own fields and its main picture are pending until the navigator's Post.
 * The label workstation and the default locale are global, so they are put back after use.
 */
#include "catalogue/unitconversorimagen.h"
#include "core/labellist.h"
#include "db/datasetmodel.h"
#include "printing/unitfunciones_print.h"
#include "tests/catalogue/cataloguefixture.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>

// Adds a second colour and size, so that a variation can be changed, and warehouse 03. article()
// gives an article rows of its own in two warehouses only, so 03 holds nothing but rows of
// variations.
class ArticleVariations : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        shopExec("insert into almacen (id_almacen, nom_almacen) values ('03', 'Trastienda')");
        shopExec("insert into colores (id_color, nombre) values ('02', 'Azul')");
        shopExec("insert into tallas (id_talla, nombre) values ('02', 'M')");
        // Label rows are stored under this name, in the column puesto, and it is cleared again in
        // TearDown() because it outlives the window.
        labellist::setWorkstation("CAJA-1");
    }
    void TearDown() override {
        labellist::setWorkstation({});
        CatalogueTest::TearDown();
    }
    // The article's page opened for editing, as "Editar" of the list does.
    TFrmComplementoG& edit(const QString& id) {
        TFrmComplementoG& w = window();
        w.EditCodigo->setText(id);
        w.JvDBGrid1CellClick(0, 12);
        EXPECT_EQ(ModHotel->complementog->text("id_complementog"), id);
        return w;
    }
    // findText() gives -1 for a text that is not in the list, which leaves the combo without a
    // choice; a size that does not exist is then refused by AceptarTallaClick(), whose result is
    // returned.
    bool newVariation(TFrmComplementoG& w, const QString& color, const QString& talla,
                      const QString& code = {}) {
        w.AnadirTallaClick();
        w.combotallacolor->setCurrentIndex(w.combotallacolor->findText(color));
        w.combotallatalla->setCurrentIndex(w.combotallatalla->findText(talla));
        w.edittallacodbarras->setText(code);
        return w.AceptarTallaClick();
    }
    // Puts the rows of all warehouses in one string, such as "company/centre/01:0:0:Rojo-XL",
    // holding quantity, minimum and description. Ordering by warehouse keeps the comparison
    // stable, and no rows at all give an empty string.
    QString stockRows(const QString& article, int variation) {
        return shopScalar("select group_concat(concat(id_empresa, '/', id_centro, '/', id_almacen, ':', "
                          "cantidad, ':', "
                          "stock_minimo, ':', desc_variacion) order by id_almacen separator ' ') from "
                          "almacen_complementg where id_complementog = ? and variacion = ?",
                          {article, variation})
            .toString();
    }
    // Variation 0 stands for the article itself. Callers look the row up again after a save
    // instead of trusting an old index; -1 means that the grid has no such row.
    int stockRow(TFrmComplementoG& w, const QString& warehouse, int variation) {
        for (int r = 0; r < w.QAlmacen->recordCount(); ++r)
            if (w.QAlmacen->valueAt(r, "id_almacen").toString() == warehouse &&
                w.QAlmacen->valueAt(r, "variacion").toInt() == variation)
                return r;
        return -1;
    }
    // Goes through the model as the grid's editor does, so a cell that refuses to be edited fails
    // here. The value is only pending until JvDBGrid2Guardar() is called.
    void type(TFrmComplementoG& w, int row, int column, const QVariant& value) {
        QAbstractItemModel* m = w.JvDBGrid2->model();
        EXPECT_TRUE(m->setData(m->index(row, column), value));
    }
};

TEST_F(ArticleVariations, ANewSizeAndColourGetsItsStockRowInEveryWarehouseAndFollowsItsColour) {
    article("00345", "Camiseta", 10, 21, "0001");
    TFrmComplementoG& w = edit("00345");
    const QString company = Tmodzelta::idEmpresaCentro(), centre = Tmodzelta::idCentro();

    // Without a size the row stays open and nothing is written.
    w.AnadirTallaClick();
    w.combotallacolor->setCurrentIndex(w.combotallacolor->findText("Rojo"));
    w.combotallatalla->setCurrentIndex(-1);
    EXPECT_FALSE(w.AceptarTallaClick());
    // The refused variation is still being inserted, so it has to be cancelled before
    // newVariation() can begin another.
    EXPECT_EQ(w.qctallas->state(), Dataset::State::Insert);
    EXPECT_EQ(count("select count(*) from variaciones"), 0);
    w.CancelarTallaClick();

    ASSERT_TRUE(newVariation(w, "Rojo", "XL", "777"));
    const int id = shopScalar("select id from variaciones where id_complementog = '00345'").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(shopScalar(
                  "select concat(tipo, '|', id_color, '|', id_talla, '|', codbarras, '|', color, '|', talla) "
                  "from variaciones")
                  .toString(),
              "T|01|01|777|Rojo|XL");
    // A new variation starts with quantity 0 and minimum 0; only the warehouse and the description
    // change between the rows.
    const QString row = "%1/%2/%3:0:0:%4";
    EXPECT_EQ(stockRows("00345", id), QStringList({row.arg(company, centre, "01", "Rojo-XL"),
                                                   row.arg(company, centre, "02", "Rojo-XL"),
                                                   row.arg(company, centre, "03", "Rojo-XL")})
                                          .join(' '));
    EXPECT_EQ(w.QAlmacen->recordCount(), 5) << "two rows of the article itself and three of the variation";
    EXPECT_EQ(w.JvDBGrid11->model()->data(w.JvDBGrid11->model()->index(0, 1)).toString(), "Rojo");

    // A new colour only renames its rows; the bar code made by the window wins over the typed one.
    w.checkautocod->setChecked(true);
    // In this grid column 3 prints labels, column 4 opens the variation for editing and column 5
    // deletes it.
    w.JvDBGrid11CellClick(0, 4);
    EXPECT_EQ(w.edittallacodbarras->text(), "777");
    w.combotallacolor->setCurrentIndex(w.combotallacolor->findText("Azul"));
    ASSERT_TRUE(w.AceptarTallaClick());
    // The id is the same as before, so the rows were renamed in place and not made again for a new
    // variation.
    EXPECT_EQ(stockRows("00345", id), QStringList({row.arg(company, centre, "01", "Azul-XL"),
                                                   row.arg(company, centre, "02", "Azul-XL"),
                                                   row.arg(company, centre, "03", "Azul-XL")})
                                          .join(' '));
    // The two literals join into 0001003450201, which lines up with family 0001, article 00345,
    // colour 02 and size 01. The code follows the new colour and replaces 777.
    EXPECT_EQ(shopScalar("select codbarras from variaciones where id = ?", {id}).toString(), "00010034502"
                                                                                             "01");

    // A refused stock row keeps neither the variation nor any of its rows.
    shopExec("create trigger refuse_rows before insert on almacen_complementg for each row begin if "
             "new.id_almacen = '03' then signal sqlstate '45000' set message_text = 'warehouse locked'; end "
             "if; end");
    // The trigger refuses warehouse 03 alone, so rows for 01 and 02 may already be written when it
    // strikes. Finding none of them shows that the variation and its rows are undone together.
    EXPECT_FALSE(newVariation(w, "Rojo", "M"));
    EXPECT_EQ(count("select count(*) from variaciones"), 1);
    EXPECT_EQ(count("select count(*) from almacen_complementg where variacion <> 0 and variacion <> ?", {id}),
              0);
    w.CancelarTallaClick();
    shopExec("drop trigger refuse_rows");

    // Deleting the variation takes its stock rows in every warehouse.
    w.JvDBGrid11CellClick(0, 5);
    EXPECT_EQ(count("select count(*) from variaciones"), 0);
    EXPECT_EQ(count("select count(*) from almacen_complementg where variacion = ?", {id}), 0);
    // The two rows left are the article's own, with variation 0; deleting by article alone would
    // have taken them too.
    EXPECT_EQ(count("select count(*) from almacen_complementg where id_complementog = '00345'"), 2);
}

TEST_F(ArticleVariations, ALotGetsItsStockRowsAndTheArticleItsWayOfTakingStock) {
    article("00346", "Yogur", 1, 10, "0001");
    TFrmComplementoG& w = edit("00346");
    w.AnadirLoteClick();
    // A new lot is offered with today's date, which is replaced below by a fixed one so that the
    // texts can be compared.
    EXPECT_EQ(w.fechalote->date(), QDate::currentDate());
    w.editlote->setText("L7");
    w.fechalote->setDate(QDate(2025, 12, 31));
    w.editlotecodbarras->setText("LOT7");
    ASSERT_TRUE(w.AceptarLoteClick());
    const int id =
        shopScalar("select id from variaciones where tipo = 'F' and id_complementog = '00346'").toInt();
    EXPECT_EQ(
        shopScalar("select concat(lote, '|', caducidad, '|', codbarras) from variaciones where id = ?", {id})
            .toString(),
        "L7|2025-12-31|LOT7");
    // The description joins lot and date with the day first, while the column caducidad keeps the
    // date as 2025-12-31.
    EXPECT_EQ(count("select count(*) from almacen_complementg where variacion = ? and desc_variacion = "
                    "'L7-31/12/2025'",
                    {id}),
              3);
    // The first radio button stores "Y" in fifo. It is a field of the article, so it needs the
    // navigator's Post, unlike the lot, which AceptarLoteClick() has already written.
    w.radiofifoart->findChildren<QRadioButton*>()[0]->click();
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(shopScalar("select fifo from complementog where id_complementog = '00346'").toString(), "Y");
    w.JvDBGrid12CellClick(0, 5);
    EXPECT_EQ(count("select count(*) from almacen_complementg where variacion = ?", {id}), 0);
}

TEST_F(ArticleVariations, ATypedStockIsACountOfItsOwnAndAMinimumAloneKeepsTheSalesMadeMeanwhile) {
    // The pair is the stock in the first and the second warehouse, so warehouse 01 starts with 7.
    article("00347", "Agua", 1, 10, "0001", {7, 3});
    TFrmComplementoG& w = edit("00347");
    const int row = stockRow(w, "01", 0);
    ASSERT_GE(row, 0);
    // Column 2 is the quantity and column 3 the minimum.
    type(w, row, 2, 12);
    ASSERT_TRUE(w.JvDBGrid2Guardar(row));
    EXPECT_DOUBLE_EQ(number("select cantidad from almacen_complementg where id_almacen = '01' and "
                            "id_complementog = '00347'"),
                     12);
    // A typed quantity is also recorded as a stock count, with the new figure 12 and the earlier
    // one 7, so that the difference can be traced.
    EXPECT_EQ(shopScalar("select concat(i.id_almacen, '|', l.cantidad, '|', l.cantidad_anterior, '|', "
                         "l.id_complementog, '|', l.complementog, '|', l.variacion) from inventario i join "
                         "inventario_complementg l on l.id_inventario = i.id_inventario")
                  .toString(),
              "01|12|7|00347|Agua|0");
    // "Guardar" again without a change records nothing.
    EXPECT_TRUE(w.JvDBGrid2Guardar(stockRow(w, "01", 0)));
    EXPECT_EQ(count("select count(*) from inventario_complementg"), 1);

    // A sale takes 2 while the grid shows 12; a new minimum alone leaves the sale's stock.
    shopExec("update almacen_complementg set cantidad = cantidad - 2 where id_almacen = '01' and "
             "id_complementog = '00347'");
    // The sale went past the window, so the grid still holds 12. Writing the whole row back would
    // undo the sale; only the minimum may be written, which leaves 12 - 2 = 10.
    const int again = stockRow(w, "01", 0);
    type(w, again, 3, 4);
    ASSERT_TRUE(w.JvDBGrid2Guardar(again));
    EXPECT_EQ(
        shopScalar("select concat(cantidad, '|', stock_minimo) from almacen_complementg where id_almacen = "
                   "'01' and id_complementog = '00347'")
            .toString(),
        "10|4");
    // A new minimum is no count, so no second line is recorded.
    EXPECT_EQ(count("select count(*) from inventario_complementg"), 1);

    // A refused count keeps neither the count nor the new quantity.
    shopExec("create trigger refuse_counts before insert on inventario for each row "
             "signal sqlstate '45000' set message_text = 'counts locked'");
    const int locked = stockRow(w, "01", 0);
    type(w, locked, 2, 20);
    EXPECT_FALSE(w.JvDBGrid2Guardar(locked));
    EXPECT_TRUE(dialogs_->saw("counts locked"));
    // The count and the quantity have to be saved together: with the count refused, the typed 20
    // must not reach the stock.
    EXPECT_DOUBLE_EQ(number("select cantidad from almacen_complementg where id_almacen = '01' and "
                            "id_complementog = '00347'"),
                     10);
    shopExec("drop trigger refuse_counts");
    // Drops the 20 still pending in the grid, so that the next step starts from the stored row.
    w.QAlmacen->cancel();

    // A quantity that is no number is refused, not taken as 0.
    const int third = stockRow(w, "01", 0);
    type(w, third, 2, "doce");
    EXPECT_FALSE(w.JvDBGrid2Guardar(third));
    EXPECT_TRUE(dialogs_->saw("«Cantidad» no es un número: «doce»."));
    EXPECT_DOUBLE_EQ(number("select cantidad from almacen_complementg where id_almacen = '01' and "
                            "id_complementog = '00347'"),
                     10);
    EXPECT_EQ(count("select count(*) from inventario_complementg"), 1);

    // Without the right to change stock the grid takes nothing.
    w.close();
    // The window is built anew so that it opens under the employee set next. The reference w is
    // dead from here on, hence the new name other.
    window_.reset();
    employee(8);
    TFrmComplementoG& other = edit("00347");
    // The model refuses the typing and the save refuses as well, so neither depends on the other
    // to keep the stock unchanged.
    EXPECT_FALSE(other.JvDBGrid2->model()->setData(other.JvDBGrid2->model()->index(0, 2), 99));
    EXPECT_FALSE(other.JvDBGrid2Guardar(0));
}

// ---------------------------------------------------------------- labels

class ArticleLabels : public ArticleVariations {
  protected:
    // Prints the labels of the current workstation through the real report and turns the PDF into
    // text. It needs the program pdftotext; without it the text comes back empty, and checks that
    // look for a word fail.
    QString pdfOfLabels(TFrmComplementoG&) {
        const QString folder = dir_.path();
        labellist::open(*ModHotel->Auxiliar);
        EXPECT_TRUE(TFrmFunciones::LLamaReportsPDF("CodBarras", "etiquetas", folder, ModZelta->empresa,
                                                   nullptr, ModHotel->Auxiliar));
        QProcess p;
        p.start("pdftotext", {"-layout", QDir(folder).filePath("etiquetas.pdf"), "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Gives bar code, name and variation text of each label as "code|name|text". The order of id
    // is the order in which the labels were made.
    QStringList labelRows(const QString& workstation) {
        QStringList out;
        QSqlQuery q =
            db::run(shop(), "select campo1, campo3, campo6 from auxiliar where puesto = ? order by id",
                    {workstation});
        while (q.next())
            out << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        return out;
    }
    // Each test gets a folder of its own, removed with its content when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST_F(ArticleLabels, LabelsOfTheResultsCarryTheVariationsAndPrintTheirBarCodes) {
    article("00350", "Agua", 1, 10, "0001", {2.7, 1}, "codbarras = '8410000000019', id_color = '01'");
    article("00351", "Camiseta", 10, 21, "0002", {0, 0}, "codbarras = 'CAM-351'");
    shopExec("insert into variaciones (id, id_complementog, tipo, id_color, id_talla, codbarras) values "
             "(31, '00351', 'T', '01', '01', ''), (32, '00351', 'T', '02', '02', '8412345678905')");
    shopExec("insert into variaciones (id, id_complementog, tipo, lote, caducidad, codbarras) values "
             "(33, '00351', 'F', 'L7', '2025-12-31', 'LOT-7')");
    // What the till keeps in the same table is not a label.
    shopExec("insert into auxiliar (id, campo1, campo2, campo3) values (900, '10.00', '0.00', '5.00')");
    TFrmComplementoG& w = window();
    w.EditNombre->setText("a"); // both articles
    ASSERT_EQ(listed(), QStringList({"00350", "00351"}));
    w.spinetiquetas->setValue(2);
    w.GenerarEtiquetasClick();
    // With 2 copies, Agua has no variations and gives 2 labels, while Camiseta gives 3 variations
    // x 2 = 6, so 8 in all.
    EXPECT_EQ(w.BtnContadorEtiquetas->text(), "8");
    const QString expiry = QLocale().toString(QDate(2025, 12, 31), QLocale::ShortFormat);
    // The variations are gone through once per copy, so the same one does not come twice in a row.
    // Variation 31 has no bar code and takes the article's CAM-351; the article without variations
    // shows its own colour.
    EXPECT_EQ(labelRows("CAJA-1"),
              QStringList({"8410000000019|Agua|-Rojo", "8410000000019|Agua|-Rojo",
                           "CAM-351|Camiseta|-Rojo-XL", "8412345678905|Camiseta|-Azul-M",
                           "LOT-7|Camiseta|-L7-" + expiry, "CAM-351|Camiseta|-Rojo-XL",
                           "8412345678905|Camiseta|-Azul-M", "LOT-7|Camiseta|-L7-" + expiry}));
    EXPECT_EQ(
        shopScalar(
            "select concat(coalesce(campo2, ''), '|', campo4, '|', campo5, '|', real1) from auxiliar where "
            "puesto = 'CAJA-1' order by id limit 1")
            .toString(),
        "|Bebidas|00350|1.1");
    const QString pdf = pdfOfLabels(w);
    // A valid EAN-13 prints its digits in groups under the bars; the others go as Code 128.
    EXPECT_TRUE(pdf.contains("412345") && pdf.contains("678905")) << pdf.toStdString();
    // 8410000000019 is no valid EAN-13: the weighted sum of its first twelve digits is 24, which
    // asks for check digit 6 and not 9. It goes as Code 128, which prints the number in one piece.
    EXPECT_TRUE(pdf.contains("8410000000019") && pdf.contains("CAM-351") && pdf.contains("LOT-7"));
    EXPECT_TRUE(pdf.contains("Camiseta"));
    EXPECT_FALSE(pdf.contains("10.00")) << "the till's row is no label";

    // By stock: 3.7 gives 3 labels, nothing gives none.
    w.ReiniciarEtiquetasClick();
    EXPECT_EQ(w.BtnContadorEtiquetas->text(), "0");
    w.checkstocketiquetas->setChecked(true);
    w.GenerarEtiquetasClick();
    // Agua has 2.7 in one warehouse and 1 in the other, 3.7 together, and the fraction is dropped.
    // Camiseta has no stock, and its variations were inserted here without stock rows.
    EXPECT_EQ(labelRows("CAJA-1").size(), 3);
    // Neither emptying the list nor making it again may touch the till's row, which carries no
    // workstation.
    EXPECT_EQ(count("select count(*) from auxiliar where id = 900"), 1);
}

TEST_F(ArticleLabels, ALotsDateOnItsLabelHasFourDigitsOfYear) {
    // Spain's short date format writes the year with two digits, 31/12/25, so a label that simply
    // used it would fail below.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    article("00355", "Leche", 1, 10, "0001", {0, 0}, "codbarras = 'LEC-355'");
    shopExec("insert into variaciones (id, id_complementog, tipo, lote, caducidad, codbarras) values "
             "(35, '00355', 'F', 'L9', '2025-12-31', 'LOT-9')");
    TFrmComplementoG& w = window();
    w.EditNombre->setText("Leche");
    ASSERT_EQ(listed(), QStringList({"00355"}));
    w.spinetiquetas->setValue(1);
    w.GenerarEtiquetasClick();
    EXPECT_TRUE(labelRows("CAJA-1").contains("LOT-9|Leche|-L9-31/12/2025"))
        << labelRows("CAJA-1").join(" ").toStdString();
    QLocale::setDefault(QLocale::c());
}

TEST_F(ArticleLabels, TwoWorkstationsKeepTheirOwnLists) {
    article("00352", "Agua", 1, 10, "0001", {1, 0}, "codbarras = '8410000000019'");
    article("00353", "Vino", 5, 21, "0002", {1, 0}, "codbarras = '8410000000026'");
    TFrmComplementoG& w = window();
    w.EditCodigo->setText("00352");
    w.GenerarEtiquetasClick();
    // The same window goes on with another workstation's list, as the name is looked up when the
    // list is used and not kept from its opening.
    labellist::setWorkstation("CAJA-2");
    w.EditCodigo->setText("00353");
    w.ReiniciarEtiquetasClick(); // the second workstation starts its list
    w.GenerarEtiquetasClick();
    EXPECT_EQ(w.BtnContadorEtiquetas->text(), "1");
    // The first list survives the restart made by the second workstation, because clearing goes by
    // workstation too.
    EXPECT_EQ(labelRows("CAJA-1"), QStringList({"8410000000019|Agua|"}));
    EXPECT_EQ(labelRows("CAJA-2"), QStringList({"8410000000026|Vino|"}));
    const QString pdf = pdfOfLabels(w);
    EXPECT_TRUE(pdf.contains("Vino"));
    EXPECT_FALSE(pdf.contains("Agua"));
}

TEST_F(ArticleLabels, OneArticlesLabelsAskTheirNumberAndLeaveTheListEmpty) {
    article("00354", "Agua", 1, 10, "0001", {1, 0}, "codbarras = '8410000000019'");
    shopExec("insert into variaciones (id, id_complementog, tipo, id_color, id_talla, codbarras) values "
             "(41, '00354', 'T', '01', '01', '')");
    TFrmComplementoG& w = window();
    w.EditCodigo->setText("00354");
    w.JvDBGrid1CellClick(0, 12);
    // While the article is being edited there is nothing to label yet.
    w.EtiquetaClick();
    EXPECT_TRUE(dialogs_->saw("Guarde primero el registro"));
    // The edit is dropped, so the label button of the variation below works on a saved article.
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);

    struct Case {
        QString typed;
        int rows;
        bool refused;
    };
    for (const Case& c : {Case{"3", 3, false}, Case{"x", 0, true}, Case{"0", 0, false}}) {
        dialogs_->seen.clear();
        QStringList printed;
        // Handlers are queued before the click because the click blocks until its dialogs are
        // closed: the first one answers the question for the number, the second the dialog that
        // follows it.
        dialogs_->modal([&](QDialog* d) {
            auto* box = qobject_cast<QInputDialog*>(d);
            EXPECT_NE(box, nullptr);
            if (box) {
                EXPECT_EQ(box->windowTitle(), "Cantidad");
                box->setTextValue(c.typed);
            }
            return int(QDialog::Accepted);
        });
        if (!c.refused)
            dialogs_->modal([&](QDialog*) {
                // The rows have to be read while this dialog is open, since the list is emptied
                // once it closes.
                printed = labelRows("CAJA-1");
                return int(QDialog::Accepted);
            });
        w.JvDBGrid11CellClick(0, 3);
        EXPECT_EQ(printed.size(), c.rows) << c.typed.toStdString();
        if (c.rows) {
            // Labels of a single variation keep its empty bar code, while those made from the
            // results fall back on the article's code.
            EXPECT_EQ(printed.first(), "|Agua|-Rojo-XL") << "the variation's own, empty, bar code";
        }
        EXPECT_EQ(dialogs_->saw("«Número de etiquetas» no es un número"), c.refused);
        // The list is empty after each case, refused or not, so one case's labels cannot be
        // counted in the next.
        EXPECT_TRUE(labelRows("CAJA-1").isEmpty());
    }
}

// ---------------------------------------------------------------- pictures

class ArticlePictures : public ArticleLabels {
  protected:
    // The file name is made from the size, so two pictures of the same size in one test share a
    // file and the later one replaces the earlier.
    QString picture(int w, int h, QColor color) {
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(color);
        const QString file = QDir(dir_.path()).filePath(QString("p%1x%2.png").arg(w).arg(h));
        EXPECT_TRUE(image.save(file));
        return file;
    }
    // The result is a null image when there is no row, when the column is empty or when its bytes
    // are no picture.
    QImage stored(const char* sql) { return QImage::fromData(shopScalar(sql).toByteArray()); }
};

TEST_F(ArticlePictures, APictureIsSmallForTheTillsWholeForTheWebAndOnlyOnceSaved) {
    // The longer side is brought down to 300 and the other keeps its proportion: 200 x 800 is
    // scaled by 0.375 to 75 x 300. A picture already within 300 x 300 is not enlarged.
    EXPECT_EQ(TFrmComplementoG::fitted({600, 300}), QSize(300, 150));
    EXPECT_EQ(TFrmComplementoG::fitted({200, 800}), QSize(75, 300));
    EXPECT_EQ(TFrmComplementoG::fitted({120, 90}), QSize(120, 90));
    article("00360", "Vino 1/2 botella", 5, 21, "0002");
    // The stored values are plain words and not pictures, which is enough to see whether the bytes
    // were replaced.
    shopExec("insert into complementogimg (id_complementog, imagen) values ('00360', 'old')");
    shopExec("insert into productoimg (id, imagen) values ('00360', 'oldweb')");
    TFrmComplementoG& w = edit("00360");

    // A change dropped with the edit leaves the stored pictures.
    ASSERT_TRUE(w.cargarImagen(picture(600, 300, Qt::red)));
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    EXPECT_EQ(shopScalar("select imagen from complementogimg where id_complementog = '00360'").toString(),
              "old");
    EXPECT_EQ(shopScalar("select imagen from productoimg where id = '00360'").toString(), "oldweb");
    w.EliminarImagenClick();
    w.JvDBNavigator1->BtnClick(DbNavigator::Cancel);
    EXPECT_EQ(count("select count(*) from productoimg where id = '00360'"), 1);

    // Saved, the tills get 300 x 150 and the web shop the whole 600 x 300.
    w.JvDBGrid1CellClick(0, 12);
    ASSERT_TRUE(w.cargarImagen(picture(600, 300, Qt::red)));
    // A file that cannot be read is refused without losing the picture chosen just before, which
    // is the one saved next.
    EXPECT_FALSE(w.cargarImagen(QDir(dir_.path()).filePath("none.png")));
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(stored("select imagen from complementogimg where id_complementog = '00360'").size(),
              QSize(300, 150));
    EXPECT_EQ(stored("select imagen from productoimg where id = '00360'").size(), QSize(600, 300));
    // The web picture is replaced, so the article still has a single row.
    EXPECT_EQ(count("select count(*) from productoimg where id = '00360'"), 1);

    // Exported under a plain file name made of the article's.
    EXPECT_EQ(TFrmComplementoG::safeFileName("Vino 1/2 botella"), "Vino 1_2 botella");
    // The slashes become underscores, giving ".._.._etc", and the dots at the start go, so the
    // name can neither climb to another folder nor be a hidden file.
    EXPECT_EQ(TFrmComplementoG::safeFileName("../../etc"), "_.._etc");
    QString proposed;
    dialogs_->modal([&](QDialog* d) {
        auto* f = qobject_cast<QFileDialog*>(d);
        // Both returns have to be int, as the type of the lambda is deduced from them; 0 is also
        // the value of a rejected dialog.
        if (!f) return 0;
        proposed = f->selectedFiles().value(0);
        f->selectFile(QDir(dir_.path()).filePath("export.bmp"));
        return int(QDialog::Accepted);
    });
    w.ExportarImagenClick();
    EXPECT_TRUE(proposed.endsWith("/Vino 1_2 botella.bmp")) << proposed.toStdString();
    // What is exported is the reduced picture of the tills, not the 600 x 300 one of the web.
    EXPECT_EQ(QImage(QDir(dir_.path()).filePath("export.bmp")).size(), QSize(300, 150));

    // Removed and saved: neither picture stays.
    w.JvDBGrid1CellClick(0, 12);
    w.EliminarImagenClick();
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_TRUE(stored("select imagen from complementogimg where id_complementog = '00360'").isNull());
    EXPECT_EQ(count("select count(*) from productoimg where id = '00360'"), 0);
}

TEST_F(ArticlePictures, TheWatermarkSitsInsideTheCornerAndMarkingTwiceIsMarkingOnce) {
    QImage base(400, 300, QImage::Format_RGB888);
    base.fill(QColor(200, 100, 50));
    QImage mark(100, 40, QImage::Format_RGB888);
    mark.fill(QColor(0, 0, 0));
    const QImage once = TFrmComplementoG::watermarked(base, mark);
    // The mark keeps 10 pixels from the right and the bottom: x runs from 400 - 100 - 10 = 290 to
    // 389 and y from 250 to 289. It is mixed in by half, so black over (200, 100, 50) gives (100,
    // 50, 25). The two points just outside keep their colour.
    EXPECT_EQ(once.pixelColor(290, 250), QColor(100, 50, 25));
    EXPECT_EQ(once.pixelColor(389, 289), QColor(100, 50, 25));
    EXPECT_EQ(once.pixelColor(289, 250), QColor(200, 100, 50));
    EXPECT_EQ(once.pixelColor(390, 290), QColor(200, 100, 50));
    // A mark larger than the picture is clipped to it.
    EXPECT_EQ(TFrmComplementoG::watermarked(mark, base).size(), mark.size());

    // MarcaAguaClick() takes the mark from this file, which is shared by all articles, so the test
    // removes it at the end.
    ASSERT_TRUE(mark.save(TFrmComplementoG::watermarkFile()));
    article("00361", "Agua", 1, 10, "0001");
    TFrmComplementoG& w = edit("00361");
    ASSERT_TRUE(w.cargarImagen(picture(400, 300, QColor(200, 100, 50))));
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    w.JvDBGrid1CellClick(0, 12);
    w.MarcaAguaClick();
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    const QImage first = stored("select imagen from productoimg where id = '00361'");
    EXPECT_EQ(first.size(), QSize(400, 300));
    EXPECT_EQ(first.pixelColor(300, 260), QColor(100, 50, 25));
    w.JvDBGrid1CellClick(0, 12);
    w.MarcaAguaClick();
    // The picture was marked and saved before, and is now marked twice more. Mixing the mark in
    // again would halve the colour from 100 to 50, so equality shows that it is applied to the
    // unmarked picture or left as it is.
    w.MarcaAguaClick();
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    const QImage twice = stored("select imagen from productoimg where id = '00361'");
    EXPECT_EQ(twice, first);
    EXPECT_EQ(stored("select imagen from complementogimg where id_complementog = '00361'"), first);
    QFile::remove(TFrmComplementoG::watermarkFile());
}

TEST_F(ArticlePictures, ExtraPicturesAreNumberedAfterTheHighest) {
    article("00362", "Agua", 1, 10, "0001");
    TFrmComplementoG& w = edit("00362");
    w.loadImagenes();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(w.anadirImagen(picture(10 + i, 10, Qt::blue)));
    // The argument is a position counted from 0, so this removes picture 2. The next one becomes
    // 4, not the free 2 and not the 3 that counting the remaining rows would give, which is still
    // taken. Adding 0 to id sorts it as a number.
    w.eliminarImagenExtra(1);
    ASSERT_TRUE(w.anadirImagen(picture(20, 10, Qt::blue)));
    EXPECT_EQ(shopScalar("select group_concat(concat(id, extension) order by 0 + id) from productoimgs where "
                         "id_complementog = '00362'")
                  .toString(),
              "1.png,3.png,4.png");
}

TEST_F(ArticlePictures, TheConverterStoresATablesPictureFittedOrCutWhereItWasDragged) {
    shopExec("insert into mesa (num_mesa, descripcion) values ('01', 'Ventana'), ('02', 'Barra')");
    Dataset tables("tables", TModHotel::connectionName);
    tables.setSql("select * from mesa order by num_mesa");
    tables.open();
    // The converter saves into the row on which this dataset stands, so table 02 has to be current
    // before it is used.
    ASSERT_TRUE(tables.locate("num_mesa", "02"));
    QImage original(100, 80, QImage::Format_RGB32);
    original.fill(Qt::green);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            original.setPixelColor(x, y, Qt::red);
    // The extension is in capitals to show that abrir() does not depend on its case.
    const QString bmp = QDir(dir_.path()).filePath("mesa.BMP");
    ASSERT_TRUE(original.save(bmp, "BMP"));
    const QString jpeg = QDir(dir_.path()).filePath("mesa.jpg");
    ASSERT_TRUE(original.save(jpeg, "JPEG"));

    {
        TFrmConversorImagen c;
        c.mesa = &tables;
        // destino chooses the column: "mesas" writes imagen and "mesasocupadas" writes
        // imagenocupada. A successful save clears it.
        c.destino = "mesas";
        c.FormShow();
        EXPECT_EQ(c.LabelOriginal->text(), "0x0");
        EXPECT_EQ(c.LabelResultado->text(), "62x74");
        EXPECT_FALSE(c.abrir(QDir(dir_.path()).filePath("none.jpg")));
        ASSERT_TRUE(c.abrir(bmp));
        EXPECT_EQ(c.LabelOriginal->text(), "100x80");
        ASSERT_TRUE(c.GuardarClick());
        EXPECT_TRUE(c.destino.isEmpty());
    }
    // BMP loses nothing, so the stored picture can be compared pixel by pixel with the original.
    EXPECT_EQ(stored("select imagen from mesa where num_mesa = '02'"), original);
    EXPECT_TRUE(stored("select imagen from mesa where num_mesa = '01'").isNull());

    TFrmConversorImagen c;
    c.mesa = &tables;
    c.destino = "mesasocupadas";
    ASSERT_TRUE(c.abrir(jpeg));
    c.RadioCortar->setChecked(true);
    // The drag from (5, 5) to (15, 10) moves the picture 10 to the right and 5 down, and the
    // result keeps its size. Pixel (14, 9) therefore shows (4, 4) of the original, inside the red
    // corner, while (0, 0) is left bare.
    c.arrastrar({5, 5}, {15, 10});
    EXPECT_EQ(c.offset(), QPoint(10, 5));
    ASSERT_TRUE(c.GuardarClick());
    const QImage cut = stored("select imagenocupada from mesa where num_mesa = '02'");
    EXPECT_EQ(cut.size(), QSize(100, 80));
    EXPECT_EQ(cut.pixelColor(0, 0), c.palette().color(QPalette::Window)) << "uncovered by the drag";
    // JPEG does not keep colours exactly, so red is only required to be strong.
    EXPECT_GT(cut.pixelColor(14, 9).red(), 150) << "the picture's corner moved with the drag";
    EXPECT_EQ(stored("select imagen from mesa where num_mesa = '02'"), original) << "the free picture stays";
}

TEST_F(ArticleVariations, ThePagesOfVariationsLotsStockAndPicturesFit1024x768) {
    article("00348", "Camiseta", 10, 21, "0001", {3, 1});
    TFrmComplementoG& w = window();
    // Qt does not let a window get smaller than its layout's minimum, so a page that needs more
    // room makes the picture taken below larger than 1024 x 768.
    w.resize(1024, 768);
    w.show();
    w.EditCodigo->setText("00348");
    w.JvDBGrid1CellClick(0, 12);
    ASSERT_TRUE(newVariation(w, "Rojo", "XL"));
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("..");
    struct Page {
        const char* name;
        std::function<void()> open;
    };
    const Page pages[] = {{"tabdatos", [] {}},
                          {"tabcolores", [&w] { w.AnadirTallaClick(); }},
                          {"tablotes", [&w] { w.AnadirLoteClick(); }},
                          {"tabstock", [] {}},
                          {"tabimagenes", [] {}}};
    for (const Page& p : pages) {
        auto* page = w.findChild<QWidget*>(p.name);
        ASSERT_NE(page, nullptr) << p.name;
        w.contenedor2->setCurrentWidget(page);
        p.open();
        // The layout and the painting of the newly opened page are still waiting as events;
        // without this the picture could show the page before it is arranged.
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1024, 768)) << p.name;
        // The pictures stay in the folder above the program's, one for each page, to be looked at
        // by eye.
        EXPECT_TRUE(shot.save(QDir(folder).filePath(QString("article-%1.png").arg(p.name))));
    }
    w.CancelarTallaClick();
    w.CancelarLoteClick();
    QAbstractItemModel* stock = w.JvDBGrid2->model();
    // Two rows of the article and three of the variation, one per warehouse. The first shows the 3
    // given to warehouse 01.
    ASSERT_EQ(stock->rowCount(), 5);
    EXPECT_EQ(stock->data(stock->index(0, 0)).toString(), "01 - Tienda");
    EXPECT_EQ(stock->data(stock->index(0, 2)).toDouble(), 3);
}

TEST_F(ArticleLabels, LabelsByStockGiveNoneToAnArticleWhoseStockIsNotKept) {
    article("00352", "Agua", 1, 10, "0001", {4, 0}, "codbarras = '8410000000019'");
    article("00353", "Servicio", 5, 21, "0002", {2, 0}, "codbarras = '8410000000026', inventario = 'N'");
    TFrmComplementoG& w = window();
    w.checkstocketiquetas->setChecked(true);
    w.GenerarEtiquetasClick();
    // Only Agua's 4 units count: the service has 2 in stock, but its inventario flag is "N", so
    // its quantity is ignored.
    EXPECT_EQ(labelRows("CAJA-1").size(), 4);
    EXPECT_EQ(w.BtnContadorEtiquetas->text(), "4");
}
