#pragma once
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmAlmacenes;
}
class DbNavigator;
class TouchButton;

// "Maestro de Almacenes": the warehouses (ModHotel.Almacen), the link of this
// workstation to one of them (the setting NombreAlmacen, by name) and the stock
// rows every new warehouse starts with.
class TFrmAlmacenes : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmAlmacenes(QWidget* parent = nullptr);
    ~TFrmAlmacenes() override;

    void FormCreate();
    void JvDBGrid1DblClick();
    // After a save, a warehouse without stock rows gets them.
    void JvDBNavigator1Click(int button);
    // Gives the warehouse one stock row, quantity 0, for every article and
    // variation the shop stocks anywhere and every article of the catalogue, in
    // one statement of one transaction. The busy panel shows meanwhile and goes
    // away whatever happens; a refusal reaches the caller and leaves no row.
    void CreoProductosAlmacen(const QString& idAlmacen);
    // "Vincular este Equipo a este Almacén".
    void AdvGlowButton2Click();

    QTabWidget* AdvOfficePager1;
    QTableView* JvDBGrid1;
    QLineEdit* DBEdit1; // id_almacen
    QLineEdit* DBEdit2; // nom_almacen
    QLineEdit* DBEdit3; // observaciones
    DbNavigator* JvDBNavigator1;
    QLabel* Label17; // the workstation's warehouse, hidden
    TouchButton* AdvGlowButton2;
    TouchButton* BtnIdioma;
    QFrame* panelloading;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmAlmacenes> ui;
};

extern TFrmAlmacenes* FrmAlmacenes;
