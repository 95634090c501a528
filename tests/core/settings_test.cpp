/*
 * Exercises the settings store against a real INI file: reads with defaults, names matched without
 * case, passwords sealed on disk, files written by hand, and the key files kept beside it. The
 * tests mostly write through the store that settings() gives and then check by a second route: a
 * raw QSettings, a fresh RegConfig on the same path, or the bytes of the file. Two key files take
 * part. Sealed passwords depend on the one at keyFileName(), and the digests of employee codes
 * depend on the installation key, so removing or damaging either changes what can be read back.
 */
#include "core/employeecode.h"
#include "core/regconfig.h"
#include "core/secrets.h"
#include "tests/support/dbfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>

using SettingsStore = SettingsTest;

TEST_F(SettingsStore, MissingValuesGiveTheReadersDefault) {
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "ServidorRed", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "dbport", 4306), 4306);
    // Asked after the two reads, so it also shows that handing out a default does not store it.
    EXPECT_FALSE(settings().ValueExists("CONFIGURACION", "dbport"));
}

TEST_F(SettingsStore, NumbersAreStoredAsTextAndUnreadableTextGivesTheDefault) {
    settings().WriteInteger("CONFIGURACION", "longcodigo", 7);
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "longcodigo", ""), "7");
    settings().WriteString("CONFIGURACION", "longcodigo", "seven");
    // The text cannot be read as a number, so the caller's 5 comes back, neither 0 nor the 7
    // stored before.
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "longcodigo", 5), 5);
}

TEST_F(SettingsStore, ValueNamesAreMatchedWithoutCase) {
    settings().WriteString("CONFIGURACION", "Visor", "S");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "visor", "N"), "S");
    // Section and name both differ in case from the first write, yet this must land on the same
    // entry: the next read, by the first spelling, gives N and not S.
    settings().WriteString("configuracion", "VISOR", "N");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "Visor", "S"), "N");
    // Still one value in the file, under its first spelling.
    QSettings raw(settings().fileName(), QSettings::IniFormat);
    raw.beginGroup("CONFIGURACION");
    EXPECT_EQ(raw.childKeys(), QStringList{"Visor"});
}

TEST_F(SettingsStore, PasswordsAreStoredSealedAndReadInClear) {
    // The third name is the first one in another case. The choice to seal must ignore case too, or
    // that spelling would put the password in the file in clear. The value holds a slash, a
    // semicolon and an equals sign, which have a meaning of their own in INI files.
    for (const char* name : {"dbpassword", "mailpasswd", "DBPassword"}) {
        settings().WriteString("CONFIGURACION", name, "s3cret/with;odd=chars");
        EXPECT_EQ(settings().ReadString("CONFIGURACION", name, ""), "s3cret/with;odd=chars") << name;
        QSettings raw(settings().fileName(), QSettings::IniFormat);
        QString stored = raw.value(QString("CONFIGURACION/") + name).toString();
        // The third pass writes to the entry the first pass made, which keeps its first spelling,
        // so a raw lookup by the new spelling may find nothing.
        if (stored.isEmpty()) stored = raw.value("CONFIGURACION/dbpassword").toString();
        EXPECT_TRUE(stored.startsWith("enc1:")) << name;
        EXPECT_FALSE(stored.contains("s3cret"));
    }
    QFile key(settings().keyFileName());
    ASSERT_TRUE(key.exists());
    // The mask leaves just the read bits of group and others; an empty flag set means neither has
    // one.
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(SettingsStore, AnOlderPlainPasswordIsReadAndSealedAtTheNextSave) {
    {
        // The inner block matters: QSettings writes its changes out when it is destroyed, so the
        // plain value is on disk before the next RegConfig opens the file.
        QSettings raw(settings().fileName(), QSettings::IniFormat);
        raw.setValue("CONFIGURACION/dbpassword", "plainold");
    }
    RegConfig fresh(settings().fileName());
    EXPECT_EQ(fresh.ReadString("CONFIGURACION", "dbpassword", ""), "plainold");
    // Puts back the very text just read. A value without the "enc1:" mark is taken as it stands,
    // and this write is what replaces it with a sealed one.
    fresh.WriteString("CONFIGURACION", "dbpassword", fresh.ReadString("CONFIGURACION", "dbpassword", ""));
    QSettings raw(settings().fileName(), QSettings::IniFormat);
    EXPECT_TRUE(raw.value("CONFIGURACION/dbpassword").toString().startsWith("enc1:"));
    EXPECT_EQ(fresh.ReadString("CONFIGURACION", "dbpassword", ""), "plainold");
}

TEST_F(SettingsStore, ASealedValueWithAnotherKeyReadsAsEmpty) {
    settings().WriteString("CONFIGURACION", "mailpasswd", "abc");
    QFile::remove(settings().keyFileName());
    // The value exists but cannot be opened, which is not the same as missing: the result is empty
    // and the caller's "x" is not used.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "mailpasswd", "x"), "");
}

TEST_F(SettingsStore, ADamagedKeyIsNeverReplaced) {
    settings().WriteString("CONFIGURACION", "dbpassword", "abc");
    {
        QFile key(settings().keyFileName());
        ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("short");
    }
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "dbpassword", "x"), "");
    // Saving has to fail here. A fresh key would let this write succeed, but dbpassword, sealed
    // with the old key, could then never be opened again, even if the right key file were put
    // back.
    EXPECT_THROW(settings().WriteString("CONFIGURACION", "mailpasswd", "new"), std::runtime_error);
    QFile key(settings().keyFileName());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), "short");
}

