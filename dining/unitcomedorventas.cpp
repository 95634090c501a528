/*
 * Shows one room as a map of table buttons with a receipt icon for each open sale, and lets the
 * sales screen seat its sale at a table or switch to another sale. DibujarSalon rebuilds the whole
 * map from the database on opening, on a room change, on refresh and on each timer tick. The
 * window reaches the sales screen through the callbacks in screen, which are tested before use
 * because they may be unset. A click on a table goes through seatSale, a click on a receipt
 * through ReciboClick; both load the resulting sale and close the window.
 */
#include "dining/unitcomedorventas.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "dining/diningroom.h"
#include "dining/tablebutton.h"
#include "widgets/touchbutton.h"

#include "ui_unitcomedorventas.h"

#include <QCloseEvent>
#include <QSqlQuery>
#include <cmath>

TFrmComedorVentas* FrmComedorVentas = nullptr;

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}
void writeSetting(const QString& name, const QString& value) {
    RegConfig::current().WriteString("CONFIGURACION", name, value);
}
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

} // namespace

TFrmComedorVentas::TFrmComedorVentas(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmComedorVentas>()) {
    ui->setupUi(this);
    LabelSalon = ui->LabelSalon;
    Image1 = ui->Image1;
    PanelInferior = ui->PanelInferior;
    checkauto = ui->checkauto;
    JvSpinEdit1 = ui->JvSpinEdit1;
    BtnAnterior = ui->BtnAnterior;
    BtnSiguiente = ui->BtnSiguiente;
    BtnRefrescar = ui->BtnRefrescar;
    BtnSalir = ui->BtnSalir;
    BtnSinMesa = ui->BtnSinMesa;
    // Created stopped; FormCreate starts it only if the setting asks for it.
    timerauto = new QTimer(this);
    ui->Image2->setPixmap(dining::freeTablePicture());
    ui->Image3->setPixmap(dining::occupiedTablePicture());
    ui->receipt->setPixmap(dining::receiptPicture(false));
    ui->recepit2->setPixmap(dining::receiptPicture(true));
    connect(BtnSiguiente, &QPushButton::clicked, this, &TFrmComedorVentas::BtnSiguienteClick);
    connect(BtnAnterior, &QPushButton::clicked, this, &TFrmComedorVentas::BtnAnteriorClick);
    connect(BtnRefrescar, &QPushButton::clicked, this, &TFrmComedorVentas::BtnRefrescarClick);
    connect(BtnSalir, &QPushButton::clicked, this, [this] { close(); });
    connect(BtnSinMesa, &QPushButton::clicked, this, &TFrmComedorVentas::BtnSinMesaClick);
    // clicked comes from the user only, so the setChecked in FormCreate does not write the setting
    // back.
    connect(checkauto, &QCheckBox::clicked, this, &TFrmComedorVentas::checkautoClick);
    connect(JvSpinEdit1, &QSpinBox::editingFinished, this, &TFrmComedorVentas::JvSpinEdit1Change);
    connect(timerauto, &QTimer::timeout, this, &TFrmComedorVentas::DibujarSalon);
    FrmComedorVentas = this;
    // Comes last because it draws and sets values through the widget pointers and the timer
    // assigned above.
    FormCreate();
}

TFrmComedorVentas::~TFrmComedorVentas() {
    // A window created later may have taken over the pointer; it is then left alone.
    if (FrmComedorVentas == this) FrmComedorVentas = nullptr;
}

void TFrmComedorVentas::FormCreate() {
    TFrmFunciones::cargartextos(this);
    try {
        dining::openRooms();
    } catch (const DbError&) {
        // No rooms readable: the map shows the tables of no room ("00" only).
    }
    DibujarSalon();
    JvSpinEdit1->setValue(setting("autorefrescasalonsegundos", "15").toInt());
    // setValue does not emit editingFinished, so the minimum and the timer interval are applied by
    // hand, before the timer may start.
    JvSpinEdit1Change();
    const bool automatic = setting("autorefrescasalon", "N") != "N";
    checkauto->setChecked(automatic);
    if (automatic) timerauto->start();
}

void TFrmComedorVentas::clear() {
    // drawn_ holds only widgets without a drawn parent: the buttons, and the icons and labels of
    // "00". Receipts on a real table are children of its button and go with it, so the other two
    // lists are just emptied of their pointers.
    for (QWidget* w : drawn_)
        delete w;
    drawn_.clear();
    tables_.clear();
    receipts_.clear();
}

dining::TBoton* TFrmComedorVentas::table(const QString& number) const {
    for (dining::TBoton* b : tables_)
        if (b->table() == number) return b;
    return nullptr;
}

