/*
 * Runs the stock-count window on two pages: a filtered list of counts, and the lines of the count
 * that is opened. The list is the shared dataset ModHotel->Inventario, and its current row is what
 * the line and delete code reads as the open count, so that row must stay put while the count page
 * is shown. Products are searched into QProductos, a quantity is asked for, and stockdocs stores
 * the line and moves the stock; the window then reads the lines again. A DocumentChanged thrown by
 * stockdocs leads to countGone and back to the list, while a DbError is shown as a message.
 */
#include "stock/unitinventario.h"

#include "core/dialogs.h"
#include "core/documentguard.h"
#include "core/regconfig.h"
#include "core/stockdocuments.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "stock/productsearch.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitinventario.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlQuery>

// Points at the window constructed last, and goes back to null when that window is destroyed.
TFrmInventario* FrmInventario = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// The item text is what the user reads, the item data the warehouse id. With all set, a first
// entry carries "00", which Buscar takes as no warehouse filter, and the others read as id and
// name. Without it the text is the bare name, which BtnNuevoClick compares with the configured
// one.
void fillWarehouses(QComboBox* combo, bool all) {
    combo->clear();
    if (all) combo->addItem(TFrmFunciones::textInLanguage("Todos"), "00");
    QSqlQuery q = db::run(shop(), "select id_almacen, nom_almacen from almacen order by id_almacen");
    while (q.next())
        combo->addItem(all ? q.value(0).toString() + "  " + q.value(1).toString() : q.value(1).toString(),
                       q.value(0).toString());
}

} // namespace

TFrmInventario::TFrmInventario(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmInventario>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    EditIdInventario = ui->EditIdInventario;
    ComboAlmacen = ui->ComboAlmacen;
    DateDesde = ui->DateDesde;
    DateHasta = ui->DateHasta;
    EditProducto = ui->EditProducto;
    DBGrid1 = ui->DBGrid1;
    BtnNuevo = ui->BtnNuevo;
    GroupNuevo = ui->GroupNuevo;
    EditNuevoId = ui->EditNuevoId;
    DateNuevo = ui->DateNuevo;
    ComboNuevoAlmacen = ui->ComboNuevoAlmacen;
    MemoObservaciones = ui->MemoObservaciones;
    BtnGuardarCabecera = ui->BtnGuardarCabecera;
    BtnCancelarCabecera = ui->BtnCancelarCabecera;
    LabelId = ui->LabelId;
    LabelFecha = ui->LabelFecha;
    LabelAlmacen = ui->LabelAlmacen;
    BtnVolver = ui->BtnVolver;
    BtnExportarCsv = ui->BtnExportarCsv;
    BtnExportarHtml = ui->BtnExportarHtml;
    BtnExportarExcel = ui->BtnExportarExcel;
    criterio = ui->criterio;
    CheckInmediato = ui->CheckInmediato;
    GridLineas = ui->GridLineas;
    GridProductos = ui->GridProductos;
    PanelCantidad = ui->PanelCantidad;
    EditCantidad = ui->EditCantidad;
    BtnGuardarLinea = ui->BtnGuardarLinea;
    BtnCancelarLinea = ui->BtnCancelarLinea;
    BtnEliminar = ui->BtnEliminar;
    Inventario_complementg = new Dataset("Inventario_complementg", TModHotel::connectionName, this);
    QProductos = new Dataset("QProductos", TModHotel::connectionName, this);
    // The widgets and QProductos are handed over here as pointers, so they must be assigned before
    // this line. The two callbacks come back into this window: one reruns the search, the other
    // asks for the quantity. Only the timer is kept as a member.
    TimerBusqueda = (new ProductSearch(
                         criterio, CheckInmediato, GridProductos, QProductos, [this] { BuscarProductos(); },
                         [this] { PedirCantidad(); }, this))
                        ->timer();
    FrmInventario = this;
    FormCreate();
}

// The test keeps an older window that closes late from clearing the pointer to a newer one.
TFrmInventario::~TFrmInventario() {
    if (FrmInventario == this) FrmInventario = nullptr;
}

