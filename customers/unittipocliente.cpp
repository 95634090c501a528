/*
 * Edits the customer types in a window with a grid page and a record page, both over the shared
 * Tipo_cliente dataset. The constructor takes its widgets from the generated form, then FormCreate
 * fills the rate list, sets up grid and navigator, and links the record boxes to their fields.
 * Changes stay pending in that dataset until it is posted.
 */
#include "customers/unittipocliente.h"

#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unittipocliente.h"

#include <QSqlQuery>

TFrmTipoCliente* FrmTipoCliente = nullptr;

TFrmTipoCliente::TFrmTipoCliente(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmTipoCliente>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBLookupComboBox1 = ui->DBLookupComboBox1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    AdvGlowButton1 = ui->AdvGlowButton1;
    BtnIdioma = ui->BtnIdioma;
    FrmTipoCliente = this;
    FormCreate();
}

TFrmTipoCliente::~TFrmTipoCliente() {
    // Another window may have taken over the global pointer meanwhile, so it is cleared only while
    // it still names this one.
    if (FrmTipoCliente == this) FrmTipoCliente = nullptr;
}

void TFrmTipoCliente::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    Dataset* types = ModHotel->Tipo_cliente;
    fillRates();
    // The grid shows the rate by its name, read from the rates offered.
    if (!types->hasField("nomtarifa"))
        types->addCalculatedField("nomtarifa", [this](const Dataset& d) -> QVariant {
            if (d.isNull("id_tarifa")) return QString();
            const int i = DBLookupComboBox1->findData(d.text("id_tarifa"));
            return i >= 0 ? DBLookupComboBox1->itemText(i) : QString();
        });
    setupMasterWindow(PageControl1, DBGrid1, JvDBNavigator1, types,
                      {"id_tipo_cliente", "tipo_cliente", "nomtarifa"}, {"Id", "Tipo", "Tarifa"});
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmTipoCliente::DBGrid1DblClick);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmTipoCliente::AdvGlowButton1Click);
    new FieldLink(types, "id_tipo_cliente", DBEdit1);
    new FieldLink(types, "tipo_cliente", DBEdit2);
    new FieldLink(types, "id_tarifa", DBLookupComboBox1);
}

void TFrmTipoCliente::fillRates() {
    DBLookupComboBox1->clear();
    DBLookupComboBox1->addItem(QString());
    QSqlQuery q = db::run(ModHotel->zeltahotel(), "select id_tarifa, nombre from tarifa order by nombre");
    // Each item shows the name and carries the id as text, the form in which the "nomtarifa" field
    // looks it up with findData.
    while (q.next())
        DBLookupComboBox1->addItem(q.value(1).toString(), q.value(0).toString());
}

void TFrmTipoCliente::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

void TFrmTipoCliente::AdvGlowButton1Click() {
    Dataset* types = ModHotel->Tipo_cliente;
    if (!types->isOpen() || types->isEmpty()) return;
    // setValue throws in browse mode, so the row is put in edit first; a row already being edited
    // or inserted keeps its other pending values.
    if (types->state() == Dataset::State::Browse) types->edit();
    // The null value also marks the field as changed, so the save writes NULL.
    types->setValue("id_tarifa", QVariant());
}
