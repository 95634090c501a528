/*
 * Opens three windows by their registered class names and measures, through each widget's own
 * style, the boxes and icons a finger has to hit. A sweep over the child widgets returns one line
 * of text per undersized part, so an empty list is a pass and a failure names the widgets. The
 * sweep sees just what is shown, so the test repeats it after turning to each tab page and merges
 * the results.
 */
#include "tests/look/lookfixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabWidget>

// Check boxes, radio buttons and icons of the windows worked by touch are drawn at the
// house's touch minimum, not at the platform's mouse sizes (13 px boxes, 16 px icons).
class TouchSizes : public LookTest {
  protected:
    static constexpr int least = 24;

    QStringList smallParts(QWidget* window) {
        QStringList out;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // isVisibleTo ignores whether the window itself is shown, but a widget on a tab page
            // that is not current is left out, so the caller has to turn the pages to reach it.
            if (!w->isVisibleTo(window)) continue;
            const QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
                auto* b = static_cast<QAbstractButton*>(w);
                QStyleOptionButton option;
                option.initFrom(b);
                option.text = b->text();
                const bool radio = qobject_cast<QRadioButton*>(w);
                // The style is asked for the indicator's rectangle alone: the widget's own size
                // takes in the caption too and would hide a 13 px box.
                const QRect box = b->style()->subElementRect(
                    radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, b);
                if (box.width() < least || box.height() < least)
                    out << QString("%1: a %2 x %3 box").arg(name).arg(box.width()).arg(box.height());
            }
            if (auto* b = qobject_cast<QAbstractButton*>(w);
                b && !b->icon().isNull() && (b->iconSize().width() < least || b->iconSize().height() < least))
                out << QString("%1: a %2 px icon").arg(name).arg(b->iconSize().height());
            if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                if (view->iconSize().isValid() && view->iconSize().height() < least)
                    out << QString("%1: %2 px pictures in its rows").arg(name).arg(view->iconSize().height());
                const int rowBox = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
                if (rowBox < least) out << QString("%1: %2 px boxes in its rows").arg(name).arg(rowBox);
            }
        }
        return out;
    }
};

TEST_F(TouchSizes, TheEmployeesSettingsAndBackupWindowsDrawBoxesAndIconsAtTheTouchMinimum) {
    settings().WriteString("CONFIGURACION", "backuppath", tmp_->filePath("copias") + "/");
    for (const char* windowClass : {"TFrmCamareros", "TFrmConfiguracion", "TFrmBackup"}) {
        SCOPED_TRACE(windowClass);
        std::unique_ptr<QWidget> window = open(registered(windowClass));
        ASSERT_TRUE(window);
        QStringList faults = smallParts(window.get());
        // Every page of the window, the hidden ones as well.
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                // A part outside the tabs turns up again on each page, so a text already listed is
                // not added twice.
                for (const QString& f : smallParts(window.get()))
                    if (!faults.contains(f)) faults << f;
            }
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        window->hide();
    }
}
