/*
 * Shows a label and a progress bar that move while other work keeps the thread busy. Each change
 * runs processEvents, since the repaint would otherwise wait for the event loop; other pending
 * events are handled there as well.
 */
#include "widgets/unitcargando.h"

#include "ui_unitcargando.h"

#include <QApplication>

TFrmCargando* FrmCargando = nullptr;

TFrmCargando::TFrmCargando(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TFrmCargando>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    Label1 = ui->Label1;
    JvXPProgressBar1 = ui->JvXPProgressBar1;
    QFont big = ui->LabelTitulo->font();
    big.setPointSize(28);
    big.setBold(true);
    ui->LabelTitulo->setFont(big);
}

TFrmCargando::~TFrmCargando() {
    if (FrmCargando == this) FrmCargando = nullptr;
}

void TFrmCargando::step(const QString& text) {
    Label1->setText(text);
    QApplication::processEvents();
}

void TFrmCargando::advance(int by) {
    // QProgressBar ignores a value beyond its maximum, so the sum is capped: with a maximum of
    // 100, 95 + 10 gives 100.
    JvXPProgressBar1->setValue(std::min(JvXPProgressBar1->maximum(), JvXPProgressBar1->value() + by));
    QApplication::processEvents();
}

void TFrmCargando::setProgress(int value) {
    JvXPProgressBar1->setValue(value);
    QApplication::processEvents();
}
