/*
 * Seeds a small shop in the test database, opens windows over the program's main window and
 * measures what does not fit the display. The main window is created on the first call that needs
 * it, so the language and any extra rows must be in place by then. misfits() gathers its findings
 * as lines of text: visibleControls() picks the controls, the helpers at the top judge bars and
 * number fields, and gridMisfits() judges table columns. Qt lays widgets out through its event
 * loop, so measuring follows a settle() after a window or page is shown.
 */
#include "tests/look/lookfixture.h"

#include "core/application.h"
#include "core/unitmodhotel.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// The object name, or the class name when there is none, followed by a button's caption in quotes.
// simplified() folds a caption of several lines into one, which keeps each reported fault on a
// single line.
QString describe(QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text().simplified();
    QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    return text.isEmpty() ? name : name + " \"" + text + "\"";
}

QString rectText(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether a scroll area (a grid, a list, a scrolled panel) holds the control: there
// the user scrolls to what is out of view.
bool scrolled(QWidget* w, QWidget* window) {
    // The walk starts at the parent and stops before the window, so neither a control that is
    // itself a scroll area nor a window that is one counts as scrolled.
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(p)) return true;
    return false;
}

// The part of the control its panels and the window leave in view, in window coordinates.
QRect shownPart(QWidget* w, QWidget* window) {
    QRect part(w->mapTo(window, QPoint(0, 0)), w->size());
    // Each ancestor, up to and including the window, clips the rectangle in turn: a button 100 px
    // wide at x 250 in a panel 300 px wide keeps 50 px. Siblings lying over the control are not
    // considered. The window has to be an ancestor of the control, as mapTo() demands.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        part &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window) break;
    }
    return part;
}

// The bars whose buttons work a window's rows: navigators and tool bars.
bool isBar(QWidget* w) {
    return qobject_cast<DbNavigator*>(w) || qobject_cast<QToolBar*>(w);
}

// What a bar hides of its buttons: a button not wholly inside the part of the bar in
// view, a caption wider than its button, buttons put away behind an overflow arrow.
QStringList barFaults(QWidget* bar, QWidget* window) {
    QStringList out;
    const QRect shown = shownPart(bar, window);
    for (QAbstractButton* b : bar->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        // Buttons a tool bar has moved to its overflow are hidden, so they are skipped here and
        // reported through the arrow below instead.
        if (!b->isVisibleTo(bar)) continue;
        if (b->objectName() == "qt_toolbar_ext_button") {
            out << "buttons hidden behind its overflow";
            continue;
        }
        const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
        // A button wholly out of view leaves an empty rectangle of 0 x 0, so its full size is
        // reported as cut. An 80 x 30 px button with its last 20 px hidden reads as cut by 20 x 0
        // px.
        const QRect inside = r & shown;
        if (inside != r)
            out << QString("%1 cut by %2 x %3 px")
                       .arg(describe(b))
                       .arg(r.width() - inside.width())
                       .arg(r.height() - inside.height());
        else if (!b->text().isEmpty() && b->sizeHint().width() > b->width())
            out << QString("%1 too narrow for its caption (%2 px of %3)")
                       .arg(describe(b))
                       .arg(b->width())
                       .arg(b->sizeHint().width());
    }
    return out;
}

// A field that holds a number (a price, a quantity, a percentage) must show an amount
// up to 9.999,99 whole, written as the workstation writes it.
QString fieldFault(QWidget* w) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    // The inner edit is measured rather than the spin box, because the arrows take part of the
    // box's width.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) edit = spin->findChild<QLineEdit*>();
    if (!edit || edit->isReadOnly()) return {};
    // Whole-number spin boxes hold counts and sizes, not amounts.
    if (qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QDoubleSpinBox*>(w)) return {};
    bool number = qobject_cast<QDoubleSpinBox*>(w) != nullptr;
    const QString typed = edit->text().trimmed();
    // A plain edit is known as a number field only by what it holds, so an empty one is passed
    // over, while a double spin box counts whatever its text. Text the field's locale refuses gets
    // a second try in the format with a decimal point.
    if (!typed.isEmpty()) {
        bool ok = false;
        edit->locale().toDouble(typed, &ok);
        if (!ok) typed.toDouble(&ok);
        number = number || ok;
    }
    if (!number) return {};
    QString sample = edit->locale().toString(9999.99, 'f', 2);
    // The longer text by count of characters is the one measured: a field already holding
    // 1234567,89 must show those ten characters whole, not just the sample.
    if (typed.size() > sample.size()) sample = typed;
    const QMargins margins = edit->textMargins();
    // The field's own frame and the two pixels each side the edit keeps free.
    const int frame =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    // For a sample 52 px wide, no text margins and a frame of 2 px, this gives 52 + 4 + 4 = 60: a
    // field of 60 px passes and one of 59 is reported.
    const int needed =
        edit->fontMetrics().horizontalAdvance(sample) + margins.left() + margins.right() + 2 * frame + 4;
    const int has = edit->width();
    if (needed <= has) return {};
    return QString("too narrow for the amount \"%1\" (%2 px of %3)").arg(sample).arg(has).arg(needed);
}

