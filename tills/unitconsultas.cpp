/*
 * Shows sales statistics, one page per stats::Tab, and prints, stores and reprints numbered Z
 * reports from the same queries. A change of filter or page leads to HacerConsulta, which turns
 * the widgets into filters and options and opens the dataset of the page in view; guard_ silences
 * it while code changes several widgets itself. The log differs in being read piece by piece as
 * its grid scrolls. While the Z panel is up, the filters ignore the widgets and take closed lines
 * of whatever date. A new Z keeps a fixed order: capture the lines, take a number, print, ask, and
 * stamp on yes; the captured lines are released whatever the answer.
 */
#include "tills/unitconsultas.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "printing/unitfunciones_print.h"
#include "widgets/amountcell.h"
#include "widgets/busypanel.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitconsultas.h"

#include <QButtonGroup>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <stdexcept>

TFrmConsultas* FrmConsultas = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// Appended as a block to the pages that show the full set of amounts, so the order here is their
// column order there.
const QStringList amountFields{"Total", "Impuestos", "SubTotal", "SubTotalCoste", "Beneficio"};

// The two lists are paired by position: a field added to one needs its caption at the same place
// in the other.
struct PageColumns {
    QStringList fields, captions;
};

// What each page shows, in the order of stats::Tab.
PageColumns pageColumns(stats::Tab tab) {
    // A field's position in these lists is also its grid column: FormCreate sets the amount cells
    // by it and showColumns finds the column to hide by it.
    const QStringList& a = amountFields;
    switch (tab) {
    case stats::Totales:
        return {QStringList{"grupo", "ventas"} + a, QStringList{"Grupo", "Ventas"} + a};
    case stats::Categorias:
        return {QStringList{"Categoria", "Ventas"} + a, QStringList{"Categoría", "Ventas"} + a};
    case stats::Productos:
        return {QStringList{"Categoria", "id_complementog", "adicional", "codbarras", "complementog",
                            "desc_variacion", "Ventas"} +
                    a,
                QStringList{"Categoría", "Id", "Id Adicional", "Cod.Barras", "Producto", "Talla/Color",
                            "Ventas"} +
                    a};
    case stats::Empleados:
        return {QStringList{"Empleado"} + a, QStringList{"Empleado"} + a};
    case stats::Impuestos:
        return {{"Impuesto", "SubTotal", "Impuestos", "Total"},
                {"Impuesto", "SubTotal", "Impuestos", "Total"}};
    case stats::Mesas:
        return {QStringList{"IdMesa", "Mesa", "ventas"} + a, QStringList{"IdMesa", "Mesa", "Ventas"} + a};
    case stats::Pagos:
        return {{"pago", "Total"}, {"Pago", "Total"}};
    case stats::Log:
        return {{"id_venta", "id_linea", "producto", "cantidad", "precio", "impuesto", "descuento", "fecha",
                 "hora", "observaciones", "Total", "Impuestos", "SubTotal", "SubTotalCoste", "dni", "cliente",
                 "factura", "ticket"},
                {"Venta", "Línea", "Producto", "Cantidad", "Precio", "Impuesto", "Descuento", "Fecha", "Hora",
                 "Observaciones", "Total", "Impuestos", "SubTotal", "SubTotalCoste", "Documento", "Cliente",
                 "Factura", "Ticket"}};
    case stats::Clientes:
        return {QStringList{"id", "nombre", "Ventas"} + a, QStringList{"Id", "Nombre", "Ventas"} + a};
    case stats::Lugares:
        return {QStringList{"grupo"} + a, QStringList{"Grupo"} + a};
    case stats::Fabricantes:
        return {QStringList{"fabricante"} + a, QStringList{"Fabricante"} + a};
    case stats::Cupones:
        return {QStringList{"cupon", "cuponnombre", "Ventas"} + a,
                QStringList{"Cupón", "Nombre", "Ventas"} + a};
    case stats::Rotacion:
        return {
            QStringList{"Categoria", "id_complementog", "adicional", "codbarras", "complementog", "Ventas"} +
                a + QStringList{"preciomedioventa", "compras", "preciomediocompra", "stock", "proveedores"},
            QStringList{"Categoría", "Id", "Id Adicional", "Cod.Barras", "Producto", "Ventas"} + a +
                QStringList{"Precio Medio Venta", "Compras", "Precio Medio Compra", "Stock", "Proveedores"}};
    case stats::Comensal:
        return {{"grupo", "comensales"}, {"Grupo", "Comensales"}};
    // Named instead of using a default, so that a compiler warning about unhandled enumerators can
    // point out a new page that has no columns yet.
    case stats::TabCount:
        break;
    }
    return {};
}

