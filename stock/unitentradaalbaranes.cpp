/*
 * Runs the window for suppliers' delivery notes, with the filtered list on tab 0 and the lines of
 * one note on tab 1. Buscar loads the list into the shared dataset ModHotel->Albaran; openNote
 * picks a row of it and stores its number and supplier in openNote_ and openSupplier_, which the
 * line, label, link and delete steps then work on. Adding a line takes two steps:
 * AnadirSeleccionadoClick fills a panel and AceptarClick checks and stores it through albaranes.
 * When a note turns out to be gone, noteGone clears the pair and returns to the list.
 */
#include "stock/unitentradaalbaranes.h"

#include "core/dialogs.h"
#include "core/documentguard.h"
#include "core/labellist.h"
#include "core/regconfig.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_print.h"
#include "stock/albaranes.h"
#include "stock/productsearch.h"
#include "stock/stockrules.h"
#include "stock/unitproveedores.h"
#include "widgets/columnwidth.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitentradaalbaranes.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <cmath>

// Set by the constructor and cleared by the destructor, so it is null while no such window exists.
TFrmEntradaAlbaranes* FrmEntradaAlbaranes = nullptr;

// Held in a replaceable function so that the supplier window can be swapped for something else.
// BtnBuscaProveedorClick tests it before the call, so it may also be emptied.
std::function<void(QWidget*)> TFrmEntradaAlbaranes::chooseSupplier = [](QWidget* parent) {
    auto* w = new TFrmProveedores(parent, true);
    dialogs::runModal(w);
};
// Empty until something assigns it; the BtnRegistro handler does nothing in that case.
std::function<void(QWidget*)> TFrmEntradaAlbaranes::openArticles;

using typednumbers::Negative;

namespace {

// Asks ModHotel for the connection on each call instead of keeping a copy.
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// A typed amount while it is being typed, for the figures worked out from it: what
// is not yet a number counts as 0. Saving reads the fields through their rules.
double number(const QLineEdit* e) {
    return typednumbers::parse(e->text()).value_or(0);
}

// A figure put into a field, as the field reads it back in this workstation.
QString typedText(double value) {
    // Six decimals let a net price give back its gross one. 10.00 with 21 % inside is 8.264463
    // net, which times 1.21 shows as 10.00 again; cut to 8.26 it would come back as 9.99.
    return typednumbers::shown(value, 6);
}

// Redondea does the rounding, so QString::number only lays the result out with a fixed count of
// decimals: 3 with 2 decimals gives 3.00.
QString shown(double value, int decimals) {
    return QString::number(TFrmFunciones::Redondea(decimals, value), 'f', decimals);
}

// Compares both number and supplier, because two suppliers can use the same note number. It looks
// only through the rows now loaded, so a note the filters leave out is not found. The cursor moves
// on a match and stays put otherwise.
bool locateNote(Dataset* d, const QString& idAlbaran, const QString& idProveedor) {
    for (int i = 0; i < d->recordCount(); ++i)
        if (d->valueAt(i, "id_albaran").toString() == idAlbaran &&
            d->valueAt(i, "id_proveedor").toString() == idProveedor) {
            d->moveTo(i);
            return true;
        }
    return false;
}

// Shows the Spanish sentence, the English one and then the exception's own text, each on its own
// line.
void failed(const QString& es, const QString& en, const std::exception& e) {
    dialogs::ShowMessage(es + "\n" + en + "\n" + QString::fromUtf8(e.what()));
}

} // namespace

// The order matters: the members are pointed at the form's widgets, then the two datasets are
// made, then the search helper that receives QResultado. FormCreate comes last because it uses
// them all.
TFrmEntradaAlbaranes::TFrmEntradaAlbaranes(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmEntradaAlbaranes>()) {
    ui->setupUi(this);
    // Qt deletes the window once it is closed, so it has to be created with new, and nothing may
    // use it after the close has been processed.
    setAttribute(Qt::WA_DeleteOnClose);
    AdvOfficePager1 = ui->AdvOfficePager1;
    ComboBox1 = ui->ComboBox1;
    Edit1 = ui->Edit1;
    DateDesde = ui->DateDesde;
    DateHasta = ui->DateHasta;
    Edit2 = ui->Edit2;
    RadioIndiferente = ui->RadioIndiferente;
    RadioSi = ui->RadioSi;
    RadioNo = ui->RadioNo;
    gridalbaranes = ui->gridalbaranes;
    GroupNuevo = ui->GroupNuevo;
    EditIdAlbaran = ui->EditIdAlbaran;
    DateAlbaran = ui->DateAlbaran;
    ComboProveedor = ui->ComboProveedor;
    EditObservaciones = ui->EditObservaciones;
    limitToColumn(EditObservaciones, ModHotel->Albaran, "observaciones");
    LblIdAlbaran = ui->LblIdAlbaran;
    LblFecha = ui->LblFecha;
    LblProveedor = ui->LblProveedor;
    LblObservaciones = ui->LblObservaciones;
    LblSubTotal = ui->LblSubTotal;
    LblImpuestos = ui->LblImpuestos;
    LblTotal = ui->LblTotal;
    BtnVincular = ui->BtnVincular;
    JvDBGrid1 = ui->JvDBGrid1;
    busqueda = ui->busqueda;
    CheckVinculados = ui->CheckVinculados;
    CheckInmediato = ui->CheckInmediato;
    gridresultado = ui->gridresultado;
    Panelcant = ui->Panelcant;
    LblDetalle = ui->LblDetalle;
    LblStock = ui->LblStock;
    EditCantidad = ui->EditCantidad;
    EditPrecio = ui->EditPrecio;
    ComboAlmacen = ui->ComboAlmacen;
    EditIva = ui->EditIva;
    EditIva2 = ui->EditIva2;
    CheckIva2 = ui->CheckIva2;
    spinprecioventa = ui->spinprecioventa;
    spinpvp = ui->spinpvp;
    for (QLineEdit* amount : {EditCantidad, EditPrecio, EditIva, EditIva2, spinprecioventa, spinpvp})
        roomForAmount(amount);
    roomForNames(ComboAlmacen);
    RadioConImpuestos = ui->RadioConImpuestos;
    CheckGuardaPrecios = ui->CheckGuardaPrecios;
    BtnAceptar = ui->BtnAceptar;
    BtnCancelarLinea = ui->BtnCancelarLinea;
    // The lines and the search results have datasets of their own, parented to this window and
    // freed with it. The list of notes uses ModHotel's shared one, which outlives the window.
    QAlb_Comg = new Dataset("QAlb_Comg", TModHotel::connectionName, this);
    QAlb_Comg->setTable("alb_comg");
    QResultado = new Dataset("QResultado", TModHotel::connectionName, this);
    // The helper gets CalculaLimite for searching and AnadirSeleccionadoClick for taking the
    // selected row. Its timer is kept because CalculaLimite stops it.
    TimerBusqueda = (new ProductSearch(
                         busqueda, CheckInmediato, gridresultado, QResultado, [this] { CalculaLimite(); },
                         [this] { AnadirSeleccionadoClick(); }, this))
                        ->timer();
    FrmEntradaAlbaranes = this;
    FormCreate();
}

