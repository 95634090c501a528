#include "core/unitfunciones_text.h"

#include "db/columnwidth.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextBoundaryFinder>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// ----- Text -----

QString TFrmFunciones::SubCadena(const QString& text, int from, int to) {
    // The count is taken before a position below 1 is moved up to 1.
    int count = to - from + 1;
    if (count <= 0) return QString();
    return text.mid(std::max(from, 1) - 1, count);
}

QString TFrmFunciones::PrimerasLetras(const QString& text, int k) {
    return SubCadena(text, 1, k + 1);
}

QString TFrmFunciones::Descomponer(QString& text, QChar separator) {
    int at = text.indexOf(separator);
    if (at < 0) {
        QString whole = text;
        text.clear();
        return whole;
    }
    QString head = text.left(at);
    text = text.mid(at + 1);
    return head;
}

QString TFrmFunciones::Descomponer2(const QString& text, QChar separator) {
    QString copy = text;
    return Descomponer(copy, separator);
}

QString TFrmFunciones::CambiarChar(const QString& text, QChar a, QChar b) {
    QString result = text;
    return result.replace(a, b);
}

QString TFrmFunciones::cutToColumn(const QString& text, int characters) {
    if (characters <= 0) return QString();
    // The server counts code points; a surrogate pair is one of them.
    auto codePoints = [](QStringView part) { return int(part.toUcs4().size()); };
    if (codePoints(text) <= characters) return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    int used = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        const int size = codePoints(QStringView(text).mid(end, next - end));
        if (used + size > characters) break;
        used += size;
        end = next;
    }
    return text.left(end);
}

QString TFrmFunciones::cutToColumnOf(QSqlDatabase database, const QString& table, const QString& column,
                                     const QString& text) {
    const int width = db::columnWidth(database, table, column);
    return width > 0 ? cutToColumn(text, width) : text;
}

QString TFrmFunciones::Rellena(const QString& text, const QString& fill, int length, bool left) {
    if (text.length() >= length) return text;
    QString padding = fill.repeated(length - text.length());
    if (left) return padding + text;
    return (text + padding).left(length);
}

QString TFrmFunciones::RellenaAntiguo(const QString& text, const QString& fill, int length) {
    return Rellena(text, fill, length, false);
}

QString TFrmFunciones::NumerosSolo(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

QString TFrmFunciones::QuitarSubCadena(const QString& part, const QString& text) {
    int at = part.isEmpty() ? -1 : text.indexOf(part);
    if (at < 0) return text;
    QString result = text;
    return result.remove(at, part.length());
}

QString TFrmFunciones::SubirNivel(const QString& folder) {
    // Both separators count, so the rule holds for paths of this system and for
    // folder names kept from Windows installations.
    for (int i = folder.length() - 2; i >= 0; --i)
        if (folder.at(i) == '\\' || folder.at(i) == '/') return folder.left(i + 1);
    return QString();
}

QString TFrmFunciones::creafriendly(const QString& text) {
    static const QString from = QString::fromUtf8("áéíóúÁÉÍÓÚñÑ");
    static const QString to = QStringLiteral("aeiouAEIOUnN");
    QString result;
    result.reserve(text.length());
    for (QChar c : text) {
        if (c == ' ' || c == '.' || c == ',' || c == '/' || c == '+' || c == '*') {
            result += '-';
        } else if (c == '"' || c == '!') {
            continue;
        } else if (int i = from.indexOf(c); i >= 0) {
            result += to.at(i);
        } else {
            result += c;
        }
    }
    return result;
}

QString TFrmFunciones::limpiatexto(const QString& text) {
    return text;
}

QString TFrmFunciones::DameIdInstalacion(const QString& text) {
    // A fixed shift of every character: it identifies an installation, it is not a secret.
    constexpr int offset = 5;
    QString result = text.trimmed();
    for (QChar& c : result)
        c = QChar(char16_t(c.unicode() + offset));
    return result;
}

// ----- Dates -----

namespace {

// The workstation's short date order with its year written in four digits.
QString fourDigitYears(QString format) {
    static const QRegularExpression years("y+");
    return format.replace(years, "yyyy");
}

} // namespace

QString TFrmFunciones::printedDateFormat() {
    return fourDigitYears(QLocale().dateFormat(QLocale::ShortFormat));
}

QLocale TFrmFunciones::languageLocale(const QString& code) {
    const QLocale own;
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == own.language()) return own;
    return QLocale(language);
}

QString TFrmFunciones::printedDate(const QDate& date) {
    return date.isValid() ? QLocale().toString(date, printedDateFormat()) : QString();
}

QString TFrmFunciones::printedDateTime(const QDateTime& when) {
    return when.isValid()
               ? printedDate(when.date()) + " " + QLocale().toString(when.time(), QLocale::LongFormat)
               : QString();
}

