/*
 * Creates, lists and edits transfers of stock between warehouses on two tabs: tab 0 holds the
 * filtered list, tab 1 the lines of the one opened. Both work on the shared dataset
 * ModHotel->traspaso, whose current record supplies the transfer id and source warehouse that the
 * line operations pass on. A new header is appended, saved and opened directly; an existing one is
 * opened from the last column of the list. On tab 1 an article search leads to a quantity panel,
 * and accepting it adds the line through stockdocs and reloads the lines. Going back, deleting the
 * transfer or finding it gone all end in BtnVolverClick, which queries the list again.
 */
#include "stock/unittraspasoalmacenes.h"

#include "core/dialogs.h"
#include "core/documentguard.h"
#include "core/mainwindowstate.h"
#include "core/stockdocuments.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "stock/productsearch.h"
#include "widgets/columnwidth.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unittraspasoalmacenes.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QSqlQuery>

TFrmTraspasoAlmacenes* FrmTraspasoAlmacenes = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// Warehouses by "id - name" (the filters, with an empty item first) or by name.
void fillWarehouses(QComboBox* combo, bool filter) {
    combo->clear();
    // The empty item carries no data, so currentData() turns into an empty string and Buscar
    // leaves that warehouse condition out.
    if (filter) combo->addItem(QString());
    QSqlQuery q = db::run(shop(), "select id_almacen, nom_almacen from almacen order by id_almacen");
    // The id travels as item data, so selections are read with currentData() and never parsed from
    // the text. Warehouse 1 named Central shows as "1 - Central" in a filter and as "Central"
    // elsewhere, with "1" as its data in both.
    while (q.next())
        combo->addItem(filter ? q.value(0).toString() + " - " + q.value(1).toString() : q.value(1).toString(),
                       q.value(0).toString());
}

// Reads the name from the table for the labels of the opened transfer; the names in the list grid
// come from the items of the combos instead.
QString warehouseName(const QString& id) {
    return db::scalar(shop(), "select nom_almacen from almacen where id_almacen = ?", {id}).toString();
}

} // namespace

TFrmTraspasoAlmacenes::TFrmTraspasoAlmacenes(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmTraspasoAlmacenes>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    EditIdTraspaso = ui->EditIdTraspaso;
    DateDesde = ui->DateDesde;
    DateHasta = ui->DateHasta;
    ComboProveedor = ui->ComboProveedor;
    ComboDestino = ui->ComboDestino;
    DBGrid1 = ui->DBGrid1;
    BtnNuevo = ui->BtnNuevo;
    GroupNuevo = ui->GroupNuevo;
    ComboNuevoProveedor = ui->ComboNuevoProveedor;
    ComboNuevoDestino = ui->ComboNuevoDestino;
    DateNuevo = ui->DateNuevo;
    EditNuevoId = ui->EditNuevoId;
    EditObservaciones = ui->EditObservaciones;
    limitToColumn(EditObservaciones, ModHotel->traspaso, "observaciones");
    BtnGuardarCabecera = ui->BtnGuardarCabecera;
    BtnCancelarCabecera = ui->BtnCancelarCabecera;
    LabelId = ui->LabelId;
    LabelFecha = ui->LabelFecha;
    LabelProveedor = ui->LabelProveedor;
    LabelDestino = ui->LabelDestino;
    BtnVolver = ui->BtnVolver;
    BtnExportarHtml = ui->BtnExportarHtml;
    BtnExportarExcel = ui->BtnExportarExcel;
    BtnExportarCsv = ui->BtnExportarCsv;
    criterio = ui->criterio;
    CheckInmediato = ui->CheckInmediato;
    GridLineas = ui->GridLineas;
    GridProductos = ui->GridProductos;
    PanelCantidad = ui->PanelCantidad;
    EditCantidad = ui->EditCantidad;
    BtnAceptar = ui->BtnAceptar;
    BtnCancelarLinea = ui->BtnCancelarLinea;
    BtnEliminar = ui->BtnEliminar;
    QAux1 = new Dataset("QAux1", TModHotel::connectionName, this);
    QProductos = new Dataset("QProductos", TModHotel::connectionName, this);
    // QProductos has to exist by now because its pointer is handed over here. The two callbacks
    // tie the search to this window: BuscarProductos fills the product grid and PedirCantidad asks
    // the quantity for its current row. Only the helper's timer is kept in a member.
    TimerBusqueda = (new ProductSearch(
                         criterio, CheckInmediato, GridProductos, QProductos, [this] { BuscarProductos(); },
                         [this] { PedirCantidad(); }, this))
                        ->timer();
    FrmTraspasoAlmacenes = this;
    FormCreate();
}

