/*
 * Shows warehouse stock in four lists under one set of filters: quantities with their value,
 * articles at their minimum, variations with an expiry date, and variations with a size or colour.
 * A changed filter leads to Buscar, which takes the conditions from one method and reopens the
 * four datasets. The category box works in two steps: typing fills a small grid and sets familia_,
 * and picking a row runs the search. The valuation adds up the rows the last search left in the
 * first list. Closing the window gives the shared stock dataset its unfiltered statement back.
 */
#include "stock/unitstock.h"

#include "core/mainwindowstate.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "widgets/columnwidth.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitstock.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QSqlQuery>

TFrmStock* FrmStock = nullptr;
// One set for the whole class, not one per window; the double click on the expiry list tests
// showArticle before calling it.
TFrmStock::Windows TFrmStock::windows;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// Every list of the register sorts by a click on its titles.
void setupSortedGrid(QTableView* grid, Dataset* dataset, const QStringList& fields,
                     const QStringList& captions) {
    setupGrid(grid, dataset, fields, captions);
    TFrmFunciones::sortOnTitleClick(grid);
}

// The suppliers of the row's article, each as "-" + name + " ", in the list's own statement.
const char* const suppliers =
    "(select group_concat(concat('-', p.razon_social, ' ') order by p.razon_social separator '') from "
    "pproveedor pp "
    "join proveedor p on p.id_proveedor = pp.id_proveedor where pp.id_complementog = ac.id_complementog) as "
    "proveedores";

} // namespace

TFrmStock::TFrmStock(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmStock>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    ComboAlmacen = ui->ComboAlmacen;
    EditIdProducto = ui->EditIdProducto;
    EditCodBarras = ui->EditCodBarras;
    EditProducto = ui->EditProducto;
    ComboProveedor = ui->ComboProveedor;
    EditCategoria = ui->EditCategoria;
    GridCategorias = ui->GridCategorias;
    EditIdAdicional = ui->EditIdAdicional;
    GridExistencias = ui->GridExistencias;
    GridMinimo = ui->GridMinimo;
    GridCaducidad = ui->GridCaducidad;
    GridTallas = ui->GridTallas;
    RadioMayorIgual = ui->RadioMayorIgual;
    RadioMayor = ui->RadioMayor;
    RadioTodos = ui->RadioTodos;
    RadioCaducados = ui->RadioCaducados;
    RadioNoCaducados = ui->RadioNoCaducados;
    LabelCompra = ui->LabelCompra;
    LabelVenta = ui->LabelVenta;
    LabelCompraIva = ui->LabelCompraIva;
    LabelVentaIva = ui->LabelVentaIva;
    BtnValorar = ui->BtnValorar;
    // The loop goes over the addresses of the members, so each pointer gets its own dataset. They
    // are children of the window and are destroyed with it.
    for (Dataset** d : {&QExistencias, &QMinimo, &QCaducidad, &QTallas, &QCategorias})
        *d = new Dataset("QStock", TModHotel::connectionName, this);
    FrmStock = this;
    FormCreate();
}

TFrmStock::~TFrmStock() {
    if (FrmStock == this) FrmStock = nullptr;
}

