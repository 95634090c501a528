#pragma once
#include <QDialog>
#include <QList>
#include <memory>

namespace Ui {
class TFrmCombinar;
}
class QLabel;
class TBoton;
class TFrmVentas;

// "Combinar Con ...": the articles an article combines with, one button each. For
// an article of kind "1" a button is the pack article sold instead of it; kind "2"
// adds the component free, kind "3" at its own price. "insertando" works on the sale
// as it grows; "actualizando" puts each component right under the sale line it was
// opened from.
class TFrmCombinar : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmCombinar(TFrmVentas& screen, QWidget* parent = nullptr);
    ~TFrmCombinar() override;

    QString articulo;
    QString modo = "insertando";

    void FormCreate();
    // Reads the article, builds its buttons and remembers the parent's quantity and,
    // when updating, the current line.
    void FormShow();
    // Reads the article's kinds again.
    void FormActivate();
    // Brings the chooser back to the front when it lost the focus to the sales screen.
    void FormDeactivate();
    void FormClose();
    void CreaBotones();
    // A button touched: its choice, then the button goes when each component is chosen once.
    void botonClick(TBoton* button);
    void BitBtnTipoClick(const QString& choice);
    // "Terminado / Salir".
    void AdvGlowButton1Click();

    QList<TBoton*> botones() const { return buttons_; }
    QLabel* LabelProducto;
    QLabel* Labelid;
    QWidget* Panel1;
    QString tipoCombinado() const { return tipo_; }
    QString opcionCombinado() const { return opcion_; }

    // The sales screen's hooks: before adding (modal, packs), after adding (beside the
    // screen) and from a sale line (modal, updating).
    static void choose(TFrmVentas& screen, const QString& article);
    static void open(TFrmVentas& screen, const QString& article);
    static void edit(TFrmVentas& screen, const QString& article);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void readArticle();
    // Adds the component as a line of its own (or into the line it merges with); free
    // components get price 0 on that line. False when the sale refused it.
    bool addComponent(const QString& choice, bool free);
    TFrmVentas& screen_;
    std::unique_ptr<Ui::TFrmCombinar> ui;
    QList<TBoton*> buttons_;
    QString tipo_, opcion_;
    double cantidad_ = 1;
    int idLinea_ = 0;
};

extern TFrmCombinar* FrmCombinar;
