/*
 * Runs the room designer, the rooms window and the tables window against a test database and
 * compares what they show with what ends up in mesa and salon. Table positions go round in full:
 * placed in a designer, written when it closes, changes room or is destroyed, then read back by a
 * new designer and by the sales map. The two data windows work on datasets held by ModHotel, so a
 * test first moves the shared cursor with locate and then reads the window's editors. Scripted
 * dialog answers are queued before the call that asks.
 */
#include "dining/unitconfigcomedor.h"
#include "dining/unitmesa.h"
#include "dining/unitsalones.h"
#include "tests/dining/diningfixture.h"
#include "widgets/dbnavigator.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

class DiningRooms : public DiningTest {
  protected:
    void TearDown() override {
        // The file chooser is a static hook and outlives a test. The picture test sets it to a
        // lambda holding a reference to a local string, so it is emptied here before another test
        // can call it.
        TFrmConfigComedor::chooseFile = {};
        DiningTest::TearDown();
    }
    // Gives a table's place as "left,top,width,height", for example "368,158,73,73". A null
    // position reads as an empty part and a null size as 0, so one null column does not turn the
    // whole concat into null.
    QString stored(const QString& table) {
        return shopScalar(
                   "select concat(coalesce(izq, ''), ',', coalesce(top, ''), ',', coalesce(width, 0), ',', "
                   "coalesce(height, 0)) from mesa where num_mesa = ?",
                   {table})
            .toString();
    }
    // A designer whose lifetime the test owns.
    std::unique_ptr<TFrmConfigComedor> designer() {
        auto d = std::make_unique<TFrmConfigComedor>();
        // With WA_DeleteOnClose set, close() would delete an object that the unique_ptr deletes
        // again. Cleared, a test may still use the designer after closing it.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->resize(1024, 768);
        d->show();
        return d;
    }
};

