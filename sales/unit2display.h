#pragma once
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class Tfrm2display;
}
class QLabel;
class QTableView;
class QTimer;
class TFrmVentas;

// The second customer screen: a window that stays on top of the others and shows
// the customer the sale being built on the sales screen, its lines, the current
// line's article picture, the company and the total. It opens with the sales
// screen when check2display is "S", closes with it, and keeps its place and size
// in the settings 2displayleft, 2displaytop, 2displaywidth and 2displayheight.
class Tfrm2display : public QWidget {
    Q_OBJECT
  public:
    explicit Tfrm2display(TFrmVentas* ventas);
    ~Tfrm2display() override;

    void FormCreate();
    // Stores the window's place and size; true: it may close.
    bool FormCloseQuery();
    void FormClose();
    // Every second: the total of the sales screen.
    void Timer1Timer();
    // The sales screen's current line changed: its article's picture.
    void dsventadircomgDataChange();

    // Opens the window for the sales screen (the one there is, shown again).
    static Tfrm2display* abrir(TFrmVentas* ventas);
    // Closes and frees it, when it is open.
    static void cerrar();

    QLabel* DBText1;     // company name
    QLabel* Image2;      // company logo
    QLabel* Image1;      // the current line's article
    QTableView* DBGrid1; // the sale's lines
    QLabel* LabelTotal;
    QLabel* LabelMoneda;
    QTimer* Timer1;
    // The article whose picture is shown.
    QString articulo() const { return article_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::Tfrm2display> ui;
    TFrmVentas* ventas_;
    QString article_;
    bool stored_ = false;
};

extern Tfrm2display* frm2display;
