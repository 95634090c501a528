#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmNotasCocina;
}
class DbNavigator;
class TouchButton;

// "Opciones de Cocina": the list of kitchen notes (ModHotel.notacocina) the waiters
// put on sale lines.
class TFrmNotasCocina : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmNotasCocina(QWidget* parent = nullptr);
    ~TFrmNotasCocina() override;

    void FormCreate();
    void DBGrid1DblClick();
    // Unsaved changes are asked about; false keeps the window open.
    bool FormCloseQuery();

    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QLineEdit* DBEdit1; // id_nota, read only
    QLineEdit* DBEdit2; // nota
    DbNavigator* DBNavigator1;
    TouchButton* idioma;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    std::unique_ptr<Ui::TFrmNotasCocina> ui;
};

extern TFrmNotasCocina* FrmNotasCocina;
