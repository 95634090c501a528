#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <memory>

namespace Ui {
class TFrmTeclado;
}
class TouchButton;

// True once the employee login (mode "U") has a valid code or was cancelled; the
// login keypad cannot be closed before.
extern bool loginvalido;

// The one modal touch keypad. The caller sets modoteclado before creating it; the
// mode decides the caption, what is checked and where the accepted value goes.
// The keypad writes its result into the caller's data and closes itself.
class TFrmTeclado : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTeclado(QWidget* parent = nullptr);
    ~TFrmTeclado() override;

    void FormCreate();
    void FormShow();
    // A digit (Tag 0-9) or the decimal separator (Tag 10).
    void SpeedButtonClick(int tag);
    void SpeedButtonEntrarClick(); // ACEPTAR
    void SpeedButtonBorrarClick(); // CANCELAR
    // A key of the on-screen letter keyboard: its character, or backspace.
    void touchkeyboardKey(const QString& key);

    QChar modo() const { return modo_; }
    // Esc and the close box: refused while the login has no valid code.
    void reject() override;

    QString llamador;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLabel* Label2;
    QLabel* Label3;
    QCheckBox* checkimpuesto;
    TouchButton* SpeedButtonEntrar;
    TouchButton* SpeedButtonBorrar;
    QWidget* touchkeyboard;
    QWidget* Panelmodopago;
    QLabel* LabelModoPago;

    static constexpr const char* Backspace = "\u2190";

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildTouchKeyboard();
    bool mayClose() const;
    // Employee login: the code must be an employee's.
    void acceptLogin();

    std::unique_ptr<Ui::TFrmTeclado> ui;
    QChar modo_;
};

extern TFrmTeclado* FrmTeclado;
