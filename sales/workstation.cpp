/*
 * Answers questions about the till and its user, drives the till's devices, and turns amounts into
 * text and back. No answer is kept here: each call asks FrmPadre, the settings or the database
 * again. The one lasting state is the card reader's port, which openCardReader, closeCardReader
 * and outside callers reach through cardReader. Drawer and display failures end here silently,
 * while openCardReader reports its own by returning false.
 */
#include "sales/workstation.h"

#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_money.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "printing/unitfunciones_devices.h"

#include <QLocale>
#include <QSerialPort>
#include <cmath>

namespace workstation {

QString language() {
    if (FrmPadre) return FrmPadre->idioma;
    // The default passed to ReadString is not enough alone: the check below also turns a setting
    // that comes back blank into "es".
    QString code = RegConfig::current().ReadString("CONFIGURACION", "idioma", "es");
    return code.isEmpty() ? QStringLiteral("es") : code;
}

QString byLanguage(const QString& es, const QString& en, const QString& nl) {
    const QString code = language();
    // Any code other than "en" or "nl" gets the Spanish text. An empty English text is returned as
    // it is; only the Dutch one has a fallback.
    if (code == "en") return en;
    if (code == "nl" && !nl.isEmpty()) return nl;
    return es;
}

int employee() {
    return FrmPadre ? FrmPadre->idcamarero : 0;
}

QString currency() {
    if (FrmPadre) return FrmPadre->CurrencyString;
    // The company row is read only from an open dataset that has a record; a blank moneda falls
    // through to the euro sign.
    if (ModZelta && ModZelta->empresa->isOpen() && !ModZelta->empresa->isEmpty()) {
        QString moneda = ModZelta->empresa->text("moneda");
        if (!moneda.isEmpty()) return moneda;
    }
    return QStringLiteral("€");
}

QString tillName() {
    return RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", "");
}

QString tillId() {
    const QString name = tillName();
    // No till name, no ModHotel and a name that cajas does not hold all give the same empty text,
    // so a caller cannot tell them apart.
    if (name.isEmpty() || !ModHotel) return {};
    QVariant id = db::scalar(ModHotel->zeltahotel(), "select id_caja from cajas where nombre = ?", {name});
    return id.isNull() ? QString() : id.toString();
}

void openDrawer() {
    RegConfig& config = RegConfig::current();
    try {
        if (config.ReadString("CONFIGURACION", "modoapertura", "1") == "1")
            TFrmFunciones::EscapeCajon(config.ReadString("CONFIGURACION", "cadena", ""),
                                       config.ReadString("CONFIGURACION", "puerto", ""));
        else
            TFrmFunciones::EscapeCajon2(config.ReadString("CONFIGURACION", "impresora2", ""),
                                        config.ReadString("CONFIGURACION", "cadena2", ""));
    } catch (const std::exception&) {
        // The money is taken all the same; the cashier opens the drawer by its key.
    }
}

void showOnPoleDisplay(const QString& line1, const QString& line2) {
    if (!FrmPadre || !FrmPadre->visoractivo) return;
    try {
        TFrmFunciones::muestravisor(line1, line2);
    } catch (const std::exception&) {
        // The display keeps its old text.
    }
}

QSerialPort& cardReader() {
    // Lives as long as the program, like the main window's other ports.
    static QSerialPort* port = new QSerialPort();
    return *port;
}

bool openCardReader() {
    QSerialPort& port = cardReader();
    // Closing first lets a second call succeed on a port still open, and makes a changed
    // puertoproximidad count.
    if (port.isOpen()) port.close();
    const QString path = TFrmFunciones::devicePath(
        RegConfig::current().ReadString("CONFIGURACION", "puertoproximidad", "COM1"));
    if (path.isEmpty()) return false;
    port.setPortName(path);
    if (!port.open(QIODevice::ReadOnly)) return false;
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // A card read before the prompt is no answer to it.
    port.clear(QSerialPort::Input);
    return true;
}

void closeCardReader() {
    // May be called when the reader was never opened: cardReader then just creates a closed port.
    if (cardReader().isOpen()) cardReader().close();
}

qint64 cents(double amount) {
    // llround removes what the multiplication leaves behind: 0.29 * 100.0 is 28.999999999999996 as
    // a double, and plain truncation would make it 28 cents instead of 29.
    return std::llround(TFrmFunciones::Redondea(2, amount) * 100.0);
}

double fromCents(qint64 cents) {
    return double(cents) / 100.0;
}

QString formatAmount(double amount) {
    // No thousands separator: the amount is read back from this text (the change of a
    // 1,000 note would otherwise read as nothing).
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Going through cents gives the text the same rounding as the sums: 1234.5 becomes 123450
    // cents and reads "1234,50" where the comma is the decimal separator.
    return locale.toString(fromCents(cents(amount)), 'f', 2);
}

bool parseAmount(const QString& text, double& amount) {
    const auto value = typednumbers::parse(text);
    // On text that is no number the caller's amount keeps its earlier value.
    if (value) amount = *value;
    return value.has_value();
}

} // namespace workstation
