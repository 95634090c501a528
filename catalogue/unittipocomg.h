#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TFrmTipoComG;
}
class DbNavigator;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TouchButton;

// "Categorias": the sales catalogue's families (ModHotel.tipo_comg) as a tree of
// parents and children, with their colour, picture, terminal visibility, order and
// web-shop data and links. Keys, required values, the web-shop queue and what a
// deletion does are the data module's. Closing frees it.
class TFrmTipoComG : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTipoComG(QWidget* parent = nullptr);
    ~TFrmTipoComG() override;

    void FormCreate();
    // The tree of the catalogue's families; a family whose parent is not in the
    // catalogue (retired, or gone) hangs at the top, so it can still be reached.
    void buildTree();
    // The family of the tree's selected node becomes the current one (while browsing).
    void arbolClick();
    // The node of the current family is selected.
    void selectCurrent();
    // After the navigator's action.
    void JvDBNavigator1Click(int button);
    // The parent list: every catalogue family, or, while a family is edited, those
    // that are neither that family nor one of its descendants.
    void fillParents(const QString& editedFamily = {});
    // "Desvincular": the edited family becomes a top family.
    void BtnDesvincularClick();
    // "Cambiar Color": a colour dialog, then setColour.
    void BtnColorClick();
    void setColour(const QColor& colour);
    void showColour();
    // A click on the picture: a picture file, then loadPicture.
    void DBImage1Click();
    // The file's picture, at most 300 pixels wide, into the family (stored when it is saved).
    bool loadPicture(const QString& file);
    void BtnBorrarImagenClick();
    void showPicture();
    // The shop list's ticks follow the current family; a tick click stores the links.
    void fillShops();
    void showShops();
    void checktiendasClick();
    // "Asignar a producto": the article being edited gets this family, and the window closes.
    void cmbasignaproductoClick();
    // The family ids under the family, at every depth (over all families).
    static QStringList descendants(const QString& family);

    QTreeWidget* arbol;
    QLineEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6;
    QComboBox* DBLookupComboBox1;
    QLabel *Shape1, *DBImage1;
    QCheckBox *DBCheckBox1, *DBCheckBox2, *DBCheckBox3;
    QPlainTextEdit* DBMemo1;
    QListWidget* checktiendas;
    TouchButton *BtnDesvincular, *BtnColor, *BtnBorrarImagen, *cmbasignaproducto, *BtnIdioma;
    DbNavigator* JvDBNavigator1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showRow();
    bool loading_ = false;
    std::unique_ptr<Ui::TFrmTipoComG> ui;
};

extern TFrmTipoComG* FrmTipoComG;
