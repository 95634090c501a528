#include "tills/unitpagoscobros.h"

#include "core/typednumbers.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "widgets/masterwindow.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitpagoscobros.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLocale>
#include <QSqlQuery>

TFrmPagosCobros* FrmPagosCobros = nullptr;

namespace {

// The query must return the id first and the name second; the id becomes the entry's data. The
// blank first entry has no data, which CalculaLimite reads as "no filter".
void fill(QComboBox* combo, const QString& sql) {
    combo->addItem(QString());
    QSqlQuery q = db::run(ModHotel->zeltahotel(), sql);
    while (q.next())
        combo->addItem(q.value(0).toString() + " - " + q.value(1).toString(), q.value(0));
}

} // namespace

TFrmPagosCobros::TFrmPagosCobros(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmPagosCobros>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    DateDesde = ui->DateDesde;
    DateHasta = ui->DateHasta;
    ComboEmpleado = ui->ComboEmpleado;
    EditDescripcion = ui->EditDescripcion;
    ComboModoPago = ui->ComboModoPago;
    ComboCaja = ui->ComboCaja;
    EditImporte = ui->EditImporte;
    EditId = ui->EditId;
    RadioTodos = ui->RadioTodos;
    RadioCobros = ui->RadioCobros;
    RadioPagos = ui->RadioPagos;
    CheckNoVentas = ui->CheckNoVentas;
    LabelRegistros = ui->LabelRegistros;
    DBGrid1 = ui->DBGrid1;
    LabelTotal = ui->LabelTotal;
    FrmPagosCobros = this;
    FormCreate();
}

TFrmPagosCobros::~TFrmPagosCobros() {
    // Leaves the global alone when a newer window has already taken it.
    if (FrmPagosCobros == this) FrmPagosCobros = nullptr;
}

void TFrmPagosCobros::FormCreate() {
    TFrmFunciones::cargartextos(this);
    Dataset* movements = ModHotel->PagosCobros;
    // Must be read before the first CalculaLimite, which overwrites the query of the shared
    // dataset.
    formerSql_ = movements->sql();
    formerParams_ = movements->params();
    DateDesde->setDate(QDate::currentDate());
    DateHasta->setDate(QDate::currentDate());
    fill(ComboEmpleado, "select id_camarero, nombre from camareros order by id_camarero");
    fill(ComboModoPago, "select id_modo_pago, modo_pago from modo_pago order by id_modo_pago");
    fill(ComboCaja, "select id_caja, nombre from cajas order by id_caja");
    // Run once by hand, before the connects, so that filling dates and combos does not query again
    // and again.
    CalculaLimite();
    auto* model = new DatasetModel(movements, DBGrid1);
    model->setColumns({"tipo", "fecha", "hora", "id_pagoscobros", "descripcion", "importe", "saldo",
                       "NomModoPago", "documento", "tipo_doc", "NomCamarero"},
                      {"Tipo", "Fecha", "Hora", "Id", "Descripción", "Importe", "Saldo", "Modo", "Documento",
                       "T", "Empleado"});
    DBGrid1->setModel(model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    TFrmFunciones::sortOnTitleClick(DBGrid1);
    for (QDateEdit* d : {DateDesde, DateHasta})
        connect(d, &QDateEdit::dateChanged, this, &TFrmPagosCobros::CalculaLimite);
    for (QComboBox* c : {ComboEmpleado, ComboModoPago, ComboCaja})
        connect(c, &QComboBox::currentIndexChanged, this, &TFrmPagosCobros::CalculaLimite);
    for (QLineEdit* e : {EditDescripcion, EditImporte, EditId})
        connect(e, &QLineEdit::textChanged, this, &TFrmPagosCobros::CalculaLimite);
    // Changing the choice toggles two buttons, one off and one on. Reacting only to the one
    // switched on gives one search instead of two.
    for (QRadioButton* r : {RadioTodos, RadioCobros, RadioPagos})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) CalculaLimite();
        });
    connect(CheckNoVentas, &QCheckBox::toggled, this, &TFrmPagosCobros::CalculaLimite);
    connect(ui->BtnExportarCsv, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(DBGrid1, "csv"); });
    connect(ui->BtnExportarExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(DBGrid1, "xls"); });
}

void TFrmPagosCobros::CalculaLimite() {
    QString where = " where p.fecha >= ? and p.fecha <= ?";
    QVariantList params{DateDesde->date(), DateHasta->date()};
    if (!EditId->text().trimmed().isEmpty()) {
        where += " and p.id_pagoscobros = ?";
        params << EditId->text().trimmed();
    }
    if (!EditImporte->text().trimmed().isEmpty()) {
        // "12,5" and "12.5" are both read; an amount that is no number finds nothing, not every row.
        const auto amount = typednumbers::parse(EditImporte->text());
        if (!amount) {
            where += " and 1 = 0";
        } else {
            where += " and round(p.importe, 2) = round(?, 2)";
            params << *amount;
        }
    }
    if (!EditDescripcion->text().isEmpty()) {
        where += " and p.descripcion like ?";
        params << TFrmFunciones::likeContaining(EditDescripcion->text());
    }
    const std::pair<QComboBox*, const char*> combos[] = {
        {ComboModoPago, "p.id_modo_pago"}, {ComboEmpleado, "p.id_camarero"}, {ComboCaja, "p.id_caja"}};
    for (const auto& [combo, column] : combos)
        if (combo->currentData().isValid()) {
            where += QString(" and %1 = ?").arg(column);
            params << combo->currentData();
        }
    if (RadioCobros->isChecked()) where += " and p.importe > 0";
    if (RadioPagos->isChecked()) where += " and p.importe < 0";
    if (CheckNoVentas->isChecked()) where += " and p.id_tiquet is null and p.id_factura is null";
    Dataset* movements = ModHotel->PagosCobros;
    TFrmFunciones::AbrirQuery(
        *movements,
        "select p.*, m.modo_pago as NomModoPago, c.nombre as NomCamarero from pagoscobros p "
        "left join modo_pago m on m.id_modo_pago = p.id_modo_pago left join camareros c on "
        "c.id_camarero = p.id_camarero" +
            where + " order by p.id_pagoscobros",
        params);
    movements->setTable("pagoscobros");
    total_ = TFrmFunciones::Redondea(
        2, db::scalar(ModHotel->zeltahotel(), "select coalesce(sum(p.importe), 0) from pagoscobros p" + where,
                      params)
               .toDouble());
    LabelTotal->setText(QLocale().toString(total_, 'f', 2));
    LabelRegistros->setText(QString::number(movements->recordCount()));
}

void TFrmPagosCobros::closeEvent(QCloseEvent* event) {
    // The shared movements go back to what they held before the search.
    Dataset* movements = ModHotel->PagosCobros;
    // Closed first, so query and parameters are exchanged together before the dataset is opened
    // again.
    movements->close();
    movements->setSql(formerSql_);
    movements->setParams(formerParams_);
    movements->openDeferred();
    QDialog::closeEvent(event);
}
