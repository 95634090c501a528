#pragma once
#include <QDialog>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmTipoDoc;
}
class DbNavigator;
class TouchButton;

// "Tipos de Documento": the identity-document types (ModHotel.tipo_doc), edited in
// the grid itself. Keys and the delete question are the data module's.
class TFrmTipoDoc : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTipoDoc(QWidget* parent = nullptr);
    ~TFrmTipoDoc() override;

    void FormCreate();

    QTableView* DBGrid1;
    DbNavigator* JvDBNavigator1;
    TouchButton* BtnIdioma;

  private:
    std::unique_ptr<Ui::TFrmTipoDoc> ui;
};

extern TFrmTipoDoc* FrmTipoDoc;