TFrmTraspasoAlmacenes::~TFrmTraspasoAlmacenes() {
    // The global pointer is cleared only if it still refers to this window. If a second window was
    // created before the first is destroyed, the pointer already belongs to the second and must
    // survive.
    if (FrmTraspasoAlmacenes == this) FrmTraspasoAlmacenes = nullptr;
}

// Sets up the window once, in an order that matters: dates and combos get their values before
// their signals are connected, so filling them does not run Buscar each time, and the calculated
// columns exist before the grid that shows them is set up.
void TFrmTraspasoAlmacenes::FormCreate() {
    TFrmFunciones::cargartextos(this);
    DateDesde->setDate(QDate::currentDate().addDays(-365));
    DateHasta->setDate(QDate::currentDate());
    fillWarehouses(ComboProveedor, true);
    fillWarehouses(ComboDestino, true);
    fillWarehouses(ComboNuevoProveedor, false);
    fillWarehouses(ComboNuevoDestino, false);
    Dataset* transfers = ModHotel->traspaso;
    if (!transfers->hasField("nomproveedor")) {
        transfers->addCalculatedField("nomproveedor", [this](const Dataset& d) -> QVariant {
            // The lookup uses the combos of the new-transfer form because their item text is the
            // bare name; the filter combos would give "1 - Central". An id with no matching
            // warehouse shows as an empty cell.
            const int i = ComboNuevoProveedor->findData(d.text("id_almacen_proveedor"));
            return i >= 0 ? ComboNuevoProveedor->itemText(i) : QString();
        });
        transfers->addCalculatedField("nomdestino", [this](const Dataset& d) -> QVariant {
            const int i = ComboNuevoDestino->findData(d.text("id_almacen_destino"));
            return i >= 0 ? ComboNuevoDestino->itemText(i) : QString();
        });
        transfers->addCalculatedField("editar",
                                      [](const Dataset&) -> QVariant { return QStringLiteral("✎"); });
    }
    Buscar();
    setupGrid(DBGrid1, transfers,
              {"id_traspaso", "fecha", "nomproveedor", "nomdestino", "observaciones", "editar"},
              {"Id Traspaso", "Fecha", "Almacén Proveedor", "Almacén Destino", "Observaciones", ""});
    // The pencil is the last column given to setupGrid, so a click there opens the transfer and
    // clicks on other columns only select.
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == DBGrid1->model()->columnCount() - 1) AbrirTraspaso();
    });
    // From here on every change to a filter runs the list again, including each character typed in
    // the id box.
    connect(EditIdTraspaso, &QLineEdit::textChanged, this, &TFrmTraspasoAlmacenes::Buscar);
    for (QComboBox* c : {ComboProveedor, ComboDestino})
        connect(c, &QComboBox::currentIndexChanged, this, &TFrmTraspasoAlmacenes::Buscar);
    for (QDateEdit* d : {DateDesde, DateHasta})
        connect(d, &QDateEdit::dateChanged, this, &TFrmTraspasoAlmacenes::Buscar);

    QAux1->addCalculatedField("borrar", [](const Dataset&) -> QVariant { return QStringLiteral("✖"); });
    setupGrid(GridLineas, QAux1, {"id_complementog", "nomproducto", "desc_variacion", "cantidad", "borrar"},
              {"Id", "Producto", "Variacion", "Cantidad", ""});
    TFrmFunciones::sortOnTitleClick(GridLineas);
    // The cross is the last column of the lines, and clicking it removes that line at once, with
    // no question asked.
    connect(GridLineas, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == GridLineas->model()->columnCount() - 1) BorrarLinea();
    });
    // The stock of both warehouses comes with the search itself, not a statement per row.
    QProductos->addCalculatedField("anadir", [](const Dataset&) -> QVariant { return QStringLiteral("+"); });
    QProductos->addCalculatedField("stockdestino", [](const Dataset& d) -> QVariant {
        return stockdocs::stockOf(shop(), ModHotel->traspaso->text("id_almacen_destino"),
                                  d.text("id_complementog"), d.integer("variacion"));
    });
    setupGrid(GridProductos, QProductos,
              {"id_complementog", "complementog", "desc_variacion", "cantidad", "stockdestino", "anadir"},
              {"Id", "Producto", "Variación", "Stock en Origen", "Stock en Destino", ""});

    connect(BtnNuevo, &QPushButton::clicked, this, &TFrmTraspasoAlmacenes::BtnNuevoClick);
    connect(BtnGuardarCabecera, &QPushButton::clicked, this, &TFrmTraspasoAlmacenes::BtnGuardarCabeceraClick);
    connect(BtnCancelarCabecera, &QPushButton::clicked, this,
            &TFrmTraspasoAlmacenes::BtnCancelarCabeceraClick);
    connect(BtnVolver, &QPushButton::clicked, this, &TFrmTraspasoAlmacenes::BtnVolverClick);
    connect(BtnAceptar, &QPushButton::clicked, this, &TFrmTraspasoAlmacenes::BtnAceptarClick);
    connect(BtnCancelarLinea, &QPushButton::clicked, this, &TFrmTraspasoAlmacenes::BtnCancelarLineaClick);
    connect(BtnEliminar, &QPushButton::clicked, this, &TFrmTraspasoAlmacenes::BtnEliminarClick);
    connect(BtnExportarCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridLineas, "csv"); });
    connect(BtnExportarHtml, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridLineas, "html"); });
    connect(BtnExportarExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridLineas, "xls"); });

    GroupNuevo->hide();
    GridProductos->hide();
    PanelCantidad->hide();
    // The window starts on the list, and the lines tab stays disabled until AbrirTraspaso has a
    // transfer to show.
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabEnabled(1, false);
}