TEST_F(DiningRooms, TablesPlacedInTheDesignerAreStoredAndDrawnAgainAtTheSamePlaces) {
    // The number is padded to two digits, "01" to "12", the form in which the tables are looked up
    // below.
    for (int n = 1; n <= 12; ++n)
        table(QString("%1").arg(n, 2, 10, QChar('0')), "01");
    auto d = designer();
    ASSERT_EQ(d->tables().size(), 12); // "00" is never shown here
    // Without "00" the default grid starts with the first table: 10-12 on the second row.
    EXPECT_EQ(d->table("01")->geometry(), QRect(8, 8, 73, 73));
    // Default places are 80 apart across and 78 down, nine to a row: table 12 is third on the
    // second row, so 8 + 2 * 80 = 168 and 8 + 78 = 86.
    EXPECT_EQ(d->table("10")->geometry(), QRect(8, 86, 73, 73));
    EXPECT_EQ(d->table("12")->geometry(), QRect(168, 86, 73, 73));

    // Table 03 dragged by its middle 200 right and 150 down; table 05 by its corner handle.
    dining::TBoton* t3 = d->table("03");
    // Mouse positions are relative to the button. From (30, 30) to (230, 180) is a shift of 200
    // and 150, which takes table 03 from its default (168, 8) to (368, 158). The release is again
    // at (30, 30) because the button has moved along under the pointer.
    QTest::mousePress(t3, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(t3, QPoint(230, 180));
    QTest::mouseRelease(t3, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(t3->geometry(), QRect(368, 158, 73, 73));
    dining::TBoton* t5 = d->table("05");
    // A press at (68, 68) lies in the corner of the 73 by 73 button and resizes it. The pointer
    // moves 47 and 30, giving 73 + 47 = 120 and 73 + 30 = 103. The top left corner stays, so the
    // release keeps the position of the last move.
    QTest::mousePress(t5, Qt::LeftButton, {}, QPoint(68, 68));
    QTest::mouseMove(t5, QPoint(115, 98));
    QTest::mouseRelease(t5, Qt::LeftButton, {}, QPoint(115, 98));
    EXPECT_EQ(t5->geometry(), QRect(328, 8, 120, 103));
    EXPECT_EQ(d->selected(), t5);
    EXPECT_EQ(d->touched(), QSet<QString>({"03", "05"}));
    d->close();

    // Only what was touched is stored; the rest stays unplaced.
    EXPECT_EQ(stored("03"), "368,158,73,73");
    EXPECT_EQ(stored("05"), "328,8,120,103");
    EXPECT_EQ(stored("04"), "0,0,0,0");

    // A new designer has none of the first one's state, so these places can come from the database
    // alone.
    auto again = designer();
    EXPECT_EQ(again->table("03")->geometry(), QRect(368, 158, 73, 73));
    EXPECT_EQ(again->table("05")->geometry(), QRect(328, 8, 120, 103));
    again->close();

    open();
    onMap([](TFrmComedorVentas& map) {
        EXPECT_EQ(map.table("03")->geometry(), QRect(368, 158, 73, 73));
        EXPECT_EQ(map.table("05")->geometry(), QRect(328, 8, 120, 103));
    });
}

// Both designers load tables 01 and 02 before either is changed. Were b to write every table it
// shows, its later close would put 01 back where b first read it.
TEST_F(DiningRooms, TwoDesignersKeepEachOthersTablesAndSwitchingRoomSavesFirst) {
    table("01", "01");
    table("02", "01");
    table("03", "02");
    auto a = designer();
    auto b = designer();
    a->moveTable(a->table("01"), QPoint(400, 300));
    b->moveTable(b->table("02"), QPoint(500, 100));
    a->close();
    b->close();
    EXPECT_EQ(stored("01"), "400,300,73,73");
    EXPECT_EQ(stored("02"), "500,100,73,73");

    auto c = designer();
    c->resizeTable(c->table("01"), QSize(150, 60));
    // Changing room has to store the resized table before the other room's tables replace it. The
    // check below runs while the designer is still open, so close() cannot be what wrote it.
    c->BtnSiguienteClick();
    EXPECT_EQ(c->LabelSalon->text(), "Terraza");
    EXPECT_EQ(stored("01"), "400,300,150,60");
    ASSERT_NE(c->table("03"), nullptr);
    // The default grid is laid out per room: 03 is the first table of Terraza and takes the first
    // place.
    EXPECT_EQ(c->table("03")->geometry(), QRect(8, 8, 73, 73));
    c->close();
    EXPECT_EQ(stored("03"), "0,0,0,0"); // never touched: not written

    // A designer freed without being closed (with the rooms window it came from) keeps its work too.
    auto d = designer();
    d->BtnSiguienteClick();
    d->moveTable(d->table("03"), QPoint(250, 250));
    // No close() runs here, so the move must be written as the designer is destroyed.
    d.reset();
    EXPECT_EQ(stored("03"), "250,250,73,73");
}

TEST_F(DiningRooms, ARoomPictureIsStoredAsABitmapOrAsTheBitmapFileItselfAndCanBeRemoved) {
    const QString jpg = tmp_->filePath("sala.jpg");
    const QString bmp = tmp_->filePath("SALA.BMP");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    ASSERT_TRUE(image.save(jpg, "JPG"));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are kept because a bitmap has to reach the database unchanged, not merely as
    // an equal picture.
    const QByteArray bmpBytes = f.readAll();

    auto d = designer();
    QString answer = jpg;
    // The lambda reads answer by reference, so assigning to answer picks the file for the next
    // click.
    TFrmConfigComedor::chooseFile = [&answer](QWidget*, const QString&) { return answer; };
    d->BtnCargarClick();
    QByteArray stored = shopScalar("select imagen from salon where id_salon = '01'").toByteArray();
    // The JPG is converted on loading: the stored bytes start with the bitmap signature "BM".
    // Decoding them and checking for 64 by 48 shows that a whole picture was stored.
    EXPECT_TRUE(stored.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(64, 48));

    answer = bmp;
    d->BtnCargarClick();
    EXPECT_EQ(shopScalar("select imagen from salon where id_salon = '01'").toByteArray(), bmpBytes);

    // A file that is no picture changes nothing.
    const QString broken = tmp_->filePath("roto.jpg");
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("not a picture");
    // Closing flushes the text to disk before the designer opens the file.
    b.close();
    answer = broken;
    d->BtnCargarClick();
    EXPECT_EQ(shopScalar("select imagen from salon where id_salon = '01'").toByteArray(), bmpBytes);

    d->BtnBorrarClick();
    // Removing the picture leaves a null column, not an empty value.
    EXPECT_TRUE(shopScalar("select imagen from salon where id_salon = '01'").isNull());
    d->close();
}

TEST_F(DiningRooms, TheRoomsWindowLinksItsRoomToTheWorkstationAndAsksBeforeDroppingChanges) {
    TFrmSalones w;
    // The window's editors follow the cursor of the shared Salon dataset, so moving it chooses the
    // room that the button links.
    ModHotel->Salon->locate("id_salon", "02");
    EXPECT_EQ(w.DBEdit2->text(), "Terraza");
    w.AdvGlowButton1Click();
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "NombreSalon", ""), "Terraza");
    EXPECT_EQ(w.Label4->text(), "Terraza");

    w.DBNavigator1->BtnClick(DbNavigator::Insert);
    // The new record is offered the next free code after rooms 01 and 02.
    EXPECT_EQ(w.DBEdit1->text(), "03");
    w.DBEdit2->setText("Barra");
    // QLineEdit::setText does not emit textEdited, which Qt sends for typing alone. It is emitted
    // by hand so that the field counts as edited by the user.
    emit w.DBEdit2->textEdited("Barra");
    // The answer is queued before FormCloseQuery asks. No keeps the window open with the room
    // unsaved; after Post nothing is pending and closing is allowed.
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(w.FormCloseQuery());
    w.DBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(shopScalar("select nombre from salon where id_salon = '03'").toString(), "Barra");
    EXPECT_TRUE(w.FormCloseQuery());
}