// The order matters: the combos are filled before their signals are connected, so adding entries
// starts no search, and the calculated fields exist before the grid that shows them is set up. The
// Buscar at the end loads the lists for the first time.
void TFrmStock::FormCreate() {
    TFrmFunciones::cargartextos(this);
    // The blank entry carries no data, which conditions reads as no particular warehouse.
    ComboAlmacen->addItem(QString());
    QSqlQuery w = db::run(shop(), "select id_almacen, nom_almacen from almacen order by id_almacen");
    // The id is stored as the entry's data because the visible text, such as "2 - Bar", is for
    // reading only; the search uses the data.
    while (w.next())
        ComboAlmacen->addItem(w.value(0).toString() + " - " + w.value(1).toString(), w.value(0).toString());
    ComboProveedor->addItem(QString());
    QSqlQuery s = db::run(shop(), "select distinct razon_social from proveedor order by razon_social");
    while (s.next())
        ComboProveedor->addItem(s.value(0).toString());

    // A missing purchase price leaves the subtotal null rather than 0, so an unknown value is not
    // shown as worthless stock. With 4 units at 2.50 the cell holds 10.
    QExistencias->addCalculatedField("subcompra", [](const Dataset& d) -> QVariant {
        return d.isNull("precio_compra") ? QVariant()
                                         : QVariant(d.number("cantidad") * d.number("precio_compra"));
    });
    QExistencias->addCalculatedField("subventa", [](const Dataset& d) -> QVariant {
        return d.isNull("precio") ? QVariant() : QVariant(d.number("cantidad") * d.number("precio"));
    });
    setupSortedGrid(GridExistencias, QExistencias,
                    {"nom_almacen", "id_complementog", "codbarras", "complementog", "cantidad",
                     "precio_compra", "subcompra", "precio", "subventa", "proveedores"},
                    {"Almacen", "Id", "Cod.Barras", "Producto", "Stock", "Precio Compra", "Sub Total",
                     "Precio Venta", "Sub Total", "Proveedores"});
    setupSortedGrid(
        GridMinimo, QMinimo,
        {"nom_almacen", "id_complementog", "complementog", "desc_variacion", "proveedores", "cantidad",
         "stock_minimo", "precio_compra"},
        {"Almacen", "Id", "Producto", "Variación", "Proveedores", "Stock", "Stock Mínimo", "Precio Compra"});
    setupSortedGrid(GridCaducidad, QCaducidad,
                    {"nom_almacen", "id_complementog", "codbarras", "complementog", "caducidad", "cantidad"},
                    {"Almacen", "Id", "Cod.Barras", "Producto", "Caducidad", "Stock"});
    setupSortedGrid(
        GridTallas, QTallas,
        {"nom_almacen", "id_complementog", "codbarras", "complementog", "desc_variacion", "cantidad"},
        {"Almacen", "Id", "Cod.Barras", "Producto", "Variación", "Stock"});
    connect(GridCaducidad, &QTableView::doubleClicked, this, [this] {
        if (windows.showArticle && !QCaducidad->isEmpty())
            windows.showArticle(this, QCaducidad->text("id_complementog"));
    });

    // Connected to textChanged, so each keystroke runs the four statements again.
    for (QLineEdit* e : {EditIdProducto, EditCodBarras, EditProducto, EditIdAdicional})
        connect(e, &QLineEdit::textChanged, this, &TFrmStock::Buscar);
    for (QComboBox* c : {ComboAlmacen, ComboProveedor}) {
        roomForNames(c);
        connect(c, &QComboBox::currentIndexChanged, this, &TFrmStock::Buscar);
    }
    // Switching within a group toggles two buttons, the one going off and the one going on;
    // reacting to the latter alone gives one search per change.
    for (QRadioButton* r : {RadioMayorIgual, RadioMayor, RadioTodos, RadioCaducados, RadioNoCaducados})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Buscar();
        });
    // textEdited fires for the user's typing but not for setText, so the name that ElegirCategoria
    // writes into the box does not open the category grid again.
    connect(EditCategoria, &QLineEdit::textEdited, this, &TFrmStock::EditCategoriaChange);
    // The filter sees the keys before the edit does, which lets the arrows move through the
    // category grid while the focus stays in the box.
    EditCategoria->installEventFilter(this);
    setupSortedGrid(GridCategorias, QCategorias, {"id_tipo_comg", "tipo_comg"}, {"Id", "Categoría"});
    connect(GridCategorias, &QTableView::clicked, this, &TFrmStock::ElegirCategoria);
    GridCategorias->hide();
    connect(BtnValorar, &QPushButton::clicked, this, &TFrmStock::BtnValorarClick);
    connect(ui->BtnExistenciasExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridExistencias, "xls"); });
    connect(ui->BtnExistenciasCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridExistencias, "csv"); });
    connect(ui->BtnMinimoHtml, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridMinimo, "html"); });
    connect(ui->BtnMinimoCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridMinimo, "csv"); });
    connect(ui->BtnCaducidadExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridCaducidad, "xls"); });
    connect(ui->BtnCaducidadCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridCaducidad, "csv"); });
    connect(ui->BtnTallasCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridTallas, "csv"); });
    connect(ui->BtnTallasExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(GridTallas, "xls"); });
    PageControl1->setCurrentIndex(0);
    Buscar();
}

