// The article's variations: sizes and colours, lots with their expiry, and the
// stock rows per warehouse, with a typed quantity kept as a count of its own.
#include "catalogue/unitcomplementog.h"

#include "core/dialogs.h"
#include "core/stockdocuments.h"
#include "core/typednumbers.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "widgets/dateedit.h"
#include "widgets/touchbutton.h"

#include "ui_unitcomplementog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs the article form's three variation pages: colour and size variations, lots with expiry
// dates, and stock per warehouse. buildVariationPages creates the datasets, widgets and hooks
// once, and must run before loadVariaciones, which fills them for the current article and calls
// refreshStock and showVariationGrids. On the first two pages a click opens a row in its dataset,
// the panel's fields are copied into it on accept, and the variation is posted in one transaction
// with its stock rows. The stock page works differently: the dataset's own post is always aborted,
// and saveStockRow writes only what changed. stockSaved_ carries that result back to the button's
// handler.
bool editing(const Dataset& d) {
    return d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert;
}

// Looks a name up by scanning the dataset, opening it first if needed. Ids are compared as text,
// so a numeric 7 and a string "7" match. The first match wins, and an id that is not found gives
// an empty string.
QString nameIn(Dataset* d, const char* key, const QVariant& id, const char* name = "nombre") {
    if (!d->isOpen()) d->open();
    for (int i = 0; i < d->recordCount(); ++i)
        if (d->valueAt(i, key).toString() == id.toString()) return d->valueAt(i, name).toString();
    return {};
}

TouchButton* button(const QString& text, QWidget* parent) {
    auto* b = new TouchButton(parent);
    b->setText(text);
    b->setMinimumSize(150, 48);
    return b;
}

// The name is what the user sees and the id travels as item data, which findData and currentData
// use later. Filling an empty combo makes Qt select its first item, so code that wants no choice
// must set the index to -1 itself.
void fillNames(QComboBox* combo, Dataset* d, const char* key) {
    combo->clear();
    if (!d->isOpen()) d->open();
    for (int i = 0; i < d->recordCount(); ++i)
        combo->addItem(d->valueAt(i, "nombre").toString(), d->valueAt(i, key));
}

// Every warehouse gets the variation's stock row it lacks, under this installation's
// company and centre, so that counts and goods received find it.
void addStockRows(QSqlDatabase db, const QString& article, int variation, const QString& desc) {
    // The values are bound by position and the two pairs differ in order: centre then company for
    // the inserted columns, company then centre in the "not exists" test. With three warehouses of
    // which one already has the row, two rows are added with quantity 0 and the existing one keeps
    // its count, so running it again adds nothing. An article that is not in complementog yields
    // no rows at all.
    db::run(
        db,
        "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, id_complementog, "
        "cantidad, stock_minimo, complementog, desc_variacion, variacion) select ?, ?, a.id_almacen, "
        "c.id_tipo_comg, c.id_complementog, 0, 0, c.complementog, ?, ? from almacen a join (select "
        "id_tipo_comg, id_complementog, complementog from complementog where id_complementog = ? limit 1) c "
        "where not exists (select 1 from almacen_complementg s where s.id_empresa = ? and s.id_centro = ? "
        "and s.id_almacen = a.id_almacen and s.id_complementog = c.id_complementog and s.variacion = ?)",
        {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), desc, variation, article,
         Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), variation});
}

// The columns of a grid that show and never take typing.
class ShownOnly : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With no editor the view cannot open the cell, even while the model is editable and the edit
    // triggers are on.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
};

} // namespace

