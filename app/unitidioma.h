#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

namespace Ui {
class TFrmIdioma;
}
class TouchButton;

// First start: the workstation's language and the company's currency text, its
// position and the name of the tax.
class TFrmIdioma : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmIdioma(QWidget* parent = nullptr);
    ~TFrmIdioma() override;

    void FormCreate();
    void BitBtn2Click(); // "Guardar / Save"

    QRadioButton* RadioEspanol;
    QRadioButton* RadioEnglish;
    QLineEdit* DBEdit1;         // empresa.moneda
    QRadioButton* RadioAntes;   // empresa.posmoneda 0
    QRadioButton* RadioDespues; // empresa.posmoneda 1
    QLineEdit* DBEdit2;         // empresa.nomavgiva
    TouchButton* BitBtn2;

  private:
    std::unique_ptr<Ui::TFrmIdioma> ui;
};

extern TFrmIdioma* FrmIdioma;
