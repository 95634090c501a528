#pragma once
#include "catalogue/articlelist.h"

#include <QDialog>
#include <QImage>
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
    // The price changes on every article found need the employees window's guard.
    static bool mayChangePrices();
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

    // "Colores y Tallas": size-and-colour variations of the article.
    void loadVariaciones();
    void AnadirTallaClick();
    // "Imprimir Etiqueta" (3), "Editar" (4) or "Eliminar" (5) of a variation row.
    void JvDBGrid11CellClick(int row, int column);
    // "Aceptar" of the variation panel: false when the row stays in edit (size or colour missing, refused).
    bool AceptarTallaClick();
    void CancelarTallaClick();
    // "Lotes y Fechas": lots with an expiry date.
    void AnadirLoteClick();
    void JvDBGrid12CellClick(int row, int column);
    bool AceptarLoteClick();
    void CancelarLoteClick();
    // The article's fifo from "Restar stock al introducir el producto en una venta".
    void radiofifoartClick();
    // "Existencias": the "Guardar" column of a stock row; false when nothing could be saved.
    bool JvDBGrid2Guardar(int row);

    // Labels (unitcomplementog_etiquetas.cpp).
    void GenerarEtiquetasClick();
    // "Imprimir Etiquetas": the list of this workstation through the report "CodBarras".
    void AdvGlowButton4Click();
    void ReiniciarEtiquetasClick();
    // "Etiqueta" of the article page.
    void EtiquetaClick();
    // Single labels: the article (variation and lot -1), a variation row or a lot row.
    void etiquetasDe(int variationRow, int lotRow);
    // Pictures of the article.
    void CargarImagenClick();
    bool cargarImagen(const QString& file);
    void EliminarImagenClick();
    void ExportarImagenClick();
    bool exportarImagen(const QString& file);
    void MarcaAguaClick();
    void loadImagenes();
    void AnadirImagenClick();
    bool anadirImagen(const QString& file);
    void eliminarImagenExtra(int row);
    // The article's picture shown, from the picture row.
    void showPicture();
    // A file name made of the article's name that the file system takes as one plain name.
    static QString safeFileName(const QString& name);
    // The picture at most 300 x 300 in its proportions.
    static QSize fitted(QSize size);
    // The watermark blended into a copy of the picture, its bottom-right corner 10 pixels inside.
    static QImage watermarked(const QImage& picture, const QImage& mark);
    // The file the watermark is read from (".\watermark.bmp" beside the program).
    static QString watermarkFile();

    // Controls a test or another window reads.
    QTableView *JvDBGrid11, *JvDBGrid12, *JvDBGrid2, *gridimagenes;
    QGroupBox *paneltalla, *panellote, *radiofifoart;
    QComboBox *combotallacolor, *combotallatalla;
    QLineEdit *edittallacodbarras, *editlote, *editlotecodbarras;
    QDateEdit* fechalote;
    QCheckBox *checkautocod, *checkstocketiquetas;
    QSpinBox* spinetiquetas;
    TouchButton *BtnContadorEtiquetas, *BtnMarcaAgua;
    QLabel* imagenarticulo;
    Dataset *qctallas, *QAlmacen;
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
    void buildVariationPages();
    void buildLabelPanel();
    void showVariationGrids();
    void refreshStock();
    // One label row of this workstation: the article's fields, a bar code and variation text.
    void writeLabel(const QString& codbarras, const QString& variation);
    void addArticleLabels(const QString& key, int copies);
    // Writes what the stock grid's current row holds; false when it could not.
    bool saveStockRow();
    bool stockSaved_ = false;
    // The picture in the article's edit and the web-shop copy put when the article is saved.
    bool pictureChanged_ = false;
    QByteArray webPicture_, webOriginal_;
    void applyPictureChange();
    void setArticlePicture(const QImage& picture);
    QImage articlePicture() const;
    QString askFile(bool save, const QString& filter, const QString& proposed);
    QString picturesOf_;
    Dataset& article() const;
    bool locateArticle(const QString& key);
    void bindFields();
    void showArticle();
    void setEditing(bool editing);
    int choice(QGroupBox* group) const;
    QString barcodeFilter_;
    QLineEdit* typingIn_ = nullptr; // the field whose typing is being stored
    // "Impuestos incluidos?" as the user left it for the article shown: a save turns the
    // typed price into the net one, and the field then shows the price with tax it was.
    QString taxIncludedArticle_;
    bool taxIncluded_ = false;
    bool showsPriceWithTax();
    // The keys of every article found, once the user agreed to change them all; empty otherwise.
    QStringList keysAsked(const QString& what);
    static void showGrid(QTableView* grid, Dataset* d, const QStringList& fields,
                         const QStringList& captions);
    // One change for every article found: asked, written together, counted.
    bool bulkChange(const QString& what, const std::function<bool(Dataset& article)>& change,
                    bool refreshList);
    // Every article found gets the net price given; those it would make negative are
    // left alone and listed.
    // Another workstation deleted the edited article: said, and the list read anew.
    void articleGone();
    bool changePrices(const std::function<double(const Dataset& article)>& newNet);
    void search(bool sortOnly);
    bool inserting_ = false;
    bool loading_ = false;
    std::unique_ptr<Ui::TFrmComplementoG> ui;
    std::unique_ptr<QSerialPort> scanner_;
};

extern TFrmComplementoG* FrmComplementoG;
