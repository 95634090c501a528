/*
 * Runs a keypad dialog that asks for one value, where a mode letter decides the caption, the
 * starting text, the checks and the place the answer is written to. FormCreate sets the window up
 * for the mode, and FormShow fills in the present value. The keys, a physical keyboard or a card
 * reader change Edit1, and SpeedButtonEntrarClick passes the text to the accept method of the
 * mode. SpeedButtonBorrarClick is the cancel side, with its own effect in each mode. Both sides
 * end in done, which releases the card reader and the cash recycler. Answers go straight into
 * shared objects such as FrmVentas, FrmPadre and ModHotel, several of which may be absent and are
 * tested first.
 */
#include "sales/unitteclado.h"

#include "core/dialogs.h"
#include "core/employeecode.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_stock.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "sales/touchkeys.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/windowscale.h"

#include "ui_unitteclado.h"
#include "widgets/selectonfocus.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QSerialPort>
#include <QSqlQuery>
#include <QTimer>
#include <cmath>

// Made false when a keypad in mode 'U' is created, and true when its login succeeds or is
// cancelled. mayClose reads it to hold the window open until then.
bool loginvalido = false;
// The name of the employee whose code acceptWaiter last accepted; a login in mode 'U' does not
// change it.
QString nombrecamarero;
// The keypad created last. cashguardStatus reaches the window through it, so the destructor clears
// it, but only if no newer keypad has taken its place.
TFrmTeclado* FrmTeclado = nullptr;
// Hooks shared by all keypads. Either may be unset, so they are tested before they are called.
TFrmTeclado::Windows TFrmTeclado::windows;

namespace {

using workstation::largestPrice;
using workstation::largestQuantity;

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

// The on-screen separator key and the physical point and comma both insert this, so the typed text
// follows the locale of the workstation.
QString separator() {
    return QLocale().decimalPoint();
}

// The sales screen's current line, when the screen is there and has one.
Dataset* currentLine() {
    if (!FrmVentas || !FrmVentas->QLineas) return nullptr;
    Dataset* lines = FrmVentas->QLineas;
    return lines->isOpen() && !lines->isEmpty() ? lines : nullptr;
}

// A new record counts as being edited too. The accept methods test this to call edit() only on a
// line that is merely being browsed.
bool editing(const Dataset& d) {
    return d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert;
}

} // namespace

TFrmTeclado::TFrmTeclado(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTeclado>()) {
    ui->setupUi(this);
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    selectAllOnFocus(Edit1);
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    Label2 = ui->Label2;
    Label3 = ui->Label3;
    checkimpuesto = ui->checkimpuesto;
    SpeedButtonEntrar = ui->SpeedButtonEntrar;
    SpeedButtonBorrar = ui->SpeedButtonBorrar;
    touchkeyboard = ui->touchkeyboard;
    Panelmodopago = ui->Panelmodopago;
    LabelModoPago = ui->LabelModoPago;
    // The keys share one handler and differ by their Tag: 0 to 9 for the digits and 10 for the
    // decimal separator.
    for (TouchButton* key : ui->panelteclas->findChildren<TouchButton*>())
        connect(key, &QPushButton::clicked, this, [this, key] { SpeedButtonClick(key->Tag()); });
    connect(SpeedButtonEntrar, &QPushButton::clicked, this, &TFrmTeclado::SpeedButtonEntrarClick);
    connect(SpeedButtonBorrar, &QPushButton::clicked, this, &TFrmTeclado::SpeedButtonBorrarClick);
    connect(checkimpuesto, &QCheckBox::clicked, this, &TFrmTeclado::checkimpuestoClick);
    // A value that was refused turns back to normal as soon as it is changed.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1->setStyleSheet(QString()); });
    Edit1->installEventFilter(this);
    touchkeys::buildLetterKeyboard(
        touchkeyboard, [this](const QString& k) { touchkeyboardKey(k); }, false);
    // Polls the card reader twice a second. It starts only when openCardReader has opened the
    // port.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrmTeclado::Timer1Timer);
    FrmTeclado = this;
    // This comes last because it uses the widgets and, through openCardReader, may start Timer1.
    FormCreate();
}