// Boxes and dates get their first values before their signals are connected; otherwise each
// assignment would run a query of its own. The single call of Buscar below replaces them all.
void TFrmInventario::FormCreate() {
    TFrmFunciones::cargartextos(this);
    fillWarehouses(ComboAlmacen, true);
    fillWarehouses(ComboNuevoAlmacen, false);
    DateDesde->setDate(QDate::currentDate().addDays(-365));
    DateHasta->setDate(QDate::currentDate());
    Dataset* counts = ModHotel->Inventario;
    if (!counts->hasField("nomalmacen")) {
        counts->addCalculatedField("nomalmacen", [this](const Dataset& d) -> QVariant {
            const int i = ComboNuevoAlmacen->findData(d.text("id_almacen"));
            return i >= 0 ? ComboNuevoAlmacen->itemText(i) : QString();
        });
        // The list has room for one line of the remarks: "Bar\nsecond shelf" shows as "Bar", and
        // empty remarks give an empty cell.
        counts->addCalculatedField("observacionlinea", [](const Dataset& d) -> QVariant {
            return d.text("observaciones").split('\n').value(0);
        });
        counts->addCalculatedField("editar", [](const Dataset&) -> QVariant { return QStringLiteral("✎"); });
    }
    Buscar();
    setupGrid(DBGrid1, counts,
              {"id_inventario", "fecha_inventario", "hora", "nomalmacen", "observacionlinea", "editar"},
              {"Id Inventario", "Fecha Inventario", "Hora", "Almacen", "Observaciones", ""});
    TFrmFunciones::sortOnTitleClick(DBGrid1);
    // The edit sign is found by position, as the last column. A column added after it in the list
    // above would take over its click.
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == DBGrid1->model()->columnCount() - 1) AbrirInventario();
    });
    for (QLineEdit* e : {EditIdInventario, EditProducto})
        connect(e, &QLineEdit::textChanged, this, &TFrmInventario::Buscar);
    connect(ComboAlmacen, &QComboBox::currentIndexChanged, this, &TFrmInventario::Buscar);
    for (QDateEdit* d : {DateDesde, DateHasta})
        connect(d, &QDateEdit::dateChanged, this, &TFrmInventario::Buscar);

    connect(BtnNuevo, &QPushButton::clicked, this, &TFrmInventario::BtnNuevoClick);
    connect(BtnGuardarCabecera, &QPushButton::clicked, this, &TFrmInventario::BtnGuardarCabeceraClick);
    connect(BtnCancelarCabecera, &QPushButton::clicked, this, &TFrmInventario::BtnCancelarCabeceraClick);
    connect(BtnVolver, &QPushButton::clicked, this, &TFrmInventario::BtnVolverClick);
    connect(BtnGuardarLinea, &QPushButton::clicked, this, &TFrmInventario::BtnGuardarLineaClick);
    connect(BtnCancelarLinea, &QPushButton::clicked, this, &TFrmInventario::BtnCancelarLineaClick);
    connect(BtnEliminar, &QPushButton::clicked, this, &TFrmInventario::BtnEliminarClick);
    connect(BtnExportarCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridLineas, "csv"); });
    connect(BtnExportarHtml, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridLineas, "html"); });
    connect(BtnExportarExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridLineas, "xls"); });

    // The lines show their cost and value at the article's cost and tax.
    Inventario_complementg->addCalculatedField("subtotal", [](const Dataset& d) -> QVariant {
        return TFrmFunciones::Redondea(2, d.number("cantidad") * d.number("coste"));
    });
    // Tax is added to the unrounded product and the result rounded once. 3 units at 0.3348 make
    // 1.0044: the subtotal shows 1.00 and the total with 21 % tax 1.22, where taxing the rounded
    // 1.00 would give 1.21.
    Inventario_complementg->addCalculatedField("total", [](const Dataset& d) -> QVariant {
        return TFrmFunciones::Redondea(
            2, TFrmFunciones::SumaIVA(d.number("cantidad") * d.number("coste"), d.number("avgiva")));
    });
    Inventario_complementg->addCalculatedField(
        "borrar", [](const Dataset&) -> QVariant { return QStringLiteral("✖"); });
    setupGrid(GridLineas, Inventario_complementg,
              {"id_complementog", "complementog", "desc_variacion", "cantidad", "cantidad_anterior", "coste",
               "subtotal", "total", "borrar"},
              {"Id", "Producto", "Variación", "Cantidad", "Anterior", "Coste", "SubTotal", "Total", ""});
    TFrmFunciones::sortOnTitleClick(GridLineas);
    // Again the last column is the button. The line goes at this one click, as BorrarLinea asks no
    // question.
    connect(GridLineas, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == GridLineas->model()->columnCount() - 1) BorrarLinea();
    });
    QProductos->addCalculatedField("anadir", [](const Dataset&) -> QVariant { return QStringLiteral("+"); });
    setupGrid(GridProductos, QProductos,
              {"id_complementog", "complementog", "desc_variacion", "cantidad", "anadir"},
              {"Id", "Producto", "Variación", "Stock", ""});

    GroupNuevo->hide();
    GridProductos->hide();
    // The panel stays disabled until PedirCantidad has a product for it, and BtnGuardarLineaClick
    // reads that state as its permission to store.
    PanelCantidad->setEnabled(false);
    PageControl1->setCurrentIndex(0);
    // The count page opens only through AbrirInventario, since without a chosen count it would
    // have nothing to show.
    PageControl1->setTabEnabled(1, false);
}

