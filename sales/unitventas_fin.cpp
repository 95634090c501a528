// How the open sale leaves the sales screen: with a ticket through the tender
// (F1), for invoicing (F2), charged to a hotel guest's room, closed as breakage,
// invitation, own consumption or other concepts, or cancelled; and the documents,
// drawer and alerts around the end of a sale.
#include "core/dialogs.h"
#include "core/labellist.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_devices.h"
#include "printing/unitfunciones_print.h"
#include "sales/saleclosing.h"
#include "sales/unitpagar.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/touchbutton.h"

#include "ui_unitventas.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QSqlQuery>
#include <memory>
#include <optional>

namespace {

// Defaults live at the call, not in one table. A name read in several places, such as AvisosStock
// in closeSale and avisostockminimo, needs the same def in each, or an unset value would mean
// different things along one sale.
QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

// The statements of roomCharge's transaction have to run on the connection it was opened on, so
// both take it from here.
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

using workstation::byLanguage;

// Opened on first use and left open for later documents. Returns null while ModZelta does not
// exist, so a caller that reads the data itself has to test the pointer.
Dataset* company() {
    if (!ModZelta) return nullptr;
    Dataset& empresa = *ModZelta->empresa;
    if (!empresa.isOpen()) empresa.open();
    return &empresa;
}

// Documents are shown first unless the workstation prints them straight away.
bool printDirect() {
    // The result is the "straight to the printer" argument of imprimeticket and imprimealbaran. An
    // unset value counts as N, which prints without showing the document.
    return setting("MostrarPantImprimir", "N") == "N";
}

// %1 stands in both languages, and one arg() call fills both, because QString::arg replaces every
// occurrence of the lowest-numbered marker.
const char* const lostWhileClosing =
    "Se ha perdido la conexión con la base de datos al cerrar la venta %1. La venta sigue abierta y "
    "sus cobros quedan a cuenta: finalícela de nuevo.\n"
    "The database connection was lost while closing sale %1. The sale is still open and its payments "
    "are kept on account: finish it again.";

} // namespace

void TFrmVentas::setupFinishing() {
    // The endings other than F1 and F2, and the documents, sit with the screen's
    // other actions; the two layouts of the ticket with the settings.
    auto* actions = qobject_cast<QGridLayout*>(BitBtn6->parentWidget()->layout());
    // They continue the grid below its last row, as many to a row as it has columns.
    const int columns = actions ? std::max(1, actions->columnCount()) : 1;
    int next = actions ? actions->rowCount() * columns : 0;
    auto button = [this, actions, columns, &next](const char* name, const char* caption) {
        auto* b = new TouchButton(QString::fromUtf8(caption), BitBtn6->parentWidget());
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(64, 64);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (actions) actions->addWidget(b, next / columns, next % columns);
        ++next;
        return b;
    };
    cmbrotura = button("cmbrotura", "Finalizar como Rotura");
    cmbinvitacion = button("cmbinvitacion", "Finalizar como Invitación");
    cmbautoconsumo = button("cmbautoconsumo", "Finalizar como Auto Consumo");
    cmbotros = button("cmbotros", "Finalizar como Otros Conceptos F12");
    cmbcancelarventa = button("cmbcancelarventa", "Cancelar Venta F9");
    BitBtnCajon = button("BitBtnCajon", "Abrir Caja de Dinero F3");
    cmbprintlastticket = button("cmbprintlastticket", "Imprimir el último Ticket Generado F4");
    AdvGlowButton26 = button("AdvGlowButton26", "Etiquetas F6");
    auto* conf = qobject_cast<QBoxLayout*>(ui->tabconf->layout());
    auto confButton = [this, conf](const char* name, const char* caption) {
        auto* b = new TouchButton(QString::fromUtf8(caption), ui->tabconf);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(64, 56);
        // Above the spacer that closes the tab.
        if (conf) conf->insertWidget(std::max(0, conf->count() - 1), b);
        return b;
    };
    cmbconftickets = confButton("cmbconftickets", "Configuración de Tickets");
    cmbconfhabi = confButton("cmbconfhabi", "Configuración de Cargo a Huesped");
    if (setting("hosteleria", "S") == "N") cmbconfhabi->hide();

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmVentas::BitBtn1Click);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton1Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmVentas::SpeedButton1Click);
    for (auto [b, letter] : {std::pair{cmbrotura, 'R'}, std::pair{cmbinvitacion, 'I'},
                             std::pair{cmbautoconsumo, 'A'}, std::pair{cmbotros, 'O'}})
        connect(b, &QPushButton::clicked, this, [this, letter] { finalizarsincobro(QChar(letter)); });
    connect(cmbcancelarventa, &QPushButton::clicked, this, &TFrmVentas::CancelarVenta);
    connect(BitBtnCajon, &QPushButton::clicked, this, &TFrmVentas::BitBtnCajonClick);
    connect(cmbprintlastticket, &QPushButton::clicked, this, &TFrmVentas::cmbprintlastticketClick);
    connect(BitBtn6, &QPushButton::clicked, this, withRight("preticket", &TFrmVentas::BitBtn6Click));
    connect(AdvGlowButton26, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton26Click);
    connect(cmbconftickets, &QPushButton::clicked, this, &TFrmVentas::cmbconfticketsClick);
    connect(cmbconfhabi, &QPushButton::clicked, this, &TFrmVentas::cmbconfhabiClick);
    connect(Cmb_Imprimir, &QPushButton::clicked, this, &TFrmVentas::Cmb_ImprimirClick);
    connect(cmbbitcoin, &QPushButton::clicked, this, &TFrmVentas::cmbbitcoinClick);
}

