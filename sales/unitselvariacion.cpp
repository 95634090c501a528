/*
 * Shows a modal picker with one button for each variation of an article and writes the one touched
 * into the sales screen's sale. choose builds the picker, load runs the query, and radioordenClick
 * sorts the rows and has buildPanels make the buttons again. A button knows its variation by its
 * row position in the dataset, so sorting and building must go together. When the article has no
 * variations, no window appears.
 */
#include "sales/unitselvariacion.h"

#include "core/dialogs.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "sales/unitventas.h"
#include "widgets/touchbutton.h"

#include "ui_unitselvariacion.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QLocale>
#include <QRadioButton>

Tfrmselvariacion* frmselvariacion = nullptr;

namespace {

// The order group's items, by index: the column each sorts on.
const char* const orderColumns[] = {"id", "talla", "color", "lote", "caducidad"};

} // namespace

Tfrmselvariacion::Tfrmselvariacion(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrmselvariacion>()) {
    ui->setupUi(this);
    // No close button: the sale needs a variation.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    radioorden = ui->radioorden;
    grid_ = new QGridLayout(ui->gridtallas);
    grid_->setSpacing(4);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    variaciones = new Dataset("variaciones", TModHotel::connectionName, this);
    variaciones->addCalculatedField("desc_variacion", &Tfrmselvariacion::variacionesCalcFields);
    // A new choice toggles two radio buttons, one off and one on. Acting on the one turned on
    // gives a single rebuild.
    for (QRadioButton* r : radioorden->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) radioordenClick();
        });
    TFrmFunciones::cargartextos(this);
    frmselvariacion = this;
}

Tfrmselvariacion::~Tfrmselvariacion() {
    if (frmselvariacion == this) frmselvariacion = nullptr;
}

// Each part is tested on its own column, so an absent one leaves no stray dash: a row with colour
// Red, no size, lot 7 and no expiry reads "-Red-7".
QString Tfrmselvariacion::variacionesCalcFields(const Dataset& d) {
    QString text;
    if (!d.isNull("id_color")) text += "-" + d.text("color");
    if (!d.isNull("id_talla")) text += "-" + d.text("talla");
    if (!d.isNull("lote")) text += "-" + d.text("lote");
    if (!d.isNull("caducidad")) text += "-" + TFrmFunciones::printedDate(d.value("caducidad").toDate());
    return text;
}

void Tfrmselvariacion::load(const QString& article) {
    variaciones->close();
    variaciones->setSql("select id, id_color, id_talla, color, talla, caducidad, lote, id_complementog from "
                        "variaciones where id_complementog = ? order by id");
    variaciones->setParams({article});
    variaciones->open();
    radioordenClick();
}

void Tfrmselvariacion::radioordenClick() {
    // A radio button may be toggled before load has opened the dataset; there is nothing to sort
    // then.
    if (!variaciones->isOpen()) return;
    const auto items = radioorden->findChildren<QRadioButton*>();
    int index = 0;
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) index = i;
    // With no button checked the index stays 0 and the rows sort by id. The clamp keeps the index
    // within the five columns.
    variaciones->sortBy(orderColumns[std::clamp(index, 0, 4)]);
    buildPanels();
}

void Tfrmselvariacion::buildPanels() {
    // The old buttons carry row numbers of the previous order, so they go before new ones are
    // made.
    qDeleteAll(panels_);
    panels_.clear();
    for (int row = 0; row < variaciones->recordCount(); ++row) {
        variaciones->moveTo(row);
        auto* panel = new TouchButton(ui->gridtallas);
        panel->setObjectName(QString("variacion%1").arg(row));
        panel->setText(variaciones->text("desc_variacion"));
        panel->setFixedSize(315, 48);
        // Three to a row: the fifth variation, row 4, lands in grid row 1, column 1.
        grid_->addWidget(panel, row / 3, row % 3);
        connect(panel, &TouchButton::clicked, this, [this, row] { gridtallasClick(row); });
        panels_ << panel;
    }
    if (!variaciones->isEmpty()) variaciones->first();
}

void Tfrmselvariacion::gridtallasClick(int row) {
    if (!variaciones->isOpen() || row < 0 || row >= variaciones->recordCount()) return;
    variaciones->moveTo(row);
    if (llamador == "ventas" && ventas) {
        ventas->sale.variacion = variaciones->integer("id");
        ventas->sale.descvariacion = variaciones->text("desc_variacion");
    }
    done(QDialog::Accepted);
}

void Tfrmselvariacion::reject() {
    // Escape does not leave the picker without a variation.
}

void Tfrmselvariacion::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void Tfrmselvariacion::FormClose() {
    variaciones->close();
}

// On a database error, or with no variations, this returns before the picker is shown, and the
// sale's variacion and descvariacion are left untouched.
void Tfrmselvariacion::choose(TFrmVentas& screen, const QString& article) {
    Tfrmselvariacion picker(&screen);
    picker.llamador = "ventas";
    picker.ventas = &screen;
    try {
        picker.load(article);
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    if (picker.variaciones->isEmpty()) return;
    dialogs::runModal(&picker);
}
