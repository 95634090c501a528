#pragma once
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <memory>

namespace Ui {
class Tfrmpfactura;
}
class Dataset;
class DbNavigator;
class TouchButton;

// "Facturas de Proveedores": the invoices received from suppliers
// (ModHotel.pfactura), the copy of the paper document attached to each and the
// goods-received notes each invoice covers. It moves no stock.
class Tfrmpfactura : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmpfactura(QWidget* parent = nullptr);
    ~Tfrmpfactura() override;

    void FormCreate();
    // The invoice list and its totals for the filters.
    void Buscar();
    void DBGrid1DblClick();
    // After a navigator button: insert and edit show the invoice, a save stores a
    // document chosen meanwhile and refreshes the totals.
    void DBNavigator1Click(int button);
    // "Seleccionar": a file whose bytes are stored with the invoice at its next save.
    void BtnSeleccionarClick();
    // "Mostrar" (and the "Fichero" column): the document, written under its own
    // base name into a folder only this user can read, is opened; an executable
    // document is refused. Returns the file written, empty when nothing was.
    QString BtnMostrarDocumentoClick();
    // "Exportar Ficheros Originales": every listed invoice's document into the
    // chosen folder; a name already there gets a number, so nothing is overwritten.
    // Returns the files written.
    QStringList BtnExportarFicherosClick();
    // "Añadir": opens the goods-received window to link one of its notes.
    void BtnAnadirAlbaranClick();
    // The link of that row (not the note) is deleted.
    void BorrarVinculo(int row);
    void BtnMostrarProveedorClick();
    void BtnIrProveedoresClick();

    // A document name that cannot leave its folder: the last part of the stored
    // name, without control characters; "documento" when nothing usable is left.
    static QString safeFileName(const QString& stored);
    // Types that run as a program when opened.
    static bool isExecutable(const QString& fileName);

    QTabWidget* PageControl1;
    QLineEdit* EditFactura;
    QLineEdit* EditProveedor;
    QDateEdit* DateDesde;
    QDateEdit* DateHasta;
    QComboBox* ComboMostrar;
    QComboBox* ComboConAlbaran;
    QTableView* DBGrid1;
    QLabel* LblResultados;
    QLabel* LblBi;
    QLabel* LblCi;
    QLabel* LblRet;
    QLabel* LblRe;
    QLabel* LblTf;
    QLineEdit* DBEditFactura;
    QLineEdit* DBEditBi;
    QLineEdit* DBEditTf;
    QComboBox* ComboProveedor;
    QLabel* LblDocumento;
    QGroupBox* PanelAlbaranes;
    QTableView* GridAlbaranes;
    DbNavigator* DBNavigator1;
    Dataset* albaran_factura; // the shown invoice's note links

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void reloadLinks();
    void showInvoice();
    void updatePanel();
    QString whereOfFilters(QVariantList& params) const;

    std::unique_ptr<Ui::Tfrmpfactura> ui;
    QByteArray pendingFile_;
    QString pendingName_;
    bool pending_ = false;
    QString documentsFolder_;
};

extern Tfrmpfactura* frmpfactura;