// Builds the list query from the filters. A new count that is still unsaved is cancelled first,
// because reopening the dataset replaces its rows.
void TFrmInventario::Buscar() {
    Dataset* counts = ModHotel->Inventario;
    if (counts->isOpen() && counts->state() == Dataset::State::Insert) counts->cancel();
    QString sql = "select * from inventario where ";
    QVariantList params;
    const QString warehouse = ComboAlmacen->currentData().toString();
    // "00" is the entry for all warehouses, and an empty value means that nothing is selected.
    // Either way a condition is written, so that the parts below can all begin with "and".
    if (warehouse.isEmpty() || warehouse == "00") {
        sql += "id_almacen > 0";
    } else {
        sql += "id_almacen = ?";
        params << warehouse;
    }
    // Parameters are bound by position, so each condition must add its values in the same order as
    // its question marks.
    if (!EditIdInventario->text().isEmpty()) {
        sql += " and id_inventario like ?";
        params << TFrmFunciones::likeContaining(EditIdInventario->text());
    }
    sql += " and fecha_inventario >= ? and fecha_inventario <= ?";
    params << DateDesde->date() << DateHasta->date();
    const QString product = EditProducto->text().trimmed();
    // A count is listed when at least one of its lines matches: by part of the product or family
    // name, or by the exact article id, internal id or barcode. That makes five question marks for
    // one text. With "exists", a count with several matching lines still appears once, which a
    // plain join would not give.
    if (!product.isEmpty()) {
        sql +=
            " and exists (select 1 from inventario_complementg l join complementog c on c.id_complementog = "
            "l.id_complementog left join tipo_comg f on f.id_tipo_comg = c.id_tipo_comg where "
            "l.id_inventario = "
            "inventario.id_inventario and (l.complementog like ? or c.id_complementog = ? "
            "or "
            "c.idinterno = ? or c.codbarras = ? or f.tipo_comg like ?))";
        params << TFrmFunciones::likeContaining(product) << product << product << product
               << TFrmFunciones::likeContaining(product);
    }
    sql += " order by id_inventario_n, id_inventario";
    TFrmFunciones::AbrirQuery(*counts, sql, params);
    counts->setTable("inventario");
}

// The warehouse of the open count, not the one configured for the workstation; searches and stock
// movements of the count must both use it.
QString TFrmInventario::currentWarehouse() const {
    return ModHotel->Inventario->text("id_almacen");
}