// A second window may have taken over the global pointer meanwhile, so it is cleared only if it
// still points here.
TFrmEntradaAlbaranes::~TFrmEntradaAlbaranes() {
    if (FrmEntradaAlbaranes == this) FrmEntradaAlbaranes = nullptr;
}

// Fills the filters before connecting their signals, so setting the dates does not query the list;
// the one Buscar call below does. The buttons and tabs get their starting state at the end.
void TFrmEntradaAlbaranes::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, ui->BtnIdioma);
    TFrmFunciones::cargartextos(this);
    stockrules::attach();

    // The entries read "id - name", and AceptarClick takes the id back as the text before the
    // first hyphen: "3 - Cocina" gives "3". Both places have to change together.
    Dataset* almacen = ModHotel->Almacen;
    if (!almacen->isOpen()) almacen->open();
    for (int i = 0; i < almacen->recordCount(); ++i)
        ComboAlmacen->addItem(almacen->valueAt(i, "id_almacen").toString() + " - " +
                              almacen->valueAt(i, "nom_almacen").toString());
    // The list starts with the last 30 days up to today.
    DateDesde->setDate(QDate::currentDate().addDays(-30));
    DateHasta->setDate(QDate::currentDate());
    fillSuppliers();

    Dataset* albaran = ModHotel->Albaran;
    albaran->setTable("albaran");
    // These calculated fields hold no data; they draw a sign in the grid that works as a button.
    // The click handlers below recognise "editar" and "borrar" by being the last column, so both
    // must stay last in the setupGrid lists.
    albaran->addCalculatedField("editar", [](const Dataset&) { return QString::fromUtf8("✎"); });
    QAlb_Comg->addCalculatedField("borrar", [](const Dataset&) { return QString::fromUtf8("✖"); });
    QResultado->addCalculatedField("anadir", [](const Dataset&) { return QString("+"); });
    Buscar();
    setupGrid(gridalbaranes, albaran,
              {"id_albaran", "fecha_albaran", "proveedor", "base_imponible", "iva", "total", "editar"},
              {"Id Albaran", "Fecha Albaran", "Proveedor", "Sub Total", "Impuestos", "Total", ""});
    TFrmFunciones::sortOnTitleClick(gridalbaranes);
    setupGrid(JvDBGrid1, QAlb_Comg,
              {"fecha", "id_complementog", "codbarras", "producto", "desc_variacion", "cantidad", "precio",
               "avgiva", "impuesto2", "total", "id_almacen", "borrar"},
              {"Fecha", "Id", "Cod.Barras", "Producto", "Variación", "Cantidad", "Precio", "% Impuesto",
               "% Impuesto 2", "Total", "Almacen Destino", ""});
    TFrmFunciones::sortOnTitleClick(JvDBGrid1);
    setupGrid(gridresultado, QResultado, {"id_complementog", "producto", "desc_variacion", "anadir"},
              {"Id", "Producto", "Variación", ""});

    // A single click opens the note only on the last column, the pencil; the double click
    // connected next does so from whichever column it lands on.
    connect(gridalbaranes, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == gridalbaranes->model()->columnCount() - 1) gridalbaranesOpen(i.row());
    });
    connect(gridalbaranes, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { gridalbaranesOpen(i.row()); });
    connect(JvDBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == JvDBGrid1->model()->columnCount() - 1) BorrarLinea(i.row());
    });
    // A change in a filter queries the list again at once. Code that sets several filters together
    // therefore blocks their signals and calls Buscar once itself, as showNote and GuardarClick
    // do.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFrmEntradaAlbaranes::Buscar);
    for (QLineEdit* e : {Edit1, Edit2})
        connect(e, &QLineEdit::textChanged, this, &TFrmEntradaAlbaranes::Buscar);
    for (QDateEdit* e : {DateDesde, DateHasta})
        connect(e, &QDateEdit::dateChanged, this, &TFrmEntradaAlbaranes::Buscar);
    // Choosing another radio button emits toggled twice, once for the button going off and once
    // for the one going on. Reacting to the second alone keeps it to one query.
    for (QRadioButton* r : {RadioIndiferente, RadioSi, RadioNo})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Buscar();
        });
    connect(ui->BtnNuevo, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::NuevoAlbaranClick);
    connect(ui->BtnGuardar, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::GuardarClick);
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::CancelarClick);
    connect(ui->BtnBuscaProveedor, &QPushButton::clicked, this,
            &TFrmEntradaAlbaranes::BtnBuscaProveedorClick);
    connect(ui->AdvGlowButton15, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::AdvGlowButton15Click);
    connect(ui->BtnVolver, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::VolverClick);
    connect(ui->BtnEliminar, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::EliminarAlbaranClick);
    connect(ui->BtnEliminarSinStock, &QPushButton::clicked, this,
            &TFrmEntradaAlbaranes::EliminarAlbaranSinStockClick);
    connect(ui->BtnEtiquetas, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::GenerarEtiquetasClick);
    connect(BtnVincular, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::VincularClick);
    connect(ui->BtnRegistro, &QPushButton::clicked, this, [this] {
        if (openArticles) openArticles(this);
    });
    connect(ui->BtnExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(gridalbaranes, "xls"); });
    connect(ui->BtnCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(gridalbaranes, "csv"); });
    connect(ui->BtnHtml, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(JvDBGrid1, "html"); });
    connect(ui->BtnCsv2, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(JvDBGrid1, "csv"); });
    connect(ui->BtnExcel2, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(JvDBGrid1, "xls"); });
    connect(ui->BtnAnadir, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::AnadirSeleccionadoClick);
    connect(BtnAceptar, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::AceptarClick);
    connect(BtnCancelarLinea, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::CancelarLineaClick);
    connect(ui->BtnMargen, &QPushButton::clicked, this, &TFrmEntradaAlbaranes::MargenClick);
    // textEdited fires for typing but not for setText. That is what lets the net and gross fields
    // fill each other without calling one another in a loop.
    connect(spinprecioventa, &QLineEdit::textEdited, this, &TFrmEntradaAlbaranes::netChanged);
    connect(spinpvp, &QLineEdit::textEdited, this, &TFrmEntradaAlbaranes::grossChanged);
    // Remembers the choice for this workstation. The next handler does the same but stores "Y" and
    // "N" instead of "1" and "0"; AnadirSeleccionadoClick reads both back in these forms.
    connect(RadioConImpuestos, &QRadioButton::toggled, this, [](bool on) {
        RegConfig::current().WriteString("CONFIGURACION", "guardarcostealb", on ? "1" : "0");
    });
    connect(CheckIva2, &QCheckBox::toggled, this, [](bool on) {
        RegConfig::current().WriteString("CONFIGURACION", "aplicarimpuesto2alb", on ? "Y" : "N");
    });

    // Stays hidden unless setLinkMode is called, as linking needs an invoice to link to.
    BtnVincular->hide();
    GroupNuevo->hide();
    Panelcant->hide();
    gridresultado->hide();
    BtnAceptar->setEnabled(false);
    BtnCancelarLinea->setEnabled(false);
    AdvOfficePager1->setCurrentIndex(0);
    // The lines tab opens up only through openNote, so it cannot be reached before a note has been
    // chosen. Tab 0 is selected first because Qt moves away from a current tab that gets disabled.
    AdvOfficePager1->setTabEnabled(1, false);
}

