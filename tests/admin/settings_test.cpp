/*
 * Drives the program's settings window through its fields and buttons and checks what ends up in
 * the workstation's settings, the database, the running main window and the serial ports. A test
 * opens a window, fills in controls and calls the button's method directly, then compares the
 * stored values and the dialogs that were shown. Dialogs answered through dialogs_ need their
 * answer set up before the call that shows them, because that call blocks until it is answered.
 * The mail sender and the extra device folder are static state shared between tests, so they have
 * to be put back afterwards. The repair test builds the main window with no server answering and
 * works inside the modal settings window that its start opens.
 */
#include "admin/unitconfiguracion.h"
#include "core/secrets.h"
#include "core/unitfunciones_textos.h"
#include "printing/unitfunciones_devices.h"
#include "tests/admin/adminfixture.h"
#include "tests/support/noserver.h"
#include "tests/support/ptypair.h"
#include "widgets/touchbutton.h"
#include "widgets/unitcargando.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace {

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the caller. The checks here compare with text that is not empty, which makes both
// fail.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Holds at most one settings window between calls. The control helpers go through w, so open()
// comes before them; stored() reads the settings themselves and also works with no window.
class SettingsWindow : public AdminTest {
  protected:
    // The window goes first, while the settings and connections of the base fixture still exist.
    // The device folder is static and would otherwise leak into the next test.
    void TearDown() override {
        w.reset();
        TFrmFunciones::setExtraDeviceFolder({});
        AdminTest::TearDown();
    }
    // The window belongs to w and the returned pointer is only borrowed. The new window is built
    // before the assignment destroys an old one, so a test that checks reading back calls
    // w.reset() first and never has two windows alive.
    TFrmConfiguracion* open() {
        w = std::make_unique<TFrmConfiguracion>();
        return w.get();
    }
    // The marker "<unset>" tells a key that was never written from one stored as empty text;
    // several tests depend on that difference.
    QString stored(const QString& name) { return settings().ReadString("CONFIGURACION", name, "<unset>"); }
    // Gives null when the control of that name is not a line edit. The table-driven tests assert
    // on the result first, so a wrong name fails with its name instead of being dereferenced.
    QLineEdit* edit(const QString& name) { return qobject_cast<QLineEdit*>(w->control(name)); }
    QCheckBox* box(const QString& name) { return qobject_cast<QCheckBox*>(w->control(name)); }
    QComboBox* combo(const QString& name) { return qobject_cast<QComboBox*>(w->control(name)); }
    // The radio button of a group by its position.
    QRadioButton* radio(const QString& name, int index) {
        // Builds the object name from group and position: radio("pestaventas", 1) looks for
        // "radiopestaventas_1", and the group "radiobeneficio" gives "radioradiobeneficio_1".
        // Positions start at 0.
        return w->findChild<QRadioButton*>(QString("radio%1_%2").arg(name).arg(index));
    }
    std::unique_ptr<TFrmConfiguracion> w;
};

// Mode 3 is written first because it would betray an unwanted write: it shows as checkcajon2
// ticked, but a click on that box stores 2. If loading the window ran the click's code, the 3
// would be lost.
TEST_F(SettingsWindow, AWorkstationWithoutValuesShowsTheDefaultsAndOpeningWritesNothing) {
    settings().WriteString("CONFIGURACION", "modoapertura", "3");
    open();
    EXPECT_EQ(w->windowTitle(), "Configuración");
    EXPECT_EQ(w->AdvOfficePager1->count(), 8);
    EXPECT_EQ(w->AdvOfficePager1->currentIndex(), 0);
    EXPECT_FALSE(w->repairMode());
    EXPECT_EQ(edit("SerieFactura")->text(), "F");
    EXPECT_EQ(combo("puertobalanza")->currentText(), "COM1");
    EXPECT_EQ(edit("longcodigo")->text(), "5");
    EXPECT_EQ(edit("mailport")->text(), "25");
    EXPECT_EQ(edit("NcaracVisor")->text(), "") << "an unset display width stays unset";
    EXPECT_TRUE(box("hosteleria")->isChecked());
    EXPECT_TRUE(box("impmobile")->isChecked());
    EXPECT_TRUE(box("ventasinstock")->isChecked());
    EXPECT_FALSE(box("mailcierre")->isChecked());
    EXPECT_TRUE(radio("pestaventas", 0)->isChecked());
    EXPECT_TRUE(radio("radiobeneficio", 0)->isChecked());
    EXPECT_TRUE(radio("cuandoabro", 0)->isChecked());
    EXPECT_EQ(w->idiomas->currentIndex(), 0);
    EXPECT_EQ(w->editpuerto->text(), QString::number(TestServer::port()));
    EXPECT_TRUE(w->editdbpasswd->text().isEmpty()) << "the stored password is never shown";
    EXPECT_FALSE(w->checkcajon1->isChecked());
    EXPECT_TRUE(w->checkcajon2->isChecked());
    EXPECT_EQ(stored("modoapertura"), "3") << "opening the window changes no stored value";
    EXPECT_EQ(stored("SerieFactura"), "<unset>");

    // Nothing was typed, so this save writes out the defaults on display. SerieFactura goes from
    // "<unset>" to "F", while the empty display width has to stay unset.
    ASSERT_TRUE(w->AdvGlowButton2Click());
    EXPECT_TRUE(dialogs_->saw("Cambios guardados"));
    for (const char* name :
         {"SerieFactura", "longcodigo", "puertobalanza", "mailport", "hosteleria", "pestaventas",
          "radiobeneficio", "cuandoabro", "ventasinstock", "mailcierre", "idioma"})
        EXPECT_NE(stored(name), "<unset>") << name;
    EXPECT_EQ(stored("SerieFactura"), "F");
    EXPECT_EQ(stored("ventasinstock"), "Y");
    EXPECT_EQ(stored("pestaventas"), "S");
    EXPECT_EQ(stored("NcaracVisor"), "<unset>") << "no 0 that would blank the display";
    EXPECT_EQ(stored("dbpassword"), TestServer::rootPassword()) << "an untouched password stays";
}