TFrmTeclado::~TFrmTeclado() {
    // Covers a keypad destroyed without passing through done; if done already ran, this does
    // nothing.
    releaseDevices();
    if (FrmTeclado == this) FrmTeclado = nullptr;
}

void TFrmTeclado::FormCreate() {
    TFrmFunciones::cargartextos(this);
    // The mode is copied once, so modoteclado must be set before the keypad is created and later
    // changes do not affect this window.
    modo_ = modoteclado;
    const bool noMethods =
        !ModHotel || db::scalar(ModHotel->zeltahotel(), "select count(*) from modo_pago").toInt() == 0;
    // Without payment methods the keypad still asks its value: a login must keep
    // its code hidden whatever the methods.
    if (noMethods) dialogs::ShowMessage("Error");

    if (modo_ == 'H') {
        // Only the payment methods: choosing one is the answer.
        for (QWidget* w :
             {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1), ui->panelteclas,
              static_cast<QWidget*>(SpeedButtonEntrar), static_cast<QWidget*>(SpeedButtonBorrar)})
            w->hide();
        ui->panelentregado->hide();
        Panelmodopago->show();
    } else {
        Panelmodopago->hide();
        ui->panelentregado->hide();
        Edit1->clear();
        const QHash<QChar, QLabel*> captions = {
            {'B', ui->LabelModoB}, {'C', ui->LabelModoC}, {'U', ui->LabelModoC}, {'D', ui->LabelModoD},
            {'E', ui->LabelModoE}, {'N', ui->LabelModoN}, {'O', ui->LabelModoO}, {'Q', ui->LabelModoQ}};
        // A mode missing from the table gives a null label, and Label1 keeps the caption of the
        // form.
        if (QLabel* caption = captions.value(modo_)) Label1->setText(caption->text());
        // Both modes that ask for an employee's code hide what is typed.
        if (modo_ == 'C' || modo_ == 'U') Edit1->setEchoMode(QLineEdit::Password);
        if (modo_ == 'U') loginvalido = false;
        if ((modo_ == 'C' || modo_ == 'U') && setting("proximidad", "N") == "S") openCardReader();
    }
    // This waits until the mode is known, because preselecting a method calls ModoPagoClick, which
    // acts by mode.
    if (!noMethods) buildPaymentButtons();
}

void TFrmTeclado::buildPaymentButtons() {
    auto* grid = static_cast<QGridLayout*>(ui->panelbotonespago->layout());
    QSqlQuery q = db::run(ModHotel->zeltahotel(), "Select id_modo_pago, modo_pago from modo_pago");
    QString chosen;
    while (q.next()) {
        const QString id = q.value(0).toString();
        auto* b = new TBotonFormasPago(q.value(1).toString(), ui->panelbotonespago);
        b->datos << id << q.value(1).toString();
        b->setToolTip(id);
        b->setObjectName("modopago" + id);
        b->setProperty("noTranslate", true);
        b->setCheckable(true);
        // The buttons release one another, so one method at most is checked.
        b->setAutoExclusive(true);
        // A touch on a method leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(75, 59);
        // Two columns of three rows; the seventh and later methods share a fourth row.
        const int n = int(botonesModoPago.size());
        // Counting from 0, method 4 goes to row 2, column 0 and method 5 beside it; method 6
        // starts row 3, and method 8 is in its column 2.
        if (n < 6)
            grid->addWidget(b, n / 2, n % 2);
        else
            grid->addWidget(b, 3, n - 6);
        connect(b, &QPushButton::clicked, this, [this, id] { ModoPagoClick(id); });
        botonesModoPago << b;
        // The first method whose id is 01 or 1 becomes the default. Without one nothing is checked
        // and LabelModoPago keeps its text.
        if (chosen.isEmpty() && (id == "01" || id == "1")) {
            b->setChecked(true);
            chosen = id;
        }
    }
    if (!chosen.isEmpty()) ModoPagoClick(chosen);
}

