#pragma once
#include <QDialog>
#include <QList>
#include <memory>

namespace Ui {
class Tfrmselvariacion;
}
class Dataset;
class QGroupBox;
class QGridLayout;
class TFrmVentas;
class TouchButton;

// "Options": the variations of one article (colour, size, lot, expiry) as panels,
// three to a row, in the order chosen; a touch on one is the variation sold. It
// has no close button: a variation must be chosen.
class Tfrmselvariacion : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmselvariacion(QWidget* parent = nullptr);
    ~Tfrmselvariacion() override;

    // Who asked; a choice is handed back only to "ventas", the sales screen in `ventas`.
    QString llamador;
    TFrmVentas* ventas = nullptr;
    // The article's variations (id, id_color, id_talla, color, talla, desc_variacion,
    // caducidad, lote, id_complementog).
    Dataset* variaciones;

    // Reads the article's variations and lays out their panels.
    void load(const QString& article);
    // The variation of the panel touched (a row of variaciones).
    void gridtallasClick(int row);
    // The order group changed: the panels again in that order.
    void radioordenClick();
    // "-" and each of colour, size, lot and expiry the row has.
    static QString variacionesCalcFields(const Dataset& row);
    void FormClose();

    // The panels in the order shown.
    QList<TouchButton*> paneles() const { return panels_; }
    QGroupBox* radioorden;

    // The sales screen's hook: the picker, modal, for the article.
    static void choose(TFrmVentas& screen, const QString& article);

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildPanels();
    std::unique_ptr<Ui::Tfrmselvariacion> ui;
    QGridLayout* grid_;
    QList<TouchButton*> panels_;
};

extern Tfrmselvariacion* frmselvariacion;