// Each table row is used three times: to fill the control, to check the stored text, and to check
// what a new window shows. A new setting of one of these kinds needs only one more row.
TEST_F(SettingsWindow, EveryTabIsSavedAndReadBack) {
    open();
    struct Text {
        const char* name;
        const char* value;
    };
    const Text texts[] = {{"IvaDefecto", "21"},
                          {"Impuesto2Defecto", "5"},
                          {"SerieFactura", "B"},
                          {"Cadena", "27;112;0"},
                          {"Cadena2", "027\\112\\"},
                          {"NcaracVisor", "20"},
                          {"Bienvenida", "Hola"},
                          {"Bienvenida2", "Bienvenido"},
                          {"FinVenta", "Gracias"},
                          {"FinVenta2", "Adios"},
                          {"totalpagar", "Total:"},
                          {"adevolver", "Cambio:"},
                          {"balcommand", "ENQ"},
                          {"pesoini", "2"},
                          {"pesofin", "4"},
                          {"pesodini", "5"},
                          {"pesodfin", "7"},
                          {"pesominimo", "0,5"},
                          {"icodigo", "3"},
                          {"ipesoini", "8"},
                          {"ipesofin", "9"},
                          {"ipesodini", "10"},
                          {"ipesodfin", "12"},
                          {"longcodigo", "6"},
                          {"hydrapath", "/srv/hydra.mdb"},
                          {"mailserver", "smtp.bar.es"},
                          {"mailport", "587"},
                          {"mailuser", "caja"},
                          {"mailemail", "caja@bar.es"},
                          {"mailasuntofac", "Factura"},
                          {"mailcierredestino", "jefe@bar.es"},
                          {"rutadircajon", "/srv/cajon"}};
    for (const Text& t : texts) {
        ASSERT_TRUE(edit(t.name)) << t.name;
        edit(t.name)->setText(t.value);
    }
    // These two stay out of the table: the body is a multi-line control that edit() cannot return,
    // and the password field is empty in a new window, so it would fail the read-back loop.
    qobject_cast<QPlainTextEdit*>(w->control("mailcuerpofac"))->setPlainText("Adjunto su factura");
    qobject_cast<QLineEdit*>(w->control("mailpasswd"))->setText("s3cret");
    struct Flag {
        const char* name;
        bool on;
        const char* value;
    };
    // The letter for yes depends on the setting: mailcierre and cajonintactivo store "Y", as
    // ventasinstock does in the first test, while the other ticked boxes here store "S". No is "N"
    // in each row. Code that reads a flag has to compare with the letter of that flag.
    const Flag flags[] = {
        {"AvisosStock", false, "N"}, {"IDCamareroVentas", true, "S"}, {"IDCamareroVentasFin", true, "S"},
        {"Login", true, "S"},        {"idcambioempleado", true, "S"}, {"hosteleria", false, "N"},
        {"comensales", true, "S"},   {"impmobile", false, "N"},       {"ventasinstock", false, "N"},
        {"visor", true, "S"},        {"check2display", true, "S"},    {"balanza", true, "S"},
        {"balcommode", true, "S"},   {"hydracheck", true, "S"},       {"proximidad", true, "S"},
        {"scaner", true, "S"},       {"mailcierre", true, "Y"},       {"cajonintactivo", true, "Y"}};
    for (const Flag& f : flags)
        box(f.name)->setChecked(f.on);
    struct Pick {
        const char* name;
        const char* text;
    };
    // The texts go in with setEditText, which needs an editable combo but no matching list entry,
    // so names like "Cocina" work on a machine without that printer.
    const Pick picks[] = {{"Puerto", "COM3"},           {"PuertoVisor", "COM2"},  {"puertobalanza", "COM4"},
                          {"puertoproximidad", "COM5"}, {"puertoscaner", "COM7"}, {"Impresora2", "Cocina"},
                          {"cajonformapago", "Tarjeta"}};
    for (const Pick& p : picks)
        combo(p.name)->setEditText(p.text);
    w->idiomas->setCurrentIndex(1);
    // Picks the second button of each group. The stored form differs by group: pestaventas becomes
    // "N", radiobeneficio "1" and cuandoabro "D".
    radio("pestaventas", 1)->setChecked(true);
    radio("radiobeneficio", 1)->setChecked(true);
    radio("cuandoabro", 1)->setChecked(true);
    // These four controls do not go to the settings file but to the empresa row in the database,
    // which the query further down reads back as "$|1|IVA|REQ".
    w->DBEdit2->setText("$");
    w->dbradioposmoneda->setCurrentIndex(1);
    w->DBEdit1->setText("IVA");
    w->DBEdit3->setText("REQ");

    ASSERT_TRUE(w->AdvGlowButton2Click()) << dialogs_->texts().join("|").toStdString();
    EXPECT_TRUE(dialogs_->saw("You must restart Vek in order to language changes take effect"));
    for (const Text& t : texts)
        EXPECT_EQ(stored(t.name), t.value) << t.name;
    for (const Flag& f : flags)
        EXPECT_EQ(stored(f.name), f.value) << f.name;
    for (const Pick& p : picks)
        EXPECT_EQ(stored(p.name), p.text) << p.name;
    EXPECT_EQ(stored("mailcuerpofac"), "Adjunto su factura");
    EXPECT_EQ(stored("mailpasswd"), "s3cret");
    // stored() hands back the plain password, so the sealing can only be seen in the raw text of
    // the file.
    EXPECT_NE(readFile(settings().fileName()).indexOf("enc1:"), -1) << "the password is kept sealed";
    EXPECT_EQ(stored("idioma"), "en");
    EXPECT_EQ(stored("pestaventas"), "N");
    EXPECT_EQ(stored("radiobeneficio"), "1");
    EXPECT_EQ(stored("cuandoabro"), "D");
    EXPECT_EQ(db::scalar(common(), "select concat(moneda, '|', posmoneda, '|', nomavgiva, '|', nomimpuesto2) "
                                   "from empresa limit 1")
                  .toString(),
              "$|1|IVA|REQ");
    // The save also reaches the running main window: currency, its position, language and the
    // hospitality button change without a restart of the program.
    EXPECT_EQ(padre->CurrencyString, "$");
    EXPECT_EQ(padre->CurrencyFormat, 1);
    EXPECT_EQ(padre->idioma, "en");
    EXPECT_TRUE(padre->findChild<QWidget*>("Cmb_GestionCajas")->isHidden()) << "hospitality off hides it";

    // A new window shows what was stored.
    w.reset();
    open();
    for (const Text& t : texts)
        EXPECT_EQ(edit(t.name)->text(), t.value) << t.name;
    for (const Flag& f : flags)
        EXPECT_EQ(box(f.name)->isChecked(), f.on) << f.name;
    for (const Pick& p : picks)
        EXPECT_EQ(combo(p.name)->currentText(), p.text) << p.name;
    EXPECT_EQ(w->idiomas->currentIndex(), 1);
    EXPECT_TRUE(radio("pestaventas", 1)->isChecked());
    EXPECT_TRUE(radio("radiobeneficio", 1)->isChecked());
    EXPECT_TRUE(radio("cuandoabro", 1)->isChecked());
    EXPECT_EQ(w->DBEdit2->text(), "$");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(w->control("mailpasswd"))->text().isEmpty());

    // Saving the same language again says nothing of a restart.
    dialogs_->seen.clear();
    ASSERT_TRUE(w->AdvGlowButton2Click());
    // The first save did show a text with "restart" in it, so this check means something only
    // because the list of seen dialogs was emptied before the second save.
    EXPECT_FALSE(dialogs_->saw("restart"));
    EXPECT_EQ(stored("mailpasswd"), "s3cret") << "an empty password field keeps the stored one";
}

