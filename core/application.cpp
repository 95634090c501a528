#include "core/application.h"

#include "core/unitfunciones_sql.h"
#include "db/dberror.h"
#include <QFont>
#include <QProxyStyle>
#include <QStyleFactory>
#include <algorithm>

namespace {

// The touch minimum for the small parts a finger hits or an eye looks for: check
// boxes, radio buttons and the icons of buttons, lists and grids are drawn at 24 px
// (the platform's 13 and 16 are for a mouse).
class TouchStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_SmallIconSize:
        case PM_ButtonIconSize:
        case PM_ListViewIconSize:
            return std::max(touchMinimum, QProxyStyle::pixelMetric(metric, option, widget));
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
    static constexpr int touchMinimum = 24;
};

} // namespace

VekApplication::VekApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Vek");
    setApplicationDisplayName("Vek");
    setApplicationVersion("5.04");
}

bool VekApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Abort&) {
        // The rule that aborted has already said why.
    } catch (const DbError& e) {
        TFrmFunciones::tratarexcepciones(receiver, e.message());
    } catch (const std::exception& e) {
        TFrmFunciones::tratarexcepciones(receiver, QString::fromUtf8(e.what()));
    }
    return false;
}

void VekApplication::applyStyle() {
    // Large targets and high contrast: the screens are touched with fingers at arm's length.
    // Sizes go through fonts, not the style sheet, so windows that scale their fonts
    // to the screen still can.
    QFont base = QApplication::font();
    base.setPixelSize(15);
    QApplication::setFont(base);
    QFont entry = base;
    entry.setPixelSize(16);
    for (const char* cls : {"QLineEdit", "QComboBox", "QSpinBox", "QDoubleSpinBox", "QDateEdit"})
        QApplication::setFont(entry, cls);
    // On the platform's own style, read once (later calls find the touch style in place).
    static const QString platformStyle = QApplication::style()->name();
    QApplication::setStyle(new TouchStyle(QStyleFactory::create(platformStyle)));
    qApp->setStyleSheet(R"(
        QPushButton, QToolButton { min-height: 48px; min-width: 64px; padding: 4px 10px;
            border: 1px solid #404040; border-radius: 6px; background: #f2f2f2; color: #101010; }
        QPushButton:pressed, QToolButton:pressed { background: #c8d8f0; }
        QPushButton:checked, QToolButton:checked { background: #c8d8f0; border: 2px solid #1a4d8f; }
        QPushButton:disabled, QToolButton:disabled { color: #909090; background: #e0e0e0; }
        QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit { min-height: 36px; }
        QHeaderView::section { padding: 4px; font-weight: bold; }
        QTableView { gridline-color: #b0b0b0; }
    )");
}
