#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

// The workstation's settings: an INI file of this user (organisation "ZELTA",
// application "ZeltaComercio") with the sections CONFIGURACION, PREFERENCIAS and
// CONEXION. Every read names its own default; value names are matched without
// case, so "Visor" and "visor" are one value. A value is the text after "=" to the
// end of its line, exactly as written (commas, semicolons and backslashes are its own,
// as people type them by hand), and what is written reads back the same: a value of
// several lines is written on one line in an escaped form and read back whole. The
// passwords dbpassword, mailpasswd and webdbpassword (the web POS pages' account) are
// kept sealed and come back in clear.
class RegConfig {
  public:
    // The user's settings file, or the one under $VEK_CONFIG_DIR when that is set.
    RegConfig();
    explicit RegConfig(const QString& iniFile);

    QString ReadString(const QString& section, const QString& name, const QString& def) const;
    void WriteString(const QString& section, const QString& name, const QString& value);
    int ReadInteger(const QString& section, const QString& name, int def) const;
    void WriteInteger(const QString& section, const QString& name, int value);
    bool ValueExists(const QString& section, const QString& name) const;
    void DeleteKey(const QString& section, const QString& name);

    QString fileName() const;
    QString keyFileName() const;
    // The key that every workstation of the installation shares, beside the settings.
    QString installationKeyFileName() const;
    void sync();

    static QString defaultFileName();
    // The settings every part of the program reads: the main window's, or the
    // user's default file until the main window has made its own.
    static RegConfig& current();
    static void setCurrent(RegConfig* config);
    static bool isSecret(const QString& name);

  private:
    // The line of the value, or -1; the file is read again when it changed on disk.
    int lineOf(const QString& section, const QString& name) const;
    void reload() const;
    void save();
    QString file_;
    mutable QStringList lines_;
    // What the file was when it was last read (one look at it, no time zones: the
    // settings are read on every sale line): a save replaces the file, so another
    // inode tells a change even within the same instant and at the same size.
    struct FileState {
        bool exists = false;
        qint64 size = -1;
        qint64 seconds = 0, nanoseconds = 0;
        quint64 inode = 0;
        bool operator==(const FileState& o) const {
            return exists == o.exists && size == o.size && seconds == o.seconds &&
                   nanoseconds == o.nanoseconds && inode == o.inode;
        }
    };
    static FileState stateOf(const QString& file);
    mutable FileState state_;
    // Where each value's line is ("section\nname", lower case), made on the first
    // look after the lines were read or changed.
    mutable QHash<QString, int> index_;
    mutable bool indexed_ = false;
};
