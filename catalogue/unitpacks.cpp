/*
 * Maintains the components of one pack, the article current in ModHotel->complementog when the
 * dialog is built. qpack holds the component rows behind the grid and the navigator, and qbusqueda
 * holds the search a component is picked from. An insert leads from the navigator to the search
 * panel and the quantity panel, and BtnAceptarClick then writes the row in a transaction, after
 * ruling out circles and deleted articles. The hooks on qpack call recost, which brings purchase
 * costs up to date.
 */
#include "catalogue/unitpacks.h"

#include "catalogue/articlelinks.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_stock.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitimagenes.h"

#include "ui_unitpacks.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QShortcut>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>

TFrmPacks* FrmPacks = nullptr;

namespace {

// Cells of the component grid that are not typed into.
class ReadOnlyCells : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Without an editor the view can not start editing the cell, even though the model as a whole
    // is editable.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
};

} // namespace

TFrmPacks::TFrmPacks(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmPacks>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    LabelCategoria = ui->LabelCategoria;
    LabelProducto = ui->LabelProducto;
    LabelFiltrados = ui->LabelFiltrados;
    DBGrid1 = ui->DBGrid1;
    GridBusqueda = ui->GridBusqueda;
    JvDBNavigator1 = ui->JvDBNavigator1;
    panelbusqueda = ui->panelbusqueda;
    panelcantidad = ui->panelcantidad;
    EditCodBarras = ui->EditCodBarras;
    EditProducto = ui->EditProducto;
    ComboCategoria = ui->ComboCategoria;
    SpinCantidad = ui->SpinCantidad;
    BtnAnadir = ui->BtnAnadir;
    BtnCancelarBusqueda = ui->BtnCancelarBusqueda;
    BtnAceptar = ui->BtnAceptar;
    BtnCancelarCantidad = ui->BtnCancelarCantidad;
    BtnIdioma = ui->BtnIdioma;
    qpack = new Dataset("qpack", TModHotel::connectionName, this);
    qbusqueda = new Dataset("qbusqueda", TModHotel::connectionName, this);
    FrmPacks = this;
    FormCreate();
}

TFrmPacks::~TFrmPacks() {
    if (FrmPacks == this) FrmPacks = nullptr;
}