// Two decimals in the default locale with the currency straight after the number: 12.5 becomes
// "12,50€" under a Spanish locale. Without a main window the euro sign is used.
QString TFrmStock::money(double value) const {
    const QString currency = FrmPadre ? FrmPadre->CurrencyString : QStringLiteral("€");
    return QLocale().toString(value, 'f', 2) + currency;
}

// Returns a fragment that starts with " and", or rather one such piece per filled filter, and
// appends the values to params in the order of their placeholders. Warehouse 2 with product "agua"
// gives two pieces and two values. The text relies on the aliases ac and c, so a statement using
// it must define both. A new condition has to add its text and its values at the same place, or
// the later values bind to the wrong placeholders.
QString TFrmStock::conditions(QVariantList& params) const {
    QString where;
    const QString warehouse = ComboAlmacen->currentData().toString();
    if (!warehouse.isEmpty()) {
        where += " and ac.id_almacen = ?";
        params << warehouse;
    } else {
        where += " and ac.id_almacen is not null";
    }
    // A product name made of spaces alone counts as no filter; otherwise the text is passed on
    // with its spaces.
    if (!EditProducto->text().trimmed().isEmpty()) {
        where += " and ac.complementog like ?";
        params << TFrmFunciones::likeContaining(EditProducto->text());
    }
    if (!EditIdProducto->text().isEmpty()) {
        where += " and ac.id_complementog like ?";
        params << TFrmFunciones::likeContaining(EditIdProducto->text());
    }
    // Compared for equality, unlike the article id above. As complementog is left joined, setting
    // this filter also drops stock rows that have no article row.
    if (!EditIdAdicional->text().isEmpty()) {
        where += " and c.idinterno = ?";
        params << EditIdAdicional->text();
    }
    // The code may belong to the article or to one of its variations; the same value is bound
    // twice, once for each placeholder.
    if (!EditCodBarras->text().isEmpty()) {
        where += " and (c.codbarras like ? or exists (select 1 from variaciones v where "
                 "v.id_complementog = ac.id_complementog and v.codbarras like ?))";
        params << TFrmFunciones::likeContaining(EditCodBarras->text())
               << TFrmFunciones::likeContaining(EditCodBarras->text());
    }
    // Tested with exists rather than a further join, because an article with several suppliers
    // would otherwise appear several times and its summed stock would grow with them.
    if (!ComboProveedor->currentText().isEmpty()) {
        where +=
            " and exists (select 1 from pproveedor pp join proveedor p on p.id_proveedor = pp.id_proveedor "
            "where pp.id_complementog = ac.id_complementog and p.razon_social like ?)";
        params << TFrmFunciones::likeContaining(ComboProveedor->currentText());
    }
    // Both must be set: the id comes from the category grid, and an emptied box switches the
    // filter off. The category matches as the article's main one or through tipo_comg_comg, hence
    // the two values.
    if (!familia_.isEmpty() && !EditCategoria->text().isEmpty()) {
        where +=
            " and (c.id_tipo_comg = ? or exists (select 1 from tipo_comg_comg t where t.id_complementog = "
            "ac.id_complementog and t.id_tipo_comg = ?))";
        params << familia_ << familia_;
    }
    return where;
}