// People edit the settings file by hand, with the values Windows workstations carry.
TEST_F(SettingsStore, HandWrittenValuesReadExactlyAsWrittenAndWrittenValuesReadBack) {
    {
        QFile f(settings().fileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each line holds something a usual INI reader might interpret: closing semicolons, a
        // backslash at the end of a line, a comma, quotes with an equals sign after them, and an
        // empty value. QSettings, for one, takes a comma as a list separator and a backslash as an
        // escape.
        f.write("; written by hand\r\n"
                "[CONFIGURACION]\r\n"
                "cadena=27;112;0;100;250;\r\n"
                "copias=C:\\backups\\\r\n"
                "impresora=HP LaserJet, planta 1\r\n"
                "nota=\"entre comillas\" = sí\r\n"
                "vacio=\r\n"
                "\r\n"
                "[PREFERENCIAS]\r\n"
                "cadena=otra\r\n");
    }
    RegConfig hand(settings().fileName());
    const std::pair<const char*, const char*> read[] = {
        {"cadena", "27;112;0;100;250;"},
        {"copias", "C:\\backups\\"},
        {"impresora", "HP LaserJet, planta 1"},
        {"nota", "\"entre comillas\" = sí"},
        {"vacio", ""},
    };
    for (auto [name, value] : read)
        EXPECT_EQ(hand.ReadString("CONFIGURACION", name, "default"), QString::fromUtf8(value)) << name;
    // The name stands in both sections, so a lookup that ignored the section would give the string
    // of numbers instead.
    EXPECT_EQ(hand.ReadString("preferencias", "CADENA", ""), "otra");
    // This word occurs just in the comment line at the top, which must not be taken for a value.
    EXPECT_EQ(hand.ReadString("CONFIGURACION", "written", "default"), "default");

    // What the program writes, another reader of the file reads back the same, and the
    // hand-written values and the comment stay as they were.
    const QString written[] = {"027\\112\\000\\100\\250\\", "a,b;c", "\\\\server\\share", " spaced ", "€ ñ"};
    // Every pass writes into a section the file already has and into CONEXION, which the first
    // pass has to add. The second RegConfig starts from the file, so it can confirm only what
    // reached the disk.
    for (const QString& value : written) {
        hand.WriteString("CONFIGURACION", "escrito", value);
        hand.WriteString("CONEXION", "nuevo", value);
        RegConfig other(settings().fileName());
        EXPECT_EQ(other.ReadString("CONFIGURACION", "escrito", ""), value) << value.toStdString();
        EXPECT_EQ(other.ReadString("CONEXION", "nuevo", ""), value) << value.toStdString();
        EXPECT_EQ(other.ReadString("CONFIGURACION", "cadena", ""), "27;112;0;100;250;");
        EXPECT_EQ(other.ReadString("PREFERENCIAS", "cadena", ""), "otra");
    }
    QFile f(settings().fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file was written with CRLF endings and is compared here as raw bytes with bare line
    // feeds: saving changes the line endings, while the comment and the order of the lines stay.
    EXPECT_TRUE(f.readAll().startsWith("; written by hand\n[CONFIGURACION]\ncadena=27;112;0;100;250;\n"));
}

TEST_F(SettingsStore, AValueOfSeveralLinesIsStoredOnOneLineAndReadBackWhole) {
    RegConfig& config = settings();
    const QString values[] = {"Estimado cliente:\n\nAdjunto su factura.\r\nGracias",
                              "C:\\facturas\\\nsegunda línea\\", "lines1:como si fuera escapado", "\n"};
    // The third value already looks like an escaped one and the last is a lone line break; both
    // must come back unchanged.
    for (const QString& value : values) {
        config.WriteString("CONFIGURACION", "mailcuerpofac", value);
        // A neighbour written after the long value: if a line of that text spilled into the file,
        // this entry could be lost or misread.
        config.WriteString("CONFIGURACION", "despues", "sigue");
        RegConfig other(config.fileName());
        EXPECT_EQ(other.ReadString("CONFIGURACION", "mailcuerpofac", ""), value) << value.toStdString();
        EXPECT_EQ(other.ReadString("CONFIGURACION", "despues", ""), "sigue");
        QFile f(config.fileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        int lines = 0;
        // Still one entry after several passes, so each write replaces the value instead of adding
        // another.
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("mailcuerpofac=")) ++lines;
        EXPECT_EQ(lines, 1);
    }
}

// Both key files are made readable by their user only from the moment they exist,
// whatever the process's file mask.
TEST_F(SettingsStore, KeyFilesAreCreatedReadableByTheUserOnly) {
    // With a mask of 0 the system takes no permission away, so the 0600 checked below can come
    // only from the code that creates the files. Both keys must be made before the mask is put
    // back, or the check would prove nothing.
    const mode_t was = ::umask(0);
    settings().WriteString("CONFIGURACION", "dbpassword", "abc");
    const QByteArray installation = secrets::key(settings().installationKeyFileName(), true);
    ::umask(was);
    EXPECT_EQ(installation.size(), 32);
    EXPECT_EQ(QFileInfo(settings().installationKeyFileName()).fileName(), "ZeltaComercio.installation.key");
    EXPECT_EQ(QFileInfo(settings().installationKeyFileName()).absolutePath(),
              QFileInfo(settings().fileName()).absolutePath());
    for (const QString& file : {settings().keyFileName(), settings().installationKeyFileName()}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString();
    }
    // The installation key is kept, not made again.
    EXPECT_EQ(secrets::key(settings().installationKeyFileName(), true), installation);
    // The two files hold different keys, so knowing the one that opens the passwords does not give
    // the one behind the digests.
    EXPECT_NE(secrets::key(settings().keyFileName(), false), installation);
}

// A copy of the database alone gives no code back: the digest depends on the
// installation key, which stays outside the database.
TEST_F(SettingsStore, EmployeeCodeDigestsAreKeyedWithTheInstallationKey) {
    const QString first = employeecode::digest("1234");
    EXPECT_TRUE(employeecode::isDigest(first));
    EXPECT_FALSE(first.contains("1234"));
    EXPECT_EQ(employeecode::digest("1234"), first); // the code alone finds its employee
    EXPECT_NE(employeecode::digest("1235"), first);

    // Another installation, another key: the same code gives another digest.
    ASSERT_TRUE(QFile::remove(settings().installationKeyFileName()));
    // The digest can differ only if the key is taken from the file again and not remembered from
    // the first call.
    EXPECT_NE(employeecode::digest("1234"), first);
}

// The installation key travels to another workstation as a file only its user reads;
// a file that holds no key is refused and the workstation's own key stays.
TEST_F(SettingsStore, TheInstallationKeyIsExportedAndImportedWhole) {
    const QString here = settings().installationKeyFileName();
    const QString digest = employeecode::digest("4321");
    const QString copy = tmp_->filePath("transfer/installation.key");
    const mode_t was = ::umask(0);
    secrets::exportKey(here, copy);
    ::umask(was);
    EXPECT_EQ(secrets::key(copy, false), secrets::key(here, false));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another workstation (another key) takes it and finds the same codes.
    ASSERT_TRUE(QFile::remove(here));
    EXPECT_NE(employeecode::digest("4321"), digest);
    // The digest just above left a new key at this path; it goes as well, so the import starts
    // from a workstation without one.
    ASSERT_TRUE(QFile::remove(here));
    secrets::importKey(copy, here);
    EXPECT_EQ(employeecode::digest("4321"), digest);

    const QString bad = tmp_->filePath("not-a-key.txt");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    // Closed first, so that the bytes are on disk when importKey opens the path.
    f.close();
    EXPECT_THROW(secrets::importKey(bad, here), std::runtime_error);
    // The same digest as before shows that the refused import left the key in place untouched.
    EXPECT_EQ(employeecode::digest("4321"), digest);
}
