#include "admin/unitconfiguracion.h"
#include "core/dialogs.h"
#include "tests/look/lookfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// The share of the box's own pixels the display shows where the box stands: near 1 when
// it is in front, far less when another window covers it.
double shownShare(QWidget* box) {
    const QImage own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QImage shown = box->screen()
                             ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (shown.size() != own.size()) return 0;
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (own.pixel(x, y) == shown.pixel(x, y)) ++same;
    return double(same) / (qint64(own.width()) * own.height());
}

// A window manager on the test's display while it lives, as a workstation's desktop has
// one: it is what keeps a window marked to stay on top above the others.
class WindowManager {
  public:
    explicit WindowManager(QWidget* managed) {
        wm_.start("openbox", {"--sm-disable"});
        started_ = wm_.waitForStarted(10000);
        // Managed once it has framed a window already shown.
        QElapsedTimer waited;
        waited.start();
        while (started_ && managed->frameGeometry() == managed->geometry() && waited.elapsed() < 10000)
            QTest::qWait(50);
        started_ = started_ && managed->frameGeometry() != managed->geometry();
    }
    ~WindowManager() {
        wm_.terminate();
        if (!wm_.waitForFinished(5000)) wm_.kill();
        wm_.waitForFinished(5000);
    }
    bool running() const { return started_; }

  private:
    QProcess wm_;
    bool started_ = false;
};

} // namespace

class SettingsOnScreen : public LookTest {};

// "Guardar" after a change of language: the restart notice and "Cambios guardados" each
// open in front of the settings window, as the window a user now answers.
TEST_F(SettingsOnScreen, ItsMessagesOpenInFrontOfIt) {
    const WindowManager wm(mainWindow());
    ASSERT_TRUE(wm.running()) << "openbox did not start on the test's display";
    std::unique_ptr<QWidget> window = open(registered("TFrmConfiguracion"));
    auto* settings = qobject_cast<TFrmConfiguracion*>(window.get());
    ASSERT_TRUE(settings);
    settings->idiomas->setCurrentIndex(1); // English: the restart notice comes first

    struct Seen {
        QString text;
        bool active = false;
        double shown = 0;
    };
    QList<Seen> seen;
    bool looking = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (looking || !box || !box->isVisible()) return;
        looking = true;
        if (QTest::qWaitForWindowExposed(box)) {
            QTest::qWait(200);
            seen.append({box->text(), QApplication::activeWindow() == box, shownShare(box)});
        }
        box->done(QMessageBox::Ok);
        looking = false;
    });
    poll.start();
    {
        // The real message boxes, on the display.
        dialogs::ScopedHandler real({});
        settings->AdvGlowButton2Click();
    }
    poll.stop();

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text.toStdString(), "You must restart Vek in order to language changes take effect");
    EXPECT_EQ(seen[1].text.toStdString(), "Changes saved"); // English is chosen now
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.active) << s.text.toStdString();
        EXPECT_GT(s.shown, 0.95) << s.text.toStdString();
    }
}
