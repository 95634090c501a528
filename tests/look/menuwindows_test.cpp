#include "app/unitpadre.h"
#include "catalogue/unitcomplementog.h"
#include "core/dialogs.h"
#include "tests/look/lookfixture.h"
#include "widgets/touchbutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

// Every window of the menu opened through its button and closed as a person closes it,
// twice each way: the program must outlive all of it and leave no window behind.
namespace {

enum class Way { ExitButton, Escape, TitleBar };

const char* wayName(Way w) {
    switch (w) {
    case Way::ExitButton:
        return "its exit button";
    case Way::Escape:
        return "Escape";
    case Way::TitleBar:
        return "the title bar's close";
    }
    return "";
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The button a person takes to leave the window: "Salir", "Cerrar" and their kin.
QAbstractButton* exitButton(QWidget* window) {
    static const QRegularExpression leave("^(salir|cerrar|volver|exit|close|x)$",
                                          QRegularExpression::CaseInsensitiveOption);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled() || b->window() != window) continue;
        if (leave.match(b->text().simplified().remove('&')).hasMatch()) return b;
    }
    return nullptr;
}

class MenuWindows : public LookTest {
  protected:
    void SetUp() override {
        LookTest::SetUp();
        // The windows run their modal loops for real, as on a workstation; what they ask on
        // the way is answered "No" and noted, a message is only noted.
        dialogs::setHandler([this](dialogs::Call& call) -> int {
            asked << call.text;
            switch (call.kind) {
            case dialogs::Kind::Modal: {
                // The menu's window runs; what it opens over itself is given up.
                if (running_) return QDialog::Rejected;
                running_ = true;
                const int result = call.dialog->exec();
                running_ = false;
                return result;
            }
            case dialogs::Kind::Question:
                return QMessageBox::No;
            default:
                return QMessageBox::Ok;
            }
        });
    }
    void TearDown() override {
        dialogs::setHandler({});
        LookTest::TearDown();
    }

    // The top-level windows shown now, but for the main window.
    QSet<QWidget*> shownWindows() {
        QSet<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != padre_.get() && w->windowType() != Qt::ToolTip) out << w;
        return out;
    }

    // Presses the menu button and closes the window it opens the given way. Returns what
    // went wrong, or nothing.
    QString openAndClose(TouchButton* button, const QString& windowClass, Way way,
                         const std::function<void(QWidget*)>& prepare = {}) {
        const QSet<QWidget*> before = shownWindows();
        QPointer<QWidget> opened;
        QString fault;
        bool closing = false;
        QDeadlineTimer giveUp;
        const QDeadlineTimer noWindow(5000);
        QTimer poll;
        poll.setInterval(25);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!opened) {
                for (QWidget* w : shownWindows())
                    if (!before.contains(w) && w->inherits(windowClass.toLatin1())) opened = w;
                if (!opened) {
                    // Something else came up in its place: give it up so the test goes on.
                    if (noWindow.hasExpired())
                        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
                    return;
                }
                if (!QTest::qWaitForWindowExposed(opened)) fault = "the window never showed";
                if (prepare) prepare(opened);
                giveUp = QDeadlineTimer(2000);
                closing = true;
                if (!opened->isActiveWindow()) opened->activateWindow();
                switch (way) {
                case Way::ExitButton:
                    // A window without a button of its own is left by its title bar.
                    if (QAbstractButton* b = exitButton(opened))
                        QTest::mouseClick(b, Qt::LeftButton);
                    else if (opened->windowHandle())
                        opened->windowHandle()->close();
                    break;
                case Way::Escape: {
                    QWidget* target = opened->focusWidget() ? opened->focusWidget() : opened.data();
                    QTest::keyClick(target, Qt::Key_Escape);
                    break;
                }
                case Way::TitleBar:
                    if (opened->windowHandle()) opened->windowHandle()->close();
                    break;
                }
                return;
            }
            // Left open: note it and close it the program's way, so the test goes on.
            if (opened->isVisible() && giveUp.hasExpired()) {
                if (fault.isEmpty()) fault = "the window stayed open";
                if (auto* d = qobject_cast<QDialog*>(opened.data()))
                    d->reject();
                else
                    opened->close();
            }
        });
        poll.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // A window that is not modal returns at once: wait here until it is closed.
        const QDeadlineTimer deadline(8000);
        while (!deadline.hasExpired() && (!closing ? !noWindow.hasExpired() : opened && opened->isVisible()))
            QTest::qWait(20);
        poll.stop();
        settle();
        if (!closing) return "no window opened";
        if (opened) return fault.isEmpty() ? "the window was closed but not freed" : fault;
        const QSet<QWidget*> left = shownWindows() - before;
        if (!left.isEmpty()) return "a window was left behind: " + (*left.begin())->objectName();
        return fault;
    }

    QStringList asked;
    bool running_ = false;
};

