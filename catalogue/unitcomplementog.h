#pragma once
#include "catalogue/articlelist.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class TFrmComplementoG;
}
class Dataset;
class DbNavigator;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSerialPort;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTreeWidget;
class TouchButton;

// "Productos": finds articles with a many-filter search over a list read a page at
// a time, edits one article (the shared ModHotel.complementog, narrowed to it) with
// its sub-pages, creates and copies articles, and changes prices and flags of every
// article found at once.
class TFrmComplementoG : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmComplementoG(QWidget* parent = nullptr);
    ~TFrmComplementoG() override;

    // Windows of other areas this one opens; unset, their button says the window is not available yet.
    struct Windows {
        std::function<void(QWidget*parent)> families, packs, combinations, importCsv, labels;
        std::function<void(const QString& serie, const QString& ticket)> showTicket;
        std::function<void(const QString& serie, const QString& invoice)> showInvoice;
        std::function<void(const QString& note, const QDate& date)> showGoodsReceived;
    };
    static Windows windows;

    void FormCreate();
    void FormClose();

    // The search, run by every filter change; errors go to the main window's alert.
    void CalculaLimite();
    ArticleFilters filters() const;
    // A click on the title of one of the twelve value columns (0-based view column).
    void JvDBGrid1TitleClick(int column);
    // "Editar" (column 12) or "Eliminar" (column 13) of a result row.
    void JvDBGrid1CellClick(int row, int column);
    // Family finder: text changed, and Up/Down/Escape/Enter in the field.
    void edittipoChange();
    void edittipoKey(int key);
    void EditCodBarrasEnter();

    // Navigator, after its action on the shared article dataset.
    void JvDBNavigator1Click(int button);
    void contenedorChange();
    void cmbanteriorClick();
    void cmbsiguienteClick();
    // "Auto": the family's id followed by the article's.
    void BitBtnGeneraCodClick();
    // "Copiar Producto": a copy of the article with what hangs on it, in one write.
    void AdvGlowButton6Click();
    void timerscanerTimer();

    // Margin tool.
    void BtnMargenClick();
    void BtnMargenAceptarClick();
    // The gross price in cents raised to end in 0 or in the rounding digits r.
    static qint64 roundUpCents(qint64 grossCents, int r);

    // Actions on every article of the search result: each asks first, runs as one
    // write and tells how many articles changed. False when nothing changed.
    bool aplicarImporte();
    bool aplicarPorcentaje();
    bool marcarCocina(bool visible);
    bool aplicarImpresora(bool copy);
    bool aplicarFifo();
    bool eliminarLotesSinStock();

    // Sub-pages.
    void loadProducto();
    void tarifaEditar(int row);
    void tarifaAceptar();
    void tarifaCancelar();
    void tarifaActivoClick(int row);
    void buildTree();
    void BtnAddCategoriaClick();
    void categoriaEliminar(int row);
    void proveedorAsignar(int row);
    void proveedorEliminar(int row);
    void impresoraSeleccionar(bool copy);
    void impresoraEliminar(bool copy);
    void notaAsignar(int row);
    void notaEliminar(int row);
    void tiendasClick();
    void loadVentas();
    void ticketMostrar(int row);
    void facturaMostrar(int row);
    void albaranClick(int row);

    // Controls a test or another window reads.
    QTabWidget* contenedor;
    QTabWidget* contenedor2;
    QTableView* JvDBGrid1;
    QTableView* Gridbusqueda;
    QLabel* LabelResultado;
    QLineEdit *EditCodigo, *EditNombre, *editprecio, *editpvp, *EditIva, *EditCodBarras, *EditIdInterno,
        *editdescripcion, *edittipo;
    QComboBox *combofabricante, *combocolor, *combotalla;
    QGroupBox *radioventas, *radiostock, *Radioopencart, *radiococina;
    DbNavigator* JvDBNavigator1;
    QLineEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7, *DBEdit8;
    QComboBox* DBLookupComboBox3;
    QLabel *DBTextPvp, *DBTextMargen, *DBTextBeneficio;
    QWidget* panelacciones;
    QGroupBox* panelmargen;
    QDoubleSpinBox* spinmargen;
    QSpinBox* spinredondeo;
    TouchButton *cmbanterior, *cmbsiguiente;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboImpresoras, *comboimpresoras2;
    QDoubleSpinBox *JvSpinEdit1, *JvSpinEdit2, *spinpreciotarifa;
    QGroupBox *JvRadioGroup1, *radiofifo;
    QTableView *JvDBGrid10, *JvDBGrid6, *JvDBGrid9, *JvDBGrid8, *JvDBGrid13, *JvDBGrid14;
    QWidget* panelpreciotarifa;
    QCheckBox* checkpvp;
    QTreeWidget* arbol;
    QPlainTextEdit* DBMemoHtml;
    QTextBrowser* htmlpreview;
    QListWidget* checktiendas;
    QDateEdit *FechaDesde, *FechaHasta;
    QTableView *gridtotales, *gridtickets, *gridfacturas, *gridalbaranes;

    ArticleListModel* resultados;
    // The window's own queries of the sub-pages.
    Dataset *qbuscacat, *qtarifas, *qpnotacocina, *tipo_comg_comg, *qproveedores, *qdisponibles, *qnotas,
        *qtotalventas, *qtickets, *qfacturas, *qalbaranes;
    int sortColumn = 1;
    bool sortAscending = true;
    bool verPrecioCompra = false;
    bool cambiaStock = false;
    QTimer* timerscaner;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Dataset& article() const;
    bool locateArticle(const QString& key);
    void bindFields();
    void showArticle();
    void setEditing(bool editing);
    int choice(QGroupBox* group) const;
    QString barcodeFilter_;
    QLineEdit* typingIn_ = nullptr; // the field whose typing is being stored
    // The keys of every article found, once the user agreed to change them all; empty otherwise.
    QStringList keysAsked(const QString& what);
    static void showGrid(QTableView* grid, Dataset* d, const QStringList& fields,
                         const QStringList& captions);
    // One change for every article found: asked, written together, counted.
    bool bulkChange(const QString& what, const std::function<bool(Dataset& article)>& change,
                    bool refreshList);
    void search(bool sortOnly);
    bool inserting_ = false;
    bool loading_ = false;
    std::unique_ptr<Ui::TFrmComplementoG> ui;
    std::unique_ptr<QSerialPort> scanner_;
};

extern TFrmComplementoG* FrmComplementoG;
