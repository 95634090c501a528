/*
 * Finds articles and edits one of them. filters() turns the search fields into an ArticleFilters,
 * search runs the built query into resultados, and locateArticle opens the selected row in the
 * shared ModHotel->complementog, which holds that one article. bindFields writes what is typed
 * into the dataset, whose signals make showArticle redraw the fields; loading_ and typingIn_ keep
 * the two directions apart. loadProducto fills the pages around the article. The bulk price,
 * kitchen and printer actions send the keys found through the same dataset in one transaction.
 * FormClose must run on closing, since it gives the shared datasets back.
 */
#include "catalogue/unitcomplementog.h"

#include "catalogue/articlelinks.h"
#include "catalogue/prices.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffaccess.h"
#include "core/staffrights.h"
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
#include "printing/reportengine.h"
#include "printing/unitfunciones_devices.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"
#include "widgets/unitimagenes.h"

#include "ui_unitcomplementog.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QRadioButton>
#include <QSerialPort>
#include <QTreeWidgetItem>
#include <cmath>

TFrmComplementoG* FrmComplementoG = nullptr;
// Openers of the neighbouring windows, shared by all instances. The buttons look here when
// clicked, so an opener may be set after this window was built; an unset one leads to
// notAvailable().
TFrmComplementoG::Windows TFrmComplementoG::windows;

namespace {

// Hidden combination articles carry cafeteria "N", so they cannot be opened for editing through
// this query, nor be reached by the bulk changes.
constexpr const char* articlesOnSale =
    "select * from complementog where cafeteria = 'S' and id_complementog = ?";

QString config(const char* key, const char* def) {
    return RegConfig::current().ReadString("CONFIGURACION", key, def);
}

void notAvailable() {
    dialogs::ShowMessage("Ventana no disponible todavía");
}

void openWith(Dataset* d, const QString& sql, const QVariantList& params) {
    d->close();
    d->setSql(sql);
    d->setParams(params);
    d->open();
}

bool editing(const Dataset& d) {
    return d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert;
}

} // namespace

// Runs again at each load of an article. A view does not own its model, so the old one is deleted
// here; otherwise each load would leave one more under the grid. On the first call there is no
// model, and deleting null does nothing.
void TFrmComplementoG::showGrid(QTableView* grid, Dataset* d, const QStringList& fields,
                                const QStringList& captions) {
    auto* model = new DatasetModel(d, grid);
    model->setColumns(fields, captions);
    delete grid->model();
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
}

