#include "core/regconfig.h"
#include "core/secrets.h"
#include "tests/support/dbfixture.h"

#include <QFile>
#include <QSettings>

using SettingsStore = SettingsTest;

TEST_F(SettingsStore, MissingValuesGiveTheReadersDefault) {
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "ServidorRed", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "dbport", 4306), 4306);
    EXPECT_FALSE(settings().ValueExists("CONFIGURACION", "dbport"));
}

TEST_F(SettingsStore, NumbersAreStoredAsTextAndUnreadableTextGivesTheDefault) {
    settings().WriteInteger("CONFIGURACION", "longcodigo", 7);
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "longcodigo", ""), "7");
    settings().WriteString("CONFIGURACION", "longcodigo", "seven");
    EXPECT_EQ(settings().ReadInteger("CONFIGURACION", "longcodigo", 5), 5);
}

TEST_F(SettingsStore, ValueNamesAreMatchedWithoutCase) {
    settings().WriteString("CONFIGURACION", "Visor", "S");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "visor", "N"), "S");
    settings().WriteString("configuracion", "VISOR", "N");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "Visor", "S"), "N");
    // Still one value in the file, under its first spelling.
    QSettings raw(settings().fileName(), QSettings::IniFormat);
    raw.beginGroup("CONFIGURACION");
    EXPECT_EQ(raw.childKeys(), QStringList{"Visor"});
}

TEST_F(SettingsStore, PasswordsAreStoredSealedAndReadInClear) {
    for (const char* name : {"dbpassword", "mailpasswd", "DBPassword"}) {
        settings().WriteString("CONFIGURACION", name, "s3cret/with;odd=chars");
        EXPECT_EQ(settings().ReadString("CONFIGURACION", name, ""), "s3cret/with;odd=chars") << name;
        QSettings raw(settings().fileName(), QSettings::IniFormat);
        QString stored = raw.value(QString("CONFIGURACION/") + name).toString();
        if (stored.isEmpty()) stored = raw.value("CONFIGURACION/dbpassword").toString();
        EXPECT_TRUE(stored.startsWith("enc1:")) << name;
        EXPECT_FALSE(stored.contains("s3cret"));
    }
    QFile key(settings().keyFileName());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(SettingsStore, AnOlderPlainPasswordIsReadAndSealedAtTheNextSave) {
    {
        QSettings raw(settings().fileName(), QSettings::IniFormat);
        raw.setValue("CONFIGURACION/dbpassword", "plainold");
    }
    RegConfig fresh(settings().fileName());
    EXPECT_EQ(fresh.ReadString("CONFIGURACION", "dbpassword", ""), "plainold");
    fresh.WriteString("CONFIGURACION", "dbpassword", fresh.ReadString("CONFIGURACION", "dbpassword", ""));
    QSettings raw(settings().fileName(), QSettings::IniFormat);
    EXPECT_TRUE(raw.value("CONFIGURACION/dbpassword").toString().startsWith("enc1:"));
    EXPECT_EQ(fresh.ReadString("CONFIGURACION", "dbpassword", ""), "plainold");
}

TEST_F(SettingsStore, ASealedValueWithAnotherKeyReadsAsEmpty) {
    settings().WriteString("CONFIGURACION", "mailpasswd", "abc");
    QFile::remove(settings().keyFileName());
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
    EXPECT_THROW(settings().WriteString("CONFIGURACION", "mailpasswd", "new"), std::runtime_error);
    QFile key(settings().keyFileName());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), "short");
}
