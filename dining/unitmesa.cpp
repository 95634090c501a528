/*
 * Edits the list of tables: number, description, room and rate. The records live in the shared
 * dataset ModHotel->Mesa, which the grid, the navigator and the two edit fields work on directly.
 * The two combo boxes are kept in step by hand: showLookups copies the row into them, and
 * writeLookup copies a choice back. A choice stays pending in the dataset until it is posted, and
 * FormCloseQuery decides what becomes of pending changes on closing.
 */
#include "dining/unitmesa.h"

#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitmesa.h"

#include <QCloseEvent>
#include <QRegularExpressionValidator>
#include <QSqlQuery>

TFrmMesa* FrmMesa = nullptr;

namespace {

// True while a row holds changes or is new, and not yet posted or cancelled.
bool pending(const Dataset* d) {
    return d->state() == Dataset::State::Edit || d->state() == Dataset::State::Insert;
}

// The query must give the id first and the name second: the name is shown, the id is kept as the
// item's data. The blank item at index 0 stands for no choice, and showLookups falls back on it.
void fill(QComboBox* box, const QString& sql) {
    box->clear();
    box->addItem(QString(), QString());
    try {
        QSqlQuery q = db::run(ModHotel->zeltahotel(), sql);
        while (q.next())
            box->addItem(q.value(1).toString(), q.value(0).toString());
    } catch (const DbError&) {
        // An empty list: the field can still be left as it is.
    }
}

} // namespace

TFrmMesa::TFrmMesa(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmMesa>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBLookupComboBox1 = ui->DBLookupComboBox1;
    DBLookupComboBox2 = ui->DBLookupComboBox2;
    DBNavigator1 = ui->DBNavigator1;
    AdvGlowButton1 = ui->AdvGlowButton1;
    // A table number is digits and "." only.
    DBEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), DBEdit1));
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmMesa::AdvGlowButton1Click);
    connect(DBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { DBNavigator1Click(b); });
    // activated is emitted for a user's choice and not for setCurrentIndex, so showLookups can set
    // the boxes without writing to the row.
    connect(DBLookupComboBox1, &QComboBox::activated, this, &TFrmMesa::DBLookupComboBox1Change);
    connect(DBLookupComboBox2, &QComboBox::activated, this, &TFrmMesa::DBLookupComboBox2Change);
    // The exit tab works as a button. The window goes back to page 1 before closing, so the user
    // is on that page if FormCloseQuery refuses.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (PageControl1->widget(page) == ui->TabSalir) {
            PageControl1->setCurrentIndex(1);
            close();
        }
    });
    FrmMesa = this;
    FormCreate();
}

TFrmMesa::~TFrmMesa() {
    if (FrmMesa == this) FrmMesa = nullptr;
}

void TFrmMesa::FormCreate() {
    TFrmFunciones::cargartextos(this);
    Dataset* tables = ModHotel->Mesa;
    setupMasterWindow(PageControl1, DBGrid1, DBNavigator1, tables,
                      {"num_mesa", "descripcion", "id_salon", "id_tarifa"},
                      {"Mesa", "Descripción", "Salon", "Tarifa"});
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmMesa::DBGrid1DblClick);
    new FieldLink(tables, "num_mesa", DBEdit1);
    new FieldLink(tables, "descripcion", DBEdit2);
    fill(DBLookupComboBox1, "select id_salon, nombre from salon order by nombre");
    fill(DBLookupComboBox2, "select id_tarifa, nombre from tarifa order by nombre");
    // These signals cover another row, a reloaded list and a changed row. The direct call below
    // shows the row that is current already.
    connect(tables, &Dataset::currentChanged, this, &TFrmMesa::showLookups);
    connect(tables, &Dataset::rowsReset, this, &TFrmMesa::showLookups);
    connect(tables, &Dataset::rowChanged, this, &TFrmMesa::showLookups);
    showLookups();
}

// Shows the current row's room and rate. showing_ stops a nested call. With no row, or an id that
// is not in the list, findData leads to index 0, the blank item, and the stored value is not
// touched.
void TFrmMesa::showLookups() {
    if (showing_) return;
    showing_ = true;
    Dataset* tables = ModHotel->Mesa;
    const bool row = tables->isOpen() && tables->recNo() >= 0 && !tables->eof();
    DBLookupComboBox1->setCurrentIndex(
        std::max(0, DBLookupComboBox1->findData(row ? tables->text("id_salon") : "")));
    DBLookupComboBox2->setCurrentIndex(
        std::max(0, DBLookupComboBox2->findData(row ? tables->text("id_tarifa") : "")));
    showing_ = false;
}

void TFrmMesa::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

void TFrmMesa::DBNavigator1Click(int button) {
    if (button == DbNavigator::Delete) {
        Dataset* tables = ModHotel->Mesa;
        // Opened again after a deletion, so the list is read afresh.
        tables->close();
        tables->open();
    }
}

// Puts a value in the current row without posting it. A row being browsed has to enter editing
// first, and an empty list has none to edit; a row being edited or inserted takes the value
// directly, even when it is the first.
static void writeLookup(const QString& field, const QVariant& value) {
    Dataset* tables = ModHotel->Mesa;
    if (!tables->isOpen()) return;
    if (tables->state() == Dataset::State::Browse) {
        if (tables->isEmpty()) return;
        tables->edit();
    }
    tables->setValue(field, value);
}

void TFrmMesa::DBLookupComboBox1Change(int index) {
    writeLookup("id_salon", DBLookupComboBox1->itemData(index));
}

void TFrmMesa::DBLookupComboBox2Change(int index) {
    writeLookup("id_tarifa", DBLookupComboBox2->itemData(index));
}

// Takes the rate off the current table and posts at once, unlike a choice in the combo boxes.
// showLookups then shows the result.
void TFrmMesa::AdvGlowButton1Click() {
    Dataset* tables = ModHotel->Mesa;
    if (!tables->isOpen() || tables->isEmpty()) return;
    if (tables->state() == Dataset::State::Browse) tables->edit();
    tables->setValue("id_tarifa", QString());
    tables->tryPost();
    showLookups();
}

// Says whether the window may close. With nothing pending it may; otherwise the user is asked,
// where No keeps the window and its changes, and Yes discards them with cancel().
bool TFrmMesa::FormCloseQuery() {
    Dataset* tables = ModHotel->Mesa;
    if (!pending(tables)) return true;
    if (!dialogs::askYesNo(TextoMensaje("pregpost"))) return false;
    tables->cancel();
    return true;
}

// QDialog::closeEvent goes on to reject, which asks FormCloseQuery again. By then cancel() has
// ended the pending state, so the question does not come twice.
void TFrmMesa::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmMesa::reject() {
    if (FormCloseQuery()) QDialog::reject();
}