// Fills two combos from the same suppliers. ComboBox1, the list's filter, starts with a blank
// entry meaning no filter and holds names only; ComboProveedor, for the note being edited, also
// carries the id as item data, which GuardarClick and findData rely on.
void TFrmEntradaAlbaranes::fillSuppliers() {
    Dataset* proveedores = ModHotel->Proveedores;
    if (!proveedores->isOpen()) proveedores->open();
    proveedores->refresh();
    // Clearing and refilling the filter would emit index changes and run Buscar in the middle of
    // it. With the signals blocked, the caller decides when to query.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    ComboProveedor->clear();
    ComboBox1->addItem("");
    for (int i = 0; i < proveedores->recordCount(); ++i) {
        const QString name = proveedores->valueAt(i, "razon_social").toString();
        ComboBox1->addItem(name);
        ComboProveedor->addItem(name, proveedores->valueAt(i, "id_proveedor"));
    }
}

// Gives an empty text when no supplier has this id.
QString TFrmEntradaAlbaranes::supplierName(const QString& id) const {
    return db::scalar(shop(), "select razon_social from proveedor where id_proveedor = ?", {id}).toString();
}

// Finds the workstation's warehouse by the name kept in its settings; should several share the
// name, the lowest id wins.
QString TFrmEntradaAlbaranes::currentWarehouse() const {
    const QString name = RegConfig::current().ReadString("CONFIGURACION", "NombreAlmacen", "");
    QVariant id = db::scalar(
        shop(), "select id_almacen from almacen where nom_almacen = ? order by id_almacen limit 1", {name});
    // When the setting is missing or names no existing warehouse, the first one by id stands in.
    // The result is empty only if there are no warehouses.
    if (id.isNull()) id = db::scalar(shop(), "select id_almacen from almacen order by id_almacen limit 1");
    return id.toString();
}

// Builds one query from the filters, adding a condition and its values side by side: the values
// must follow the order of the question marks in the text. With every text filter filled in there
// are nine: one for the supplier, five for the product, one for the number and two for the dates.
void TFrmEntradaAlbaranes::Buscar() {
    Dataset* albaran = ModHotel->Albaran;
    // The query closes and reopens the shared dataset, so it does not run while a note is being
    // added or edited in it.
    if (albaran->state() == Dataset::State::Edit || albaran->state() == Dataset::State::Insert) return;
    // The text stops right after "a.id_proveedor" on purpose. The next step completes it with "is
    // not null" or an "in" list, so that each later condition can simply begin with "and".
    QString sql = "select a.*, (select razon_social from proveedor p where p.id_proveedor = a.id_proveedor "
                  "limit 1) as proveedor from albaran a where a.id_proveedor";
    QVariantList params;
    if (ComboBox1->currentText().isEmpty()) {
        sql += " is not null";
    } else {
        sql += " in (select id_proveedor from proveedor where razon_social = ?)";
        params << ComboBox1->currentText();
    }
    const QString product = Edit2->text().trimmed();
    // Keeps notes with at least one line that matches: part of the article's name, its exact id,
    // idinterno or barcode, or part of its family's name. Number and supplier are compared as a
    // pair, since the number alone does not identify a note.
    if (!product.isEmpty()) {
        sql +=
            " and (a.id_albaran, a.id_proveedor) in (select id_albaran, id_proveedor from alb_comg where "
            "id_complementog in (select id_complementog from complementog where complementog like ? or "
            "id_complementog = ? or idinterno = ? or codbarras = ?) or id_tipo_comg in (select id_tipo_comg "
            "from tipo_comg where tipo_comg like ?))";
        params << TFrmFunciones::likeContaining(product) << product << product << product
               << TFrmFunciones::likeContaining(product);
    }
    if (RadioSi->isChecked())
        sql +=
            " and (a.id_albaran, a.id_proveedor) in (select id_albaran, id_proveedor from albaran_factura)";
    // In SQL, "not in" against a list containing nulls can give unknown instead of true, and a
    // note without an invoice would then drop out of the result. The null links are filtered out
    // to avoid this.
    if (RadioNo->isChecked())
        sql += " and (a.id_albaran, a.id_proveedor) not in (select id_albaran, id_proveedor from "
               "albaran_factura "
               "where id_albaran is not null and id_proveedor is not null)";
    // Part of the number is enough here: "12" also lists "112".
    if (!Edit1->text().isEmpty()) {
        sql += " and a.id_albaran like ?";
        params << TFrmFunciones::likeContaining(Edit1->text());
    }
    // Both dates belong to the range, so the same day in both fields lists that day's notes.
    sql += " and a.fecha_albaran >= ? and a.fecha_albaran <= ? order by a.id_albaran";
    params << DateDesde->date().toString("yyyy-MM-dd") << DateHasta->date().toString("yyyy-MM-dd");
    albaran->close();
    albaran->setSql(sql);
    albaran->setParams(params);
    albaran->open();
}