// ---------------------------------------------------------------- rights

bool TFrmVentas::mayAct(const char* column, bool quiet) {
    if (permitido(column)) return true;
    // A code typed at a prompt, or the employees window elsewhere, may have changed the
    // rights: the screen shows what this employee may do.
    permisoscamareros();
    if (!quiet)
        dialogs::alert(byLanguage("No dispone de sufientes privilegios para realizar esta accion",
                                  "You do not have privileges to do this action."));
    return false;
}

std::function<void()> TFrmVentas::withRight(const char* column, void (TFrmVentas::*handler)()) {
    // A button shown to an employee may have lost its right since: it asks again when pressed.
    return [this, column, handler] {
        if (mayAct(column)) (this->*handler)();
    };
}

const char* TFrmVentas::closingRight(QChar letter) {
    switch (letter.unicode()) {
    case 'R':
        return "finrotura";
    case 'I':
        return "fininvitacion";
    case 'A':
        return "finautoconsumo";
    default:
        return "finotros";
    }
}

// ---------------------------------------------------------------- keys

bool TFrmVentas::FormKeyDown(int key) {
    // A key obeys the same privilege as the button it stands for; an employee without
    // a row has none.
    const auto allowed = [this](const char* column) { return permitido(column); };
    const std::pair<int, std::function<void()>> keys[] = {
        {Qt::Key_F1,
         [&] {
             if (allowed("finalizarventas")) BitBtn1Click();
         }},
        {Qt::Key_F2,
         [&] {
             if (allowed("finalizarventas")) AdvGlowButton1Click();
         }},
        {Qt::Key_F3,
         [&] {
             if (allowed("abrircajon")) BitBtnCajonClick();
         }},
        {Qt::Key_F4, [this] { cmbprintlastticketClick(); }},
        {Qt::Key_F5,
         [this] {
             if (!cmbbalanza->isHidden()) cmbbalanzaClick();
         }},
        {Qt::Key_F6, [this] { AdvGlowButton26Click(); }},
        {Qt::Key_F9,
         [&] {
             if (allowed("cancelartiquet")) CancelarVenta();
         }},
        {Qt::Key_F12,
         [&] {
             if (allowed("finotros")) finalizarsincobro('O');
         }},
    };
    for (const auto& [k, action] : keys)
        if (k == key) {
            action();
            return true;
        }
    return false;
}