// Handling one event can post others, such as a new layout after a resize, so several rounds are
// run. The count is fixed and no condition is waited for.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

QList<QWidget*> visibleControls(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The window must be on display, or isVisible() is false for its children and the list
        // comes back empty. findChildren() also reaches into dialogs owned by the window, which
        // the window() test leaves out.
        if (!w->isVisibleTo(window) || !w->isVisible() || w->window() != window) continue;
        if (scrolled(w, window)) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QTabBar*>(w);
        // The parts of compound controls (a combo box's edit field, a tab bar's scroll
        // arrows) go with their control.
        QWidget* p = w->parentWidget();
        // Only the direct parent is asked. A spin box's inner edit is dropped here, and
        // fieldFault() reaches it again from the spin box.
        const bool part = p && (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                                qobject_cast<QTabBar*>(p));
        if (control && !part) out << w;
    }
    return out;
}

RegisteredWindow registered(const QString& windowClass) {
    for (const RegisteredWindow& entry : registeredWindows())
        if (entry.windowClass == windowClass) return entry;
    return {};
}

// The grid must have a model, since it is used at once; misfits() checks for one before calling. A
// column can give two lines, one for its caption and one for the first value found too wide.
QStringList gridMisfits(QTableView* grid) {
    QStringList out;
    QHeaderView* header = grid->horizontalHeader();
    QAbstractItemModel* model = grid->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (grid->isColumnHidden(column)) continue;
        const int width = grid->columnWidth(column);
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        // The caption in the header's bold face, within the section's margins.
        QFont face = header->font();
        // Bold text is usually wider, so measuring in the plain face could pass a caption that is
        // then drawn cut. With the 8 px added, a caption of 62 px needs a column of 70.
        face.setBold(true);
        const QSize titleSize(QFontMetrics(face).horizontalAdvance(title.trimmed()) + 8, 0);
        if (!title.trimmed().isEmpty() && titleSize.width() > width)
            out << QString("the header \"%1\" needs %2 px and has %3")
                       .arg(title)
                       .arg(titleSize.width())
                       .arg(width);
        // A column that takes the rest of the width may cut a long name; the others show
        // what they hold whole.
        const bool stretched = header->sectionResizeMode(column) == QHeaderView::Stretch ||
                               (header->stretchLastSection() && column == model->columnCount() - 1);
        // Only the values are excused here; the caption of a stretched column has already been
        // judged above.
        if (stretched) continue;
        // The sample is the first 20 rows of the model, wherever the grid is scrolled to, which
        // keeps the check quick on long tables.
        for (int row = 0; row < std::min(model->rowCount(), 20); ++row) {
            const QModelIndex index = model->index(row, column);
            // The text as the cell draws it, within the margins the style keeps on each side.
            auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(index));
            const QVariant value = model->data(index, Qt::DisplayRole);
            // The width that matters is that of the text the delegate makes from the value, which
            // can differ from the raw value. A cell with another kind of delegate offers no
            // displayText() to ask, so it is skipped.
            if (!delegate || !value.isValid()) continue;
            const QString text = delegate->displayText(value, grid->locale());
            const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
            const int needed = QFontMetrics(grid->font()).horizontalAdvance(text) + 2 * margin;
            if (needed > width) {
                out << QString("the value \"%1\" under \"%2\" needs %3 px and has %4")
                           .arg(text, title)
                           .arg(needed)
                           .arg(width);
                // One value too wide is enough to report the column, so its remaining rows are not
                // measured.
                break;
            }
        }
    }
    return out;
}

