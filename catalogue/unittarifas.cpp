/*
 * Manages price rates: the rates themselves in the data module's Tarifa dataset, and the current
 * rate's article prices in the window's own Comg_Tarifa. idTarifa tells which rate is current and
 * calcula lists its prices under the chosen filters. Price changes go to the database as SQL
 * statements and not through Comg_Tarifa, so the list has to be run again after each of them. A
 * new rate is first saved by the navigator and then given its price rows by creaprecios. Bulk
 * changes act on the listed rows, which makes the filters part of what they do.
 */
#include "catalogue/unittarifas.h"

#include "catalogue/prices.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unittarifas.h"

#include <QHeaderView>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <QStyle>

TFrmTarifas* FrmTarifas = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// Records the change on the article itself, by the database's clock. The callers run it inside the
// transaction that changes the price, so both are kept or both undone. It goes by article number
// alone and marks that number in every centre.
void stamp(QSqlDatabase database, const QString& article) {
    prepared::run(database, "update complementog set date_mod = now() where id_complementog = ?", {article})
        .finish();
}

// The price grid: prices with two decimals, the edit picture, "Activo" as a check box.
class PriceModel : public DatasetModel {
  public:
    PriceModel(Dataset* dataset, QObject* parent, const QIcon& edit)
        : DatasetModel(dataset, parent), edit_(edit) {}
    // The order of the tests matters: the tooltip has to come before the Activo branch, which
    // answers every role that gets that far and would swallow it.
    QVariant data(const QModelIndex& index, int role) const override {
        const int column = index.column();
        if (column == TFrmTarifas::Edtar) {
            if (role == Qt::DecorationRole) return edit_;
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        }
        // The hint depends on the row's activo even when the pointer is on the price, so the value
        // is fetched from the Activo column of the same row.
        if ((column == TFrmTarifas::Activo || column == TFrmTarifas::PvpTrf) && role == Qt::ToolTipRole)
            return prices::followHint(
                DatasetModel::data(this->index(index.row(), TFrmTarifas::Activo), Qt::EditRole).toInt() != 0);
        if (column == TFrmTarifas::Activo) {
            const QVariant v = DatasetModel::data(index, Qt::EditRole);
            // A null activo reads as 0 and shows unchecked, in line with the coalesce(activo, 0)
            // of the SQL below.
            if (role == Qt::CheckStateRole) return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        }
        if ((column == TFrmTarifas::PvpStd || column == TFrmTarifas::PvpTrf) && role == Qt::DisplayRole) {
            const QVariant v = DatasetModel::data(index, Qt::EditRole);
            // A missing price stays blank; converted to a number it would show as zero.
            return v.isNull() ? QVariant(QString()) : QVariant(QLocale().toString(v.toDouble(), 'f', 2));
        }
        if ((column == TFrmTarifas::PvpStd || column == TFrmTarifas::PvpTrf) && role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return DatasetModel::data(index, role);
    }

  private:
    QIcon edit_;
};

} // namespace

TFrmTarifas::TFrmTarifas(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTarifas>()) {
    ui->setupUi(this);
    // The window frees itself on closing, so it must live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBCheckBox1 = ui->DBCheckBox1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    PageControl2 = ui->PageControl2;
    ComboBox1 = ui->ComboBox1;
    Edit1 = ui->Edit1;
    CheckBox1 = ui->CheckBox1;
    CheckBox2 = ui->CheckBox2;
    DBGrid2 = ui->DBGrid2;
    PanelPrecio = ui->PanelPrecio;
    EditPrecio = ui->EditPrecio;
    CheckImpuestos = ui->CheckImpuestos;
    BtnAceptar = ui->BtnAceptar;
    BtnCancelar = ui->BtnCancelar;
    BtnExportar = ui->BtnExportar;
    ComboSigno1 = ui->ComboSigno1;
    EditImporte = ui->EditImporte;
    LabelMoneda = ui->LabelMoneda;
    ComboSigno2 = ui->ComboSigno2;
    EditPorcentaje = ui->EditPorcentaje;
    SpinEdit1 = ui->SpinEdit1;
    // The position in this array decides what a button does: FormCreate pairs it with the
    // operation at the same index of kinds.
    BtnAplicar[0] = ui->BtnAplicar1;
    BtnAplicar[1] = ui->BtnAplicar2;
    BtnAplicar[2] = ui->BtnAplicar3;
    BtnAplicar[3] = ui->BtnAplicar4;
    BtnAplicar[4] = ui->BtnAplicar5;
    BtnAplicar[5] = ui->BtnAplicar6;
    ProgressBar1 = ui->ProgressBar1;
    // Owned by the window and gone with it, unlike the shared Tarifa. It must exist before
    // FormCreate, which builds the grid's model on it.
    Comg_Tarifa = new Dataset("Comg_Tarifa", TModHotel::connectionName, this);
    FrmTarifas = this;
    FormCreate();
}

