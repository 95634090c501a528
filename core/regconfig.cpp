#include "core/regconfig.h"

#include "core/secrets.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString RegConfig::defaultFileName() {
    QString dir = qEnvironmentVariable("VEK_CONFIG_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath("ZELTA/ZeltaComercio.ini");
}

RegConfig::RegConfig() : RegConfig(defaultFileName()) {}

RegConfig::RegConfig(const QString& iniFile) {
    QDir().mkpath(QFileInfo(iniFile).absolutePath());
    settings_ = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}

QString RegConfig::fileName() const {
    return settings_->fileName();
}

QString RegConfig::keyFileName() const {
    QFileInfo fi(fileName());
    return fi.absoluteDir().filePath(fi.completeBaseName() + ".key");
}

void RegConfig::sync() {
    settings_->sync();
}

bool RegConfig::isSecret(const QString& name) {
    return name.compare("dbpassword", Qt::CaseInsensitive) == 0 ||
           name.compare("mailpasswd", Qt::CaseInsensitive) == 0;
}

// The stored spelling of a value, found without case; the asked name when new.
QString RegConfig::storedName(const QString& section, const QString& name) const {
    const QStringList groups = settings_->childGroups();
    QString group = section;
    for (const QString& g : groups)
        if (g.compare(section, Qt::CaseInsensitive) == 0) group = g;
    settings_->beginGroup(group);
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    for (const QString& k : keys)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return group + "/" + k;
    return group + "/" + name;
}

bool RegConfig::ValueExists(const QString& section, const QString& name) const {
    return settings_->contains(storedName(section, name));
}

QString RegConfig::ReadString(const QString& section, const QString& name, const QString& def) const {
    QString key = storedName(section, name);
    if (!settings_->contains(key)) return def;
    QString v = settings_->value(key).toString();
    if (isSecret(name)) return secrets::unprotect(v, keyFileName());
    return v;
}

void RegConfig::WriteString(const QString& section, const QString& name, const QString& value) {
    QString stored = value;
    if (isSecret(name) && !value.isEmpty()) stored = secrets::protect(value, keyFileName());
    settings_->setValue(storedName(section, name), stored);
    settings_->sync();
}

int RegConfig::ReadInteger(const QString& section, const QString& name, int def) const {
    bool ok = false;
    int v = ReadString(section, name, QString()).trimmed().toInt(&ok);
    return ok ? v : def;
}

void RegConfig::WriteInteger(const QString& section, const QString& name, int value) {
    WriteString(section, name, QString::number(value));
}

void RegConfig::DeleteKey(const QString& section, const QString& name) {
    settings_->remove(storedName(section, name));
    settings_->sync();
}

static RegConfig* currentConfig = nullptr;

RegConfig& RegConfig::current() {
    if (!currentConfig) currentConfig = new RegConfig();
    return *currentConfig;
}

void RegConfig::setCurrent(RegConfig* config) {
    currentConfig = config;
}
