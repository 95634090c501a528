#pragma once
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

// Text, date and system helpers. Dates and times in SQL text are "yyyy-MM-dd" and "HH:mm:ss".
namespace TFrmFunciones {

QString TrataFecha(const QDate& date);
inline QString TrataFecha(const QDateTime& date) {
    return TrataFecha(date.date());
}
QString tratahora(const QTime& time);
// A date as people type it, in the workstation's order of day, month and year, with a
// two- or four-digit year and "/", "-" or "." between (an ISO date is read too).
// Invalid when the text is no date. A date edit gives its own display format for the
// order of day, month and year.
QDate readTypedDate(const QString& text, const QString& format = QString());
// Dates printed or shown for people: the workstation's short date order with the
// year in four digits ("31/12/2025"); empty for no date. The format itself is for
// date edits.
QString printedDate(const QDate& date);
QString printedDateTime(const QDateTime& when);
QString printedDateFormat();
// The numbers' form of what is printed in a language ("es", "en"): the workstation's own
// when it speaks that language, else the language's usual one, so a machine set to no
// locale at all still prints "28,40" in Spanish.
QLocale languageLocale(const QString& code);
inline QString tratahora(const QDateTime& time) {
    return tratahora(time.time());
}

// Text: positions count from 1; results are new texts.
QString SubCadena(const QString& text, int from, int to);
QString PrimerasLetras(const QString& text, int k); // the first k + 1 characters
// The part before the first separator; text keeps what follows it (or becomes empty).
QString Descomponer(QString& text, QChar separator);
QString Descomponer2(const QString& text, QChar separator);
QString CambiarChar(const QString& text, QChar a, QChar b);
// Pads to length with fill, in front or at the end; never shortens a longer text.
QString Rellena(const QString& text, const QString& fill, int length, bool left);
// The longest start of the text that a column of that many characters holds, cut
// between whole characters: an emoji or an accented letter made of several code
// points is kept whole or left out, never split into "?".
QString cutToColumn(const QString& text, int characters);
// The text cut with cutToColumn to what the table's column holds (db::columnWidth);
// the whole text when the column has no width. For text from files, readers and
// peers that goes into a statement of its own, not through a bound field.
QString cutToColumnOf(QSqlDatabase database, const QString& table, const QString& column,
                      const QString& text);
QString RellenaAntiguo(const QString& text, const QString& fill, int length);
QString NumerosSolo(const QString& text);
QString QuitarSubCadena(const QString& part, const QString& text);
// The parent folder with its trailing separator; empty when there is none.
QString SubirNivel(const QString& folder);
QString creafriendly(const QString& text);
QString limpiatexto(const QString& text);
QString DameIdInstalacion(const QString& text);
// Year (4 digits), month and day (2 digits) of a date typed as readTypedDate reads
// it; an empty text is today, an unreadable one gives an empty text.
QString ANO(const QString& date = {});
QString Mes(const QString& date = {});
QString dia(const QString& date = {});

// System.
QString DameNombrePC();
// Whether a running process's program path contains the name (without case).
bool BuscaProceso(const QString& program);
// Always false: there are no process privileges to switch here.
bool EnablePrivilege(const QString& privilege, bool on);
// Whether the service runs: its pid file under /run names a live process, or a process has its name.
bool isRunning(const QString& service);
// Asks isRunning every 10 ms (at least once) until it runs or the time is over.
bool Esperar(const QString& service, int milliseconds);
// Starts the program without a shell or arguments; its process id, 0 when it did not start.
qint64 ejecutarProceso(const QString& program);
void LiberarMemoria();

} // namespace TFrmFunciones