TFrmTarifas::~TFrmTarifas() {
    // Cleared only if no newer window has replaced this one in the global.
    if (FrmTarifas == this) FrmTarifas = nullptr;
}

// Empty when there is no rate to work on: the dataset is closed, has no rows, or stands on a new
// rate not yet saved. The methods that write prices take the empty answer as a reason to do
// nothing.
QString TFrmTarifas::idTarifa() const {
    Dataset* rates = ModHotel->Tarifa;
    if (!rates->isOpen() || rates->isEmpty() || rates->state() == Dataset::State::Insert) return {};
    return rates->text("id_tarifa");
}

void TFrmTarifas::FormCreate() {
    Dataset* rates = ModHotel->Tarifa;
    // The dataset is shared and may be open already; the refresh reads the rates as they are now.
    if (rates->isOpen())
        rates->refresh();
    else
        rates->open();
    setupMasterWindow(PageControl1, DBGrid1, JvDBNavigator1, rates, {"id_tarifa", "nombre"},
                      {"Id", "Nombre"});
    new FieldLink(rates, "id_tarifa", DBEdit1);
    new FieldLink(rates, "nombre", DBEdit2);
    new FieldLink(rates, "autoreduce", DBCheckBox1, "Y", "N");

    // This first entry carries no data, which calcula takes as no choice of family. The others
    // show the name and carry the id, and the filter goes by the id.
    ComboBox1->addItem(QString());
    QSqlQuery families = db::run(
        shop(), "select id_tipo_comg, tipo_comg from tipo_comg where cafeteria = 'S' order by tipo_comg");
    while (families.next())
        ComboBox1->addItem(families.value(1).toString(), families.value(0).toString());
    LabelMoneda->setText(FrmPadre && !FrmPadre->CurrencyString.isEmpty() ? FrmPadre->CurrencyString
                                                                         : QStringLiteral("€"));
    LabelMoneda->setProperty("noTranslate", true);

    auto* model =
        new PriceModel(Comg_Tarifa, DBGrid2, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // These fields must stand in the order of the column constants (Producto, PvpTrf, Activo and
    // so on), because the model, the header and the click handler find them by number. "edtar" is
    // an empty text made by the query just to give the picture a column.
    model->setColumns({"tipo_comg", "complementog", "pvp", "pvptarifa", "edtar", "activo"},
                      {"Categoría", "Producto", "PVP STD", "PVP TRF", "Edtar", "Activo"});
    DBGrid2->setModel(model);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are never edited in place: a click goes to DBGrid2CellClick, which writes by SQL.
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->horizontalHeader()->setSectionResizeMode(Producto, QHeaderView::Stretch);
    followGrid(DBGrid2, Comg_Tarifa);
    PanelPrecio->hide();

    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmTarifas::DBGrid1DblClick);
    connect(JvDBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { JvDBNavigator1Click(b); });
    // While a rate is being inserted or edited the price list stays as it is; JvDBNavigator1Click
    // runs calcula itself once the rate is saved or cancelled.
    connect(rates, &Dataset::currentChanged, this, [this] {
        if (ModHotel->Tarifa->state() == Dataset::State::Browse) calcula();
    });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFrmTarifas::calcula);
    connect(Edit1, &QLineEdit::textChanged, this, &TFrmTarifas::calcula);
    connect(CheckBox1, &QCheckBox::toggled, this, &TFrmTarifas::calcula);
    connect(CheckBox2, &QCheckBox::toggled, this, &TFrmTarifas::calcula);
    connect(DBGrid2, &QTableView::clicked, this,
            [this](const QModelIndex& index) { DBGrid2CellClick(index.row(), index.column()); });
    connect(BtnAceptar, &QPushButton::clicked, this, &TFrmTarifas::BtnAceptarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmTarifas::BtnCancelarClick);
    connect(BtnExportar, &QPushButton::clicked, this, &TFrmTarifas::BtnExportarClick);
    // The red of a refused price goes away as soon as the text changes.
    connect(EditPrecio, &QLineEdit::textChanged, this, [this] { EditPrecio->setStyleSheet(QString()); });
    // Same order as the buttons in BtnAplicar; moving an entry in one of them alone would make a
    // button run another operation.
    const Bulk kinds[6] = {Bulk::Amount,   Bulk::Percent,  Bulk::SalePrice,
                           Bulk::OverCost, Bulk::Activate, Bulk::Deactivate};
    // Each connection captures its own copy of the kind, since the array and the loop variable are
    // gone by the time a button is pressed.
    for (int i = 0; i < 6; ++i)
        connect(BtnAplicar[i], &QPushButton::clicked, this, [this, kind = kinds[i]] { aplicar(kind); });
    // The rates are loaded by now, so both calls see the current one.
    showInnerPages();
    calcula();
    // Last, so that the grids' captions are there to be translated.
    TFrmFunciones::cargartextos(this);
}