TEST_F(DiningRooms, ARoomsNameTypedStopsAtTheWidthOfItsColumnAndIsSaved) {
    TFrmSalones w;
    w.DBNavigator1->BtnClick(DbNavigator::Insert);
    // The name holds 150 characters: typing on past them changes nothing.
    const QString name = "Terraza " + QString(142, 'x');
    w.DBEdit2->setFocus();
    QTest::keyClicks(w.DBEdit2, name + "cubierta");
    EXPECT_EQ(w.DBEdit2->text(), name);
    w.DBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_FALSE(dialogs_->saw("Data too long")) << dialogs_->texts().join("\n").toStdString();
    EXPECT_EQ(shopScalar("select nombre from salon where id_salon = '03'").toString(), name);
}

TEST_F(DiningRooms, TheTablesWindowTakesOnlyTableNumbersAndTheDefaultRateEmptiesTheTableRate) {
    // The rate bears the same name as room 02, so "Terraza" occurs in both lists: the first combo
    // shows the table's room, the second its rate.
    shopExec("insert into tarifa (id_tarifa, nombre) values ('2', 'Terraza')");
    table("05", "01", "0", "0", 0, 0, "2");
    TFrmMesa w;
    ASSERT_TRUE(ModHotel->Mesa->locate("num_mesa", "05"));
    EXPECT_EQ(w.DBLookupComboBox1->currentText(), "Comedor");
    EXPECT_EQ(w.DBLookupComboBox2->currentText(), "Terraza");

    struct Typed {
        const char* keys;
        const char* shown;
    } typed[] = {{"12.5", "12."}, {"1a2", "12"}, {"x", ""}};
    // Letters are dropped and the rest kept, so "1a2" leaves "12" and "x" leaves nothing.
    for (const Typed& t : typed) {
        w.DBEdit1->clear();
        QTest::keyClicks(w.DBEdit1, t.keys);
        // Three characters at most: "12.5" stops at "12.".
        EXPECT_EQ(w.DBEdit1->text(), t.shown) << t.keys;
    }
    w.DBEdit1->clear();
    QTest::keyClicks(w.DBEdit1, "5.5");
    EXPECT_EQ(w.DBEdit1->text(), "5.5");
    // Typing put the record in edit mode. Cancelling drops "5.5", so the next part starts from
    // table 05 as stored.
    ModHotel->Mesa->cancel();

    ASSERT_TRUE(ModHotel->Mesa->locate("num_mesa", "05"));
    w.AdvGlowButton1Click();
    // A null also reads as an empty string here, so the check accepts a rate that is null or
    // empty.
    EXPECT_EQ(shopScalar("select id_tarifa from mesa where num_mesa = '05'").toString(), "");
    EXPECT_EQ(w.DBLookupComboBox2->currentText(), "");

    // The room chosen by name.
    w.DBLookupComboBox1->setCurrentIndex(w.DBLookupComboBox1->findText("Terraza"));
    // The change handler is called directly with the new index, as a choice made in the list would
    // do.
    w.DBLookupComboBox1Change(w.DBLookupComboBox1->currentIndex());
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(w.FormCloseQuery());
    w.DBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(shopScalar("select id_salon from mesa where num_mesa = '05'").toString(), "02");
}