void TFrmPacks::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    QSqlDatabase db = ModHotel->zeltahotel();
    Dataset* article = ModHotel->complementog;
    // The keys are copied once, so the dialog stays with this pack if the article dataset moves
    // later. Without a current article they remain empty, and BtnAceptarClick then stores nothing.
    if (article->isOpen() && article->recNo() >= 0) {
        empresa_ = article->text("id_empresa");
        centro_ = article->text("id_centro");
        familia_ = article->text("id_tipo_comg");
        articulo_ = article->text("id_complementog");
        LabelProducto->setText(article->text("complementog"));
        LabelCategoria->setText(
            db::scalar(db, "select tipo_comg from tipo_comg where id_tipo_comg = ?", {familia_}).toString());
    }

    // The blank entry carries no data, which buscar takes as no filter by family.
    ComboCategoria->addItem(QString());
    QSqlQuery f = db::run(db, "select id_tipo_comg, tipo_comg from tipo_comg where cafeteria = 'S' order by "
                              "tipo_comg");
    while (f.next())
        ComboCategoria->addItem(f.value(0).toString() + " - " + f.value(1).toString(), f.value(0).toString());
    panelbusqueda->hide();
    panelcantidad->hide();

    // The inner query brings complementog down to one name per id, so the join can not repeat a
    // component row. The left joins keep a component whose family or article no longer exists;
    // only its names are blank then.
    qpack->setSql("select p.*, t.tipo_comg as nomtipocomg, c.complementog as nomcomg from pack p "
                  "left join tipo_comg t on t.id_tipo_comg = p.id_tipo_comg1 "
                  "left join (select id_complementog, max(complementog) as complementog from complementog "
                  "group by id_complementog) c on c.id_complementog = p.id_complementog1 "
                  "where p.id_tipo_comg = ? and p.id_complementog = ?");
    qpack->setTable("pack");
    qpack->setParams({familia_, articulo_});
    // A row saved with empty keys (a quantity typed in a new row) still belongs to the article.
    qpack->beforePost = [this](Dataset& d) {
        const std::pair<const char*, QString> keys[] = {
            {"id_empresa", empresa_}, {"id_centro", centro_},     {"id_empresa1", empresa_},
            {"id_centro1", centro_},  {"id_tipo_comg", familia_}, {"id_complementog", articulo_}};
        for (const auto& [field, value] : keys)
            if (d.text(field).isEmpty()) d.setValue(field, value);
        // Which component is meant can not be filled in like the keys above, so a row without one
        // is refused, and the exception stops the post.
        if (d.text("id_complementog1").isEmpty()) {
            dialogs::alert("Datos obligatorios incompletos / Incomplete mandatory fields");
            throw Abort();
        }
    };
    // Whatever changed in a component row, the pack's cost follows at once.
    qpack->afterPost = [this](Dataset&) { recost(); };
    qpack->afterDelete = [this](Dataset&) { recost(); };
    try {
        qpack->open();
    } catch (const DbError&) {
        // The list stays empty; the navigator's refresh tries again.
    }

    setupGrid(DBGrid1, qpack, {"nomtipocomg", "id_complementog1", "nomcomg", "cantidad"},
              {"Categoría", "Id", "Producto", "Cantidad"});
    // The whole model is made editable so that a quantity can be typed; the delegate below then
    // closes columns 0 to 2, which leaves cantidad, column 3.
    if (auto* model = qobject_cast<DatasetModel*>(DBGrid1->model())) model->setEditable(true);
    // A view does not take ownership of its delegates, so the grid is made the parent that frees
    // this one.
    auto* fixed = new ReadOnlyCells(DBGrid1);
    for (int c : {0, 1, 2})
        DBGrid1->setItemDelegateForColumn(c, fixed);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);

    JvDBNavigator1->setDataset(qpack);
    JvDBNavigator1->setVisibleButtons({DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Post,
                                       DbNavigator::Cancel, DbNavigator::Refresh});
    JvDBNavigator1->setConfirmDelete(true);
    TFrmImagenes::PonEstilo2(JvDBNavigator1);
    connect(JvDBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { JvDBNavigator1Click(int(b)); });
    const std::pair<Qt::Key, DbNavigator::Button> keys[] = {
        {Qt::Key_F5, DbNavigator::Insert}, {Qt::Key_F6, DbNavigator::Edit},
        {Qt::Key_F7, DbNavigator::Delete}, {Qt::Key_F8, DbNavigator::Post},
        {Qt::Key_F9, DbNavigator::Cancel}, {Qt::Key_F10, DbNavigator::Refresh}};
    // The lambda copies the button, because the loop variable no longer exists when the key is
    // pressed.
    for (const auto& [key, button] : keys)
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                [this, b = button] { JvDBNavigator1->BtnClick(b); });

    // A query that matches no row serves until buscar sets the first real one.
    qbusqueda->setSql("select c.id_complementog, c.complementog from complementog c where 1 = 0");
    setupGrid(GridBusqueda, qbusqueda, {"id_complementog", "complementog"}, {"Id", "Producto"});
    connect(GridBusqueda, &QTableView::doubleClicked, this, &TFrmPacks::BtnAnadirClick);
    // Each change in a filter runs the search again, so there is no separate search button to
    // press.
    connect(EditCodBarras, &QLineEdit::textChanged, this, &TFrmPacks::buscar);
    connect(EditProducto, &QLineEdit::textChanged, this, &TFrmPacks::buscar);
    connect(ComboCategoria, &QComboBox::currentIndexChanged, this, &TFrmPacks::buscar);
    connect(BtnAnadir, &QPushButton::clicked, this, &TFrmPacks::BtnAnadirClick);
    connect(BtnAceptar, &QPushButton::clicked, this, &TFrmPacks::BtnAceptarClick);
    connect(BtnCancelarBusqueda, &QPushButton::clicked, this, &TFrmPacks::BtnCancelarBusquedaClick);
    connect(BtnCancelarCantidad, &QPushButton::clicked, this, &TFrmPacks::BtnCancelarCantidadClick);
}