// Each list collects its conditions into its own parameter list, since every statement binds its
// values separately. The common text ends in "where 1 = 1" so that whatever follows can begin with
// " and", whether or not a filter is set.
void TFrmStock::Buscar() {
    // Prices, names and suppliers come with each list by a join: one statement a list.
    const QString from = " from almacen a join almacen_complementg ac on ac.id_almacen = a.id_almacen "
                         "left join complementog c on c.id_complementog = ac.id_complementog "
                         "and c.id_empresa = ac.id_empresa and c.id_centro = ac.id_centro where 1 = 1";
    QVariantList p1;
    const QString w1 = conditions(p1);
    // Rows of one article in one warehouse are added up across its variations: 3 of one size and 5
    // of another show as 8. The article's columns go through max because they are not part of the
    // grouping. Asking for inventario = 'S' also removes rows the left join found no article for.
    TFrmFunciones::AbrirQuery(
        *QExistencias,
        QString("select a.nom_almacen, ac.id_complementog, ac.complementog, sum(ac.cantidad) as "
                "cantidad, max(c.codbarras) as codbarras, max(c.precio_compra) as precio_compra, "
                "max(c.precio) as precio, max(c.avgiva) as avgiva, %1")
                .arg(suppliers) +
            from + " and c.inventario = 'S'" + w1 + " group by 1, 2, 3 order by 1, 2",
        p1);
    QVariantList p2;
    const QString w2 = conditions(p2);
    // Not grouped, so each variation is held against its own minimum. A minimum that is null or 0
    // means none is kept and the row is left out. With minimum 5 and stock 5 the row is listed by
    // default, but not with RadioMayor, which wants the stock strictly below the minimum.
    TFrmFunciones::AbrirQuery(
        *QMinimo,
        QString("select a.nom_almacen, ac.id_complementog, ac.complementog, ac.desc_variacion, "
                "ac.cantidad, ac.stock_minimo, c.precio_compra, %1")
                .arg(suppliers) +
            from + " and c.inventario = 'S' and coalesce(ac.stock_minimo, 0) <> 0 and " +
            (RadioMayor->isChecked() ? "ac.stock_minimo > ac.cantidad" : "ac.stock_minimo >= ac.cantidad") +
            w2 + " order by 1, 2, ac.variacion",
        p2);
    QVariantList p3;
    const QString w3 = conditions(p3);
    // With neither of the two buttons checked the text stays empty and both expired and unexpired
    // variations are listed. An expiry equal to now() counts as not expired.
    QString expiry;
    if (RadioCaducados->isChecked()) expiry = " and v.caducidad < now()";
    if (RadioNoCaducados->isChecked()) expiry = " and v.caducidad >= now()";
    // A join cannot follow the where, so the trailing "where 1 = 1" is cut from the common text,
    // the variation is joined and a new where begins. The cut goes by length alone: the common
    // text must keep ending in exactly those characters.
    TFrmFunciones::AbrirQuery(
        *QCaducidad,
        "select a.nom_almacen, ac.id_complementog, v.codbarras, ac.complementog, v.caducidad, "
        "ac.cantidad" +
            from.left(from.size() - QString(" where 1 = 1").size()) +
            " join variaciones v on v.id = ac.variacion where ac.variacion > 0 and v.caducidad "
            "is not null and ac.cantidad <> 0" +
            expiry + w3 + " order by v.caducidad",
        p3);
    QVariantList p4;
    const QString w4 = conditions(p4);
    // Only variations with a size or a colour belong here; coalesce makes null and empty text
    // count alike as not having one. Rows with a stock of 0 stay listed, unlike in the expiry
    // list.
    TFrmFunciones::AbrirQuery(*QTallas,
                              "select a.nom_almacen, ac.id_complementog, v.codbarras, ac.complementog, "
                              "ac.desc_variacion, ac.cantidad" +
                                  from.left(from.size() - QString(" where 1 = 1").size()) +
                                  " join variaciones v on v.id = ac.variacion where ac.variacion > 0 and "
                                  "(coalesce(v.id_talla, '') <> '' or coalesce(v.id_color, '') <> '')" +
                                  w4 + " order by 1, 2, ac.variacion",
                              p4);
    for (QLabel* l : {LabelCompra, LabelVenta})
        l->setText(money(0));
}

