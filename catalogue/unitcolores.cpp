/*
 * Shows the shared Colores dataset in a window by handing it and the form's widgets to
 * namedlists::setup, and keeps the open window in the global FrmColores until it is destroyed.
 */
#include "catalogue/unitcolores.h"

#include "catalogue/namedlists.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "widgets/touchbutton.h"

#include "ui_unitcolores.h"

TFrmColores* FrmColores = nullptr;

TFrmColores::TFrmColores(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmColores>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBGrid1 = ui->DBGrid1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    BtnIdioma = ui->BtnIdioma;
    FrmColores = this;
    FormCreate();
}

TFrmColores::~TFrmColores() {
    // A newer window may have taken the global over; its pointer must survive this one's end.
    if (FrmColores == this) FrmColores = nullptr;
}

void TFrmColores::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    namedlists::setup(ModHotel->Colores, "id_color", DBGrid1, JvDBNavigator1, DBEdit1, DBEdit2);
}
