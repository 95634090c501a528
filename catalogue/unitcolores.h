#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TFrmColores;
}
class DbNavigator;
class QLineEdit;
class QTableView;
class TouchButton;

// "Colores": the colours articles and variations refer to (ModHotel.Colores, by name).
// Keys and what a deletion leaves behind are the data module's. Closing frees it.
class TFrmColores : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmColores(QWidget* parent = nullptr);
    ~TFrmColores() override;

    void FormCreate();

    QLineEdit* DBEdit1; // id_color
    QLineEdit* DBEdit2; // nombre
    QTableView* DBGrid1;
    DbNavigator* JvDBNavigator1;
    TouchButton* BtnIdioma;

  private:
    std::unique_ptr<Ui::TFrmColores> ui;
};

extern TFrmColores* FrmColores;
