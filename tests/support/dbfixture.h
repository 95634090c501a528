#pragma once
#include "core/regconfig.h"
#include "db/database.h"
#include "tests/support/dialogscript.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The test server ./test starts (port, and the settings that hold its password).
struct TestServer {
    static int port();
    static QString dir();
    static QString rootPassword();
    static db::ConnectionSettings settings(const QString& database = {});
};

// Every test gets a settings folder of its own and, with DbTest, a fresh pair of
// shop and common databases built from the schema, and the two data modules
// connected to them.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    QString programDir() const { return programDir_; }
    RegConfig& settings() { return *settings_; }

    std::unique_ptr<QTemporaryDir> tmp_;
    QString programDir_;
    std::unique_ptr<RegConfig> settings_;
    std::unique_ptr<DialogScript> dialogs_;
};

class TFrmPadre;

class DbTest : public SettingsTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the connection settings of this test's databases into its settings.
    void writeConnectionSettings(RegConfig& config);
    // Creates the data modules and connects them (without the main window).
    void connectModules();
    // Starts the program on this test's databases as a workstation does once its
    // settings are written: the two data modules and the main window (created, not
    // shown). Null, with the test failed and the start's log shown, when it ended.
    TFrmPadre* startProgram();
    QSqlDatabase shop() const;
    QSqlDatabase common() const;
    QVariant shopScalar(const QString& sql, const QVariantList& params = {}) const;
    void shopExec(const QString& sql, const QVariantList& params = {}) const;
    // Ticks every right of those employees, as the employees window stores a ticked box;
    // the tests that try one right take it away afterwards.
    void grantEveryRight(const QList<int>& idCamareros) const;

    QString shopName_;
    QString commonName_;
    bool withSample_ = false;
};
