/*
 * Gives tests a settings folder and databases that last for a single test. TestServer works out
 * where the test server listens and how to log in, and the other code here builds its connections
 * from those settings. SettingsTest puts the folder, the environment and the current RegConfig in
 * place. DbTest then adds two databases with names of their own and writes their connection
 * settings into that RegConfig. A test next calls connectModules or startProgram if it needs the
 * data modules, and uses shop and common to look at the data over separate connections. TearDown
 * undoes this in reverse, dropping the databases before the settings go.
 */
#include "tests/support/dbfixture.h"

#include "app/unitpadre.h"
#include "core/staffrights.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/dberror.h"
#include "db/schemainstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>

// An unset variable or one that isn't a number leaves ok false and gives 4307; "3310" gives 3310.
int TestServer::port() {
    bool ok = false;
    int p = qEnvironmentVariable("VEK_TEST_DB_PORT").toInt(&ok);
    return ok ? p : 4307;
}

QString TestServer::dir() {
    QString d = qEnvironmentVariable("VEK_TEST_DB_DIR");
    return d.isEmpty() ? QString(VEK_SOURCE_DIR "/build/testdb") : d;
}

QString TestServer::rootPassword() {
    // Read once per process, on the first call; a later change of VEK_TEST_DB_DIR has no effect on
    // it.
    static QString pw = RegConfig(QDir(dir()).filePath("config/ZELTA/ZeltaComercio.ini"))
                            .ReadString("CONFIGURACION", "dbpassword", "");
    return pw;
}

db::ConnectionSettings TestServer::settings(const QString& database) {
    db::ConnectionSettings s;
    s.host = "127.0.0.1";
    s.port = port();
    s.user = "root";
    s.password = rootPassword();
    s.database = database;
    return s;
}

void SettingsTest::SetUp() {
    tmp_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(tmp_->isValid());
    qputenv("VEK_CONFIG_DIR", tmp_->filePath("config").toUtf8());
    programDir_ = tmp_->filePath("program");
    QDir().mkpath(programDir_);
    qputenv("VEK_PROGRAM_DIR", programDir_.toUtf8());
    // The program must never start a server of its own under a test.
    qputenv("VEK_DB_DIR", TestServer::dir().toUtf8());
    qputenv("VEK_DBSERVER", "/bin/false");
    settings_ = std::make_unique<RegConfig>();
    RegConfig::setCurrent(settings_.get());
    dialogs_ = std::make_unique<DialogScript>();
}

void SettingsTest::TearDown() {
    // The reverse of SetUp: the script takes its dialog handler away first, and the current
    // pointer is cleared before the RegConfig it points to is destroyed.
    dialogs_.reset();
    RegConfig::setCurrent(nullptr);
    settings_.reset();
    tmp_.reset();
}

static std::atomic<int> counter{0};

void DbTest::SetUp() {
    SettingsTest::SetUp();
    // The process id keeps test programs running at the same time apart, and the counter keeps the
    // tests of one process apart: the first test of process 812 gets t812_0_shop and
    // t812_0_common.
    QString tag = QString("t%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
    shopName_ = tag + "_shop";
    commonName_ = tag + "_common";
    try {
        schema::ensureDatabases(TestServer::settings(), shopName_, commonName_, withSample_);
    } catch (const DbError& e) {
        // FAIL returns from SetUp, so no settings are written; googletest then skips the test body
        // but still runs TearDown.
        FAIL() << "cannot create the test databases: " << e.message().toStdString();
    }
    writeConnectionSettings(*settings_);
}

void DbTest::writeConnectionSettings(RegConfig& config) {
    config.WriteString("CONFIGURACION", "ServidorRed", "127.0.0.1");
    config.WriteString("CONFIGURACION", "dbport", QString::number(TestServer::port()));
    config.WriteString("CONFIGURACION", "dbuser", "root");
    config.WriteString("CONFIGURACION", "dbpassword", TestServer::rootPassword());
    config.WriteString("CONFIGURACION", "nombrebd", shopName_);
    config.WriteString("CONFIGURACION", "nombrebdzelta", commonName_);
}

void DbTest::connectModules() {
    // A module that already exists is kept. The common database belongs to ModZelta and the shop
    // database to ModHotel, each under the connection name its class defines.
    if (!ModZelta) ModZelta = new Tmodzelta();
    if (!ModHotel) ModHotel = new TModHotel();
    QSqlDatabase c = db::configure(Tmodzelta::connectionName, TestServer::settings(commonName_));
    db::open(c);
    QSqlDatabase h = db::configure(TModHotel::connectionName, TestServer::settings(shopName_));
    db::open(h);
}

TFrmPadre* DbTest::startProgram() {
    // Both pointers are overwritten without a look at their old value, so this is for a test that
    // hasn't called connectModules. TearDown deletes the modules but not the returned window,
    // which is the caller's to delete.
    ModZelta = new Tmodzelta();
    ModHotel = new TModHotel();
    auto* padre = new TFrmPadre(nullptr);
    if (!padre->terminated()) return padre;
    ADD_FAILURE() << "the program did not start: " << padre->startLog.join(" | ").toStdString();
    delete padre;
    return nullptr;
}

QSqlDatabase DbTest::shop() const {
    const QString name = "test-shop";
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase d = db::configure(name, TestServer::settings(shopName_));
        db::open(d);
    }
    // The connection is opened on the first call and found by name afterwards; false keeps Qt from
    // trying to open it again here.
    return QSqlDatabase::database(name, false);
}

QSqlDatabase DbTest::common() const {
    const QString name = "test-common";
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase d = db::configure(name, TestServer::settings(commonName_));
        db::open(d);
    }
    return QSqlDatabase::database(name, false);
}

QVariant DbTest::shopScalar(const QString& sql, const QVariantList& params) const {
    return db::scalar(shop(), sql, params);
}

void DbTest::shopExec(const QString& sql, const QVariantList& params) const {
    db::run(shop(), sql, params);
}

void DbTest::grantEveryRight(const QList<int>& idCamareros) const {
    QStringList sets;
    for (const staffrights::Right& r : staffrights::rights())
        sets << QString("%1 = '%2'").arg(r.column, r.granted);
    // One update per employee sets all the right columns together. Column names and granted values
    // are spliced into the text, since a column can't be a bound parameter; only the id is bound.
    for (int id : idCamareros)
        shopExec("update camareros set " + sets.join(", ") + " where id_camarero = ?", {id});
}

void DbTest::TearDown() {
    // The modules go before the connections they use are closed and removed below.
    delete ModHotel;
    ModHotel = nullptr;
    delete ModZelta;
    ModZelta = nullptr;
    for (const char* n : {TModHotel::connectionName, Tmodzelta::connectionName, "test-shop", "test-common"}) {
        db::removeWorkConnections(n);
        if (QSqlDatabase::contains(n)) {
            {
                // The handle lives in a block of its own because Qt wants no QSqlDatabase copy
                // left when removeDatabase is called.
                QSqlDatabase d = QSqlDatabase::database(n, false);
                d.close();
            }
            QSqlDatabase::removeDatabase(n);
        }
    }
    {
        // Connects without naming a database, as the two it would name are about to be dropped. An
        // error here is swallowed, so a failed cleanup doesn't fail the test.
        QSqlDatabase server = db::configure("test-cleanup", TestServer::settings());
        try {
            db::open(server);
            db::run(server, "drop database if exists `" + shopName_ + "`");
            db::run(server, "drop database if exists `" + commonName_ + "`");
        } catch (const DbError&) {
        }
        server.close();
    }
    QSqlDatabase::removeDatabase("test-cleanup");
    SettingsTest::TearDown();
}
