#include "sales/salestate.h"

#include "core/typednumbers.h"

#include <QLocale>

SaleState::SaleState(QObject* parent) : QObject(parent) {}

// The early return also ends loops: a slot that writes the same value back emits nothing more.
// Doubles are compared exactly here.
template <typename T, typename Signal> void SaleState::assign(T& member, const T& value, Signal signal) {
    if (member == value) return;
    member = value;
    emit(this->*signal)();
    emit changed();
}

// For values that belong together: both are stored before the first signal, so a slot does not
// meet a new id beside the old name, and a change of one or both emits a single pair of signals.
template <typename A, typename B, typename Signal>
void SaleState::assign(A& first, const A& a, B& second, const B& b, Signal signal) {
    if (first == a && second == b) return;
    first = a;
    second = b;
    emit(this->*signal)();
    emit changed();
}

void SaleState::setIdVenta(qlonglong id) {
    assign(idVenta_, id, &SaleState::saleChanged);
}

void SaleState::setNextTicket(qlonglong number, const QString& serie) {
    assign(nextTicket_, number, serie_, serie, &SaleState::ticketChanged);
}

void SaleState::setFecha(const QDate& date) {
    assign(fecha_, date, &SaleState::dateChanged);
}

void SaleState::setRate(const QString& text) {
    assign(rate_, text, &SaleState::rateChanged);
}

// "12 - Verano" gives the head "12 " and so "12". Without a dash the digits of the whole text
// count.
QString SaleState::rateId() const {
    if (rate_ == "Default") return {};
    const int dash = rate_.indexOf('-');
    const QString head = dash < 0 ? rate_ : rate_.left(dash);
    QString digits;
    for (QChar c : head)
        if (c.isDigit()) digits += c;
    return digits;
}

void SaleState::setTarifa(const QString& text) {
    assign(tarifa_, text, &SaleState::rateChanged);
}

void SaleState::setCamarero(int id, const QString& name) {
    assign(idCamarero_, id, camarero_, name, &SaleState::waiterChanged);
}

void SaleState::setCamareroAnterior(const QString& name) {
    assign(camareroAnterior_, name, &SaleState::waiterChanged);
}

void SaleState::setMesa(const QString& table) {
    assign(mesa_, table, &SaleState::tableChanged);
}

void SaleState::setAlmacen(const QString& id, const QString& name) {
    assign(idAlmacen_, id, almacen_, name, &SaleState::warehouseChanged);
}

void SaleState::setCaja(int id, const QString& name) {
    assign(idCaja_, id, caja_, name, &SaleState::tillChanged);
}

void SaleState::setCliente(const QString& name) {
    assign(cliente_, name, &SaleState::customerChanged);
}

void SaleState::setDniAlbaran(const QString& dni) {
    assign(dniAlbaran_, dni, &SaleState::customerChanged);
}

void SaleState::setPendingQuantity(const QString& text) {
    assign(pendingQuantity_, text, &SaleState::pendingQuantityChanged);
}

bool SaleState::pendingQuantityValid() const {
    static const QStringList lone = {"-", ",", "-,", ".", "-."};
    return !lone.contains(pendingQuantity_);
}

double SaleState::pendingQuantityValue() const {
    if (pendingQuantity_.isEmpty()) return 1;
    return typednumbers::parse(pendingQuantity_).value_or(1);
}

QString SaleState::totalText() const {
    return QLocale().toString(total_, 'f', 2);
}

void SaleState::setTotal(double total) {
    assign(total_, total, &SaleState::totalChanged);
}

void SaleState::setFactura(bool on) {
    assign(factura_, on, &SaleState::invoiceChanged);
}

void SaleState::setCargoHabitacion(bool on) {
    assign(cargoHabitacion_, on, &SaleState::roomChargeChanged);
}

void SaleState::setTag(int tag) {
    assign(tag_, tag, &SaleState::tagChanged);
}
