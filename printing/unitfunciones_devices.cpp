// The two small devices at the counter: the cash drawer (codes to a port, or a raw
// job to the ticket printer) and the customer pole display on a serial port.
#include "printing/unitfunciones_devices.h"
#include "core/regconfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringEncoder>

namespace {

// Turns port names and code texts from the settings into device paths and bytes, then opens the
// cash drawer or writes to the customer display. Bytes are built before a device or print program
// is touched, so an unreadable code sends nothing. Drawer ports are opened and closed within one
// call, while the display's port stays open between calls. The three strings here are shared state
// behind the setters: the extra folder affects path checks, the program name raw jobs, and the
// port name the display's next opening.
QString extraDeviceFolder;
QString rawPrintProgram = QStringLiteral("lp");
QString visorPort; // empty: PuertoVisor

// Needs both the configured name and the resolved path: COM3 is recognised by name, /dev/ttyUSB0
// by path. LPT1 resolves to /dev/lp0, matches neither, and is written as a plain file. The "/"
// added to the extra folder keeps /tmp/dev from also accepting /tmp/dev2/x.
bool isSerialPath(const QString& port, const QString& path) {
    if (port.trimmed().startsWith("COM", Qt::CaseInsensitive)) return true;
    if (path.startsWith("/dev/tty") || path.startsWith("/dev/pts/") || path.startsWith("/dev/serial/"))
        return true;
    return !extraDeviceFolder.isEmpty() && path.startsWith(QDir::cleanPath(extraDeviceFolder) + "/");
}

// Both callers run this after open(), so the settings go straight to the opened device.
void configure(QSerialPort& port) {
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

// Hands a raw job to the print system on the program's standard input, never
// through a shell.
bool sendRawJob(const QString& printer, const QByteArray& job) {
    QStringList args;
    // Without -d, lp picks the default destination; that is how the USB drawer reaches the default
    // printer.
    if (!printer.trimmed().isEmpty()) args << "-d" << printer.trimmed();
    // The raw option keeps the print system from converting or filtering the control bytes.
    args << "-o"
         << "raw"
         << "-t"
         << "Printer Test";
    QProcess lp;
    lp.start(rawPrintProgram, args);
    if (!lp.waitForStarted(10000)) return false;
    lp.write(job);
    // The program reads its input to the end, so it must see end of file; with the channel left
    // open the wait below would run into its 30 second limit.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(30000)) {
        // A program that hangs is killed and given a second to be collected, so it does not
        // outlive this call.
        lp.kill();
        lp.waitForFinished(1000);
        return false;
    }
    // Success means the print program accepted the job, not that the drawer opened.
    return lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
}

// The upper half of Windows-1252, from 0x80: what differs from Latin-1 (0 where unused).
constexpr char16_t cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QByteArray windows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = char(u);
        } else {
            // The index gives the byte: "€" is entry 0 and becomes 0x80, "Š" (U+0160) is entry 10
            // and becomes 0x8A. The zero entries cannot match, because U+0000 was already taken by
            // the branch above.
            for (int i = 0; i < 32; ++i)
                if (cp1252High[i] == u) byte = char(0x80 + i);
        }
        out.append(byte);
    }
    return out;
}

} // namespace

QByteArray TFrmFunciones::displayBytes(const QString& text, const QString& codePage) {
    const QString name = codePage.trimmed();
    if (name.isEmpty() || name.compare("Windows-1252", Qt::CaseInsensitive) == 0 ||
        name.compare("cp1252", Qt::CaseInsensitive) == 0 || name == "1252")
        return windows1252(text);
    // Other code pages may use several bytes for a character: in UTF-8 "€" takes three, so the
    // byte count can exceed the padded character count.
    QStringEncoder encoder(name.toLatin1().constData());
    // A code page this system does not know still shows the text it can.
    if (!encoder.isValid()) return windows1252(text);
    QByteArray out = encoder.encode(text);
    return out;
}

