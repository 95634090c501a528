/*
 * Shows the table bookings of one day on a planner, searches the bookings and edits one at a time.
 * The planner and the search grid read the database with queries of their own, while the data tab
 * works on the shared dataset ModHotel->ReservaHora, whose query is keyed by one booking id. The
 * planner, its menu and the grid hand over that id, which reloads the dataset; showRow() then
 * copies the row to the controls and write() copies the user's changes back. Saving goes through
 * GuardarReserva(), which offers other tables when the chosen one is taken. A change made here
 * redraws the planner.
 */
#include "dining/unitplanninghora.h"

#include "core/dialogs.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "dining/dayplanner.h"
#include "dining/reservations.h"
#include "printing/unitfunciones_print.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"
#include "widgets/unitimagenes.h"

#include "ui_unitplanninghora.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QIntValidator>
#include <QMenu>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QToolButton>

// Set by the constructor; the destructor clears it only while it still points to the window being
// destroyed.
TFrmPlanningHora* FrmPlanningHora = nullptr;
// Callbacks shared by all instances. They may be unset, so the code tests each before it calls it
// or shows its button.
TFrmPlanningHora::Windows TFrmPlanningHora::windows;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

const QString todos = QStringLiteral("Todos");

// Planner colours: waiting for the guests, and once they have arrived.
const QColor waitingFrom(253, 244, 77), waitingTo(249, 221, 30);
const QColor arrivedFrom(217, 234, 252), arrivedTo(124, 164, 228);

// Refills a combo with hours: the text is "HH:mm", the item data is the QTime that the rest of the
// code reads. Signals are blocked, so a refill starts no search, and the caller has to set the
// selection it wants afterwards.
void fillTimes(QComboBox* box, const QString& sql, const QStringList& before = {},
               const QStringList& after = {}) {
    QSignalBlocker quiet(box);
    box->clear();
    for (const QString& t : before)
        box->addItem(TFrmFunciones::textInLanguage(t), t == todos ? QVariant() : QVariant(QTime()));
    QSqlQuery q = db::run(shop(), sql);
    while (q.next())
        box->addItem(q.value(0).toTime().toString("HH:mm"), q.value(0).toTime());
    for (const QString& t : after)
        box->addItem(TFrmFunciones::textInLanguage(t), QVariant());
}

// Selects the entry whose data is that time, by data and not by text. A time the combo lacks gives
// index -1, a blank combo.
void selectTime(QComboBox* box, const QTime& t) {
    QSignalBlocker quiet(box);
    int index = -1;
    // The validity test matters: two invalid QTime compare equal, so without it an unset hour
    // would select an entry that carries no time.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toTime() == t && t.isValid()) index = i;
    box->setCurrentIndex(index);
}

} // namespace

