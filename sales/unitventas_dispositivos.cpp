// What reaches the sales screen without anyone touching it: the weighing scale's
// weight, the bar-code scanner's codes and the count of the other open sales.
#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "printing/unitfunciones_devices.h"
#include "sales/heldsales.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/touchbutton.h"

#include <QLocale>
#include <QSerialPort>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

// Opens the port the setting names at 9600 8N1; the reason when it cannot.
bool openPort(QSerialPort& port, const QString& name, QIODevice::OpenMode mode, QString& why) {
    if (port.isOpen()) port.close();
    const QString path = TFrmFunciones::devicePath(name);
    if (path.isEmpty()) {
        why = QString("\"%1\" no es un puerto de este equipo / is not a port of this workstation").arg(name);
        return false;
    }
    port.setPortName(path);
    if (!port.open(mode)) {
        why = port.errorString();
        return false;
    }
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

// The digits of the reply at the 1-based positions from..to; anything else counts for nothing.
QString digitsAt(const QByteArray& reply, int from, int to) {
    QString out;
    for (int pos = std::max(from, 1); pos <= to && pos <= reply.size(); ++pos) {
        const char c = reply.at(pos - 1);
        if (c >= '0' && c <= '9') out += QChar(c);
    }
    return out;
}

// A code the scanner sent is over at its line end, or after this much silence.
constexpr int scannerSilenceMs = 150;

} // namespace

void TFrmVentas::setupDevices() {
    balanza = new QSerialPort(this);
    scaner = new QSerialPort(this);
    timerbalanza = new QTimer(this);
    timerbalanza->setInterval(500);
    connect(timerbalanza, &QTimer::timeout, this, &TFrmVentas::timerbalanzaTimer);
    timerscaner = new QTimer(this);
    timerscaner->setSingleShot(true);
    timerscaner->setInterval(scannerSilenceMs);
    connect(timerscaner, &QTimer::timeout, this, &TFrmVentas::timerscanerTimer);
    connect(scaner, &QSerialPort::readyRead, this, &TFrmVentas::scannerRead);
    connect(Timer1, &QTimer::timeout, this, &TFrmVentas::Timer1Timer);
    counterThread_.setMaxThreadCount(1);
    counterThread_.setExpiryTimeout(-1);
    cmbbalanza->setProperty("estado", "OFF");
    cmbbalanza->setStyleSheet("background: rgb(255, 0, 0);");
    connect(cmbbalanza, &QPushButton::clicked, this, &TFrmVentas::cmbbalanzaClick);
}

// ---------------------------------------------------------------- scale

bool TFrmVentas::balanzaEncendida() const {
    return cmbbalanza->property("estado").toString() == "ON";
}

void TFrmVentas::cmbbalanzaClick() {
    const auto off = [this] {
        cmbbalanza->setProperty("estado", "OFF");
        cmbbalanza->setStyleSheet("background: rgb(255, 0, 0);");
        cmbbalanza->setDown(false);
    };
    if (balanzaEncendida()) {
        timerbalanza->stop();
        if (balanza->isOpen()) balanza->close();
        sale.setPendingQuantity(QString());
        off();
        return;
    }
    QString why;
    if (!openPort(*balanza, setting("puertobalanza", "COM1"), QIODevice::ReadWrite, why)) {
        dialogs::alert(why);
        off();
        return;
    }
    balanza->clear(QSerialPort::Input);
    timerbalanza->start();
    cmbbalanza->setProperty("estado", "ON");
    cmbbalanza->setStyleSheet("background: rgb(0, 128, 0);");
}

