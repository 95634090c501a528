#include "core/unitfunciones_textos.h"
#include "tests/look/lookfixture.h"
#include "widgets/touchbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHash>

namespace {

// How each control of the window looks: its place, size and the pixel size of its text.
QHash<QString, QString> looks(QWidget* window) {
    QHash<QString, QString> out;
    for (QWidget* w : visibleControls(window)) {
        // Buttons made at run time (families, articles) go by their caption.
        QString key = w->objectName();
        if (key.isEmpty())
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                key = QString(w->metaObject()->className()) + " " + b->text();
        if (key.isEmpty()) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        // A touch button paints its caption in the size that fits it.
        QFont shown = w->font();
        if (auto* touch = qobject_cast<TouchButton*>(w)) shown.setPointSizeF(touch->fittedPointSize());
        out.insert(key, QString("%1,%2 %3x%4 font %5px")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height())
                            .arg(QFontInfo(shown).pixelSize()));
    }
    return out;
}

} // namespace

class EveryWindow : public LookTest {
  protected:
    // Opens the main window and every registered window in the language, and
    // returns what does not fit, window by window; writes a screenshot of each.
    QStringList misfitsOfEveryWindow(const QString& code) {
        setLanguage(code);
        if (code == "en") installShippedEnglish();
        QStringList faults;
        for (const QString& f : misfits(mainWindow()))
            faults << "TFrmPadre: " + f;
        screenshot("TFrmPadre-" + code);
        const QList<RegisteredWindow> windows = registeredWindows();
        EXPECT_GE(windows.size(), 10);
        for (const RegisteredWindow& entry : windows) {
            std::unique_ptr<QWidget> window = open(entry);
            if (!window) {
                faults << entry.windowClass + ": no window";
                continue;
            }
            if (!window->isVisible()) continue; // it closed itself as it opened (said why)
            screenshot(entry.windowClass + "-" + code);
            for (const QString& f : misfits(window.get()))
                faults << entry.windowClass + ": " + f;
            window->hide();
        }
        return faults;
    }
};

TEST_F(EveryWindow, FitsTheScreenWithEveryControlWholeInSpanish) {
    const QStringList faults = misfitsOfEveryWindow("es");
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

TEST_F(EveryWindow, FitsTheScreenWithEveryControlWholeInEnglish) {
    const QStringList faults = misfitsOfEveryWindow("en");
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// Windows scale from their design size: a window opened again, or shown again, looks
// as it did the first time.
TEST_F(EveryWindow, LooksTheSameEachTimeItOpens) {
    mainWindow();
    for (const RegisteredWindow& entry : registeredWindows()) {
        QHash<QString, QString> first;
        auto compare = [&](const QHash<QString, QString>& now, const QString& when) {
            for (auto it = first.cbegin(); it != first.cend(); ++it)
                EXPECT_EQ(now.value(it.key()).toStdString(), it.value().toStdString())
                    << entry.windowClass.toStdString() << " " << when.toStdString() << ": "
                    << it.key().toStdString();
        };
        for (int opening = 1; opening <= 3; ++opening) {
            std::unique_ptr<QWidget> window = open(entry);
            if (!window || !window->isVisible()) break;
            const QHash<QString, QString> now = looks(window.get());
            if (opening == 1)
                first = now;
            else
                compare(now, QString("opening %1").arg(opening));
            window->hide();
            window->show();
            QCoreApplication::processEvents();
            if (window->isVisible())
                compare(looks(window.get()), QString("shown again at opening %1").arg(opening));
            window->hide();
        }
    }
}