void LookTest::SetUp() {
    // The base fixture is prepared before any setting or row is written. No window is created in
    // this method, so a derived SetUp() can still add rows that the main window will find when it
    // starts.
    DbTest::SetUp();
    connectModules();
    VekApplication::applyStyle();
    setLanguage("es");
    // These names match rows inserted below: Barra is till 1, the one with open session 7, and
    // Principal is warehouse 01. Change a name in both places.
    settings().WriteString("CONFIGURACION", "NombreCaja", "Barra");
    settings().WriteString("CONFIGURACION", "NombreAlmacen", "Principal");
    shopExec("insert into cajas (id_caja, nombre) values (1, 'Barra'), (2, 'Terraza')");
    shopExec("insert into apcajas (id_apcajas, id_caja, id_camarero, fecha_apertura, abierta) "
             "values (7, 1, '01', curdate(), 'S')");
    shopExec("insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Principal')");
    shopExec("insert into camareros (id_camarero, nombre, activo) values (1, 'Ana', 'S')");
    grantEveryRight({1});
    shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S'), "
             "('0002', 'Comidas', 'S')");
    struct {
        const char* id;
        const char* name;
        const char* family;
        double pvp;
    } articles[] = {{"00001", "Agua mineral", "0001", 1.50},
                    {"00002", "Café con leche", "0001", 1.30},
                    {"00003", "Bocadillo de jamón serrano", "0002", 4.40}};
    // The net price is the retail price without the 10 % held in avgiva: 4.40 / 1.1 gives 4.00.
    // The barcode is 841 before the id, so 00003 gets 84100003. The bound values follow the column
    // order, family before id, not the order of the struct.
    for (const auto& a : articles)
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, "
            "complementog, precio, pvp, avgiva, cafeteria, venta, codbarras) values ('001', '01', ?, ?, ?, "
            "?, ?, 10, 'S', 'S', ?)",
            {a.family, a.id, a.name, a.pvp / 1.1, a.pvp, QString("841") + a.id});
}

void LookTest::TearDown() {
    // The main window goes before the base fixture is torn down. Left to the member's destructor,
    // it would outlive TearDown() and with it the set-up it was started on.
    padre_.reset();
    DbTest::TearDown();
}

// Changes the stored setting and the fixture's copy together. A main window that already exists is
// left as it is; restartIn() drops it first.
void LookTest::setLanguage(const QString& code) {
    language_ = code;
    settings().WriteString("CONFIGURACION", "idioma", code);
}

// A failed ASSERT leaves only this method: the failure is recorded, but the caller carries on.
void LookTest::installShippedEnglish() {
    QFile shipped(":/language/en/en.txt");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QString path = QDir(programDir()).filePath("language/en/en.txt");
    // Opening a file for writing does not create its folders, so they are made first. Truncating
    // lets the copy be repeated over an earlier one.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(shipped.readAll());
}

void LookTest::restartIn(const QString& code) {
    // Only drops the old window; the next call of mainWindow() or open() builds the new one, by
    // which time the setting and the English file are in place.
    padre_.reset();
    setLanguage(code);
    if (code == "en") installShippedEnglish();
}

TFrmPadre* LookTest::mainWindow() {
    // The fixture keeps ownership, so the returned pointer is good until padre_ is reset. The
    // checks are EXPECT because a method that returns a value cannot use ASSERT; after a failure
    // the window is still returned.
    if (!padre_) {
        padre_ = std::make_unique<TFrmPadre>(nullptr);
        EXPECT_FALSE(padre_->terminated()) << padre_->startLog.join(" | ").toStdString();
        padre_->showMaximized();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(padre_.get()));
        settle();
    }
    return padre_.get();
}

std::unique_ptr<QWidget> LookTest::open(const RegisteredWindow& entry) {
    mainWindow();
    std::unique_ptr<QWidget> window(entry.factory());
    if (!window) return window;
    // The unique_ptr owns the window. If closing it also deleted it, the pointer would free it a
    // second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        ADD_FAILURE() << entry.windowClass.toStdString() << " never showed";
    settle();
    return window;
}

