#pragma once
#include <QString>

class QSerialPort;

// What the tender, the keypad and the cash in/out window need to know about this
// workstation and the person at it, read in one place: the main window when it
// runs, the settings otherwise.
namespace workstation {

// The language of the windows ("es", "en", "nl"...).
QString language();
// The text of the workstation's language among the Spanish, English and Dutch ones
// (Spanish for Dutch when there is no Dutch one).
QString byLanguage(const QString& es, const QString& en, const QString& nl = {});
// The employee now working (TFrmPadre.idcamarero); 0 before anyone logged in.
int employee();
// The company's currency text.
QString currency();
// The till named by the setting NombreCaja, as text; empty when there is none.
QString tillName();
QString tillId();

// Opens the cash drawer the way the settings say (modoapertura "1": the codes of
// cadena to puerto; any other value: cadena2 to the printer impresora2). A drawer
// that does not answer must not stop a payment: its errors are ignored.
void openDrawer();
// Shows two lines on the customer pole display when it is in use; errors ignored.
void showOnPoleDisplay(const QString& line1, const QString& line2);

// The proximity-card reader of this workstation (TFrmPadre.proximidad): one port
// shared by the windows that read employee cards. Opens it on the port of the
// setting puertoproximidad (default "COM1") at 9600 8N1; false when it cannot.
QSerialPort& cardReader();
bool openCardReader();
void closeCardReader();

// An amount in whole cents, rounded half away from zero, and back.
qint64 cents(double amount);
double fromCents(qint64 cents);
// An amount as people read it here: the workstation's decimal separator, two decimals.
QString formatAmount(double amount);
// Reads an amount as typednumbers::parse does (the workstation's separator or ".",
// group separators in whole groups only); false when it is no number.
bool parseAmount(const QString& text, double& amount);

// The largest quantity a line may carry, either way, and the largest price of a unit:
// beyond them a sale's totals could no longer be read back.
constexpr double largestQuantity = 99000000;
constexpr double largestPrice = 99000000;

} // namespace workstation
