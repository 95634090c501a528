#pragma once
#include <QDialog>
#include <QPlainTextEdit>
#include <memory>

namespace Ui {
class TFrmSacaAvisos;
}

// A read-only notice: a long text (a statement that failed, a list of warnings).
class TFrmSacaAvisos : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmSacaAvisos(QWidget* parent = nullptr);
    ~TFrmSacaAvisos() override;
    void setText(const QString& text);
    QString text() const;
    QPlainTextEdit* Memo1;

  private:
    std::unique_ptr<Ui::TFrmSacaAvisos> ui;
};