// Uses key clicks because the correction happens while typing. Text put in with setText stays as
// given, which is how other tests get "0,5" stored with its comma.
TEST_F(SettingsWindow, TypingFixesCodesAndTheDrawerModesExcludeEachOther) {
    open();
    // Key clicks add to what the field already holds, so the loaded codes have to go first. Both
    // the point and the comma then turn into the separator: "27.112,0" becomes "27;112;0".
    w->EditCadImp->clear();
    QTest::keyClicks(w->EditCadImp, "27.112,0");
    EXPECT_EQ(w->EditCadImp->text(), "27;112;0");
    QTest::keyClicks(w->EditIva, "10,5");
    // In a percentage the comma becomes the decimal point of the locale, so "10,5" reads "10.5"
    // where that is a point and stays "10,5" where it is a comma.
    EXPECT_EQ(w->EditIva->text(), "10" + QString(QLocale().decimalPoint()) + "5");

    w->checkcajon2->click();
    EXPECT_TRUE(w->checkcajon2->isChecked());
    EXPECT_FALSE(w->checkcajon1->isChecked());
    EXPECT_EQ(stored("modoapertura"), "2") << "stored before any save";
    // Mode "1" belongs to checkcajon1 and "2" to checkcajon2. A click on one clears the other and
    // stores its mode at once, so leaving without saving does not undo it.
    w->checkcajon1->click();
    EXPECT_FALSE(w->checkcajon2->isChecked());
    EXPECT_EQ(stored("modoapertura"), "1");
}

