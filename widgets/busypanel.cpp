/*
 * Covers a window with a sentence and an optional progress bar while the window's own thread is
 * busy. The constructor and setProgress repaint directly and then process events without user
 * input, so the panel shows although control has not returned to the main loop. The static readers
 * find the panel again by object name among the window's direct children, and a shared count of
 * living panels answers stepRunning.
 */
#include "widgets/busypanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>

namespace {
const char* const panelName = "busypanel";
const char* const barName = "busyprogress";
// A count and not a flag: when an inner panel of two goes away, 1 remains and a step still counts
// as running.
int running = 0;
} // namespace

BusyPanel::BusyPanel(QWidget* window, const QString& text) : panel_(new QLabel(text, window)) {
    ++running;
    panel_->setObjectName(panelName);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setWordWrap(true);
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setAutoFillBackground(true);
    QFont font = panel_->font();
    font.setPointSize(font.pointSize() * 2);
    font.setBold(true);
    panel_->setFont(font);
    panel_->setGeometry(window->rect());
    panel_->raise();
    panel_->show();
    panel_->repaint();
    // Painted now; what the user touches meanwhile waits until the step is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BusyPanel::setProgress(int done, int total) {
    if (!bar_) {
        bar_ = new QProgressBar(panel_);
        bar_->setObjectName(barName);
        const QRect r = panel_->rect();
        // Centred, three quarters down: a panel of 800 by 640 gives x 200, y 480, width 400 and
        // height 40.
        bar_->setGeometry(r.width() / 4, r.height() * 3 / 4, r.width() / 2, std::max(24, r.height() / 16));
        bar_->show();
    }
    // A total of 0 becomes 1, because Qt shows a range of 0 to 0 as a busy indicator without a
    // value.
    bar_->setRange(0, std::max(1, total));
    bar_->setValue(std::clamp(done, 0, std::max(1, total)));
    panel_->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyPanel::~BusyPanel() {
    --running;
    delete panel_;
}

bool BusyPanel::stepRunning() {
    return running > 0;
}

QString BusyPanel::shownOn(const QWidget* window) {
    const auto* panel = window ? window->findChild<QLabel*>(panelName, Qt::FindDirectChildrenOnly) : nullptr;
    return panel && !panel->isHidden() ? panel->text() : QString();
}

QString BusyPanel::progressOn(const QWidget* window) {
    const auto* panel = window ? window->findChild<QLabel*>(panelName, Qt::FindDirectChildrenOnly) : nullptr;
    const auto* bar = panel ? panel->findChild<QProgressBar*>(barName) : nullptr;
    return bar ? QString("%1/%2").arg(bar->value()).arg(bar->maximum()) : QString();
}
