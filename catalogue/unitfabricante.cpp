/*
 * Connects the manufacturers dataset to a list window with two edit fields, a grid, a navigator
 * and a picture. The dataset is shared through ModHotel, so the window holds no copy of the row
 * and makers() is asked each time. Dataset signals lead to showPicture, while a click on the
 * picture leads through the event filter to DBImage1Click and loadPicture, which change only the
 * row being edited.
 */
#include "catalogue/unitfabricante.h"

#include "catalogue/namedlists.h"
#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"
#include "widgets/unitimagenes.h"

#include "ui_unitfabricante.h"

#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>

Tfrmfabricante* frmfabricante = nullptr;

namespace {
Dataset* makers() {
    return ModHotel->fabricante;
}
} // namespace

Tfrmfabricante::Tfrmfabricante(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrmfabricante>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBImage1 = ui->DBImage1;
    DBGrid1 = ui->DBGrid1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    BtnExcel = ui->BtnExcel;
    BtnCsv = ui->BtnCsv;
    BtnIdioma = ui->BtnIdioma;
    frmfabricante = this;
    FormCreate();
}

Tfrmfabricante::~Tfrmfabricante() {
    // A newer window may already have taken over the global pointer, so it is cleared only while
    // it still points here.
    if (frmfabricante == this) frmfabricante = nullptr;
}

void Tfrmfabricante::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    Dataset* d = makers();
    namedlists::setup(d, "id", DBGrid1, JvDBNavigator1, DBEdit1, DBEdit2);
    DBImage1->installEventFilter(this);
    // Three signals are needed because the picture can change by moving to another row, by
    // reloading the rows or by a change within the current row.
    connect(d, &Dataset::currentChanged, this, &Tfrmfabricante::showPicture);
    connect(d, &Dataset::rowsReset, this, &Tfrmfabricante::showPicture);
    connect(d, &Dataset::rowChanged, this, &Tfrmfabricante::showPicture);
    connect(BtnExcel, &QPushButton::clicked, this, [this] { TFrmFunciones::exportagrid(DBGrid1, "xls"); });
    connect(BtnCsv, &QPushButton::clicked, this, [this] { TFrmFunciones::exportagrid(DBGrid1, "csv"); });
    // The signals report later changes only, so the row that is current at opening is drawn here.
    showPicture();
}

bool Tfrmfabricante::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on to the base class, so the label's normal handling goes on.
    if (watched == DBImage1 && event->type() == QEvent::MouseButtonRelease) DBImage1Click();
    return QDialog::eventFilter(watched, event);
}

void Tfrmfabricante::DBImage1Click() {
    Dataset* d = makers();
    if (!d->isOpen() || d->state() == Dataset::State::Browse) return;
    const QString file = namedlists::choosePicture(this);
    if (!file.isEmpty()) loadPicture(file);
}

// Puts the bytes into the row without posting, so they share the fate of the row's other edits.
// The state is tested again here because the method is public and can be called without
// DBImage1Click.
bool Tfrmfabricante::loadPicture(const QString& file) {
    Dataset* d = makers();
    if (!d->isOpen() || d->state() == Dataset::State::Browse || d->state() == Dataset::State::Inactive)
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    // Only a real picture is stored, as it was read.
    if (QImage::fromData(bytes).isNull()) return false;
    d->setValue("imagen", bytes);
    showPicture();
    return true;
}

// With a closed dataset or no current row, an empty byte array is passed, so no value is read from
// a row that does not exist.
void Tfrmfabricante::showPicture() {
    Dataset* d = makers();
    namedlists::showPicture(DBImage1,
                            d->isOpen() && d->recNo() >= 0 ? d->value("imagen").toByteArray() : QByteArray());
}
