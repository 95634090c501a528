/*
 * Searches the suppliers, edits them and hands one over to a delivery note. The search runs in the
 * window's own QBuscar, while editing goes through the shared dataset ModHotel->Proveedores, so
 * moving through the results does not move the supplier being edited until a double click locates
 * it there. FormCreate must run after the widget pointers are set, since it binds the edits and
 * fills the first list. The hand-over writes into the shared note header and leaves the saving to
 * others.
 */
#include "stock/unitproveedores.h"

#include "core/dialogs.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "stock/stockrules.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"
#include "widgets/unitimagenes.h"

#include "ui_unitproveedores.h"

#include <QCloseEvent>
#include <QHeaderView>

TFrmProveedores* FrmProveedores = nullptr;

namespace {
// The order is tied to the form: entry i is bound to the edit named DBEdit(i+1). Razon_Social is
// entry 2 and so lands in DBEdit3; inserting a name in the middle shifts every edit after it.
const char* const fields[] = {"Id_Proveedor", "Nif", "Razon_Social",     "Direccion",    "Poblacion",
                              "Provincia",    "cp",  "telefono",         "movil",        "fax",
                              "email",        "web", "persona_contacto", "Observaciones"};
}

TFrmProveedores::TFrmProveedores(QWidget* parent, bool forNote)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmProveedores>()) {
    ui->setupUi(this);
    // The window deletes itself once a close is accepted, so it has to be created with new and not
    // used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    AdvOfficePager1 = ui->AdvOfficePager1;
    EditNif = ui->EditNif;
    EditNombre = ui->EditNombre;
    EditProvincia = ui->EditProvincia;
    EditPoblacion = ui->EditPoblacion;
    JvDBGrid1 = ui->JvDBGrid1;
    DBNavigator1 = ui->DBNavigator1;
    DBEdit1 = ui->DBEdit1;
    DBEdit3 = ui->DBEdit3;
    AdvGlowButton1 = ui->AdvGlowButton1;
    BtnIdioma = ui->BtnIdioma;
    AdvGlowButton1->setVisible(forNote);
    QBuscar = new Dataset("QBuscar", TModHotel::connectionName, this);
    for (QLineEdit* e : {EditNif, EditNombre, EditProvincia, EditPoblacion})
        connect(e, &QLineEdit::textChanged, this, &TFrmProveedores::Buscar);
    connect(JvDBGrid1, &QTableView::doubleClicked, this, &TFrmProveedores::JvDBGrid1DblClick);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmProveedores::AdvGlowButton1Click);
    connect(ui->BtnExcel, &QPushButton::clicked, this, &TFrmProveedores::BtnExcelClick);
    connect(ui->BtnCsv, &QPushButton::clicked, this, &TFrmProveedores::BtnCsvClick);
    FrmProveedores = this;
    FormCreate();
}

TFrmProveedores::~TFrmProveedores() {
    // A newer window may have taken over the global pointer; it is cleared just when it still
    // points to this one.
    if (FrmProveedores == this) FrmProveedores = nullptr;
}

void TFrmProveedores::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    stockrules::attach();
    Dataset* proveedores = ModHotel->Proveedores;
    // Other windows share this dataset, so one that is already open is left as it stands.
    if (!proveedores->isOpen()) proveedores->open();
    DBNavigator1->setDataset(proveedores);
    DBNavigator1->setVisibleButtons({DbNavigator::Prior, DbNavigator::Next, DbNavigator::Insert,
                                     DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                                     DbNavigator::Cancel, DbNavigator::Refresh});
    // Deletions are asked by the table's own rules.
    DBNavigator1->setConfirmDelete(false);
    TFrmImagenes::PonNavigator2(DBNavigator1);
    for (int i = 0; i < int(std::size(fields)); ++i)
        new FieldLink(proveedores, fields[i], findChild<QLineEdit*>(QString("DBEdit%1").arg(i + 1)));

    setupGrid(JvDBGrid1, QBuscar, {"id_proveedor", "nif", "razon_social", "telefono", "fax", "observaciones"},
              {"Id", "Documento", "Nombre", "Teléfono", "Fax", "Observaciones"});
    AdvOfficePager1->setCurrentIndex(0);
    Buscar();
}

// The name condition is always there and gives the statement its where; the other three join in
// when filled. With "B1" as nif and "Vigo" as poblacion the statement has three placeholders,
// bound in the order name, nif, poblacion. Column names come from the fixed table below, and typed
// text travels as parameters.
void TFrmProveedores::Buscar() {
    auto contains = [](const QLineEdit* e) { return TFrmFunciones::likeContaining(e->text()); };
    QString sql = "select * from proveedor where razon_social like ?";
    QVariantList params{contains(EditNombre)};
    const std::pair<QLineEdit*, const char*> more[] = {
        {EditNif, "nif"}, {EditProvincia, "provincia"}, {EditPoblacion, "poblacion"}};
    for (const auto& [edit, column] : more) {
        if (edit->text().isEmpty()) continue;
        sql += QString(" and %1 like ?").arg(column);
        params << contains(edit);
    }
    QBuscar->close();
    QBuscar->setSql(sql + " order by razon_social");
    QBuscar->setParams(params);
    QBuscar->open();
}

void TFrmProveedores::JvDBGrid1DblClick() {
    if (QBuscar->isEmpty()) return;
    Dataset* proveedores = ModHotel->Proveedores;
    // A supplier can be in the fresh search result and still be absent from the rows loaded
    // earlier in the shared dataset; the refresh loads them again before the second attempt.
    if (!proveedores->locate("id_proveedor", QBuscar->value("id_proveedor"))) {
        proveedores->refresh();
        proveedores->locate("id_proveedor", QBuscar->value("id_proveedor"));
    }
    AdvOfficePager1->setCurrentIndex(1);
}

void TFrmProveedores::AdvGlowButton1Click() {
    Dataset* albaran = ModHotel->Albaran;
    try {
        // Thrown into the handler below, so an empty supplier table ends like a refused
        // assignment: a message, and the window stays open.
        if (ModHotel->Proveedores->isEmpty()) throw std::runtime_error("no supplier");
        // A header already in edit or insert keeps its state and its unsaved values; edit is
        // called from Browse alone.
        if (albaran->state() == Dataset::State::Browse) albaran->edit();
        albaran->setValue("id_proveedor", ModHotel->Proveedores->value("id_proveedor"));
    } catch (const std::exception& e) {
        dialogs::ShowMessage("No se ha podido asignar el proveedor al albarán.\n"
                             "The supplier could not be assigned to the note.\n" +
                             QString::fromUtf8(e.what()));
        return;
    }
    close();
}

void TFrmProveedores::BtnExcelClick() {
    TFrmFunciones::exportagrid(JvDBGrid1, "xls");
}

void TFrmProveedores::BtnCsvClick() {
    TFrmFunciones::exportagrid(JvDBGrid1, "csv");
}

// Also reached from the close after a hand-over. Without a pending edit or insert nothing is
// asked; answering no ignores the event, which keeps the window and its unsaved values alive.
void TFrmProveedores::closeEvent(QCloseEvent* event) {
    const Dataset::State s = ModHotel->Proveedores->state();
    if ((s == Dataset::State::Edit || s == Dataset::State::Insert) &&
        !dialogs::askYesNo(TextoMensaje("pregpost"))) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