// The xampp/htdocs folder under the program folder stands for an installed web server, and is made
// before the window saves.
TEST_F(SettingsWindow, HospitalityIsWrittenForTheWebServerWhenItIsInstalled) {
    const QString htdocs = QDir(programDir()).filePath("xampp/htdocs");
    ASSERT_TRUE(QDir().mkpath(htdocs));
    open();
    box("hosteleria")->setChecked(false);
    ASSERT_TRUE(w->AdvGlowButton2Click());
    EXPECT_EQ(readFile(htdocs + "/hosteleria.txt").trimmed(), "N");
    box("hosteleria")->setChecked(true);
    ASSERT_TRUE(w->AdvGlowButton2Click());
    // The second save has to replace the file's content. Appending would leave both letters and
    // fail the comparison, while trimmed() allows for a line end.
    EXPECT_EQ(readFile(htdocs + "/hosteleria.txt").trimmed(), "S");
    EXPECT_FALSE(padre->findChild<QWidget*>("Cmb_GestionCajas")->isHidden());
}

// The test button works on what the fields hold now: only the text of the port field changes
// between the calls, with no save. A port that is no number gets the same ERROR answer as one
// where nothing listens.
TEST_F(SettingsWindow, TheConnectionTestAnswersOkOrError) {
    open();
    w->AdvGlowButton8Click();
    EXPECT_EQ(dialogs_->seen.last().text, "OK");
    w->editpuerto->setText("4399");
    w->AdvGlowButton8Click();
    EXPECT_EQ(dialogs_->seen.last().text, "ERROR");
    w->editpuerto->setText("not a port");
    w->AdvGlowButton8Click();
    EXPECT_EQ(dialogs_->seen.last().text, "ERROR");
    EXPECT_TRUE(ModHotel->zeltahotel().isOpen()) << "the program's own connections are untouched";
}

// A failed connection makes the save return false but holds back only the connection values. This
// differs from a badly typed number, which stops the whole save.
TEST_F(SettingsWindow, AConnectionThatDoesNotAnswerIsNotStored) {
    open();
    w->editpuerto->setText("4399");
    w->editdbpasswd->setText("other");
    edit("SerieFactura")->setText("Z");
    EXPECT_FALSE(w->AdvGlowButton2Click());
    EXPECT_TRUE(dialogs_->saw("the server does not answer"));
    EXPECT_EQ(stored("dbport"), QString::number(TestServer::port()));
    EXPECT_EQ(stored("dbpassword"), TestServer::rootPassword());
    EXPECT_EQ(stored("SerieFactura"), "Z") << "the other values are stored";

    // A connection that answers is stored.
    w->editpuerto->setText(QString::number(TestServer::port()));
    w->editdbpasswd->setText(TestServer::rootPassword());
    w->EditRed->setText("127.1");
    EXPECT_TRUE(w->AdvGlowButton2Click());
    EXPECT_EQ(stored("ServidorRed"), "127.1");
    EXPECT_TRUE(w->editdbpasswd->text().isEmpty());
}