// Needs the wanted count as the current row, whether it comes from a click in the list or from a
// header just saved.
void TFrmInventario::AbrirInventario() {
    Dataset* counts = ModHotel->Inventario;
    if (!counts->isOpen() || counts->isEmpty()) return;
    LabelId->setText(counts->text("id_inventario"));
    LabelFecha->setText(counts->value("fecha_inventario").toDate().toString("dd/MM/yyyy"));
    LabelAlmacen->setText(counts->text("nomalmacen"));
    CargaLineas();
    // The count page is selected before the list page is disabled, because disabling the current
    // tab makes the tab widget pick another by itself. With the list page disabled, the user
    // cannot change row or filters under the open count.
    PageControl1->setTabEnabled(1, true);
    PageControl1->setCurrentIndex(1);
    PageControl1->setTabEnabled(0, false);
    criterio->setFocus();
}

// The left join and coalesce keep a line whose article no longer exists, with cost and tax 0. Both
// values are read from the article at each load, so an old count is valued at the present cost.
void TFrmInventario::CargaLineas() {
    Inventario_complementg->close();
    Inventario_complementg->setSql(
        "select l.*, coalesce(c.precio_compra, 0) as coste, coalesce(c.avgiva, 0) as avgiva from "
        "inventario_complementg l left join complementog c on c.id_complementog = l.id_complementog "
        "where l.id_inventario = ? order by l.complementog, l.variacion");
    Inventario_complementg->setParams({ModHotel->Inventario->text("id_inventario")});
    try {
        Inventario_complementg->open();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

// Starts the count as an unsaved row of the shared dataset; only BtnGuardarCabeceraClick stores
// it. A change left pending there is dropped first.
void TFrmInventario::BtnNuevoClick() {
    Dataset* counts = ModHotel->Inventario;
    if (counts->state() != Dataset::State::Browse && counts->isOpen()) counts->cancel();
    counts->append();
    counts->setValue("fecha_inventario", QDate::currentDate());
    counts->setValue("hora", QTime::currentTime());
    // The id shown is the one the appended row already carries; this window never sets it.
    EditNuevoId->setText(counts->text("id_inventario"));
    DateNuevo->setDate(QDate::currentDate());
    // The configured warehouse is found by its exact name; when no entry has that name the first
    // one is proposed.
    const QString mine = RegConfig::current().ReadString("CONFIGURACION", "NombreAlmacen", "");
    const int at = ComboNuevoAlmacen->findText(mine);
    ComboNuevoAlmacen->setCurrentIndex(at >= 0 ? at : 0);
    MemoObservaciones->clear();
    GroupNuevo->show();
    ComboNuevoAlmacen->setFocus();
}

void TFrmInventario::BtnGuardarCabeceraClick() {
    Dataset* counts = ModHotel->Inventario;
    // Without a row being inserted there is no header to save, for example once Buscar has
    // cancelled it.
    if (counts->state() != Dataset::State::Insert) return;
    const QString warehouse = ComboNuevoAlmacen->currentData().toString();
    // No selection, as with an empty warehouse table, gives an empty id. The group stays open for
    // another try.
    if (warehouse.isEmpty()) {
        dialogs::ShowMessage(TextoMensaje("faltandatos").isEmpty()
                                 ? QStringLiteral("Faltan datos / Missing data")
                                 : TextoMensaje("faltandatos"));
        return;
    }
    // Date and warehouse come from the form. The hour is not written again, so it stays the moment
    // the new count was started, even if the date is changed.
    counts->setValue("id_almacen", warehouse);
    counts->setValue("fecha_inventario", DateNuevo->date());
    counts->setValue("observaciones", MemoObservaciones->toPlainText());
    // When the post fails the group keeps what was typed. After a successful one, AbrirInventario
    // reads the current row, which must be the one just stored.
    if (!counts->tryPost()) return;
    GroupNuevo->hide();
    AbrirInventario();
}

void TFrmInventario::BtnCancelarCabeceraClick() {
    if (ModHotel->Inventario->state() != Dataset::State::Browse) ModHotel->Inventario->cancel();
    GroupNuevo->hide();
}

// Reverses the page switch of AbrirInventario, again selecting the target before disabling the
// other. The query runs last, so a count deleted meanwhile is gone from the list.
void TFrmInventario::BtnVolverClick() {
    PageControl1->setTabEnabled(0, true);
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabEnabled(1, false);
    Buscar();
}

// An empty text hides the results without a query, and a search that finds nothing hides the grid
// as well.
void TFrmInventario::BuscarProductos() {
    const QString text = criterio->text().trimmed();
    if (text.isEmpty()) {
        GridProductos->hide();
        return;
    }
    stockdocs::searchCatalogue(*QProductos, currentWarehouse(), text);
    GridProductos->setVisible(!QProductos->isEmpty());
}

void TFrmInventario::PedirCantidad() {
    if (!QProductos->isOpen() || QProductos->isEmpty()) return;
    // Zero is proposed and selected, so the first digit typed replaces it. Saved as it stands, it
    // records that none were found.
    EditCantidad->setValue(0);
    PanelCantidad->setEnabled(true);
    EditCantidad->setFocus();
    EditCantidad->selectAll();
}

void TFrmInventario::BtnGuardarLineaClick() {
    if (!PanelCantidad->isEnabled() || !QProductos->isOpen() || QProductos->isEmpty()) return;
    // A counted quantity is never negative.
    const auto quantity = typednumbers::ask(EditCantidad->cleanText(), {"Cantidad", 0, 999999});
    // No value means that the entry was not accepted as a number from 0 to 999999; the panel stays
    // open and takes the focus back.
    if (!quantity) {
        EditCantidad->setFocus();
        return;
    }
    // Copied from the current row of the search, so the grid must still stand on the product for
    // which the quantity was asked.
    stockdocs::Article a;
    a.id = QProductos->text("id_complementog");
    a.variacion = QProductos->integer("variacion");
    a.name = QProductos->text("complementog");
    a.family = QProductos->text("id_tipo_comg");
    a.descVariacion = QProductos->text("desc_variacion");
    try {
        stockdocs::countArticle(shop(), ModHotel->Inventario->text("id_inventario"), currentWarehouse(), a,
                                *quantity);
    } catch (const documentguard::DocumentChanged& e) {
        countGone(e.sentence());
        return;
    } catch (const DbError& e) {
        // The panel stays open with its quantity, so saving can be tried again.
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    CargaLineas();
    BtnCancelarLineaClick();
}

// Also closes the panel after a stored line and in countGone, leaving the cursor ready for the
// next product.
void TFrmInventario::BtnCancelarLineaClick() {
    PanelCantidad->setEnabled(false);
    GridProductos->hide();
    criterio->setFocus();
}

// Article and variation together name the line within the count, as one article can be counted in
// several variations.
void TFrmInventario::BorrarLinea() {
    if (!Inventario_complementg->isOpen() || Inventario_complementg->isEmpty()) return;
    try {
        stockdocs::removeCountLine(shop(), ModHotel->Inventario->text("id_inventario"), currentWarehouse(),
                                   Inventario_complementg->text("id_complementog"),
                                   Inventario_complementg->integer("variacion"));
    } catch (const documentguard::DocumentChanged& e) {
        countGone(e.sentence());
        return;
    } catch (const DbError& e) {
        // There is no return here: the lines are read again after a failure too, so the grid shows
        // what is really stored.
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    CargaLineas();
}

void TFrmInventario::BtnEliminarClick() {
    // The whole count is undone: the question keeps a slip of the finger from doing it.
    if (!dialogs::askYesNo("¿Eliminar el inventario y devolver el stock de todas sus líneas?\n"
                           "Delete the count and move the stock of all its lines back?",
                           "Inventarios", QMessageBox::Question))
        return;
    try {
        // The count is removed through stockdocs and not through the dataset, whose row remains
        // until BtnVolverClick runs the query again.
        stockdocs::removeCount(shop(), ModHotel->Inventario->text("id_inventario"));
    } catch (const documentguard::DocumentChanged& e) {
        countGone(e.sentence());
        return;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    BtnVolverClick();
}

// The panel is closed before the page changes; otherwise it would still be enabled, with the old
// product, when the next count is opened.
void TFrmInventario::countGone(const QString& sentence) {
    dialogs::ShowMessage(sentence);
    BtnCancelarLineaClick();
    BtnVolverClick();
}