// Takes the grid's row as the record index of the dataset and passes on the key found there. A row
// outside the loaded records is ignored.
void TFrmEntradaAlbaranes::gridalbaranesOpen(int row) {
    Dataset* albaran = ModHotel->Albaran;
    if (row < 0 || row >= albaran->recordCount()) return;
    openNote(albaran->valueAt(row, "id_albaran").toString(),
             albaran->valueAt(row, "id_proveedor").toString());
}

// The note has to be in the loaded list; if it is not, nothing changes, so callers set the filters
// and run Buscar first. The key is stored before reloadLines and showHeader because both read it
// from the members.
void TFrmEntradaAlbaranes::openNote(const QString& idAlbaran, const QString& idProveedor) {
    if (!locateNote(ModHotel->Albaran, idAlbaran, idProveedor)) return;
    openNote_ = idAlbaran;
    openSupplier_ = idProveedor;
    reloadLines();
    showHeader();
    // The target tab is enabled, then selected, and only then is the other one disabled.
    // VolverClick does the same in reverse. While a note is open the list cannot be reached except
    // through the window's own buttons.
    AdvOfficePager1->setTabEnabled(1, true);
    AdvOfficePager1->setCurrentIndex(1);
    AdvOfficePager1->setTabEnabled(0, false);
    busqueda->setFocus();
}

// Opens a note known by its number, after filtering the list by it. Because the filter also
// matches longer numbers, the rows are searched for the exact one and the first is opened,
// whatever its supplier. If there is none, the window stays on the filtered list.
void TFrmEntradaAlbaranes::showNote(const QString& idAlbaran, const QDate& fecha) {
    {
        // Without the blockers each of the two setters would run a query of its own before the one
        // below.
        const QSignalBlocker a(Edit1), b(DateDesde);
        Edit1->setText(idAlbaran);
        if (fecha.isValid()) DateDesde->setDate(fecha);
    }
    Buscar();
    Dataset* albaran = ModHotel->Albaran;
    for (int i = 0; i < albaran->recordCount(); ++i)
        if (albaran->valueAt(i, "id_albaran").toString() == idAlbaran) {
            gridalbaranesOpen(i);
            return;
        }
}

// Loads the open note's lines in the order they were entered. The left joins keep a line visible
// even if its article or family no longer exists.
void TFrmEntradaAlbaranes::reloadLines() {
    QAlb_Comg->close();
    QAlb_Comg->setSql(
        "select l.*, c.codbarras as codbarras, c.complementog as producto, t.tipo_comg as familia "
        "from alb_comg l left join complementog c on c.id_complementog = l.id_complementog "
        "left join tipo_comg t on t.id_tipo_comg = l.id_tipo_comg "
        "where l.id_albaran = ? and l.id_proveedor = ? order by l.id_linea");
    QAlb_Comg->setParams({openNote_, openSupplier_});
    QAlb_Comg->open();
    // Puts the cursor on the line with the highest id_linea, normally the one just added.
    QAlb_Comg->last();
}

// Reads the note from the table and not from the loaded list, whose row may be older than the last
// change to a line. If the note no longer exists, the labels keep their previous texts.
void TFrmEntradaAlbaranes::showHeader() {
    QSqlQuery q = db::run(shop(),
                          "select fecha_albaran, observaciones, base_imponible, iva, total from albaran "
                          "where id_albaran = ? and id_proveedor = ?",
                          {openNote_, openSupplier_});
    if (!q.next()) return;
    LblIdAlbaran->setText(openNote_);
    LblFecha->setText(q.value(0).toDate().toString("dd/MM/yyyy"));
    LblProveedor->setText(supplierName(openSupplier_));
    LblObservaciones->setText(q.value(1).toString());
    LblSubTotal->setText(shown(q.value(2).toDouble(), 2));
    LblImpuestos->setText(shown(q.value(3).toDouble(), 2));
    LblTotal->setText(shown(q.value(4).toDouble(), 2));
}

// Puts the shared dataset into insert state and shows empty fields. Nothing is stored until
// GuardarClick copies them into the row and posts it.
void TFrmEntradaAlbaranes::NuevoAlbaranClick() {
    Dataset* albaran = ModHotel->Albaran;
    if (albaran->state() == Dataset::State::Edit || albaran->state() == Dataset::State::Insert)
        albaran->cancel();
    fillSuppliers();
    albaran->append();
    albaran->setValue("avgiva", 0);
    // An empty old key tells GuardarClick that this is a new note, with no lines or invoice links
    // to carry over.
    editedNote_.clear();
    editedSupplier_.clear();
    EditIdAlbaran->clear();
    EditObservaciones->clear();
    DateAlbaran->setDate(QDate::currentDate());
    // No supplier is preselected; saving without choosing one passes an empty id on to the post.
    ComboProveedor->setCurrentIndex(-1);
    GroupNuevo->show();
    EditIdAlbaran->setFocus();
}

// chooseSupplier returns nothing, so the result is read from id_proveedor in the current row of
// Albaran. An id that the combo does not hold leaves its selection unchanged.
void TFrmEntradaAlbaranes::BtnBuscaProveedorClick() {
    if (chooseSupplier) chooseSupplier(this);
    const QString id = ModHotel->Albaran->isOpen() ? ModHotel->Albaran->text("id_proveedor") : QString();
    const int at = ComboProveedor->findData(id);
    if (at >= 0) ComboProveedor->setCurrentIndex(at);
}