TEST_F(SettingsWindow, DeviceTestsReadAndWriteTheirPortsAndCloseThemWithTheWindow) {
    const QString dir = tmp_->filePath("dev");
    QDir().mkpath(dir);
    // Lets the window open ports below the test's temporary folder, where the pseudo-terminals are
    // placed. It has to be set before a port is opened.
    TFrmFunciones::setExtraDeviceFolder(dir);
    PtyPair scale, reader, scanner;
    QString why;
    // Each pair gets a folder of its own, because start() is given only a folder and three devices
    // are needed at the same time.
    for (const char* sub : {"/scale", "/reader", "/scanner"})
        ASSERT_TRUE(QDir().mkpath(dir + sub));
    ASSERT_TRUE(scale.start(dir + "/scale", &why)) << why.toStdString();
    ASSERT_TRUE(reader.start(dir + "/reader", &why)) << why.toStdString();
    ASSERT_TRUE(scanner.start(dir + "/scanner", &why)) << why.toStdString();
    open();

    // Scale in command mode with ENQ: one byte 05h per tick, then the reply is shown.
    w->combobalanza->setEditText(scale.device());
    w->checkbalcommode->setChecked(true);
    w->editbalcommand->setText("ENQ");
    w->AdvGlowButton1Click();
    EXPECT_TRUE(w->balanza.isOpen());
    EXPECT_TRUE(w->Timer1->isActive());
    // The tick is called by hand, so the test does not depend on the timer's interval or on a
    // running event loop.
    w->Timer1Timer();
    EXPECT_EQ(scale.received(1), QByteArray(1, '\x05'));
    scale.send("ST,GS,  1.250kg");
    // The reply may not have arrived at the first tick, so ticks repeat until the field shows
    // something. The limit of 200 turns a reply that never comes into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 200 && w->editbalanza->text().isEmpty(); ++i)
        w->Timer1Timer();
    EXPECT_TRUE(w->editbalanza->text().contains("1.250kg")) << w->editbalanza->text().toStdString();

    w->comboproximidad->setEditText(reader.device());
    // The proximity reader and the scanner are only listened to: the test sends their data without
    // waiting for a request, unlike the scale in command mode.
    w->AdvGlowButton3Click();
    reader.send("12345678");
    for (int i = 0; i < 200 && w->editproximidad->text().isEmpty(); ++i)
        w->Timer2Timer();
    EXPECT_EQ(w->editproximidad->text(), "12345678");

    w->comboscaner->setEditText(scanner.device());
    w->AdvGlowButton10Click();
    scanner.send("8412345678905");
    for (int i = 0; i < 200 && w->editscaner->text().isEmpty(); ++i)
        w->Timer3Timer();
    EXPECT_EQ(w->editscaner->text(), "8412345678905");

    // Closed by the title bar: nothing saved, but the ports are given back.
    w->close();
    EXPECT_FALSE(w->balanza.isOpen());
    EXPECT_FALSE(w->proximidad.isOpen());
    EXPECT_FALSE(w->scaner.isOpen());
    // The scale's port was changed in the window, so "<unset>" shows that closing by the title bar
    // skips the save that BitBtn2Click makes.
    EXPECT_EQ(stored("puertobalanza"), "<unset>");
}

TEST_F(SettingsWindow, APortThatCannotBeOpenedSaysErrorAndStartsNoTimer) {
    open();
    // Three ways to fail: a file that exists but is no serial port, a port name followed by other
    // text, and a device path that does not exist. In each case the timer must stay off, or its
    // ticks would read a port that never opened.
    for (const char* port : {"/etc/passwd", "COM9; rm -rf /", "/dev/vek-no-such-port"}) {
        w->comboproximidad->setEditText(port);
        w->AdvGlowButton3Click();
        EXPECT_EQ(dialogs_->seen.last().text, "error") << port;
        EXPECT_FALSE(w->Timer2->isActive()) << port;
    }
}

TEST_F(SettingsWindow, TheDrawerTestSavesFirstAndSendsTheStoredCodes) {
    const QString dir = tmp_->filePath("dev");
    QDir().mkpath(dir);
    TFrmFunciones::setExtraDeviceFolder(dir);
    PtyPair drawer;
    QString why;
    ASSERT_TRUE(drawer.start(dir, &why)) << why.toStdString();
    open();
    // Port and codes are only typed here, not saved. The button has to store them before it sends,
    // which the check of Cadena confirms.
    combo("Puerto")->setEditText(drawer.device());
    w->EditCadImp->setText("27;112;0");
    w->AdvGlowButton5Click();
    EXPECT_EQ(stored("Cadena"), "27;112;0");
    // The codes are decimal: 27, 112 and 0 become the bytes 1b 70 00, and a carriage return and
    // line feed (0d 0a) follow, which makes the five bytes waited for.
    EXPECT_EQ(drawer.received(5), QByteArray::fromHex("1b70000d0a"));

    w->EditCadImp->setText("27;x;0");
    // The x is not a number, so the code list cannot be turned into bytes and the drawer error is
    // shown.
    w->AdvGlowButton5Click();
    EXPECT_TRUE(dialogs_->saw(TextoMensaje("errorcajon")));
}

TEST_F(SettingsWindow, TheMailTestGoesThroughTheMailService) {
    QStringList sent;
    // Replaces the static mail sender with one that records the call. It holds a reference to the
    // local list, so it has to be removed before the test ends.
    TFrmConfiguracion::mail.send = [&](const QString& to, const QString& subject, const QString& body,
                                       QString*) {
        // The server is read from the settings at the moment of sending. It can only be
        // smtp.bar.es if the window saved before it called the sender.
        sent << to + "|" + subject + "|" + body + "|" +
                    RegConfig::current().ReadString("CONFIGURACION", "mailserver", "");
        return to.contains('@');
    };
    open();
    edit("mailserver")->setText("smtp.bar.es");
    w->editdestinoemail->setText("jefe@bar.es");
    w->AdvGlowButton9Click();
    // Without a network the window stops at its own message and the sender is not reached, so
    // there is nothing recorded to compare.
    if (!MainWindowState::IsConnectedToInternet()) {
        EXPECT_TRUE(dialogs_->saw("Internet connection not avaiable"));
    } else {
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0], "jefe@bar.es|Test message from Vek|Test message from Vek|smtp.bar.es")
            << "the values are saved before the test";
        EXPECT_EQ(dialogs_->seen.last().text, "Ok");
        w->editdestinoemail->setText("nobody");
        w->AdvGlowButton9Click();
        EXPECT_TRUE(dialogs_->seen.last().text.startsWith("Error"))
            << dialogs_->seen.last().text.toStdString();
    }
    TFrmConfiguracion::mail.send = nullptr;
}

