#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>

class QSerialPort;

// The counter devices: cash drawer and customer pole display.
namespace TFrmFunciones {

// A port or printer that refused the drawer codes, or codes that cannot be read.
struct DeviceError : std::runtime_error {
    explicit DeviceError(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};
// Cash drawer, mode 1: the codes of cadena ("27;112;0;100;250;", an item of a quote and A is
// the letter A) and CR LF written to the port; "USB" sends a raw job to the default
// printer instead. Raises DeviceError for an unreadable item or a port refused.
void EscapeCajon(const QString& cadena, const QString& puerto);
// Cash drawer, mode 2: the escape text cadena (027\112\000\100\250\) between
// the printer reset and CR LF, as one raw job to the printer. Nothing is sent when
// the text has a malformed escape; returns whether the job was handed over.
bool EscapeCajon2(const QString& impresora, const QString& cadena);
// The pole display: two lines of NcaracVisor characters each (20 when the setting
// is 0 or missing). Port errors are ignored; a setting that is not a number
// raises DeviceError before anything is sent. The text goes in the display's code
// page, the setting CodepageVisor (default "Windows-1252", where "€" is 0x80).
void muestravisor(const QString& linea1, const QString& linea2);
// Text in a display's code page; a character it lacks becomes "?".
QByteArray displayBytes(const QString& text, const QString& codePage);
void Limpiarvisor();
// The bytes of the codes (mode 1) and of the raw job (mode 2); DeviceError when unreadable.
QByteArray drawerCodes(const QString& cadena);
QByteArray drawerPrinterJob(const QString& cadena);
// The device a port name stands for ("COM1".."COM16" -> /dev/ttyS0..15, "LPT1".. ->
// /dev/lp0..), or the path itself when it is a device under /dev; empty otherwise.
QString devicePath(const QString& port);
// The pole display's serial port (9600 8N1), named from PuertoVisor until set.
QSerialPort& Visor();
void setVisorPort(const QString& port);
void closeVisor();
// Test seams: a further folder whose entries count as devices, and the program
// that takes raw printer jobs on its standard input (default "lp").
void setExtraDeviceFolder(const QString& folder);
void setRawPrintProgram(const QString& program);

} // namespace TFrmFunciones