// Posts the new or edited note, moves its lines and links if its key changed, commits, and then
// opens the note on the lines tab. The key consists of number and supplier, so a change in either
// one counts.
void TFrmEntradaAlbaranes::GuardarClick() {
    Dataset* albaran = ModHotel->Albaran;
    if (albaran->state() != Dataset::State::Edit && albaran->state() != Dataset::State::Insert) return;
    const QString id = EditIdAlbaran->text().trimmed();
    const QString supplier =
        ComboProveedor->currentIndex() >= 0 ? ComboProveedor->currentData().toString() : "";
    const QDate date = DateAlbaran->date();
    // The body can be run again until it reaches noRetryFromHere. After a successful post the
    // dataset is no longer in edit state, so a repeat from the start would have nothing to post.
    db::writeTransaction(shop(), [&] {
        SqlTransaction tx(shop());
        albaran->setValue("id_albaran", id);
        albaran->setValue("id_proveedor", supplier);
        albaran->setValue("fecha_albaran", date);
        albaran->setValue("observaciones", EditObservaciones->text());
        if (!albaran->tryPost()) return; // the rules said why; the group stays open
        db::noRetryFromHere(shop());     // the note's row is saved on the screen
        // A note whose number or supplier changed keeps its lines and invoice links.
        if (!editedNote_.isEmpty() && (editedNote_ != id || editedSupplier_ != supplier)) {
            // Both tables refer to the note by number and supplier. If A1 of supplier 5 becomes
            // A2, the rows holding (A1, 5) are rewritten to (A2, 5) in the same transaction as the
            // note itself.
            for (const char* table : {"alb_comg", "albaran_factura"})
                db::run(shop(),
                        QString("update %1 set id_albaran = ?, id_proveedor = ? where id_albaran = ? and "
                                "id_proveedor = ?")
                            .arg(table),
                        {id, supplier, editedNote_, editedSupplier_});
        }
        tx.commit();
        GroupNuevo->hide();
        {
            // openNote finds only notes in the loaded list, so the number and both dates are set
            // to those of the saved note and the supplier and product filters are emptied. The
            // blockers leave it to the Buscar below to query once.
            const QSignalBlocker a(Edit1), b(DateDesde), c(DateHasta), d(ComboBox1), e(Edit2);
            Edit1->setText(id);
            DateDesde->setDate(date);
            DateHasta->setDate(date);
            ComboBox1->setCurrentIndex(0);
            Edit2->clear();
        }
        Buscar();
        openNote(id, supplier);
    });
}

// Cancelling takes the shared dataset out of edit state, which also lets Buscar query again.
void TFrmEntradaAlbaranes::CancelarClick() {
    Dataset* albaran = ModHotel->Albaran;
    if (albaran->state() == Dataset::State::Edit || albaran->state() == Dataset::State::Insert)
        albaran->cancel();
    GroupNuevo->hide();
}

// Edits the header of the open note in the fields of the list tab. The note is located again
// first, because edit() acts on the dataset's current row and that may have moved since the note
// was opened.
void TFrmEntradaAlbaranes::AdvGlowButton15Click() {
    Dataset* albaran = ModHotel->Albaran;
    if (openNote_.isEmpty() || !locateNote(albaran, openNote_, openSupplier_)) return;
    fillSuppliers();
    albaran->edit();
    // The key before editing, which GuardarClick needs to find the lines and invoice links when
    // the number or supplier is changed.
    editedNote_ = openNote_;
    editedSupplier_ = openSupplier_;
    EditIdAlbaran->setText(openNote_);
    DateAlbaran->setDate(albaran->value("fecha_albaran").toDate());
    // findData gives -1 for a supplier that is not in the combo, which leaves it without a
    // selection.
    ComboProveedor->setCurrentIndex(ComboProveedor->findData(openSupplier_));
    EditObservaciones->setText(albaran->text("observaciones"));
    AdvOfficePager1->setTabEnabled(0, true);
    AdvOfficePager1->setCurrentIndex(0);
    GroupNuevo->show();
}

// Goes back to the list, drops a line still being entered and queries again. openNote_ keeps its
// value here; deleteNote and noteGone clear it beforehand because their note is gone.
void TFrmEntradaAlbaranes::VolverClick() {
    AdvOfficePager1->setTabEnabled(0, true);
    AdvOfficePager1->setCurrentIndex(0);
    AdvOfficePager1->setTabEnabled(1, false);
    CancelarLineaClick();
    Buscar();
}

// Searches the articles that can be added to the open note: those with a stock row in this
// workstation's warehouse, with compra and cafeteria at 'S', and whose variation is not on the
// note yet. An exact barcode is tried first and the wider search only if that finds nothing, so a
// scanned code is not mixed with partial matches.
void TFrmEntradaAlbaranes::CalculaLimite() {
    // A timer tick still pending would repeat the same search.
    TimerBusqueda->stop();
    const QString text = busqueda->text().trimmed();
    if (text.isEmpty() || openNote_.isEmpty()) {
        gridresultado->hide();
        return;
    }
    // Common start of both searches, ending in "and" so that each can append its own condition.
    // The stock shown is the sum over all warehouses, although the row itself comes from one.
    const QString select =
        "select s.id_complementog, s.variacion, s.desc_variacion, s.id_tipo_comg, c.complementog as "
        "producto, "
        "(select sum(x.cantidad) from almacen_complementg x where x.id_complementog = s.id_complementog and "
        "x.variacion = s.variacion) as stock_actual from almacen_complementg s join complementog c on "
        "c.id_complementog = s.id_complementog where s.id_almacen = ? and c.compra = 'S' and c.cafeteria = "
        "'S' "
        "and not exists (select 1 from alb_comg l where l.id_albaran = ? and l.id_proveedor = ? and "
        "l.id_complementog = s.id_complementog and l.variacion = s.variacion) and ";
    // In the order of the three question marks in the shared text; the values of each search
    // follow after them.
    const QVariantList common{currentWarehouse(), openNote_, openSupplier_};
    QResultado->close();
    QResultado->setSql(select +
                       "exists (select 1 from variaciones v where v.codbarras = ? and v.id = s.variacion and "
                       "v.id_complementog = s.id_complementog) order by c.complementog");
    QResultado->setParams(common + QVariantList{text});
    QResultado->open();
    if (QResultado->isEmpty()) {
        QString sql = select +
                      "(s.complementog like ? or s.id_complementog = ? or c.idinterno = ? or "
                      "c.codbarras = ? or s.id_tipo_comg in (select id_tipo_comg from tipo_comg where "
                      "tipo_comg like ?))";
        QVariantList params = common + QVariantList{TFrmFunciones::likeContaining(text), text, text, text,
                                                    TFrmFunciones::likeContaining(text)};
        // Narrows the wider search to articles linked to the note's supplier. A hit by barcode is
        // shown whether or not the box is ticked.
        if (CheckVinculados->isChecked()) {
            sql += " and exists (select 1 from pproveedor p where p.id_complementog = s.id_complementog and "
                   "p.id_proveedor = ?)";
            params << openSupplier_;
        }
        QResultado->close();
        QResultado->setSql(sql + " order by c.complementog");
        QResultado->setParams(params);
        QResultado->open();
    }
    // Leaves the first result current, so it can be added without selecting it.
    QResultado->first();
    gridresultado->show();
}