// Builds the list statement from the filters, adding each parameter in the same order as its
// placeholder. With id 12 and no warehouse chosen, the conditions are id_traspaso, fecha from and
// fecha to, with 12 and the two dates as parameters. The dates apply even when an id is typed, so
// a transfer older than the start date appears only after that date is moved back.
void TFrmTraspasoAlmacenes::Buscar() {
    Dataset* transfers = ModHotel->traspaso;
    // A header still being entered is dropped before the shared dataset is reopened with another
    // statement. BtnGuardarCabeceraClick then finds no insert in progress and does nothing.
    if (transfers->isOpen() && transfers->state() == Dataset::State::Insert) transfers->cancel();
    // Every transfer is listed, whatever its number.
    QString sql = "select * from traspasos where ";
    QVariantList params;
    if (!EditIdTraspaso->text().trimmed().isEmpty()) {
        sql += "id_traspaso = ?";
        params << EditIdTraspaso->text().trimmed();
    } else {
        sql += "id_traspaso_n > 0";
    }
    sql += " and fecha >= ? and fecha <= ?";
    params << DateDesde->date() << DateHasta->date();
    if (!ComboProveedor->currentData().toString().isEmpty()) {
        sql += " and id_almacen_proveedor = ?";
        params << ComboProveedor->currentData().toString();
    }
    if (!ComboDestino->currentData().toString().isEmpty()) {
        sql += " and id_almacen_destino = ?";
        params << ComboDestino->currentData().toString();
    }
    sql += " order by id_traspaso_n";
    TFrmFunciones::AbrirQuery(*transfers, sql, params);
    transfers->setTable("traspasos");
}

// Opens the current record of the transfer dataset, whether it was clicked in the list or has just
// been posted by BtnGuardarCabeceraClick. With no record to stand on it leaves the list as it is.
void TFrmTraspasoAlmacenes::AbrirTraspaso() {
    Dataset* t = ModHotel->traspaso;
    if (!t->isOpen() || t->isEmpty()) return;
    LabelId->setText(t->text("id_traspaso"));
    LabelFecha->setText(t->value("fecha").toDate().toString("dd/MM/yyyy"));
    LabelProveedor->setText(warehouseName(t->text("id_almacen_proveedor")));
    LabelDestino->setText(warehouseName(t->text("id_almacen_destino")));
    CargaLineas();
    PageControl1->setTabEnabled(1, true);
    PageControl1->setCurrentIndex(1);
    // The list tab is disabled while the lines are open. The line operations read the id from the
    // current record of the transfer dataset, so that record has to stay put until BtnVolverClick.
    PageControl1->setTabEnabled(0, false);
    criterio->setFocus();
}

