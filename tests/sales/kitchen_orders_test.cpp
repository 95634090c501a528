/*
 * Sends kitchen orders from the sales screen to a printer that writes files, and edits the notes
 * of a sale line through the picker dialog. BitBtn5Click() prints the kitchen lines not yet sent
 * and then marks lines as sent in their cocina column, so the tests compare three things: the
 * paper produced, the marks in the database and the marks in the grid. Notes are checked first as
 * plain text through toggle() and then through the picker, which writes them to the current line.
 * The report settings are shared by the whole process, so the fixture resets them after each test.
 */
#include "core/unitmodhotel.h"
#include "printing/reportengine.h"
#include "sales/unitinsnotacocina.h"
#include "tests/sales/salesfixture.h"
#include "widgets/touchbutton.h"

#include <QProcess>
#include <QRadioButton>

// Kitchen orders sent from the sales screen, and the kitchen options of a line.
class KitchenOrders : public SalesTest {
  protected:
    // Two of the articles are made kitchen articles on the printer "Cocina". The mineral water is
    // left out on purpose, so the tests have a line that must not appear on the paper.
    void SetUp() override {
        SalesTest::SetUp();
        paper_ = tmp_->filePath("paper");
        QDir().mkpath(paper_);
        report::setPaperOutputFolder(paper_);
        // The sandwich goes to the kitchen in course 3; the coffee takes the screen's course.
        shopExec("update complementog set cocina = 'Y', impresora = 'Cocina' where id_complementog in "
                 "('00002', '00003')");
        shopExec("update complementog set bloque_cocina = 3 where id_complementog = '00003'");
        settings().WriteString("CONFIGURACION", "notapre", "S"); // straight to the printer
    }
    void TearDown() override {
        report::setPaperOutputFolder({});
        report::setFailingPrinters({});
        SalesTest::TearDown();
    }
    // Needs the pdftotext program on the path. If it cannot start, the result is an empty string,
    // so the checks for expected words fail while those for absent words still pass.
    static QString pdfText(const QString& file) {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Reads the marks in line order straight from the database, so they can be compared with what
    // the grid holds.
    QList<double> sent() {
        QList<double> out;
        QSqlQuery q = db::run(shop(), "select cocina from ventadir_comg where id_venta = ? order by id_linea",
                              {saleId()});
        while (q.next())
            out << q.value(0).toDouble();
        return out;
    }
    QString paper_;
};

TEST_F(KitchenOrders, AnOrderOfTwoCoursesIsPrintedAndItsLinesMarkedSent) {
    TFrmVentas& w = open();
    // The index counts from 0, so 1 selects course "2". It is set before the lines are added
    // because a line takes its course as it is added: the coffee and the water get 2, while the
    // sandwich keeps its own 3.
    TFrmVentas::setItemIndex(w.radiobloque, 1); // course "2"
    w.PonerLineas("00002", 0);
    w.PonerLineas("00003", 0); // its own course 3
    w.PonerLineas("00001", 0); // not a kitchen article
    QSqlQuery q = db::run(
        shop(), "select bloque_cocina from ventadir_comg where id_venta = ? order by id_linea", {saleId()});
    QList<int> courses;
    while (q.next())
        courses << q.value(0).toInt();
    EXPECT_EQ(courses, QList<int>({2, 3, 2}));

    w.BitBtn5Click();
    ASSERT_EQ(report::paperJobs().size(), 1);
    EXPECT_EQ(report::paperJobs()[0].printer, "Cocina");
    const QString text = pdfText(report::paperJobs()[0].file);
    EXPECT_TRUE(text.contains("Café con leche")) << text.toStdString();
    EXPECT_TRUE(text.contains("Bocadillo de jamón")) << text.toStdString();
    EXPECT_FALSE(text.contains("Agua mineral")) << text.toStdString();
    // The water is marked too although it is not printed, so a mark of 1 means the line has been
    // dealt with, not that it was on the paper.
    EXPECT_EQ(sent(), QList<double>({1, 1, 1}));
    // The grid shows the marks.
    ASSERT_TRUE(w.QLineas->locate("id_linea", 2));
    EXPECT_DOUBLE_EQ(w.QLineas->number("cocina"), 1);
    EXPECT_FALSE(dialogs_->saw("No se ha podido imprimir"));

    // Sending again without anything new prints nothing.
    report::paperJobs().clear();
    w.BitBtn5Click();
    EXPECT_TRUE(report::paperJobs().isEmpty());
}

TEST_F(KitchenOrders, AFailedKitchenPrintLeavesTheLinesUnsentAndSaysSo) {
    TFrmVentas& w = open();
    w.PonerLineas("00002", 0);
    w.PonerLineas("00003", 0);
    // The marks may be written only once the print has succeeded. Marked earlier, these lines
    // would be skipped by the next send and never reach the kitchen.
    report::setFailingPrinters({"Cocina"});
    w.BitBtn5Click();
    EXPECT_EQ(sent(), QList<double>({0, 0}));
    EXPECT_TRUE(dialogs_->saw("No se ha podido imprimir la orden de cocina"))
        << dialogs_->texts().join("\n").toStdString();
    ASSERT_TRUE(w.QLineas->locate("id_linea", 1));
    EXPECT_DOUBLE_EQ(w.QLineas->number("cocina"), 0);

    // Once the printer is back the same lines go out.
    report::setFailingPrinters({});
    w.BitBtn5Click();
    EXPECT_EQ(sent(), QList<double>({1, 1}));
}

TEST_F(KitchenOrders, ASaleClosedElsewhereGetsNoOrderTurnNorMarks) {
    TFrmVentas& w = open();
    w.PonerLineas("00003", 0);
    // Kept now because the screen moves on to another sale below, after which saleId() no longer
    // gives this one.
    const qlonglong venta = saleId();
    // The second workstation closes it while this screen still shows it.
    shopExec("update ventadirecta set cerrada = 'S', id_tiquet = 9, hora = '10:00:00' where id_venta = ?",
             {venta});
    w.BitBtn5Click();
    EXPECT_TRUE(report::paperJobs().isEmpty());
    EXPECT_EQ(saleField(venta, "hora"), "10:00:00");
    // The turn may be null for a sale that never got one, so null is read as 0.
    EXPECT_EQ(shopScalar("select coalesce(turno, 0) from ventadirecta where id_venta = ?", {venta}).toInt(),
              0);
    EXPECT_EQ(shopScalar("select cocina from ventadir_comg where id_venta = ?", {venta}).toDouble(), 0);
    EXPECT_TRUE(dialogs_->saw("La venta " + QString::number(venta) + " ya no está abierta"));
    EXPECT_NE(saleId(), venta);
    EXPECT_EQ(saleField(venta, "cerrada"), "S");
}

TEST_F(KitchenOrders, NotesAreToggledAsWholePieces) {
    // A note is added as " * " plus its text and compared as a whole piece, with case. "Sal"
    // therefore neither matches inside "Salsa" nor equals "sal". If a note is there twice, only
    // the first goes: " * Sal * Salsa * Sal" becomes " * Salsa * Sal". A first piece without the
    // leading mark is kept as it is.
    const struct {
        const char *before, *note, *after;
    } cases[] = {
        {"", "Sal", " * Sal"},
        {" * Sal", "Sal", ""},
        {" * Salsa", "Sal", " * Salsa * Sal"},
        {" * Salsa * Sal", "Sal", " * Salsa"},
        {" * Sal * Salsa * Sal", "Sal", " * Salsa * Sal"},
        {" * sal", "Sal", " * sal * Sal"},
        {"Sin prisa * Poco hecho", "Poco hecho", "Sin prisa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrmInsNotacocina::toggle(c.before, c.note), c.after) << c.before << " / " << c.note;
}

TEST_F(KitchenOrders, ThePickerPutsNotesOnTheCurrentLineAndTakesThemOff) {
    shopExec("insert into notacocina (id_nota, nota) values ('0001', 'Sal'), ('0002', 'Salsa'), "
             "('0003', 'Poco hecho'), ('0004', 'Sin hielo')");
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    w.PonerLineas("00003", 0);
    auto nota = [&](int line) {
        return shopScalar("select nota from ventadir_comg where id_venta = ? and id_linea = ?",
                          {saleId(), line})
            .toString();
    };
    {
        TFrmInsNotacocina picker(&w, w.QLineas);
        ASSERT_EQ(picker.tiles().size(), 4); // no notes of its own: all of them
        EXPECT_FALSE(picker.BitBtnSiguiente->isVisible());
        picker.notaClick("Salsa");
        picker.notaClick("Sal");
        EXPECT_EQ(nota(2), " * Salsa * Sal");
        EXPECT_EQ(picker.DBText1->text(), " * Salsa * Sal");
        picker.notaClick("Sal");
        EXPECT_EQ(nota(2), " * Salsa");
        picker.notaClick("Salsa");
        EXPECT_TRUE(nota(2).isEmpty());
        EXPECT_TRUE(nota(1).isEmpty());
        // The line holds 200 characters of notes: one more that would not fit is refused in a
        // sentence, and the notes on it stay.
        const QString longNote = QString(120, 'x');
        picker.notaClick(longNote);
        // The first long note takes 3 + 120 = 123 characters. The second would add 3 + 121 = 124
        // and reach 247, so it has to be refused before the database is asked to store it.
        picker.notaClick(longNote + "y");
        EXPECT_EQ(nota(2), " * " + longNote);
        EXPECT_TRUE(dialogs_->saw("Las notas de la línea no admiten más de 200 caracteres"))
            << dialogs_->texts().join("\n").toStdString();
        EXPECT_FALSE(dialogs_->saw("Data too long"));
        // Clicking the note again removes it, leaving the line empty for the second part.
        picker.notaClick(longNote);
        picker.BitBtn1Click();
    }
    EXPECT_EQ(ModHotel->notacocina->recordCount(), 4);

    // An article with notes of its own offers only those.
    shopExec(
        "insert into pnotacocina (id_nota, id_complementog) values ('0003', '00003'), ('0004', '00003')");
    ASSERT_TRUE(w.QLineas->locate("id_linea", 2));
    // Prepares what the test does with the next modal dialog; it runs when the grid click below
    // opens the picker.
    dialogs_->modal([&](QDialog* d) {
        auto* picker = qobject_cast<TFrmInsNotacocina*>(d);
        EXPECT_NE(picker, nullptr);
        // An ASSERT cannot be used in a lambda that returns a value, so the null case is left by
        // hand.
        if (!picker) return int(QDialog::Rejected);
        QStringList shown;
        for (TouchButton* t : picker->tiles())
            shown << t->text();
        EXPECT_EQ(shown, QStringList({"Poco hecho", "Sin hielo"}));
        picker->tiles()[0]->click();
        picker->BitBtn1Click();
        return picker->result();
    });
    // The screen opens the picker through this hook, which the test fills in so that the click on
    // column 8 leads to a real picker on the same lines.
    TFrmVentas::windows.kitchenOptions = [](TFrmVentas& v) {
        TFrmInsNotacocina picker(&v, v.QLineas);
        dialogs::runModal(&picker);
    };
    w.DBGrid1CellClick(8);
    EXPECT_EQ(nota(2), " * Poco hecho");
    // The shared list is on every note again.
    EXPECT_EQ(ModHotel->notacocina->recordCount(), 4);
}

TEST_F(KitchenOrders, MoreThanThirtyNotesArePaged) {
    for (int i = 1; i <= 31; ++i)
        shopExec("insert into notacocina (id_nota, nota) values (?, ?)",
                 {QString("%1").arg(i, 4, 10, QChar('0')), QString("Nota %1").arg(i)});
    TFrmVentas& w = open();
    w.PonerLineas("00001", 0);
    TFrmInsNotacocina picker(&w, w.QLineas);
    picker.show();
    // With 31 notes the first page is full with 30 tiles and the second holds just one. Going back
    // has to return the offset to 0.
    EXPECT_EQ(picker.tiles().size(), 30);
    EXPECT_TRUE(picker.BitBtnSiguiente->isVisible());
    EXPECT_TRUE(picker.BitBtnAnterior->isVisible());
    picker.BitBtnSiguienteClick();
    ASSERT_EQ(picker.tiles().size(), 1);
    EXPECT_EQ(picker.tiles()[0]->text(), "Nota 31");
    picker.BitBtnAnteriorClick();
    EXPECT_EQ(picker.tiles().size(), 30);
    EXPECT_EQ(picker.offset(), 0);
    picker.BitBtn1Click();
}