// Prices can be worked on only under a saved rate, so the inner pages are hidden while a rate is
// being typed or when none exists.
void TFrmTarifas::showInnerPages() {
    PageControl2->setVisible(ModHotel->Tarifa->recordCount() > 0 &&
                             ModHotel->Tarifa->state() == Dataset::State::Browse);
}

void TFrmTarifas::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

void TFrmTarifas::JvDBNavigator1Click(int button) {
    Dataset* rates = ModHotel->Tarifa;
    switch (button) {
    case DbNavigator::Insert:
        // Remembered for the Post that follows: after saving, the dataset is back in Browse and no
        // longer tells a new rate from an edited one.
        nueva_ = true;
        PageControl2->hide();
        DBEdit2->setFocus();
        return;
    case DbNavigator::Edit:
        nueva_ = false;
        PageControl2->hide();
        return;
    case DbNavigator::Post:
        // A refused rate is still being typed: it gets its rows once it is saved.
        if (rates->state() != Dataset::State::Browse) return;
        if (nueva_) {
            // Cleared first, so that a later Post of the same rate does not come back to
            // creaprecios, which would delete its prices and start them again from the catalogue.
            nueva_ = false;
            creaprecios(rates->text("id_tarifa"));
        }
        break;
    case DbNavigator::Cancel:
        nueva_ = false;
        break;
    // Any other button may have changed the current rate or the number of rates, so the pages and
    // prices are brought up to date below.
    default:
        break;
    }
    showInnerPages();
    calcula();
}

void TFrmTarifas::creaprecios(const QString& id) {
    if (id.isEmpty()) return;
    QSqlDatabase database = shop();
    const int articles =
        db::scalar(database, "select count(distinct id_complementog) from complementog where cafeteria = 'S'")
            .toInt();
    // At least 1, because a progress bar with the range 0 to 0 shows a busy animation instead of a
    // value.
    ProgressBar1->setRange(0, std::max(articles, 1));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    try {
        // Deleting the old rows and inserting the new ones stand or fall together. The insert
        // takes this centre's articles first; a later row that meets an existing key only sets
        // id_tarifa to the value it has. So if an article costs 2.00 here and 2.50 in another
        // centre under the same key, 2.00 goes in first and stays.
        db::writeTransaction(database, [&] {
            SqlTransaction transaction(database);
            // A rate deleted earlier may have left rows under the same number: the new rate
            // starts from the catalogue, not from them.
            db::run(database, "delete from comg_tarifa where id_tarifa = ?", {id});
            // Where two centres share an article number, this centre's article gives the price.
            db::run(
                database,
                "insert into comg_tarifa (id_tipo_comg, pvptarifa, id_complementog, id_tarifa, id_empresa, "
                "id_centro) select id_tipo_comg, pvp, id_complementog, ?, id_empresa, id_centro from "
                "complementog where cafeteria = 'S' order by (id_empresa = ? and id_centro = ?) desc "
                "on duplicate key update id_tarifa = comg_tarifa.id_tarifa",
                {id, Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()});
            transaction.commit();
        });
    } catch (const DbError& e) {
        // The navigator saved the rate a moment before: a rate without its price rows
        // would stay half made, so it goes again and the user can make it anew.
        try {
            // Runs after the failed transaction, as a statement of its own. If it fails as well,
            // that error is dropped and the user is told the first one, which explains the
            // trouble.
            db::run(database, "delete from tarifa where id_tarifa = ?", {id});
        } catch (const DbError&) {
        }
        ProgressBar1->hide();
        // Reads the rates again without the one just deleted. The caller then goes on to
        // showInnerPages and calcula with whichever rate is current.
        ModHotel->Tarifa->refresh();
        dialogs::ShowMessage(TFrmFunciones::knownTranslation("No se ha podido crear la tarifa:") + "\n" +
                             e.message());
        return;
    }
    // The insert is a single statement, so the bar goes from empty to full in one step.
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar1->hide();
    ModHotel->Tarifa->refresh();
    // Returns to the new rate after the refresh, so that the calcula that follows lists its
    // prices.
    ModHotel->Tarifa->locate("id_tarifa", id);
}