// FormCreate comes last because it fills and binds what is set up before it. Since
// WA_DeleteOnClose is off, the window object outlives closing; FormClose does the cleaning up
// then, and the destructor just drops the pointers that lead here.
TFrmComplementoG::TFrmComplementoG(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmComplementoG>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    contenedor = ui->contenedor;
    contenedor2 = ui->contenedor2;
    JvDBGrid1 = ui->JvDBGrid1;
    Gridbusqueda = ui->Gridbusqueda;
    LabelResultado = ui->LabelResultado;
    EditCodigo = ui->EditCodigo;
    EditNombre = ui->EditNombre;
    editprecio = ui->editprecio;
    editpvp = ui->editpvp;
    EditIva = ui->EditIva;
    EditCodBarras = ui->EditCodBarras;
    EditIdInterno = ui->EditIdInterno;
    editdescripcion = ui->editdescripcion;
    edittipo = ui->edittipo;
    combofabricante = ui->combofabricante;
    combocolor = ui->combocolor;
    combotalla = ui->combotalla;
    radioventas = ui->radioventas;
    radiostock = ui->radiostock;
    Radioopencart = ui->Radioopencart;
    radiococina = ui->radiococina;
    JvDBNavigator1 = ui->JvDBNavigator1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    DBEdit4 = ui->DBEdit4;
    DBEdit5 = ui->DBEdit5;
    DBEdit6 = ui->DBEdit6;
    DBEdit7 = ui->DBEdit7;
    DBEdit8 = ui->DBEdit8;
    DBLookupComboBox3 = ui->DBLookupComboBox3;
    DBTextPvp = ui->DBTextPvp;
    DBTextMargen = ui->DBTextMargen;
    DBTextBeneficio = ui->DBTextBeneficio;
    panelacciones = ui->panelacciones;
    panelmargen = ui->panelmargen;
    spinmargen = ui->spinmargen;
    spinredondeo = ui->spinredondeo;
    cmbanterior = ui->cmbanterior;
    cmbsiguiente = ui->cmbsiguiente;
    ComboBox1 = ui->ComboBox1;
    ComboBox2 = ui->ComboBox2;
    ComboBox3 = ui->ComboBox3;
    ComboBox4 = ui->ComboBox4;
    ComboImpresoras = ui->ComboImpresoras;
    comboimpresoras2 = ui->comboimpresoras2;
    JvSpinEdit1 = ui->JvSpinEdit1;
    JvSpinEdit2 = ui->JvSpinEdit2;
    spinpreciotarifa = ui->spinpreciotarifa;
    JvRadioGroup1 = ui->JvRadioGroup1;
    radiofifo = ui->radiofifo;
    JvDBGrid10 = ui->JvDBGrid10;
    JvDBGrid6 = ui->JvDBGrid6;
    JvDBGrid9 = ui->JvDBGrid9;
    JvDBGrid8 = ui->JvDBGrid8;
    JvDBGrid13 = ui->JvDBGrid13;
    JvDBGrid14 = ui->JvDBGrid14;
    panelpreciotarifa = ui->panelpreciotarifa;
    checkpvp = ui->checkpvp;
    arbol = ui->arbol;
    DBMemoHtml = ui->DBMemoHtml;
    htmlpreview = ui->htmlpreview;
    checktiendas = ui->checktiendas;
    FechaDesde = ui->FechaDesde;
    FechaHasta = ui->FechaHasta;
    gridtotales = ui->gridtotales;
    gridtickets = ui->gridtickets;
    gridfacturas = ui->gridfacturas;
    gridalbaranes = ui->gridalbaranes;

    const QString shop = TModHotel::connectionName;
    auto query = [this, &shop](const char* name) { return new Dataset(name, shop, this); };
    qbuscacat = query("qbuscacat");
    qtarifas = query("qtarifas");
    qpnotacocina = query("qpnotacocina");
    tipo_comg_comg = query("tipo_comg_comg");
    qproveedores = query("qproveedores");
    qdisponibles = query("qdisponibles");
    qnotas = query("qnotas");
    qtotalventas = query("qtotalventas");
    qtickets = query("qtickets");
    qfacturas = query("qfacturas");
    qalbaranes = query("qalbaranes");
    qtarifas->setTable("comg_tarifa");
    // The net price of a tariff row, worked out from pvptarifa with the tax rate of the article
    // now open. A null pvptarifa stays empty and does not show as 0.
    qtarifas->addCalculatedField("precio", [](const Dataset& d) -> QVariant {
        if (d.isNull("pvptarifa")) return {};
        return TFrmFunciones::RestaIVA(d.number("pvptarifa"), ModHotel->complementog->number("avgiva"));
    });

    resultados = new ArticleListModel(this);
    JvDBGrid1->setModel(resultados);
    connect(resultados, &ArticleListModel::totalCounted, this,
            [this] { LabelResultado->setText(resultados->totalText()); });
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Narrow value columns and a wide name; the grids' fitting widens any column its
    // caption or values need (the list scrolls sideways then).
    QHeaderView* header = JvDBGrid1->horizontalHeader();
    header->setMinimumSectionSize(40);
    for (int c = 0; c < resultados->columnCount(); ++c)
        header->resizeSection(c, c == 4 ? 220 : c >= 12 ? 60 : 72);
    // The article selected in the list is the one the navigator edits.
    connect(JvDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Only while the list is what the user looks at: a refresh behind the article page keeps its
                // article.
                if (!current.isValid() || editing(article()) || contenedor->currentIndex() != 0) return;
                // Caught here because an exception must not leave a slot that Qt calls.
                try {
                    locateArticle(resultados->value(current.row(), "id_complementog").toString());
                } catch (const DbError& e) {
                    dialogs::alert(dialogs::failureText(e));
                }
            });
    timerscaner = new QTimer(this);
    timerscaner->setInterval(1000);
    connect(timerscaner, &QTimer::timeout, this, &TFrmComplementoG::timerscanerTimer);

    // Searches follow every change of a filter, except the bar code (Enter) and the family (its finder).
    for (QLineEdit* e :
         {EditCodigo, EditNombre, editprecio, editpvp, EditIva, EditIdInterno, editdescripcion})
        connect(e, &QLineEdit::textChanged, this, &TFrmComplementoG::CalculaLimite);
    connect(EditCodBarras, &QLineEdit::returnPressed, this, &TFrmComplementoG::EditCodBarrasEnter);
    connect(edittipo, &QLineEdit::textChanged, this, &TFrmComplementoG::edittipoChange);
    // The arrow keys, Escape and Enter typed in edittipo steer the finder grid while the focus
    // stays in the text field.
    edittipo->installEventFilter(this);
    for (QLineEdit* e : {DBEdit3, DBEdit4, DBEdit8})
        e->installEventFilter(this);
    for (QComboBox* c : {combofabricante, combocolor, combotalla})
        connect(c, &QComboBox::currentTextChanged, this, &TFrmComplementoG::CalculaLimite);
    // Switching a group sends toggled for the button going off and for the one going on; reacting
    // to the one going on runs a single search.
    for (QGroupBox* g : {radioventas, radiostock, Radioopencart, radiococina})
        for (QRadioButton* r : g->findChildren<QRadioButton*>())
            connect(r, &QRadioButton::toggled, this, [this](bool on) {
                if (on) CalculaLimite();
            });
    connect(JvDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmComplementoG::JvDBGrid1TitleClick);
    connect(JvDBGrid1, &QTableView::clicked, this,
            [this](const QModelIndex& i) { JvDBGrid1CellClick(i.row(), i.column()); });
    connect(JvDBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { JvDBNavigator1Click(b); });
    connect(contenedor, &QTabWidget::currentChanged, this, &TFrmComplementoG::contenedorChange);
    connect(ui->BtnSalir, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->BitBtnGeneraCod, &QPushButton::clicked, this, &TFrmComplementoG::BitBtnGeneraCodClick);
    connect(ui->AdvGlowButton6, &QPushButton::clicked, this, &TFrmComplementoG::AdvGlowButton6Click);
    connect(cmbanterior, &QPushButton::clicked, this, &TFrmComplementoG::cmbanteriorClick);
    connect(cmbsiguiente, &QPushButton::clicked, this, &TFrmComplementoG::cmbsiguienteClick);
    connect(ui->BtnMargen, &QPushButton::clicked, this, &TFrmComplementoG::BtnMargenClick);
    connect(ui->BtnMargenAceptar, &QPushButton::clicked, this, &TFrmComplementoG::BtnMargenAceptarClick);
    connect(ui->BtnMargenCancelar, &QPushButton::clicked, panelmargen, &QWidget::hide);
    connect(ui->BtnAplicarImporte, &QPushButton::clicked, this, &TFrmComplementoG::aplicarImporte);
    connect(ui->BtnAplicarPorcentaje, &QPushButton::clicked, this, &TFrmComplementoG::aplicarPorcentaje);
    connect(ui->BtnCocinaSi, &QPushButton::clicked, this, [this] { marcarCocina(true); });
    connect(ui->BtnCocinaNo, &QPushButton::clicked, this, [this] { marcarCocina(false); });
    connect(ui->BtnImpresoraBloque, &QPushButton::clicked, this, [this] { aplicarImpresora(false); });
    connect(ui->BtnImpresora2Bloque, &QPushButton::clicked, this, [this] { aplicarImpresora(true); });
    connect(ui->BtnAplicarFifo, &QPushButton::clicked, this, &TFrmComplementoG::aplicarFifo);
    connect(ui->BtnEliminarLotes, &QPushButton::clicked, this, &TFrmComplementoG::eliminarLotesSinStock);
    connect(ui->BtnTarifaAceptar, &QPushButton::clicked, this, &TFrmComplementoG::tarifaAceptar);
    connect(ui->BtnTarifaCancelar, &QPushButton::clicked, this, &TFrmComplementoG::tarifaCancelar);
    connect(ui->BtnAddCategoria, &QPushButton::clicked, this, &TFrmComplementoG::BtnAddCategoriaClick);
    connect(ui->BtnImpSeleccionar, &QPushButton::clicked, this, [this] { impresoraSeleccionar(false); });
    connect(ui->BtnImp2Seleccionar, &QPushButton::clicked, this, [this] { impresoraSeleccionar(true); });
    connect(ui->BtnImpEliminar, &QPushButton::clicked, this, [this] { impresoraEliminar(false); });
    connect(ui->BtnImp2Eliminar, &QPushButton::clicked, this, [this] { impresoraEliminar(true); });
    // itemChanged is also sent when loadProducto ticks the linked shops; without loading_ that
    // would be taken for the user's change.
    connect(checktiendas, &QListWidget::itemChanged, this, [this] {
        if (!loading_) tiendasClick();
    });
    connect(FechaDesde, &QDateEdit::dateChanged, this, &TFrmComplementoG::loadVentas);
    connect(FechaHasta, &QDateEdit::dateChanged, this, &TFrmComplementoG::loadVentas);
    limitToColumn(DBMemoHtml, &article(), "html");
    // setPlainText in showArticle sends textChanged too. The preview must follow in that case, but
    // loading_ stops the text from being written back, which would put an article into edit state
    // just by showing it.
    connect(DBMemoHtml, &QPlainTextEdit::textChanged, this, [this] {
        htmlpreview->setHtml(DBMemoHtml->toPlainText());
        Dataset& a = article();
        if (loading_ || !a.isOpen() || a.recNo() < 0) return;
        if (!editing(a)) a.edit();
        a.setValue("html", DBMemoHtml->toPlainText());
    });
    auto onColumn = [](QTableView* grid, int column, std::function<void(int)> fn) {
        connect(grid, &QTableView::clicked, grid, [column, fn](const QModelIndex& i) {
            if (column < 0 || i.column() == column) fn(i.row());
        });
    };
    // For the grids filled in loadProducto the numbers are places in the field lists it hands to
    // showGrid: 3 and 4 are editar and activo of the tariffs, 1 is the assign or remove cell, 0 is
    // id_albaran. A column inserted there shifts them.
    onColumn(JvDBGrid10, 3, [this](int r) { tarifaEditar(r); });
    onColumn(JvDBGrid10, 4, [this](int r) { tarifaActivoClick(r); });
    onColumn(JvDBGrid6, 1, [this](int r) { categoriaEliminar(r); });
    onColumn(JvDBGrid9, 1, [this](int r) { proveedorAsignar(r); });
    onColumn(JvDBGrid8, 1, [this](int r) { proveedorEliminar(r); });
    onColumn(JvDBGrid13, 1, [this](int r) { notaAsignar(r); });
    onColumn(JvDBGrid14, 1, [this](int r) { notaEliminar(r); });
    onColumn(gridtickets, 4, [this](int r) { ticketMostrar(r); });
    onColumn(gridfacturas, 4, [this](int r) { facturaMostrar(r); });
    onColumn(gridalbaranes, 0, [this](int r) { albaranClick(r); });
    // Each button is paired with a pointer to a member of Windows, so one handler serves four
    // windows. The family window finds a browsed article already put into edit state.
    for (auto [button, seam] :
         {std::pair{ui->BtnFamilia, &Windows::families}, std::pair{ui->BtnComposicion, &Windows::packs},
          std::pair{ui->BtnCombinacion, &Windows::combinations},
          std::pair{ui->BtnImportarCsv, &Windows::importCsv}})
        connect(button, &QPushButton::clicked, this, [this, button, seam] {
            if (button == ui->BtnFamilia && article().isOpen() &&
                article().state() == Dataset::State::Browse && article().recNo() >= 0)
                article().edit();
            if (windows.*seam)
                (windows.*seam)(this);
            else
                notAvailable();
        });
    // Enter in a filter runs the search; no button of the window takes it as its default.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(ui->BtnExportarCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(JvDBGrid1, "csv"); });
    connect(ui->BtnExportarExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(JvDBGrid1, "xls"); });

    buildVariationPages();
    buildLabelPanel();
    FrmComplementoG = this;
    FormCreate();
}

// articleDeleted captures this window, so it has to go before the window does. ModHotel is tested
// because it may be gone already at shutdown.
TFrmComplementoG::~TFrmComplementoG() {
    if (ModHotel) ModHotel->articleDeleted = nullptr;
    if (FrmComplementoG == this) FrmComplementoG = nullptr;
}

Dataset& TFrmComplementoG::article() const {
    return *ModHotel->complementog;
}

// The place of the checked button among the group's buttons, counted in the order findChildren
// gives them. With none checked it is 0, which filters() reads as no condition. The order of the
// buttons in the form is therefore part of the meaning.
int TFrmComplementoG::choice(QGroupBox* group) const {
    const auto buttons = group->findChildren<QRadioButton*>();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return i;
    return 0;
}