struct Section {
    const char* button;
    const char* panel;
};
const Section sections[] = {{"Cmb_Ventas", "PanelCaja"},
                            {"Cmb_Maestros", "PanelMaestros"},
                            {"Cmb_Almacen", "PanelAlmacen"},
                            {"Cmb_GestionCajas", "PanelGestCajas"},
                            {"Cmb_Configura", "PanelConfigura"}};

// The buttons of the menu that open a window of the program, with the window each opens.
QHash<QString, QString> windowButtons() {
    QHash<QString, QString> out{{"Cmb_PantallaVentas", "TFrmVentas"}};
#define VEK_TEST_WINDOW(button, window, modal) out.insert(#button, window);
    VEK_PADRE_WINDOW_BUTTONS(VEK_TEST_WINDOW)
#undef VEK_TEST_WINDOW
    return out;
}

} // namespace

TEST_F(MenuWindows, EveryWindowOfTheMenuOpensAndClosesThreeWaysTwiceWithoutEndingTheProgram) {
    TFrmPadre* padre = mainWindow();
    ASSERT_FALSE(padre->terminated());
    const QHash<QString, QString> buttons = windowButtons();
    QStringList faults;
    int tried = 0;
    auto tryButton = [&](TouchButton* b) {
        if (!b || !b->isVisible() || !b->isEnabled() || !buttons.contains(b->objectName())) return;
        for (Way way : {Way::ExitButton, Way::Escape, Way::TitleBar})
            for (int round = 1; round <= 2; ++round) {
                ++tried;
                const QString fault = openAndClose(b, buttons.value(b->objectName()), way);
                if (!fault.isEmpty())
                    faults << QString("%1 (\"%2\"), closed by %3, time %4: %5")
                                  .arg(b->objectName(), b->text().simplified(), wayName(way))
                                  .arg(round)
                                  .arg(fault);
            }
    };
    // The buttons outside the sections, then each section's own.
    for (TouchButton* b : padre->findChildren<TouchButton*>()) {
        bool inSection = false;
        for (const Section& s : sections)
            if (padre->findChild<QGroupBox*>(s.panel)->isAncestorOf(b)) inSection = true;
        if (!inSection) tryButton(b);
    }
    for (const Section& s : sections) {
        auto* sectionButton = padre->findChild<TouchButton*>(s.button);
        ASSERT_NE(sectionButton, nullptr) << s.button;
        if (!sectionButton->isVisible()) continue;
        QTest::mouseClick(sectionButton, Qt::LeftButton);
        settle();
        for (TouchButton* b : padre->findChild<QGroupBox*>(s.panel)->findChildren<TouchButton*>())
            tryButton(b);
    }
    EXPECT_GE(tried, 6 * (buttons.size() - 2)) << "fewer windows were reached than the menu holds";
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    EXPECT_TRUE(padre->isVisible());
}

TEST_F(MenuWindows, EscapeInTheColoursAndSizesPanelOfAnArticleClosesOnlyTheArticleWindow) {
    TFrmPadre* padre = mainWindow();
    QTest::mouseClick(padre->findChild<TouchButton*>("Cmb_Maestros"), Qt::LeftButton);
    settle();
    auto* articles = padre->findChild<TouchButton*>("Cmb_Productos");
    ASSERT_TRUE(articles && articles->isVisible());
    // An article shown, its "Colores y Tallas" page, a new row begun there and Escape in it.
    auto onTheNewRow = [](QWidget* w) {
        auto* window = static_cast<TFrmComplementoG*>(w);
        window->EditCodigo->setText("00001");
        window->CalculaLimite();
        window->JvDBGrid1CellClick(0, 12);
        window->contenedor->setCurrentIndex(1);
        QTabWidget* pages = window->contenedor2;
        pages->setCurrentWidget(window->findChild<QWidget*>("tabcolores"));
        settle();
        if (auto* add = window->findChild<TouchButton*>("BtnAnadirTalla"))
            QTest::mouseClick(add, Qt::LeftButton);
        settle();
        EXPECT_TRUE(window->findChild<QWidget*>("paneltalla")->isVisible());
    };
    for (int round = 1; round <= 2; ++round)
        EXPECT_EQ(openAndClose(articles, "TFrmComplementoG", Way::Escape, onTheNewRow), "")
            << "time " << round;
    EXPECT_TRUE(padre->isVisible());
}