// Works on the rows now in QExistencias, so the filters decide what is valued. The totals start
// from 0 each time, and pressing the button twice gives the same result.
void TFrmStock::BtnValorarClick() {
    valorCompra = valorVenta = valorCompraIva = valorVentaIva = 0;
    for (int r = 0; r < QExistencias->recordCount(); ++r) {
        const double stock = QExistencias->valueAt(r, "cantidad").toDouble();
        // avgiva is a percentage: 10 gives the factor 1.1, so 4 units bought at 2.50 add 10 to the
        // purchase total and 11 to the one with tax. A null reads as 0, which leaves the amount
        // untaxed, and a null price adds nothing.
        const double vat = 1 + QExistencias->valueAt(r, "avgiva").toDouble() / 100;
        const double buy = stock * QExistencias->valueAt(r, "precio_compra").toDouble();
        const double sell = stock * QExistencias->valueAt(r, "precio").toDouble();
        valorCompra += buy;
        valorVenta += sell;
        valorCompraIva += vat * buy;
        valorVentaIva += vat * sell;
    }
    LabelCompra->setText(money(valorCompra));
    LabelVenta->setText(money(valorVenta));
    LabelCompraIva->setText(money(valorCompraIva));
    LabelVentaIva->setText(money(valorVentaIva));
    if (!QExistencias->isEmpty()) QExistencias->first();
}

// Typing prepares a category without searching the stock lists; the search waits for a pick,
// Escape or a change in another filter. Emptying the box removes the filter and searches at once.
void TFrmStock::EditCategoriaChange() {
    const QString text = EditCategoria->text();
    if (text.isEmpty()) {
        GridCategorias->hide();
        familia_.clear();
        Buscar();
        return;
    }
    TFrmFunciones::AbrirQuery(
        *QCategorias,
        "select id_tipo_comg, tipo_comg from tipo_comg where cafeteria = 'S' and tipo_comg like ? "
        "order by tipo_comg",
        {TFrmFunciones::likeContaining(text)});
    GridCategorias->setVisible(!QCategorias->isEmpty());
    // The first match is taken at once, so a search started from another filter already uses it.
    // Without a match the id is empty and conditions leaves the category out.
    familia_ = QCategorias->isEmpty() ? QString() : QCategorias->text("id_tipo_comg");
}

// Reached by a click in the grid and by Enter in the box. The id is taken from the current row
// along with its name; with no row to take, the earlier id stays and the search still runs.
void TFrmStock::ElegirCategoria() {
    if (QCategorias->isOpen() && !QCategorias->isEmpty()) {
        familia_ = QCategorias->text("id_tipo_comg");
        EditCategoria->setText(QCategorias->text("tipo_comg"));
    }
    GridCategorias->hide();
    Buscar();
}

// Acts only while the category grid is open; otherwise the keys go their usual way. Returning true
// consumes the key, which matters in a dialog: Enter could press a default button and Escape would
// close the window.
bool TFrmStock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditCategoria && event->type() == QEvent::KeyPress && !GridCategorias->isHidden()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            if (key == Qt::Key_Down)
                QCategorias->next();
            else
                QCategorias->prior();
            // The id follows the row as the arrows move, while the text in the box stays as typed
            // until the row is chosen.
            familia_ = QCategorias->text("id_tipo_comg");
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ElegirCategoria();
            return true;
        }
        // Closes the grid but does not undo the selection: familia_ keeps the row last reached,
        // and the search uses it as long as the box has text.
        if (key == Qt::Key_Escape) {
            GridCategorias->hide();
            Buscar();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmStock::FormClose() {
    // The shared stock rows are whole again for the other windows.
    Dataset* stock = ModHotel->almacen_complementg;
    stock->close();
    stock->setSql("select * from almacen_complementg");
    stock->openDeferred();
}

// The shared dataset is restored before the base class handles the close, after which the window
// is deleted.
void TFrmStock::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}