// Money alone: quantities such as cantidad, compras and stock are left out and keep the grid's
// ordinary display.
const QStringList centsFields{"Total",     "Impuestos", "SubTotal",         "SubTotalCoste",
                              "Beneficio", "precio",    "preciomedioventa", "preciomediocompra"};

void fillCombo(QComboBox* combo, const QString& sql) {
    // The blank entry at index 0 stands for no filter, and resetForZ returns to it by that index.
    combo->addItem(QString());
    QSqlQuery q = db::run(shop(), sql);
    while (q.next())
        combo->addItem(q.value(0).toString());
}

// The position in the array is the meaning: filters() and options() pass it on as a code or a
// grouping. With no button checked the first choice counts.
int checkedIndex(const auto& radios) {
    for (int i = 0; i < int(radios.size()); ++i)
        if (radios[i]->isChecked()) return i;
    return 0;
}

} // namespace

TFrmConsultas::TFrmConsultas(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmConsultas>()) {
    ui->setupUi(this);
    // The window frees itself on close, so a pointer kept by a caller goes stale then;
    // FrmConsultas is cleared by the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    ComboCaja = ui->ComboCaja;
    comboalmacen = ui->comboalmacen;
    combofabricante = ui->combofabricante;
    comboproveedor = ui->comboproveedor;
    comboempleado = ui->comboempleado;
    combocategoria = ui->combocategoria;
    editserie = ui->editserie;
    editproducto = ui->editproducto;
    editdocumento = ui->editdocumento;
    editnombre = ui->editnombre;
    editapellidos = ui->editapellidos;
    editapellido2 = ui->editapellido2;
    fechaDesde = ui->fechaDesde;
    FechaHasta = ui->FechaHasta;
    HoraDesde = ui->HoraDesde;
    HoraHasta = ui->HoraHasta;
    checklinkdate = ui->checklinkdate;
    radiotipo = ui->radiotipo;
    // Keep this order equal to the states array in filters(): RadioRoturas at position 1 selects
    // "R", RadioPendientes at 6 selects "N".
    tipos = {ui->RadioVentas, ui->RadioRoturas,    ui->RadioInvitaciones, ui->RadioAutoConsumo,
             ui->RadioOtros,  ui->RadioCanceladas, ui->RadioPendientes};
    // The position becomes Options::grupo, from 0 for the totals to 4 for the hours; moving a
    // button changes what it groups by.
    radiogrupo = {ui->RadioGrupoTotales, ui->RadioGrupoAnos, ui->RadioGrupoMeses, ui->RadioGrupoDias,
                  ui->RadioGrupoHoras};
    radiolugares = {ui->RadioPais, ui->RadioProvincia, ui->RadioPoblacion};
    radiocomensales = {ui->RadioComensalesTotales, ui->RadioComensalesAnos, ui->RadioComensalesMeses,
                       ui->RadioComensalesDias};
    RadioLineasEliminadas = ui->RadioLineasEliminadas;
    checkdesglosar = ui->checkdesglosar;
    checkcategoria = ui->checkcategoria;
    checkid = ui->checkid;
    checkidadicional = ui->checkidadicional;
    checkcodbarras = ui->checkcodbarras;
    checkcliente = ui->checkcliente;
    checkobservaciones = ui->checkobservaciones;
    tabs = ui->tabs;
    panelz = ui->panelz;
    panelconfirma = ui->panelconfirma;
    gridzlist = ui->gridzlist;
    BtnCsv = ui->BtnCsv;
    BtnHtml = ui->BtnHtml;
    BtnExcel = ui->BtnExcel;
    BtnInformeZ = ui->BtnInformeZ;
    BtnInformeZNumerado = ui->BtnInformeZNumerado;
    BtnSalir = ui->BtnSalir;
    BtnNuevoInforme = ui->BtnNuevoInforme;
    BtnCerrarZ = ui->BtnCerrarZ;
    BtnSi = ui->BtnSi;
    BtnNo = ui->BtnNo;
    // The grids, the dataset names below and pageButtons in FormCreate are all indexed by
    // stats::Tab. A new page needs an entry at the same place in each of them.
    grids_ = {ui->gridtotales,   ui->gridcategorias, ui->gridproductos,   ui->gridempleados,
              ui->gridimpuestos, ui->gridmesas,      ui->gridpagos,       ui->gridlog,
              ui->gridclientes,  ui->gridlugares,    ui->gridfabricantes, ui->gridcupones,
              ui->gridrotacion,  ui->gridcomensal};
    static const char* const names[] = {"totales",     "categorias", "productos", "empleados", "impuestos",
                                        "mesas",       "pagos",      "log",       "clientes",  "lugares",
                                        "fabricantes", "cupones",    "rotacion",  "comensal"};
    // One dataset per page, not one shared by all, lets printZ keep several results open at once
    // for a single report.
    for (int t = 0; t < stats::TabCount; ++t)
        sets_[t] = new Dataset(names[t], TModHotel::connectionName, this);
    zlist = new Dataset("zlist", TModHotel::connectionName, this);
    zheader = new Dataset("zheader", TModHotel::connectionName, this);
    FrmConsultas = this;
    FormCreate();
}

