#include "web/unitopencart_log.h"

#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitopencart_log.h"

Topencart_log* opencart_log = nullptr;

Topencart_log::Topencart_log(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Topencart_log>()) {
    ui->setupUi(this);
    AdvGlowButton1 = ui->AdvGlowButton1;
    CheckBox1 = ui->CheckBox1;
    AdvOfficePager1 = ui->AdvOfficePager1;
    JvDBGrid1 = ui->JvDBGrid1;
    DBMemo1 = ui->DBMemo1;
    JvDBGrid2 = ui->JvDBGrid2;
    BtnIdioma = ui->BtnIdioma;
    DBMemo1->setReadOnly(true);
    AdvOfficePager1->setCurrentIndex(0);

    log = new Dataset("log", TModHotel::connectionName, this);
    log->setSql("select * from opencart_log order by fecha desc limit 100");
    pendientes = new Dataset("pendientes", TModHotel::connectionName, this);
    // An article waits while its change is later than its last synchronisation: changed at 10:05
    // and synchronised at 10:00 it is listed, with equal times it is not.
    pendientes->setSql(
        "select id_empresa, id_centro, id_complementog, complementog, date_mod, date_sinc from complementog "
        "where "
        "cafeteria = 'S' and sincopencart = 'Y' and date_mod > date_sinc order by id_complementog");

    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &Topencart_log::Timer1Timer);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &Topencart_log::AdvGlowButton1Click);
    connect(log, &Dataset::currentChanged, this, &Topencart_log::showAnswer);
    connect(log, &Dataset::rowsReset, this, &Topencart_log::showAnswer);
    opencart_log = this;
    FormShow();
}

Topencart_log::~Topencart_log() {
    if (opencart_log == this) opencart_log = nullptr;
}

void Topencart_log::FormShow() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    log->open();
    pendientes->open();
    setupGrid(JvDBGrid1, log, {"id", "fecha", "item", "resultado"}, {"Id", "Fecha", "Item", "Resultado"});
    setupGrid(JvDBGrid2, pendientes, {"id_complementog", "complementog", "date_mod", "date_sinc"},
              {"Id", "Producto", "Ultima Modificación", "Ultima Sincronización"});
    JvDBGrid1->setColumnWidth(0, 60);
    JvDBGrid1->setColumnWidth(1, 170);
    JvDBGrid1->setColumnWidth(2, 300);
    JvDBGrid2->setColumnWidth(0, 80);
    JvDBGrid2->setColumnWidth(1, 360);
    JvDBGrid2->setColumnWidth(2, 200);
    showAnswer();
    Timer1->start();
}

void Topencart_log::AdvGlowButton1Click() {
    log->refresh();
    pendientes->refresh();
    // Both datasets go back to their first row after a refresh, so a selection does not outlast
    // the next tick while the box is ticked.
    log->first();
    pendientes->first();
    showAnswer();
}

void Topencart_log::Timer1Timer() {
    // The timer runs whether or not the box is ticked; ticking it takes effect at the next tick,
    // about 5 seconds later at most.
    if (CheckBox1->isChecked()) AdvGlowButton1Click();
}

// What a shop answered is its own text: shown as it came, never read as markup.
void Topencart_log::showAnswer() {
    DBMemo1->setPlainText(log->isEmpty() ? QString() : log->text("resultado"));
}
