#pragma once
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <memory>

namespace Ui {
class TFrmCargando;
}

// The splash shown while the program connects and loads.
class TFrmCargando : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmCargando(QWidget* parent = nullptr);
    ~TFrmCargando() override;

    // Shows a step and lets the window repaint.
    void step(const QString& text);
    void advance(int by);
    void setProgress(int value);

    QLabel* Label1;
    QProgressBar* JvXPProgressBar1;

  private:
    std::unique_ptr<Ui::TFrmCargando> ui;
};

extern TFrmCargando* FrmCargando;