// Fills the entry panel from the current search result and writes nothing to the database. Setting
// adding_ at the end is what allows AceptarClick to store the line.
void TFrmEntradaAlbaranes::AnadirSeleccionadoClick() {
    if (!QResultado->isOpen() || QResultado->isEmpty()) return;
    RegConfig& config = RegConfig::current();
    {
        // Both boxes save themselves when toggled; blocked, they can be restored from the settings
        // without writing them again.
        const QSignalBlocker a(RadioConImpuestos), b(CheckIva2);
        // Here anything but "0" counts as yes, while the second tax below needs exactly "Y".
        const bool withTaxes = config.ReadString("CONFIGURACION", "guardarcostealb", "0") != "0";
        RadioConImpuestos->setChecked(withTaxes);
        ui->RadioSinImpuestos->setChecked(!withTaxes);
        CheckIva2->setChecked(config.ReadString("CONFIGURACION", "aplicarimpuesto2alb", "N") == "Y");
    }
    QSqlQuery q = db::run(
        shop(), "select avgiva, precio_compra, precio, impuesto2 from complementog where id_complementog = ?",
        {QResultado->value("id_complementog")});
    q.next();
    const double iva = q.value(0).toDouble(), compra = q.value(1).toDouble(), venta = q.value(2).toDouble(),
                 iva2 = q.value(3).toDouble();
    LblDetalle->setText(QResultado->text("producto"));
    LblStock->setText(QString::number(QResultado->number("stock_actual")));
    EditIva->setText(typedText(iva));
    EditIva2->setText(typedText(iva2));
    // With the option on, the stored purchase price includes taxes, so both rates are added up and
    // taken out: 12.10 with 21 and 0 % gives 10. With it off, the price is shown as stored.
    EditPrecio->setText(
        typedText(RadioConImpuestos->isChecked() ? TFrmFunciones::RestaIVA(compra, iva + iva2) : compra));
    spinprecioventa->setText(typedText(venta));
    // The sale price uses the first tax alone: 10 with 21 % shows 12.10.
    spinpvp->setText(shown(TFrmFunciones::SumaIVA(venta, iva), 2));
    EditCantidad->setText("1");
    Panelcant->show();
    ComboAlmacen->setFocus();
    BtnAceptar->setEnabled(true);
    BtnCancelarLinea->setEnabled(true);
    adding_ = true;
}

// Follows each keystroke in the net price: 10 with 21 % gives 12.10.
void TFrmEntradaAlbaranes::netChanged() {
    spinpvp->setText(shown(TFrmFunciones::SumaIVA(number(spinprecioventa), number(EditIva)), 2));
}

// The opposite of netChanged: a gross price of 12 with 21 % gives 9.917355 net. The extra decimals
// are kept so that the way back gives 12.00 again.
void TFrmEntradaAlbaranes::grossChanged() {
    spinprecioventa->setText(typedText(TFrmFunciones::RestaIVA(number(spinpvp), number(EditIva))));
}

// Reads every field before anything is written, so a refused value returns with the panel still
// open and nothing stored. Then the line is inserted and, as a separate step, its stock entered;
// the two can fail independently and are reported differently.
void TFrmEntradaAlbaranes::AceptarClick() {
    if (!adding_ || !QResultado->isOpen() || QResultado->isEmpty()) return;
    albaranes::Line line;
    line.idAlbaran = openNote_;
    line.idProveedor = openSupplier_;
    line.idTipoComg = QResultado->text("id_tipo_comg");
    line.idComplementog = QResultado->text("id_complementog");
    line.variacion = QResultado->integer("variacion");
    line.descVariacion = QResultado->text("desc_variacion");
    // Goods sent back are a negative quantity: asked, not refused. A quantity left
    // empty is a slip, never a line of nothing.
    const auto cantidad =
        typednumbers::ask(EditCantidad->text(), {"Cantidad", 0, 999999, Negative::Confirm, false, false});
    if (!cantidad) return;
    const auto precio = typednumbers::ask(EditPrecio->text(), {"Precio", 0, 999999999});
    if (!precio) return;
    const auto avgiva = typednumbers::ask(EditIva->text(), {"% Impuesto", 0, 100});
    if (!avgiva) return;
    // Without the tick the second tax is 0 and its field is not read. The 0.0 becomes a filled
    // result, so the check below stops only for a refused number.
    const auto impuesto2 =
        CheckIva2->isChecked() ? typednumbers::ask(EditIva2->text(), {"% Impuesto 2", 0, 100}) : 0.0;
    if (!impuesto2) return;
    const auto precioVenta = typednumbers::ask(spinprecioventa->text(), {"Precio de venta", 0, 999999999});
    if (!precioVenta) return;
    const auto pvp = typednumbers::ask(spinpvp->text(), {"P.V.P.", 0, 999999999});
    if (!pvp) return;
    line.cantidad = *cantidad;
    line.precio = *precio;
    line.avgiva = *avgiva;
    line.impuesto2 = *impuesto2;
    // Cuts the id out of the "id - name" entry that FormCreate made. Without a selected entry the
    // workstation's warehouse is used.
    line.idAlmacen = ComboAlmacen->currentText().section('-', 0, 0).trimmed();
    if (line.idAlmacen.isEmpty()) line.idAlmacen = currentWarehouse();
    albaranes::Prices prices;
    // The prices go to storeLine and not to insertLine: the line itself carries only its own cost,
    // and these say whether and how the article's prices are saved.
    prices.save = CheckGuardaPrecios->isChecked();
    prices.costWithTaxes = RadioConImpuestos->isChecked();
    prices.precioVenta = *precioVenta;
    prices.pvp = *pvp;
    try {
        const int id = albaranes::insertLine(line);
        // Once insertLine has returned, the line exists. An ordinary failure to enter its stock is
        // therefore reported and the code goes on to reload, showing the saved line; leaving here
        // would invite entering it twice. BitBtnFinalizarClick handles lines still marked
        // almacenado = 'N'.
        try {
            albaranes::storeLine(id, prices);
        } catch (const documentguard::DocumentChanged&) {
            // Passed on to the outer handler, since the general one below would report a stock
            // failure when it is the note itself that changed.
            throw;
        } catch (const std::exception& e) {
            failed("La línea se ha guardado, pero no se ha podido dar entrada a su stock.",
                   "The line was saved, but its stock could not be entered.", e);
        }
    } catch (const documentguard::DocumentChanged& e) {
        noteGone(e.sentence());
        return;
    } catch (const std::exception& e) {
        // The panel stays open with its values, so the line can be tried again.
        failed("No se ha podido guardar la línea.", "The line could not be saved.", e);
        return;
    }
    // The line and the note's totals are read back, then the panel closes and the search field is
    // ready for the next article.
    reloadLines();
    showHeader();
    CancelarLineaClick();
    busqueda->clear();
    busqueda->setFocus();
}

