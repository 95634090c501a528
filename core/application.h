#pragma once
#include <QApplication>

// The application object: every error that escapes an event handler (a click, a
// timer, a dataset rule) comes here and goes to the global failure handler, and
// the program carries on with the next event.
class VekApplication : public QApplication {
    Q_OBJECT
  public:
    VekApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Applies the touch look shared by every window.
    static void applyStyle();
};