TFrmConsultas::~TFrmConsultas() {
    // Reached when the window goes while a printed Z still waits for its answer: the captured
    // lines are given up. The error is caught because an exception leaving a destructor would end
    // the program.
    if (captured_) {
        try {
            stats::releaseZLines(shop());
        } catch (const DbError&) {
            // The connection is gone, and the held lines with it.
        }
    }
    if (FrmConsultas == this) FrmConsultas = nullptr;
}

void TFrmConsultas::FormCreate() {
    // Holds HacerConsulta back until the grids have their datasets and the signals are connected;
    // the single call at the end then opens the first page.
    guard_ = true;
    TFrmFunciones::cargartextos(this);
    // Long names (a supplier's legal name) must not widen the window past the screen.
    for (QComboBox* c :
         {ComboCaja, comboalmacen, combofabricante, comboproveedor, comboempleado, combocategoria}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(0);
    }
    fillCombo(ComboCaja, "select nombre from cajas order by id_caja");
    fillCombo(comboalmacen, "select distinct nom_almacen from almacen order by nom_almacen");
    fillCombo(comboempleado, "select nombre from camareros order by nombre");
    fillCombo(combocategoria, "select tipo_comg from tipo_comg where cafeteria = 'S' order by tipo_comg");
    fillCombo(comboproveedor, "select Razon_Social from proveedor order by Razon_Social");
    fillCombo(combofabricante, "select nombre from fabricante order by nombre");
    fechaDesde->setDate(QDate::currentDate());
    FechaHasta->setDate(QDate::currentDate());
    HoraDesde->setTime(QTime(0, 0, 0));
    HoraHasta->setTime(QTime(23, 59, 59));
    // Fourteen pages do not fit one row of tabs at 1024 x 768: the pages are chosen
    // with two rows of buttons instead.
    tabs->tabBar()->hide();
    const std::array<QPushButton*, stats::TabCount> pageButtons{
        ui->PagTotales,     ui->PagCategorias, ui->PagProductos, ui->PagEmpleados, ui->PagImpuestos,
        ui->PagMesas,       ui->PagPagos,      ui->PagLog,       ui->PagClientes,  ui->PagLugares,
        ui->PagFabricantes, ui->PagCupones,    ui->PagRotacion,  ui->PagComensal};
    auto* pages = new QButtonGroup(this);
    for (int t = 0; t < stats::TabCount; ++t)
        pages->addButton(pageButtons[t], t);
    pageButtons[0]->setChecked(true);
    // The link works both ways: a click moves the page, and a page changed by code, as after a Z,
    // checks its button. Checking a button by code does not emit idClicked, so the two do not
    // chase each other.
    connect(pages, &QButtonGroup::idClicked, tabs, &QTabWidget::setCurrentIndex);
    connect(tabs, &QTabWidget::currentChanged, pages, [pages](int t) {
        if (QAbstractButton* b = pages->button(t)) b->setChecked(true);
    });
    if (RegConfig::current().ReadString("CONFIGURACION", "hosteleria", "S") == "N") {
        // Hiding keeps the page's index, so the pages after it still match stats::Tab. Removing it
        // would move Pagos from 6 to 5, and its button would open the wrong page.
        tabs->setTabVisible(stats::Mesas, false);
        ui->PagMesas->hide();
    }
    for (int t = 0; t < stats::TabCount; ++t) {
        const PageColumns c = pageColumns(stats::Tab(t));
        setupGrid(grids_[t], sets_[t], c.fields, c.captions);
        // The lookup below goes by exact spelling, capitals included: "Total" gets the amount
        // cell, "total" would not.
        auto* cents = new AmountCell(2, grids_[t]);
        for (int col = 0; col < c.fields.size(); ++col)
            if (centsFields.contains(c.fields[col])) grids_[t]->setItemDelegateForColumn(col, cents);
        TFrmFunciones::sortOnTitleClick(grids_[t]);
    }
    // The log's next page is read as its grid is scrolled to the end.
    if (auto* log = qobject_cast<DatasetModel*>(grids_[stats::Log]->model()))
        log->setPaging([this] { return logPages_ && logPages_->more(); }, [this] { return nextLogPage(); });
    setupGrid(gridzlist, zlist, {"id", "fecha", "hora", "mostrar"}, {"Id", "Fecha", "Hora", "Mostrar"});
    // Column 3 is the "Mostrar" text, which acts as a button. The id is read from the clicked row
    // of the dataset, so hiding or restyling the Id column would not matter.
    connect(gridzlist, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 3) MostrarClick(zlist->valueAt(index.row(), "id").toInt());
    });
    panelz->hide();
    panelconfirma->hide();

    // Connected after the combos, dates and times were filled, so the filling itself starts no
    // query.
    auto recompute = [this] { HacerConsulta(); };
    for (QComboBox* c :
         {ComboCaja, comboalmacen, combofabricante, comboproveedor, comboempleado, combocategoria})
        connect(c, &QComboBox::currentIndexChanged, this, recompute);
    for (QLineEdit* e : {editserie, editproducto, editdocumento, editnombre, editapellidos, editapellido2})
        connect(e, &QLineEdit::textChanged, this, recompute);
    for (QDateEdit* d : {fechaDesde, FechaHasta})
        connect(d, &QDateEdit::dateChanged, this, recompute);
    for (QTimeEdit* t : {HoraDesde, HoraHasta})
        connect(t, &QTimeEdit::timeChanged, this, recompute);
    QList<QAbstractButton*> toggles{checklinkdate, checkdesglosar, RadioLineasEliminadas};
    for (auto* r : tipos)
        toggles << r;
    for (auto* r : radiogrupo)
        toggles << r;
    for (auto* r : radiolugares)
        toggles << r;
    for (auto* r : radiocomensales)
        toggles << r;
    for (QAbstractButton* b : toggles)
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            // A radio group changes two buttons: one query is enough.
            auto* radio = qobject_cast<QRadioButton*>(sender());
            if (radio && !on) return;
            HacerConsulta();
        });
    // These boxes hide columns of a result already read, so no query runs. checkdesglosar is not
    // among them because it changes the query itself; openTab applies its column afterwards.
    for (QCheckBox* c :
         {checkcategoria, checkid, checkidadicional, checkcodbarras, checkcliente, checkobservaciones})
        connect(c, &QCheckBox::toggled, this, [this] { showColumns(); });
    // A page is read when it comes into view, not in advance, so changing the page has to run the
    // query.
    connect(tabs, &QTabWidget::currentChanged, this, recompute);
    connect(BtnCsv, &QPushButton::clicked, this, [this] { exportar("csv"); });
    connect(BtnHtml, &QPushButton::clicked, this, [this] { exportar("html"); });
    connect(BtnExcel, &QPushButton::clicked, this, [this] { exportar("xls"); });
    connect(BtnInformeZ, &QPushButton::clicked, this, [this] { BtnInformeZClick(); });
    connect(BtnInformeZNumerado, &QPushButton::clicked, this, &TFrmConsultas::BtnInformeZNumeradoClick);
    connect(BtnSalir, &QPushButton::clicked, this, &QDialog::close);
    connect(BtnNuevoInforme, &QPushButton::clicked, this, [this] { BtnNuevoInformeClick(); });
    connect(BtnCerrarZ, &QPushButton::clicked, this, &TFrmConsultas::BtnCerrarZClick);
    connect(BtnSi, &QPushButton::clicked, this, [this] { BtnSiClick(); });
    connect(BtnNo, &QPushButton::clicked, this, &TFrmConsultas::BtnNoClick);
    guard_ = false;
    HacerConsulta();
}