// Called before any other method here, since they all use the widgets and datasets made in it. The
// datasets get only their table here; their selects are set when an article is loaded.
void TFrmComplementoG::buildVariationPages() {
    const QString shop = TModHotel::connectionName;
    qctallas = new Dataset("qctallas", shop, this);
    qctallas->setTable("variaciones");
    QAlmacen = new Dataset("QAlmacen", shop, this);
    QAlmacen->setTable("almacen_complementg");

    // ----- "Colores y Tallas"
    delete ui->coloresLayoutLbl;
    // The cast is unchecked, so the page must keep a vertical box layout in the form. The same
    // holds for the other two pages.
    auto* colores = static_cast<QVBoxLayout*>(ui->tabcolores->layout());
    JvDBGrid11 = new QTableView(ui->tabcolores);
    JvDBGrid11->setObjectName("JvDBGrid11");
    colores->addWidget(JvDBGrid11);
    auto* filaTallas = new QHBoxLayout;
    TouchButton* anadirTalla = button("Añadir registro", ui->tabcolores);
    anadirTalla->setObjectName("BtnAnadirTalla");
    checkautocod = new QCheckBox("Auto-generar código de barras", ui->tabcolores);
    checkautocod->setObjectName("checkautocod");
    filaTallas->addWidget(anadirTalla);
    filaTallas->addWidget(checkautocod);
    filaTallas->addStretch();
    colores->addLayout(filaTallas);
    paneltalla = new QGroupBox("Nuevo Registro:", ui->tabcolores);
    paneltalla->setObjectName("paneltalla");
    auto* tallaForm = new QGridLayout(paneltalla);
    combotallacolor = new QComboBox(paneltalla);
    combotallacolor->setObjectName("combotallacolor");
    combotallatalla = new QComboBox(paneltalla);
    combotallatalla->setObjectName("combotallatalla");
    edittallacodbarras = new QLineEdit(paneltalla);
    edittallacodbarras->setObjectName("edittallacodbarras");
    edittallacodbarras->setMaxLength(50);
    tallaForm->addWidget(new QLabel("Color:", paneltalla), 0, 0);
    tallaForm->addWidget(combotallacolor, 0, 1);
    tallaForm->addWidget(new QLabel("Talla:", paneltalla), 0, 2);
    tallaForm->addWidget(combotallatalla, 0, 3);
    tallaForm->addWidget(new QLabel("Cod. Barras:", paneltalla), 1, 0);
    tallaForm->addWidget(edittallacodbarras, 1, 1);
    TouchButton* aceptarTalla = button("Aceptar", paneltalla);
    TouchButton* cancelarTalla = button("Cancelar", paneltalla);
    tallaForm->addWidget(aceptarTalla, 1, 2);
    tallaForm->addWidget(cancelarTalla, 1, 3);
    colores->addWidget(paneltalla);
    paneltalla->hide();
    connect(anadirTalla, &QPushButton::clicked, this, &TFrmComplementoG::AnadirTallaClick);
    connect(aceptarTalla, &QPushButton::clicked, this, &TFrmComplementoG::AceptarTallaClick);
    connect(cancelarTalla, &QPushButton::clicked, this, &TFrmComplementoG::CancelarTallaClick);
    // Only row and column are passed on; what a click means depends on the column's position in
    // the list given to showVariationGrids.
    connect(JvDBGrid11, &QTableView::clicked, this,
            [this](const QModelIndex& i) { JvDBGrid11CellClick(i.row(), i.column()); });

    // ----- "Lotes y Fechas"
    delete ui->lotesLayoutLbl;
    auto* lotes = static_cast<QVBoxLayout*>(ui->tablotes->layout());
    JvDBGrid12 = new QTableView(ui->tablotes);
    JvDBGrid12->setObjectName("JvDBGrid12");
    lotes->addWidget(JvDBGrid12);
    auto* filaLotes = new QHBoxLayout;
    TouchButton* anadirLote = button("Añadir registro", ui->tablotes);
    anadirLote->setObjectName("BtnAnadirLote");
    filaLotes->addWidget(anadirLote);
    radiofifoart = new QGroupBox("Restar stock al introducir el producto en una venta", ui->tablotes);
    radiofifoart->setObjectName("radiofifoart");
    auto* fifoLayout = new QHBoxLayout(radiofifoart);
    // The FIFO button has to be created before the other one: loadVariaciones and
    // radiofifoartClick find them through findChildren, which follows creation order, and take
    // index 0 as FIFO.
    auto* fifoSi = new QRadioButton("FIFO (restar de la fecha de caducidad más próxima)", radiofifoart);
    auto* fifoNo = new QRadioButton("Preguntar por el lote", radiofifoart);
    fifoLayout->addWidget(fifoSi);
    fifoLayout->addWidget(fifoNo);
    filaLotes->addWidget(radiofifoart, 1);
    lotes->addLayout(filaLotes);
    panellote = new QGroupBox("Nuevo Registro:", ui->tablotes);
    panellote->setObjectName("panellote");
    auto* loteForm = new QGridLayout(panellote);
    editlote = new QLineEdit(panellote);
    editlote->setObjectName("editlote");
    editlote->setMaxLength(50);
    fechalote = new DateEdit(panellote);
    fechalote->setObjectName("fechalote");
    fechalote->setCalendarPopup(true);
    editlotecodbarras = new QLineEdit(panellote);
    editlotecodbarras->setObjectName("editlotecodbarras");
    editlotecodbarras->setMaxLength(50);
    loteForm->addWidget(new QLabel("Num. Lote:", panellote), 0, 0);
    loteForm->addWidget(editlote, 0, 1);
    loteForm->addWidget(new QLabel("Fec. Caducidad:", panellote), 0, 2);
    loteForm->addWidget(fechalote, 0, 3);
    loteForm->addWidget(new QLabel("Cod. Barras:", panellote), 1, 0);
    loteForm->addWidget(editlotecodbarras, 1, 1);
    TouchButton* aceptarLote = button("Aceptar", panellote);
    TouchButton* cancelarLote = button("Cancelar", panellote);
    loteForm->addWidget(aceptarLote, 1, 2);
    loteForm->addWidget(cancelarLote, 1, 3);
    lotes->addWidget(panellote);
    panellote->hide();
    connect(anadirLote, &QPushButton::clicked, this, &TFrmComplementoG::AnadirLoteClick);
    connect(aceptarLote, &QPushButton::clicked, this, &TFrmComplementoG::AceptarLoteClick);
    connect(cancelarLote, &QPushButton::clicked, this, &TFrmComplementoG::CancelarLoteClick);
    connect(JvDBGrid12, &QTableView::clicked, this,
            [this](const QModelIndex& i) { JvDBGrid12CellClick(i.row(), i.column()); });
    // The clicked signal comes from the user and not from setChecked, so showing an article's
    // setting in loadVariaciones does not put that article into edit.
    for (QRadioButton* r : {fifoSi, fifoNo})
        connect(r, &QRadioButton::clicked, this, &TFrmComplementoG::radiofifoartClick);

    // ----- "Existencias"
    delete ui->LblExistencias;
    auto* existencias = static_cast<QVBoxLayout*>(ui->tabexistencias->layout());
    JvDBGrid2 = new QTableView(ui->tabexistencias);
    JvDBGrid2->setObjectName("JvDBGrid2");
    existencias->addWidget(JvDBGrid2);
    // Warehouse, variation and the "Guardar" cell are shown only, which leaves columns 2 and 3,
    // the stock and its minimum, open to typing.
    for (int column : {0, 1, 4})
        JvDBGrid2->setItemDelegateForColumn(column, new ShownOnly(JvDBGrid2));
    connect(JvDBGrid2, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 4) JvDBGrid2Guardar(i.row());
    });

    // Gives a new row the article's key and type "T", the two values that the select in
    // loadVariaciones filters on. Without them the saved row would not come back in this grid.
    qctallas->onNewRecord = [this](Dataset& d) {
        d.setValue("id_complementog", article().text("id_complementog"));
        d.setValue("tipo", "T");
    };
    // Joins the id and the looked-up name: warehouse 2 named "Barra" shows as "2 - Barra". An
    // unknown warehouse still shows its id and the dash.
    QAlmacen->addCalculatedField("nomalmacen", [](const Dataset& d) -> QVariant {
        return d.text("id_almacen") + " - " +
               nameIn(ModHotel->Almacen, "id_almacen", d.value("id_almacen"), "nom_almacen");
    });
    // A constant text turns the column into a button of sorts; the click handler connected above
    // does the work.
    QAlmacen->addCalculatedField("guardar", [](const Dataset&) -> QVariant { return "Guardar"; });
    // The stock row is written by its own rules: a changed minimum alone, a changed
    // quantity as a count; never the whole row read earlier.
    QAlmacen->beforePost = [this](Dataset&) {
        stockSaved_ = saveStockRow();
        // Saved by leaving the row: the grid shows the stored rows once the edit is over.
        if (stockSaved_)
            QTimer::singleShot(0, this, [this] {
                // The timer fires once control is back in the event loop. When JvDBGrid2Guardar
                // started the post it has already cancelled and refreshed by then, so this test
                // finds no edit and nothing is done twice.
                if (editing(*QAlmacen)) {
                    QAlmacen->cancel();
                    QAlmacen->refresh();
                }
            });
        throw Abort();
    };
    // The lots live in a dataset held by ModHotel, not one made here, so these fields are added to
    // that shared object.
    for (Dataset* d : {qctallas, ModHotel->caducidades}) {
        d->addCalculatedField("imprimir", [](const Dataset&) -> QVariant { return "Imprimir Etiqueta"; });
        d->addCalculatedField("editar", [](const Dataset&) -> QVariant { return "Editar"; });
        d->addCalculatedField("eliminar", [](const Dataset&) -> QVariant { return "Eliminar"; });
    }
    qctallas->addCalculatedField("nomcolor", [](const Dataset& d) -> QVariant {
        return nameIn(ModHotel->Colores, "id_color", d.value("id_color"));
    });
    qctallas->addCalculatedField("nomtalla", [](const Dataset& d) -> QVariant {
        return nameIn(ModHotel->Tallas, "id_talla", d.value("id_talla"));
    });
}