void TFrmPacks::closeEvent(QCloseEvent* event) {
    // A component row still being typed is dropped on closing, not saved.
    if (qpack->state() == Dataset::State::Insert || qpack->state() == Dataset::State::Edit) qpack->cancel();
    Dataset* article = ModHotel->complementog;
    // The article is put into edit mode only from Browse, so an edit or insert already under way
    // there is left alone. A database error at this point is ignored and the dialog closes all the
    // same.
    if (article->isOpen() && article->recNo() >= 0 && article->state() == Dataset::State::Browse) {
        try {
            article->edit();
        } catch (const DbError&) {
        }
    }
    event->accept();
}

void TFrmPacks::JvDBNavigator1Click(int button) {
    // Only an insert needs a further step here: the component is chosen by search, because its
    // columns can not be typed into the grid.
    if (DbNavigator::Button(button) != DbNavigator::Insert) return;
    panelbusqueda->show();
    EditProducto->setFocus();
    buscar();
}

// Each filter that is filled in adds one condition and one parameter, and the parameters have to
// be added in the order of their question marks. With family 3 and a name typed, the query has two
// marks and params holds 3 and then the name pattern. The barcode has to match exactly, the name
// only in part.
void TFrmPacks::buscar() {
    // The family id is not shown in the grid, but BtnAceptarClick stores it with the component.
    QString sql =
        "select c.id_complementog, c.complementog, c.id_tipo_comg from complementog c join tipo_comg t "
        "on t.id_tipo_comg = c.id_tipo_comg where c.cafeteria = 'S'";
    QVariantList params;
    const QString family = ComboCategoria->currentData().toString();
    if (!family.isEmpty()) {
        sql += " and c.id_tipo_comg = ?";
        params << family;
    }
    if (!EditCodBarras->text().isEmpty()) {
        sql += " and c.codbarras = ?";
        params << EditCodBarras->text();
    }
    if (!EditProducto->text().isEmpty()) {
        sql += " and c.complementog like ?";
        params << TFrmFunciones::likeContaining(EditProducto->text());
    }
    sql += " order by c.complementog";
    try {
        qbusqueda->close();
        qbusqueda->setSql(sql);
        qbusqueda->setParams(params);
        qbusqueda->open();
        LabelFiltrados->setText("Registros Filtrados: " + QString::number(qbusqueda->recordCount()));
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
    }
}

// Only asks for the quantity, starting again from 1; the row is written by BtnAceptarClick.
void TFrmPacks::BtnAnadirClick() {
    if (!qbusqueda->isOpen() || qbusqueda->isEmpty()) return;
    SpinCantidad->setValue(1);
    panelcantidad->show();
    SpinCantidad->setFocus();
}

// Searches downwards from the component, one depth at a time, and returns true if the pack is the
// component itself or lies anywhere below it. If pack 5 holds 8 and 5 is now to go into 8, the
// first level is {5}, the next is {8}, and the answer is true.
bool TFrmPacks::wouldContainItself(const QString& pack, const QString& component) {
    QSqlDatabase db = ModHotel->zeltahotel();
    QStringList level{component};
    QSet<QString> seen{component};
    while (!level.isEmpty()) {
        if (level.contains(pack)) return true;
        QStringList next;
        for (const QString& a : level) {
            QSqlQuery q =
                db::run(db, "select distinct id_complementog1 from pack where id_complementog = ?", {a});
            while (q.next()) {
                const QString inner = q.value(0).toString();
                // An article is followed only once, so the loop ends even if the stored rows
                // already form a circle, and a component shared by several packs is not read
                // again.
                if (!seen.contains(inner)) {
                    seen.insert(inner);
                    next << inner;
                }
            }
        }
        level = next;
    }
    return false;
}