void TFrmTarifas::calcula() {
    const QString id = idTarifa();
    // A price row without company or centre matches the article in every one of them, so an
    // article can be listed more than once. The left join keeps rows whose family no longer
    // exists, with an empty family name.
    QString sql = "select ct.id_tipo_comg, ct.id_complementog, ct.pvptarifa, c.pvp, ct.activo, f.tipo_comg, "
                  "c.complementog, c.avgiva, c.precio, c.precio_compra, '' as edtar from comg_tarifa ct "
                  "join complementog c on c.id_complementog = ct.id_complementog "
                  "and (ct.id_empresa is null or c.id_empresa = ct.id_empresa) "
                  "and (ct.id_centro is null or c.id_centro = ct.id_centro) "
                  "left join tipo_comg f on f.id_tipo_comg = ct.id_tipo_comg where ct.id_tarifa = ?";
    // The values must follow the order of the "?" marks: rate, then family, then name.
    QVariantList params{id};
    const QString family = ComboBox1->currentData().toString();
    if (!family.isEmpty()) {
        sql += " and ct.id_tipo_comg = ?";
        params << family;
    } else {
        // With no family chosen, rows that have none are still left out.
        sql += " and ct.id_tipo_comg is not null";
    }
    const QString name = Edit1->text().trimmed();
    if (!name.isEmpty()) {
        sql += " and c.complementog like ?";
        params << TFrmFunciones::likeContaining(name);
    }
    if (CheckBox1->isChecked()) sql += " and coalesce(ct.activo, 0) <> 0";
    // Leaves the rows whose rate price, taken back to its net value, differs from the article's
    // own. At 10 % tax, 12.10 gives 11.00 and is left out when precio is 11.00; 12.65 gives 11.50
    // and is listed. Rounding both sides keeps tiny remainders from counting. A row with a null
    // among these values is left out, as the comparison is then null too.
    if (CheckBox2->isChecked())
        sql += " and round(c.precio, 2) <> round(ct.pvptarifa / (1 + c.avgiva / 100), 2)";
    // The article number comes last to fix the order among equal names.
    sql += " order by f.tipo_comg, c.complementog, ct.id_complementog";
    Comg_Tarifa->close();
    Comg_Tarifa->setSql(sql);
    Comg_Tarifa->setParams(params);
    Comg_Tarifa->open();
}

// Runs the writes in one transaction, then lists again and returns to the article in keep. The
// writes may run a second time, so they must reset whatever they collect outside themselves. An
// exception leaves before calcula, and the list stays as it was.
void TFrmTarifas::writeRows(const std::function<void()>& writes, const QString& keep) {
    {
        db::writeTransaction(shop(), [&] {
            SqlTransaction transaction(shop());
            writes();
            transaction.commit();
        });
    }
    // Only after the transaction: aplicar reads the listed rows by number while it writes, so the
    // list must not change under it.
    calcula();
    if (!keep.isEmpty()) Comg_Tarifa->locate("id_complementog", keep);
}

