#pragma once
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

namespace Ui {
class TFrmError;
}

// Where an error that no window handled comes to rest: the window's name and the message.
class TFrmError : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmError(QWidget* parent = nullptr);
    ~TFrmError() override;

    void AdvGlowButton1Click();
    QString text() const;

    QPlainTextEdit* Memoerror;
    QPushButton* AdvGlowButton1;

  private:
    std::unique_ptr<Ui::TFrmError> ui;
};

extern TFrmError* FrmError;