TFrmPlanningHora::TFrmPlanningHora(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmPlanningHora>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    TabPlaning = ui->TabPlaning;
    TabBuscador = ui->TabBuscador;
    TabDatos = ui->TabDatos;
    DateTimePicker1 = ui->DateTimePicker1;
    panelhorarios = ui->panelhorarios;
    combodesde = ui->combodesde;
    combohasta = ui->combohasta;
    editid = ui->editid;
    editcliente = ui->editcliente;
    fechadesde = ui->fechadesde;
    fechahasta = ui->fechahasta;
    combohoraini = ui->combohoraini;
    combohorafin = ui->combohorafin;
    DBGrid1 = ui->DBGrid1;
    Labelresultado = ui->Labelresultado;
    labelobservaciones = ui->labelobservaciones;
    DBEdit1 = ui->DBEdit1;
    DBDateEdit1 = ui->DBDateEdit1;
    DBLookupComboBox1 = ui->DBLookupComboBox1;
    DBLookupComboBox2 = ui->DBLookupComboBox2;
    DBLookupComboBox3 = ui->DBLookupComboBox3;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    DBEdit4 = ui->DBEdit4;
    DBMemo1 = ui->DBMemo1;
    DBNavigator1 = ui->DBNavigator1;
    paneldisponibilidad = ui->paneldisponibilidad;
    listalibres = ui->listalibres;
    cmbficha = ui->cmbficha;
    DBEdit2->setValidator(new QIntValidator(0, 9999, DBEdit2));
    Planner1 = new dining::DayPlanner(ui->plannerholder);
    ui->plannerholder->layout()->addWidget(Planner1);
    QBuscador = new Dataset("QBuscador", TModHotel::connectionName, this);
    setAttribute(Qt::WA_DeleteOnClose);

    // The signals are connected before FormCreate() runs, so whatever it sets in these controls
    // reaches the slots unless it blocks the signals.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TFrmPlanningHora::DibujarPlanning);
    connect(ui->cmbnueva, &QPushButton::clicked, this, &TFrmPlanningHora::cmbnuevaClick);
    connect(ui->cmbimprimir, &QPushButton::clicked, this, &TFrmPlanningHora::cmbimprimirClick);
    connect(ui->cmbhorarios, &QPushButton::clicked, this, &TFrmPlanningHora::cmbhorariosClick);
    connect(ui->cmbguardarhorario, &QPushButton::clicked, this, &TFrmPlanningHora::cmbguardarhorarioClick);
    connect(ui->cmbcancelarhorario, &QPushButton::clicked, this, &TFrmPlanningHora::cmbcancelarhorarioClick);
    connect(ui->cmbseleccionar, &QPushButton::clicked, this, &TFrmPlanningHora::cmbseleccionarClick);
    connect(ui->cmbcancelarlibres, &QPushButton::clicked, this, &TFrmPlanningHora::cmbcancelarlibresClick);
    connect(ui->cmbbuscar, &QPushButton::clicked, this, &TFrmPlanningHora::cmbbuscarClick);
    connect(cmbficha, &QPushButton::clicked, this, &TFrmPlanningHora::cmbfichaClick);
    connect(ui->cmbmodificar, &QPushButton::clicked, this, &TFrmPlanningHora::cmbmodificarClick);
    connect(ui->cmbeliminar, &QPushButton::clicked, this, &TFrmPlanningHora::cmbeliminarClick);
    connect(ui->cmbexportar, &QPushButton::clicked, this, &TFrmPlanningHora::cmbexportarClick);
    connect(Planner1, &dining::DayPlanner::itemDoubleClicked, this, &TFrmPlanningHora::AbrirReserva);
    connect(Planner1, &dining::DayPlanner::itemMenuRequested, this,
            [this](const QString& id, const QPoint& at) {
                // exec() returns only once the menu has closed, so the menu can live on the stack;
                // the actions hold their own copy of the id.
                QMenu menu(this);
                menu.addAction(tr("Marcar como Presentado"), this, [this, id] { MarcarPresentado(id); });
                menu.addAction(tr("Modificar Reserva"), this, [this, id] { ModificarReserva(id); });
                menu.addAction(tr("Eliminar Reserva"), this, [this, id] { EliminarReserva(id); });
                menu.exec(at);
            });
    connect(DBDateEdit1, &QDateEdit::dateChanged, this, &TFrmPlanningHora::fechaChange);
    connect(DBLookupComboBox1, &QComboBox::activated, this, &TFrmPlanningHora::horaInicioChange);
    connect(DBLookupComboBox2, &QComboBox::activated, this, &TFrmPlanningHora::horaFinChange);
    connect(DBLookupComboBox3, &QComboBox::activated, this, &TFrmPlanningHora::mesaChange);
    limitToColumn(DBMemo1, ModHotel->ReservaHora, "observaciones");
    // Only typing may reach the dataset. While showRow() fills the memo showing_ is true, and the
    // text must not be written back as an edit.
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) write("observaciones", DBMemo1->toPlainText());
    });
    for (QLineEdit* e : {editid, editcliente})
        connect(e, &QLineEdit::textChanged, this, &TFrmPlanningHora::Buscar);
    for (QDateEdit* e : {fechadesde, fechahasta})
        connect(e, &QDateEdit::dateChanged, this, &TFrmPlanningHora::Buscar);
    for (QComboBox* c : {combohoraini, combohorafin})
        connect(c, &QComboBox::currentIndexChanged, this, &TFrmPlanningHora::Buscar);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        QWidget* w = PageControl1->widget(page);
        // This tab acts as an exit button. The planner is selected first, so that if the user
        // refuses to close, the window is left on a page with content.
        if (w == ui->TabSalir) {
            PageControl1->setCurrentWidget(TabPlaning);
            close();
        } else if (w == TabBuscador) {
            Buscar();
        } else if (w == TabPlaning) {
            DibujarPlanning();
        }
    });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (!QBuscador->isEmpty()) AbrirReserva(QBuscador->text("id_reserva"));
    });
    FrmPlanningHora = this;
    FormCreate();
}

