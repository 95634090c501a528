/*
 * Holds the settings file in memory as its plain lines, so comments, blank lines and order survive
 * a write. Reads and writes go through lineOf, which has reload pick up changes on disk and
 * rebuilds the index when it is stale. WriteString and DeleteKey alter the lines right after that
 * lookup and then save, which replaces the file, records its new state and marks the index stale.
 * Passwords and values of several lines are converted on the way.
 */
#include "core/regconfig.h"

#include "core/secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <sys/stat.h>

QString RegConfig::defaultFileName() {
    QString dir = qEnvironmentVariable("VEK_CONFIG_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath("ZELTA/ZeltaComercio.ini");
}

RegConfig::RegConfig() : RegConfig(defaultFileName()) {}

RegConfig::RegConfig(const QString& iniFile) : file_(QFileInfo(iniFile).absoluteFilePath()) {
    QDir().mkpath(QFileInfo(iniFile).absolutePath());
    reload();
}

QString RegConfig::fileName() const {
    return file_;
}

QString RegConfig::keyFileName() const {
    QFileInfo fi(fileName());
    return fi.absoluteDir().filePath(fi.completeBaseName() + ".key");
}

QString RegConfig::installationKeyFileName() const {
    QFileInfo fi(fileName());
    return fi.absoluteDir().filePath(fi.completeBaseName() + ".installation.key");
}

void RegConfig::sync() {
    reload();
}

// The name alone decides, in whatever section it stands.
bool RegConfig::isSecret(const QString& name) {
    return name.compare("dbpassword", Qt::CaseInsensitive) == 0 ||
           name.compare("mailpasswd", Qt::CaseInsensitive) == 0 ||
           name.compare("webdbpassword", Qt::CaseInsensitive) == 0;
}

namespace {

// "[NAME]" gives NAME; anything else is no section header.
QString sectionOf(const QString& line) {
    const QString t = line.trimmed();
    // An empty result means no header, so "[]" starts no section and the lines after it still
    // belong to the one before.
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']')) return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool isComment(const QString& line) {
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(';') || t.startsWith('#');
}

} // namespace

RegConfig::FileState RegConfig::stateOf(const QString& file) {
    struct stat st;
    FileState s;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return s;
    s.exists = true;
    s.size = qint64(st.st_size);
    s.seconds = qint64(st.st_mtim.tv_sec);
    s.nanoseconds = qint64(st.st_mtim.tv_nsec);
    s.inode = quint64(st.st_ino);
    return s;
}

void RegConfig::reload() const {
    const FileState now = stateOf(file_);
    // A missing file never counts as unchanged, so the lines held in memory are dropped.
    if (now.exists && now == state_) return;
    lines_.clear();
    indexed_ = false;
    // This state was taken before the read: a change made meanwhile differs at the next look and
    // is read then. Taken afterwards, it could go unnoticed.
    state_ = now;
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    // A file saved by a Windows editor may be Latin-1 rather than UTF-8.
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    lines_ = text.split('\n');
    for (QString& line : lines_)
        if (line.endsWith('\r')) line.chop(1);
    // The file's closing line break yields an extra empty item. save writes that break again, so
    // keeping the item would add a blank line with each save.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
}

void RegConfig::save() {
    QSaveFile f(file_);
    if (f.open(QIODevice::WriteOnly)) {
        f.write((lines_.join('\n') + '\n').toUtf8());
        f.commit();
    }
    // Taken after the commit, so the program's own write is not read back as a change. The index
    // goes stale because an inserted or removed line shifts the numbers after it.
    state_ = stateOf(file_);
    indexed_ = false;
}

int RegConfig::lineOf(const QString& section, const QString& name) const {
    reload();
    if (!indexed_) {
        // The first line of a name in its section counts, as a reader of the file sees it.
        index_.clear();
        QString current;
        for (int i = 0; i < lines_.size(); ++i) {
            const QString& line = lines_[i];
            const QString header = sectionOf(line);
            if (!header.isEmpty()) {
                current = header.toLower();
                continue;
            }
            if (current.isEmpty() || isComment(line)) continue;
            const int eq = line.indexOf('=');
            if (eq <= 0) continue;
            // No line of the file contains a line break, so as a separator it keeps section "a"
            // with name "bc" apart from "ab" with "c".
            const QString key = current + '\n' + line.left(eq).trimmed().toLower();
            if (!index_.contains(key)) index_.insert(key, i);
        }
        indexed_ = true;
    }
    return index_.value(section.toLower() + '\n' + name.toLower(), -1);
}

