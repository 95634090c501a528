/*
 * Scales a window's controls from design values stored as dynamic properties on the widgets
 * themselves. The first scaleControls() call walks the control tree to record geometry and fonts,
 * then sets the window's font and walks the tree again to apply the ratio; later calls repeat only
 * the second part. The window's own size is separate: resizeWindow() derives it from its own
 * record, and scaleControls() leaves it alone.
 */
#include "widgets/windowscale.h"

#include "db/dberror.h"
#include "widgets/dbnavigator.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace windowscale {

namespace {

const char* const DesignRect = "_vek_design_rect";
const char* const DesignFont = "_vek_design_font"; // only on controls with a font of their own
const char* const DesignSeen = "_vek_design_seen";
const char* const DesignWindow = "_vek_design_size";
const char* const DesignRowHeight = "_vek_design_row_height";

struct Ratio {
    int width, height; // the target size; the design size is 1024 x 768
};

// Qt reports -1 for the unit a font was not set in, so the size is scaled in its design unit and
// never falls below 1. Only the height counts: 9 points at height 1152 give 13.5, rounded to 14.
QFont scaledFont(const QFont& design, int height) {
    QFont f = design;
    if (design.pointSize() > 0)
        f.setPointSize(std::max(1, scaled(design.pointSize(), height, DesignHeight)));
    else if (design.pixelSize() > 0)
        f.setPixelSize(std::max(1, scaled(design.pixelSize(), height, DesignHeight)));
    return f;
}

// Remembers what the control looked like before anything on the window was scaled.
void remember(QWidget* w) {
    // The first record must stay; replacing it with scaled values would make each resize build on
    // the last.
    if (w->property(DesignSeen).isValid()) return;
    w->setProperty(DesignSeen, true);
    w->setProperty(DesignRect, w->geometry());
    // A control without a font of its own follows its parent's, which is scaled already.
    if (w->testAttribute(Qt::WA_SetFont)) w->setProperty(DesignFont, w->font());
    if (auto* grid = qobject_cast<QTableView*>(w))
        grid->setProperty(DesignRowHeight, grid->verticalHeader()->defaultSectionSize());
}

// Controls whose place their parent's layout, page stack or tab control decides.
bool placedByParent(const QWidget* w) {
    // The parent would place such a control again, so scaleOne() leaves its geometry alone and
    // scales only the rest.
    const QWidget* p = w->parentWidget();
    return p && (p->layout() || qobject_cast<const QStackedWidget*>(p) || qobject_cast<const QTabWidget*>(p));
}

void scaleFontOf(QWidget* w, const Ratio& r) {
    QVariant design = w->property(DesignFont);
    if (design.isValid()) {
        QFont f = scaledFont(design.value<QFont>(), r.height);
        if (f != w->font()) w->setFont(f);
    }
}

void scaleOne(QWidget* w, const Ratio& r) {
    if (!placedByParent(w)) {
        QRect d = w->property(DesignRect).toRect();
        // At 1280 x 960 a design rectangle at (100, 50) sized 200 x 40 goes to (125, 62) sized 250
        // x 50; 62.5 rounds to the even 62.
        QRect g(scaled(d.x(), r.width, DesignWidth), scaled(d.y(), r.height, DesignHeight),
                scaled(d.width(), r.width, DesignWidth), scaled(d.height(), r.height, DesignHeight));
        if (g != w->geometry()) w->setGeometry(g);
    }
    scaleFontOf(w, r);
    if (auto* grid = qobject_cast<QTableView*>(w)) {
        int rows = scaled(grid->property(DesignRowHeight).toInt(), r.height, DesignHeight);
        if (rows > 0) grid->verticalHeader()->setDefaultSectionSize(rows);
        // descend() stops at a grid, so its headers are recorded and scaled here.
        for (QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader()}) {
            remember(h);
            scaleFontOf(h, r);
        }
    }
}

using Visit = void (*)(QWidget*, const Ratio&, void (*)(QWidget*));

// The controls a window was built with: children and their children, but not the
// inner parts of compound controls (a grid's viewport, a spin box's edit field) and
// not other windows.
void walk(QWidget* container, const Ratio& r, void (*failed)(QWidget*), Visit visit);