bool TFrmPacks::BtnAceptarClick() {
    if (!qbusqueda->isOpen() || qbusqueda->recNo() < 0 || articulo_.isEmpty()) return false;
    const QString component = qbusqueda->text("id_complementog");
    // In a circle, the cost of a pack would depend on itself.
    if (wouldContainItself(articulo_, component)) {
        dialogs::ShowMessage(spanishOrEnglish("Un producto no puede contenerse a sí mismo: ",
                                              "A product can not contain itself: ") +
                             qbusqueda->text("complementog"));
        return false;
    }
    QSqlDatabase db = ModHotel->zeltahotel();
    const QString family1 = qbusqueda->text("id_tipo_comg"), name = qbusqueda->text("complementog");
    // Declared outside the transaction so that the reason for a false result can still be told
    // afterwards.
    QStringList gone;
    try {
        int attempt = 0;
        const bool stored = db::writeTransaction(db, [&] {
            // A second try starts from the stored rows.
            if (attempt++ > 0) {
                // The pending row of the failed try is given up first, so that the refresh starts
                // from Browse.
                if (qpack->state() != Dataset::State::Browse) qpack->cancel();
                qpack->refresh();
            }
            // The pack and the component are checked where the row is written: another
            // workstation may have deleted either since the search listed it.
            SqlTransaction write(db);
            gone = articleLinks::missingArticles(db, {articulo_, component});
            // Leaves before anything is put into the row, and without a commit.
            if (!gone.isEmpty()) return false;
            // A row already begun with the navigator is used as it is. In any other state, as
            // after the cancel of a second try, a new one is appended, and an unfinished edit of
            // another row is dropped first.
            if (qpack->state() != Dataset::State::Insert) {
                if (qpack->state() == Dataset::State::Edit) qpack->cancel();
                qpack->append();
            }
            qpack->setValue("id_empresa", empresa_);
            qpack->setValue("id_centro", centro_);
            qpack->setValue("id_tipo_comg", familia_);
            qpack->setValue("id_complementog", articulo_);
            qpack->setValue("id_empresa1", empresa_);
            qpack->setValue("id_centro1", centro_);
            qpack->setValue("id_tipo_comg1", family1);
            qpack->setValue("id_complementog1", component);
            qpack->setValue("cantidad", SpinCantidad->value());
            if (!qpack->tryPost()) return false;
            // Reached only when the row has been posted; every other way out leaves the
            // transaction uncommitted.
            write.commit();
            return true;
        });
        // A missing article and a refused post both give false, and gone tells them apart. For a
        // missing one the pending row is dropped and the search is run again, so that the list
        // shows what is stored now.
        if (!gone.isEmpty()) {
            if (qpack->state() == Dataset::State::Insert) qpack->cancel();
            dialogs::ShowMessage(
                gone.contains(articulo_)
                    ? articleLinks::goneMessage("El producto del pack", "The pack's product")
                    : articleLinks::goneMessage("El producto " + name, "The product " + name));
            panelcantidad->hide();
            buscar();
            return false;
        }
        // The panels stay open after a refused post, so the choice or the quantity can still be
        // changed.
        if (!stored) return false;
        // The family and product names come from the joins and were not set in the new row;
        // reading the rows again brings them into the grid.
        qpack->refresh();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    panelcantidad->hide();
    panelbusqueda->hide();
    return true;
}

// Gives up the whole insert, including the row the navigator has begun, while
// BtnCancelarCantidadClick only goes back to the search.
void TFrmPacks::BtnCancelarBusquedaClick() {
    panelbusqueda->hide();
    panelcantidad->hide();
    if (qpack->state() == Dataset::State::Insert) qpack->cancel();
}

void TFrmPacks::BtnCancelarCantidadClick() {
    panelcantidad->hide();
}

// Works from the stored rows, so it has to run after the change has been written, as it does from
// the two hooks on qpack.
void TFrmPacks::recost() {
    QSqlDatabase db = ModHotel->zeltahotel();
    // One component is enough as a starting point, and rows with a blank component id are passed
    // over. The result is invalid when the pack has no component left.
    const QVariant any =
        db::scalar(db,
                   "select id_complementog1 from pack where id_complementog = ? and id_complementog1 <> '' "
                   "limit 1",
                   {articulo_});
    if (any.isValid()) {
        // Recomputes every pack holding that component, this one among them, and those above.
        TFrmFunciones::updatepreciocomprapack(any.toString());
    } else {
        // With the last component gone, no component leads to this pack any more. Its own cost is
        // therefore set to 0 here, and the update then starts from the pack itself, for the packs
        // that contain it.
        db::run(db, "update complementog set precio_compra = 0, date_mod = now() where id_complementog = ?",
                {articulo_});
        TFrmFunciones::updatepreciocomprapack(articulo_);
    }
    // The pack's new cost is what the article window shows; an edit there keeps its typing.
    Dataset* article = ModHotel->complementog;
    if (article->isOpen() && article->state() == Dataset::State::Browse) {
        // If reading the article again fails, the error is ignored: the costs are already stored,
        // and only the display is behind.
        try {
            article->refresh();
        } catch (const DbError&) {
        }
    }
}