void TFrmComedorVentas::DibujarSalon() {
    // Keeps a drawing from starting inside another one, which would delete the widgets being
    // built. The flag is released after the catch, so a database error does not block later
    // refreshes.
    if (busy_) return;
    busy_ = true;
    clear();
    Dataset* rooms = ModHotel->Salon;
    QByteArray picture;
    // With no room the id stays empty, and the query below then looks for "00" and tables with an
    // empty id_salon.
    roomId_.clear();
    if (rooms->isOpen() && !rooms->isEmpty()) {
        roomId_ = rooms->text("id_salon");
        LabelSalon->setText(rooms->text("nombre"));
        picture = rooms->value("imagen").toByteArray();
    } else {
        LabelSalon->clear();
    }
    Image1->setPixmap(dining::roomPicture(picture));
    try {
        struct Sale {
            qlonglong id;
            QString caption;
            bool preticket;
        };
        // The open sales are read in one query and grouped by table, instead of one query per
        // table. Within a table they keep the id_venta order.
        QHash<QString, QList<Sale>> sales;
        QSqlQuery open =
            db::run(shop(), "select id_venta, num_mesa, alias, imppretiquet from ventadirecta where " +
                                dining::occupyingSale() + " order by num_mesa, id_venta");
        while (open.next()) {
            const QString alias = open.value(2).toString();
            const QString id = open.value(0).toString();
            // Sale 57 with alias Patio is shown as "Patio-57", without an alias as "57".
            sales[open.value(1).toString()]
                << Sale{open.value(0).toLongLong(), alias.isEmpty() ? id : alias + "-" + id,
                        open.value(3).toString() == "S"};
        }
        QSqlQuery q = db::run(shop(),
                              "select num_mesa, disponible, descripcion, esbarra, izq, top, width, height "
                              "from mesa where id_salon = ? or num_mesa = '00' order by num_mesa",
                              {roomId_});
        int slot = 0;
        const QPixmap freePicture = dining::freeTablePicture();
        const QPixmap occupiedPicture = dining::occupiedTablePicture();
        while (q.next()) {
            const QString number = q.value(0).toString();
            // The rows come in num_mesa order, which settles who gets which default slot; the "00"
            // row passes through here as well.
            const QRect place = dining::tablePlace(q.value(4), q.value(5), q.value(6), q.value(7), slot);
            const QList<Sale> here = sales.value(number);
            const bool none = number == "00";
            // The pseudo-table "00" gets a hidden button of no size in the bottom panel, and its
            // receipts are laid out beside it. Clicks for it come from BtnSinMesa.
            QWidget* holder = none ? static_cast<QWidget*>(PanelInferior) : Image1;
            auto* button = new dining::TBoton(
                {number, q.value(1).toString(), q.value(2).toString(), q.value(3).toString()},
                !none && !here.isEmpty() ? occupiedPicture : freePicture, holder);
            button->occupied = !none && !here.isEmpty();
            button->setGeometry(none ? QRect(0, 0, 0, 0) : place);
            button->setVisible(!none);
            connect(button, &dining::TBoton::clicked, this, [this, number] { BotonClick(number); });
            drawn_ << button;
            tables_ << button;
            // Icons are 40 wide and 43 apart: the third one stands at x = 86 on a table and at 246
            // in the bottom panel.
            int left = none ? 160 : 0;
            for (const Sale& s : here) {
                auto* icon = new QToolButton(none ? PanelInferior : static_cast<QWidget*>(button));
                icon->setAutoRaise(true);
                // A small picture on the table, not one of the large touch buttons of the style.
                icon->setStyleSheet("QToolButton { border: none; background: transparent; padding: 0; "
                                    "min-width: 0; min-height: 0; }");
                icon->setIcon(dining::receiptPicture(s.preticket));
                icon->setIconSize(QSize(40, 40));
                icon->setGeometry(left, none ? 20 : 15, 40, 40);
                icon->setProperty("id_venta", s.id);
                auto* label = new QLabel(s.caption, none ? PanelInferior : static_cast<QWidget*>(button));
                label->setStyleSheet("color: white; background: transparent; font-size: 11px;");
                label->move(left, none ? 5 : 0);
                label->adjustSize();
                // Copied because the handler runs long after the local list of sales is gone.
                const qlonglong id = s.id;
                connect(icon, &QToolButton::clicked, this, [this, id] { ReciboClick(id); });
                // Only these hang on the lasting panel and need deleting by clear. Listing the
                // ones on a table too would delete them a second time after their button.
                if (none) drawn_ << icon << label;
                icon->show();
                label->show();
                receipts_ << Receipt{s.id, s.caption, number, s.preticket, icon, label};
                left += 43;
            }
        }
    } catch (const DbError&) {
        // A failed drawing ends quietly: the next refresh draws again.
    }
    busy_ = false;
}