// With the Z panel up the widgets are not read at all; otherwise each filter comes from its widget
// as it stands.
stats::Filters TFrmConsultas::filters() const {
    stats::Filters f;
    if (zPanel_) {
        // A Z covers every closed line it takes, whatever its date, so that no line
        // is stamped that its printout left out.
        f.estado = "S";
        f.useDates = false;
        // With lines captured, z is -1 and the captured flag picks them. Otherwise zActual goes
        // through: 0 when the panel has just been opened, 7 after Z 7 was chosen from the list.
        f.captured = captured_;
        f.z = captured_ ? -1 : zActual;
        return f;
    }
    // Indexed by the checked radio button, so an eighth button needs its letter here or the read
    // runs past the end of the array.
    static const char* const states[] = {"S", "R", "I", "A", "O", "C", "N"};
    f.estado = states[checkedIndex(tipos)];
    f.caja = ComboCaja->currentText();
    f.serie = editserie->text().trimmed();
    f.almacen = comboalmacen->currentText();
    f.fabricante = combofabricante->currentText();
    f.proveedor = comboproveedor->currentText();
    f.empleado = comboempleado->currentText();
    f.categoria = combocategoria->currentText();
    f.producto = editproducto->text();
    f.documento = editdocumento->text();
    f.nombre = editnombre->text();
    f.apellidos = editapellidos->text();
    f.apellido2 = editapellido2->text();
    f.desde = fechaDesde->date();
    f.hasta = FechaHasta->date();
    f.horaDesde = HoraDesde->time();
    f.horaHasta = HoraHasta->time();
    f.vincular = checklinkdate->isChecked();
    return f;
}