// Each check appends to the same list, and an empty list means nothing was found. The window must
// already be shown, since hidden controls, bars and grids are skipped.
QStringList LookTest::misfits(QWidget* window) {
    QStringList out;
    const QRect screen = window->screen() ? window->screen()->geometry() : QRect(0, 0, 1024, 768);
    auto checkWindow = [&] {
        if (!screen.contains(window->frameGeometry()))
            out << QString("the window (%1) is larger than or outside the screen %2")
                       .arg(rectText(window->frameGeometry()), rectText(screen));
        // The larger of both minimums is taken in each direction: 800 x 600 set on the window and
        // 900 x 500 asked by its layout give 900 x 600. Without a layout, QSize() is -1 x -1 and
        // changes nothing.
        const QSize least = window->minimumSize().expandedTo(
            window->layout() ? window->layout()->totalMinimumSize() : QSize());
        if (least.width() > screen.width() || least.height() > screen.height())
            out << QString("the window asks for at least %1 x %2").arg(least.width()).arg(least.height());
    };
    auto checkControls = [&] {
        for (QWidget* w : visibleControls(window)) {
            // Two coordinate systems are needed: shownPart() works within the window, while the
            // screen is compared in global coordinates.
            const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
            const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
            // The chain below stops at the first fault that applies, so a control gets one line
            // per pass, the position faults coming before those of size and caption. Only a tab
            // bar joins several findings, one for each tab beyond its end.
            QString fault;
            if (!screen.contains(onScreen))
                fault = "outside the screen";
            else if (shownPart(w, window) != whole)
                fault = "cut off by its panel";
            else if (w->width() < 8 || w->height() < 8)
                fault = "squeezed";
            else if (const QString f = fieldFault(w); !f.isEmpty())
                fault = f;
            else if (auto* b = qobject_cast<QAbstractButton*>(w);
                     b && !qobject_cast<TouchButton*>(w) && !qobject_cast<QToolButton*>(w) &&
                     !b->text().isEmpty() && !b->hasHeightForWidth() && b->sizeHint().width() > b->width())
                // A touch button fits its caption itself; a check box, radio or plain button
                // narrower than it asks for shows its caption cut.
                fault = QString("too narrow for its caption (%1 px of %2)")
                            .arg(b->width())
                            .arg(b->sizeHint().width());
            else if (auto* b = qobject_cast<QAbstractButton*>(w);
                     b && b->hasHeightForWidth() && !b->text().isEmpty() &&
                     (b->minimumSizeHint().width() > b->width() ||
                      b->heightForWidth(b->width()) > b->height()))
                // A caption that wraps needs the height of its lines at the width it has.
                fault = QString("too low for its caption's lines (%1 px of %2)")
                            .arg(b->height())
                            .arg(b->heightForWidth(b->width()));
            else if (auto* touch = qobject_cast<TouchButton*>(w);
                     touch && !touch->text().isEmpty() && touch->fittedPointSize() < 7.5)
                // It shrinks its caption to fit; below this it is no longer read at arm's length.
                fault = QString("showing its caption at %1 pt").arg(touch->fittedPointSize());
            else if (auto* bar = qobject_cast<QTabBar*>(w)) {
                // Tabs beyond the bar's end are reached only through its small arrows.
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->isTabVisible(i) && !bar->rect().contains(bar->tabRect(i)))
                        fault += QString("%1the tab \"%2\" beyond its end")
                                     .arg(fault.isEmpty() ? "" : ", ", bar->tabText(i));
            }
            if (fault.isEmpty()) continue;
            const QString line = QString("%1 at %2 is %3").arg(describe(w), rectText(onScreen), fault);
            // The check runs again for each tab page, and controls outside the pages give the same
            // text each time; this keeps one line of it.
            if (!out.contains(line)) out << line;
        }
    };
    auto checkBars = [&] {
        for (QWidget* bar : window->findChildren<QWidget*>()) {
            if (!isBar(bar) || !bar->isVisible() || bar->window() != window || scrolled(bar, window))
                continue;
            for (const QString& f : barFaults(bar, window)) {
                const QString line = QString("the bar %1: %2").arg(describe(bar), f);
                if (!out.contains(line)) out << line;
            }
        }
    };
    auto checkGrids = [&] {
        for (QTableView* grid : window->findChildren<QTableView*>()) {
            // gridMisfits() uses the model without asking, so a grid that has none yet must be
            // passed over here.
            if (!grid->isVisible() || !grid->model()) continue;
            for (const QString& f : gridMisfits(grid)) {
                const QString line = QString("grid %1: %2").arg(grid->objectName(), f);
                if (!out.contains(line)) out << line;
            }
        }
    };
    checkWindow();
    checkControls();
    checkBars();
    checkGrids();
    // Every page of every tab control, the hidden pages as well.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible()) continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // A tab that is hidden or disabled cannot be chosen by the user, so its page is not
            // judged.
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            // The page just shown must be laid out before it is measured, or the sizes read would
            // be old ones.
            settle();
            checkControls();
            checkBars();
            checkGrids();
        }
        // Puts back the page the caller had chosen, so a screenshot taken afterwards shows what
        // was set up before the check.
        tabs->setCurrentIndex(current);
        settle();
    }
    return out;
}

void LookTest::screenshot(const QString& name) {
    // Pending layout and painting are finished first, so the picture shows the present state. A
    // picture of the same name is overwritten.
    settle();
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->grabWindow(0).save(QDir(folder).filePath(name + ".png"))) << name.toStdString();
}