void TFrmTarifas::DBGrid2CellClick(int row, int column) {
    if (!Comg_Tarifa->isOpen() || row < 0 || row >= Comg_Tarifa->recordCount()) return;
    // Makes the clicked row the current one, as the reads below take their values from the current
    // row.
    Comg_Tarifa->moveTo(row);
    const QString article = Comg_Tarifa->text("id_complementog");
    const QString id = idTarifa();
    if (id.isEmpty()) return;
    if (column == Edtar) {
        // The panel stays open while the user may move to another row or filter the list, so the
        // article is remembered here and not taken from the grid when the price is accepted.
        articuloPanel_ = article;
        EditPrecio->setText(QLocale().toString(Comg_Tarifa->number("pvptarifa"), 'f', 2));
        PanelPrecio->show();
        EditPrecio->setFocus();
        EditPrecio->selectAll();
    } else if (column == Activo) {
        // The new value is worked out from the stored one and not from the check box on screen. A
        // null counts as 0 and becomes 1.
        writeRows(
            [&] {
                db::run(
                    shop(),
                    "update comg_tarifa set activo = if(coalesce(activo, 0) <> 0, 0, 1) where id_tarifa = ? "
                    "and id_complementog = ?",
                    {id, article});
                stamp(shop(), article);
            },
            article);
    }
}

