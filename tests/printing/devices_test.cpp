/*
 * Checks the exact bytes that TFrmFunciones sends to a cash drawer and a pole display, through a
 * serial port or as a raw print job. For ports, CounterDevices starts a pseudo-terminal pair in a
 * temporary folder and registers that folder for devices; the tests write to its x1 end and read
 * the bytes back. For print jobs, recordingPrinter() puts a shell script in place of the print
 * program, and job() and args() read what it saved. Port, print program and device folder are
 * static state, so the tear-down clears them after each test.
 */
#include "printing/unitfunciones_devices.h"
#include "tests/support/dbfixture.h"
#include "tests/support/ptypair.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QThread>
#include <memory>

namespace {

// The size of the result is also the number of bytes a test asks for: "1b700064fa0d0a" has 14
// digits, so 7 bytes.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

} // namespace

// The drawer and the pole display talk to one end of a pseudo-terminal pair made by
// socat; the test reads the other end.
class CounterDevices : public SettingsTest {
  protected:
    // The base set-up comes first because tmp_ is used straight after it. If the ASSERT fails, the
    // test body is skipped but TearDown still runs.
    void SetUp() override {
        SettingsTest::SetUp();
        dir_ = tmp_->filePath("dev");
        QDir().mkpath(dir_);
        TFrmFunciones::setExtraDeviceFolder(dir_);
        QString why;
        ASSERT_TRUE(pty_.start(dir_, &why)) << why.toStdString();
        lp_ = tmp_->filePath("lp");
    }
    // A later test in the same process must not inherit a port, folder or script that is about to
    // vanish. The display is closed while its pseudo-terminal still exists, since pty_ is
    // destroyed after TearDown.
    void TearDown() override {
        TFrmFunciones::closeVisor();
        TFrmFunciones::setVisorPort({});
        TFrmFunciones::setExtraDeviceFolder({});
        TFrmFunciones::setRawPrintProgram({});
        SettingsTest::TearDown();
    }

    QByteArray received(int n) { return pty_.received(n); }

