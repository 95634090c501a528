/*
 * Gives the program a pseudo terminal as its pole display and reads at the other end what the main
 * window sends when shown. The device folder and port are static state of TFrmFunciones, so they
 * are set before the window is built and cleared after it is gone.
 */
#include "app/unitpadre.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "printing/unitfunciones_devices.h"
#include "tests/support/dbfixture.h"
#include "tests/support/ptypair.h"

#include <QDir>

// The main window greets on the customer pole display when it comes up.
class PoleGreeting : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        dir_ = tmp_->filePath("dev");
        QDir().mkpath(dir_);
        TFrmFunciones::setExtraDeviceFolder(dir_);
        QString why;
        ASSERT_TRUE(pty_.start(dir_, &why)) << why.toStdString();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        settings().WriteString("CONFIGURACION", "PuertoVisor", pty_.device());
        settings().WriteString("CONFIGURACION", "NcaracVisor", "20");
        settings().WriteString("CONFIGURACION", "Bienvenida", "BIENVENIDO");
        settings().WriteString("CONFIGURACION", "Bienvenida2", "A LA TIENDA");
        ModZelta = new Tmodzelta();
        ModHotel = new TModHotel();
    }
    void TearDown() override {
        delete padre;
        TFrmFunciones::closeVisor();
        // These settings outlive the fixture; left in place, they would point the next test at a
        // terminal that no longer exists.
        TFrmFunciones::setVisorPort({});
        TFrmFunciones::setExtraDeviceFolder({});
        DbTest::TearDown();
    }
    QString dir_;
    PtyPair pty_;
    TFrmPadre* padre = nullptr;
};

TEST_F(PoleGreeting, TheWelcomeLinesReachTheDisplayAndItIsClosedAtTheEnd) {
    settings().WriteString("CONFIGURACION", "Visor", "S");
    padre = new TFrmPadre(nullptr);
    padre->show();
    EXPECT_TRUE(padre->visoractivo);
    // Each line is filled up to the 20 characters of NcaracVisor: 10 letters and 10 blanks, then
    // 11 and 9. That makes 40 bytes with no separator between them.
    QByteArray expected =
        QByteArray("BIENVENIDO").leftJustified(20, ' ') + QByteArray("A LA TIENDA").leftJustified(20, ' ');
    EXPECT_EQ(pty_.received(40), expected);
    padre->close();
    EXPECT_FALSE(TFrmFunciones::Visor().isOpen());
}

// Port and welcome texts are configured here too; only "Visor" is left unset, so that switch alone
// decides.
TEST_F(PoleGreeting, WithoutADisplayNothingIsSent) {
    padre = new TFrmPadre(nullptr);
    padre->show();
    EXPECT_FALSE(padre->visoractivo);
    EXPECT_TRUE(pty_.silent());
}
