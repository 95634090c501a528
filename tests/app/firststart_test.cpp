#include "app/unitpadre.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/dberror.h"
#include "db/schemainstaller.h"
#include "tests/support/dbfixture.h"
#include "tests/support/schemasignature.h"

// A workstation's first start on a server without its databases; the fixture's pair,
// built without a stop, is what the new pair must end as.
class FirstStart : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        TFrmPadre::serverWaits = {20, 20, 20};
        server_ = db::configure("first-start", TestServer::settings());
        db::open(server_);
        newShop_ = shopName_ + "_new";
        newCommon_ = commonName_ + "_new";
        drop_ = std::make_unique<DropDatabases>(DropDatabases{server_, {newShop_, newCommon_}});
    }
    void TearDown() override {
        schema::setBuildHook({});
        end();
        drop_.reset();
        server_.close();
        server_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("first-start");
        TFrmPadre::serverWaits = {};
        DbTest::TearDown();
    }
    TFrmPadre* start() {
        end();
        ModZelta = new Tmodzelta();
        ModHotel = new TModHotel();
        padre = new TFrmPadre(nullptr);
        return padre;
    }
    void end() {
        delete padre;
        padre = nullptr;
        delete ModHotel;
        ModHotel = nullptr;
        delete ModZelta;
        ModZelta = nullptr;
    }
    bool sawSettingsWindow() const {
        for (const auto& s : dialogs_->seen)
            if (s.dialogName == "FrmConfiguracion") return true;
        return false;
    }

    QSqlDatabase server_;
    QString newShop_, newCommon_;
    std::unique_ptr<DropDatabases> drop_;
    TFrmPadre* padre = nullptr;
};

class FirstStartStopped : public FirstStart, public ::testing::WithParamInterface<const char*> {};

// The server refuses every statement from one point of the build on (a full disk): that
// start says so and ends (the process stopped there leaves the same, the db tests show); the next one
// finishes the build and the shop opens on the pair.
TEST_P(FirstStartStopped, TheNextStartFinishesTheBuildAndTheShopOpens) {
    settings().WriteString("CONFIGURACION", "nombrebd", newShop_);
    settings().WriteString("CONFIGURACION", "nombrebdzelta", newCommon_);
    const QString point = GetParam();
    bool full = false;
    schema::setBuildHook([&](const QString& step) {
        full = full || step == point;
        if (full) throw DbError("Disk full; waiting for someone to free some space", {}, 1021);
    });
    start();
    ASSERT_TRUE(full) << "the build never came to " << point.toStdString();
    EXPECT_TRUE(padre->terminated());
    // Before the shop database is there, the start can only tell that it did not connect.
    EXPECT_TRUE(dialogs_->saw(point == "shop/create" ? "Connection Error." : "Disk full"))
        << dialogs_->texts().join(" | ").toStdString();
    schema::setBuildHook({});

    dialogs_->seen.clear();
    start();
    ASSERT_FALSE(padre->terminated()) << padre->startLog.join(" | ").toStdString();
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_EQ(ModZelta->empresa->recordCount(), 1);
    EXPECT_EQ(ModHotel->Modo_Pago->recordCount(), 1);
    end();
    // The start itself writes the working date and the company's formats; the rest is as built without a
    // stop.
    for (const QString& name : {newShop_, shopName_})
        db::run(server_, "delete from `" + name + "`.dia");
    db::run(server_, "update `" + newCommon_ + "`.empresa e join `" + commonName_ +
                         "`.empresa r on r.id_empresa = e.id_empresa set e.formatofecha = r.formatofecha, "
                         "e.formatohora = r.formatohora");
    EXPECT_EQ(schemaSignature(server_, newShop_).toStdString(),
              schemaSignature(server_, shopName_).toStdString());
    EXPECT_EQ(schemaSignature(server_, newCommon_).toStdString(),
              schemaSignature(server_, commonName_).toStdString());
}

namespace {
const char* const stopPoints[] = {"shop/create",
                                  "common/common.sql#5",
                                  "shop/shop.sql#40",
                                  "shop/shop-seed.sql#2 recorded",
                                  "shop/016a-staff-privilege-key.sql#3",
                                  "shop/complete"};
std::string stopPointName(const ::testing::TestParamInfo<const char*>& info) {
    static const char* const names[] = {"BeforeTheShopDatabaseIsMade", "AmidTheCommonTables",
                                        "AmidTheShopTables",           "BetweenASeedsRecordAndItsRows",
                                        "HalfWayThroughAMigration",    "BeforeTheLastMark"};
    return names[info.index];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Points, FirstStartStopped, ::testing::ValuesIn(stopPoints), stopPointName);

// A database under the configured name that this program did not make and that lacks
// its tables: the start names it and what it lacks, opens the settings window and ends,
// and the database keeps exactly what it held.
TEST_F(FirstStart, ADatabaseOfAnotherKindIsNamedWithWhatItLacksAndTheSettingsWindowOpens) {
    struct Case {
        const char* setting;
        const char* lacking;   // one of the tables it names
        bool noCommon = false; // and no common database under its name either
    };
    for (const Case& c : {Case{"nombrebd", "camarero_priv"}, Case{"nombrebdzelta", "empresa"},
                          Case{"nombrebd", "camarero_priv", true}}) {
        SCOPED_TRACE(std::string(c.setting) + (c.noCommon ? " without a common database" : ""));
        const QString other = shopName_ + "_other";
        DropDatabases dropOther{server_, {other}};
        db::run(server_, "create database `" + other + "`");
        db::run(server_, "create table `" + other + "`.cliente (dni varchar(15) primary key)");
        db::run(server_, "create table `" + other + "`.notes (id int)");
        db::run(server_, "insert into `" + other + "`.cliente values ('B1')");
        const QString before = schemaSignature(server_, other);
        writeConnectionSettings(settings());
        settings().WriteString("CONFIGURACION", c.setting, other);
        if (c.noCommon) settings().WriteString("CONFIGURACION", "nombrebdzelta", newCommon_);
        dialogs_->seen.clear();

        start();
        EXPECT_TRUE(padre->terminated());
        ASSERT_FALSE(dialogs_->seen.isEmpty());
        const QString text = dialogs_->seen.first().text;
        EXPECT_FALSE(text.contains("lacks tables")) << text.toStdString();
        EXPECT_TRUE(text.contains("A la base de datos \"" + other + "\" le faltan tablas"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.lacking)) << text.toStdString();
        EXPECT_FALSE(text.contains(" cliente,") || text.contains(" cliente.")) << text.toStdString();
        EXPECT_TRUE(sawSettingsWindow());
        end();
        EXPECT_EQ(schemaSignature(server_, other).toStdString(), before.toStdString());
        EXPECT_FALSE(schema::databaseExists(server_, newCommon_));
    }
}
