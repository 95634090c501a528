#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TFrmTallas;
}
class DbNavigator;
class QLineEdit;
class QTableView;
class TouchButton;

// "Tallas": the sizes articles and variations refer to (ModHotel.Tallas, by name).
// Keys and what a deletion leaves behind are the data module's. Closing frees it.
class TFrmTallas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTallas(QWidget* parent = nullptr);
    ~TFrmTallas() override;

    void FormCreate();

    QLineEdit* DBEdit1; // id_talla
    QLineEdit* DBEdit2; // nombre
    QTableView* DBGrid1;
    DbNavigator* JvDBNavigator1;
    TouchButton* BtnIdioma;

  private:
    std::unique_ptr<Ui::TFrmTallas> ui;
};

extern TFrmTallas* FrmTallas;
