#pragma once
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

// A panel over the whole window with a sentence, while a long step runs on the
// window's own thread: it is painted before the step starts, keeps the window's
// buttons out of reach, and goes away however the step ends.
class BusyPanel {
  public:
    BusyPanel(QWidget* window, const QString& text);
    ~BusyPanel();
    BusyPanel(const BusyPanel&) = delete;
    BusyPanel& operator=(const BusyPanel&) = delete;

    // How far the step is, as a bar under the sentence, painted at once.
    void setProgress(int done, int total);

    // The sentence of the panel shown on the window now; empty when none is.
    static QString shownOn(const QWidget* window);
    // Its progress as "done/total"; empty when it shows none.
    static QString progressOn(const QWidget* window);
    // Whether a long step runs now: its painting lets timers run in the middle of it
    // (maybe inside its open transaction), so a timer that writes waits for its next round.
    static bool stepRunning();

  private:
    QLabel* panel_;
    QProgressBar* bar_ = nullptr;
};
