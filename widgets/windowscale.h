#pragma once
#include <QSize>

class QWidget;

// Proportional scaling of windows laid out for a 1024 x 768 screen. Each control
// remembers its design geometry and font the first time it is scaled and is always
// scaled from those, so repeated resizing never drifts and no font grows twice.
namespace windowscale {

constexpr int DesignWidth = 1024;
constexpr int DesignHeight = 768;

// value * num / den formed in integers, rounded to the nearest, halves to even.
int scaled(int value, int num, int den);

// The window's size at design time (its size when it was first scaled).
QSize designSize(QWidget* window);

// Sets the window to its design size times reference / 1024 x 768.
void resizeWindow(QWidget* window, QSize reference);

// Scales the window's font and every control on it by size / 1024 x 768. A control
// that fails is reported by name through failed() and the others go on.
void scaleControls(QWidget* window, QSize size, void (*failed)(QWidget* control) = nullptr);

// Centres a window that changed its size while shown over its parent window (else the
// screen) and keeps it whole on the screen, so no key or button ends up beyond its edge.
void keepOnScreen(QWidget* window);

} // namespace windowscale
