/*
 * Connects the sizes dialog to the shared Tallas dataset: the constructor copies the widget
 * pointers, then calls FormCreate, which leaves the wiring of grid, navigator and fields to
 * namedlists::setup.
 */
#include "catalogue/unittallas.h"

#include "catalogue/namedlists.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "widgets/touchbutton.h"

#include "ui_unittallas.h"

TFrmTallas* FrmTallas = nullptr;

TFrmTallas::TFrmTallas(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTallas>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBGrid1 = ui->DBGrid1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    BtnIdioma = ui->BtnIdioma;
    FrmTallas = this;
    FormCreate();
}

TFrmTallas::~TFrmTallas() {
    // A second window may have taken over the pointer, so a closing one clears it only if it is
    // its own.
    if (FrmTallas == this) FrmTallas = nullptr;
}

void TFrmTallas::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    namedlists::setup(ModHotel->Tallas, "id_talla", DBGrid1, JvDBNavigator1, DBEdit1, DBEdit2);
}
