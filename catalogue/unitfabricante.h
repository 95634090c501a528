#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tfrmfabricante;
}
class DbNavigator;
class QLabel;
class QLineEdit;
class QTableView;
class TouchButton;

// "Fabricantes": the manufacturers articles refer to (ModHotel.fabricante, by name),
// with their picture. Keys and the web-shop slug are the data module's. Closing frees it.
class Tfrmfabricante : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmfabricante(QWidget* parent = nullptr);
    ~Tfrmfabricante() override;

    void FormCreate();
    // A click on the picture: while the manufacturer is edited or new, a picture file is chosen.
    void DBImage1Click();
    // Puts the picture file into the manufacturer being edited (stored when it is saved);
    // false when the file is no picture or the row is not being edited.
    bool loadPicture(const QString& file);
    void showPicture();

    QLineEdit* DBEdit1; // id
    QLineEdit* DBEdit2; // nombre
    QLabel* DBImage1;
    QTableView* DBGrid1;
    DbNavigator* JvDBNavigator1;
    TouchButton *BtnExcel, *BtnCsv, *BtnIdioma;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<Ui::Tfrmfabricante> ui;
};

extern Tfrmfabricante* frmfabricante;