// In mode 'H' the touch is the whole answer and goes to modopago. In the other modes the panel is
// hidden and only the label gets the default method, which acceptRoom later copies to the sale.
void TFrmTeclado::ModoPagoClick(const QString& idModoPago) {
    LabelModoPago->setText(idModoPago);
    if (modo_ != 'H') return;
    modopago = idModoPago;
    // At creation this only sets the default; once shown, a choice is the answer.
    if (isVisible()) done(QDialog::Accepted);
}

void TFrmTeclado::openCardReader() {
    if (workstation::openCardReader()) Timer1->start();
}

// Runs once per showing: released_ is set here and reset by FormShow. It is reached from done and
// again from the destructor, and the second call must not close a reader that another keypad may
// have opened meanwhile.
void TFrmTeclado::releaseDevices() {
    if (released_) return;
    released_ = true;
    Timer1->stop();
    if (modo_ == 'C' || modo_ == 'U') workstation::closeCardReader();
    // The recycler must not write into a keypad that is gone.
    if (FrmPadre && setting("cashguard", "N") == "S") FrmPadre->cashguardactivo = false;
}

void TFrmTeclado::Timer1Timer() {
    QSerialPort& port = workstation::cardReader();
    if (!port.isOpen()) return;
    // Takes what has arrived, 50 bytes at most, without waiting. With nothing there, the next tick
    // tries again.
    const QByteArray read = port.read(50);
    if (read.isEmpty()) return;
    // The reader ends its card number with a line end, which is no part of the code.
    Edit1->setText(QString::fromLatin1(read).trimmed());
    // A card is entered just like a typed code, so it passes the same check and a wrong one gives
    // the same message.
    SpeedButtonEntrarClick();
}

void TFrmTeclado::cashRecyclerStatus(qint64 cents) {
    const double given = double(cents) / 100.0;
    double typed = 0;
    if (!number(typed)) typed = 0;
    Edit2->setText(QString::number(given));
    Edit3->setText(QString::number(given - typed));
}

// The entry point for the recycler's reports. They are dropped unless a keypad has switched the
// flag on and still exists.
void cashguardStatus(qint64 cents) {
    if (FrmPadre && FrmPadre->cashguardactivo && FrmTeclado) FrmTeclado->cashRecyclerStatus(cents);
}

void TFrmTeclado::FormShow() {
    // A keypad shown again must release its devices again when it closes.
    released_ = false;
    Dataset* line = currentLine();
    switch (modo_.unicode()) {
    case 'B':
        if (line) Edit1->setText(QLocale().toString(line->number("pvptiquet"), 'f', 2));
        checkimpuesto->show();
        // The setting works the other way round from the box: "N", also the default, ticks it.
        // Only clicks are connected to checkimpuestoClick, so ticking it here does not write the
        // setting back.
        checkimpuesto->setChecked(setting("preciomiva", "N") == "N");
        break;
    case 'O':
        if (line) Edit1->setText(line->text("bloque_cocina"));
        break;
    // Text is filled in only while the line is being edited; otherwise the keypad usually asks the
    // quantity of the next article, and the field is left as it was.
    case 'Q':
        // Changing a line's quantity shows the one it has, as the price and the course do.
        if (line && editing(*line)) Edit1->setText(typednumbers::shown(line->number("cantidad")));
        break;
    case 'N':
        if (ModHotel && ModHotel->ventadirecta->isOpen() && !ModHotel->ventadirecta->isEmpty())
            Edit1->setText(ModHotel->ventadirecta->text("comensales"));
        break;
    default:
        break;
    }
    // A value put there beforehand (by the caller or from the data) is replaced by the first key.
    if (modo_ != 'C' && modo_ != 'U' && modo_ != 'E' && !Edit1->text().isEmpty()) {
        Edit1->selectAll();
        // Kept beside the selection, because a change of focus can lose the selection while the
        // old value should still give way.
        replace_ = true;
    }
    if (setting("cashguard", "N") == "S" && FrmPadre) FrmPadre->cashguardactivo = true;
    const bool letters = modo_ == 'C' || modo_ == 'E' || modo_ == 'U';
    // Codes and rooms can contain letters, so those three modes add the letter keyboard. The size
    // is adjusted afterwards, and only then can the window be fitted to the screen.
    touchkeyboard->setVisible(letters);
    adjustSize();
    windowscale::keepOnScreen(this);
    if (modo_ != 'H') Edit1->setFocus();
}