// The column order is a contract with the click handlers: 3 prints a label, 4 edits and 5 deletes
// in the first two grids, and 4 saves in the stock grid. Moving a column means changing those
// numbers, and also the list of shown-only columns.
void TFrmComplementoG::showVariationGrids() {
    showGrid(JvDBGrid11, qctallas, {"codbarras", "nomcolor", "nomtalla", "imprimir", "editar", "eliminar"},
             {"Cód.Barras", "Color", "Talla", "Imprimir Etiqueta", "Editar", "Eliminar"});
    showGrid(JvDBGrid12, ModHotel->caducidades,
             {"codbarras", "lote", "caducidad", "imprimir", "editar", "eliminar"},
             {"Cód.Barras", "Lote", "Fecha Caducidad", "Imprimir Etiqueta", "Editar", "Eliminar"});
    auto* model = new DatasetModel(QAlmacen, JvDBGrid2);
    model->setColumns({"nomalmacen", "desc_variacion", "cantidad", "stock_minimo", "guardar"},
                      {"Almacen", "Variación", "Stock", "Stock Minimo", "Guardar"});
    model->setEditable(cambiaStock);
    // A view does not delete the model it is given, and this method runs on each load, so the
    // former model is removed here instead of piling up under the grid. On the first call there is
    // none, and deleting null does nothing.
    delete JvDBGrid2->model();
    JvDBGrid2->setModel(model);
    // Without the right to change stock, no gesture opens a cell; JvDBGrid2Guardar tests the same
    // flag again.
    JvDBGrid2->setEditTriggers(cambiaStock
                                   ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                         QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    JvDBGrid2->horizontalHeader()->setStretchLastSection(true);
}

// Shows the current article's variations, lots and stock. An article that has no key yet leaves
// the pages as they are.
void TFrmComplementoG::loadVariaciones() {
    const QString key = article().text("id_complementog");
    if (key.isEmpty()) return;
    paneltalla->hide();
    panellote->hide();
    qctallas->close();
    qctallas->setSql("select * from variaciones where tipo = 'T' and id_complementog = ?");
    qctallas->setParams({key});
    qctallas->open();
    Dataset* lots = ModHotel->caducidades;
    // The lots dataset is shared, so a row may still be open in it; that edit is dropped before
    // the select changes.
    if (editing(*lots)) lots->cancel();
    lots->close();
    lots->setSql("select * from variaciones where tipo = 'F' and id_complementog = ?");
    lots->setParams({key});
    lots->open();
    refreshStock();
    showVariationGrids();
    const auto fifo = radiofifoart->findChildren<QRadioButton*>();
    // Any value other than "Y", an empty one included, shows as asking for the lot.
    fifo[0]->setChecked(article().text("fifo") == "Y");
    fifo[1]->setChecked(article().text("fifo") != "Y");
    fillNames(combotallacolor, ModHotel->Colores, "id_color");
    fillNames(combotallatalla, ModHotel->Tallas, "id_talla");
}

// Reads the stock rows again from the database. A quantity typed but not yet saved is discarded,
// so a caller that wants it kept must save first.
void TFrmComplementoG::refreshStock() {
    if (editing(*QAlmacen)) QAlmacen->cancel();
    QAlmacen->close();
    QAlmacen->setSql(
        "select * from almacen_complementg where id_complementog = ? order by id_almacen, variacion");
    QAlmacen->setParams({article().text("id_complementog")});
    QAlmacen->open();
}

// ---------------------------------------------------------------- sizes and colours

void TFrmComplementoG::AnadirTallaClick() {
    // A new row is started only from Browse; while another row is being added or edited the click
    // is ignored and the panel keeps its contents.
    if (!qctallas->isOpen() || qctallas->state() != Dataset::State::Browse) return;
    qctallas->append();
    // Clearing both choices makes the user pick them: AceptarTallaClick refuses a combo whose
    // index is -1.
    combotallacolor->setCurrentIndex(-1);
    combotallatalla->setCurrentIndex(-1);
    edittallacodbarras->clear();
    paneltalla->show();
    edittallacodbarras->setFocus();
}

void TFrmComplementoG::JvDBGrid11CellClick(int row, int column) {
    if (!qctallas->isOpen() || row < 0 || row >= qctallas->recordCount()) return;
    if (column == 3) {
        // The label is printed from the row number, so it also works while another row is open; in
        // that case the current row is left where it is, so as not to disturb the edit.
        if (qctallas->state() == Dataset::State::Browse) qctallas->moveTo(row);
        etiquetasDe(row, -1);
    } else if (column == 4) {
        // Moving to another row would leave the one still open in the panel, so the click is
        // ignored until that one is accepted or cancelled.
        if (editing(*qctallas)) return;
        qctallas->moveTo(row);
        qctallas->edit();
        // findData gives -1 for a colour that is no longer in the list. The combo is then blank,
        // and the row cannot be accepted until a colour is chosen.
        combotallacolor->setCurrentIndex(combotallacolor->findData(qctallas->value("id_color")));
        combotallatalla->setCurrentIndex(combotallatalla->findData(qctallas->value("id_talla")));
        edittallacodbarras->setText(qctallas->text("codbarras"));
        paneltalla->show();
        edittallacodbarras->setFocus();
    } else if (column == 5) {
        if (editing(*qctallas)) return;
        // The delete below and remove both take the current row, so the clicked one must become
        // current first.
        qctallas->moveTo(row);
        QSqlDatabase db = ModHotel->zeltahotel();
        try {
            // The variation and every stock row of it go together.
            db::writeTransaction(db, [&] {
                SqlTransaction write(db);
                db::run(db, "delete from almacen_complementg where variacion = ? and id_complementog = ?",
                        {qctallas->value("id"), qctallas->value("id_complementog")});
                qctallas->remove();
                write.commit();
            });
        } catch (const DbError& e) {
            dialogs::alert(dialogs::failureText(e));
            qctallas->refresh();
        }
        refreshStock();
    }
}

// Returns true only once the variation and its stock rows are committed. On false the panel stays
// visible.
bool TFrmComplementoG::AceptarTallaClick() {
    if (!editing(*qctallas)) return false;
    const QVariant color = combotallacolor->currentIndex() >= 0 ? combotallacolor->currentData() : QVariant();
    const QVariant talla = combotallatalla->currentIndex() >= 0 ? combotallatalla->currentData() : QVariant();
    // Both are needed: without one the row simply stays open.
    if (color.isNull() || talla.isNull() || color.toString().isEmpty() || talla.toString().isEmpty())
        return false;
    Dataset& a = article();
    qctallas->setValue("id_color", color);
    qctallas->setValue("id_talla", talla);
    const QString colorName = combotallacolor->currentText(), tallaName = combotallatalla->currentText();
    // The names are stored next to the ids, and the same two texts make up the description on the
    // stock rows.
    qctallas->setValue("color", colorName);
    qctallas->setValue("talla", tallaName);
    // The automatic code is four ids run together without separator or padding: type 3, article
    // 120, colour 4 and size 12 give "3120412". While the box is ticked, whatever was typed as a
    // barcode is ignored.
    qctallas->setValue("codbarras", checkautocod->isChecked()
                                        ? a.text("id_tipo_comg") + a.text("id_complementog") +
                                              color.toString() + talla.toString()
                                        : edittallacodbarras->text());
    const QString desc = colorName + "-" + tallaName;
    QSqlDatabase db = ModHotel->zeltahotel();
    try {
        // The variation and its stock rows in every warehouse are one write.
        db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            qctallas->post();
            // From here the body must not be run again, because a second post would meet a row
            // that is already posted.
            db::noRetryFromHere(db); // the row is saved on the screen
            // Read after the post, since a new variation has its id only once it is stored.
            const int id = qctallas->integer("id");
            // Serves an edited variation: changing "Rojo-M" to "Rojo-L" renames its existing stock
            // rows and leaves their quantities alone. For a new one it matches nothing, and the
            // call below inserts the rows.
            db::run(db,
                    "update almacen_complementg set desc_variacion = ? where id_complementog = ? and "
                    "variacion = ?",
                    {desc, a.text("id_complementog"), id});
            addStockRows(db, a.text("id_complementog"), id, desc);
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        // Nothing of it was kept: the row is still open to correct or cancel.
        if (!editing(*qctallas)) {
            // The post had already ended the edit when a later step failed, so the stored rows are
            // read again to replace what the grid shows.
            qctallas->refresh();
        }
        return false;
    }
    paneltalla->hide();
    refreshStock();
    return true;
}

void TFrmComplementoG::CancelarTallaClick() {
    if (editing(*qctallas)) qctallas->cancel();
    paneltalla->hide();
}

// ---------------------------------------------------------------- lots

void TFrmComplementoG::AnadirLoteClick() {
    Dataset* lots = ModHotel->caducidades;
    if (!lots->isOpen() || lots->state() != Dataset::State::Browse) return;
    lots->append();
    // The article's key is set by hand, because the onNewRecord hook above is attached to the
    // sizes and colours only.
    lots->setValue("id_complementog", article().text("id_complementog"));
    editlote->clear();
    // The panel starts from the date the new row already carries, not from the one last typed.
    fechalote->setDate(lots->value("caducidad").toDate());
    editlotecodbarras->clear();
    panellote->show();
    editlotecodbarras->setFocus();
}

// Works like JvDBGrid11CellClick, with the same column numbers, but on the shared lots. The label
// call passes -1 first and the lot's row second, the reverse of the other grid.
void TFrmComplementoG::JvDBGrid12CellClick(int row, int column) {
    Dataset* lots = ModHotel->caducidades;
    if (!lots->isOpen() || row < 0 || row >= lots->recordCount()) return;
    if (column == 3) {
        if (lots->state() == Dataset::State::Browse) lots->moveTo(row);
        etiquetasDe(-1, row);
    } else if (column == 4) {
        if (editing(*lots)) return;
        lots->moveTo(row);
        lots->edit();
        editlote->setText(lots->text("lote"));
        fechalote->setDate(lots->value("caducidad").toDate());
        editlotecodbarras->setText(lots->text("codbarras"));
        panellote->show();
        editlotecodbarras->setFocus();
    } else if (column == 5) {
        if (editing(*lots)) return;
        lots->moveTo(row);
        QSqlDatabase db = ModHotel->zeltahotel();
        try {
            db::writeTransaction(db, [&] {
                SqlTransaction write(db);
                lots->remove(); // its stock rows go first, by the data module's rule
                write.commit();
            });
        } catch (const DbError& e) {
            dialogs::alert(dialogs::failureText(e));
            lots->refresh();
        }
        // Run after success and failure alike, so the stock page matches what the database holds.
        refreshStock();
    }
}

// Follows the same course as AceptarTallaClick, but sets no condition on the lot, the date or the
// barcode before posting.
bool TFrmComplementoG::AceptarLoteClick() {
    Dataset* lots = ModHotel->caducidades;
    if (!editing(*lots)) return false;
    lots->setValue("lote", editlote->text());
    lots->setValue("caducidad", fechalote->date());
    lots->setValue("codbarras", editlotecodbarras->text());
    QSqlDatabase db = ModHotel->zeltahotel();
    try {
        db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            lots->post();
            db::noRetryFromHere(db); // the row is saved on the screen
            const int id = lots->integer("id");
            // The description joins lot and expiry: lot "A7" expiring on 5 March 2030 becomes
            // "A7-05/03/2030". Both are read back from the posted row and not from the panel.
            addStockRows(db, article().text("id_complementog"), id,
                         lots->text("lote") + "-" + lots->value("caducidad").toDate().toString("dd/MM/yyyy"));
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        if (!editing(*lots)) lots->refresh();
        return false;
    }
    panellote->hide();
    refreshStock();
    return true;
}

void TFrmComplementoG::CancelarLoteClick() {
    if (editing(*ModHotel->caducidades)) ModHotel->caducidades->cancel();
    panellote->hide();
}

// Puts the article into edit if it is not already and sets the field. Nothing is written to the
// database here; the change waits for the article itself to be saved. Without a current article
// the click has no effect.
void TFrmComplementoG::radiofifoartClick() {
    Dataset& a = article();
    if (!a.isOpen() || a.recNo() < 0) return;
    if (!editing(a)) a.edit();
    a.setValue("fifo", radiofifoart->findChildren<QRadioButton*>()[0]->isChecked() ? "Y" : "N");
}

// ---------------------------------------------------------------- stock rows

bool TFrmComplementoG::saveStockRow() {
    Dataset& s = *QAlmacen;
    // A stock typed here is counted: never negative, and what is no number is not taken
    // as 0, the row is left as typed instead.
    const typednumbers::Field field{"Cantidad", 0, 999999999, typednumbers::Negative::Refused, false, false};
    const QVariant value = s.value("cantidad");
    // A cell that was typed in holds text, while an untouched one holds the number from the
    // database, so each goes to the matching form of the check.
    const auto counted = value.typeId() == QMetaType::QString ? typednumbers::ask(value.toString(), field)
                                                              : typednumbers::ask(value.toDouble(), field);
    if (!counted) return false;
    const double typed = *counted, before = s.oldValue("cantidad").toDouble();
    const bool minimumChanged = s.value("stock_minimo") != s.oldValue("stock_minimo");
    QSqlDatabase db = ModHotel->zeltahotel();
    try {
        db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            // The minimum is a plain setting and is updated without recording a count. The old key
            // values are used to find the row as it was read.
            if (minimumChanged)
                db::run(db,
                        "update almacen_complementg set stock_minimo = ? where id_empresa = ? and id_centro "
                        "= ? and "
                        "id_almacen = ? and id_complementog = ? and variacion = ?",
                        {s.value("stock_minimo"), s.oldValue("id_empresa"), s.oldValue("id_centro"),
                         s.oldValue("id_almacen"), s.oldValue("id_complementog"), s.oldValue("variacion")});
            // The tolerance keeps floating-point noise from counting as a change. With 12 stored
            // and 15 typed the difference is 3, so a count is recorded with 15, the total on the
            // shelf and not the difference; typing 12 again records none.
            if (std::abs(typed - before) > 1e-9) {
                stockdocs::Article a;
                a.id = s.text("id_complementog");
                a.variacion = s.integer("variacion");
                a.name = article().text("complementog");
                a.family = article().text("id_tipo_comg");
                a.descVariacion = s.text("desc_variacion");
                stockdocs::recordCount(db, s.text("id_almacen"), a, typed);
            }
            // Minimum and count share this transaction, so if the count fails the new minimum is
            // not kept either.
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return false;
    } catch (const Abort&) {
        return false;
    }
    return true;
}

// Saves the row whose "Guardar" cell was clicked. False means refused or failed, while true also
// covers a row in which nothing was typed.
bool TFrmComplementoG::JvDBGrid2Guardar(int row) {
    if (!QAlmacen->isOpen() || row < 0 || row >= QAlmacen->recordCount() || !cambiaStock) return false;
    if (QAlmacen->recNo() != row) {
        // Another row is still open, so moving away is refused and what was typed there is kept.
        if (editing(*QAlmacen)) return false;
        QAlmacen->moveTo(row);
    }
    if (!editing(*QAlmacen)) return true; // nothing typed
    // Cleared first, so that a true left by an earlier save cannot be taken for the result of this
    // one.
    stockSaved_ = false;
    QAlmacen->tryPost();
    const bool saved = stockSaved_;
    if (saved) {
        // The aborted post leaves the row in edit although its values are stored. Cancelling ends
        // the edit, and the refresh then shows the saved figures. After a failure neither is done,
        // so the typed values stay for correction.
        QAlmacen->cancel();
        QAlmacen->refresh();
    }
    return saved;
}
