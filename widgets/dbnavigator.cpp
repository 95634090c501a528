/*
 * Runs a dataset from a row of buttons and keeps their enabled state in step with it. A click goes
 * through BtnClick, which picks the dataset method from a table indexed by the button and then
 * calls updateButtons; the dataset's signals lead there too, so changes made elsewhere also show.
 * The enum, the object names, the action table and the hints share one order. The dataset is held
 * by a guarded pointer, so a destroyed one reads as null.
 */
#include "widgets/dbnavigator.h"

#include "core/dialogs.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "widgets/unitimagenes.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

DbNavigator::DbNavigator(QWidget* parent) : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // These become the object names nbFirst, nbPrior and so on. A change in the order of the
    // Button enum has to be repeated here and in the action table of BtnClick.
    static const char* const names[ButtonCount] = {"First",  "Prior", "Next", "Last",   "Insert",
                                                   "Delete", "Edit",  "Post", "Cancel", "Refresh"};
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("nb") + names[i]);
        // The grid or edit field keeps the focus while the navigator is used.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(Button(i)); });
        row->addWidget(b);
        buttons_[i] = b;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    TFrmImagenes::PonEstilo(this);
    updateButtons();
}

void DbNavigator::setDataset(Dataset* dataset) {
    // Only the connections made here are cut, by their handles; otherwise the former dataset would
    // go on triggering updates.
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    dataset_ = dataset;
    if (dataset) {
        links_ << connect(dataset, &Dataset::rowsReset, this, &DbNavigator::updateButtons)
               << connect(dataset, &Dataset::rowChanged, this, &DbNavigator::updateButtons)
               << connect(dataset, &Dataset::currentChanged, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

void DbNavigator::setVisibleButtons(const QList<Button>& buttons) {
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setVisible(buttons.contains(Button(i)));
}

void DbNavigator::setHints(const QStringList& hints) {
    hints_ = hints;
    setShowHints(showHints_);
}

void DbNavigator::setShowHints(bool on) {
    showHints_ = on;
    // Past the end of the list value() gives an empty string, so a short list leaves the later
    // buttons without a tool tip.
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setToolTip(on ? hints_.value(i) : QString());
}

void DbNavigator::setFlat(bool flat) {
    flat_ = flat;
    for (QToolButton* b : buttons_)
        b->setAutoRaise(flat);
}

void DbNavigator::setNavigatorHeight(int height, int buttonMargin) {
    height_ = height;
    layout()->setContentsMargins(0, buttonMargin, 0, buttonMargin);
    // A surrounding layout learns of the new size hint through this call; the resize serves a
    // navigator that no layout manages.
    updateGeometry();
    resize(width(), height);
}

// Never lower than its buttons ask for (the style sheet's touch size), so none is cut off.
QSize DbNavigator::sizeHint() const {
    return {QFrame::sizeHint().width(), std::max(height_, QFrame::minimumSizeHint().height())};
}

// Nor narrower than its captions: a button keeps the width its caption needs.
QSize DbNavigator::minimumSizeHint() const {
    const QSize least = QFrame::minimumSizeHint();
    int width = 0;
    // Tests isHidden and not isVisible: before the window is shown no button is visible, and the
    // width would come out as 0.
    for (const QToolButton* b : buttons_)
        if (!b->isHidden())
            width += b->text().isEmpty() ? b->minimumSizeHint().width() : b->sizeHint().width();
    return {std::max(width, least.width()), std::max(height_, least.height())};
}

void DbNavigator::BtnClick(Button b) {
    // What each button does, in button order.
    static void (Dataset::*const actions[ButtonCount])() = {
        &Dataset::first,  &Dataset::prior, &Dataset::next, &Dataset::last,   &Dataset::append,
        &Dataset::remove, &Dataset::edit,  &Dataset::post, &Dataset::cancel, &Dataset::refresh};
    Dataset* ds = dataset_;
    // Callers can reach this without a click, so a disabled button's action is refused here as
    // well.
    if (!ds || !buttons_[b]->isEnabled()) return;
    if (b == Delete && confirmDelete_ &&
        !dialogs::askYesNo(QStringLiteral("¿Borrar registro?"), QString(), QMessageBox::Question))
        return;
    try {
        (ds->*actions[b])();
    } catch (const Abort&) {
        // The rule that cancelled has said why; the row stays as it was.
        updateButtons();
        return;
    } catch (...) {
        // The failed action may have changed the dataset's state, so the buttons are matched to it
        // before the exception goes on. The clicked signal is not sent on this path.
        updateButtons();
        throw;
    }
    updateButtons();
    emit clicked(b);
}

void DbNavigator::updateButtons() {
    Dataset* ds = dataset_;
    const bool active = ds && ds->isOpen();
    const bool editing =
        active && (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert);
    const int rows = active ? ds->recordCount() : 0;
    const int row = active ? ds->recNo() : -1;
    // With 3 rows, row 0 allows only forward moves, row 1 both and row 2 only back. A closed or
    // absent dataset counts 0 rows, which turns both off.
    const bool back = rows > 0 && row > 0;
    const bool forward = rows > 0 && row < rows - 1;
    buttons_[First]->setEnabled(back);
    buttons_[Prior]->setEnabled(back);
    buttons_[Next]->setEnabled(forward);
    buttons_[Last]->setEnabled(forward);
    buttons_[Insert]->setEnabled(active);
    buttons_[Delete]->setEnabled(active && rows > 0);
    buttons_[Edit]->setEnabled(active && rows > 0 && !editing);
    buttons_[Post]->setEnabled(editing);
    buttons_[Cancel]->setEnabled(editing);
    buttons_[Refresh]->setEnabled(active && !editing);
}