void TFrmTeclado::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmTeclado::checkimpuestoClick() {
    RegConfig::current().WriteString("CONFIGURACION", "preciomiva", checkimpuesto->isChecked() ? "N" : "S");
}

// The first key replaces a value put there beforehand and later keys append: with 12.00 shown, 5
// and then 3 give 53. The cursor is moved to the end each time, so a touch inside the field does
// not change where digits go.
void TFrmTeclado::SpeedButtonClick(int tag) {
    if (replace_ || Edit1->hasSelectedText()) Edit1->clear();
    replace_ = false;
    Edit1->end(false);
    if (tag >= 0 && tag <= 9)
        Edit1->insert(QString::number(tag));
    else if (tag == 10)
        Edit1->insert(separator());
    Edit1->end(false);
}

void TFrmTeclado::touchkeyboardKey(const QString& key) {
    replace_ = false;
    if (key == Backspace)
        Edit1->backspace();
    else
        Edit1->insert(key);
}

// The modes whose answer is a number. In the others a point or a comma is ordinary text and is
// left alone by eventFilter.
bool TFrmTeclado::numericMode() const {
    return modo_ == 'B' || modo_ == 'D' || modo_ == 'N' || modo_ == 'O' || modo_ == 'Q';
}

bool TFrmTeclado::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress && numericMode()) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed == "." || typed == ",") {
            // Either key gives the separator of this workstation.
            if (Edit1->hasSelectedText()) Edit1->del();
            Edit1->insert(separator());
            // The key has been dealt with; passing it on would insert the typed character as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The text stays, selected, so the next key overwrites it. Selecting does not change the text, so
// the red colour lasts until something is typed.
void TFrmTeclado::refuse() {
    Edit1->setStyleSheet("background: rgb(255, 0, 0);");
    Edit1->setFocus();
    Edit1->selectAll();
}

// The finite test matters for the callers' range checks: every comparison with NaN is false, so a
// NaN would pass both limits.
bool TFrmTeclado::number(double& value) const {
    return workstation::parseAmount(Edit1->text(), value) && std::isfinite(value);
}

bool TFrmTeclado::integer(int& value) const {
    // Diners and courses: whole and never negative; what is wrong is said, an empty pad only turns red.
    const typednumbers::Field field{Label1->text(), 0, 9999, typednumbers::Negative::Refused, true, false};
    const typednumbers::Reading r = typednumbers::read(Edit1->text(), field);
    if (!r.good()) {
        // Only the message is given here; the caller colours the field through refuse.
        if (!Edit1->text().trimmed().isEmpty()) dialogs::alert(r.message);
        return false;
    }
    value = int(r.value);
    return true;
}

void TFrmTeclado::SpeedButtonEntrarClick() {
    switch (modo_.unicode()) {
    case 'B':
        acceptPrice();
        break;
    case 'C':
        acceptWaiter();
        break;
    case 'D':
        acceptWithdrawal();
        break;
    case 'E':
        acceptRoom();
        break;
    case 'N':
        acceptDiners();
        break;
    case 'O':
        acceptCourse();
        break;
    case 'Q':
        acceptQuantity();
        break;
    case 'U':
        acceptLogin();
        break;
    default: // 'H' answers by its method buttons
        break;
    }
}

// An empty field means the price stays as it is, and the keypad closes as accepted. Otherwise the
// value must lie from 0 to largestPrice. With no current line a good value also closes the keypad,
// but nothing is written.
void TFrmTeclado::acceptPrice() {
    if (Edit1->text().trimmed().isEmpty()) {
        done(QDialog::Accepted);
        return;
    }
    double value = 0;
    if (!number(value)) {
        refuse();
        dialogs::alert(typednumbers::read(Edit1->text(), {Label1->text()}).message);
        return;
    }
    // A unit price is never negative (money back is a negative quantity), nor beyond
    // what the sale's totals can carry.
    if (value < 0 || value > largestPrice) {
        refuse();
        dialogs::alert(value < 0 ? "Error, precio negativo / Negative price"
                                 : "Error, precio excesivo / Price too large");
        return;
    }
    Dataset* line = currentLine();
    if (!line) {
        done(QDialog::Accepted);
        return;
    }
    if (!editing(*line)) line->edit();
    const double vat = line->number("avgiva");
    // The two prices are always set as a pair. Ticked, the typed value goes unchanged into
    // pvptiquet and precio is worked out from it with the line's avgiva; unticked, it goes into
    // precio and pvptiquet is worked out.
    if (checkimpuesto->isChecked()) {
        // The price typed is what the customer pays.
        line->setValue("pvptiquet", value);
        line->setValue("precio", TFrmFunciones::RestaIVAPVP(value, vat));
    } else {
        line->setValue("pvptiquet", TFrmFunciones::SumaIVA(value, vat));
        line->setValue("precio", value);
    }
    // If the line cannot be saved the keypad stays open, and neither the display nor the caller is
    // told of a new price.
    if (!line->tryPost()) return;
    const double quantity = line->number("cantidad");
    const double gross = line->number("pvptiquet");
    const QString money = workstation::currency();
    // The values are read from the line after the post. Two units at 3.50 read 2X3.50 and =7.00,
    // each price followed by the currency.
    workstation::showOnPoleDisplay(line->text("complementog"),
                                   QString::number(quantity) + "X" + QLocale().toString(gross, 'f', 2) +
                                       money + "=" + QLocale().toString(quantity * gross, 'f', 2) + money);
    done(QDialog::Accepted);
}

// Identifies the waiter for the sale by code. A wrong code clears the field, withdraws the sale's
// acceptance and leaves the keypad open; a right one leaves Camareros on the employee's row, from
// which id and name are taken.
void TFrmTeclado::acceptWaiter() {
    Dataset& camareros = *ModHotel->Camareros;
    if (!camareros.isOpen()) camareros.open();
    if (!employeecode::locate(camareros, Edit1->text())) {
        Edit1->clear();
        Edit1->setFocus();
        dialogs::alert("Contraseña Incorrecta / Wrong Password");
        if (FrmVentas) FrmVentas->sale.camareroaceptado = false;
        return;
    }
    const int id = camareros.integer("id_camarero");
    const QString name = camareros.text("nombre");
    nombrecamarero = name;
    if (FrmPadre) FrmPadre->setEmployee(id);
    if (FrmVentas) {
        FrmVentas->sale.setCamarero(id, name);
        FrmVentas->sale.camareroaceptado = true;
    }
    // The buttons denied to this employee are applied only where the setting asks for it on a
    // change of employee.
    if (setting("idcambioempleado", "N") == "S" && FrmPadre) FrmPadre->applyDeniedButtons(id);
    done(QDialog::Accepted);
}

void TFrmTeclado::acceptWithdrawal() {
    // The withdrawal is taken in cash: the method named "Contado", else "1".
    QString method =
        db::scalar(ModHotel->zeltahotel(), "select id_modo_pago from modo_pago where modo_pago = 'Contado' "
                                           "order by id_modo_pago limit 1")
            .toString();
    if (method.isEmpty()) method = "1";
    double amount = 0;
    // An unreadable amount is passed on as NaN, which the withdrawal can tell apart from a typed
    // 0.
    if (!number(amount)) amount = std::nan("");
    // Only a keypad opened for "admincajas" makes a withdrawal. For another caller the value is
    // not used, and the keypad closes as accepted.
    if (llamador == "admincajas") {
        if (windows.withdraw)
            windows.withdraw(parentWidget(), amount, method);
        else
            dialogs::ShowMessage(TextoMensaje("extincorrecta"));
    }
    done(QDialog::Accepted);
}

// Charges the sale to a room, after the employee has confirmed the guest. An empty field is
// ignored, and a room without a guest gives a message and keeps the keypad open.
void TFrmTeclado::acceptRoom() {
    const QString room = Edit1->text().trimmed();
    if (room.isEmpty()) return;
    if (FrmVentas) FrmVentas->sale.habitacion = room;
    // If the room has several stays not yet checked out, the one with the latest fecha_fin decides
    // the guest.
    const QString dni = db::scalar(ModHotel->zeltahotel(),
                                   "select dni from cardex where check_out = 'N' and id_habitacion = ? "
                                   "order by fecha_fin desc limit 1",
                                   {room})
                            .toString();
    if (dni.trimmed().isEmpty()) {
        dialogs::ShowMessage(TextoMensaje("habincorrecta"));
        return;
    }
    // The guest's details stay on screen while the question is asked. Without the hook, or if it
    // returns no window, the question is asked alone.
    QWidget* customer = windows.showCustomer ? windows.showCustomer(dni) : nullptr;
    const bool right = dialogs::askYesNo("¿El Cliente Seleccionado es Correcto?", "Cargos");
    if (customer) customer->close();
    if (FrmVentas) FrmVentas->sale.modopago = LabelModoPago->text();
    // Answering no leaves the keypad open, so another room can be typed.
    if (right) done(QDialog::Accepted);
}

void TFrmTeclado::acceptDiners() {
    int diners = 0;
    if (!integer(diners)) {
        refuse();
        return;
    }
    if (ModHotel && ModHotel->ventadirecta->isOpen() && !ModHotel->ventadirecta->isEmpty()) {
        Dataset& header = *ModHotel->ventadirecta;
        // A header already in edit belongs to other code that will post it. Only the value is set,
        // because posting here would end that edit early.
        if (editing(header)) {
            header.setValue("comensales", diners);
        } else {
            // Nobody holds the header in edit: the number is saved here, not lost.
            header.edit();
            header.setValue("comensales", diners);
            if (!header.tryPost()) return;
        }
    }
    done(QDialog::Accepted);
}

// Writes the course to the current line and saves it at once. Without a line the keypad closes as
// accepted and nothing is stored; if the save fails it stays open.
void TFrmTeclado::acceptCourse() {
    int course = 0;
    if (!integer(course)) {
        refuse();
        return;
    }
    if (Dataset* line = currentLine()) {
        if (!editing(*line)) line->edit();
        line->setValue("bloque_cocina", course);
        if (!line->tryPost()) return;
    }
    done(QDialog::Accepted);
}

// Serves two purposes. With a line in edit it changes that line's quantity and the stock together;
// otherwise it keeps the text for the next article. Negative quantities are allowed, down to
// -largestQuantity. The difference is taken from the quantity stored in the database, not from the
// line, which may already hold an unsaved value: with 2 stored, typing 5 passes 3 to restastock
// and typing 1 passes -1.
void TFrmTeclado::acceptQuantity() {
    double quantity = 0;
    if (!number(quantity)) {
        refuse();
        return;
    }
    if (quantity > largestQuantity || quantity < -largestQuantity) {
        refuse();
        dialogs::alert("Error, cantidad excesiva");
        return;
    }
    Dataset* line = currentLine();
    if (!line || line->state() != Dataset::State::Edit) {
        // The quantity of the next article added.
        if (FrmVentas) FrmVentas->sale.setPendingQuantity(Edit1->text().trimmed());
        done(QDialog::Accepted);
        return;
    }
    // The stock follows the line: both change together or neither does.
    const double before =
        db::scalar(line->database(), "select cantidad from ventadir_comg where id_venta = ? and id_linea = ?",
                   {line->value("id_venta"), line->value("id_linea")})
            .toDouble();
    db::writeTransaction(line->database(), [&] {
        SqlTransaction transaction(line->database());
        TFrmFunciones::restastock(line->text("id_complementog"), line->integer("variacion"),
                                  quantity - before, line->text("id_almacen"));
        line->setValue("cantidad", quantity);
        if (!line->tryPost()) {
            // The stock was changed first, so a line that cannot be saved must take that change
            // back. The keypad stays open.
            transaction.rollback();
            return;
        }
        transaction.commit();
        // The total is worked out after the commit, when the new quantity is final. FrmVentas
        // needs no test, since currentLine found the line through it.
        FrmVentas->calculartotal();
        done(QDialog::Accepted);
    });
}

void TFrmTeclado::acceptLogin() {
    Dataset& camareros = *ModHotel->Camareros;
    if (!employeecode::locate(camareros, Edit1->text())) {
        // The code is hidden, so a wrong one is cleared for typing again.
        Edit1->clear();
        Edit1->setFocus();
        dialogs::alert("Contraseña Incorrecta / Wrong Password");
        return;
    }
    if (FrmPadre) FrmPadre->setEmployee(camareros.integer("id_camarero"));
    // Set before done, so that mayClose already lets the window go.
    loginvalido = true;
    done(QDialog::Accepted);
}

// What cancelling means depends on the mode. A price or a room also withdraws the sale's
// acceptance, a course or a quantity gives up the line's unsaved edit, and 'C' and 'H' do not
// close at all. Withdrawals and diners use the default branch and simply close as rejected.
void TFrmTeclado::SpeedButtonBorrarClick() {
    switch (modo_.unicode()) {
    case 'B':
        if (FrmVentas) FrmVentas->sale.aceptado = false;
        done(QDialog::Rejected);
        break;
    case 'C':
        // Only a valid code leaves the waiter's prompt.
        if (FrmVentas && FrmVentas->sale.tag() == 1) FrmVentas->sale.camareroaceptado = false;
        break;
    case 'E':
        if (FrmVentas) {
            FrmVentas->sale.aceptado = false;
            FrmVentas->sale.setCargoHabitacion(false);
        }
        done(QDialog::Rejected);
        break;
    case 'H':
        break;
    case 'O':
    case 'Q':
        if (Dataset* line = currentLine())
            if (editing(*line)) line->cancel();
        done(QDialog::Rejected);
        break;
    case 'U':
        // Nobody logged in: the program ends.
        loginvalido = true;
        if (FrmPadre) FrmPadre->closeSoon();
        done(QDialog::Rejected);
        break;
    default:
        done(QDialog::Rejected);
        break;
    }
}

// The accept methods and the closing cancels all end here, so the devices are free before the
// caller of the dialog continues.
void TFrmTeclado::done(int result) {
    releaseDevices();
    QDialog::done(result);
}

bool TFrmTeclado::mayClose() const {
    return modo_ != 'U' || loginvalido;
}

// A waiter's prompt and the choice of a payment method refuse to be closed this way. In the other
// modes the base class turns the close into reject, which runs the cancel action.
void TFrmTeclado::closeEvent(QCloseEvent* event) {
    if (!mayClose() || modo_ == 'C' || modo_ == 'H') {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmTeclado::reject() {
    // Esc and the close box are CANCELAR, whose mode decides whether the keypad closes.
    if (!mayClose()) return;
    SpeedButtonBorrarClick();
}

void TFrmTeclado::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Return and Enter are taken here, so they accept the value through the mode's own checks and
    // do not press a default button of the dialog.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SpeedButtonEntrarClick();
        return;
    case Qt::Key_Escape:
        SpeedButtonBorrarClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
