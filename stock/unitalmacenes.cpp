/*
 * Lets the user edit the warehouses in the shared dataset ModHotel->Almacen and tie this
 * workstation to one of them. FormCreate attaches the stock rules and binds the grid, the
 * navigator and the edits to that dataset. After the navigator's Post, a warehouse without stock
 * rows is given one at quantity zero for each article and variation known elsewhere. The tie is
 * the setting NombreAlmacen, which is also shown in Label17 and passed to the main window.
 */
#include "stock/unitalmacenes.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/sqltransaction.h"
#include "stock/stockrules.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitalmacenes.h"

#include <QCloseEvent>

// The window now open, or null. It is set by the constructor and cleared by the destructor.
TFrmAlmacenes* FrmAlmacenes = nullptr;

TFrmAlmacenes::TFrmAlmacenes(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmAlmacenes>()) {
    ui->setupUi(this);
    // Closing destroys the object, so it must be created with new and not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // These members are shortcuts to widgets that setupUi created as children of the window; they
    // are not deleted through them.
    AdvOfficePager1 = ui->AdvOfficePager1;
    JvDBGrid1 = ui->JvDBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    JvDBNavigator1 = ui->JvDBNavigator1;
    Label17 = ui->Label17;
    AdvGlowButton2 = ui->AdvGlowButton2;
    BtnIdioma = ui->BtnIdioma;
    panelloading = ui->panelloading;
    panelloading->hide();
    Label17->hide();
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TFrmAlmacenes::AdvGlowButton2Click);
    connect(JvDBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { JvDBNavigator1Click(b); });
    FrmAlmacenes = this;
    FormCreate();
}

TFrmAlmacenes::~TFrmAlmacenes() {
    // The test matters when a second window was opened before this one went: its pointer must
    // survive.
    if (FrmAlmacenes == this) FrmAlmacenes = nullptr;
}

void TFrmAlmacenes::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    // Comes before the dataset is bound, so edits made in this window are already under the rules;
    // repeated calls change nothing.
    stockrules::attach();
    Dataset* almacen = ModHotel->Almacen;
    setupMasterWindow(AdvOfficePager1, JvDBGrid1, JvDBNavigator1, almacen,
                      {"id_almacen", "nom_almacen", "observaciones"},
                      {"Id Almacen", "Nombre", "Observaciones"});
    connect(JvDBGrid1, &QTableView::doubleClicked, this, &TFrmAlmacenes::JvDBGrid1DblClick);
    new FieldLink(almacen, "id_almacen", DBEdit1);
    new FieldLink(almacen, "nom_almacen", DBEdit2);
    new FieldLink(almacen, "observaciones", DBEdit3);
    Label17->setText(RegConfig::current().ReadString("CONFIGURACION", "NombreAlmacen", ""));
}

void TFrmAlmacenes::JvDBGrid1DblClick() {
    AdvOfficePager1->setCurrentIndex(1);
}

void TFrmAlmacenes::JvDBNavigator1Click(int button) {
    if (button != DbNavigator::Post) return;
    Dataset* almacen = ModHotel->Almacen;
    if (almacen->isEmpty()) return;
    const QString id = almacen->text("id_almacen");
    const QVariant any = db::scalar(ModHotel->zeltahotel(),
                                    "select 1 from almacen_complementg where id_almacen = ? limit 1", {id});
    // Post also follows the edit of an old warehouse, so rows are created only when there are none
    // at all. A warehouse with even one stock row is left as it is.
    if (any.isNull()) CreoProductosAlmacen(id);
}

void TFrmAlmacenes::CreoProductosAlmacen(const QString& idAlmacen) {
    panelloading->setGeometry(rect());
    panelloading->raise();
    panelloading->show();
    // Draws the panel at once; the insert below keeps the event loop from running, so an ordinary
    // update would show it too late.
    repaint();
    // Hides the panel in its destructor, so it also goes away when the insert throws.
    struct HideAfter {
        QWidget* panel;
        ~HideAfter() { panel->hide(); }
    } hideAfter{panelloading};

    QSqlDatabase shop = ModHotel->zeltahotel();
    db::writeTransaction(shop, [&] {
        // Example: an article held in warehouses 1 and 2 gets one row in new warehouse 3, with the
        // costs of 1 and quantity 0. The second select tests variation 0 only, so an article held
        // just under variation 3 gets that row and one for variation 0. Each half binds idAlmacen
        // three times: for the new row, for its name and to leave this warehouse out of the
        // comparison. Setting cantidad to itself makes a duplicate key change nothing.
        SqlTransaction tx(shop);
        // One row per article and variation stocked in any other warehouse (its minimum
        // stock and costs taken from the first of them), and one per article of the
        // catalogue stocked nowhere, so no article is missing whichever warehouse the
        // server would have listed first. A row written meanwhile by a sale stays as it is.
        db::run(
            shop,
            "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
            "id_complementog, "
            "cantidad, precio_ponderado, precio_ultima, desc_variacion, variacion, stock_minimo, "
            "complementog, "
            "nom_almacen) "
            "select ?, ?, ?, x.id_tipo_comg, x.id_complementog, 0, x.precio_ponderado, x.precio_ultima, "
            "x.desc_variacion, x.variacion, x.stock_minimo, x.complementog, "
            "(select nom_almacen from almacen where id_almacen = ?) from ("
            " select s.id_tipo_comg, s.id_complementog, s.precio_ponderado, s.precio_ultima, "
            "s.desc_variacion, "
            " s.variacion, s.stock_minimo, s.complementog, row_number() over (partition by "
            "s.id_complementog, "
            " s.variacion order by s.id_almacen) as n from almacen_complementg s where s.id_almacen <> ?"
            ") x where x.n = 1 "
            "union all "
            "select ?, ?, ?, c.id_tipo_comg, c.id_complementog, 0, null, null, null, 0, 0, c.complementog, "
            "(select nom_almacen from almacen where id_almacen = ?) from complementog c "
            "where not exists (select 1 from almacen_complementg s where s.id_complementog = "
            "c.id_complementog "
            "and s.variacion = 0 and s.id_almacen <> ?) "
            "on duplicate key update cantidad = almacen_complementg.cantidad",
            {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), idAlmacen, idAlmacen, idAlmacen,
             Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), idAlmacen, idAlmacen, idAlmacen});
        tx.commit();
        repaint();
    });
}

void TFrmAlmacenes::AdvGlowButton2Click() {
    RegConfig& config = RegConfig::current();
    config.WriteString("CONFIGURACION", "NombreAlmacen", DBEdit2->text());
    // Read back from the settings, so the label and the main window show what was really stored.
    // The tie is kept by name, as it stood in the edit at the click, not by id.
    const QString linked = config.ReadString("CONFIGURACION", "NombreAlmacen", "");
    Label17->setText(linked);
    if (FrmPadre) FrmPadre->showLinkedWarehouse(linked);
}

void TFrmAlmacenes::closeEvent(QCloseEvent* event) {
    const Dataset::State s = ModHotel->Almacen->state();
    // Asks only while a record is being edited or inserted. On a no the event is ignored and the
    // window stays open with the record still in hand.
    if ((s == Dataset::State::Edit || s == Dataset::State::Insert) &&
        !dialogs::askYesNo(TextoMensaje("pregpost"))) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmAlmacenes::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The panel's geometry is set by hand, so it has to follow the window to keep covering it when
    // the size changes during the fill.
    panelloading->setGeometry(rect());
}