stats::Options TFrmConsultas::options() const {
    stats::Options o;
    o.grupo = checkedIndex(radiogrupo);
    o.desglosar = checkdesglosar->isChecked();
    o.lineasEliminadas = RadioLineasEliminadas->isChecked();
    o.lugares = checkedIndex(radiolugares);
    o.comensales = checkedIndex(radiocomensales);
    // A missing setting counts as "0"; whatever else it holds switches the option on.
    o.beneficioTotal = RegConfig::current().ReadString("CONFIGURACION", "radiobeneficio", "0") != "0";
    return o;
}

// Brings the widgets in line with a Z, although the query itself takes the Z branch of filters()
// and does not read them. HacerConsulta calls this, and each widget changed here would call
// HacerConsulta again: guard_ is what stops that circle.
void TFrmConsultas::resetForZ() {
    guard_ = true;
    tipos[0]->setChecked(true);
    for (QComboBox* c :
         {ComboCaja, comboalmacen, combofabricante, comboproveedor, comboempleado, combocategoria})
        c->setCurrentIndex(0);
    for (QLineEdit* e : {editserie, editproducto, editdocumento, editnombre, editapellidos, editapellido2})
        e->clear();
    fechaDesde->setDate(QDate::currentDate().addDays(-3650));
    FechaHasta->setDate(QDate::currentDate());
    HoraDesde->setTime(QTime(0, 0, 0));
    HoraHasta->setTime(QTime(23, 59, 59));
    checklinkdate->setChecked(false);
    guard_ = false;
}

// Opens the page in view and no other; the rest keep their old rows until they are chosen, when
// the page change comes back here. With no current page the index is -1 and nothing is opened.
void TFrmConsultas::HacerConsulta() {
    if (guard_) return;
    if (zPanel_) resetForZ();
    const int tab = tabs->currentIndex();
    if (tab >= 0 && tab < stats::TabCount) openTab(stats::Tab(tab));
}

void TFrmConsultas::openTab(stats::Tab tab) {
    if (tab == stats::Log) {
        openLog();
    } else {
        const stats::Query q = stats::tabQuery(tab, filters(), options());
        TFrmFunciones::AbrirQuery(*sets_[tab], q.sql, q.params);
    }
    // Applied after either branch, so the column check boxes hold for a new result as well.
    showColumns();
}