// Closes the entry panel. It also runs after a line has been stored and on the way back to the
// list, so adding_ never outlasts the panel.
void TFrmEntradaAlbaranes::CancelarLineaClick() {
    Panelcant->hide();
    gridresultado->hide();
    BtnAceptar->setEnabled(false);
    BtnCancelarLinea->setEnabled(false);
    adding_ = false;
}

// Deletes the line shown in this row after asking. Lines and totals are reloaded even after a
// failure, so the grid shows what is really stored.
void TFrmEntradaAlbaranes::BorrarLinea(int row) {
    if (row < 0 || row >= QAlb_Comg->recordCount()) return;
    try {
        // A refusal arrives as an Abort exception, not as a return value; here it simply ends the
        // action.
        TModHotel::confirmDelete();
    } catch (const Abort&) {
        return;
    }
    try {
        // A line already gone may have gone with its note: the window then says so.
        if (!albaranes::deleteLine(QAlb_Comg->valueAt(row, "id_linea").toInt(), true)) {
            // check returns a sentence to show if the note is no longer as expected, and an empty
            // text if it is. With an empty text only the line was gone, and the reload below
            // removes it from the grid.
            const QString gone =
                documentguard::check(shop(), documentguard::Document::StockNote, {openNote_, openSupplier_});
            if (!gone.isEmpty()) {
                noteGone(gone);
                return;
            }
        }
    } catch (const documentguard::DocumentChanged& e) {
        noteGone(e.sentence());
        return;
    } catch (const std::exception& e) {
        failed("No se ha podido borrar la línea.", "The line could not be deleted.", e);
    }
    reloadLines();
    showHeader();
}

// Enters the stock of the open note's lines that are still marked as not stored.
void TFrmEntradaAlbaranes::BitBtnFinalizarClick() {
    QSqlQuery q = db::run(shop(),
                          "select id_linea from alb_comg where id_albaran = ? and id_proveedor = ? and "
                          "almacenado = 'N' order by id_linea",
                          {openNote_, openSupplier_});
    // The ids are collected first, so that storeLine does not run its own statements while this
    // query is still being read.
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    // Left at its defaults: the panel's price options are not consulted here.
    albaranes::Prices none;
    for (int id : ids) {
        try {
            albaranes::storeLine(id, none);
        } catch (const documentguard::DocumentChanged& e) {
            // A note that is gone ends the loop, since its other lines would meet the same.
            // Another failure concerns one line, so it is reported and the next one is tried.
            noteGone(e.sentence());
            return;
        } catch (const std::exception& e) {
            failed("No se ha podido dar entrada al stock de una línea.",
                   "The stock of a line could not be entered.", e);
        }
    }
    reloadLines();
}

// Shared by both delete buttons, which differ only in moveStock. The key is cleared only after a
// successful deletion; an ordinary failure leaves the note open.
void TFrmEntradaAlbaranes::deleteNote(bool moveStock) {
    if (openNote_.isEmpty()) return;
    try {
        TModHotel::confirmDelete();
    } catch (const Abort&) {
        return;
    }
    try {
        albaranes::deleteNote(openNote_, openSupplier_, moveStock);
    } catch (const documentguard::DocumentChanged& e) {
        noteGone(e.sentence());
        return;
    } catch (const std::exception& e) {
        failed("No se ha podido borrar el albarán.", "The note could not be deleted.", e);
        return;
    }
    // Whoever called setLinkMode is told about a deletion too, not only about a new link.
    if (linked_) linked_();
    // With the key empty, searching, labels, linking and editing the header all return at once, so
    // nothing acts on the deleted note.
    openNote_.clear();
    openSupplier_.clear();
    VolverClick();
}

// Common way out when another step finds that the open note has changed or vanished: says so,
// forgets the key and returns to a freshly queried list.
void TFrmEntradaAlbaranes::noteGone(const QString& sentence) {
    dialogs::ShowMessage(sentence);
    openNote_.clear();
    openSupplier_.clear();
    VolverClick();
}

void TFrmEntradaAlbaranes::EliminarAlbaranClick() {
    deleteNote(true);
}

void TFrmEntradaAlbaranes::EliminarAlbaranSinStockClick() {
    deleteNote(false);
}

// Called by whoever opens the window to link a note to an invoice. It stores the invoice and the
// function to call afterwards; the window otherwise works as usual.
void TFrmEntradaAlbaranes::setLinkMode(const QString& idFactura, const QString& idProveedor,
                                       std::function<void()> linked) {
    linkFactura_ = idFactura;
    linkProveedor_ = idProveedor;
    linked_ = std::move(linked);
    BtnVincular->show();
}

void TFrmEntradaAlbaranes::VincularClick() {
    if (linkFactura_.isEmpty() || openNote_.isEmpty()) return;
    db::run(shop(), "insert into albaran_factura (id_albaran, id_factura, id_proveedor) values (?, ?, ?)",
            {openNote_, linkFactura_, linkProveedor_});
    // Called before close(), because closing leads to the deletion of this window and of linked_
    // with it.
    if (linked_) linked_();
    close();
}

// Sale price with taxes for a purchase price, a margin in % and a rounding step. 10 with 30 %
// margin is 13, with 21 % tax 15.73; a step of 5 raises it to 15.75, a step of 50 to 16.00.
double TFrmEntradaAlbaranes::precioConMargen(double compra, double margen, double impuesto, double redondeo) {
    const double net = compra * (1 + margen / 100);
    // Counts in whole cents from here on, because the remainders below need integers; llround
    // removes the small error of the multiplication, so 15.73 is exactly 1573.
    long long cents = std::llround(TFrmFunciones::Redondea(2, net * (1 + impuesto / 100)) * 100);
    const long long r = std::llround(redondeo);
    // A step under 10 looks at the last digit and a larger one at the last two: 1573 gives 3 for a
    // step of 5 and 73 for a step of 50.
    auto test = [&] { return r >= 10 ? cents % 100 : cents % 10; };
    // Goes up cent by cent until the ending is zero or the step itself. Zero always comes up, so
    // it ends within 9 cents, or 99 for the larger steps: 1573 stops at 1575 with 5, and 1576 at
    // 1580. A step of 0 accepts only a final zero.
    while (test() != 0 && test() != r)
        ++cents;
    return cents / 100.0;
}