TEST_F(SettingsWindow, AFailedMailTestSaysWhatTheMailServiceSays) {
    if (!MainWindowState::IsConnectedToInternet()) GTEST_SKIP() << "no network to try";
    TFrmConfiguracion::mail.send = [](const QString&, const QString&, const QString&, QString* error) {
        *error = "535 5.7.8 Authentication credentials invalid";
        return false;
    };
    open();
    w->editdestinoemail->setText("jefe@bar.es");
    w->AdvGlowButton9Click();
    // The text the sender leaves in its error argument goes on the line below "Error". The test
    // before this one leaves it untouched and so checks only how the message starts.
    EXPECT_EQ(dialogs_->seen.last().text, "Error\n535 5.7.8 Authentication credentials invalid");
    TFrmConfiguracion::mail.send = nullptr;
}

// A refused number stops the save before anything is written, so a valid field changed in the same
// window is not stored either. The message has to name the field by its label, including the tab
// or group where labels repeat.
TEST_F(SettingsWindow, EveryNumberFieldIsCheckedAsTypedAndARefusalNamesIt) {
    struct Case {
        const char* name; // the setting, or "dbport" for the network port
        const char* typed;
        const char* named;
    };
    // Covers text that is no number, negative values, and values out of range: ports 0 and 70000
    // lie outside 1 to 65535, and 150 is refused as a percentage. "2.5" is refused because a
    // position has to be whole, and "-0,5" for its sign, not its comma.
    const Case refused[] = {
        {"mailport", "abc", "Puerto: (E-Mail)"},
        {"mailport", "0", "Puerto: (E-Mail)"},
        {"mailport", "70000", "Puerto: (E-Mail)"},
        {"IvaDefecto", "abc", "% de impuesto por defecto"},
        {"IvaDefecto", "-5", "% de impuesto por defecto"},
        {"Impuesto2Defecto", "150", "% de impuesto 2 por defecto"},
        {"NcaracVisor", "-1", "Nº Caracteres Linea 1"},
        {"pesoini", "x", "Peso inicio: (Automática)"},
        {"pesominimo", "-0,5", "Omitir peso si es inferior a"},
        {"longcodigo", "-3", "Longitud del código"},
        {"ipesodfin", "2.5", "Decimales fin: (Autonoma)"},
        {"dbport", "abc", "Puerto: (Configuración de Red)"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.typed);
        open();
        // A valid change beside the bad one. If it reached the settings, the save would have
        // written part of the window before refusing.
        edit("Bienvenida")->setText("no guardado");
        // The network port has a field of its own in the window, so it is taken directly and not
        // looked up by its setting name.
        QLineEdit* field = QString(c.name) == "dbport" ? w->editpuerto : edit(c.name);
        ASSERT_TRUE(field);
        field->setText(c.typed);
        dialogs_->seen.clear();
        EXPECT_FALSE(w->AdvGlowButton2Click());
        EXPECT_TRUE(dialogs_->saw(c.named)) << dialogs_->texts().join("|").toStdString();
        EXPECT_FALSE(dialogs_->saw("Cambios guardados"));
        EXPECT_EQ(stored("Bienvenida"), "<unset>") << "nothing is written";
        EXPECT_NE(stored(c.name), c.typed);
        // Leaving keeps the window and what was typed, to be mended.
        w->show();
        w->BitBtn2Click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(field->text(), c.typed);
        // The next case starts from a window loaded from the settings, without the bad value of
        // this one.
        w.reset();
    }
    // The mail test does not go out on a port nobody typed.
    bool tried = false;
    TFrmConfiguracion::mail.send = [&](const QString&, const QString&, const QString&, QString*) {
        tried = true;
        return true;
    };
    open();
    edit("mailport")->setText("abc");
    w->editdestinoemail->setText("jefe@bar.es");
    // The mail test saves first, and that save is refused because of the port, so the sender must
    // not be called.
    w->AdvGlowButton9Click();
    EXPECT_FALSE(tried);
    TFrmConfiguracion::mail.send = nullptr;

    // The window is still the one with "abc" as its mail port, so the mailport row has to come
    // first: until 465 replaces it, every save would be refused. Comma and point both count as
    // decimal signs, and an empty field is allowed.
    const Case taken[] = {{"mailport", "465", ""},   {"IvaDefecto", "21", ""},
                          {"IvaDefecto", "", ""},    {"Impuesto2Defecto", "5,2", ""},
                          {"pesominimo", "0.5", ""}, {"NcaracVisor", "", ""}};
    for (const Case& c : taken) {
        edit(c.name)->setText(c.typed);
        EXPECT_TRUE(w->AdvGlowButton2Click())
            << c.name << "=" << c.typed << " " << dialogs_->texts().join("|").toStdString();
        // A typed value is stored exactly as written, "5,2" with its comma and "0.5" with its
        // point. For an empty field only the acceptance is checked.
        if (*c.typed) {
            EXPECT_EQ(stored(c.name), c.typed);
        }
    }
}

