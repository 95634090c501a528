#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <memory>

namespace Ui {
class Topencart_log;
}
class Dataset;
class TouchButton;

// "Opencart Log": the last answers of the online shops and the articles still
// waiting to be pushed, read again every 5 seconds while the box is ticked.
class Topencart_log : public QDialog {
    Q_OBJECT
  public:
    explicit Topencart_log(QWidget* parent = nullptr);
    ~Topencart_log() override;

    void FormShow();
    void AdvGlowButton1Click(); // "Refrescar"
    void Timer1Timer();

    TouchButton* AdvGlowButton1;
    QCheckBox* CheckBox1;
    QTabWidget* AdvOfficePager1;
    QTableView* JvDBGrid1;
    QPlainTextEdit* DBMemo1; // the whole answer of the selected row, as plain text
    QTableView* JvDBGrid2;
    TouchButton* BtnIdioma;
    QTimer* Timer1;
    Dataset* log;
    Dataset* pendientes;

  private:
    void showAnswer();
    std::unique_ptr<Ui::Topencart_log> ui;
};

extern Topencart_log* opencart_log;
