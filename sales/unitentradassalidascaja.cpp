#include "sales/unitentradassalidascaja.h"
#include "sales/saleclosing.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "sales/touchkeys.h"
#include "sales/workstation.h"

#include "ui_unitentradassalidascaja.h"
#include "widgets/selectonfocus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <cmath>

TFrmEntradasSalidasCaja* FrmEntradasSalidasCaja = nullptr;

namespace {

// The largest amount one movement may carry, in cents.
constexpr qint64 maxCents = 9'900'000'000LL;
// Longer amounts cannot be read back as money.
constexpr int maxAmountLength = 12;

QString setting(const QString& name, const QString& def = {}) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

QString separator() {
    return QLocale().decimalPoint();
}

// Digits after the decimal separator (either "." or the workstation's).
int decimalsOf(const QString& text) {
    // The later of the two separators counts. "12" gives -1, "12." gives 0 and "12.5" gives 1, so
    // a caller can tell a missing separator from one with no digits behind it yet.
    int at = std::max(text.lastIndexOf(separator()), text.lastIndexOf('.'));
    return at < 0 ? -1 : int(text.size()) - at - 1;
}

bool hasSeparator(const QString& text) {
    return decimalsOf(text) >= 0;
}

} // namespace

TFrmEntradasSalidasCaja::TFrmEntradasSalidasCaja(QWidget* parent, const TillFacts* facts)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmEntradasSalidasCaja>()) {
    // Copied before FormCreate runs, because startRow already chooses between these facts and the
    // database.
    if (facts) facts_ = *facts;
    ui->setupUi(this);
    radiotipo = ui->radiotipo;
    radioPago = ui->radioPago;
    radioCobro = ui->radioCobro;
    spinimporte = ui->spinimporte;
    selectAllOnFocus(spinimporte);
    DBEdit3 = ui->DBEdit3;
    lblempleado = ui->lblempleado;
    panelformas = ui->panelformas;
    touchkeyboard = ui->touchkeyboard;
    paginas = ui->paginas;
    panelcajon = ui->panelcajon;
    cmbcancelarcajon = ui->cmbcancelarcajon;
    memocajon = ui->memocajon;
    TodosDerecha = ui->TodosDerecha;
    BitBtnCancelar = ui->BitBtnCancelar;
    paginas->setCurrentWidget(ui->panelprincipal);

    // The keypad shares one handler that tells the keys apart by tag: 0 to 9 are digits, 10 is the
    // decimal separator and 11 deletes.
    for (TouchButton* key : ui->panelteclas->findChildren<TouchButton*>())
        connect(key, &QPushButton::clicked, this, [this, key] { SpeedButtonClick(key->Tag()); });
    connect(TodosDerecha, &QPushButton::clicked, this, &TFrmEntradasSalidasCaja::TodosDerechaClick);
    connect(BitBtnCancelar, &QPushButton::clicked, this, &TFrmEntradasSalidasCaja::BitBtnCancelarClick);
    connect(cmbcancelarcajon, &QPushButton::clicked, this, &TFrmEntradasSalidasCaja::cmbcancelarcajonClick);
    connect(spinimporte, &QLineEdit::textChanged, this, &TFrmEntradasSalidasCaja::amountEdited);
    // textChanged also fires when the program sets the text, possibly with no row pending, hence
    // the check.
    connect(DBEdit3, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (rowPending()) row()->setValue("descripcion", text);
    });
    // Keys of a real keyboard pass through amountKey, so they follow the two-decimal limit of the
    // touch keypad.
    spinimporte->installEventFilter(this);
    touchkeys::buildLetterKeyboard(
        touchkeyboard, [this](const QString& k) { descriptionKey(k); }, true);

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TFrmEntradasSalidasCaja::Timer1Timer);
    timercajon = new QTimer(this);
    timercajon->setInterval(1000);
    connect(timercajon, &QTimer::timeout, this, &TFrmEntradasSalidasCaja::timercajonTimer);

    FrmEntradasSalidasCaja = this;
    FormCreate();
}

TFrmEntradasSalidasCaja::~TFrmEntradasSalidasCaja() {
    Timer1->stop();
    timercajon->stop();
    // The dataset belongs to ModHotel and outlives this window, so a half-filled row must not be
    // left pending in it.
    discardRow();
    if (FrmEntradasSalidasCaja == this) FrmEntradasSalidasCaja = nullptr;
}