void TFrmVentas::timerbalanzaTimer() {
    if (!balanza->isOpen()) return;
    const int pesoini = setting("pesoini", "0").toInt();
    const int pesofin = setting("pesofin", "0").toInt();
    const int pesodini = setting("pesodini", "0").toInt();
    const int pesodfin = setting("pesodfin", "0").toInt();
    double minimo = 0;
    if (!workstation::parseAmount(setting("pesominimo", "0"), minimo)) minimo = 0;
    if (setting("balcommode", "N") == "S") {
        const QString command = setting("balcommand", "ENQ");
        balanza->write(command == "ENQ" ? QByteArray(1, '\x05') : command.toLatin1());
    }
    const QByteArray reply = balanza->read(50);
    if (reply.isEmpty()) return;
    const QString whole = digitsAt(reply, pesoini, pesofin);
    const QString decimals = digitsAt(reply, pesodini, pesodfin);
    if (whole.isEmpty() && decimals.isEmpty()) return;
    QString quantity = whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!decimals.isEmpty()) quantity += QLocale().decimalPoint() + decimals;
    double weight = 0;
    if (!workstation::parseAmount(quantity, weight)) return;
    // A weight under the minimum is the empty plate or a hand on it: no quantity.
    sale.setPendingQuantity(weight < minimo ? QString() : quantity);
}

// ---------------------------------------------------------------- scanner

void TFrmVentas::openScanner() {
    if (setting("scaner", "N") != "S") return;
    QString why;
    // A scanner that cannot be opened is simply not used.
    if (openPort(*scaner, setting("puertoscaner", "COM1"), QIODevice::ReadOnly, why))
        scaner->clear(QSerialPort::Input);
}

void TFrmVentas::scannerRead() {
    scannerBuffer_ += scaner->readAll();
    // Every complete line is a code; what follows waits for its line end or the silence.
    for (;;) {
        int end = -1;
        for (int i = 0; i < scannerBuffer_.size(); ++i)
            if (scannerBuffer_[i] == '\r' || scannerBuffer_[i] == '\n') {
                end = i;
                break;
            }
        if (end < 0) break;
        const QByteArray code = scannerBuffer_.left(end).trimmed();
        scannerBuffer_.remove(0, end + 1);
        if (!code.isEmpty()) {
            EditBarras->setText(QString::fromLatin1(code));
            lineacodbarras();
        }
    }
    if (scannerBuffer_.trimmed().isEmpty()) {
        scannerBuffer_.clear();
        timerscaner->stop();
    } else {
        timerscaner->start();
    }
}

void TFrmVentas::timerscanerTimer() {
    const QByteArray code = scannerBuffer_.trimmed();
    scannerBuffer_.clear();
    if (code.isEmpty()) return;
    EditBarras->setText(QString::fromLatin1(code));
    lineacodbarras();
}

void TFrmVentas::closeDevices() {
    timerbalanza->stop();
    timerscaner->stop();
    if (balanza->isOpen()) balanza->close();
    if (scaner->isOpen()) scaner->close();
    scannerBuffer_.clear();
}

// ---------------------------------------------------------------- open-sales counter

int TFrmVentas::threadpendientesExecute(qlonglong saleOnScreen) {
    // The shared connection belongs to the screen's thread: this one is the run's own.
    QSqlDatabase own = db::threadConnection(TModHotel::connectionName);
    return db::scalar(own,
                      "select count(*) from ventadirecta v where " + heldsales::listedSql() +
                          " and v.id_venta <> ?",
                      {saleOnScreen})
        .toInt();
}

void TFrmVentas::Timer1Timer() {
    sale.setFecha(QDate::currentDate());
    if (threadpendientes.isRunning()) return; // one run at a time
    const qlonglong onScreen = sale.idVenta();
    // The screen waits for the run before it goes, so it is there for the answer.
    TFrmVentas* screen = this;
    threadpendientes = QtConcurrent::run(&counterThread_, [screen, onScreen] {
        QString error;
        int count = 0;
        try {
            count = threadpendientesExecute(onScreen);
        } catch (const DbError& e) {
            error = e.message();
        }
        // The caption and the alert change on the screen's own thread.
        QMetaObject::invokeMethod(
            screen,
            [screen, count, error] {
                if (error.isEmpty())
                    screen->cmbcuentapendientes->setText(QString::number(count));
                else
                    dialogs::alert(error);
            },
            Qt::QueuedConnection);
    });
}

void TFrmVentas::threadpendientesCancelExecute() {
    Timer1->stop();
    threadpendientes.waitForFinished();
}
