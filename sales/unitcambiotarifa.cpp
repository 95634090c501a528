#include "sales/unitcambiotarifa.h"

#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "sales/unitventas.h"

#include "ui_unitcambiotarifa.h"

#include <QSqlQuery>

TFrmCambioTarifa* FrmCambioTarifa = nullptr;

namespace {

constexpr int side = 73;
constexpr int step = 80;
constexpr int perRow = 7;
constexpr int rows = 3;
const int tops[rows] = {8, 86, 164};

} // namespace

TFrmCambioTarifa::TFrmCambioTarifa(TFrmVentas* ventas, QWidget* parent)
    : QDialog(parent ? parent : ventas), ui(std::make_unique<Ui::TFrmCambioTarifa>()), ventas_(ventas) {
    ui->setupUi(this);
    ScrollBox1 = ui->ScrollBox1;
    Panel1 = ui->Panel1;
    radiotipo = ui->radiotipo;
    radiotipo_0 = ui->radiotipo_0;
    radiotipo_1 = ui->radiotipo_1;
    BitBtn1 = ui->BitBtn1;
    FrmCambioTarifa = this;
    // The rate buttons keep the size they are given, not the application's least button size.
    Panel1->setStyleSheet("TBoton2 { min-width: 0px; min-height: 0px; padding: 0px; }");
    TFrmFunciones::cargartextos(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmCambioTarifa::BitBtn1Click);
}

TFrmCambioTarifa::~TFrmCambioTarifa() {
    if (FrmCambioTarifa == this) FrmCambioTarifa = nullptr;
}

void TFrmCambioTarifa::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

QList<TBoton2*> TFrmCambioTarifa::botones() const {
    return botones_;
}

void TFrmCambioTarifa::FormShow() {
    qDeleteAll(botones_);
    botones_.clear();
    // Numbered rates in their number's order, as the rate list shows them.
    QSqlQuery q = db::run(ModHotel->zeltahotel(),
                          "select id_tarifa, nombre from tarifa order by id_tarifa_n, id_tarifa");
    int i = 0;
    while (q.next()) {
        auto* b = new TBoton2(Panel1);
        b->Cadenas = QStringList{q.value(0).toString(), q.value(1).toString()};
        b->setText(b->Cadenas.at(1));
        // The rate names are the shop's own, not window texts.
        b->setProperty("noTranslate", true);
        // Seven to a row; from the 22nd on they go on along the third row.
        const int row = std::min(i / perRow, rows - 1);
        const int column = row < rows - 1 ? i % perRow : i - (rows - 1) * perRow;
        b->setGeometry(8 + step * column, tops[row], side, side);
        connect(b, &QPushButton::clicked, this, [this, b] { TBoton2Click(b); });
        b->show();
        botones_ << b;
        ++i;
    }
    // The panel grows to the right for the buttons past the seventh of the third row.
    const int columns = std::max(perRow, i - (rows - 1) * perRow);
    Panel1->resize(std::max(Panel1->width(), 8 + step * columns), Panel1->height());
}

void TFrmCambioTarifa::TBoton2Click(TBoton2* button) {
    if (!button || button->Cadenas.size() < 2) return;
    choose(button->Cadenas.at(0) + " - " + button->Cadenas.at(1), button->Cadenas.at(0));
}

void TFrmCambioTarifa::BitBtn1Click() {
    choose("Default", QString());
}

void TFrmCambioTarifa::choose(const QString& text, const QString& idTarifa) {
    // A refusal has been said to the employee already; the window closes either way.
    const bool changed = ventas_ && ventas_->cambiarTarifa(text, idTarifa, radiotipo_1->isChecked());
    done(changed ? QDialog::Accepted : QDialog::Rejected);
}