Dataset* TFrmEntradasSalidasCaja::row() const {
    // Null until startRow has appended a row, and again when no till was found, so callers have to
    // test it.
    return started_ && ModHotel ? ModHotel->PagosCobros : nullptr;
}

bool TFrmEntradasSalidasCaja::rowPending() const {
    Dataset* r = row();
    return r && (r->state() == Dataset::State::Insert || r->state() == Dataset::State::Edit);
}

void TFrmEntradasSalidasCaja::discardRow() {
    if (rowPending()) row()->cancel();
}

void TFrmEntradasSalidasCaja::FormCreate() {
    TFrmFunciones::cargartextos(this);
    // Qt does not let the checked button of an exclusive set be unchecked from code, and
    // setTipo(-1) must be able to clear both.
    radioPago->setAutoExclusive(false);
    radioCobro->setAutoExclusive(false);
    startRow();
}

void TFrmEntradasSalidasCaja::startPayment(const TillFacts& facts) {
    // Runs first, while the previous payment's row is still known: startRow resets started_, and
    // from then on discardRow finds nothing to cancel.
    release();
    paginas->setCurrentWidget(ui->panelprincipal);
    sentCommand_.clear();
    ventarapida.clear();
    saleMustBeOpen = true;
    facts_ = facts;
    FrmEntradasSalidasCaja = this;
    // Lets the next showEvent run FormShow again for the new payment.
    setProperty("shown", false);
    startRow();
}

void TFrmEntradasSalidasCaja::release() {
    Timer1->stop();
    timercajon->stop();
    discardRow();
}

void TFrmEntradasSalidasCaja::startRow() {
    modo.clear();
    abrircajon = true;
    setTipo(-1);
    // Stays false until the append below is done. Without a till the method returns early, row()
    // stays null, and accepting just closes the window as rejected.
    started_ = false;
    posted_ = false;
    idPagoscobros_ = 0;
    importe_ = 0;
    saldo_ = 0;
    held_ = {};

    // A till name that names no till is as good as none: a row without a till is refused.
    idCaja_ = facts_ ? facts_->idCaja : workstation::tillId();
    if (idCaja_.isEmpty()) {
        dialogs::ShowMessage(TextoMensaje("nocajatrabajo"));
        return;
    }
    Dataset& pagos = *ModHotel->PagosCobros;
    if (!pagos.isOpen()) pagos.openDeferred();
    // A row someone left half-filled must not be saved by starting this one.
    if (pagos.state() == Dataset::State::Insert || pagos.state() == Dataset::State::Edit) pagos.cancel();
    pagos.append();
    started_ = true;
    const int employee = workstation::employee();
    // Stays a null value when the till has no open session, rather than becoming session 0.
    QVariant session;
    // With facts at hand, the till, the session and the employee's name come from them and no
    // query is made here.
    if (facts_) {
        session = facts_->idApcajas.isNull() ? QVariant() : QVariant(facts_->idApcajas.toInt());
    } else {
        const QString open = TFrmFunciones::Dameapcajas(idCaja_);
        if (!open.isEmpty()) session = open.toInt();
    }
    pagos.setValue("tipo", "E");
    pagos.setValue("fecha", QDate::currentDate());
    pagos.setValue("hora", QTime::currentTime());
    pagos.setValue("id_caja", idCaja_.toInt());
    pagos.setValue("importe", 0.0);
    pagos.setValue("id_camarero", QString::number(employee));
    pagos.setValue("id_apcajas", session);
    lblempleado->setText(facts_ ? facts_->employeeName
                                : db::scalar(ModHotel->zeltahotel(),
                                             "select nombre from camareros where id_camarero = ?", {employee})
                                      .toString());
}

// 0 checks payment, 1 checks collection, and -1 clears both so that the cashier has to choose.
void TFrmEntradasSalidasCaja::setTipo(int tipo) {
    radioPago->setChecked(tipo == 0);
    radioCobro->setChecked(tipo == 1);
}

int TFrmEntradasSalidasCaja::tipo() const {
    if (radioPago->isChecked()) return 0;
    if (radioCobro->isChecked()) return 1;
    return -1;
}