TEST_F(SettingsWindow, AMailBodyOfSeveralLinesIsStoredWholeAndTheSaveSaysSo) {
    // Holds what a one-line-per-key file has to escape: line breaks, an empty line and a
    // backslash. In "C:\tienda" a reader that takes \t for a tab would damage the path.
    const QString body = "Estimado cliente:\n\nAdjunto su factura.\nGracias, C:\\tienda";
    open();
    qobject_cast<QPlainTextEdit*>(w->control("mailcuerpofac"))->setPlainText(body);
    ASSERT_TRUE(w->AdvGlowButton2Click()) << dialogs_->texts().join("|").toStdString();
    EXPECT_TRUE(dialogs_->saw("Cambios guardados"));
    EXPECT_FALSE(dialogs_->saw("No se han podido guardar"));
    EXPECT_EQ(stored("mailcuerpofac"), body);
    w.reset();
    open();
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(w->control("mailcuerpofac"))->toPlainText(), body);
    dialogs_->seen.clear();
    // Saves the text that was just read back. If escaping were applied once more on each round,
    // the body would grow here although the first save was right.
    EXPECT_TRUE(w->AdvGlowButton2Click());
    EXPECT_FALSE(dialogs_->saw("No se han podido guardar"));
    EXPECT_EQ(stored("mailcuerpofac"), body);
}

TEST_F(SettingsWindow, TheScaleSystemFileCheckSaysErrorForAFileThatIsNoAccessFile) {
    open();
    const QString junk = tmp_->filePath("tickets.mdb");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an access file");
    // Closing writes the buffered text to disk before the window looks at the file. The name ends
    // in .mdb, so only the content can give it away.
    f.close();
    w->edithydrapath->setText(junk);
    w->AdvGlowButton13Click();
    EXPECT_EQ(dialogs_->seen.last().text, "Error");
}

TEST_F(SettingsWindow, SalirSavesAndClosesThePorts) {
    const QString dir = tmp_->filePath("dev");
    QDir().mkpath(dir);
    TFrmFunciones::setExtraDeviceFolder(dir);
    PtyPair reader;
    QString why;
    ASSERT_TRUE(reader.start(dir, &why)) << why.toStdString();
    open();
    w->comboproximidad->setEditText(reader.device());
    w->AdvGlowButton3Click();
    // Makes sure the port was really open, otherwise the check that it is closed at the end would
    // prove nothing.
    ASSERT_TRUE(w->proximidad.isOpen());
    edit("SerieFactura")->setText("T");
    w->BitBtn2Click();
    EXPECT_EQ(stored("SerieFactura"), "T");
    EXPECT_FALSE(w->proximidad.isOpen());
    EXPECT_FALSE(w->isVisible());
}

// No server answers at start: the settings window opens as the repair window.
using RepairWindow = NoServerTest;

