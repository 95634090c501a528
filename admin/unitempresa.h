#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <memory>

namespace Ui {
class TFrmEmpresa;
}
class Dataset;
class DbNavigator;
class TouchButton;

// "Datos de Empresa": the company row of the common database (ModZelta.empresa)
// with the logo printed on tickets and invoices.
class TFrmEmpresa : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmEmpresa(QWidget* parent = nullptr);
    ~TFrmEmpresa() override;

    void FormCreate();
    // Chooses a picture and stores it as the logo.
    void JvDBImage1DblClick();
    // Same, with the file already chosen: a file that is no picture leaves the
    // old logo and the row is posted all the same.
    void loadLogo(const QString& file);
    // "Borrar Logo".
    void AdvGlowButton1Click();
    void BtnIdiomaClick();

    // The edit fields by column.
    QLineEdit* field(const QString& column) const;

    QTabWidget* PageControl1;
    QPlainTextEdit* DBMemo1; // observaciones
    QLabel* JvDBImage1;      // logo
    DbNavigator* JvDBNavigator1;
    TouchButton* AdvGlowButton1;
    TouchButton* BtnIdioma;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showRow();
    void startEdit();
    void post();
    Dataset* empresa() const;
    QList<QPair<QString, QLineEdit*>> fields_;
    bool showing_ = false;
    std::unique_ptr<Ui::TFrmEmpresa> ui;
};

extern TFrmEmpresa* FrmEmpresa;