void TFrmEntradasSalidasCaja::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event each time the window reappears; running FormShow again would overwrite
    // what was already typed.
    if (!property("shown").toBool()) {
        setProperty("shown", true);
        FormShow();
    }
}

void TFrmEntradasSalidasCaja::FormShow() {
    buildMethodButtons();
    if (Dataset* r = row()) {
        // The fields are filled from the row, so values put into it between startRow and the
        // showing appear here.
        spinimporte->setText(workstation::formatAmount(r->number("importe")));
        DBEdit3->setText(r->text("descripcion"));
    }
    spinimporte->setFocus();
    spinimporte->selectAll();
    // The amount shown is only a proposal: the first key typed replaces it instead of adding to
    // it.
    replace_ = true;
    if (ventarapida == "S") Timer1->start();
}

void TFrmEntradasSalidasCaja::buildMethodButtons() {
    QList<TillFacts::Method> methods;
    if (facts_) {
        methods = facts_->methods;
    } else if (ModHotel) {
        QSqlQuery q = db::run(ModHotel->zeltahotel(),
                              "select id_modo_pago, modo_pago, defecto from modo_pago where activo = 'Y' "
                              "order by id_modo_pago");
        while (q.next())
            methods << TillFacts::Method{q.value(0).toString(), q.value(1).toString(),
                                         q.value(2).toString() == "Y"};
    }
    // A window shown again for the next payment keeps its buttons while the methods are the same.
    bool same = methods.size() == botones.size();
    // Id and name are compared position by position, so a renamed or reordered method also
    // rebuilds the buttons.
    for (int i = 0; same && i < methods.size(); ++i)
        same =
            botones[i]->datos.value(0) == methods[i].id && botones[i]->property("method") == methods[i].name;
    if (!same) {
        qDeleteAll(botones);
        botones.clear();
        // The cast is unchecked: the panel's layout has to be a grid.
        auto* grid = static_cast<QGridLayout*>(panelformas->layout());
        for (const TillFacts::Method& m : methods) {
            auto* b = new TBoton(m.name, panelformas);
            b->datos << m.id;
            b->setProperty("method", m.name);
            b->setObjectName("formapago" + m.id);
            b->setProperty("noTranslate", true);
            b->setCheckable(true);
            // A touch on a method leaves the focus, and with it the cursor, in the field being
            // edited.
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            b->setMinimumHeight(64);
            // Three to a row; a tenth method starts a fourth row rather than hiding under another button.
            const int n = int(botones.size());
            // n is the count before this button is added: the fifth has n = 4 and goes to row 1,
            // column 1.
            grid->addWidget(b, n / 3, n % 3);
            connect(b, &QPushButton::clicked, this, [this, b] { formasclick(b); });
            botones << b;
        }
    }
    // Also runs when the buttons were kept, so the last payment's choice gives way to the default.
    // With no default the row has no method, and accepting is refused until one is touched.
    for (int i = 0; i < methods.size(); ++i) {
        botones[i]->setChecked(methods[i].byDefault);
        if (methods[i].byDefault && rowPending()) row()->setValue("id_modo_pago", botones[i]->datos.value(0));
    }
}

void TFrmEntradasSalidasCaja::amountEdited(const QString& text) {
    if (!rowPending()) return;
    double amount = 0;
    if (!workstation::parseAmount(text, amount)) amount = 0;
    row()->setValue("importe", amount);
}

void TFrmEntradasSalidasCaja::typeAmount(const QString& text) {
    // Touch keys add at the end wherever the cursor stands, whereas amountKey inserts at the
    // cursor.
    spinimporte->setText(spinimporte->text() + text);
    spinimporte->end(false);
}

void TFrmEntradasSalidasCaja::SpeedButtonClick(int tag) {
    if (tag == 11) {
        // Deleting edits the proposed amount character by character instead of replacing it.
        replace_ = false;
        QString t = spinimporte->text();
        t.chop(1);
        spinimporte->setText(t);
        spinimporte->end(false);
        return;
    }
    if (replace_ || spinimporte->hasSelectedText()) spinimporte->clear();
    replace_ = false;
    const QString t = spinimporte->text();
    if (tag >= 0 && tag <= 9) {
        // "12.5" still takes a digit and "12.50" takes no more; without a separator the count is
        // -1, so whole digits are not limited here.
        if (decimalsOf(t) >= 2) return;
        typeAmount(QString::number(tag));
    } else if (tag == 10) {
        if (!hasSeparator(t)) typeAmount(separator());
    }
}

