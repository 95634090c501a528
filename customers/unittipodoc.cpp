/*
 * Binds the grid and the navigator to one dataset of the data module, so both follow the same
 * current row and a cell edited in the grid is saved or cancelled with the navigator's buttons.
 * Construction builds the widgets, publishes the window in the global pointer and then runs the
 * set-up.
 */
#include "customers/unittipodoc.h"

#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitimagenes.h"

#include "ui_unittipodoc.h"

#include <QHeaderView>

TFrmTipoDoc* FrmTipoDoc = nullptr;

TFrmTipoDoc::TFrmTipoDoc(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTipoDoc>()) {
    ui->setupUi(this);
    DBGrid1 = ui->DBGrid1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    BtnIdioma = ui->BtnIdioma;
    FrmTipoDoc = this;
    // Needs the widget pointers set above, as it uses them directly.
    FormCreate();
}

TFrmTipoDoc::~TFrmTipoDoc() {
    // A later window may have taken the pointer over; it is cleared only while it still names this
    // one.
    if (FrmTipoDoc == this) FrmTipoDoc = nullptr;
}

void TFrmTipoDoc::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    Dataset* types = ModHotel->tipo_doc;
    // The dataset belongs to the data module and may already be open; opening it again would
    // reload it and lose its current row.
    if (!types->isOpen()) types->open();
    auto* model = new DatasetModel(types, DBGrid1);
    model->setColumns({"id_tipo_doc", "tipo_doc"}, {"Id", "Tipo Documento"});
    model->setEditable(true);
    DBGrid1->setModel(model);
    DBGrid1->setItemDelegate(new ColumnWidthDelegate(DBGrid1));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    followGrid(DBGrid1, types);
    JvDBNavigator1->setDataset(types);
    JvDBNavigator1->setVisibleButtons({DbNavigator::Prior, DbNavigator::Next, DbNavigator::Insert,
                                       DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                                       DbNavigator::Cancel, DbNavigator::Refresh});
    JvDBNavigator1->setConfirmDelete(false);
    TFrmImagenes::PonEstilo2(JvDBNavigator1);
}
