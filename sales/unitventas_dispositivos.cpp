// What reaches the sales screen without anyone touching it: the weighing scale's
// weight, the bar-code scanner's codes and the count of the other open sales.
#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "printing/unitfunciones_devices.h"
#include "sales/heldsales.h"
#include "sales/scaleframes.h"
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

// A code the scanner sent is over at its line end, or after this much silence.
constexpr int scannerSilenceMs = 150;
// A port that went away is tried again this often; a scale asked this many times in a
// row without a whole reply is said not to answer.
constexpr int reopenMs = 2000;
constexpr int unansweredTicks = 6;

// Whether the port's error means it is no longer there (unplugged, closed by the system).
bool portLost(QSerialPort::SerialPortError error) {
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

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
    reopenTimer_ = new QTimer(this);
    reopenTimer_->setInterval(reopenMs);
    connect(reopenTimer_, &QTimer::timeout, this, &TFrmVentas::reopenDevices);
    connect(balanza, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (portLost(e) && balanza->isOpen()) scaleLost();
    });
    connect(scaner, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (portLost(e) && scaner->isOpen()) scannerLost();
    });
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

void TFrmVentas::showScale(bool on) {
    cmbbalanza->setProperty("estado", on ? "ON" : "OFF");
    cmbbalanza->setStyleSheet(on ? "background: rgb(0, 128, 0);" : "background: rgb(255, 0, 0);");
    if (!on) cmbbalanza->setDown(false);
}

bool TFrmVentas::openScale(QString& why) {
    if (!openPort(*balanza, setting("puertobalanza", "COM1"), QIODevice::ReadWrite, why)) return false;
    balanza->clear(QSerialPort::Input);
    scaleBuffer_.clear();
    scaleUnanswered_ = 0;
    timerbalanza->start();
    showScale(true);
    return true;
}

void TFrmVentas::cmbbalanzaClick() {
    if (balanzaEncendida() || scaleAway_) {
        // Switched off by hand: a scale that went away is not looked for any more.
        scaleAway_ = false;
        timerbalanza->stop();
        if (balanza->isOpen()) balanza->close();
        sale.setPendingQuantity(QString());
        showScale(false);
        return;
    }
    QString why;
    if (!openScale(why)) {
        dialogs::alert(why);
        showScale(false);
    }
}

void TFrmVentas::scaleLost() {
    timerbalanza->stop();
    balanza->close();
    scaleBuffer_.clear();
    // The last weight is no longer on the plate.
    sale.setPendingQuantity(QString());
    showScale(false);
    scaleAway_ = true;
    reopenTimer_->start();
    dialogs::alert("Se ha perdido la conexión con la balanza; se volverá a conectar cuando responda.");
}

void TFrmVentas::scannerLost() {
    scaner->close();
    scannerBuffer_.clear();
    timerscaner->stop();
    scannerAway_ = true;
    reopenTimer_->start();
    dialogs::alert("Se ha perdido la conexión con el lector de códigos; se volverá a conectar cuando "
                   "responda.");
}

void TFrmVentas::reopenDevices() {
    QString why;
    if (scaleAway_ && openScale(why)) scaleAway_ = false;
    if (scannerAway_ && openPort(*scaner, setting("puertoscaner", "COM1"), QIODevice::ReadOnly, why)) {
        scaner->clear(QSerialPort::Input);
        scannerAway_ = false;
    }
    if (!scaleAway_ && !scannerAway_) reopenTimer_->stop();
}

void TFrmVentas::timerbalanzaTimer() {
    if (!balanza->isOpen()) return;
    const scaleframes::Positions at{setting("pesoini", "0").toInt(), setting("pesofin", "0").toInt(),
                                    setting("pesodini", "0").toInt(), setting("pesodfin", "0").toInt()};
    double minimo = 0;
    if (!workstation::parseAmount(setting("pesominimo", "0"), minimo)) minimo = 0;
    const bool asking = setting("balcommode", "N") == "S";
    if (asking) {
        const QString command = setting("balcommand", "ENQ");
        balanza->write(command == "ENQ" ? QByteArray(1, '\x05') : command.toLatin1());
    }
    scaleBuffer_ += balanza->readAll();
    // A scale that never ends its frame is not let to fill the memory.
    if (scaleBuffer_.size() > 4096) scaleBuffer_.remove(0, scaleBuffer_.size() - 256);
    const std::optional<QByteArray> frame = scaleframes::takeLastFrame(scaleBuffer_);
    if (!frame) {
        // Asked and never answered: said once, and the weight shown is not kept.
        if (asking && ++scaleUnanswered_ == unansweredTicks) {
            sale.setPendingQuantity(QString());
            cmbbalanza->setStyleSheet("background: rgb(255, 0, 0);");
            dialogs::alert("La balanza no responde.");
        }
        return;
    }
    if (scaleUnanswered_ >= unansweredTicks) cmbbalanza->setStyleSheet("background: rgb(0, 128, 0);");
    scaleUnanswered_ = 0;
    QString quantity;
    switch (scaleframes::read(*frame, at, QLocale().decimalPoint().at(0), quantity)) {
    case scaleframes::Reading::None:
        return;
    case scaleframes::Reading::Negative:
        // A weight below zero (the tare, a plate lifted) is no quantity to sell.
        sale.setPendingQuantity(QString());
        return;
    case scaleframes::Reading::Weight:
        break;
    }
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
    reopenTimer_->stop();
    scaleAway_ = scannerAway_ = false;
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