TFrmPlanningHora::~TFrmPlanningHora() {
    if (FrmPlanningHora == this) FrmPlanningHora = nullptr;
}

void TFrmPlanningHora::FormCreate() {
    TFrmFunciones::cargartextos(this);
    Tag = 1;
    paneldisponibilidad->hide();
    panelhorarios->hide();
    cmbficha->hide();
    // Without the customer window the booking is made under the typed name.
    ui->cmbbuscar->setVisible(bool(windows.chooseCustomer));
    {
        // Blocked so that today's date starts neither DibujarPlanning() nor Buscar() while the
        // datasets and the grid are still being set up.
        QSignalBlocker a(DateTimePicker1), b(fechadesde), c(fechahasta);
        DateTimePicker1->setDate(QDate::currentDate());
        fechadesde->setDate(QDate::currentDate());
        fechahasta->setDate(QDate::currentDate());
    }
    Dataset* reserva = ModHotel->ReservaHora;
    reservations::addRules(*reserva);
    // The one parameter is the booking id. openReservation() later changes just that parameter and
    // refreshes, so the statement is set once.
    reserva->setSql("select * from reservahora where id_reserva = ?");
    reserva->setParams({QString()});
    reserva->open();
    DBNavigator1->setDataset(reserva);
    DBNavigator1->setVisibleButtons({DbNavigator::Prior, DbNavigator::Next, DbNavigator::Insert,
                                     DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                                     DbNavigator::Cancel, DbNavigator::Refresh});
    DBNavigator1->setConfirmDelete(false);
    TFrmImagenes::PonEstilo2(DBNavigator1);
    // The navigator's save goes through the availability check and its transaction.
    QToolButton* post = DBNavigator1->button(DbNavigator::Post);
    // Cuts only the links from this button to the navigator itself. If they stayed, a click would
    // also run the navigator's own save beside GuardarReserva().
    disconnect(post, &QToolButton::clicked, DBNavigator1, nullptr);
    connect(post, &QToolButton::clicked, this, [this] { GuardarReserva(); });
    // These four fields are tied to the dataset by FieldLink. The date, hours, table and memo are
    // not: showRow() fills them and write() stores them, so a new control of that kind needs both
    // halves.
    new FieldLink(reserva, "id_reserva", DBEdit1);
    new FieldLink(reserva, "personas", DBEdit2);
    new FieldLink(reserva, "anombrede", DBEdit3);
    new FieldLink(reserva, "dni_cliente", DBEdit4);
    connect(reserva, &Dataset::rowsReset, this, &TFrmPlanningHora::showRow);
    connect(reserva, &Dataset::currentChanged, this, &TFrmPlanningHora::showRow);
    connect(reserva, &Dataset::rowChanged, this, &TFrmPlanningHora::showRow);

    auto* model = new DatasetModel(QBuscador, DBGrid1);
    // The two lists run in parallel, field and heading, and must keep the same length and order.
    // The query also reads observaciones, which has no column and is shown in the label below.
    model->setColumns(
        {"id_reserva", "fecha_ini", "fecha_fin", "hora_inicio", "hora_fin", "num_mesa", "personas",
         "anombrede"},
        {"Id", "Fecha Inicio", "Fecha Fin", "Hora Inicio", "Hora Fin", "Mesa", "Personas", "Cliente"});
    DBGrid1->setModel(model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    followGrid(DBGrid1, QBuscador);
    connect(QBuscador, &Dataset::currentChanged, this, [this] {
        labelobservaciones->setText(QBuscador->isEmpty() ? QString() : QBuscador->text("observaciones"));
    });
    // The hours come first and the axes second; DibujarEjes() ends by drawing the day, so the
    // planner is complete when the window appears.
    fillHours();
    PageControl1->setCurrentWidget(TabPlaning);
    DibujarEjes();
}

void TFrmPlanningHora::fillHours() {
    try {
        fillTimes(combohoraini, "select hora from hora order by hora", {QString()}, {todos});
        fillTimes(combohorafin, "select hora from hora order by hora", {QString()}, {todos});
        combohoraini->setCurrentIndex(combohoraini->count() - 1);
        combohorafin->setCurrentIndex(combohorafin->count() - 1);
        fillTimes(combodesde, "select hora from hora order by hora");
        fillTimes(combohasta, "select hora from hora order by hora");
        // A booking can be given only the visible hours, whereas the search and the opening-hours
        // panel above offer the whole hora table.
        fillTimes(DBLookupComboBox1, "select hora from hora where visible = 'Y' order by hora");
        fillTimes(DBLookupComboBox2, "select hora from hora where visible = 'Y' order by hora");
        QSignalBlocker quiet(DBLookupComboBox3);
        DBLookupComboBox3->clear();
        QSqlQuery q = db::run(
            shop(), "select num_mesa, descripcion from mesa where num_mesa <> '00' order by num_mesa");
        while (q.next())
            DBLookupComboBox3->addItem(q.value(0).toString() + " - " + q.value(1).toString(),
                                       q.value(0).toString());
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    // Refilling has lost the selection of the booking combos, so the current row is shown again,
    // also after a failed read.
    showRow();
}

// Gives the planner its time axis, the visible hours with their positions. The lists are parallel:
// entry i of one belongs to entry i of the other.
void TFrmPlanningHora::DibujarEjes() {
    try {
        QList<int> positions;
        QList<QTime> hours;
        QSqlQuery q = db::run(shop(), "select hora, posicion from hora where visible = 'Y' order by hora");
        while (q.next()) {
            hours << q.value(0).toTime();
            positions << q.value(1).toInt();
        }
        Planner1->setSlots(positions, hours);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    DibujarPlanning();
}

// Rebuilds the whole day from the database: tables as lanes, then one item per booking. The items
// are cleared first, so after a failed read the planner doesn't show the bookings of another day.
void TFrmPlanningHora::DibujarPlanning() {
    Planner1->clearItems();
    try {
        QStringList lanes;
        // Maps a table number to its lane index. With tables 01, 03 and 07 the lanes are 0, 1 and
        // 2, so the number itself can't serve as the index.
        QHash<QString, int> laneOf;
        QSqlQuery t = db::run(
            shop(), "select num_mesa, descripcion from mesa where num_mesa <> '00' order by num_mesa");
        while (t.next()) {
            laneOf.insert(t.value(0).toString(), int(lanes.size()));
            lanes << t.value(0).toString() + " - " + t.value(1).toString();
        }
        Planner1->setLanes(lanes);
        const QDate day = DateTimePicker1->date();
        // Reads the bookings that begin on the day shown. hora is joined twice, for the position
        // of the start and of the end; the left joins keep a booking whose hour has no row in
        // hora.
        QSqlQuery q =
            db::run(shop(),
                    "select r.id_reserva, r.num_mesa, r.personas, r.anombrede, r.observaciones, "
                    "r.presentado, r.fecha_fin, hi.posicion, hf.posicion from reservahora r "
                    "left join hora hi on hi.hora = r.hora_inicio left join hora hf on hf.hora = r.hora_fin "
                    "where r.fecha_ini = ? order by r.num_mesa, r.hora_inicio",
                    {day});
        while (q.next()) {
            const QString mesa = q.value(1).toString();
            // A booking on a table without a lane, such as '00', can't be placed and is skipped.
            if (!laneOf.contains(mesa)) continue;
            dining::DayPlanner::Item item;
            item.id = q.value(0).toString();
            item.lane = laneOf.value(mesa);
            item.begin = q.value(7).toInt();
            // A booking that ends on a later day is drawn to one past the last position, because
            // its end hour belongs to another day's axis. With a last position of 40 it ends at
            // 41.
            item.end = q.value(6).toDate() > day ? Planner1->lastPosition() + 1 : q.value(8).toInt();
            const bool arrived = q.value(5).toString() == "Y";
            item.from = arrived ? arrivedFrom : waitingFrom;
            item.to = arrived ? arrivedTo : waitingTo;
            item.lines = QStringList{"P:" + q.value(2).toString() + " - " + q.value(3).toString(),
                                     "Id:" + item.id, "Obs:" + q.value(4).toString()};
            Planner1->addItem(item);
        }
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

// True while the shared dataset holds unsaved input, either a changed row or a new one.
bool TFrmPlanningHora::editing() const {
    const Dataset* r = ModHotel->ReservaHora;
    return r->state() == Dataset::State::Edit || r->state() == Dataset::State::Insert;
}

// Loads one booking into the shared dataset. A pending edit is cancelled first, without a
// question; a caller that must keep it tests editing() beforehand, as ModificarReserva() does. The
// list of free tables is hidden because it belonged to the previous booking.
void TFrmPlanningHora::openReservation(const QString& id) {
    Dataset* r = ModHotel->ReservaHora;
    if (editing()) r->cancel();
    r->setParams({id});
    r->refresh();
    paneldisponibilidad->hide();
}

void TFrmPlanningHora::AbrirReserva(const QString& id) {
    openReservation(id);
    PageControl1->setCurrentWidget(TabDatos);
}

// Updates the table directly, not through ReservaHora, so an edit in progress there is left as it
// is. The redraw gives the booking its arrived colours.
void TFrmPlanningHora::MarcarPresentado(const QString& id) {
    try {
        db::run(shop(), "update reservahora set presentado = 'Y' where id_reserva = ?", {id});
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    DibujarPlanning();
}

// Opens the booking and puts it straight into edit. With an edit already pending it stops with a
// message instead of discarding it.
void TFrmPlanningHora::ModificarReserva(const QString& id) {
    if (editing()) {
        dialogs::ShowMessage(TextoMensaje("guardarins"));
        return;
    }
    openReservation(id);
    PageControl1->setCurrentWidget(TabDatos);
    Dataset* r = ModHotel->ReservaHora;
    // The id comes from a planner or grid read earlier, and the booking may have been deleted
    // since; then there is no row to edit.
    if (!r->isEmpty()) r->edit();
}

void TFrmPlanningHora::EliminarReserva(const QString& id) {
    try {
        db::run(shop(), "delete from reservahora where id_reserva = ?", {id});
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    DibujarPlanning();
    // The search is repeated only while its tab is showing, since changing to that tab runs
    // Buscar() anyway.
    if (PageControl1->currentWidget() == TabBuscador) Buscar();
}

// Starts a new booking in the shared dataset, dropping a pending edit. The dates are written after
// append(), as they belong to the new row, and showRow() then brings the controls into line with
// it.
void TFrmPlanningHora::cmbnuevaClick() {
    Dataset* r = ModHotel->ReservaHora;
    if (editing()) r->cancel();
    PageControl1->setCurrentWidget(TabDatos);
    paneldisponibilidad->hide();
    r->append();
    // A new booking is for the day the planner shows.
    r->setValue("fecha_ini", DateTimePicker1->date());
    r->setValue("fecha_fin", DateTimePicker1->date());
    showRow();
}

void TFrmPlanningHora::cmbimprimirClick() {
    // The day as the planner shows it: its reservations table by table, in the hours shown.
    Dataset day("QPlanning", TModHotel::connectionName);
    // Keeps the bookings that touch the visible hours, both ends included. With 13:00 to 16:00
    // visible, one from 12:00 to 13:00 is printed and one from 12:00 to 12:30 is not.
    day.setSql(
        "select r.id_reserva, r.fecha_ini, r.hora_inicio, r.hora_fin, r.num_mesa, m.descripcion, r.personas, "
        "r.anombrede, r.observaciones, r.presentado from reservahora r join mesa m on m.num_mesa = "
        "r.num_mesa "
        "where r.fecha_ini = ? and r.hora_inicio <= ? and r.hora_fin >= ? order by r.num_mesa, "
        "r.hora_inicio");
    const QList<QTime> hours = Planner1->hours();
    // The order follows the placeholders: day, last hour, first hour. Without visible hours the
    // limits become the whole day, so nothing is left out for its hours.
    day.setParams({DateTimePicker1->date(), hours.isEmpty() ? QTime(23, 59, 59) : hours.last(),
                   hours.isEmpty() ? QTime(0, 0) : hours.first()});
    try {
        day.open();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    TFrmFunciones::LLamaReports("PlanningReservas", false, nullptr, nullptr, &day);
}

// Copies the current row to the controls that FieldLink doesn't handle. It is called directly and
// by three dataset signals; showing_ stops it from entering itself and keeps the change handlers
// from taking the copy for user input.
void TFrmPlanningHora::showRow() {
    if (showing_) return;
    showing_ = true;
    const Dataset* r = ModHotel->ReservaHora;
    const bool row = r->isOpen() && r->recNo() >= 0 && !r->eof();
    {
        QSignalBlocker a(DBDateEdit1);
        // Without a valid date the planner's day is shown. That is display only: the signal is
        // blocked, so nothing is written to the row.
        DBDateEdit1->setDate(row && r->value("fecha_ini").toDate().isValid() ? r->value("fecha_ini").toDate()
                                                                             : DateTimePicker1->date());
    }
    // A booking at an hour that is now hidden shows a blank combo. Its stored hour is kept,
    // because the slots listen to activated, which fires only when the user picks an entry.
    selectTime(DBLookupComboBox1, row ? r->value("hora_inicio").toTime() : QTime());
    selectTime(DBLookupComboBox2, row ? r->value("hora_fin").toTime() : QTime());
    {
        QSignalBlocker c(DBLookupComboBox3);
        DBLookupComboBox3->setCurrentIndex(row ? DBLookupComboBox3->findData(r->text("num_mesa")) : -1);
    }
    {
        QSignalBlocker m(DBMemo1);
        const QString obs = row ? r->text("observaciones") : QString();
        // Setting the text would move the cursor to the start and clear the undo history, so it is
        // left alone when it already matches, as it does while the user types in it.
        if (DBMemo1->toPlainText() != obs) DBMemo1->setPlainText(obs);
    }
    cmbficha->setVisible(row && !r->text("dni_cliente").isEmpty() && bool(windows.showCustomer));
    showing_ = false;
}

// The way from the hand-filled controls to the dataset. In Browse state it opens the edit itself,
// so changing a control is enough to begin one; with a closed dataset or no row it does nothing.
void TFrmPlanningHora::write(const QString& field, const QVariant& value) {
    Dataset* r = ModHotel->ReservaHora;
    if (!r->isOpen()) return;
    if (r->state() == Dataset::State::Browse) {
        if (r->isEmpty()) return;
        r->edit();
    }
    r->setValue(field, value);
}

// Fills in the first free table once the booking has both hours. A table already set is never
// replaced, and when none is free the field stays empty.
void TFrmPlanningHora::proposeTable() {
    Dataset* r = ModHotel->ReservaHora;
    if (!editing()) return;
    const reservations::Booking b = reservations::bookingOf(*r);
    if (!b.inicio.isValid() || !b.fin.isValid() || !b.mesa.isEmpty()) return;
    try {
        const QString free = reservations::firstFreeTable(shop(), b);
        if (!free.isEmpty()) r->setValue("num_mesa", free);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    showRow();
}

// Both dates get the same day, as this window books within a single day.
void TFrmPlanningHora::fechaChange() {
    if (showing_) return;
    write("fecha_ini", DBDateEdit1->date());
    write("fecha_fin", DBDateEdit1->date());
    proposeTable();
}

// The end hour takes the value of the start: picking 13:00 gives 13:00 to 13:00, also when an end
// had been chosen before. showRow() then makes the end combo show it, and the user sets the end
// last.
void TFrmPlanningHora::horaInicioChange() {
    if (showing_) return;
    const QTime t = DBLookupComboBox1->currentData().toTime();
    write("hora_inicio", t);
    write("hora_fin", t);
    showRow();
    proposeTable();
}

void TFrmPlanningHora::horaFinChange() {
    if (showing_) return;
    write("hora_fin", DBLookupComboBox2->currentData().toTime());
    proposeTable();
}

void TFrmPlanningHora::mesaChange() {
    if (showing_) return;
    write("num_mesa", DBLookupComboBox3->currentData().toString());
}

// Saves the pending booking and returns true only if it was stored. False covers no pending edit,
// no table, a rule that refused, an overlap and a database error.
bool TFrmPlanningHora::GuardarReserva() {
    Dataset* r = ModHotel->ReservaHora;
    if (!editing()) return false;
    if (r->text("num_mesa").trimmed().isEmpty()) {
        // The data module's own rule says what is missing.
        r->tryPost();
        return false;
    }
    // The planner sets the day of both dates, as the data module would.
    r->setValue("fecha_fin", r->value("fecha_ini"));
    try {
        const reservations::Posted posted = reservations::post(*r);
        if (posted == reservations::Posted::Refused) return false; // the rule that refused it said why
        if (posted == reservations::Posted::Overlapping) {
            dialogs::ShowMessage(reservations::unavailable);
            // Offers the tables still free for the same booking. cmbseleccionarClick() writes the
            // one chosen and calls this method again, so the new table goes through the same
            // check.
            listalibres->clear();
            listalibres->addItems(reservations::freeTables(shop(), reservations::bookingOf(*r)));
            paneldisponibilidad->show();
            return false;
        }
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    // Only a stored booking gets here; the planner is read again to show it in its place.
    paneldisponibilidad->hide();
    showRow();
    DibujarPlanning();
    return true;
}

void TFrmPlanningHora::cmbseleccionarClick() {
    QListWidgetItem* chosen = listalibres->currentItem();
    if (!chosen) return;
    // Takes the text before the first dash as the table number: "12-Patio" gives "12". An entry
    // without a dash is taken whole.
    write("num_mesa", chosen->text().section('-', 0, 0));
    paneldisponibilidad->hide();
    showRow();
    GuardarReserva();
}

void TFrmPlanningHora::cmbcancelarlibresClick() {
    paneldisponibilidad->hide();
}

// Puts a customer into the current booking, opening an edit if needed. An empty name leaves the
// name already typed.
void TFrmPlanningHora::setCustomer(const QString& dni, const QString& name) {
    write("dni_cliente", dni);
    if (!name.isEmpty()) write("anombrede", name);
    showRow();
}

void TFrmPlanningHora::cmbbuscarClick() {
    if (windows.chooseCustomer) windows.chooseCustomer(*this);
}

void TFrmPlanningHora::cmbfichaClick() {
    const QString dni = ModHotel->ReservaHora->text("dni_cliente");
    if (!dni.isEmpty() && windows.showCustomer) windows.showCustomer(*this, dni);
}

// Opens the panel with the present range selected, from the first to the last visible hour. With
// no visible hour min and max are null, and both combos stay blank.
void TFrmPlanningHora::cmbhorariosClick() {
    try {
        selectTime(combodesde, db::scalar(shop(), "select min(hora) from hora where visible = 'Y'").toTime());
        selectTime(combohasta, db::scalar(shop(), "select max(hora) from hora where visible = 'Y'").toTime());
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    panelhorarios->show();
    panelhorarios->raise();
}

void TFrmPlanningHora::cmbguardarhorarioClick() {
    const QTime desde = combodesde->currentIndex() >= 0 ? combodesde->currentData().toTime() : QTime();
    const QTime hasta = combohasta->currentIndex() >= 0 ? combohasta->currentData().toTime() : QTime();
    // Compared only when both hours are set; a missing one falls through to its own message below.
    // Equal hours are refused too, so the range always spans at least two different hours.
    if (desde.isValid() && hasta.isValid() && hasta <= desde) {
        dialogs::ShowMessage("Las hora de inicio no puede ser igual o mayor que la hora final");
        return;
    }
    if (!desde.isValid()) {
        dialogs::ShowMessage("Debe seleccionar una hora de inicio valida");
        return;
    }
    if (!hasta.isValid()) {
        dialogs::ShowMessage("Debe seleccionar una hora final valida");
        return;
    }
    try {
        db::writeTransaction(shop(), [&] {
            SqlTransaction t(shop());
            // One statement sets the flag of every hour, so the old range needs no clearing first.
            // Both ends are included: for 13:00 to 16:00, 13:00 and 16:00 get 'Y' while 12:30 and
            // 16:30 get 'N'.
            db::run(shop(), "update hora set visible = if(hora >= ? and hora <= ?, 'Y', 'N')",
                    {desde, hasta});
            t.commit();
        });
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    // Reached only after the change was stored; on an error the panel stays open with its
    // selection, to try again. The combos and the axis both depend on the visible hours, so both
    // are rebuilt.
    panelhorarios->hide();
    fillHours();
    DibujarEjes();
}

void TFrmPlanningHora::cmbcancelarhorarioClick() {
    panelhorarios->hide();
}

// Builds the search from the filters in use and runs it again at each change of one. Placeholders
// are bound by position, so each condition added must append its value in the same step.
void TFrmPlanningHora::Buscar() {
    QString sql =
        "select id_reserva, fecha_ini, fecha_fin, hora_inicio, hora_fin, num_mesa, personas, anombrede, "
        "observaciones from reservahora where fecha_ini >= ? and fecha_fin <= ? and anombrede like ?";
    // A booking has to lie wholly within the two dates: a search over a single day leaves out one
    // that ends the day after.
    QVariantList params{fechadesde->date(), fechahasta->date(),
                        TFrmFunciones::likeContaining(editcliente->text())};
    if (!editid->text().trimmed().isEmpty()) {
        sql += " and id_reserva = ?";
        params << editid->text().trimmed();
    }
    if (combohoraini->currentText() != todos && combohoraini->currentData().toTime().isValid()) {
        sql += " and hora_inicio >= ?";
        params << combohoraini->currentData().toTime();
    }
    if (combohorafin->currentText() != todos && combohorafin->currentData().toTime().isValid()) {
        sql += " and hora_fin <= ?";
        params << combohorafin->currentData().toTime();
    }
    sql += " order by fecha_ini, hora_inicio";
    // The name filter keeps a booking without a name only while no name is typed.
    if (editcliente->text().isEmpty()) sql.replace("anombrede like ?", "coalesce(anombrede, '') like ?");
    try {
        QBuscador->setSql(sql);
        QBuscador->setParams(params);
        if (QBuscador->isOpen()) QBuscador->close();
        QBuscador->open();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    // Reached only if the query ran; after an error the previous count stays on show.
    Labelresultado->setText("Registros Filtrados: " + QString::number(QBuscador->recordCount()) +
                            "  (Doble click para ir a los datos de la reserva)");
    labelobservaciones->setText(QBuscador->isEmpty() ? QString() : QBuscador->text("observaciones"));
}

void TFrmPlanningHora::cmbmodificarClick() {
    if (QBuscador->isOpen() && !QBuscador->isEmpty()) ModificarReserva(QBuscador->text("id_reserva"));
}

void TFrmPlanningHora::cmbeliminarClick() {
    if (QBuscador->isOpen() && !QBuscador->isEmpty()) EliminarReserva(QBuscador->text("id_reserva"));
}

void TFrmPlanningHora::cmbexportarClick() {
    try {
        TFrmFunciones::exportagrid(DBGrid1, "csv");
    } catch (const std::exception& e) {
        dialogs::ShowMessage(QString::fromUtf8(e.what()));
    }
}

// Decides whether the window may close. With a pending edit the user is asked: yes cancels the
// edit and lets it close, no keeps the window open.
bool TFrmPlanningHora::FormCloseQuery() {
    if (!editing()) return true;
    if (!dialogs::askYesNo(TextoMensaje("pregpost"))) return false;
    // The dataset belongs to the data module and not to this window, so the edit has to be ended
    // here or it would stay pending after the window is gone.
    ModHotel->ReservaHora->cancel();
    return true;
}

void TFrmPlanningHora::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    Tag = 0;
    // For a visible dialog QDialog::closeEvent() calls reject(), so FormCloseQuery() runs a second
    // time. The edit has been cancelled by then, and it returns true without asking again.
    QDialog::closeEvent(event);
}

// The Escape key comes here without a close event, so the question has to be asked here as well as
// in closeEvent().
void TFrmPlanningHora::reject() {
    if (!FormCloseQuery()) return;
    Tag = 0;
    QDialog::reject();
}
