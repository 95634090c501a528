#include "widgets/busypanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

namespace {
const char* const panelName = "busypanel";
}

BusyPanel::BusyPanel(QWidget* window, const QString& text) : panel_(new QLabel(text, window)) {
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

BusyPanel::~BusyPanel() {
    delete panel_;
}

QString BusyPanel::shownOn(const QWidget* window) {
    const auto* panel = window ? window->findChild<QLabel*>(panelName, Qt::FindDirectChildrenOnly) : nullptr;
    return panel && !panel->isHidden() ? panel->text() : QString();
}