void TFrmConsultas::openLog() {
    Dataset& log = *sets_[stats::Log];
    // Replaces any earlier pager, so a changed filter starts again at the first page. The filters
    // and options are handed over once, here, and nextLogPage adds none of its own.
    logPages_.emplace(filters(), options());
    stats::Query q;
    try {
        q = logPages_->next(shop());
    } catch (const DbError& e) {
        logPages_.reset();
        log.close();
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    if (!TFrmFunciones::AbrirQuery(log, q.sql, q.params)) {
        // Without a pager the grid's paging test answers no, so a log that failed to open does not
        // ask for further pages.
        logPages_.reset();
        return;
    }
    // The pager learns how many rows arrived and the sale and line of the last one. An empty
    // result has no last row, so both keys go as null instead of reading row -1.
    const int n = log.recordCount();
    logPages_->took(n, n ? log.valueAt(n - 1, "id_venta") : QVariant(),
                    n ? log.valueAt(n - 1, "id_linea") : QVariant());
}

// Called by the grid's model as the end comes into view. A failure drops the pager, so the message
// appears once and not at each further scroll.
QVector<QVector<QVariant>> TFrmConsultas::nextLogPage() {
    if (!logPages_) return {};
    try {
        return logPages_->readNext(shop());
    } catch (const DbError& e) {
        logPages_.reset();
        dialogs::ShowMessage(dialogs::failureText(e));
        return {};
    }
}

void TFrmConsultas::showColumns() {
    auto show = [this](stats::Tab tab, const QString& field, bool on) {
        // Columns are found by field name, so reordering pageColumns needs no change here; a field
        // the page does not have gives -1 and is skipped.
        const int c = pageColumns(tab).fields.indexOf(field);
        if (c >= 0) grids_[tab]->setColumnHidden(c, !on);
    };
    show(stats::Productos, "Categoria", checkcategoria->isChecked());
    show(stats::Productos, "id_complementog", checkid->isChecked());
    show(stats::Productos, "adicional", checkidadicional->isChecked());
    show(stats::Productos, "codbarras", checkcodbarras->isChecked());
    show(stats::Productos, "desc_variacion", checkdesglosar->isChecked());
    show(stats::Log, "dni", checkcliente->isChecked());
    show(stats::Log, "cliente", checkcliente->isChecked());
    show(stats::Log, "observaciones", checkobservaciones->isChecked());
}

// Works on the grid in view and returns what exportagrid gives. An empty string means there was no
// page, or the export failed and its message was shown.
QString TFrmConsultas::exportar(const QString& kind) {
    const int tab = tabs->currentIndex();
    if (tab < 0 || tab >= stats::TabCount) return {};
    try {
        return TFrmFunciones::exportagrid(grids_[tab], kind);
    } catch (const std::runtime_error& e) {
        dialogs::ShowMessage(QString::fromUtf8(e.what()));
        return {};
    }
}

// Shared by the unnumbered report, a new Z and a reprint; what differs is the heading passed in
// and the lines filters() picks at that moment. The first step that fails returns false, and
// callers then treat the report as not printed.
bool TFrmConsultas::printZ(const QVariant& number, const QVariant& fecha, const QVariant& hora) {
    const stats::Filters f = filters();
    const stats::Options o = options();
    // These are the pages' own datasets, so printing overwrites what the pages hold. That is why
    // the callers go back to page 0 and run HacerConsulta afterwards.
    for (stats::Tab t : {stats::Totales, stats::Categorias, stats::Productos, stats::Empleados,
                         stats::Impuestos, stats::Mesas, stats::Pagos}) {
        const stats::Query q = stats::tabQuery(t, f, o);
        if (!TFrmFunciones::AbrirQuery(*sets_[t], q.sql, q.params)) return false;
    }
    stats::Bounds b;
    try {
        // Uses the same filters as the pages, so the first and last ticket, invoice and date in
        // the heading belong to the lines that are printed.
        b = stats::zBounds(shop(), f);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    // Serves the last eight of the 15 values bound below. The select puts a cast in front of each
    // of those names, so ticketprimero becomes "cast(? as char(60)) as ticketprimero". Names and
    // values are matched by position, so the two lists have to be changed together.
    auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    // Dates and times go as such, so the report prints them as every printed document does,
    // whatever the workstation's locale; texts are cast to a width: a bound value alone gives
    // the client no room to read it into.
    if (!TFrmFunciones::AbrirQuery(
            *zheader,
            "select cast(? as signed) as z, cast(? as date) as fecha, cast(? as time) as hora, "
            "cast(? as date) as fechaprimero, cast(? as time) as horaprimero, cast(? as date) as "
            "fechaultimo, "
            "cast(? as time) as horaultimo, " +
                QStringList({"ticketprimero", "serieticketprimero", "ticketultimo", "serieticketultimo",
                             "facturaprimero", "seriefacturaprimero", "facturaultimo", "seriefacturaultimo"})
                    .replaceInStrings(QRegularExpression("^"), "cast(? as char(60)) as ")
                    .join(", "),
            {number, fecha, hora, b.fechaPrimero, b.horaPrimero, b.fechaUltimo, b.horaUltimo,
             text(b.ticketPrimero), text(b.serieTicketPrimero), text(b.ticketUltimo),
             text(b.serieTicketUltimo), text(b.facturaPrimero), text(b.serieFacturaPrimero),
             text(b.facturaUltimo), text(b.serieFacturaUltimo)}))
        return false;
    // Lives until this method returns, and the report is given just its address; the shop's
    // details come from another connection than the sales.
    Dataset company("empresa", Tmodzelta::connectionName);
    if (!TFrmFunciones::AbrirQuery(company, "select * from empresa")) return false;
    return TFrmFunciones::LLamaReportsExt(
        "zreport", false, &company, zheader, sets_[stats::Totales], sets_[stats::Categorias],
        sets_[stats::Productos], sets_[stats::Empleados], sets_[stats::Impuestos], sets_[stats::Pagos]);
}

// Prints with the number 0 and neither captures nor stamps lines, so it can be repeated freely
// without adding a Z to the list.
bool TFrmConsultas::BtnInformeZClick() {
    // The date and time are the database server's, not the workstation's, so reports from
    // different workstations follow one clock.
    QSqlQuery now = db::run(shop(), "select curdate(), curtime()");
    now.next();
    const bool printed = printZ(0, now.value(0), now.value(1));
    tabs->setCurrentIndex(0);
    HacerConsulta();
    return printed;
}

// Newest first. The constant column supplies the text of the cell that FormCreate turns into a
// button.
void TFrmConsultas::refreshZList() {
    TFrmFunciones::AbrirQuery(*zlist,
                              "select id, fecha, hora, 'Mostrar' as mostrar from zreport order by id desc");
}

void TFrmConsultas::setZPanel(bool shown) {
    // Saved just on the change from hidden to shown: a repeated call with the panel up would
    // replace the user's dates with the Z's own. Dates, times and the link box are kept this way,
    // while the combos and text fields stay as resetForZ leaves them.
    if (shown && !zPanel_) {
        savedFrom_ = {fechaDesde->date(), HoraDesde->time()};
        savedTo_ = {FechaHasta->date(), HoraHasta->time()};
        savedLink_ = checklinkdate->isChecked();
    } else if (!shown && zPanel_) {
        // Back to the span the user was reading, not the Z's ten years.
        guard_ = true;
        fechaDesde->setDate(savedFrom_.date());
        HoraDesde->setTime(savedFrom_.time());
        FechaHasta->setDate(savedTo_.date());
        HoraHasta->setTime(savedTo_.time());
        checklinkdate->setChecked(savedLink_);
        guard_ = false;
    }
    zPanel_ = shown;
    panelz->setVisible(shown);
    ui->GroupFiltros->setVisible(!shown);
    radiotipo->setEnabled(!shown);
}

void TFrmConsultas::BtnInformeZNumeradoClick() {
    refreshZList();
    zActual = 0;
    // Has to come before HacerConsulta, which overwrites the dates through resetForZ; by then
    // setZPanel has saved the user's. zActual is cleared first, so the panel does not open on a Z
    // shown earlier.
    setZPanel(true);
    HacerConsulta();
}

// True means printed and waiting for an answer, not stored: storing is left to BtnSiClick.
bool TFrmConsultas::BtnNuevoInformeClick() {
    zActual = 0;
    const QDate desde = fechaDesde->date(), hasta = FechaHasta->date();
    QSqlDatabase db = shop();
    // Over a long time without a Z this takes a while.
    BusyPanel busy(this, "Preparando el informe Z, espere… / Preparing the Z report, please wait…");
    try {
        stats::captureZLines(db);
        // From here on filters() picks the captured lines, so printZ reports what was captured and
        // not what was sold since.
        captured_ = true;
        // Number, date and time are kept in members because the answer may come much later, and
        // BtnSiClick has to stamp the values that stand on the paper.
        printedNumber_ = stats::nextZNumber(db);
        QSqlQuery now = db::run(db, "select curdate(), curtime()");
        now.next();
        printedFecha_ = now.value(0).toDate();
        printedHora_ = now.value(1).toTime();
    } catch (const DbError& e) {
        // A Z not printed holds nothing, even what it held before it failed.
        try {
            stats::releaseZLines(db);
        } catch (const DbError&) {
        }
        captured_ = false;
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    const bool printed = printZ(printedNumber_, printedFecha_, printedHora_);
    // Keeps the page change and the two dates from starting queries of their own; one query
    // follows once the outcome is known.
    guard_ = true;
    tabs->setCurrentIndex(0);
    fechaDesde->setDate(desde);
    FechaHasta->setDate(hasta);
    guard_ = false;
    if (!printed) {
        // A Z nobody saw printed is not stored.
        stats::releaseZLines(db);
        // Cleared before the query, which would otherwise look for lines that have just been
        // released.
        captured_ = false;
        HacerConsulta();
        return false;
    }
    HacerConsulta();
    // Until yes or no is pressed the lines stay captured and MostrarClick refuses to show another
    // Z.
    confirming_ = true;
    panelconfirma->show();
    return true;
}

bool TFrmConsultas::BtnSiClick() {
    // Without a printed Z waiting, the printed number and date are empty or belong to an earlier
    // one, so nothing is stamped.
    if (!confirming_) return false;
    QSqlDatabase db = shop();
    bool stored = false;
    try {
        BusyPanel busy(this, "Guardando el informe Z, espere… / Storing the Z report, please wait…");
        // Stamps with the printed values and learns whether they still hold. Changed and
        // NumberTaken share a message because the user's way out is the same: print a new one.
        switch (stats::stampZ(db, printedNumber_, printedFecha_, printedHora_,
                              [&busy](int done, int total) { busy.setProgress(done, total); })) {
        case stats::StampResult::Stamped:
            stored = true;
            break;
        case stats::StampResult::NoLines:
            dialogs::ShowMessage("No es posible guardar un informe Z sin movimientos / Can not create a Z "
                                 "report without records");
            break;
        case stats::StampResult::Changed:
        case stats::StampResult::NumberTaken:
            dialogs::ShowMessage("El informe Z impreso ya no coincide con las ventas, genere uno nuevo / The "
                                 "printed Z report no longer matches the sales, make a new one");
            break;
        }
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    // Stored or not, the held lines go: the connection is every window's.
    try {
        stats::releaseZLines(db);
    } catch (const DbError&) {
        // The connection is gone, and the held lines with it.
    }
    // Falls even if the release failed. Left set, the destructor would release once more and the
    // next Z view would ask for lines no longer held.
    captured_ = false;
    confirming_ = false;
    panelconfirma->hide();
    // A yes also leaves the Z panel and brings back the user's dates, whether or not the Z was
    // stored; a no stays in the panel.
    setZPanel(false);
    HacerConsulta();
    return stored;
}

// Gives up the printed Z without stamping anything. The panel stays open and its figures are read
// again, now without the captured lines, so another Z can be made at once.
void TFrmConsultas::BtnNoClick() {
    confirming_ = false;
    panelconfirma->hide();
    if (captured_) {
        try {
            stats::releaseZLines(shop());
        } catch (const DbError& e) {
            dialogs::ShowMessage(dialogs::failureText(e));
        }
        captured_ = false;
    }
    HacerConsulta();
}

void TFrmConsultas::BtnCerrarZClick() {
    // Leaving with the question still open counts as a no, which releases the captured lines
    // before the panel goes.
    if (confirming_) BtnNoClick();
    setZPanel(false);
    zActual = 0;
    HacerConsulta();
}

// Reprints a stored Z under the number, date and time it was saved with, not today's. An id that
// is not in zreport returns false and prints nothing.
bool TFrmConsultas::MostrarClick(int idZ) {
    // The held lines of a Z waiting for its answer stay as they were printed.
    if (confirming_) return false;
    QSqlQuery row = db::run(shop(), "select id, fecha, hora from zreport where id = ?", {idZ});
    if (!row.next()) return false;
    // Set before printing because filters() reads it. It stays set afterwards, so the pages go on
    // showing that Z until the panel is closed or a new report is started.
    zActual = idZ;
    const QDate desde = fechaDesde->date(), hasta = FechaHasta->date();
    bool printed = false;
    {
        // The inner scope ends the busy panel before the widgets are put back and the page is read
        // again.
        BusyPanel busy(this, "Preparando el informe Z, espere… / Preparing the Z report, please wait…");
        printed = printZ(row.value(0), row.value(1), row.value(2));
    }
    guard_ = true;
    tabs->setCurrentIndex(0);
    fechaDesde->setDate(desde);
    FechaHasta->setDate(hasta);
    guard_ = false;
    HacerConsulta();
    return printed;
}
