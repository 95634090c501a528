#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "tests/support/dbfixture.h"

// The common database's module: the installation's company and centre.
class CommonModule : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
    }
};

TEST_F(CommonModule, TheFirstCompanyAndCentreAreTheInstallations) {
    db::run(common(),
            "insert into empresa (id_empresa, razon_social) values ('000', 'Otra'), ('002', 'Tercera')");
    db::run(common(), "insert into centro (id_empresa, id_centro, centro) values ('002', '07', 'Sucursal')");
    ModZelta->empresa->setSql("select * from empresa order by id_empresa desc");
    ModZelta->centro->setSql("select * from centro order by id_empresa desc");
    EXPECT_EQ(Tmodzelta::idEmpresa(), "002");
    EXPECT_EQ(Tmodzelta::idEmpresaCentro(), "002");
    EXPECT_EQ(Tmodzelta::idCentro(), "07");

    // A window that moves the rows moves the installation's company with them.
    ModZelta->centro->last();
    EXPECT_EQ(Tmodzelta::idCentro(), "01");

    // New articles are numbered within that centre.
    ModHotel->complementog->open();
    ModHotel->complementog->append();
    ModHotel->complementog->setValue("id_empresa", Tmodzelta::idEmpresaCentro());
    ModHotel->complementog->setValue("id_centro", Tmodzelta::idCentro());
    // A family, a price and a tax percent are what an article needs to be saved.
    ModHotel->complementog->setValue("id_tipo_comg", "0001");
    ModHotel->complementog->setValue("precio", 1);
    ModHotel->complementog->setValue("avgiva", 10);
    EXPECT_EQ(ModHotel->complementog->text("id_complementog"), "00001");
    EXPECT_TRUE(ModHotel->complementog->tryPost());
}

TEST_F(CommonModule, ACompanySaveTheServerRefusesShowsItsReasonAndStaysInEdit) {
    Dataset& company = *ModZelta->empresa;
    company.open();
    company.edit();
    company.setValue("id_empresa", "TOO-LONG"); // wider than the column
    EXPECT_FALSE(company.tryPost());
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_TRUE(dialogs_->seen[0].text.contains("id_empresa")) << dialogs_->seen[0].text.toStdString();
    EXPECT_EQ(company.state(), Dataset::State::Edit);
    EXPECT_EQ(db::scalar(common(), "select id_empresa from empresa").toString(), "001");
    // Corrected, it saves.
    company.setValue("id_empresa", "001");
    company.setValue("razon_social", "Bar Pepe");
    EXPECT_TRUE(company.tryPost());
    EXPECT_EQ(db::scalar(common(), "select razon_social from empresa").toString(), "Bar Pepe");
}