    // A print command that keeps its arguments and the job it was given.
    void recordingPrinter(int exitCode = 0) {
        QFile f(lp_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script reads its standard input even when it is to end with a failure code, so a
        // refused job is recorded too. The doubled backslash leaves \n for the shell's printf.
        f.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.args'\ncat > '%1.job'\nexit %2\n")
                    .arg(lp_)
                    .arg(exitCode)
                    .toUtf8());
        // Linux refuses to run a file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TFrmFunciones::setRawPrintProgram(lp_);
    }
    // A missing file reads like an empty job, so tests that must prove nothing was sent check that
    // the file does not exist.
    QByteArray job() const {
        QFile f(lp_ + ".job");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // One argument per line keeps "Tickets Barra" together as one entry.
    QStringList args() const {
        QFile f(lp_ + ".args");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }

    QString dir_;
    QString lp_;
    PtyPair pty_;
};

// Codes are decimal with an optional last semicolon, and 0d 0a is added at the end. A leading
// quote takes the character itself: "A gives 41. Numbers keep their low byte: 283 - 256 = 27 gives
// 1b, 256 gives 00 and -1 gives ff.
TEST_F(CounterDevices, DrawerCodesArriveByteForByte) {
    const std::pair<const char*, const char*> cases[] = {
        {"27;112;0;100;250;", "1b700064fa0d0a"},
        {"27;112;0;100;250", "1b700064fa0d0a"},
        {"\"A;7", "41070d0a"},
        {"283;256;-1", "1b00ff0d0a"},
        {"1;2;3;4;5;6;7;8;9;10", "0102030405060708090a0d0a"}, // longer than the stored list: sent in full
    };
    for (auto [cadena, bytes] : cases) {
        TFrmFunciones::EscapeCajon(cadena, dir_ + "/x1");
        EXPECT_EQ(received(int(hex(bytes).size())).toHex(), QByteArray(bytes)) << cadena;
    }
}

TEST_F(CounterDevices, DrawerRefusesBadCodesAndPortsBeforeSending) {
    // One unreadable code refuses the whole list: even the valid 27 before it must not reach the
    // port.
    EXPECT_THROW(TFrmFunciones::EscapeCajon("27;abc;0", dir_ + "/x1"), TFrmFunciones::DeviceError);
    // Port names outside the table and the device folder are never opened.
    for (const char* port : {"usb", "COM17", "/tmp/x1", "/dev/../etc/passwd", "../dev/x1", "C:\\x"})
        EXPECT_THROW(TFrmFunciones::EscapeCajon("27;112", port), TFrmFunciones::DeviceError) << port;
    // This name passes the folder check and fails on opening, with the same exception.
    EXPECT_THROW(TFrmFunciones::EscapeCajon("27;112", dir_ + "/missing"), TFrmFunciones::DeviceError);
    // Blank codes: nothing is opened, so even a bad port says nothing.
    EXPECT_NO_THROW(TFrmFunciones::EscapeCajon("   ", "/tmp/nowhere"));
    EXPECT_TRUE(pty_.silent());
}

// Port n maps to device n - 1 in either letter case: com3 gives /dev/ttyS2. An empty path means
// the name is refused. USB has no path because EscapeCajon turns it into a print job.
TEST(DevicePaths, PortNamesMapToTheirDevices) {
    const std::pair<const char*, const char*> cases[] = {{"COM1", "/dev/ttyS0"},
                                                         {"com3", "/dev/ttyS2"},
                                                         {"COM16", "/dev/ttyS15"},
                                                         {"COM17", ""},
                                                         {"COM0", ""},
                                                         {"LPT1", "/dev/lp0"},
                                                         {"LPT3", "/dev/lp2"},
                                                         {"LPT4", ""},
                                                         {"USB", ""},
                                                         {"/dev/ttyUSB0", "/dev/ttyUSB0"},
                                                         {"/dev/", ""},
                                                         {"/dev/../x", ""},
                                                         {"/home/x", ""},
                                                         {"", ""}};
    for (auto [port, path] : cases)
        EXPECT_EQ(TFrmFunciones::devicePath(port), QString(path)) << port;
}

TEST_F(CounterDevices, UsbDrawerSendsItsCodesAsARawJobToTheDefaultPrinter) {
    recordingPrinter();
    TFrmFunciones::EscapeCajon("27;112;0;100;250;", "USB");
    // Unlike the serial port, the print job gets no 0d 0a after the codes.
    EXPECT_EQ(job().toHex(), QByteArray("1b700064fa"));
    // Without -d the print command uses the default printer.
    EXPECT_FALSE(args().contains("-d"));
    EXPECT_TRUE(args().contains("raw"));
    // Codes it cannot read send nothing.
    QFile::remove(lp_ + ".job");
    EXPECT_THROW(TFrmFunciones::EscapeCajon("A", "USB"), TFrmFunciones::DeviceError);
    EXPECT_FALSE(QFile::exists(lp_ + ".job"));
}

TEST_F(CounterDevices, PrinterDrawerJobIsOneRawJob) {
    recordingPrinter();
    ASSERT_TRUE(TFrmFunciones::EscapeCajon2("Tickets Barra", "027\\112\\000\\100\\250\\"));
    // The escapes are decimal despite the leading zero: 027 gives 1b. A fixed start, 1b 40 0a 0d,
    // and a fixed end, 0a 0d, surround the codes.
    EXPECT_EQ(job().toHex(), QByteArray("1b400a0d1b700064fa0a0d"));
    EXPECT_EQ(args(), QStringList({"-d", "Tickets Barra", "-o", "raw", "-t", "Printer Test"}));
    // Hexadecimal escapes and plain characters.
    ASSERT_TRUE(TFrmFunciones::EscapeCajon2("Tickets Barra", "x1Bp\\x00\\X19\\xFA\\"));
    // The fixed start ends in the backslash that opens the first escape, so x1B brings none of its
    // own. The p after its two digits is a plain character, 70.
    EXPECT_EQ(job().toHex(), QByteArray("1b400a0d1b700019fa0a0d"));
}

TEST_F(CounterDevices, MalformedPrinterEscapeSendsNothing) {
    recordingPrinter();
    // Its own backslash and x1B make "\\x1" of the fixed start's last backslash: no number.
    EXPECT_FALSE(TFrmFunciones::EscapeCajon2("Tickets", "\\x1B\\112\\"));
    EXPECT_FALSE(QFile::exists(lp_ + ".job"));
    // The function that builds the job throws where EscapeCajon2 returns false.
    EXPECT_THROW(TFrmFunciones::drawerPrinterJob("0ab\\"), TFrmFunciones::DeviceError);
    // A printer that refuses the job is a failure too.
    recordingPrinter(1);
    EXPECT_FALSE(TFrmFunciones::EscapeCajon2("Tickets", "027\\112\\000\\100\\250\\"));
}

// Both lines go out as one block with no line break between them, each cut or filled to
// NcaracVisor characters: with 8, Hola and Adios make 16 bytes.
TEST_F(CounterDevices, PoleDisplayLinesArePaddedAndCut) {
    settings().WriteString("CONFIGURACION", "PuertoVisor", dir_ + "/x1");
    const std::tuple<const char*, const char*, const char*, QByteArray> cases[] = {
        {"20", "TOTAL", "12,50", QByteArray("TOTAL               12,50               ")},
        {"20", "1234567890123456789012345", "", QByteArray("12345678901234567890                    ")},
        {"8", "Hola", "Adios", QByteArray("Hola    Adios   ")},
        // Saved without the value the setting is 0: the display keeps its 20 characters.
        {"0", "Hola", "", QByteArray("Hola").leftJustified(40, ' ')},
    };
    for (auto [n, l1, l2, expected] : cases) {
        settings().WriteString("CONFIGURACION", "NcaracVisor", n);
        TFrmFunciones::muestravisor(l1, l2);
        EXPECT_EQ(received(int(expected.size())), expected) << n << " " << l1;
    }
    settings().WriteString("CONFIGURACION", "NcaracVisor", "20");
    TFrmFunciones::Limpiarvisor();
    EXPECT_EQ(received(40), QByteArray(40, ' '));
}

// Each character becomes one byte, so the filling still comes out at 8 per line. Without the
// setting the euro sign is 80, as in Windows-1252; ISO-8859-15 has it at a4. A character outside
// the set becomes 3f, a question mark.
TEST_F(CounterDevices, PoleDisplayTextIsInTheDisplaysCodePage) {
    settings().WriteString("CONFIGURACION", "PuertoVisor", dir_ + "/x1");
    settings().WriteString("CONFIGURACION", "NcaracVisor", "8");
    struct Case {
        const char* codePage; // empty: the setting is not there
        const char* line;
        QByteArray expected;
    };
    const Case cases[] = {
        {"", "12,50 €", hex("31322c3530208020")},
        {"Windows-1252", "Año “Œ”", hex("41f16f20938c9420")},
        {"Windows-1252", "Ω 漢", hex("3f203f2020202020")}, // not in the display's set
        {"ISO-8859-15", "5 €", hex("3520a42020202020")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The cases share one settings store, so the key has to be deleted to test its absence.
        if (*c.codePage)
            settings().WriteString("CONFIGURACION", "CodepageVisor", c.codePage);
        else
            settings().DeleteKey("CONFIGURACION", "CodepageVisor");
        TFrmFunciones::muestravisor(QString::fromUtf8(c.line), "");
        EXPECT_EQ(received(16).toHex(), (c.expected + QByteArray(8, ' ')).toHex());
    }
}

TEST_F(CounterDevices, PoleDisplayErrors) {
    settings().WriteString("CONFIGURACION", "PuertoVisor", dir_ + "/x1");
    settings().WriteString("CONFIGURACION", "NcaracVisor", "veinte");
    // A width that is not a number is an error, while a width of 0 falls back to 20.
    EXPECT_THROW(TFrmFunciones::muestravisor("A", "B"), TFrmFunciones::DeviceError);
    EXPECT_TRUE(pty_.silent());
    // A display that is not there is ignored.
    settings().WriteString("CONFIGURACION", "NcaracVisor", "20");
    TFrmFunciones::setVisorPort(dir_ + "/missing");
    EXPECT_NO_THROW(TFrmFunciones::muestravisor("A", "B"));
    // The display swallows the refusal that the drawer would throw, so the closed port is what
    // proves that the file was not opened.
    TFrmFunciones::setVisorPort("/etc/passwd");
    EXPECT_NO_THROW(TFrmFunciones::Limpiarvisor());
    EXPECT_FALSE(TFrmFunciones::Visor().isOpen());
}