// Closes and reopens the lines of the current transfer, so the grid shows what the table holds
// after each addition or removal. If opening fails the message is shown and the callers carry on.
void TFrmTraspasoAlmacenes::CargaLineas() {
    QAux1->close();
    QAux1->setSql(
        "select * from traspasos_complementog where id_traspaso = ? order by nomproducto, variacion");
    QAux1->setParams({ModHotel->traspaso->text("id_traspaso")});
    try {
        QAux1->open();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

// Starts a new header. A pending record is cancelled first, and append comes before the form is
// filled because the id and the default warehouses are read from the new record.
void TFrmTraspasoAlmacenes::BtnNuevoClick() {
    Dataset* t = ModHotel->traspaso;
    if (t->isOpen() && t->state() != Dataset::State::Browse) t->cancel();
    t->append();
    EditNuevoId->setText(t->text("id_traspaso"));
    DateNuevo->setDate(QDate::currentDate());
    for (QComboBox* c : {ComboNuevoProveedor, ComboNuevoDestino}) {
        const int i =
            c->findData(t->text(c == ComboNuevoProveedor ? "id_almacen_proveedor" : "id_almacen_destino"));
        // The default warehouse is selected if the record names one that is in the list; otherwise
        // findData gives -1 and the first item is taken.
        c->setCurrentIndex(i >= 0 ? i : 0);
    }
    EditObservaciones->clear();
    GroupNuevo->show();
    ComboNuevoProveedor->setFocus();
}

void TFrmTraspasoAlmacenes::BtnGuardarCabeceraClick() {
    Dataset* t = ModHotel->traspaso;
    // The form can still be visible after its record was cancelled, for example by a filter change
    // running Buscar. Saving then must not write into whatever record the dataset stands on.
    if (t->state() != Dataset::State::Insert) return;
    const QString from = ComboNuevoProveedor->currentData().toString();
    const QString to = ComboNuevoDestino->currentData().toString();
    // The id is empty when a combo has no selection, as happens when the warehouse table has no
    // rows.
    if (from.isEmpty() || to.isEmpty()) {
        dialogs::ShowMessage(
            "Elija el almacén de origen y el de destino.\nChoose the source and destination warehouses.");
        return;
    }
    // A transfer into the warehouse it leaves moves nothing and would only confuse the stock history.
    if (from == to) {
        dialogs::ShowMessage("El almacén de destino debe ser otro que el de origen.\n"
                             "The destination warehouse must differ from the source.");
        return;
    }
    t->setValue("id_almacen_proveedor", from);
    t->setValue("id_almacen_destino", to);
    // The date chosen is the transfer's date.
    t->setValue("fecha", DateNuevo->date());
    t->setValue("observaciones", EditObservaciones->text());
    // The company is taken from the source warehouse only when the record has none. max() without
    // grouping returns one row even if no warehouse matches, and coalesce turns its null into an
    // empty string.
    if (t->isNull("id_empresa") || t->text("id_empresa").isEmpty()) {
        t->setValue("id_empresa", db::scalar(shop(),
                                             "select coalesce(max(id_empresa), '') from almacen where "
                                             "id_almacen = ?",
                                             {from}));
    }
    // When the post does not succeed, the form stays open with the values typed, so they can be
    // corrected and saved again.
    if (!t->tryPost()) return;
    GroupNuevo->hide();
    AbrirTraspaso();
}

void TFrmTraspasoAlmacenes::BtnCancelarCabeceraClick() {
    if (ModHotel->traspaso->state() != Dataset::State::Browse) ModHotel->traspaso->cancel();
    GroupNuevo->hide();
}

// Reverses the tab switch of AbrirTraspaso and queries the list again, so a transfer deleted
// meanwhile disappears from it.
void TFrmTraspasoAlmacenes::BtnVolverClick() {
    PageControl1->setTabEnabled(0, true);
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabEnabled(1, false);
    Buscar();
}

// Searches articles for the open transfer, passing its source warehouse and its id along with the
// text. The grid is shown only if something was found; blank text hides it without a query.
void TFrmTraspasoAlmacenes::BuscarProductos() {
    const QString text = criterio->text().trimmed();
    if (text.isEmpty()) {
        GridProductos->hide();
        return;
    }
    Dataset* t = ModHotel->traspaso;
    stockdocs::searchProducts(*QProductos, t->text("id_almacen_proveedor"), text, t->text("id_traspaso"));
    GridProductos->setVisible(!QProductos->isEmpty());
}

void TFrmTraspasoAlmacenes::PedirCantidad() {
    if (!QProductos->isOpen() || QProductos->isEmpty()) return;
    // The quantity starts at 1 and is selected, so accepting at once moves one unit and typing
    // replaces the value.
    EditCantidad->setValue(1);
    PanelCantidad->show();
    EditCantidad->setFocus();
    EditCantidad->selectAll();
}

void TFrmTraspasoAlmacenes::BtnAceptarClick() {
    // Once the panel has closed, a further call finds it hidden and adds no second line.
    if (PanelCantidad->isHidden() || !QProductos->isOpen() || QProductos->isEmpty()) return;
    // A quantity moved is never negative.
    const auto quantity = typednumbers::ask(EditCantidad->cleanText(), {"Cantidad a Traspasar", 0, 999999});
    // No value came back, so the panel stays open with the focus in the quantity and nothing is
    // moved. Accepted quantities lie between 0 and 999999.
    if (!quantity) {
        EditCantidad->setFocus();
        return;
    }
    // The article is copied from the current row of the search results. Its id and variation
    // together tell the line apart, since the same article can be listed once per variation.
    stockdocs::Article a;
    a.id = QProductos->text("id_complementog");
    a.variacion = QProductos->integer("variacion");
    a.name = QProductos->text("complementog");
    a.family = QProductos->text("id_tipo_comg");
    a.descVariacion = QProductos->text("desc_variacion");
    try {
        stockdocs::addTransferLine(shop(), ModHotel->traspaso->text("id_traspaso"), a, *quantity);
    } catch (const documentguard::DocumentChanged& e) {
        // transferGone has already returned to the list, so the method ends here instead of
        // reloading lines for a transfer that no longer exists.
        transferGone(e.sentence());
        return;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    CargaLineas();
    BtnCancelarLineaClick();
}

// Closes the quantity panel and the results and puts the focus back in the search box, ready for
// the next article. It serves both to cancel and to finish a line that was accepted.
void TFrmTraspasoAlmacenes::BtnCancelarLineaClick() {
    PanelCantidad->hide();
    GridProductos->hide();
    criterio->setFocus();
}

// Removes the current line, identified by transfer, article and variation, and reloads the list.
// With no lines open there is nothing to remove.
void TFrmTraspasoAlmacenes::BorrarLinea() {
    if (!QAux1->isOpen() || QAux1->isEmpty()) return;
    try {
        stockdocs::removeTransferLine(shop(), ModHotel->traspaso->text("id_traspaso"),
                                      QAux1->text("id_complementog"), QAux1->integer("variacion"));
    } catch (const documentguard::DocumentChanged& e) {
        transferGone(e.sentence());
        return;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    CargaLineas();
}

void TFrmTraspasoAlmacenes::BtnEliminarClick() {
    // The whole transfer is undone: the question keeps a slip of the finger from doing it.
    if (!dialogs::askYesNo(spanishOrEnglish("¿Eliminar el traspaso y devolver el stock de todas sus líneas?",
                                            "Delete the transfer and move the stock of all its lines back?"),
                           "Traspaso Entre Almacenes", QMessageBox::Question))
        return;
    try {
        stockdocs::removeTransfer(shop(), ModHotel->traspaso->text("id_traspaso"));
    } catch (const documentguard::DocumentChanged& e) {
        transferGone(e.sentence());
        return;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        // On a database error the window stays on the open transfer; only a completed removal goes
        // back to the list.
        return;
    }
    BtnVolverClick();
}

// The message comes first, while the transfer is still on screen. Then the quantity panel and
// results are closed, so they are not left open for the next transfer, and BtnVolverClick
// refreshes the list.
void TFrmTraspasoAlmacenes::transferGone(const QString& sentence) {
    dialogs::ShowMessage(sentence);
    BtnCancelarLineaClick();
    BtnVolverClick();
}

// The transfer dataset belongs to ModHotel and not to this window, so a pending record is settled
// before closing. Answering no keeps both the window and the record; answering yes cancels the
// record. Lines need no question because they are already carried out when entered.
void TFrmTraspasoAlmacenes::closeEvent(QCloseEvent* event) {
    Dataset* t = ModHotel->traspaso;
    if (t->isOpen() && t->state() != Dataset::State::Browse) {
        // The translated text is used when there is one, and the Spanish sentence stands in when
        // it is empty.
        if (!dialogs::askYesNo(TextoMensaje("pregpost").isEmpty() ? QStringLiteral("¿Salir sin guardar?")
                                                                  : TextoMensaje("pregpost"))) {
            event->ignore();
            return;
        }
        t->cancel();
    }
    QDialog::closeEvent(event);
}