// Returns true when the key is used up here and false when the line edit should handle it.
bool TFrmEntradasSalidasCaja::amountKey(QKeyEvent* event) {
    const QString typed = event->text();
    if (event->key() == Qt::Key_Backspace) {
        if (replace_) spinimporte->clear();
        replace_ = false;
        // If clearing the proposal emptied the field, there is nothing left to delete; otherwise
        // the line edit removes the character itself.
        return spinimporte->text().isEmpty();
    }
    // Arrows, Tab and other keys without printable text go on to the line edit and leave the
    // proposal in place.
    if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
    if (replace_ || spinimporte->hasSelectedText()) spinimporte->clear();
    replace_ = false;
    const QChar c = typed.at(0);
    const QString t = spinimporte->text();
    if (c.isDigit()) {
        if (decimalsOf(t) < 2) spinimporte->insert(QString(c));
    } else if (c == '-') {
        // A minus sign is taken only as the first character.
        if (t.isEmpty()) spinimporte->insert("-");
    } else if (c == ',' || c == '.') {
        // Either sign is entered as the workstation's separator, and a second one is ignored.
        if (!hasSeparator(t)) spinimporte->insert(separator());
    }
    // Other printable characters, such as letters, are swallowed as well.
    return true;
}

bool TFrmEntradasSalidasCaja::eventFilter(QObject* watched, QEvent* event) {
    if (watched == spinimporte) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Left alone so that the dialog can still accept or cancel with them.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
                return false;
            return amountKey(key);
        }
        // The length is checked when the field is left, not at each key. The visibility test
        // avoids the message while the window is being hidden.
        if (event->type() == QEvent::FocusOut && spinimporte->text().size() > maxAmountLength &&
            isVisible()) {
            dialogs::ShowMessage("importe excesivo");
            spinimporte->setFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmEntradasSalidasCaja::descriptionKey(const QString& key) {
    if (key == touchkeys::backspace())
        DBEdit3->backspace();
    else
        DBEdit3->insert(key);
}

void TFrmEntradasSalidasCaja::refuse(const QString& es, const QString& other) {
    dialogs::alert(workstation::language() == "es" ? es : other);
}

void TFrmEntradasSalidasCaja::formasclick(TBoton* button) {
    // Clicking a checkable button toggles it, so a second touch on the chosen method would uncheck
    // it; this loop keeps exactly that one checked.
    for (TBoton* b : botones)
        b->setChecked(b == button);
    if (rowPending()) row()->setValue("id_modo_pago", button->datos.value(0).trimmed());

    // The machine is used only when it is switched on and the method touched is the one named in
    // the settings.
    if (setting("cajonintactivo", "N") != "Y" || setting("cajonformapago") != button->text()) return;
    DBEdit3->setFocus();
    if (tipo() < 0) {
        refuse("Debe especificar un tipo de movimiento (pago o cobro).",
               "The movement type field is required. Especify income or withdrawal");
        return;
    }
    // The order carries whole cents: 12.50 paid out is sent as "pay,1250". The sign is not changed
    // here, since the word already gives the direction.
    const qint64 amount = rowPending() ? workstation::cents(row()->number("importe")) : 0;
    sendToCashMachine((tipo() == 0 ? "pay," : "charge,") + QString::number(amount));
}

QString TFrmEntradasSalidasCaja::commandFile() {
    return QDir(setting("rutadircajon")).filePath("command.txt");
}

QString TFrmEntradasSalidasCaja::responseFile() {
    return QDir(setting("rutadircajon")).filePath("response.txt");
}

bool TFrmEntradasSalidasCaja::writeCommand(const QString& line) {
    // An answer left from an earlier order must never be read as the answer to this one.
    QFile::remove(responseFile());
    // Written whole and then renamed, so the machine never reads half an order.
    QSaveFile file(commandFile());
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write((line + "\r\n").toUtf8());
    // A failed write also shows up here, so true means that the complete order is in place.
    return file.commit();
}

void TFrmEntradasSalidasCaja::sendToCashMachine(const QString& command) {
    // Whoever can write the exchange folder can confirm a payment: a folder open to
    // every user of the computer is not used.
    QFileInfo folder(QFileInfo(commandFile()).absolutePath());
    if (folder.exists() && folder.permissions().testFlag(QFileDevice::WriteOther)) {
        refuse("La carpeta del cajón " + folder.absoluteFilePath() +
                   " la puede escribir cualquier usuario del equipo; no se usa el cajón.",
               "The cash machine folder " + folder.absoluteFilePath() +
                   " can be written by every user of this computer; the cash machine is not used.");
        return;
    }
    if (!writeCommand(command)) {
        refuse("No se pudo escribir la orden del cajón en " + commandFile(),
               "The cash machine order could not be written to " + commandFile());
        return;
    }
    // Remembered only once the order is written. The timer compares answers with it and ignores
    // them while it is empty.
    sentCommand_ = command;
    memocajon->setPlainText(command);
    paginas->setCurrentWidget(panelcajon);
    timercajon->start();
}

void TFrmEntradasSalidasCaja::timercajonTimer() {
    QFile file(responseFile());
    // No answer yet, or one that cannot be opened, just means waiting for the next tick.
    if (sentCommand_.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QString answer = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    memocajon->setPlainText(answer);
    // The answer must name the very order sent (the same amount, not one that
    // merely starts with it) and say that it was paid.
    const QRegularExpression echo("(?<![A-Za-z0-9])" + QRegularExpression::escape(sentCommand_.trimmed()) +
                                  "(?![0-9]|[.,][0-9])");
    // After "pay,125", an answer with "pay,1250", "pay,125.50" or "xpay,125" does not match, while
    // "pay,125 indicted" does. Anything else stays visible in the memo and the waiting goes on.
    if (!answer.contains(echo) || !answer.contains("indicted")) return;
    timercajon->stop();
    sentCommand_.clear();
    paginas->setCurrentWidget(ui->panelprincipal);
    QFile::remove(responseFile());
    TodosDerechaClick();
}

void TFrmEntradasSalidasCaja::cmbcancelarcajonClick() {
    // Polling ends and the order is forgotten before "cancel" goes out, so a late answer cannot
    // complete the movement. The row stays pending, and another method can be chosen.
    timercajon->stop();
    sentCommand_.clear();
    writeCommand("cancel");
    paginas->setCurrentWidget(ui->panelprincipal);
}

void TFrmEntradasSalidasCaja::Timer1Timer() {
    TodosDerechaClick();
}

void TFrmEntradasSalidasCaja::TodosDerechaClick() {
    // While the cash machine is asked, only its answer completes the movement.
    if (paginas->currentWidget() == panelcajon) return;
    if (!rowPending()) {
        // No till to write to: nothing is recorded.
        Timer1->stop();
        // done() ends the dialog without passing through reject(), so no question is asked.
        done(QDialog::Rejected);
        return;
    }
    Dataset& r = *row();
    if (tipo() < 0) {
        // A quick sale waits for the cashier instead of repeating the refusal.
        Timer1->stop();
        refuse("Debe especificar un tipo de movimiento (pago o cobro).",
               "The movement type field is required. Especify income or withdrawal");
        return;
    }
    if (r.text("id_modo_pago").trimmed().isEmpty()) {
        Timer1->stop();
        refuse("Debe especificar una forma de pago/cobro.", "You must imput a payment method");
        return;
    }
    // Text that is no amount ("abc", nothing, a pasted "12;34") is refused, never
    // recorded as a movement of 0.00.
    double typed = 0;
    // Parsed from the text and not read from the row, where amountEdited has already turned
    // unreadable input into 0. Infinite and not-a-number values are refused too.
    if (!workstation::parseAmount(spinimporte->text(), typed) || !std::isfinite(typed)) {
        Timer1->stop();
        refuse("El importe \"" + spinimporte->text() + "\" no es válido.",
               "The amount \"" + spinimporte->text() + "\" is not valid.");
        spinimporte->setFocus();
        spinimporte->selectAll();
        return;
    }
    DBEdit3->setFocus();
    // Whole cents keep the sign change and the limit check exact. A payment of 12.50 becomes 1250
    // and then -1250; an amount already negative keeps its sign.
    qint64 amount = workstation::cents(r.number("importe"));
    // Money out is stored negative.
    if (tipo() == 0 && amount > 0) amount = -amount;
    // The limit is 99,000,000.00 in either direction, and that amount itself is still accepted.
    if (amount > maxCents || amount < -maxCents) {
        Timer1->stop();
        dialogs::alert("Error, importe excesivo");
        return;
    }

    TFrmFunciones::LedgerRow entry;
    entry.tipo = "E";
    entry.descripcion = r.text("descripcion");
    entry.fecha = r.value("fecha").toDate();
    entry.hora = r.value("hora").toTime();
    entry.importe = workstation::fromCents(amount);
    entry.idModoPago = r.text("id_modo_pago").trimmed();
    entry.documento = r.text("documento");
    entry.idCamarero = r.text("id_camarero");
    entry.idCaja = r.integer("id_caja");
    // These are copied as variants so that a missing value stays null; a null idVenta later means
    // the movement belongs to no sale.
    entry.idApcajas = r.value("id_apcajas");
    entry.idVenta = r.value("id_venta");
    entry.idFactura = r.value("id_factura");
    entry.serieFac = r.value("serie_fac");
    // The balance is taken while the till is locked, so two workstations never
    // build on the same previous row. A payment of a sale goes in only while the sale
    // is open, checked in the same transaction: one another till closed takes none.
    QSqlDatabase database = ModHotel->zeltahotel();
    if (facts_) {
        // Kept for the closing, which writes it with the sale locked; the sale as read for
        // this tender already tells whether it may still be paid.
        if (saleMustBeOpen && !entry.idVenta.isNull() && saleclosing::isClosedState(facts_->saleState)) {
            Timer1->stop();
            refuse(QString("La venta %1 ya no está abierta; no se cobra.").arg(entry.idVenta.toString()),
                   QString("Sale %1 is no longer open; no payment is taken.").arg(entry.idVenta.toString()));
            return;
        }
        // Nothing is written to the database on this path.
        held_ = entry;
    } else if (entry.idVenta.isNull() || !saleMustBeOpen) {
        TFrmFunciones::writeLedgerRow(database, entry);
    } else {
        // The call works on a list of payments, here just one; the entry is taken back from it
        // because the id and the balance are read below.
        QList<TFrmFunciones::LedgerRow> rows{entry};
        if (!saleclosing::writePaymentsWhileOpen(database, entry.idVenta.toLongLong(), rows)) {
            // The row stays pending and the window open, so the cashier can still cancel.
            Timer1->stop();
            refuse(QString("La venta %1 ya no está abierta; no se cobra.").arg(entry.idVenta.toString()),
                   QString("Sale %1 is no longer open; no payment is taken.").arg(entry.idVenta.toString()));
            return;
        }
        entry = rows.first();
    }
    Timer1->stop();
    // Set only after the entry was written or held, so the refusals above leave it false.
    posted_ = true;
    idPagoscobros_ = entry.idPagoscobros;
    importe_ = entry.importe;
    saldo_ = entry.saldo;
    // The ledger entry already stands for this movement; posting the form row as well would record
    // it twice.
    r.cancel();

    // The drawer opens only for a movement that got through, and not when abrircajon was switched
    // off.
    if (abrircajon) workstation::openDrawer();
    done(QDialog::Accepted);
}

void TFrmEntradasSalidasCaja::BitBtnCancelarClick() {
    Timer1->stop();
    timercajon->stop();
    // This button drops the row without asking, unlike reject().
    discardRow();
    done(QDialog::Rejected);
}

void TFrmEntradasSalidasCaja::reject() {
    // While the cash machine is asked, only "Cancelar Cobro" ends the wait.
    if (paginas->currentWidget() == panelcajon) return;
    // Escape and closing the window arrive here. The question appears only while a row is pending,
    // and answering no keeps the window and its data.
    if (rowPending() && !dialogs::askYesNo(TextoMensaje("pregpost"))) return;
    Timer1->stop();
    discardRow();
    QDialog::reject();
}
