#pragma once
#include <QDialog>
#include <QPlainTextEdit>
#include <memory>

namespace Ui {
class TFrmSacaAvisos;
}

// A read-only notice: a long text (a statement that failed, a list of warnings).
// A double click on the text copies all of it, for a report to the maintainer.
class TFrmSacaAvisos : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmSacaAvisos(QWidget* parent = nullptr);
    ~TFrmSacaAvisos() override;
    void setText(const QString& text);
    QString text() const;
    QPlainTextEdit* Memo1;

    // Selects the whole text and puts it on the clipboard.
    void Memo1DblClick();
    // "Aceptar".
    void BitBtn1Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmSacaAvisos> ui;
};