void TFrmComedorVentas::moveRoom(int step) {
    if (dining::stepRoom(step)) DibujarSalon();
}

void TFrmComedorVentas::BtnSiguienteClick() {
    moveRoom(1);
}

void TFrmComedorVentas::BtnAnteriorClick() {
    moveRoom(-1);
}

void TFrmComedorVentas::BtnRefrescarClick() {
    DibujarSalon();
}

void TFrmComedorVentas::BtnSinMesaClick() {
    BotonClick("00");
}

void TFrmComedorVentas::BotonClick(const QString& number) {
    if (!screen.saleId) return;
    const qlonglong current = screen.saleId();
    if (current <= 0) return;
    try {
        // Used only to decide about asking for the diners; seatSale searches again under its lock.
        const qlonglong other = dining::otherSaleAt(shop(), number, current);
        const bool noLines =
            db::scalar(shop(), "select count(*) from ventadir_comg where id_venta = ?", {current}).toInt() ==
            0;
        // The diners are asked for only when the sale has no lines yet and would not join another
        // one.
        if (other == 0 && noLines && setting("comensales", "N") == "S" && screen.askDiners)
            screen.askDiners();
        const dining::SeatResult r = dining::seatSale(shop(), current, number);
        if (r.kind == dining::SeatResult::Failed) {
            // Nothing was changed: the sale stays on the screen as it was.
            dialogs::ShowMessage("error, no se han podido juntar todas las lineas del ticket\n" + r.error);
            DibujarSalon();
            return;
        }
        if (r.kind == dining::SeatResult::Merged && screen.checkWaiter) screen.checkWaiter();
        // After a merge this is the table's sale, since the screen's former one has been deleted.
        if (screen.load) screen.load(r.sale);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        DibujarSalon();
        return;
    }
    close();
}

void TFrmComedorVentas::ReciboClick(qlonglong sale) {
    const qlonglong current = screen.saleId ? screen.saleId() : 0;
    // The receipt of the sale already on the screen needs no loading.
    if (sale == current) {
        close();
        return;
    }
    try {
        // A sale closed meanwhile on another workstation is not opened, and the
        // screen's own sale is left as it is.
        if (!dining::saleSwitchable(shop(), sale)) {
            DibujarSalon();
            return;
        }
        if (current > 0) {
            const bool hasLines =
                db::scalar(shop(), "select count(*) from ventadir_comg where id_venta = ?", {current})
                    .toInt() > 0;
            // The sale being left is parked if it has lines and deleted if it has none, so no
            // empty sale remains. This comes before load, which puts the other sale on the screen.
            if (hasLines) {
                if (screen.park) screen.park();
            } else {
                // The conditions are tested again in the statement itself, so a sale that was
                // closed or got a line after the count is not deleted.
                db::run(
                    shop(),
                    "delete from ventadirecta where id_venta = ? and cerrada in ('M', 'N') and not exists "
                    "(select 1 from ventadir_comg where id_venta = ?)",
                    {current, current});
            }
        }
        if (screen.checkWaiter) screen.checkWaiter();
        if (screen.load) screen.load(sale);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        DibujarSalon();
        return;
    }
    close();
}

void TFrmComedorVentas::checkautoClick() {
    // Saved at once, unlike the seconds, which FormClose writes. On reading, any value other than
    // "N" counts as on.
    writeSetting("autorefrescasalon", checkauto->isChecked() ? "Y" : "N");
    if (checkauto->isChecked())
        timerauto->start();
    else
        timerauto->stop();
}

void TFrmComedorVentas::JvSpinEdit1Change() {
    // Refreshes come at least 10 seconds apart: an entry of 5 becomes 10, an interval of 10000 ms.
    if (JvSpinEdit1->value() < 10) JvSpinEdit1->setValue(10);
    timerauto->setInterval(JvSpinEdit1->value() * 1000);
}

void TFrmComedorVentas::FormClose() {
    // Runs once per window: QDialog::closeEvent itself calls reject() on a visible dialog, so both
    // handlers below can lead here for one closing.
    if (closed_) return;
    closed_ = true;
    // Stopped before clear, so that no tick draws the map again on a closed window.
    timerauto->stop();
    writeSetting("autorefrescasalonsegundos", QString::number(JvSpinEdit1->value()));
    clear();
}

void TFrmComedorVentas::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// Esc arrives here directly, so the seconds are saved on this way out too.
void TFrmComedorVentas::reject() {
    FormClose();
    QDialog::reject();
}
