/*
 * Edits the kitchen notes held in the shared dataset ModHotel->notacocina. The constructor builds
 * the window and ends in FormCreate, which ties grid, navigator and fields to that dataset, so
 * they work on the same row. Leaving by the frame, by Escape or by the exit tab leads through
 * FormCloseQuery, where an unsaved edit is dropped or the window stays.
 */
#include "dining/unitnotascocina.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitnotascocina.h"

#include <QCloseEvent>

TFrmNotasCocina* FrmNotasCocina = nullptr;

TFrmNotasCocina::TFrmNotasCocina(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmNotasCocina>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBNavigator1 = ui->DBNavigator1;
    idioma = ui->idioma;
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (PageControl1->widget(page) == ui->TabSalir) {
            // Leaves the exit tab before closing, so a refused close does not strand the user on
            // it.
            PageControl1->setCurrentIndex(1);
            close();
        }
    });
    FrmNotasCocina = this;
    FormCreate();
}

TFrmNotasCocina::~TFrmNotasCocina() {
    if (FrmNotasCocina == this) FrmNotasCocina = nullptr;
}

void TFrmNotasCocina::FormCreate() {
    idioma->setVisible(RegConfig::current().ReadString("CONFIGURACION", "traducir", "N") != "N");
    TFrmFunciones::cargartextos(this);
    Dataset* notes = ModHotel->notacocina;
    setupMasterWindow(PageControl1, DBGrid1, DBNavigator1, notes, {"id_nota", "nota"}, {"Id Nota", "Nota"});
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmNotasCocina::DBGrid1DblClick);
    // The key comes from the data module when the note is saved.
    new FieldLink(notes, "id_nota", DBEdit1);
    new FieldLink(notes, "nota", DBEdit2);
}

void TFrmNotasCocina::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

bool TFrmNotasCocina::FormCloseQuery() {
    Dataset* notes = ModHotel->notacocina;
    const bool pending = notes->state() == Dataset::State::Edit || notes->state() == Dataset::State::Insert;
    if (!pending) return true;
    if (!dialogs::askYesNo(TextoMensaje("pregpost"))) return false;
    // Yes discards the pending edit; it does not save it.
    notes->cancel();
    return true;
}

void TFrmNotasCocina::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject() on a visible dialog, so FormCloseQuery runs again; the
    // cancel() above leaves it nothing to ask.
    QDialog::closeEvent(event);
}

void TFrmNotasCocina::reject() {
    if (FormCloseQuery()) QDialog::reject();
}