// The whole start runs inside the constructor of TFrmPadre, so the settings, environment and
// dialog answers are all prepared before it.
TEST_F(RepairWindow, WithNoServerTheStartOpensTheSettingsToMendTheConnection) {
    QTemporaryDir empty;
    qputenv("VEK_DB_DIR", empty.path().toUtf8());
    const QString script = empty.filePath("dbserver");
    {
        // The inner block closes the file before the script is used: its text is then written out,
        // and Linux refuses to run a file that is still open for writing.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 1\n");
    }
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Points the program at a script that fails at once, so the start cannot bring up a server of
    // its own and has to go on to the repair window.
    qputenv("VEK_DBSERVER", script.toUtf8());
    settings().WriteString("CONFIGURACION", "dbport", "4399");
    settings().WriteString("CONFIGURACION", "dbpassword", "kept-secret");
    bool seen = false;
    dialogs_->button(QMessageBox::Ok); // "Connection Error."
    dialogs_->modal([&](QDialog* d) {
        auto* s = qobject_cast<TFrmConfiguracion*>(d);
        EXPECT_TRUE(s);
        // Any other dialog is rejected instead of being used through a null pointer. The int()
        // around each result gives the lambda a single return type.
        if (!s) return int(QDialog::Rejected);
        seen = true;
        EXPECT_TRUE(s->repairMode());
        // In repair mode only what mends the connection stays usable: the connection fields, the
        // test, the save and the exit. The casts give the mixed widget types one common type for
        // the list.
        for (QWidget* on : {static_cast<QWidget*>(s->EditRed), static_cast<QWidget*>(s->editpuerto),
                            static_cast<QWidget*>(s->editdbuser), static_cast<QWidget*>(s->editdbpasswd),
                            static_cast<QWidget*>(s->AdvGlowButton8),
                            static_cast<QWidget*>(s->AdvGlowButton2), static_cast<QWidget*>(s->BitBtn2)})
            EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
        for (QWidget* off : {static_cast<QWidget*>(s->idiomas), static_cast<QWidget*>(s->DBEdit2),
                             static_cast<QWidget*>(s->checkcajon1), static_cast<QWidget*>(s->combobalanza),
                             s->control("SerieFactura"), s->control("Login")})
            EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
        // Counts from 1 because the first tab holds the connection fields and stays open.
        for (int i = 1; i < s->AdvOfficePager1->count(); ++i)
            EXPECT_FALSE(s->AdvOfficePager1->isTabEnabled(i)) << i;
        EXPECT_TRUE(s->editdbpasswd->text().isEmpty()) << "the stored password is never shown";
        // A port where nothing answers is refused before it is stored.
        s->editpuerto->setText("4398");
        EXPECT_FALSE(s->AdvGlowButton2Click());
        EXPECT_EQ(RegConfig::current().ReadString("CONFIGURACION", "dbport", ""), "4399");
        // The test server answers: that connection is stored for the next start.
        s->editpuerto->setText(QString::number(TestServer::port()));
        s->editdbpasswd->setText(TestServer::rootPassword());
        EXPECT_TRUE(s->AdvGlowButton2Click());
        return int(QDialog::Accepted);
    });
    ModZelta = new Tmodzelta();
    ModHotel = new TModHotel();
    auto* padre = new TFrmPadre(nullptr);
    // The start ends even though the repair succeeded; the mended connection is only used by the
    // next start.
    EXPECT_TRUE(padre->terminated());
    EXPECT_TRUE(seen) << dialogs_->texts().join("|").toStdString();
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "dbport", ""), QString::number(TestServer::port()));
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "dbpassword", ""), TestServer::rootPassword());
    // Taken down in the reverse order of creation, and the global pointers are cleared so that
    // nothing later finds a deleted object.
    delete padre;
    delete ModHotel;
    ModHotel = nullptr;
    delete ModZelta;
    ModZelta = nullptr;
}

// The installation key goes to another workstation as a file and is taken in there;
// a file that holds no key is refused and the workstation keeps its own.
TEST_F(SettingsWindow, TheInstallationKeyIsExportedAndImportedThroughFiles) {
    open();
    const QString keyFile = settings().installationKeyFileName();
    const QString copy = tmp_->filePath("llave.key");
    // Prepares the answer to the next file dialog, for saving as well as for opening. The path is
    // captured by value because the inner lambda runs after choose() has returned.
    auto choose = [this](const QString& file) {
        dialogs_->modal([file](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            if (!dialog) return int(QDialog::Rejected);
            dialog->selectFile(file);
            return int(QDialog::Accepted);
        });
    };
    choose(copy);
    ASSERT_TRUE(w->BtnExportarLlaveClick());
    const QByteArray exported = secrets::key(copy, false);
    EXPECT_EQ(exported, secrets::key(keyFile, false));

    // This workstation had another key; it takes the installation's after its question.
    ASSERT_TRUE(QFile::remove(keyFile));
    // With true the missing key file is made anew, which gives this workstation a key different
    // from the exported one. The calls with false only read.
    secrets::key(keyFile, true);
    dialogs_->button(QMessageBox::Yes);
    choose(copy);
    ASSERT_TRUE(w->BtnImportarLlaveClick());
    EXPECT_EQ(secrets::key(keyFile, false), exported);

    const QString bad = tmp_->filePath("nota.txt");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no es una llave");
    f.close();
    dialogs_->button(QMessageBox::Yes);
    choose(bad);
    EXPECT_FALSE(w->BtnImportarLlaveClick());
    EXPECT_TRUE(dialogs_->saw("El fichero no es una llave de instalación"));
    EXPECT_TRUE(dialogs_->saw("no tiene ninguna llave")) << dialogs_->texts().join(" | ").toStdString();
    // The refused file must leave the key as it was, so it still equals the one imported before.
    EXPECT_EQ(secrets::key(keyFile, false), exported);
    // No to the question takes nothing.
    dialogs_->button(QMessageBox::No);
    // No file choice is prepared here, because answering No has to end the import before a file is
    // asked for.
    EXPECT_FALSE(w->BtnImportarLlaveClick());
}
