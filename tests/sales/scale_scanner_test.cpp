/*
 * Checks how the sales screen reads a weight, takes a scanned code, survives a device that is
 * unplugged, and counts the other open sales. The device tests write bytes to a pseudo-terminal
 * and look at the pending quantity in Edit1 or at the stored lines. Ports and settings must be
 * ready before open(), because the scanner's port is opened with the screen, while the scale waits
 * for its button. The scale is read through weigh(), which runs the timer's handler by hand; the
 * scanner and the reconnections are awaited with eventually().
 */
#include "printing/unitfunciones_devices.h"
#include "tests/sales/salesfixture.h"
#include "tests/sales/tillfixture.h"
#include "tests/support/ptypair.h"
#include "widgets/touchbutton.h"

#include <QDir>
#include <QLocale>
#include <QSerialPort>
#include <QTest>

// The scale and the scanner on pseudo-terminals: the test writes at the device's end.
class ScaleScanner : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        const QString dir = tmp_->filePath("dev");
        QDir().mkpath(dir);
        // The ports of the test are found in this folder, one subfolder for each device. It is a
        // static setting, so TearDown empties it again.
        TFrmFunciones::setExtraDeviceFolder(dir);
        QString why;
        QDir().mkpath(dir + "/scale");
        QDir().mkpath(dir + "/scanner");
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // its two ports. TearDown still runs.
        ASSERT_TRUE(scale_.start(dir + "/scale", &why)) << why.toStdString();
        ASSERT_TRUE(scanner_.start(dir + "/scanner", &why)) << why.toStdString();
        settings().WriteString("CONFIGURACION", "balanza", "S");
        settings().WriteString("CONFIGURACION", "puertobalanza", scale_.device());
        settings().WriteString("CONFIGURACION", "scaner", "S");
        settings().WriteString("CONFIGURACION", "puertoscaner", scanner_.device());
        // The weights are expected with a decimal comma, as in "1,235". The default locale belongs
        // to the whole process, so TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    }
    void TearDown() override {
        // The screen is destroyed in here, before the locale and the device folder it was running
        // with are taken away.
        SalesTest::TearDown();
        QLocale::setDefault(QLocale::c());
        TFrmFunciones::setExtraDeviceFolder({});
    }
    // Positions count from 1 and include both ends. In "ST,GS,+  1.235kg" positions 9 to 10 hold "
    // 1" and 12 to 14 hold "235", which gives 1,235; the point at 11 is skipped.
    void positions(int ini, int fin, int dini, int dfin, const QString& minimo = "0") {
        settings().WriteString("CONFIGURACION", "pesoini", QString::number(ini));
        settings().WriteString("CONFIGURACION", "pesofin", QString::number(fin));
        settings().WriteString("CONFIGURACION", "pesodini", QString::number(dini));
        settings().WriteString("CONFIGURACION", "pesodfin", QString::number(dfin));
        settings().WriteString("CONFIGURACION", "pesominimo", minimo);
    }
    // What the scale sends, read by the screen's own timer.
    QString weigh(TFrmVentas& w, const QByteArray& reply) {
        // Emptied first, so that a text found afterwards was written by this reading and an empty
        // one means that nothing was accepted.
        w.Edit1->clear();
        scale_.send(reply);
        // Waits for the whole reply or for new bytes, at most three seconds. The outcome is not
        // checked here: if nothing came, the text returned shows it.
        eventually(
            [&] { return w.balanza->bytesAvailable() >= reply.size() || w.balanza->waitForReadyRead(20); },
            3000);
        w.timerbalanzaTimer();
        return w.Edit1->text();
    }
    PtyPair scale_, scanner_;
};

TEST_F(ScaleScanner, TheWeightIsReadFromItsPositionsIntoThePendingQuantity) {
    // The minimum is written with a comma, 0,5: of the frames below 1.235 and 2.500 pass and 0.235
    // does not.
    positions(9, 10, 12, 14, "0,5");
    TFrmVentas& w = open();
    ASSERT_FALSE(w.cmbbalanza->isHidden());
    w.cmbbalanzaClick();
    ASSERT_TRUE(w.balanzaEncendida());
    EXPECT_EQ(weigh(w, "ST,GS,+  1.235kg\r\n"), "1,235");
    // Under the minimum weight the quantity stays empty.
    EXPECT_EQ(weigh(w, "ST,GS,+  0.235kg\r\n"), "");
    // The weight becomes the next line's quantity.
    EXPECT_EQ(weigh(w, "ST,GS,+  2.500kg\r\n"), "2,500");
    w.PonerLineas("00003", 0);
    EXPECT_DOUBLE_EQ(lines(saleId()).last().cantidad, 2.5);
    // Switching it off clears what it wrote; F5 switches it again.
    weigh(w, "ST,GS,+  1.235kg\r\n");
    w.cmbbalanzaClick();
    EXPECT_FALSE(w.balanzaEncendida());
    EXPECT_EQ(w.Edit1->text(), "");
    QTest::keyClick(w.EditBarras, Qt::Key_F5);
    EXPECT_TRUE(w.balanzaEncendida());
}