void TFrmTarifas::BtnAceptarClick() {
    const QString id = idTarifa();
    // The locate also puts the dataset on the article, whose avgiva is read further down. If the
    // list no longer holds it, after a change of rate or filter, the panel closes and nothing is
    // written.
    if (id.isEmpty() || articuloPanel_.isEmpty() || !Comg_Tarifa->locate("id_complementog", articuloPanel_)) {
        PanelPrecio->hide();
        return;
    }
    const auto typed = typednumbers::ask(EditPrecio->text(), {"Precio", 0, 999999999});
    double price = typed.value_or(0);
    // A refused figure keeps the panel open with the text selected, ready to be typed over.
    if (!typed) {
        EditPrecio->setStyleSheet("background: rgb(255, 0, 0);");
        EditPrecio->setFocus();
        EditPrecio->selectAll();
        return;
    }
    // Rate prices are kept with tax, as the division in calcula shows, so a price typed without it
    // goes through SumaIVA with the article's own avgiva first. Rounding comes after that, on the
    // figure to be stored.
    if (!CheckImpuestos->isChecked()) price = TFrmFunciones::SumaIVA(price, Comg_Tarifa->number("avgiva"));
    price = TFrmFunciones::Redondea(2, price);
    const QString article = articuloPanel_;
    bool stored = false;
    try {
        stored = prices::setOwnPrice(shop(), id, article, price);
    } catch (const DbError& e) {
        // The panel stays open with the typed price, so the user can try again.
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    PanelPrecio->hide();
    // False means the rate no longer exists: the user is told and the list of rates is read again.
    if (!stored) {
        dialogs::ShowMessage(prices::goneMessage());
        rateGone(id);
        return;
    }
    calcula();
    Comg_Tarifa->locate("id_complementog", article);
}

void TFrmTarifas::rateGone(const QString& id) {
    // The list shows the rates as they are now.
    ModHotel->Tarifa->refresh();
    // If other rates remain, the inner pages stay and calcula lists the prices of the current one;
    // with none left they are hidden.
    if (!ModHotel->Tarifa->locate("id_tarifa", id) && ModHotel->Tarifa->isEmpty()) PageControl2->hide();
    calcula();
}

void TFrmTarifas::BtnCancelarClick() {
    PanelPrecio->hide();
}

void TFrmTarifas::BtnExportarClick() {
    TFrmFunciones::exportagrid(DBGrid2, "csv");
}

// Applies one operation to every article in the list, so the family, name and check box filters
// decide which prices change. First the figure is read, and an empty or refused one ends it there;
// then all rows are written in one transaction.
void TFrmTarifas::aplicar(Bulk kind) {
    const QString id = idTarifa();
    if (id.isEmpty() || !Comg_Tarifa->isOpen()) return;
    double amount = 0;
    if (kind == Bulk::Amount) {
        if (EditImporte->text().trimmed().isEmpty()) return;
        // The sign is chosen beside the field: the figure typed is never negative.
        const auto typed = typednumbers::ask(EditImporte->text(), {"Importe", 0, 999999999});
        if (!typed) return;
        amount = *typed;
        if (ComboSigno1->currentIndex() == 1) amount = -amount;
    } else if (kind == Bulk::Percent) {
        if (EditPorcentaje->text().trimmed().isEmpty()) return;
        // Whole percents; a price taken down by more than all of it means nothing.
        const bool down = ComboSigno2->currentIndex() == 1;
        const auto typed = typednumbers::ask(EditPorcentaje->text(), {"Porcentaje", 0, down ? 100.0 : 1000.0,
                                                                      typednumbers::Negative::Refused, true});
        if (!typed) return;
        // Going down by 20 gives -20, so a price of 10.00 is multiplied by 0.80 and becomes 8.00.
        amount = down ? -*typed : *typed;
    } else if (kind == Bulk::OverCost) {
        amount = SpinEdit1->value();
    }

    const int rows = Comg_Tarifa->recordCount();
    ProgressBar1->setRange(0, std::max(rows, 1));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const QString keep = Comg_Tarifa->recNo() >= 0 ? Comg_Tarifa->text("id_complementog") : QString();
    QSqlDatabase database = shop();
    QStringList negative;
    // Checked before writing: on a deleted rate the updates would match no row and the user would
    // hear nothing of it.
    if (!prices::rateExists(database, id)) {
        ProgressBar1->hide();
        dialogs::ShowMessage(prices::goneMessage());
        rateGone(id);
        return;
    }
    writeRows(
        [&] {
            negative.clear(); // a second try starts anew
            // The rate is held while its rows change, so no other workstation deletes it meanwhile.
            db::run(database, "select id_tarifa from tarifa where id_tarifa = ? for update", {id});
            QSet<QString> done; // an article appears once per rate
            // The figures come from the rows as they were listed, not from what an earlier try
            // wrote. Adding 0.50 to 5.00 therefore gives 5.50 on a second try too, never 6.00.
            for (int r = 0; r < rows; ++r) {
                const QString article = Comg_Tarifa->valueAt(r, "id_complementog").toString();
                if (done.contains(article)) continue;
                done.insert(article);
                const double vat = Comg_Tarifa->valueAt(r, "avgiva").toDouble();
                const double current = Comg_Tarifa->valueAt(r, "pvptarifa").toDouble();
                // Each kind fills just one of these two, and the valid one chooses the statement
                // below.
                QVariant price;
                QVariant active;
                switch (kind) {
                case Bulk::Amount:
                    price = current + amount;
                    break;
                case Bulk::Percent:
                    price = current * (1 + amount / 100);
                    break;
                case Bulk::SalePrice:
                    price = TFrmFunciones::SumaIVA(Comg_Tarifa->valueAt(r, "precio").toDouble(), vat);
                    break;
                case Bulk::OverCost:
                    // The margin goes on top of the purchase cost with tax: a cost that comes to
                    // 4.40 with tax, at 50 %, gives 6.60.
                    price = TFrmFunciones::SumaIVA(Comg_Tarifa->valueAt(r, "precio_compra").toDouble(), vat) *
                            (1 + amount / 100);
                    break;
                case Bulk::Activate:
                    active = 1;
                    break;
                case Bulk::Deactivate:
                    active = 0;
                    break;
                }
                // Taking 5.00 off a price of 3.00 would leave -2.00, so that row is passed over
                // while the others go on. A result of exactly 0 is accepted.
                if (price.isValid() && price.toDouble() < 0) {
                    // A price below 0 means nothing: that row keeps its price and is named.
                    negative << Comg_Tarifa->valueAt(r, "complementog").toString();
                    continue;
                }
                // SalePrice alone leaves activo as it was, since it gives the rate the article's
                // own sale price; the other price operations set it to 1 in the same statement.
                if (price.isValid())
                    // A price given to the rate is its own: the article's later prices leave it.
                    prepared::run(database,
                                  QString("update comg_tarifa set pvptarifa = ?%1 where id_tarifa = ? and "
                                          "id_complementog = ?")
                                      .arg(kind == Bulk::SalePrice ? "" : ", activo = 1"),
                                  {TFrmFunciones::Redondea(2, price.toDouble()), id, article})
                        .finish();
                else
                    prepared::run(
                        database,
                        "update comg_tarifa set activo = ? where id_tarifa = ? and id_complementog = ?",
                        {active, id, article})
                        .finish();
                // Reached only by rows that were written; those passed over above keep their
                // article's date.
                stamp(database, article);
                ProgressBar1->setValue(r + 1);
            }
        },
        keep);
    ProgressBar1->hide();
    // Emptied once applied, so that a second press finds no figure and does not add the same
    // change again.
    if (kind == Bulk::Amount) EditImporte->clear();
    if (kind == Bulk::Percent) EditPorcentaje->clear();
    if (!negative.isEmpty()) dialogs::ShowMessage(prices::leftNegative(negative));
}