// Asks for margin and rounding and works out both sale prices from the panel's purchase price and
// first tax. Cancelling or a refused number leaves them unchanged.
void TFrmEntradaAlbaranes::MargenClick() {
    QDialog dialog(this);
    dialog.setObjectName("FrmMargen");
    dialog.setWindowTitle("Aplicar Margen Sobre Precio de Compra");
    auto* form = new QFormLayout(&dialog);
    auto* margen = new QLineEdit("0", &dialog);
    margen->setObjectName("EditMargen");
    auto* redondeo = new QLineEdit("5", &dialog);
    redondeo->setObjectName("EditRedondeo");
    form->addRow("Margen en %", margen);
    form->addRow("Redondeo en Centimos (hacia arriba)", redondeo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText("Aceptar");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancelar");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialogs::runModal(&dialog) != QDialog::Accepted) return;
    // A negative margin is accepted without asking, which gives a price below cost.
    const auto percent = typednumbers::ask(margen->text(), {"Margen en %", 0, 100000, Negative::Allowed});
    if (!percent) return;
    const auto cents = typednumbers::ask(redondeo->text(), {"Redondeo en Centimos (hacia arriba)", 0, 50});
    if (!cents) return;
    const double gross = precioConMargen(number(EditPrecio), *percent, number(EditIva), *cents);
    // setText does not trigger netChanged or grossChanged, so both fields are set here. The net
    // price comes from the rounded gross one, which keeps the two in agreement: 15.75 with 21 %
    // gives 13.016529.
    spinpvp->setText(shown(gross, 2));
    spinprecioventa->setText(typedText(gross / (1 + number(EditIva) / 100)));
}

// Writes one row per label into the table auxiliar, marked with this workstation, and hands the
// list to the report "CodBarras". The rows are copied from the articles as they are now; the note
// supplies only article, variation and quantity.
void TFrmEntradaAlbaranes::GenerarEtiquetasClick() {
    if (openNote_.isEmpty()) return;
    Dataset& labels = *ModHotel->Auxiliar;
    // An unfinished edit in the shared label dataset is dropped before the table is emptied
    // underneath it.
    if (labels.isOpen() && labels.state() != Dataset::State::Browse) labels.cancel();
    // The label list starts empty, as the article window leaves it when it opens.
    labellist::reset(shop());
    QSqlQuery lines =
        db::run(shop(),
                "select id_complementog, variacion, cantidad from alb_comg where id_albaran = ? and "
                "id_proveedor = ? order by id_linea",
                {openNote_, openSupplier_});
    struct Wanted {
        QString article;
        int variation;
        int copies;
    };
    // Gathered completely before the inserts start, so the query on the lines is finished by then.
    // A returned line with quantity -2 gives -2 copies, and the loop below makes no label for it.
    QList<Wanted> wanted;
    // One label per unit received, halves to the even number (2.5 gives 2, 3.5 gives 4).
    while (lines.next())
        wanted << Wanted{lines.value(0).toString(), lines.value(1).toInt(),
                         int(std::nearbyint(lines.value(2).toDouble()))};
    // The insert matches columns by position. After the barcode in campo1, common fills campo2 to
    // campo5, the concat campo6, and tail the rest up to puesto, so a field added in one piece
    // needs its place in the others.
    const QString columns =
        "insert into auxiliar (campo1, campo2, campo3, campo4, campo5, campo6, campo7, campo8, "
        "real1, real2, real3, foto1, puesto) ";
    const QString common = "c.idinterno, c.complementog, f.tipo_comg, c.id_complementog, ";
    // Its question mark for the workstation stands in the select list, ahead of those in the where
    // clause, so that value is bound first.
    const QString tail = ", c.unidad, c.descripcion, c.pvp, c.peso, c.pvr, f.imagen, ? ";
    const QString family = "left join tipo_comg f on f.id_tipo_comg = c.id_tipo_comg ";
    for (const Wanted& w : wanted) {
        // Decides where the label gets its data: from the variation if it has a row of its own,
        // otherwise from the article.
        const bool variations =
            db::scalar(shop(), "select count(*) from variaciones where id_complementog = ? and id = ?",
                       {w.article, w.variation})
                .toInt() > 0;
        for (int copy = 0; copy < w.copies; ++copy) {
            // A variation without a barcode uses the article's. The concat lists the parts that
            // are filled in, each after a hyphen: colour Rojo and size XL without lot or expiry
            // give "-Rojo-XL". The other branch does this with the article's own colour and size.
            if (variations)
                db::run(
                    shop(),
                    columns + "select coalesce(nullif(v.codbarras, ''), c.codbarras), " + common +
                        "concat(if(coalesce(v.id_color, '') <> '', concat('-', v.color), ''), "
                        "if(coalesce(v.id_talla, '') <> '', concat('-', v.talla), ''), "
                        "if(coalesce(v.lote, '') <> '', concat('-', v.lote), ''), "
                        "if(v.caducidad is not null, concat('-', date_format(v.caducidad, '%d/%m/%Y')), "
                        "''))" +
                        tail +
                        "from variaciones v join complementog c on c.id_complementog = v.id_complementog " +
                        family + "where v.id_complementog = ? and v.id = ?",
                    {labellist::workstation(), w.article, w.variation});
            else
                db::run(
                    shop(),
                    columns + "select c.codbarras, " + common +
                        "concat(if(coalesce(c.id_color, '') <> '', concat('-', coalesce(co.nombre, '')), "
                        "''), "
                        "if(coalesce(c.id_talla, '') <> '', concat('-', coalesce(ta.nombre, '')), ''))" +
                        tail + "from complementog c " + family +
                        "left join colores co on co.id_color = c.id_color "
                        "left join tallas ta on ta.id_talla = c.id_talla where c.id_complementog = ? limit 1",
                    {labellist::workstation(), w.article});
        }
    }
    // Opened after the inserts, so that the dataset handed to the report holds the new rows.
    labellist::open(labels);
    // ModZelta may be null; the report is then called without the company's data.
    Dataset* empresa = ModZelta ? ModZelta->empresa : nullptr;
    if (empresa && !empresa->isOpen()) empresa->open();
    TFrmFunciones::LLamaReports("CodBarras", false, empresa, nullptr, &labels);
}

// Albaran is shared and lives on after this window. Left in edit state, it would make Buscar
// return without querying the next time the window opens.
void TFrmEntradaAlbaranes::closeEvent(QCloseEvent* event) {
    Dataset* albaran = ModHotel->Albaran;
    if (albaran->state() == Dataset::State::Edit || albaran->state() == Dataset::State::Insert)
        albaran->cancel();
    QDialog::closeEvent(event);
}