TEST_F(ScaleScanner, AWeightIsReadOnlyFromAWholeFrame) {
    positions(9, 10, 12, 14);
    TFrmVentas& w = open();
    w.cmbbalanzaClick();
    // One frame in two reads: nothing until its end came, then the whole weight.
    EXPECT_EQ(weigh(w, "ST,GS,+  1"), "");
    // The rest completes the frame begun above to "ST,GS,+  1.235kg", so the first piece must have
    // been kept between two runs of the timer.
    EXPECT_EQ(weigh(w, ".235kg\r\n"), "1,235");
    // A scale that sends without being asked: the last whole frame, never a mix of two.
    EXPECT_EQ(weigh(w, "ST,GS,+  2.500kg\r\nST,GS,+  2.505kg\r\nST,GS,+  9."), "2,505");
    // The "ST,GS,+  9." left over from the reading above is joined with this piece and read as
    // 9.990.
    EXPECT_EQ(weigh(w, "990kg\r\n"), "9,990");
    // A weight below zero is no quantity.
    EXPECT_EQ(weigh(w, "ST,GS,-  1.235kg\r\n"), "");
    // The refused frame leaves nothing behind: the next good one is read as usual. The sign stands
    // at position 7, outside the configured digits, so these alone would have read the negative
    // frame as 1.235.
    EXPECT_EQ(weigh(w, "ST,GS,+  0.750kg\r\n"), "0,750");
}

TEST_F(ScaleScanner, AnUnpluggedScaleTurnsOffSaysSoOnceAndComesBack) {
    positions(9, 10, 12, 14);
    TFrmVentas& w = open();
    w.cmbbalanzaClick();
    ASSERT_EQ(weigh(w, "ST,GS,+  1.235kg\r\n"), "1,235");
    scale_.stop();
    // No button is pressed here: the screen has to notice the loss by itself while eventually()
    // waits.
    ASSERT_TRUE(eventually([&] { return !w.balanzaEncendida(); }, 5000));
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_EQ(dialogs_->texts().filter("balanza").size(), 1) << dialogs_->texts().join("\n").toStdString();
    // The screen goes on selling meanwhile.
    w.PonerLineas("00002", 0);
    EXPECT_EQ(lines(saleId()).size(), 1);
    // Plugged back, it is found again.
    QString why;
    // It starts at the same path, so the configured port name is valid again and the scale comes
    // back on without a second click.
    ASSERT_TRUE(scale_.start(tmp_->filePath("dev") + "/scale", &why)) << why.toStdString();
    ASSERT_TRUE(eventually([&] { return w.balanzaEncendida(); }, 8000));
    EXPECT_EQ(weigh(w, "ST,GS,+  0.900kg\r\n"), "0,900");
    // Still the one message from the moment it was unplugged; neither the wait nor the return
    // added another.
    EXPECT_EQ(dialogs_->texts().filter("balanza").size(), 1);
}

TEST_F(ScaleScanner, AScaleThatNeverAnswersIsSaidOnce) {
    positions(9, 10, 12, 14);
    settings().WriteString("CONFIGURACION", "balcommode", "S");
    TFrmVentas& w = open();
    w.cmbbalanzaClick();
    ASSERT_EQ(weigh(w, "ST,GS,+  1.235kg\r\n"), "1,235");
    // Ten runs of the timer without a reply: the old weight has to go, or it would be sold with
    // the next article, and the message must not come once for each run.
    for (int i = 0; i < 10; ++i)
        w.timerbalanzaTimer();
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_EQ(dialogs_->texts().filter("no responde").size(), 1);
    // Silence does not switch the scale off; a late answer is taken without another click.
    EXPECT_EQ(weigh(w, "ST,GS,+  0.900kg\r\n"), "0,900");
}

TEST_F(ScaleScanner, AnUnpluggedScannerSaysSoOnceAndComesBack) {
    TFrmVentas& w = open();
    ASSERT_TRUE(w.scaner->isOpen());
    scanner_.stop();
    ASSERT_TRUE(eventually([&] { return !w.scaner->isOpen(); }, 5000));
    EXPECT_EQ(dialogs_->texts().filter("lector").size(), 1);
    QString why;
    ASSERT_TRUE(scanner_.start(tmp_->filePath("dev") + "/scanner", &why)) << why.toStdString();
    ASSERT_TRUE(eventually([&] { return w.scaner->isOpen(); }, 8000));
    // The sale's number is taken once, so the wait below keeps asking about the same sale.
    const qlonglong venta = saleId();
    scanner_.send("8410003\r\n");
    ASSERT_TRUE(eventually([&] { return lines(venta).size() == 1; }, 3000));
}