QString TFrmFunciones::devicePath(const QString& port) {
    const QString p = port.trimmed();
    static const QRegularExpression com("^COM(\\d{1,2})$", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lpt("^LPT([1-3])$", QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = com.match(p);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        // COM1 gives ttyS0 and COM16 gives ttyS15. COM0 or COM17 ends here with an empty path
        // instead of being tried as a path below.
        return n >= 1 && n <= 16 ? QString("/dev/ttyS%1").arg(n - 1) : QString();
    }
    m = lpt.match(p);
    if (m.hasMatch()) return QString("/dev/lp%1").arg(m.captured(1).toInt() - 1);
    // Checked on the text as given, because cleanPath would resolve the dots away: /dev/x/../lp0
    // is refused rather than turned into /dev/lp0.
    if (p.isEmpty() || p.split('/').contains("..")) return {};
    const QString clean = QDir::cleanPath(p);
    if (clean.startsWith("/dev/") && clean.size() > 5) return clean;
    if (!extraDeviceFolder.isEmpty() && clean.startsWith(QDir::cleanPath(extraDeviceFolder) + "/"))
        return clean;
    return {};
}

// Reads items up to each semicolon: "27;112;0;100;250;" gives the bytes 1B 70 00 64 FA. A final
// semicolon adds no item, but an empty item between two semicolons is not a number and raises
// DeviceError.
QByteArray TFrmFunciones::drawerCodes(const QString& cadena) {
    QByteArray out;
    int pos = 0;
    while (pos < cadena.size()) {
        int end = cadena.indexOf(';', pos);
        if (end < 0) end = int(cadena.size());
        const QString item = cadena.mid(pos, end - pos);
        // Only the character after the quote counts. The item is not trimmed here, so a blank
        // before the quote makes it fail as a number, and a semicolon cannot be quoted because the
        // split comes first.
        if (item.startsWith('"') && item.size() >= 2) {
            out.append(char(item.at(1).unicode() & 0xFF));
        } else {
            bool ok = false;
            const qlonglong v = item.trimmed().toLongLong(&ok);
            if (!ok)
                throw DeviceError(
                    QString("\"%1\" no es un código válido para el cajón / is not a valid drawer code")
                        .arg(item));
            // Numbers wrap to one byte: 256 becomes 0 and -1 becomes 255.
            out.append(char(v & 0xFF));
        }
        pos = end + 1;
    }
    return out;
}

QByteArray TFrmFunciones::drawerPrinterJob(const QString& cadena) {
    const QString job = "\\x1B@\\x0A\\x0D\\" + cadena + "x0A\\x0D";
    QByteArray out;
    int i = 0;
    while (i < job.size()) {
        if (job[i] != '\\') {
            out.append(char(job[i].unicode() & 0xFF));
            ++i;
            continue;
        }
        // An escape is a backslash and exactly three characters, either x with two hex digits or
        // three decimal digits; 027 is 27, not octal. A shorter rest at the end is malformed.
        const QString body = job.mid(i + 1, 3);
        bool ok = body.size() == 3;
        int v = 0;
        if (ok && (body[0] == 'x' || body[0] == 'X')) {
            v = body.mid(1).toInt(&ok, 16);
            // toInt alone would accept a sign, as in "+A", so both characters must be hex digits.
            if (body.mid(1).contains(QRegularExpression("[^0-9A-Fa-f]"))) ok = false;
        } else if (ok) {
            ok = body.contains(QRegularExpression("^[0-9]{3}$"));
            v = body.toInt();
        }
        if (!ok)
            throw DeviceError(
                QString("La secuencia \"\\%1\" del código del cajón no es válida / is not a valid escape")
                    .arg(body));
        out.append(char(v & 0xFF));
        i += 4;
    }
    return out;
}

void TFrmFunciones::EscapeCajon(const QString& cadena, const QString& puerto) {
    if (puerto == "USB") {
        // A drawer behind a USB ticket printer opens with its codes sent as a raw job to
        // the default printer, which passes them to the drawer instead of printing them.
        if (cadena.trimmed().isEmpty()) return;
        // The raw job carries the codes alone, without the CR LF that a port gets.
        if (!sendRawJob(QString(), drawerCodes(cadena)))
            throw DeviceError("No se pudo enviar la orden del cajón a la impresora predeterminada / "
                              "the drawer job could not be sent to the default printer");
        return;
    }
    // Without codes nothing happens, even when the port name is wrong.
    if (cadena.trimmed().isEmpty()) return;
    const QByteArray codes = drawerCodes(cadena) + "\r\n";
    const QString path = devicePath(puerto);
    if (path.isEmpty())
        throw DeviceError(
            QString("\"%1\" no es un puerto de este equipo / is not a port of this workstation").arg(puerto));
    if (isSerialPath(puerto, path)) {
        QSerialPort port;
        port.setPortName(path);
        if (!port.open(QIODevice::WriteOnly))
            throw DeviceError(QString("No se pudo abrir el puerto %1: %2").arg(puerto, port.errorString()));
        configure(port);
        // write() only queues the bytes; the wait, up to 3 seconds, pushes them out before the
        // port is closed.
        const bool ok = port.write(codes) == codes.size() && port.waitForBytesWritten(3000);
        // Kept before close(), which resets the error text.
        const QString error = port.errorString();
        port.close();
        if (!ok) throw DeviceError(QString("No se pudo escribir en el puerto %1: %2").arg(puerto, error));
        return;
    }
    // Unbuffered, so a refusal by the device shows in the result of write() and not only at
    // closing.
    QFile device(path);
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw DeviceError(QString("No se pudo abrir el puerto %1: %2").arg(puerto, device.errorString()));
    if (device.write(codes) != codes.size())
        throw DeviceError(
            QString("No se pudo escribir en el puerto %1: %2").arg(puerto, device.errorString()));
    device.close();
}

bool TFrmFunciones::EscapeCajon2(const QString& impresora, const QString& cadena) {
    QByteArray job;
    try {
        job = drawerPrinterJob(cadena);
    } catch (const DeviceError&) {
        // Half a job could leave the printer waiting for the rest of an escape.
        return false;
    }
    return sendRawJob(impresora, job);
}

QSerialPort& TFrmFunciones::Visor() {
    // Lives as long as the program; the main window closes it at the end.
    static QSerialPort* port = new QSerialPort();
    return *port;
}

// Closing makes the next muestravisor open the new name; otherwise text would go on to the old
// port. An empty name goes back to the PuertoVisor setting.
void TFrmFunciones::setVisorPort(const QString& port) {
    if (port == visorPort) return;
    visorPort = port;
    if (Visor().isOpen()) Visor().close();
}

void TFrmFunciones::closeVisor() {
    if (Visor().isOpen()) Visor().close();
}

void TFrmFunciones::muestravisor(const QString& linea1, const QString& linea2) {
    RegConfig& config = RegConfig::current();
    const QString setting = config.ReadString("CONFIGURACION", "NcaracVisor", "20").trimmed();
    bool ok = false;
    int n = setting.toInt(&ok);
    if (!ok)
        throw DeviceError(
            QString("\"%1\" no es un número válido de caracteres del visor / is not a valid number")
                .arg(setting));
    // A workstation whose settings were saved without the value holds 0: that
    // display still has its 20 characters.
    if (n <= 0) n = 20;
    // Each line is padded or cut to exactly n characters, 40 in all for n = 20. No line break or
    // cursor command is sent, so the second line's place depends on the first one's length.
    const QByteArray text =
        displayBytes(linea1.leftJustified(n, ' ', true) + linea2.leftJustified(n, ' ', true),
                     config.ReadString("CONFIGURACION", "CodepageVisor", "Windows-1252"));

    QSerialPort& port = Visor();
    // The name is looked up only while the port is closed, so a changed PuertoVisor takes effect
    // after closeVisor or setVisorPort. A failed opening returns quietly and is tried again at the
    // next call.
    if (!port.isOpen()) {
        const QString name =
            visorPort.isEmpty() ? config.ReadString("CONFIGURACION", "PuertoVisor", "COM6") : visorPort;
        const QString path = devicePath(name);
        if (path.isEmpty()) return;
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite)) return;
        configure(port);
    }
    if (port.write(text) != text.size()) return;
    port.waitForBytesWritten(1000);
}

// Two empty lines are padded to blanks and overwrite the old text; a NcaracVisor that is not a
// number raises DeviceError here too.
void TFrmFunciones::Limpiarvisor() {
    muestravisor(QString(), QString());
}

// Paths inside this folder are accepted by devicePath and treated as serial ports by isSerialPath;
// an empty folder turns both off.
void TFrmFunciones::setExtraDeviceFolder(const QString& folder) {
    extraDeviceFolder = folder;
}

void TFrmFunciones::setRawPrintProgram(const QString& program) {
    rawPrintProgram = program.isEmpty() ? QStringLiteral("lp") : program;
}