// Order matters: the combos are filled before bindFields, whose last step shows the article, and
// CalculaLimite comes at the end, when the filters, the sort order and the hidden groups are
// settled.
void TFrmComplementoG::FormCreate() {
    TFrmFunciones::cargartextos(this);
    JvDBNavigator1->setDataset(ModHotel->complementog);
    TFrmImagenes::PonNavigator2(JvDBNavigator1);
    JvDBNavigator1->setConfirmDelete(false);
    // Delete is left out: an article is removed through column 13 of the list.
    JvDBNavigator1->setVisibleButtons({DbNavigator::Insert, DbNavigator::Edit, DbNavigator::Post,
                                       DbNavigator::Cancel, DbNavigator::Refresh});
    // The shared dataset holds the one article being edited: never the whole catalogue.
    openWith(&article(), articlesOnSale, {QString()});
    // Called when an article has been deleted through the data module, so the list drops it. It
    // stays set until FormClose or the destructor clears it.
    ModHotel->articleDeleted = [this] {
        try {
            resultados->refresh();
            LabelResultado->setText(resultados->totalText());
        } catch (const DbError& e) {
            dialogs::alert(dialogs::failureText(e));
        }
    };

    for (auto [combo, ds] :
         {std::pair{combofabricante, ModHotel->fabricante}, std::pair{combocolor, ModHotel->Colores},
          std::pair{combotalla, ModHotel->Tallas}}) {
        // Filling a combo changes its text, and each change would start a search. The empty first
        // entry stands for no filter.
        QSignalBlocker block(combo);
        if (!ds->isOpen()) ds->open();
        TFrmFunciones::RellenaCombo(combo, *ds, "nombre");
        combo->insertItem(0, QString());
        combo->setCurrentIndex(0);
    }
    DBLookupComboBox3->clear();
    Dataset* families = ModHotel->tipo_comg;
    if (!families->isOpen()) families->open();
    for (int i = 0; i < families->recordCount(); ++i)
        DBLookupComboBox3->addItem(families->valueAt(i, "tipo_comg").toString(),
                                   families->valueAt(i, "id_tipo_comg"));
    // activated is sent for the user's choice alone, so the setCurrentIndex in showArticle does
    // not mark the article as edited. The item's data is the family id that goes into the row.
    connect(DBLookupComboBox3, &QComboBox::activated, this, [this](int i) {
        Dataset& a = article();
        if (!a.isOpen() || a.recNo() < 0) return;
        if (!editing(a)) a.edit();
        a.setValue("id_tipo_comg", DBLookupComboBox3->itemData(i));
    });

    sortColumn = 1;
    sortAscending = true;
    Gridbusqueda->hide();
    panelmargen->hide();
    panelpreciotarifa->hide();
    contenedor->setCurrentIndex(0);
    contenedor->setTabEnabled(1, false);
    const QStringList printers = report::printerNames();
    for (QComboBox* c : {ComboImpresoras, comboimpresoras2, ComboBox3, ComboBox4}) {
        c->clear();
        c->addItem("Default");
        c->addItems(printers);
    }
    {
        // Without the blockers each date set would run loadVentas before an article is open.
        QSignalBlocker a(FechaDesde), b(FechaHasta);
        FechaDesde->setDate(QDate::currentDate().addDays(-30));
        FechaHasta->setDate(QDate::currentDate());
    }
    buildTree();

    if (config("hosteleria", "S") == "N") {
        contenedor2->setTabVisible(contenedor2->indexOf(ui->tabhosteleria), false);
        radiococina->hide();
        ui->grupohosteleria->hide();
    }
    Dataset* web = ModHotel->opencart;
    if (!web->isOpen()) web->open();
    if (web->isEmpty() || web->text("activo") != "Y") Radioopencart->hide();

    // Rights of the employee logged in at this workstation; none known, none given.
    const int employee = FrmPadre ? FrmPadre->idcamarero : 0;
    // Without verPrecioCompra, columns 8 to 10 of the list and the purchase price, margin and
    // profit fields of the article page are hidden, along with the button of the margin tool.
    // Employee 0 stands for no main window.
    verPrecioCompra = staffrights::has(ModHotel->zeltahotel(), employee, "verpreciocompra");
    cambiaStock = staffrights::has(ModHotel->zeltahotel(), employee, "cambiastock");
    for (int c : {8, 9, 10})
        JvDBGrid1->setColumnHidden(c, !verPrecioCompra);
    for (QWidget* w :
         std::initializer_list<QWidget*>{DBEdit8, ui->LblPrecioCompra, ui->BtnMargen, DBTextMargen,
                                         ui->LblMargen, DBTextBeneficio, ui->LblBeneficio})
        w->setVisible(verPrecioCompra);

    // The scanner is optional: with no device name or a port that does not open, scanner_ stays
    // null, the timer is not started and the window works without it.
    if (config("scaner", "N") == "S") {
        const QString device = TFrmFunciones::devicePath(config("puertoscaner", "COM1"));
        if (!device.isEmpty()) {
            scanner_ = std::make_unique<QSerialPort>(device);
            scanner_->setBaudRate(9600);
            scanner_->setDataBits(QSerialPort::Data8);
            scanner_->setParity(QSerialPort::NoParity);
            scanner_->setStopBits(QSerialPort::OneStop);
            scanner_->setFlowControl(QSerialPort::NoFlowControl);
            if (scanner_->open(QIODevice::ReadOnly))
                timerscaner->start();
            else
                scanner_.reset(); // no scanner then
        }
    }

    checktiendas->clear();
    // The text is the shop id, a dash and its address. loadProducto cuts the id back out with
    // section('-', 0, 0), so "3-shop" gives "3"; the id has to stay in front.
    for (int i = 0; i < web->recordCount(); ++i) {
        auto* item = new QListWidgetItem(web->valueAt(i, "id").toString() + "-" +
                                         web->valueAt(i, "opencarturl").toString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        checktiendas->addItem(item);
    }
    bindFields();
    CalculaLimite();
}

void TFrmComplementoG::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// Unsaved changes are cancelled first, then the shared datasets get their general queries back in
// place of the ones narrowed to an article. Left out, other windows would see one article and a
// partial list of suppliers.
void TFrmComplementoG::FormClose() {
    Dataset& a = article();
    if (editing(a)) a.cancel();
    a.close();
    a.setSql("select * from complementog");
    a.setParams({});
    a.openDeferred();
    Dataset* suppliers = ModHotel->Proveedores;
    suppliers->close();
    suppliers->setSql("select * from proveedor order by Razon_Social");
    suppliers->setParams({});
    suppliers->openDeferred();
    // The shared picture and lot datasets go back to what other windows expect of them.
    for (auto [d, sql] : {std::pair{ModHotel->complementogimg, "select * from complementogimg"},
                          std::pair{ModHotel->productoimgs, "select * from productoimgs"},
                          std::pair{ModHotel->caducidades, "select * from variaciones where tipo = 'F'"}}) {
        if (editing(*d)) d->cancel();
        d->close();
        d->setSql(sql);
        d->setParams({});
        d->openDeferred();
    }
    timerscaner->stop();
    scanner_.reset();
    // Cleared so that a deletion made later from elsewhere does not refresh the list of a closed
    // window.
    ModHotel->articleDeleted = nullptr;
}

// ---------------------------------------------------------------- search

ArticleFilters TFrmComplementoG::filters() const {
    ArticleFilters f;
    f.id = EditCodigo->text();
    f.name = EditNombre->text();
    f.precio = editprecio->text();
    f.pvp = editpvp->text();
    f.iva = EditIva->text();
    f.barcode = barcodeFilter_;
    f.idinterno = EditIdInterno->text();
    f.descripcion = editdescripcion->text();
    // A typed family with no match gives familyGiven true with family left empty, which tells a
    // search for an unknown family from a search without one.
    f.familyGiven = !edittipo->text().isEmpty();
    if (f.familyGiven) {
        // The highlighted row of the finder decides, or the first row when none is. The grid may
        // be hidden by now; its current row and qbuscacat still hold the choice.
        const QModelIndex i = Gridbusqueda->currentIndex();
        const int row = i.isValid() ? i.row() : 0;
        if (qbuscacat->isOpen() && row < qbuscacat->recordCount())
            f.family = qbuscacat->valueAt(row, "id_tipo_comg").toString();
    }
    f.manufacturer = combofabricante->currentText();
    f.colour = combocolor->currentText();
    f.size = combotalla->currentText();
    // Indexed by choice(): 0 sets no condition, 1 and 2 pick yes and no. The columns differ in
    // their letter for yes, "S" for venta and inventario, "Y" for opencart and cocina.
    const char* sn[] = {"", "S", "N"};
    const char* yn[] = {"", "Y", "N"};
    f.venta = sn[choice(radioventas)];
    f.inventario = sn[choice(radiostock)];
    Dataset* web = ModHotel->opencart;
    if (web->isOpen() && !web->isEmpty() && web->text("activo") == "Y")
        f.opencart = yn[choice(Radioopencart)];
    if (config("hosteleria", "N") == "S") f.cocina = yn[choice(radiococina)];
    return f;
}

void TFrmComplementoG::CalculaLimite() {
    search(false);
}

// Bar code and manufacturer are looked up first, because build() works from the ids found and does
// not get the database itself. sortOnly is handed on to the list, for the same filters in another
// order.
void TFrmComplementoG::search(bool sortOnly) {
    try {
        ArticleFilters f = filters();
        if (!f.barcode.isEmpty())
            f.barcodeVariationArticles = ArticleFilters::variationArticles(ModHotel->zeltahotel(), f.barcode);
        if (!f.manufacturer.isEmpty())
            f.manufacturerIdsFound = ArticleFilters::manufacturerIds(ModHotel->zeltahotel(), f.manufacturer);
        resultados->run(ModHotel->zeltahotel(), ArticleQuery::build(f, sortColumn, sortAscending), sortOnly);
        LabelResultado->setText(resultados->totalText());
        // While the list page shows, selecting the first row sets off currentRowChanged, which
        // opens that article in the shared dataset, so the navigator has one to work on.
        if (resultados->rowCount() > 0) JvDBGrid1->setCurrentIndex(resultados->index(0, 0));
    } catch (const DbError& e) {
        // The list shown stays; the message goes to the main window's alert.
        dialogs::alert(dialogs::failureText(e));
    }
}

void TFrmComplementoG::JvDBGrid1TitleClick(int column) {
    if (column < 0 || column >= 12) return;
    // sortColumn counts from 1. A title clicked again turns the order, another one starts
    // ascending: from the initial column 1 ascending, title 0 gives descending, and title 4 then
    // gives column 5 ascending.
    const int number = column + 1;
    sortAscending = !(number == sortColumn && sortAscending);
    sortColumn = number;
    search(true);
}

// Keeps its own copy of the code, so digits typed or scanned one by one start no search and the
// other filters go on using the last code confirmed. Emptying the field takes effect with the next
// Enter.
void TFrmComplementoG::EditCodBarrasEnter() {
    barcodeFilter_ = EditCodBarras->text();
    CalculaLimite();
}

// Offers the families that hold the typed text and highlights the first, so Enter can take it. The
// article search waits for edittipoKey. An emptied field also closes qbuscacat, which leaves no
// old family for filters() to pick up.
void TFrmComplementoG::edittipoChange() {
    const QString text = edittipo->text();
    if (text.isEmpty()) {
        Gridbusqueda->hide();
        qbuscacat->close();
        return;
    }
    try {
        openWith(qbuscacat,
                 "select id_tipo_comg, tipo_comg from tipo_comg where cafeteria = 'S' and tipo_comg like ? "
                 "order by tipo_comg",
                 {TFrmFunciones::likeContaining(text)});
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    showGrid(Gridbusqueda, qbuscacat, {"id_tipo_comg", "tipo_comg"}, {"Id", "Categoría"});
    Gridbusqueda->setVisible(!qbuscacat->isEmpty());
    if (!qbuscacat->isEmpty()) Gridbusqueda->setCurrentIndex(Gridbusqueda->model()->index(0, 0));
}

// Moves in the finder while the typing goes on in edittipo. Rows count as 0 while qbuscacat is
// closed or the grid has no model yet, so Down and Enter then do nothing.
void TFrmComplementoG::edittipoKey(int key) {
    QAbstractItemModel* m = Gridbusqueda->model();
    const int rows = m && qbuscacat->isOpen() ? m->rowCount() : 0;
    const int row = Gridbusqueda->currentIndex().isValid() ? Gridbusqueda->currentIndex().row() : 0;
    switch (key) {
    case Qt::Key_Down:
        if (row + 1 < rows) Gridbusqueda->setCurrentIndex(m->index(row + 1, 0));
        break;
    case Qt::Key_Up:
        if (row > 0) Gridbusqueda->setCurrentIndex(m->index(row - 1, 0));
        break;
    case Qt::Key_Escape:
        Gridbusqueda->hide();
        CalculaLimite();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!Gridbusqueda->isHidden() && rows > 0) {
            {
                // Writing the full name would otherwise run edittipoChange, which searches again
                // and puts the highlight back on the first match. With "be" typed and the second
                // match chosen, filters() could then read another family than the one picked.
                QSignalBlocker block(edittipo);
                edittipo->setText(qbuscacat->valueAt(row, "tipo_comg").toString());
            }
            Gridbusqueda->hide();
            CalculaLimite();
        }
        break;
    default:
        break;
    }
}

bool TFrmComplementoG::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imagenarticulo && event->type() == QEvent::MouseButtonRelease) {
        CargarImagenClick();
        return true;
    }
    if (watched == edittipo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Escape || key == Qt::Key_Return ||
            key == Qt::Key_Enter) {
            edittipoKey(key);
            return true;
        }
    }
    // A decimal key in a price field types the workstation's separator.
    if (event->type() == QEvent::KeyPress &&
        (watched == DBEdit3 || watched == DBEdit4 || watched == DBEdit8)) {
        // With a comma as separator, the point key inserts a comma and is swallowed. A key that
        // already is the separator goes the normal way, as does any other key.
        auto* k = static_cast<QKeyEvent*>(event);
        const QChar sep = QLocale().decimalPoint().at(0);
        if ((k->text() == "." || k->text() == ",") && k->text() != QString(sep)) {
            static_cast<QLineEdit*>(watched)->insert(QString(sep));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Makes the article the one row of the shared dataset, dropping unsaved changes to the row before.
// False means it is not, or no longer, in the catalogue on sale; a failed query comes out as
// DbError.
bool TFrmComplementoG::locateArticle(const QString& key) {
    Dataset& a = article();
    if (editing(a)) a.cancel();
    openWith(&a, articlesOnSale, {key});
    return !a.isEmpty();
}

void TFrmComplementoG::JvDBGrid1CellClick(int row, int column) {
    if (row < 0 || row >= resultados->rowCount()) return;
    const QString key = resultados->value(row, "id_complementog").toString();
    if (column != 12 && column != 13) return;
    if (!locateArticle(key)) {
        // The list was read before another workstation deleted the article.
        const QString name = resultados->value(row, "producto").toString();
        dialogs::ShowMessage(articleLinks::goneMessage("El producto " + name, "The product " + name));
        CalculaLimite();
        return;
    }
    if (column == 12) {
        // Put into edit state first, so the Edit branch of JvDBNavigator1Click does not locate the
        // article a second time.
        article().edit();
        JvDBNavigator1Click(DbNavigator::Edit);
    } else {
        try {
            article().tryRemove();
        } catch (const DbError& e) {
            dialogs::alert(dialogs::failureText(e));
        }
        // A retired article leaves the list as well.
        CalculaLimite();
    }
}

// ---------------------------------------------------------------- edited article

void TFrmComplementoG::bindFields() {
    struct Link {
        QLineEdit* edit;
        const char* field;
    };
    const Link links[] = {{DBEdit1, "id_complementog"},
                          {DBEdit2, "complementog"},
                          {DBEdit3, "precio"},
                          {DBEdit4, "avgiva"},
                          {DBEdit5, "idinterno"},
                          {DBEdit6, "codbarras"},
                          {DBEdit7, "impuesto2"},
                          {DBEdit8, "precio_compra"},
                          {ui->DBEditAlias, "alias"},
                          {ui->DBEditUnidad, "unidad"},
                          {ui->DBEditPeso, "peso"},
                          {ui->DBEditPvr, "pvr"},
                          {ui->DBEditSortOrder, "sort_order"},
                          {ui->DBEditDescripcion, "descripcion"},
                          {ui->DBEditFriendly, "friendly"},
                          {ui->DBEditImpresora, "impresora"},
                          {ui->DBEditImpresora2, "impresora2"}};
    for (const Link& l : links) {
        // The id is given by the data module and the printers are set through their buttons, so
        // these three take no typing.
        if (l.edit == DBEdit1 || l.edit == ui->DBEditImpresora || l.edit == ui->DBEditImpresora2) continue;
        const QString field = l.field;
        const bool number =
            QStringList{"precio", "avgiva", "impuesto2", "precio_compra", "peso", "pvr", "sort_order"}
                .contains(field);
        QLineEdit* edit = l.edit;
        if (!number) limitToColumn(edit, &article(), field);
        // textEdited is sent for typing and not for setText, so the redraw from showArticle does
        // not come back as an edit.
        connect(l.edit, &QLineEdit::textEdited, this, [this, field, number, edit](const QString& text) {
            Dataset& a = article();
            // A row being inserted may have no record number yet, so the Insert state counts as
            // having an article.
            if (!a.isOpen() || (a.recNo() < 0 && a.state() != Dataset::State::Insert)) return;
            if (!editing(a)) a.edit();
            // The setValue calls below set off showArticle, which would reformat the field under
            // the cursor; typingIn_ exempts it. Done clears the pointer on each way out, an
            // exception included, so that the field is redrawn normally afterwards.
            typingIn_ = edit;
            struct Done {
                QLineEdit*& p;
                ~Done() { p = nullptr; }
            } done{typingIn_};
            // While the tick shows, the price and the rate are read with tax: the price with
            // tax stays what it was when the rate changes.
            if ((field == "precio" || field == "avgiva") && showsPriceWithTax() && a.text("ivainc") != "Y") {
                // With precio 10, a rate of 21 and pvp 12.10, typing the rate 10 first turns the
                // row into ivainc "Y" with precio 12.10; then the new rate is set, and 12.10 stays
                // the price with tax. pvp is read before either field changes.
                const QVariant withTax = a.value("pvp");
                a.setValue("ivainc", "Y");
                a.setValue("precio", withTax);
            }
            if (number) {
                // Empty text becomes null and not 0. Text that parses becomes a number; text that
                // does not is stored as typed, and showArticle leaves it on screen.
                const auto v = typednumbers::parse(text);
                a.setValue(field, text.isEmpty() ? QVariant() : v ? QVariant(*v) : QVariant(text));
            } else {
                a.setValue(field, text);
            }
        });
    }
    struct Check {
        QCheckBox* box;
        const char* field;
        const char* on;
    };
    // The third entry is the letter for yes, "Y" or "S" by column, and must match what showArticle
    // compares with. No is "N" for all of them.
    const Check checks[] = {{ui->DBCheckBoxIvaInc, "ivainc", "Y"},
                            {ui->DBCheckFavorito, "favorito", "Y"},
                            {ui->DBCheckInventario, "inventario", "S"},
                            {ui->DBCheckCambioPrecio, "permitircambioprecio", "S"},
                            {ui->DBCheckVenta, "venta", "S"},
                            {ui->DBCheckOpencart, "sincopencart", "Y"},
                            {ui->DBCheckCocina, "cocina", "Y"},
                            {ui->DBCheckAutoadd, "autoadd", "S"},
                            {ui->DBCheckOpciones, "solicitaopciones", "S"},
                            {ui->DBCheckSincHtml, "sinchtml", "Y"}};
    for (const Check& c : checks) {
        const QString field = c.field, on = c.on, off = "N";
        connect(c.box, &QCheckBox::clicked, this, [this, field, on, off](bool checked) {
            Dataset& a = article();
            if (!a.isOpen() || (a.recNo() < 0 && a.state() != Dataset::State::Insert)) return;
            if (!editing(a)) a.edit();
            if (field == "ivainc") {
                // Ticked over a net price, the field reads the price with tax, and a save keeps it.
                if (checked && a.text("ivainc") != "Y" && !a.isNull("pvp"))
                    a.setValue("precio", a.value("pvp"));
                // Remembered before ivainc is written, because that write redraws the article and
                // showsPriceWithTax then has to see the new choice.
                taxIncluded_ = checked;
            }
            a.setValue(field, checked ? on : off);
        });
    }
    // loadProducto sets loading_ while it opens its datasets and calls showArticle itself
    // beforehand, so the redraws in between are skipped.
    auto refreshShown = [this] {
        if (!loading_) showArticle();
    };
    connect(&article(), &Dataset::currentChanged, this, refreshShown);
    connect(&article(), &Dataset::rowChanged, this, refreshShown);
    connect(&article(), &Dataset::rowsReset, this, refreshShown);
    showArticle();
}

// The row can say "N" while the user still wants to read prices with tax; taxIncluded_ remembers
// that wish for the article named in taxIncludedArticle_ and no other.
bool TFrmComplementoG::showsPriceWithTax() {
    Dataset& a = article();
    return a.text("ivainc") == "Y" || (taxIncluded_ && !taxIncludedArticle_.isEmpty() &&
                                       a.text("id_complementog") == taxIncludedArticle_);
}

void TFrmComplementoG::showArticle() {
    Dataset& a = article();
    const bool has = a.isOpen() && (a.recNo() >= 0 || a.state() == Dataset::State::Insert);
    auto text = [&](const char* f) { return has ? a.text(f) : QString(); };
    // Another article brings its own tick. For the same one this method just turns the tick on; it
    // goes off through the check box, or on Cancel, where the cleared taxIncludedArticle_ makes
    // this branch read ivainc again.
    if (text("id_complementog") != taxIncludedArticle_) {
        taxIncludedArticle_ = text("id_complementog");
        taxIncluded_ = text("ivainc") == "Y";
    } else if (text("ivainc") == "Y") {
        taxIncluded_ = true;
    }
    const bool withTax = has && showsPriceWithTax();
    // A price keeps its cents and at most four decimals: 12,50, 10,3306.
    auto price = [](double value, int decimals) {
        // A value shown as "12" first gets its separator and then zeros until two digits follow
        // it: "12,00". Longer fractions, up to the given decimals, are left alone.
        QString shown = typednumbers::shown(value, decimals);
        const QString point = QLocale().decimalPoint();
        if (!shown.contains(point)) shown += point;
        while (shown.size() - shown.indexOf(point) - point.size() < 2)
            shown += '0';
        return shown;
    };
    // Numbers in the workstation's form, never a double's raw digits.
    auto number = [&](const char* f, int decimals) {
        // Null stays empty, so that an unset price differs from 0. A limit of two decimals marks a
        // price, which goes through price() with up to four; other numbers go to
        // typednumbers::shown with their own limit.
        if (!has || a.isNull(f)) return QString();
        const QVariant v = a.value(f);
        // A text typed that reads as no number stays as typed, for the save to refuse.
        if (v.typeId() == QMetaType::QString && !typednumbers::parse(v.toString())) return v.toString();
        return decimals == 2 ? price(a.number(f), 4) : typednumbers::shown(a.number(f), decimals);
    };
    // The field being typed in keeps what the user typed ("12." stays until the next digit).
    auto setText = [this](QLineEdit* e, const QString& t) {
        if (e != typingIn_ && e->text() != t) e->setText(t);
    };
    setText(DBEdit1, text("id_complementog"));
    setText(DBEdit2, text("complementog"));
    // precio means two things: with ivainc "Y" it is the price with tax, otherwise the net one.
    // When the tick shows over a net precio, pvp is what has to be read here: precio 10 with pvp
    // 12.10 shows 12.10.
    setText(DBEdit3, withTax && a.text("ivainc") != "Y" ? number("pvp", 2) : number("precio", 2));
    setText(DBEdit4, number("avgiva", 3));
    setText(DBEdit5, text("idinterno"));
    setText(DBEdit6, text("codbarras"));
    setText(DBEdit7, number("impuesto2", 3));
    setText(DBEdit8, number("precio_compra", 2));
    setText(ui->DBEditAlias, text("alias"));
    setText(ui->DBEditUnidad, text("unidad"));
    setText(ui->DBEditPeso, number("peso", 3));
    setText(ui->DBEditPvr, number("pvr", 3));
    setText(ui->DBEditSortOrder, number("sort_order", 0));
    setText(ui->DBEditDescripcion, text("descripcion"));
    setText(ui->DBEditFriendly, text("friendly"));
    setText(ui->DBEditImpresora, text("impresora"));
    setText(ui->DBEditImpresora2, text("impresora2"));
    ui->DBCheckBoxIvaInc->setChecked(withTax);
    ui->DBCheckFavorito->setChecked(text("favorito") == "Y");
    ui->DBCheckInventario->setChecked(text("inventario") == "S");
    ui->DBCheckCambioPrecio->setChecked(text("permitircambioprecio") == "S");
    ui->DBCheckVenta->setChecked(text("venta") == "S");
    ui->DBCheckOpencart->setChecked(text("sincopencart") == "Y");
    ui->DBCheckCocina->setChecked(text("cocina") == "Y");
    ui->DBCheckAutoadd->setChecked(text("autoadd") == "S");
    ui->DBCheckOpciones->setChecked(text("solicitaopciones") == "S");
    ui->DBCheckSincHtml->setChecked(text("sinchtml") == "Y");
    const int family = DBLookupComboBox3->findData(text("id_tipo_comg"));
    DBLookupComboBox3->setCurrentIndex(family);
    // Margin and profit show for a row as stored; during an edit they are left blank, while pvp
    // goes on showing.
    const bool saved = has && a.state() == Dataset::State::Browse;
    DBTextPvp->setText(has ? price(a.number("pvp"), 2) : QString());
    DBTextMargen->setText(saved ? price(a.number("margen"), 2) : QString());
    DBTextBeneficio->setText(saved ? price(a.number("beneficio"), 2) : QString());
    // Replacing the text under the cursor would throw the user's position away, so the memo is
    // left alone while it has the focus. loading_ keeps the textChanged handler from writing back,
    // and its former value is restored because a load may be under way.
    if (!DBMemoHtml->hasFocus()) {
        const bool was = loading_;
        loading_ = true;
        DBMemoHtml->setPlainText(text("html"));
        loading_ = was;
    }
}

// During an edit the navigator offers saving and cancelling alone. The list page and the buttons
// for the previous and next article lead to locateArticle, which would cancel the edit without
// asking, so they are locked.
void TFrmComplementoG::setEditing(bool on) {
    contenedor->setTabEnabled(0, !on);
    contenedor->setTabEnabled(2, !on);
    if (on)
        JvDBNavigator1->setVisibleButtons({DbNavigator::Post, DbNavigator::Cancel});
    else
        JvDBNavigator1->setVisibleButtons({DbNavigator::Insert, DbNavigator::Edit, DbNavigator::Post,
                                           DbNavigator::Cancel, DbNavigator::Refresh});
    cmbanterior->setEnabled(!on);
    cmbsiguiente->setEnabled(!on);
}

// Follows up on what the navigator did to the dataset: it sets the page, the allowed buttons and
// the flags. JvDBGrid1CellClick calls it directly too, so Edit and Insert look whether the dataset
// is being edited already.
void TFrmComplementoG::JvDBNavigator1Click(int button) {
    Dataset& a = article();
    switch (button) {
    case DbNavigator::Edit: {
        if (contenedor->currentIndex() == 0) {
            const QModelIndex i = JvDBGrid1->currentIndex();
            if (resultados->rowCount() == 0) return;
            if (!editing(a)) {
                if (!locateArticle(
                        resultados->value(i.isValid() ? i.row() : 0, "id_complementog").toString()))
                    return;
                a.edit();
            }
        }
        // Switching to page 1 sends currentChanged, which runs loadProducto. If that page is
        // already open no signal comes, so the redraw has to be done by hand. inserting_ is
        // cleared before the switch, as loadProducto reads it.
        const bool wasShowing = contenedor->currentIndex() == 1;
        inserting_ = false;
        contenedor->setTabEnabled(1, true);
        contenedor->setCurrentIndex(1);
        setEditing(true);
        if (wasShowing) showArticle();
        break;
    }
    case DbNavigator::Insert: {
        if (!editing(a)) {
            if (!a.isOpen()) openWith(&a, articlesOnSale, {QString()});
            a.append();
        }
        const QString withVat = config("PrecioIvaProductos", "S");
        if (withVat == "S") a.setValue("ivainc", "Y");
        if (withVat == "N") a.setValue("ivainc", "N");
        for (const char* f : {"venta", "compra", "inventario"})
            a.setValue(f, "S");
        const QString vat = config("IvaDefecto", "");
        if (!vat.isEmpty()) a.setValue("avgiva", vat.toDouble());
        a.setValue("impuesto2", config("Impuesto2Defecto", "0").toDouble());
        // Set before the page switch, so loadProducto disables the pages whose rows would need a
        // stored article id.
        inserting_ = true;
        const bool wasShowing = contenedor->currentIndex() == 1;
        contenedor->setTabEnabled(1, true);
        contenedor->setCurrentIndex(1);
        if (wasShowing) loadProducto();
        contenedor2->setCurrentIndex(0);
        setEditing(true);
        panelacciones->hide();
        DBLookupComboBox3->setFocus();
        showArticle();
        break;
    }
    case DbNavigator::Post:
        // The navigator saved the article: its picture change goes with it.
        if (a.state() == Dataset::State::Browse) applyPictureChange();
        // Cleared before loadProducto, which then opens the related pages for an article just
        // created.
        inserting_ = false;
        setEditing(false);
        CalculaLimite();
        contenedor2->setCurrentIndex(0);
        loadProducto();
        break;
    case DbNavigator::Cancel:
        inserting_ = false;
        // The tick goes back with the rest of what was changed.
        taxIncludedArticle_.clear();
        if (ModHotel->complementogimg->isOpen() && editing(*ModHotel->complementogimg))
            ModHotel->complementogimg->cancel();
        // A picture loaded, marked or removed during the edit is dropped with it.
        pictureChanged_ = false;
        webPicture_.clear();
        webOriginal_.clear();
        showPicture();
        setEditing(false);
        contenedor2->setCurrentIndex(0);
        showArticle();
        break;
    case DbNavigator::Refresh:
        loadProducto();
        CalculaLimite();
        break;
    default:
        break;
    }
}

void TFrmComplementoG::contenedorChange() {
    if (contenedor->currentIndex() == 1) loadProducto();
}

// Shows the article and then fills the grids of the other pages from its id. A new article stops
// after the first step, since there is no stored row that tariffs, suppliers or notes could belong
// to.
void TFrmComplementoG::loadProducto() {
    Dataset& a = article();
    contenedor2->setCurrentIndex(0);
    const bool none = !a.isOpen() || (a.recNo() < 0 && a.state() != Dataset::State::Insert);
    const bool newOne = inserting_ || none;
    panelacciones->setVisible(!newOne);
    for (QWidget* page : {ui->tabimagenes, ui->tabcategorias, ui->tabproveedores, ui->tabventas, ui->tabstock,
                          ui->tabcolores, ui->tablotes, ui->tabtarifas})
        contenedor2->setTabEnabled(contenedor2->indexOf(page), !newOne);
    showArticle();
    if (newOne || a.text("id_complementog").isEmpty()) return;
    const QString key = a.text("id_complementog");
    // Held during the load so that opened datasets and ticked shops do not set off redraws or
    // tiendasClick. It has to be cleared on the error path as well, or the page would stop
    // reacting to changes.
    loading_ = true;
    try {
        openWith(qtarifas,
                 "select ct.*, t.nombre from comg_tarifa ct left join tarifa t on t.id_tarifa = ct.id_tarifa "
                 "where ct.id_complementog = ? order by ct.id_tarifa",
                 {key});
        qtarifas->addCalculatedField("editar", [](const Dataset&) -> QVariant { return "Editar"; });
        // Which rows follow the article's price and which keep one of their own.
        qtarifas->addCalculatedField("origen", [](const Dataset& d) -> QVariant {
            return prices::followHint(d.value("activo").toInt() != 0);
        });
        showGrid(JvDBGrid10, qtarifas, {"nombre", "precio", "pvptarifa", "editar", "activo", "origen"},
                 {"Tarifa", "Precio", "Precio Final", "Editar", "Activo", "Origen del precio"});
        openWith(qpnotacocina,
                 "select p.id_complementog, p.id_nota, n.nota from pnotacocina p left join notacocina n on "
                 "n.id_nota = p.id_nota where p.id_complementog = ?",
                 {key});
        qpnotacocina->setTable("pnotacocina");
        qpnotacocina->addCalculatedField("eliminar", [](const Dataset&) -> QVariant { return "Eliminar"; });
        showGrid(JvDBGrid14, qpnotacocina, {"nota", "eliminar"}, {"Opción", "Eliminar"});
        openWith(qnotas, "select id_nota, nota from notacocina order by id_nota", {});
        qnotas->addCalculatedField("asignar", [](const Dataset&) -> QVariant { return "Asignar"; });
        showGrid(JvDBGrid13, qnotas, {"nota", "asignar"}, {"Opción", "Asignar"});
        openWith(tipo_comg_comg,
                 "select x.id_tipo_comg, x.id_complementog, t.tipo_comg from tipo_comg_comg x left join "
                 "tipo_comg t "
                 "on t.id_tipo_comg = x.id_tipo_comg where x.id_complementog = ?",
                 {key});
        tipo_comg_comg->setTable("tipo_comg_comg");
        tipo_comg_comg->addCalculatedField("eliminar", [](const Dataset&) -> QVariant { return "Eliminar"; });
        showGrid(JvDBGrid6, tipo_comg_comg, {"tipo_comg", "eliminar"}, {"Categoría", "Eliminar"});
        Dataset* suppliers = ModHotel->Proveedores;
        // Narrows the shared supplier dataset to those not yet linked with the article. The null
        // test is needed: one null in the inner list would make "not in" match no supplier at all.
        // FormClose restores the full list.
        openWith(
            suppliers,
            "select * from proveedor where id_proveedor not in (select id_proveedor from pproveedor where "
            "id_complementog = ? and id_proveedor is not null) order by Razon_Social",
            {key});
        suppliers->addCalculatedField("asignar", [](const Dataset&) -> QVariant { return "Asignar"; });
        showGrid(JvDBGrid9, suppliers, {"Razon_Social", "asignar"}, {"Proveedor", "Asignar"});
        openWith(
            qproveedores,
            "select pp.id_complementog, pp.id_proveedor, p.razon_social as proveedor from pproveedor pp left "
            "join proveedor p on p.id_proveedor = pp.id_proveedor where pp.id_complementog = ?",
            {key});
        qproveedores->setTable("pproveedor");
        qproveedores->addCalculatedField("eliminar", [](const Dataset&) -> QVariant { return "Eliminar"; });
        showGrid(JvDBGrid8, qproveedores, {"proveedor", "eliminar"}, {"Proveedor", "Eliminar"});
        for (int i = 0; i < checktiendas->count(); ++i) {
            const QString shopId = checktiendas->item(i)->text().section('-', 0, 0);
            const bool linked = db::scalar(ModHotel->zeltahotel(),
                                           "select count(*) from opencart_comg where id_complementog = ? and "
                                           "id_opencart = ?",
                                           {key, shopId})
                                    .toInt() > 0;
            checktiendas->item(i)->setCheckState(linked ? Qt::Checked : Qt::Unchecked);
        }
        openWith(
            qalbaranes,
            "select m.id_albaran as id_albaran, m.fecha_albaran as fecha, p.razon_social as proveedor, "
            "l.precio as precio, l.cantidad as cantidad, (l.precio * l.cantidad) as subtotal, l.avgiva as "
            "impuesto, l.total as total from albaran m join alb_comg l on m.id_albaran = l.id_albaran left "
            "join "
            "proveedor p on p.id_proveedor = m.id_proveedor where l.id_complementog = ? order by 2 desc",
            {key});
        showGrid(gridalbaranes, qalbaranes,
                 {"id_albaran", "fecha", "proveedor", "precio", "cantidad", "subtotal", "impuesto", "total"},
                 {"Id", "Fecha", "Proveedor", "Precio", "Cant.", "Sub", "Imp.", "Total"});
        loadVariaciones();
        loadImagenes();
        loading_ = false;
        loadVentas();
    } catch (const DbError& e) {
        loading_ = false;
        dialogs::alert(dialogs::failureText(e));
    }
    loading_ = false;
    DBEdit2->setFocus();
}

// The list page is not the current one here, so changing its row does not open the article by
// itself and locateArticle is called directly. In the first row, or with none current, nothing
// happens.
void TFrmComplementoG::cmbanteriorClick() {
    const QModelIndex i = JvDBGrid1->currentIndex();
    const int row = (i.isValid() ? i.row() : 0) - 1;
    if (row < 0) return;
    JvDBGrid1->setCurrentIndex(resultados->index(row, 0));
    if (locateArticle(resultados->value(row, "id_complementog").toString())) loadProducto();
}

void TFrmComplementoG::cmbsiguienteClick() {
    const QModelIndex i = JvDBGrid1->currentIndex();
    const int row = (i.isValid() ? i.row() : 0) + 1;
    // The list loads in portions: on the last loaded row the next portion is fetched before giving
    // up.
    if (row >= resultados->rowCount() && resultados->canFetchMore()) resultados->fetchMore();
    if (row >= resultados->rowCount()) return;
    JvDBGrid1->setCurrentIndex(resultados->index(row, 0));
    if (locateArticle(resultados->value(row, "id_complementog").toString())) loadProducto();
}

void TFrmComplementoG::BitBtnGeneraCodClick() {
    Dataset& a = article();
    if (!a.isOpen() || (a.recNo() < 0 && a.state() != Dataset::State::Insert)) return;
    if (!editing(a)) a.edit();
    // Family "003" and article "00042" give "00300042". No check digit is added, and a code
    // already there is overwritten.
    a.setValue("codbarras", a.text("id_tipo_comg") + a.text("id_complementog"));
    showArticle();
}

// Makes a copy with a new id and leaves it open for editing. Unsaved changes must be settled
// first, because the values are taken from the dataset and the related rows from the tables.
void TFrmComplementoG::AdvGlowButton6Click() {
    Dataset& a = article();
    if (!a.isOpen() || a.recNo() < 0 || editing(a)) return;
    const QString oldId = a.text("id_complementog"), family = a.text("id_tipo_comg");
    // What the copy takes over as it is; the name, web-shop flag, bar code and stock flags are its own.
    static const QStringList copied = {"id_tipo_comg",
                                       "idinterno",
                                       "precio",
                                       "precio_compra",
                                       "pvp",
                                       "avgiva",
                                       "impuesto2",
                                       "venta",
                                       "inventario",
                                       "favorito",
                                       "cocina",
                                       "descripcion",
                                       "html",
                                       "alias",
                                       "permitircambioprecio",
                                       "impresora",
                                       "impresora2",
                                       "autoadd",
                                       "solicitaopciones",
                                       "id_color",
                                       "id_talla",
                                       "tipo_combinado",
                                       "opcion_combinado",
                                       "id_fabricante",
                                       "imagen"};
    // Taken before append(), which moves the dataset to the empty new row. complementog and
    // sincopencart are kept too, though the copy does not get them unchanged.
    QHash<QString, QVariant> source;
    for (const QString& f : copied + QStringList{"complementog", "sincopencart"})
        source[f] = a.value(f);
    QSqlDatabase db = ModHotel->zeltahotel();
    QString newId;
    {
        // The new article and every row copied to it are one write: a failure keeps none of it.
        try {
            // Counts the runs of the body. A repeated run may find the new row half filled in,
            // which has to be cancelled before another is appended.
            int attempt = 0;
            db::writeTransaction(db, [&] {
                // A second try starts again from the stored articles.
                if (attempt++ > 0) {
                    if (editing(a)) a.cancel();
                    a.refresh();
                }
                SqlTransaction write(db);
                a.append();
                for (const QString& f : copied)
                    a.setValue(f, source.value(f));
                a.setValue("compra", source.value("inventario"));
                // The copy's name keeps its mark within the width of the name column.
                a.setValue("complementog", source.value("complementog").toString().left(100 - 5) + " COPY");
                // Stored as "N" with the copy; the original's value is put in after the commit as
                // an unsaved change, so it takes effect when the user saves.
                a.setValue("sincopencart", "N");
                // "N" makes the save read precio as the net price; the copied number would
                // otherwise be taken as including tax.
                a.setValue("ivainc", "N");
                a.setValue("codbarras", family + a.text("id_complementog"));
                a.post();
                newId = a.text("id_complementog");
                // New id first, old id second, the order of the question marks in the statements
                // that use it. They copy rows inside the database, so an article without such rows
                // gets none.
                const QVariantList ids{newId, oldId};
                db::run(db,
                        "insert into complementogimg (id_complementog, imagen) select ?, imagen from "
                        "complementogimg "
                        "where id_complementog = ?",
                        ids);
                db::run(db,
                        // The unmarked original goes with the picture, so a later watermark marks it once.
                        "insert into productoimg (id, imagen, extension, original) select ?, imagen, "
                        "extension, original from productoimg where id = ?",
                        ids);
                db::run(
                    db,
                    "insert into productoimgs (id, imagen, id_complementog, extension) select id, imagen, ?, "
                    "extension from productoimgs where id_complementog = ?",
                    ids);
                db::run(
                    db,
                    "insert into tipo_comg_comg (id_tipo_comg, id_complementog) select id_tipo_comg, ? from "
                    "tipo_comg_comg where id_complementog = ?",
                    ids);
                db::run(db,
                        "insert into pproveedor (id_complementog, id_proveedor) select ?, id_proveedor from "
                        "pproveedor "
                        "where id_complementog = ?",
                        ids);
                db::run(
                    db,
                    "insert into pack (id_empresa, id_centro, id_tipo_comg, id_complementog, id_empresa1, "
                    "id_centro1, "
                    "id_tipo_comg1, id_complementog1, cantidad) select id_empresa, id_centro, ?, ?, "
                    "id_empresa1, "
                    "id_centro1, id_tipo_comg1, id_complementog1, cantidad from pack where id_tipo_comg = ? "
                    "and "
                    "id_complementog = ?",
                    {a.text("id_tipo_comg"), newId, family, oldId});
                // One-to-one combinations are not copied: their pack_generado names a hidden
                // article built for the original, while rows with an empty value are just lists of
                // choices.
                db::run(db,
                        "insert into combinados (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                        "id_empresa1, "
                        "id_centro1, id_tipo_comg1, id_complementog1, pack_generado, precio, cocina) select "
                        "id_empresa, "
                        "id_centro, ?, ?, id_empresa1, id_centro1, id_tipo_comg1, id_complementog1, "
                        "pack_generado, "
                        "precio, cocina from combinados where pack_generado = '' and id_tipo_comg = ? and "
                        "id_complementog = ?",
                        {a.text("id_tipo_comg"), newId, family, oldId});
                db::run(db,
                        "insert into pnotacocina (id_complementog, id_nota) select ?, id_nota from "
                        "pnotacocina where "
                        "id_complementog = ?",
                        ids);
                write.commit();
            });
        } catch (const Abort&) {
            // An Abort shows no message here; the original article is opened again, as after a
            // DbError, so the page does not show a copy that was not kept.
            if (editing(a)) a.cancel();
            locateArticle(oldId);
            return;
        } catch (const DbError& e) {
            if (editing(a)) a.cancel();
            locateArticle(oldId);
            dialogs::alert(dialogs::failureText(e));
            return;
        }
    }
    // The copy is opened as stored and put into edit state at once, with an empty friendly.
    // Cancelling from here drops these last changes and keeps the copy.
    locateArticle(newId);
    a.edit();
    a.setValue("friendly", QString());
    a.setValue("sincopencart", source.value("sincopencart"));
    loadProducto();
    CalculaLimite();
    DBEdit2->setFocus();
}

// Polls the port once a second, up to 50 bytes. The bytes are read before the edit state is looked
// at, so a code scanned while nothing is edited is thrown away and does not land in the next
// article.
void TFrmComplementoG::timerscanerTimer() {
    if (!scanner_ || !scanner_->isOpen()) return;
    const QByteArray read = scanner_->read(50);
    Dataset& a = article();
    if (read.isEmpty() || !a.isOpen() || !editing(a)) return;
    a.setValue("codbarras", QString::fromLatin1(read).trimmed());
    DBEdit6->setText(a.text("codbarras"));
}

// ---------------------------------------------------------------- margin tool

qint64 TFrmComplementoG::roundUpCents(qint64 cents, int r) {
    // r is the ending wanted: below 10 it is compared with the last digit, from 10 on with the
    // last two. Counting also stops at a round 0. So 1237 gives 1239 for r 9, 1240 for r 5 and
    // 1295 for r 95, while 1296 with r 95 runs on to 1300. A sum that already fits is unchanged.
    const int modulo = r >= 10 ? 100 : 10;
    // Every step adds one cent: at most a whole turn of the digits.
    for (int i = 0; i < modulo; ++i) {
        const int digits = int(cents % modulo);
        if (digits == 0 || digits == r) break;
        ++cents;
    }
    return cents;
}

void TFrmComplementoG::BtnMargenClick() {
    Dataset& a = article();
    if (!a.isOpen() || (a.recNo() < 0 && a.state() != Dataset::State::Insert)) return;
    if (!editing(a)) a.edit();
    spinmargen->setValue(0);
    panelmargen->show();
    spinmargen->setFocus();
    spinmargen->selectAll();
}

void TFrmComplementoG::BtnMargenAceptarClick() {
    Dataset& a = article();
    if (!a.isOpen() || !editing(a)) return;
    const double m = spinmargen->value();
    const int r = spinredondeo->value();
    const double t = a.number("avgiva");
    // The margin is a markup on the purchase price. Purchase 10, margin 30 and rate 10 give net 13
    // and 14.30 with tax, 1430 cents; with r 95 that becomes 1495, so pvp is 14.95 and precio is
    // the net part of it.
    const double net = a.number("precio_compra") * (1 + m / 100);
    // In whole cents: 1.30 x 1.10 is 1.43, not a hair above it.
    qint64 cents = qint64(std::llround(TFrmFunciones::Redondea(2, net * (1 + t / 100)) * 100));
    cents = roundUpCents(cents, r);
    const double gross = double(cents) / 100;
    a.setValue("pvp", gross);
    a.setValue("precio", TFrmFunciones::RestaIVA(gross, t));
    // The price typed is the net one: saving works the final price out of it again.
    a.setValue("ivainc", "N");
    panelmargen->hide();
    showArticle();
}

// ---------------------------------------------------------------- actions on every article found

QStringList TFrmComplementoG::keysAsked(const QString& what) {
    // Asks before a bulk action, with the number of articles. allKeys() covers the whole search
    // and not just the rows loaded so far. An empty result means nothing found, a failure already
    // reported or a No, and the callers stop on it in the same way.
    QStringList keys;
    try {
        keys = resultados->allKeys();
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return {};
    }
    if (keys.isEmpty()) return {};
    if (!dialogs::askYesNo(what + "\n" + QString::number(keys.size()) + " artículos", "Vek",
                           QMessageBox::Question))
        return {};
    return keys;
}

bool TFrmComplementoG::mayChangePrices() {
    // Every price of the search at once: asked of whoever proves the article
    // window's right, not of the employee the workstation happens to act as.
    return staffaccess::mayOpen(22);
}

// Opens the articles one after another in the shared dataset, lets change alter each and posts it,
// all in one transaction: one failing post undoes the lot. change returns false to leave an
// article as it is. True comes back when at least one was saved.
bool TFrmComplementoG::bulkChange(const QString& what, const std::function<bool(Dataset&)>& change,
                                  bool refreshList) {
    const QStringList keys = keysAsked(what);
    if (keys.isEmpty()) return false;
    Dataset& a = article();
    if (editing(a)) a.cancel();
    QSqlDatabase db = ModHotel->zeltahotel();
    int changed = 0;
    {
        try {
            db::writeTransaction(db, [&] {
                // Each article is read again as it is changed, so a second try starts afresh.
                changed = 0;
                if (editing(a)) a.cancel();
                SqlTransaction write(db);
                for (const QString& key : keys) {
                    openWith(&a, articlesOnSale, {key});
                    if (a.isEmpty()) continue; // gone meanwhile
                    a.edit();
                    if (!change(a)) {
                        a.cancel();
                        continue;
                    }
                    a.post();
                    ++changed;
                }
                write.commit();
            });
        } catch (const Abort&) {
            changed = -1;
        } catch (const DbError& e) {
            changed = -1;
            dialogs::alert(dialogs::failureText(e));
        }
    }
    if (changed < 0) {
        // Nothing of it was kept: the article shown is read back as stored.
        if (editing(a)) a.cancel();
        try {
            a.refresh();
        } catch (const DbError&) {
        }
        return false;
    }
    dialogs::alert("Ok: " + QString::number(changed));
    if (refreshList) CalculaLimite();
    return changed > 0;
}

// newNet gives the new price without tax for one article; a result of exactly 0 is accepted.
// Negative ones count as skipped, so the rest of the search is still changed, and false comes back
// when all were skipped.
bool TFrmComplementoG::changePrices(const std::function<double(const Dataset&)>& newNet) {
    if (!mayChangePrices()) return false;
    QStringList negative;
    const bool done = bulkChange(
        "Modificar Precios",
        [&newNet, &negative](Dataset& a) {
            const double net = newNet(a);
            // A price below 0 means nothing: that article keeps its price and is named.
            if (net < 0) {
                negative << a.text("id_complementog") + " " + a.text("complementog");
                return false;
            }
            a.setValue("precio", net);
            a.setValue("ivainc", "N");
            return true;
        },
        true);
    negative.removeDuplicates(); // a write tried again walks the articles again
    if (!negative.isEmpty()) dialogs::ShowMessage(prices::leftNegative(negative));
    return done;
}

bool TFrmComplementoG::aplicarImporte() {
    const double amount = JvSpinEdit1->value() * (ComboBox1->currentText() == "-" ? -1 : 1);
    const bool withTax = choice(JvRadioGroup1) == 1;
    return changePrices([amount, withTax](const Dataset& a) {
        // Precio 8.00 and an amount of 0.50 give 8.50 net. With tax, pvp 12.10 less 0.10 gives
        // 12.00, and the net price is taken out of that at the article's rate.
        if (!withTax) return TFrmFunciones::Redondea(2, a.number("precio") + amount);
        // The final price moves by whole cents; the net price is what it leaves.
        const double pvp = TFrmFunciones::Redondea(2, a.number("pvp") + amount);
        // A negative final price is handed on as it is, so changePrices recognises it and leaves
        // the article out.
        return pvp < 0 ? pvp : TFrmFunciones::RestaIVA(pvp, a.number("avgiva"));
    });
}

// The percentage is taken on the net price: precio 8.00 gives 8.40 for +5 and 7.60 for -5. Well
// over 100 with a minus makes the price negative, and changePrices then leaves the article out.
bool TFrmComplementoG::aplicarPorcentaje() {
    const double p = JvSpinEdit2->value() * (ComboBox2->currentText() == "-" ? -1 : 1);
    return changePrices(
        [p](const Dataset& a) { return TFrmFunciones::Redondea(2, a.number("precio") * (1 + p / 100)); });
}

bool TFrmComplementoG::marcarCocina(bool visible) {
    return bulkChange(
        "Marcar como visibles en pedidos de cocina: ",
        [visible](Dataset& a) {
            a.setValue("cocina", visible ? "Y" : "N");
            return true;
        },
        false);
}

// One method for both printers: copy picks the combo and the column together. The text of the
// combo is stored, so choosing the first entry writes "Default".
bool TFrmComplementoG::aplicarImpresora(bool copy) {
    const QString printer = (copy ? ComboBox4 : ComboBox3)->currentText();
    return bulkChange(
        copy ? "Enviar copia a:" : "Impresora de cocina",
        [printer, copy](Dataset& a) {
            a.setValue(copy ? "impresora2" : "impresora", printer);
            return true;
        },
        false);
}

bool TFrmComplementoG::aplicarFifo() {
    const QString fifo = choice(radiofifo) == 0 ? "Y" : "N";
    return bulkChange(
        "Restar stock al introducir el producto en una venta",
        [fifo](Dataset& a) {
            a.setValue("fifo", fifo);
            return true;
        },
        false);
}

// Works straight on the tables, since a lot is not part of the article row. Removes lots with a
// caducidad whose stock sums to zero over their rows, for the articles of the search; the
// deletions stand or fall together.
bool TFrmComplementoG::eliminarLotesSinStock() {
    const QStringList keys = keysAsked("Eliminar lotes sin existencias en stock:");
    if (keys.isEmpty()) return false;
    QSqlDatabase db = ModHotel->zeltahotel();
    int removed = 0;
    try {
        db::writeTransaction(db, [&] {
            removed = 0;
            SqlTransaction write(db);
            for (const QString& key : keys) {
                // A lot with 3 in one warehouse and 0 in another sums to 3 and stays. A lot
                // without a row in almacen_complementg does not come up here and is not removed.
                QSqlQuery q = db::run(
                    db,
                    "select variacion, sum(cantidad) as stock from almacen_complementg where "
                    "variacion <> 0 and id_complementog = ? and variacion in (select id from variaciones "
                    "where caducidad is not null) group by 1",
                    {key});
                // Collected first and deleted afterwards, so no delete runs on the connection
                // while q is still being read. The small tolerance takes sums of fractional
                // quantities that miss 0 by a rounding error as empty.
                QList<QVariant> empty;
                while (q.next())
                    if (std::fabs(q.value(1).toDouble()) < 1e-9) empty << q.value(0);
                for (const QVariant& v : empty) {
                    db::run(db, "delete from variaciones where id = ? and id_complementog = ?", {v, key});
                    // The stock rows go with their lot, or they would point to a variation that no
                    // longer exists.
                    db::run(db, "delete from almacen_complementg where variacion = ? and id_complementog = ?",
                            {v, key});
                    ++removed;
                }
            }
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return false;
    }
    dialogs::alert("Ok: " + QString::number(removed));
    return removed > 0;
}