void TFrmVentas::keyPressEvent(QKeyEvent* event) {
    // The screen's keys were acted on before the focused control saw them (previewKey).
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- finish with a ticket

bool TFrmVentas::tender(double amount) {
    // Runs the payment window for the sale and tells whether it was accepted. The window is made
    // once and reused, so what it holds may belong to an earlier sale; closeSale compares idventa
    // before it takes the payments.
    if (!pagar_) {
        pagar_ = new Tfrmpagar(this);
        // Its payments are written by the closing, in the same transaction.
        pagar_->holdPayments = true;
    }
    pagar_->startSale(int(sale.idVenta()), amount, setting("ventarapida", "N") == "S" ? "S" : "");
    // Set before the window opens, because the flag is the window's only answer read here: it has
    // to be turned false for the sale to count as unpaid. An old false from an earlier attempt
    // would otherwise refuse this one.
    sale.aceptado = true;
    dialogs::runModal(pagar_);
    // Left unpaid: what was paid stays on account of the sale.
    if (!sale.aceptado) pagar_->writeHeldOnAccount();
    return sale.aceptado;
}

void TFrmVentas::BitBtn1Click() {
    const qlonglong venta = sale.idVenta();
    sale.aceptado = true;
    if (venta <= 0 || QLineas->isEmpty()) return;
    if (!mayAct("finalizarventas")) return;
    sale.facturacancelada = false;
    // The employee who finishes is the one whose code is typed; without a valid code nothing is finished.
    if (setting("IDCamareroVentasFin", "N") == "S") {
        if (!askEmployeeCode()) return;
        if (!mayAct("finalizarventas")) return;
    }

    if (sale.cargoHabitacion()) {
        if (!roomCharge()) return;
        startNextSale(venta);
        return;
    }

    if (sale.factura()) {
        Dataset& modos = *ModHotel->Modo_Pago;
        if (!modos.isOpen()) modos.open();
        if (!modos.isEmpty()) sale.modopago = modos.text("id_modo_pago");
        if (!closeSale('f')) return;
    } else {
        if (QBusqueda->isOpen()) QBusqueda->close();
        if (!tender(sale.total())) return;
        const bool mapShown = btnvercomedor->isVisible();
        if (mapShown) btnvercomedor->setEnabled(false);
        const bool closed = closeSale('t');
        if (mapShown) btnvercomedor->setEnabled(true);
        if (!closed) return;
    }
    if (sale.facturacancelada) return;

    workstation::showOnPoleDisplay(setting("finventa", ""), setting("finventa2", ""));
    if (Cmb_Imprimir->isChecked() && !sale.factura() && !sale.cargoHabitacion()) {
        // The ticket is stored already: a printer that fails loses nothing.
        if (!TFrmFunciones::imprimeticket(int(venta), printDirect()))
            dialogs::alert(spanishOrEnglish("El ticket de la venta %1 está guardado pero no se ha impreso; "
                                            "puede imprimirlo de nuevo con F4.",
                                            "The ticket of sale %1 is saved but was not printed; print it "
                                            "again with F4.")
                               .arg(venta));
        saleHeader(venta, true);
    }
    startNextSale(venta);
}

// The flag sends BitBtn1Click along the invoice branch. closeSale takes it back when there is no
// invoicing window or no customer, so that the sale can still be finished with a ticket.
void TFrmVentas::AdvGlowButton1Click() {
    sale.setFactura(true);
    BitBtn1Click();
}

void TFrmVentas::SpeedButton1Click() {
    sale.setCargoHabitacion(true);
    BitBtn1Click();
}

// Closes the sale in the database, with mode 't' for a ticket and 'f' for an invoice. False means
// it was not closed and stays on the screen. True means it was closed, though with 'f' the caller
// must still look at facturacancelada, because the sale may have been reopened.
bool TFrmVentas::closeSale(QChar mode) {
    sale.camareroaceptado = true;
    // The presence of the file is enough; its content is not read. The series is chosen before the
    // request is filled, because the request takes serieFactura as it stands then.
    if (QFile::exists(QDir(MainWindowState::programDir()).filePath("selserie.txt"))) {
        if (windows.chooseSeries) windows.chooseSeries(*this);
        const QString serie = TModHotel::serieFactura();
        sale.setNextTicket(nextTicketNumber(serie), serie);
    }
    const qlonglong id = sale.idVenta();
    QString dni;
    if (mode == 'f') {
        // Without the invoicing window the sale cannot become an invoice: it stays open.
        if (!windows.invoice) {
            dialogs::ShowMessage("La facturación no está disponible en este puesto; la venta sigue abierta.\n"
                                 "Invoicing is not available on this workstation; the sale stays open.");
            sale.facturacancelada = true;
            sale.setFactura(false);
            return false;
        }
        dni =
            db::scalar(shop(), "select dni from ventadirecta where id_venta = ?", {id}).toString().trimmed();
        if (dni.isEmpty()) {
            // Without a customer there is no invoice: the sale stays open as it was.
            if (windows.assignCustomer) windows.assignCustomer(*this);
            // The window's choice is read from the sale in memory instead of repeating the query.
            // If no customer window is set, the value already there decides.
            dni = sale.dniAlbaran().trimmed();
            if (dni.isEmpty()) {
                sale.facturacancelada = true;
                sale.setFactura(false);
                return false;
            }
        }
    }

    saleclosing::Request request;
    request.idVenta = id;
    request.ticket = mode == 't';
    request.serie = TModHotel::serieFactura();
    request.idCamarero = sale.idCamarero();
    request.idCaja = sale.idCaja();
    request.tarifa = sale.rate();
    request.modoPago = sale.modopago;
    request.idEmpresa = Tmodzelta::idEmpresaCentro();
    request.idCentro = Tmodzelta::idCentro();
    // The payments the tender took for this sale are written by the closing.
    const bool paying = mode == 't' && pagar_ && pagar_->idventa == id && !pagar_->held.isEmpty();
    // A copy: held keeps its content until the closing is known to be committed, because
    // keepPayments still needs it if the closing fails.
    if (paying) request.payments = pagar_->held;
    request.checkMinimumStock = mode == 't' && setting("AvisosStock", "S") == "S";
    // A closing that wrote nothing leaves what was paid on account of the sale.
    auto keepPayments = [this, paying] {
        if (paying) pagar_->writeHeldOnAccount();
    };
    saleclosing::Result closed;
    try {
        closed = saleclosing::close(shop(), request);
    } catch (const saleclosing::Refused& e) {
        dialogs::ShowMessage(e.text);
        keepPayments();
        // The sale may have changed on the server, which can be why it was refused, so the header
        // is read again instead of trusting the shared copy.
        saleHeader(id, true);
        return false;
    } catch (const DbError& e) {
        // Tells two failures apart. With the connection lost, the outcome is unknown and has to be
        // looked up; with another database error, the sale is reported as still open along with
        // the server's message.
        const bool lost = saleclosing::connectionLost(e, shop());
        // The answer of a commit can be lost after the server made it: the sale is
        // closed then, and saying it is still open would have it charged twice.
        std::optional<saleclosing::Result> committed;
        if (lost) {
            try {
                committed = saleclosing::findCommitted(shop(), id);
            } catch (const DbError&) {
                // Still no server: the sale is taken to be open, as the message says.
            }
        }
        // An empty value covers three cases: the connection was not lost, the server could not be
        // asked, or it was asked and has no closing for this sale. Only here are the payments put
        // on account. If the closing was committed, it wrote them itself, and writing them again
        // would count them twice.
        if (!committed) {
            keepPayments();
            if (lost)
                dialogs::ShowMessage(QString(lostWhileClosing).arg(id));
            else
                dialogs::ShowMessage(
                    QString("No se ha podido cerrar la venta %1; sigue abierta.\nSale %1 could not "
                            "be closed; it is still open.\n\n%2")
                        .arg(id)
                        .arg(e.message()));
            try {
                saleHeader(id, true);
            } catch (const DbError&) {
                // Still no server: the header is read when it is next needed.
            }
            return false;
        }
        // The lookup's result takes the place of the one close would have returned, and the rest
        // goes on as after a normal closing.
        closed = *committed;
        // The closing that was committed could not say whether an article is at minimum stock.
        request.checkMinimumStock = false;
    }
    // Emptied once the closing has stored them, so that they cannot be written a second time on
    // account.
    if (paying) pagar_->held.clear();
    if (mode == 't' && closed.idTiquet > 0) {
        // The closing read the sale and numbered its ticket: nothing of it is read again.
        knownFor_ = id;
        // If the sale got ticket 57, the screen shows 58 for the next one. It is kept in a member
        // for startNextSale, which spares another query.
        knownNextTicket_ = closed.idTiquet + 1;
        sale.setNextTicket(knownNextTicket_, request.serie);
    } else {
        // The shared header shows the sale as it was closed.
        saleHeader(id, true);
        sale.setNextTicket(nextTicketNumber(request.serie), request.serie);
    }
    if (request.checkMinimumStock) {
        // Set here as well, because this answer is stored separately from the ticket number.
        // startNextSale uses the stored values only if the number of the finished sale matches.
        knownFor_ = id;
        knownUnderMinimum_ = closed.underMinimumStock ? 1 : 0;
    }
    if (mode == 'f') {
        // Called after the closing, so the window works on a sale that is already closed. If it is
        // cancelled, previousState from the closing's result restores the sale.
        windows.invoice(*this, dni);
        if (sale.facturacancelada) {
            // No invoice was made: the sale is open again, as it was before the route.
            saleclosing::reopen(shop(), id, closed.previousState);
            saleHeader(id, true);
        }
    }
    // True also after a reopened sale; BitBtn1Click tells the two apart by facturacancelada.
    return true;
}

// For a sale found to be closed elsewhere. Refreshing the header is a courtesy: if the read fails,
// the screen still moves on to the next sale.
void TFrmVentas::saleNoLongerOpen(qlonglong id) {
    dialogs::ShowMessage(QString("La venta %1 ya no está abierta; se empieza una venta nueva.\n"
                                 "Sale %1 is no longer open; a new sale is started.")
                             .arg(id));
    try {
        saleHeader(id, true);
    } catch (const DbError&) {
        // The header is read when it is next needed.
    }
    startNextSale(id);
}

// Clears the screen for a new sale and gives the stock warning for the finished one. What
// closeSale left in the known members is used if it belongs to that sale; otherwise, as after an
// invoice or a room charge, the ticket number and the stock are looked up.
void TFrmVentas::startNextSale(qlonglong finished) {
    const QString serie = TModHotel::serieFactura();
    const bool known = knownFor_ == finished;
    const qlonglong next = known ? knownNextTicket_ : 0;
    // Three values: -1 not known, 0 no article at minimum, 1 at least one. Only -1 leads to a
    // query below; 0 ends without a message.
    const int under = known ? knownUnderMinimum_ : -1;
    // Copied first and then cleared, so the stored answers serve one sale and cannot reach a later
    // one.
    knownFor_ = 0;
    knownNextTicket_ = 0;
    knownUnderMinimum_ = -1;
    sale.setNextTicket(next > 0 ? next : nextTicketNumber(serie), serie);
    sale.setTotal(0);
    GuardarLineas('n');
    if (radiobloque->isVisible()) setItemIndex(radiobloque, 0);
    if (under < 0)
        avisostockminimo(finished);
    else if (under > 0)
        minimumStockAlert();
}

// ---------------------------------------------------------------- charge to a guest's room

bool TFrmVentas::roomCharge() {
    const qlonglong venta = sale.idVenta();
    sale.aceptado = true;
    modoteclado = 'E';
    {
        TFrmTeclado keypad(this);
        dialogs::runModal(&keypad);
    }
    if (!sale.aceptado) return false;

    // The guest staying in the room; without one nobody is charged and the lines stay.
    auto stay = std::make_unique<Dataset>("cardex", TModHotel::connectionName);
    stay->setSql("select * from cardex where check_out = 'N' and id_habitacion = ? order by fecha_fin desc "
                 "limit 1");
    stay->setParams({sale.habitacion.trimmed()});
    stay->open();
    if (sale.habitacion.trimmed().isEmpty() || stay->isEmpty()) {
        QString text = TextoMensaje("habincorrecta");
        if (text.isEmpty()) text = "No hay ningún huésped alojado en esa habitación.";
        dialogs::alert(text);
        return false;
    }

    // The printed charge reads the sale and its lines as they were charged.
    Dataset& header = saleHeader(venta, true);
    QLineas->refresh();
    try {
        db::writeTransaction(shop(), [&] {
            SqlTransaction transaction(shop());
            QSqlQuery lines = db::run(shop(),
                                      "select id_tipo_comg, id_complementog, pvptiquet, avgiva, cantidad "
                                      "from ventadir_comg where id_venta = ? order by id_linea",
                                      {venta});
            const QDate today = QDate::currentDate();
            while (lines.next()) {
                const double vat = lines.value(3).toDouble();
                db::run(shop(),
                        "INSERT INTO car_comg (id_tipo_hab, id_habitacion, fecha_ini, fecha_fin, id_empresa, "
                        "id_centro, id_tipo_comg, id_complementog, precio, cantidad, fecha_servico, iva) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {stay->value("id_tipo_hab"), stay->value("id_habitacion"), stay->value("fecha_ini"),
                         stay->value("fecha_fin"), Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(),
                         lines.value(0), lines.value(1),
                         TFrmFunciones::RestaIVA(lines.value(2).toDouble(), vat), lines.value(4), today,
                         TFrmFunciones::Redondea(2, vat)});
            }
            // Every charge is written: the lines leave the sale. Its header stays as it
            // was, without lines.
            db::run(shop(), "delete from ventadir_comg where id_venta = ?", {venta});
            transaction.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        saleHeader(venta, true);
        QLineas->refresh();
        return false;
    }
    Dataset* empresa = company();
    if (!TFrmFunciones::LLamaReports("TiquetHabi", true, &header, empresa, QLineas, stay.get()))
        dialogs::alert(TFrmFunciones::knownTranslation(
                           "Los cargos a la habitación %1 están guardados pero no se han impreso.")
                           .arg(sale.habitacion.trimmed()));
    return true;
}

// ---------------------------------------------------------------- closing without payment

void TFrmVentas::finalizarsincobro(QChar letter) {
    const qlonglong venta = sale.idVenta();
    if (venta <= 0 || QLineas->isEmpty()) return;
    if (!permiteTicketImpreso(
            "Ya se ha impreso el ticket, no dispone de sufientes privilegios para realizar esta accion"))
        return;
    if (!mayAct(closingRight(letter))) return;
    tender(0);
    avisostockminimo(venta);
    if (!sale.aceptado) return;
    if (letter == 'O') {
        if (Cmb_Imprimir->isChecked()) BitBtn6Click();
        BitBtnCajonClick();
    }
    finalizarotros(letter);
}

void TFrmVentas::finalizarotros(QChar letter) {
    const qlonglong venta = sale.idVenta();
    if (venta <= 0 || QLineas->isEmpty()) return;
    if (setting("IDCamareroVentasFin", "N") == "S" && !askEmployeeCode()) return;
    if (!mayAct(closingRight(letter))) return;
    const QDateTime now = QDateTime::currentDateTime();
    try {
        // A sale another workstation finished meanwhile keeps the state it got there.
        const int changed = db::run(shop(),
                                    "update ventadirecta set id_camarero = ?, cerrada = ?, fecha_venta = ?, "
                                    "hora = ?, serie = ? where id_venta = ? and " +
                                        TModHotel::saleOpenSql(),
                                    {sale.idCamarero(), QString(letter), now.date(), now.time(),
                                     TModHotel::serieFactura(), venta})
                                .numRowsAffected();
        if (changed == 0) {
            dialogs::ShowMessage(TFrmFunciones::knownTranslation("La venta %1 ya está cerrada.").arg(venta));
            saleHeader(venta, true);
            return;
        }
    } catch (const DbError& e) {
        if (saleclosing::connectionLost(e, shop()))
            dialogs::ShowMessage(QString(lostWhileClosing).arg(venta));
        else
            dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    saleHeader(venta, true);
    sale.setTotal(0);
    GuardarLineas('n');
}

// ---------------------------------------------------------------- drawer and documents

void TFrmVentas::BitBtnCajonClick() {
    if (!mayAct("abrircajon")) return;
    if (setting("IDCamareroCajon", "N") == "S") {
        sale.camareroaceptado = false;
        askEmployeeCode();
        if (!sale.camareroaceptado) return;
        // The drawer opens for whoever typed the code, with that employee's right.
        if (!mayAct("abrircajon")) return;
    }
    if (setting("modoapertura", "1") == "1") {
        try {
            TFrmFunciones::EscapeCajon(setting("cadena", ""), setting("puerto", ""));
        } catch (const TFrmFunciones::DeviceError& e) {
            TFrmFunciones::tratarexcepciones(this, e.text);
        }
    } else if (!TFrmFunciones::EscapeCajon2(setting("impresora2", ""), setting("cadena2", ""))) {
        dialogs::alert("No se ha podido abrir el cajón.");
    }
}

void TFrmVentas::cmbprintlastticketClick() {
    // Picks the highest id_venta that has a ticket, so sales closed without one are passed over.
    // With no ticket at all the value is null and nothing is printed.
    const QVariant last = db::scalar(
        shop(),
        "select id_venta from ventadirecta where id_tiquet is not null order by id_venta desc limit 1");
    if (!last.isNull()) TFrmFunciones::imprimeticket(last.toInt(), false);
}

void TFrmVentas::BitBtn6Click() {
    if (sale.idVenta() <= 0) return;
    TFrmFunciones::imprimealbaran(int(sale.idVenta()), printDirect());
    saleHeader(sale.idVenta(), true);
}

// The false shows the document first whatever MostrarPantImprimir says, which is what working on
// its layout needs.
void TFrmVentas::cmbconfticketsClick() {
    if (sale.idVenta() > 0) TFrmFunciones::imprimeticket(int(sale.idVenta()), false);
}

void TFrmVentas::cmbconfhabiClick() {
    if (sale.idVenta() <= 0) return;
    Dataset& header = saleHeader(sale.idVenta(), true);
    // The report roomCharge prints, here not sent straight out and without a stay, since no guest
    // has been chosen.
    TFrmFunciones::LLamaReports("TiquetHabi", false, &header, company(), QLineas);
}

void TFrmVentas::AdvGlowButton26Click() {
    const qlonglong venta = sale.idVenta();
    if (venta <= 0) return;
    Dataset& labels = *ModHotel->Auxiliar;
    if (labels.isOpen() && labels.state() != Dataset::State::Browse) labels.cancel();
    // The label list starts empty, as the article window leaves it when it opens.
    labellist::reset(shop());
    labellist::open(labels);

    QSqlQuery lines = db::run(
        shop(),
        "select l.id_complementog, l.cantidad, l.variacion, c.idinterno, c.complementog, f.tipo_comg, "
        "f.imagen, co.nombre, ta.nombre, c.unidad, c.descripcion, c.pvr, l.precio, l.descuento, l.avgiva, "
        "l.impuesto2 from ventadir_comg l "
        "left join complementog c on c.id_complementog = l.id_complementog "
        "and (c.id_empresa = l.id_empresa or l.id_empresa = '') and (c.id_centro = l.id_centro or "
        "l.id_centro = '') "
        "left join tipo_comg f on f.id_tipo_comg = c.id_tipo_comg "
        "left join colores co on co.id_color = c.id_color left join tallas ta on ta.id_talla = c.id_talla "
        "where l.id_venta = ? order by l.id_linea",
        {venta});
    struct Label {
        QVariantList fields;
        QString article;
        int variation;
        QString ownVariation;
    };
    QList<Label> rows;
    auto part = [](const QVariant& v) { return v.toString().isEmpty() ? QString() : "-" + v.toString(); };
    while (lines.next()) {
        const QString article = lines.value(0).toString();
        // The article code and the quantity with three decimals, without the separator: 2.5 gives 02500.
        const QString code =
            article + QString("%1").arg(lines.value(1).toDouble(), 6, 'f', 3, QChar('0')).remove('.');
        const double total = TFrmFunciones::Redondea(
            2, TFrmFunciones::lineTotal(lines.value(1).toDouble(), lines.value(12).toDouble(),
                                        lines.value(13).toDouble(), lines.value(14).toDouble(),
                                        lines.value(15).toDouble()));
        rows << Label{{code, lines.value(3), lines.value(4), lines.value(5), article, lines.value(6),
                       lines.value(9), lines.value(10), total, lines.value(1), lines.value(11)},
                      article,
                      lines.value(2).toInt(),
                      part(lines.value(7)) + part(lines.value(8))};
    }
    auto write = [&labels](const QVariantList& f, const QString& variation) {
        labellist::append(labels);
        const char* columns[] = {"campo1", "campo2", "campo3", "campo4", "campo5", "foto1",
                                 "campo7", "campo8", "real1",  "real2",  "real3"};
        for (int i = 0; i < 11; ++i)
            labels.setValue(columns[i], f[i]);
        labels.setValue("campo6", variation);
        labels.post();
    };
    for (const Label& l : rows) {
        QSqlQuery variations = db::run(shop(),
                                       "select color, talla, lote, caducidad from variaciones "
                                       "where id_complementog = ? and id = ?",
                                       {l.article, l.variation});
        bool any = false;
        while (variations.next()) {
            any = true;
            const QDate expiry = variations.value(3).toDate();
            write(l.fields, part(variations.value(0)) + part(variations.value(1)) +
                                part(variations.value(2)) + part(TFrmFunciones::printedDate(expiry)));
        }
        if (!any) write(l.fields, l.ownVariation);
    }
    labels.refresh();
    TFrmFunciones::LLamaReports("CodBarras", false, company(), nullptr, &labels);
}

// Separate from the click so that the caption can be set from a known state without writing the
// setting.
void TFrmVentas::printToggleCaption(bool on) {
    Cmb_Imprimir->setText(
        on ? byLanguage("Impresora Habilitada", "Printer Enabled", "Printer actief")
           : byLanguage("Impresora Deshabilitada", "Printer Disabled", "Printer niet actief"));
}

void TFrmVentas::Cmb_ImprimirClick() {
    const bool on = Cmb_Imprimir->isChecked();
    // Stored as Y or N, unlike the S and N of the other settings here, so whoever reads it must
    // compare with Y.
    RegConfig::current().WriteString("CONFIGURACION", "impresorahabilitada", on ? "Y" : "N");
    printToggleCaption(on);
}

// The stock question put to the database, for closings that did not answer it. It tests
// AvisosStock itself, so callers need not.
void TFrmVentas::avisostockminimo(qlonglong idVenta) {
    if (setting("AvisosStock", "S") != "S") return;
    const bool under =
        prepared::scalar(shop(), "SELECT " + saleclosing::underMinimumStockSql, {idVenta}).toInt() != 0;
    if (under) minimumStockAlert();
}

// Shared by startNextSale, when the closing already knew the answer, and avisostockminimo, when it
// had to be asked.
void TFrmVentas::minimumStockAlert() {
    dialogs::alert(byLanguage("Existen productos en Stock Mínimo",
                              "There are some products under minimum stock value",
                              "De minimum stock is bereikt voor sommige producten"));
}

void TFrmVentas::cmbbitcoinClick() {
    if (!MainWindowState::IsConnectedToInternet()) {
        dialogs::alert("Sin conexión a Internet / Not connected to Internet");
        return;
    }
    // Without an active row there is nothing to pay with, so the button opens the settings instead
    // and takes no payment on that click.
    const bool active = db::scalar(shop(), "select count(*) from bitcoin where active = 'Y'").toInt() > 0;
    if (!active) {
        if (windows.bitcoinSettings) windows.bitcoinSettings(*this);
        return;
    }
    // A total of zero opens nothing. The window function is tested because it may not be set on
    // this workstation.
    if (sale.total() != 0 && windows.bitcoinPay) windows.bitcoinPay(*this, sale.idVenta(), sale.total());
}
