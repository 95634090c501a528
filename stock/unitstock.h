#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <memory>

namespace Ui {
class TFrmStock;
}
class Dataset;
class TouchButton;

// "Registro de Stock": stock over every warehouse in four lists under one set of
// filters: quantities with their value, articles at or below their minimum, lots
// with their expiry and stock per size and colour. It only reads; each list is one
// statement, whatever the size of the catalogue.
class TFrmStock : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmStock(QWidget* parent = nullptr);
    ~TFrmStock() override;

    void FormCreate();
    // Runs the four lists again under the filters.
    void Buscar();
    // "Valorar": the stock of every listed row at purchase and sale price, with and without tax.
    void BtnValorarClick();
    // The family pick list of "Categoría:".
    void EditCategoriaChange();
    void ElegirCategoria();
    void FormClose();

    // The values of "Valorar", as numbers.
    double valorCompra = 0, valorVenta = 0, valorCompraIva = 0, valorVentaIva = 0;

    QTabWidget* PageControl1;
    QComboBox* ComboAlmacen;
    QLineEdit* EditIdProducto;
    QLineEdit* EditCodBarras;
    QLineEdit* EditProducto;
    QComboBox* ComboProveedor;
    QLineEdit* EditCategoria;
    QTableView* GridCategorias;
    QLineEdit* EditIdAdicional;
    QTableView* GridExistencias;
    QTableView* GridMinimo;
    QTableView* GridCaducidad;
    QTableView* GridTallas;
    QRadioButton* RadioMayorIgual;
    QRadioButton* RadioMayor;
    QRadioButton* RadioTodos;
    QRadioButton* RadioCaducados;
    QRadioButton* RadioNoCaducados;
    QLabel* LabelCompra;
    QLabel* LabelVenta;
    QLabel* LabelCompraIva;
    QLabel* LabelVentaIva;
    TouchButton* BtnValorar;

    Dataset* QExistencias;
    Dataset* QMinimo;
    Dataset* QCaducidad;
    Dataset* QTallas;
    Dataset* QCategorias;

    // A double click on a lot opens the article window on that article (the catalogue's).
    struct Windows {
        std::function<void(QWidget* parent, const QString& article)> showArticle;
    };
    static Windows windows;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString conditions(QVariantList& params) const;
    QString money(double value) const;
    std::unique_ptr<Ui::TFrmStock> ui;
    QString familia_; // the family chosen in the pick list
};

extern TFrmStock* FrmStock;