TEST_F(ScaleScanner, WithThePositionsAtTheirDefaultsTheScaleWritesNothing) {
    // positions() is not called, so the screen has no digits to cut out of a frame that is
    // otherwise good.
    TFrmVentas& w = open();
    w.cmbbalanzaClick();
    EXPECT_EQ(weigh(w, "ST,GS,+  1.235kg\r\n"), "");
}

TEST_F(ScaleScanner, TheScaleIsAskedWithItsCommand) {
    positions(1, 2, 0, 0);
    settings().WriteString("CONFIGURACION", "balcommode", "S");
    TFrmVentas& w = open();
    w.cmbbalanzaClick();
    w.timerbalanzaTimer();
    // A serial port buffers what is written to it, and no event loop runs here to send it, so the
    // test waits for the bytes to leave.
    w.balanza->waitForBytesWritten(1000);
    EXPECT_EQ(scale_.received(1), QByteArray(1, '\x05'));
    // Changed with the screen open and the scale on: the next run of the timer must already send
    // the new command.
    settings().WriteString("CONFIGURACION", "balcommand", "READ");
    w.timerbalanzaTimer();
    w.balanza->waitForBytesWritten(1000);
    EXPECT_EQ(scale_.received(4), QByteArray("READ"));
}

TEST_F(ScaleScanner, AScaleThatCannotBeOpenedStaysOff) {
    // Replaces the working port from SetUp before the screen opens. The click then has to end in a
    // message and a scale that is still off.
    settings().WriteString("CONFIGURACION", "puertobalanza", "C:\\nada");
    TFrmVentas& w = open();
    w.cmbbalanzaClick();
    EXPECT_FALSE(w.balanzaEncendida());
    EXPECT_TRUE(dialogs_->saw("no es un puerto de este equipo"));
}

TEST_F(ScaleScanner, ACodeSentInTwoPiecesIsOneLine) {
    TFrmVentas& w = open();
    ASSERT_TRUE(w.scaner->isOpen());
    const qlonglong venta = saleId();
    scanner_.send("84100");
    // The pause puts the pieces in separate reads. Joined they are 8410003, the bar code of
    // article 00003; a piece looked up alone would bring the "No encontrado" checked below.
    QTest::qWait(40);
    scanner_.send("03\r\n");
    ASSERT_TRUE(eventually([&] { return lines(venta).size() == 1; }, 3000));
    EXPECT_EQ(lines(venta)[0].articulo, "00003");
    // Without a line end the silence ends the code.
    scanner_.send("841");
    QTest::qWait(40);
    scanner_.send("0002");
    ASSERT_TRUE(eventually([&] { return lines(venta).size() == 2; }, 3000));
    EXPECT_EQ(lines(venta)[1].articulo, "00002");
    EXPECT_FALSE(dialogs_->saw("No encontrado"));
    // The ports close with the screen.
    w.close();
    // close() does not destroy the screen, so its ports can still be asked.
    EXPECT_FALSE(w.scaner->isOpen());
    EXPECT_FALSE(w.balanza->isOpen());
}

// Needs no device, so it builds on the plain fixture and opens no pseudo-terminals.
class OpenSalesCounter : public SalesTest {};

TEST_F(OpenSalesCounter, CountsTheOtherOpenSalesOffTheScreensThread) {
    // Three open sales and one closed: the button must show 3, without 104 and without the sale on
    // the screen itself.
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (101, 'N', curdate()), "
             "(102, 'N', curdate()), (103, 'N', curdate()), (104, 'S', curdate())");
    TFrmVentas& w = open();
    EXPECT_TRUE(eventually([&] { return w.cmbcuentapendientes->text() == "3"; }, 5000));
    // The open sale is parked and a new one starts: it counts, the new one does not.
    w.PonerLineas("00001", 0);
    w.BitBtn2Click();
    // Runs the handler instead of waiting for the timer. The count arrives later, so the text is
    // awaited and not read at once.
    w.Timer1Timer();
    EXPECT_TRUE(eventually([&] { return w.cmbcuentapendientes->text() == "4"; }, 5000));
    // Another workstation parks one.
    shopExec("insert into ventadirecta (id_venta, cerrada, fecha_venta) values (900, 'N', curdate())");
    w.Timer1Timer();
    EXPECT_TRUE(eventually([&] { return w.cmbcuentapendientes->text() == "5"; }, 5000));
    EXPECT_TRUE(w.FormCloseQuery());
}
