/*
 * Shows the customer the running sale in a window of its own: the lines, the total, the current
 * article's picture and the company's name and logo. The grid reads the sales screen's own dataset
 * QLineas, whose signals drive the picture, while a one-second timer copies the total from Edit2.
 * abrir() creates the window or shows the one in frm2display. It goes either by its own close
 * event, deleted later, or by cerrar(), deleted at once; both store its place for the next
 * opening.
 */
#include "sales/unit2display.h"

#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "sales/linecells.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"

#include "ui_unit2display.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPixmap>
#include <QTimer>

Tfrm2display* frm2display = nullptr;

namespace {

int setting(const QString& name, int def) {
    return RegConfig::current().ReadInteger("CONFIGURACION", name, def);
}

QPixmap picture(const QByteArray& bytes) {
    QPixmap p;
    if (!bytes.isEmpty()) p.loadFromData(bytes);
    return p;
}

} // namespace

Tfrm2display::Tfrm2display(TFrmVentas* ventas)
    : QWidget(ventas, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::Tfrm2display>()), ventas_(ventas) {
    frm2display = this;
    ui->setupUi(this);
    setObjectName("frm2display");
    DBText1 = ui->DBText1;
    Image1 = ui->Image1;
    Image2 = ui->Image2;
    DBGrid1 = ui->DBGrid1;
    LabelTotal = ui->LabelTotal;
    LabelMoneda = ui->LabelMoneda;
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tfrm2display::Timer1Timer);

    // The sales screen's own lines, as the customer reads them.
    auto* model = new DatasetModel(ventas->QLineas, this);
    model->setColumns({"complementog", "PVPTiquet", "cantidad", "TotLinea"},
                      {"Producto", "Precio", "Cant", "Total"});
    DBGrid1->setModel(model);
    const int decimals[] = {-1, 2, 3, 2};
    // setItemDelegateForColumn() takes no ownership, so the grid is made the delegate's parent and
    // frees it.
    for (int column = 0; column < 4; ++column)
        DBGrid1->setItemDelegateForColumn(column, new LineCell(decimals[column], {}, false, DBGrid1));
    // Fixed widths, so that a line added does not lay out every line's text again.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Polishing applies a style sheet's font first; without it the widths below could be measured
    // with another font.
    DBGrid1->ensurePolished();
    const QFontMetrics metrics(DBGrid1->font());
    for (auto [column, sample] : {std::pair{1, "9999.99"}, std::pair{2, "99.000"}, std::pair{3, "99999.99"}})
        DBGrid1->setColumnWidth(column, metrics.horizontalAdvance(sample) + 16);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(44);
    connect(ventas->QLineas, &Dataset::currentChanged, this, &Tfrm2display::dsventadircomgDataChange);
    connect(ventas->QLineas, &Dataset::rowsReset, this, &Tfrm2display::dsventadircomgDataChange);
    connect(ventas->QLineas, &Dataset::rowChanged, this, &Tfrm2display::dsventadircomgDataChange);
    // Comes last, because it fills the widgets and starts the timer set up above.
    FormCreate();
}

Tfrm2display::~Tfrm2display() {
    if (frm2display == this) frm2display = nullptr;
}

void Tfrm2display::FormCreate() {
    TFrmFunciones::cargartextos(this);
    setGeometry(setting("2displayleft", 0), setting("2displaytop", 0), setting("2displaywidth", 800),
                setting("2displayheight", 600));
    LabelMoneda->setText(workstation::currency() + " ");
    if (ModZelta) {
        Dataset& empresa = *ModZelta->empresa;
        if (!empresa.isOpen()) empresa.open();
        if (!empresa.isEmpty()) {
            DBText1->setText(empresa.text("razon_social"));
            Image2->setPixmap(picture(empresa.value("logo").toByteArray()));
        }
    }
    // Called once directly, so the total shows at once and not after the first second.
    Timer1Timer();
    dsventadircomgDataChange();
    Timer1->start();
}

void Tfrm2display::Timer1Timer() {
    LabelTotal->setText("Total: " + ventas_->Edit2->text() + " ");
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Three signals lead here, so it gives up early: without a line, while the dataset is not in its
// Browse state, and when the article is the one already shown, which saves a query.
void Tfrm2display::dsventadircomgDataChange() {
    Dataset* lines = ventas_->QLineas;
    if (!lines->isOpen() || lines->isEmpty()) return;
    if (lines->state() != Dataset::State::Browse) return;
    const QString article = lines->text("id_complementog");
    if (article == article_) return;
    article_ = article;
    const QByteArray bytes =
        db::scalar(ModHotel->zeltahotel(),
                   "select imagen from complementogimg where id_complementog = ? limit 1", {article})
            .toByteArray();
    // Empty bytes give a null pixmap, which clears the previous article's image.
    Image1->setPixmap(picture(bytes));
    if (lines->recNo() >= 0) DBGrid1->selectRow(lines->recNo());
}

bool Tfrm2display::FormCloseQuery() {
    // Only the first call writes, so a cerrar() that follows a close event does not store the
    // place again.
    if (stored_) return true;
    stored_ = true;
    RegConfig& config = RegConfig::current();
    // geometry() leaves out the window frame just as setGeometry() does, so the stored numbers
    // bring back the same place and size.
    const QRect place = geometry();
    config.WriteInteger("CONFIGURACION", "2displaywidth", place.width());
    config.WriteInteger("CONFIGURACION", "2displayheight", place.height());
    config.WriteInteger("CONFIGURACION", "2displaytop", place.y());
    config.WriteInteger("CONFIGURACION", "2displayleft", place.x());
    return true;
}

void Tfrm2display::FormClose() {
    // Deletion waits for the event loop, and the timer must not tick in between.
    Timer1->stop();
    deleteLater();
}

void Tfrm2display::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    FormClose();
    QWidget::closeEvent(event);
}

Tfrm2display* Tfrm2display::abrir(TFrmVentas* ventas) {
    // The constructor sets frm2display itself, and the sales screen owns the window as its parent.
    if (!frm2display) new Tfrm2display(ventas);
    frm2display->show();
    return frm2display;
}

void Tfrm2display::cerrar() {
    if (!frm2display) return;
    Tfrm2display* window = frm2display;
    // Deleting a widget sends no close event, so the place is stored by this call.
    window->FormCloseQuery();
    window->Timer1->stop();
    frm2display = nullptr;
    delete window;
}
