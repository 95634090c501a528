#include "app/unitpadre.h"
#include "core/mainwindowstate.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "tests/support/dbfixture.h"
#include "tests/support/webpeers.h"
#include "web/opencartworker.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>

// The main window's push: started by its timer on a worker, shown by its panel while
// it runs, its failure shown in the alert, and stopped when the program closes.
class MainWindowPush : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        ModZelta = new Tmodzelta();
        ModHotel = new TModHotel();
        http_ = std::make_unique<HttpPeer>();
        // A port of 0 means the peer is not listening. A fatal failure in SetUp() skips the test
        // body but still runs TearDown(), so that must cope with a null padre.
        ASSERT_GT(http_->port(), 0);
    }
    void TearDown() override {
        // The window goes first, while the peer and the database it works with still exist.
        delete padre;
        padre = nullptr;
        http_.reset();
        DbTest::TearDown();
    }
    void start() {
        padre = new TFrmPadre(nullptr);
        ASSERT_FALSE(padre->terminated()) << padre->startLog.join(" | ").toStdString();
        padre->show();
        // The shop's address is the peer's own, so whatever the push sends ends up in http_.
        shopExec("insert into opencart (activo, token, opencarturl, version, ftppath) values ('Y', 'tok', ?, "
                 "'2.0', "
                 "'/')",
                 {http_->address()});
        // With date_sinc a day behind date_mod the article is due. The tests read the same
        // comparison afterwards: 1 is still pending, 0 is pushed.
        shopExec("insert into complementog (id_empresa, id_centro, id_complementog, complementog, cafeteria, "
                 "sincopencart, date_mod, date_sinc) values ('001', '01', '00001', 'Agua', 'S', 'Y', now(), "
                 "now() - "
                 "interval 1 day)");
        // The insert into opencart names no id, so this link relies on the table numbering its
        // first row 1.
        shopExec("insert into opencart_comg (id_complementog, id_opencart) values ('00001', '1')");
    }
    // Events are processed between the sleeps because the window reacts on this thread; sleeping
    // alone would block it. 400 rounds of 50 ms give up after about 20 seconds, and the last
    // done() call still counts a condition met in the final round.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(50);
        }
        return done();
    }
    std::unique_ptr<HttpPeer> http_;
    TFrmPadre* padre = nullptr;
};

TEST_F(MainWindowPush, TheTimerPushesOnAWorkerWhileThePanelShows) {
    start();
    if (!MainWindowState::IsConnectedToInternet()) GTEST_SKIP() << "this machine reports no network";
    http_->answer("*", "OK");
    padre->timeropencartTimer();
    ASSERT_NE(padre->threadopencart, nullptr);
    EXPECT_TRUE(padre->panelopencartloading->isVisible());
    // A tick while a push runs starts no second one.
    OpencartWorker* running = padre->threadopencart;
    padre->timeropencartTimer();
    EXPECT_EQ(padre->threadopencart, running);
    ASSERT_TRUE(waitFor([this] { return padre->threadopencart == nullptr; }));
    EXPECT_FALSE(padre->panelopencartloading->isVisible());
    // One article linked to one shop makes one request, although the handler was called twice.
    EXPECT_EQ(http_->requests("updateproduct.php").size(), 1);
    EXPECT_EQ(shopScalar("select date_mod > date_sinc from complementog").toInt(), 0);

    // A workstation that does not push starts nothing.
    settings().WriteString("CONFIGURACION", "pcopencart", "N");
    // The article is made due again, so only the setting can be what holds the push back.
    shopExec("update complementog set date_mod = now() + interval 1 day");
    padre->timeropencartTimer();
    EXPECT_EQ(padre->threadopencart, nullptr);
}

TEST_F(MainWindowPush, AFailureIsShownInTheAlert) {
    start();
    if (!MainWindowState::IsConnectedToInternet()) GTEST_SKIP() << "this machine reports no network";
    http_->answer("*", "ERROR: token incorrecto");
    padre->timeropencartTimer();
    ASSERT_TRUE(waitFor([this] { return padre->threadopencart == nullptr; }));
    bool alerted = false;
    for (const auto& s : dialogs_->seen)
        if (s.kind == dialogs::Kind::Alert && s.text.contains("ERROR: token incorrecto")) alerted = true;
    EXPECT_TRUE(alerted);
    EXPECT_EQ(shopScalar("select date_mod > date_sinc from complementog").toInt(), 1);

    // Told once while it keeps failing the same way; again when it fails otherwise,
    // and again after a push that got through.
    auto round = [this] {
        dialogs_->seen.clear();
        padre->timeropencartTimer();
        EXPECT_TRUE(waitFor([this] { return padre->threadopencart == nullptr; }));
        int alerts = 0;
        for (const auto& s : dialogs_->seen)
            if (s.kind == dialogs::Kind::Alert) ++alerts;
        return alerts;
    };
    EXPECT_EQ(round(), 0);
    EXPECT_EQ(round(), 0);
    http_->answer("*", "ERROR: tienda cerrada");
    EXPECT_EQ(round(), 1);
    EXPECT_EQ(round(), 0);
    http_->answer("*", "OK");
    EXPECT_EQ(round(), 0);
    EXPECT_EQ(shopScalar("select date_mod > date_sinc from complementog").toInt(), 0);
    shopExec("update complementog set date_mod = now() + interval 1 day");
    http_->answer("*", "ERROR: tienda cerrada");
    EXPECT_EQ(round(), 1);
}

// Closing the program during a slow answer of the shop stops the push before the
// window goes, and no failure is shown for it.
TEST_F(MainWindowPush, ClosingDuringASlowAnswerStopsThePush) {
    start();
    if (!MainWindowState::IsConnectedToInternet()) GTEST_SKIP() << "this machine reports no network";
    http_->answer("*", "OK", 200, 60);
    padre->timeropencartTimer();
    ASSERT_NE(padre->threadopencart, nullptr);
    // Waiting for the recorded request makes sure that close() meets a push already under way, not
    // one that has yet to send.
    ASSERT_TRUE(waitFor([this] { return !http_->requests().isEmpty(); }));
    OpencartWorker* worker = padre->threadopencart;
    padre->close();
    EXPECT_TRUE(worker->isFinished());
    EXPECT_FALSE(padre->timeropencart->isActive());
    // Whatever the stopped push left queued for the window is delivered here, so a late alert
    // would be found by the loop below.
    QCoreApplication::processEvents();
    for (const auto& s : dialogs_->seen)
        EXPECT_NE(s.kind, dialogs::Kind::Alert) << s.text.toStdString();
}

// The panel's "Ver registro" opens the log window.
TEST_F(MainWindowPush, ThePanelOpensTheLog) {
    start();
    QString opened;
    dialogs_->modal([&opened](QDialog* d) {
        // The meta object gives the dialog's real class, so the test needs no header of the log
        // window.
        opened = d->metaObject()->className();
        return 0;
    });
    padre->panelopencartloadingClick();
    EXPECT_EQ(opened, "Topencart_log");
}