void descend(QWidget* w, const Ratio& r, void (*failed)(QWidget*), Visit visit) {
    // The tab control's direct children are its internals, so the bar and pages are fetched by
    // name; walk() then starts with each page's children, not the page itself.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        if (QTabBar* bar = tabs->tabBar()) visit(bar, r, failed);
        for (int i = 0; i < tabs->count(); ++i)
            walk(tabs->widget(i), r, failed, visit);
        return;
    }
    // Must come before the QAbstractScrollArea test, which a QScrollArea also passes and which
    // would end the descent.
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (area->widget()) walk(area->widget(), r, failed, visit);
        return;
    }
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<DbNavigator*>(w) || qobject_cast<QTabBar*>(w))
        return;
    walk(w, r, failed, visit);
}

void walk(QWidget* container, const Ratio& r, void (*failed)(QWidget*), Visit visit) {
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        visit(w, r, failed);
        descend(w, r, failed, visit);
    }
}

// Takes the unused arguments to fit Visit, so walk() serves both recording and scaling.
void visitRemember(QWidget* w, const Ratio&, void (*)(QWidget*)) {
    remember(w);
}

// An Abort is dropped without a report, another std::exception goes to failed() if given; either
// way walk() goes on to the next control.
void visitScale(QWidget* w, const Ratio& r, void (*failed)(QWidget*)) {
    try {
        remember(w); // a control added since the last time
        scaleOne(w, r);
    } catch (const Abort&) {
    } catch (const std::exception&) {
        if (failed) failed(w);
    }
}

} // namespace

int scaled(int value, int num, int den) {
    // Formed in 64 bits, as the product can exceed an int; den must not be 0.
    const long long p = static_cast<long long>(value) * num;
    long long q = p / den;
    long long rest = p % den;
    // Round the remainder to the nearest, halves to the even quotient.
    long long twice = 2 * std::llabs(rest);
    long long ad = std::llabs(static_cast<long long>(den));
    // Division truncates towards zero, so the correction moves away from it: 3/2 becomes 2, 5/2
    // stays 2 and -3/2 becomes -2.
    if (twice > ad || (twice == ad && (q % 2 != 0))) q += ((p < 0) != (den < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

// The first call fixes the design size, so it must come before any resizing of the window.
QSize designSize(QWidget* window) {
    QVariant v = window->property(DesignWindow);
    if (!v.isValid()) {
        window->setProperty(DesignWindow, window->size());
        return window->size();
    }
    return v.toSize();
}

void resizeWindow(QWidget* window, QSize reference) {
    QSize d = designSize(window);
    QSize s(scaled(d.width(), reference.width(), DesignWidth),
            scaled(d.height(), reference.height(), DesignHeight));
    if (s != window->size()) window->resize(s);
}

void scaleControls(QWidget* window, QSize size, void (*failed)(QWidget* control)) {
    const Ratio r{size.width(), size.height()};
    if (!window->property(DesignSeen).isValid()) {
        // Every design font is read before the window's own font changes, since
        // controls inherit it.
        window->setProperty(DesignSeen, true);
        // Stored even if the window merely inherits its font, unlike in remember(), because the
        // scaling below needs it each time.
        window->setProperty(DesignFont, window->font());
        walk(window, r, failed, visitRemember);
    }
    QFont f = scaledFont(window->property(DesignFont).value<QFont>(), r.height);
    if (f != window->font()) window->setFont(f);
    walk(window, r, failed, visitScale);
}

void keepOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // A hidden parent is no guide to where the user is looking, so the screen area is used
    // instead.
    const QRect over = parent && parent->isVisible() ? parent->frameGeometry() : area;
    QRect frame = window->frameGeometry();
    frame.moveCenter(over.center());
    // right() is left() + width() - 1, hence the + 1: on an area from 0 to 1023 a frame 300 wide
    // starts at 724 at most. For a frame wider than the area, max() keeps the upper bound from
    // falling below the lower, as clamp() requires, and the left edge wins.
    frame.moveLeft(
        std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    // For a window, move() places the frame's corner, not the client area's.
    if (frame.topLeft() != window->frameGeometry().topLeft()) window->move(frame.topLeft());
}

} // namespace windowscale