bool RegConfig::ValueExists(const QString& section, const QString& name) const {
    return lineOf(section, name) >= 0;
}

namespace {

// The mark of a value kept in its escaped form: "\\" a backslash, "\\n" and "\\r" the
// line breaks. Values without it are read exactly as they stand (paths keep their
// backslashes).
const QString linesMark = QStringLiteral("lines1:");

QString escapeLines(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

QString unescapeLines(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        // A backslash at the very end stands for itself. Any other is consumed with the character
        // after it in one pass, so two backslashes and an "n" give a backslash and the letter, not
        // a line break.
        if (c != '\\' || i + 1 == stored.size()) {
            out += c;
            continue;
        }
        const QChar next = stored[++i];
        out += next == 'n' ? QChar('\n') : next == 'r' ? QChar('\r') : next;
    }
    return out;
}

} // namespace

QString RegConfig::ReadString(const QString& section, const QString& name, const QString& def) const {
    const int i = lineOf(section, name);
    // The default serves only a missing name; a line "name=" with nothing after it does not bring
    // it back.
    if (i < 0) return def;
    QString v = lines_[i].mid(lines_[i].indexOf('=') + 1);
    if (v.startsWith(linesMark)) return unescapeLines(v.mid(linesMark.size()));
    if (isSecret(name)) {
        // Sealed values that an earlier version of this program wrote in quotes.
        if (v.size() > 2 && v.startsWith('"') && v.endsWith('"') && secrets::isProtected(v.mid(1)))
            v = v.mid(1, v.size() - 2);
        return secrets::unprotect(v, keyFileName());
    }
    return v;
}

void RegConfig::WriteString(const QString& section, const QString& name, const QString& value) {
    QString stored = value;
    if (isSecret(name) && !value.isEmpty()) stored = secrets::protect(value, keyFileName());
    // A value is one line of the file: one of several lines (or one that looks like
    // that form) is kept in an escaped form that reads back whole.
    if (stored.contains('\n') || stored.contains('\r') || stored.startsWith(linesMark))
        stored = linesMark + escapeLines(stored);
    const int i = lineOf(section, name);
    if (i >= 0) {
        // The value keeps the spelling of its name the file already has.
        const QString& line = lines_[i];
        lines_[i] = line.left(line.indexOf('=')) + "=" + stored;
    } else {
        int header = -1;
        // The second test matters for an empty section name, which would otherwise match the first
        // ordinary line, as sectionOf gives empty for that too.
        for (int j = 0; j < lines_.size() && header < 0; ++j)
            if (sectionOf(lines_[j]).compare(section, Qt::CaseInsensitive) == 0 &&
                !sectionOf(lines_[j]).isEmpty())
                header = j;
        if (header < 0) {
            if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_ << QString();
            lines_ << "[" + section + "]" << name + "=" + stored;
        } else {
            // After the section's last value, before the blank lines that part it from the next.
            int at = header + 1;
            // With the header at 4, values at 5 and 6, a blank at 7 and the next header at 8, at
            // ends as 7 and the new line goes in before the blank.
            for (int j = header + 1; j < lines_.size() && sectionOf(lines_[j]).isEmpty(); ++j)
                if (!lines_[j].trimmed().isEmpty()) at = j + 1;
            lines_.insert(at, name + "=" + stored);
        }
    }
    save();
}

int RegConfig::ReadInteger(const QString& section, const QString& name, int def) const {
    // " 12 " gives 12; "12a", an empty value or a missing name gives def.
    bool ok = false;
    int v = ReadString(section, name, QString()).trimmed().toInt(&ok);
    return ok ? v : def;
}

void RegConfig::WriteInteger(const QString& section, const QString& name, int value) {
    WriteString(section, name, QString::number(value));
}

void RegConfig::DeleteKey(const QString& section, const QString& name) {
    const int i = lineOf(section, name);
    if (i < 0) return;
    // Only the first line of the name goes; if the section repeats it, the next one becomes the
    // value.
    lines_.removeAt(i);
    save();
}

static RegConfig* currentConfig = nullptr;

// Made on first use. After setCurrent(nullptr) the next call makes a new object on the default
// file; setCurrent itself deletes nothing.
RegConfig& RegConfig::current() {
    if (!currentConfig) currentConfig = new RegConfig();
    return *currentConfig;
}

void RegConfig::setCurrent(RegConfig* config) {
    currentConfig = config;
}