QDate TFrmFunciones::readTypedDate(const QString& typed, const QString& format) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) return date;
    QLocale locale;
    const QString four = fourDigitYears(format.isEmpty() ? printedDateFormat() : format);
    // People type whichever separator is at hand: "5-3-2024", "5.3.24".
    static const QRegularExpression separators("[-./]");
    // Day and month of one or two digits, whatever the format pads them to.
    static const QRegularExpression days("(?<!d)dd(?!d)"), months("(?<!M)MM(?!M)");
    const QString order = QString(four).replace(separators, "/").replace(days, "d").replace(months, "M");
    const QString plain = QString(text).replace(separators, "/");
    date = locale.toDate(plain, order);
    if (date.isValid() && date.year() >= 100) return date;
    // A year of one or two digits: read as such, or as the four-digit reading left it.
    const QDate shortYear = locale.toDate(plain, QString(order).replace("yyyy", "yy"));
    if (shortYear.isValid()) date = shortYear;
    if (!date.isValid()) return {};
    // A two-digit year means the century nearest to today, as people write it.
    int year = date.year() % 100 + 2000;
    if (year > QDate::currentDate().year() + 50) year -= 100;
    return QDate(year, date.month(), date.day());
}

namespace {

// A date typed as readTypedDate reads it; an empty text is today.
QDate readDate(const QString& text) {
    if (text.trimmed().isEmpty()) return QDate::currentDate();
    return TFrmFunciones::readTypedDate(text);
}

QString datePart(const QString& text, const char* format) {
    QDate date = readDate(text);
    return date.isValid() ? date.toString(QString::fromLatin1(format)) : QString();
}

} // namespace

QString TFrmFunciones::ANO(const QString& date) {
    return datePart(date, "yyyy");
}

QString TFrmFunciones::Mes(const QString& date) {
    return datePart(date, "MM");
}

QString TFrmFunciones::dia(const QString& date) {
    return datePart(date, "dd");
}

// ----- System -----

namespace {

// The program file of a running process: its executable when we may read it,
// else the first word of its command line (readable for every process).
QString programPath(const QString& pidDir) {
    QString exe = QFileInfo(pidDir + "/exe").symLinkTarget();
    if (!exe.isEmpty()) return exe;
    QFile cmdline(pidDir + "/cmdline");
    if (!cmdline.open(QIODevice::ReadOnly)) return QString();
    QByteArray first = cmdline.readAll();
    return QString::fromLocal8Bit(first.left(first.indexOf('\0')));
}

QStringList processDirs() {
    QStringList dirs;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool numeric = false;
        e.toLongLong(&numeric);
        if (numeric) dirs << "/proc/" + e;
    }
    return dirs;
}

bool processAlive(const QByteArray& pidText) {
    bool ok = false;
    qlonglong pid = pidText.trimmed().toLongLong(&ok);
    return ok && pid > 0 && QFileInfo::exists(QString("/proc/%1").arg(pid));
}

} // namespace

QString TFrmFunciones::DameNombrePC() {
    return QSysInfo::machineHostName().left(15);
}

bool TFrmFunciones::BuscaProceso(const QString& program) {
    // Only the processes this user may look at are searched; no privilege is raised.
    const QString wanted = program.toUpper();
    for (const QString& dir : processDirs()) {
        QString path = programPath(dir);
        if (!path.isEmpty() && path.toUpper().contains(wanted)) return true;
    }
    return false;
}

bool TFrmFunciones::EnablePrivilege(const QString& /*privilege*/, bool /*on*/) {
    // A process here has no privileges of its own to switch on and off.
    return false;
}

bool TFrmFunciones::isRunning(const QString& service) {
    // The name becomes part of a path: only a plain service name is looked up.
    static const QRegularExpression plain("^[A-Za-z0-9_@-][A-Za-z0-9_.@-]*$");
    if (!plain.match(service).hasMatch()) return false;
    for (const QString& pidFile : {"/run/" + service + ".pid", "/run/" + service + "/" + service + ".pid"}) {
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly) && processAlive(f.readLine())) return true;
    }
    // A service started without a pid file: a process of that name (the system keeps 15 characters of it).
    for (const QString& dir : processDirs()) {
        QFile comm(dir + "/comm");
        if (comm.open(QIODevice::ReadOnly) &&
            QString::fromLocal8Bit(comm.readAll().trimmed()) == service.left(15))
            return true;
    }
    return false;
}

bool TFrmFunciones::Esperar(const QString& service, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (isRunning(service)) return true;
        if (clock.elapsed() >= milliseconds) return false;
        QThread::msleep(10);
    }
}

qint64 TFrmFunciones::ejecutarProceso(const QString& program) {
    // The program itself, without a shell and without arguments.
    qint64 pid = 0;
    if (program.isEmpty() || !QProcess::startDetached(program, {}, QString(), &pid)) return 0;
    return pid;
}

void TFrmFunciones::LiberarMemoria() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QString TFrmFunciones::TrataFecha(const QDate& date) {
    return date.toString("yyyy-MM-dd");
}

QString TFrmFunciones::tratahora(const QTime& time) {
    return time.toString("HH:mm:ss");
}
