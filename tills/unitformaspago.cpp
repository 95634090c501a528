/*
 * Opens a dialog on the payment methods held in ModHotel->Modo_Pago, a list page and a detail page
 * of one tab widget. The constructor copies the form's widgets into members and calls FormCreate,
 * which ties grid, navigator and fields to that one dataset, so they all follow its current row.
 * Double-clicking the list turns to the detail page.
 */
#include "tills/unitformaspago.h"

#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "widgets/masterwindow.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include "ui_unitformaspago.h"

TFrmFormasPago* FrmFormasPago = nullptr;

TFrmFormasPago::TFrmFormasPago(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmFormasPago>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBCheckBox1 = ui->DBCheckBox1;
    DBCheckBox2 = ui->DBCheckBox2;
    JvDBNavigator1 = ui->JvDBNavigator1;
    BtnIdioma = ui->BtnIdioma;
    Button1 = ui->Button1;
    Button1->hide();
    // Set before FormCreate, so code called from there already finds the window through the
    // global.
    FrmFormasPago = this;
    FormCreate();
}

TFrmFormasPago::~TFrmFormasPago() {
    // A second window may have taken over the global meanwhile; the older one must not clear it
    // then.
    if (FrmFormasPago == this) FrmFormasPago = nullptr;
}

void TFrmFormasPago::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    Dataset* methods = ModHotel->Modo_Pago;
    setupMasterWindow(PageControl1, DBGrid1, JvDBNavigator1, methods,
                      {"id_modo_pago", "modo_pago", "activo", "defecto"},
                      {"Id", "Nombre", "Activa", "Predeterminada"});
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmFormasPago::DBGrid1DblClick);
    new FieldLink(methods, "id_modo_pago", DBEdit1);
    new FieldLink(methods, "modo_pago", DBEdit2);
    new FieldLink(methods, "activo", DBCheckBox1, "Y", "N");
    new FieldLink(methods, "defecto", DBCheckBox2, "Y", "N");
}

void TFrmFormasPago::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}
