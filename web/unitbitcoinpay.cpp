#include "web/unitbitcoinpay.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/secrets.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_print.h"
#include "widgets/touchbutton.h"

#include "ui_unitbitcoinpay.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSqlQuery>
#include <cfenv>
#include <cmath>
#include <qrencode.h>

Tfrmbitcoinpay* frmbitcoinpay = nullptr;

namespace {

// The false keeps Qt from opening the connection here; this only fetches the one registered under
// that name.
QSqlDatabase shop() {
    return QSqlDatabase::database(TModHotel::connectionName, false);
}

// How old the newest market price may be, in minutes, before a payment is refused.
int maxRateAgeMinutes() {
    // Zero or a negative setting counts as 60, so the age check cannot be switched off by the
    // setting.
    const int m = RegConfig::current().ReadInteger("CONFIGURACION", "bitcoinrateage", 60);
    return m > 0 ? m : 60;
}

} // namespace

Tfrmbitcoinpay::Tfrmbitcoinpay(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrmbitcoinpay>()) {
    ui->setupUi(this);
    labelcambio = ui->labelcambio;
    imgqr = ui->imgqr;
    lbladdress = ui->lbladdress;
    lblamount = ui->lblamount;
    lblrecibido = ui->lblrecibido;
    spinconfirmations = ui->spinconfirmations;
    cmbcomprobar = ui->cmbcomprobar;
    cmbimprimir = ui->cmbimprimir;
    cmbsalir = ui->cmbsalir;
    lbladdress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(cmbcomprobar, &QPushButton::clicked, this, &Tfrmbitcoinpay::cmbcomprobarClick);
    connect(cmbimprimir, &QPushButton::clicked, this, &Tfrmbitcoinpay::cmbimprimirClick);
    connect(cmbsalir, &QPushButton::clicked, this, &Tfrmbitcoinpay::cmbsalirClick);
    // Until an address is there, there is nothing to check or print.
    cmbcomprobar->hide();
    cmbimprimir->hide();
    TFrmFunciones::cargartextos(this);
    // The bare caption is kept because each check shows caption plus amount; appending to the
    // label's current text would pile up the results.
    recibido_ = lblrecibido->text();
}

Tfrmbitcoinpay::~Tfrmbitcoinpay() {
    // The global is cleared only if it points to this dialog, so destroying another instance
    // leaves it alone.
    if (frmbitcoinpay == this) frmbitcoinpay = nullptr;
}

// Converts to BTC rounded to 8 decimals, an exact half going to the even last digit. With amount 1
// and rate 8000000 the quotient 0.000000125 becomes 1250, then 12.5 after the division by 100, and
// rounds to 12, giving 0.00000012; amount 3 gives 37.5 and so 0.00000038. The rate must be above
// zero, which takeRate() checks before calling. The caller's rounding mode is put back at the end.
double Tfrmbitcoinpay::toBtc(double amount, double rate) {
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST); // halves to the even digit
    // Scaled at 10 decimals first, so that a quotient such as 0.00125 that binary
    // cannot hold exactly is still seen as the half it is.
    const double scaled = std::round(amount / rate * 1e10) / 100.0;
    const double btc = std::nearbyint(scaled) / 1e8;
    std::fesetround(previous);
    return btc;
}

// Plain decimal text with a point whatever the locale, as the payment URI and the helper's form
// field need it. 0.00125 goes from "0.00125000" to "0.00125", and 10 from "10.00000000" to "10":
// the point stops the trimming before it reaches the zeros of the whole part.
QString Tfrmbitcoinpay::btcText(double btc) {
    QString t = QString::number(btc, 'f', 8);
    while (t.endsWith('0'))
        t.chop(1);
    if (t.endsWith('.')) t.chop(1);
    return t;
}

QByteArray Tfrmbitcoinpay::qrPng(const QString& text) {
    const QByteArray data = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits. Byte mode with case
    // sensitivity on keeps the letters of the address as they are.
    QRcode* code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return {};
    constexpr int cell = 6;
    constexpr int quiet = 4; // the white border readers need, in cells
    // A symbol 21 cells wide gives (21 + 8) * 6 = 174 pixels a side.
    const int side = (code->width + 2 * quiet) * cell;
    QImage img(side, side, QImage::Format_Mono);
    // In a new mono image colour index 1 is white, so this paints the background and the quiet
    // border.
    img.fill(1);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.drawRect((x + quiet) * cell, (y + quiet) * cell, cell, cell);
    p.end();
    QRcode_free(code);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

QString Tfrmbitcoinpay::paymentUri() const {
    if (address_.isEmpty()) return {};
    // The label is percent-encoded so that a space or an & in it cannot end or split the
    // parameter.
    return "bitcoin:" + address_ + "?amount=" + btcText(amount_) +
           "&label=" + QString::fromLatin1(QUrl::toPercentEncoding(etiqueta));
}

bool Tfrmbitcoinpay::takeRate() {
    currency_ = db::scalar(shop(), "select currency from bitcoin limit 1").toString();
    QSqlQuery q = db::run(shop(),
                          "select close, last_trade from bitchange where currency = ? "
                          "order by last_trade desc limit 1",
                          {currency_});
    if (!q.next()) {
        dialogs::ShowMessage(TFrmFunciones::knownTranslation(
                                 "No hay cotización del bitcoin en %1: no se puede cobrar en bitcoin.")
                                 .arg(currency_));
        return false;
    }
    rate_ = q.value(0).toDouble();
    const QDateTime traded = QDateTime::fromSecsSinceEpoch(qint64(q.value(1).toDouble()));
    if (!(rate_ > 0)) {
        dialogs::ShowMessage(TFrmFunciones::knownTranslation(
                                 "La cotización del bitcoin en %1 es 0: no se puede cobrar en bitcoin.")
                                 .arg(currency_));
        return false;
    }
    const QString when = TFrmFunciones::printedDate(traded.date()) + " " +
                         QLocale().toString(traded.time(), QLocale::ShortFormat);
    if (traded.secsTo(QDateTime::currentDateTime()) > qint64(maxRateAgeMinutes()) * 60) {
        dialogs::ShowMessage(TFrmFunciones::knownTranslation(
                                 "La cotización del bitcoin es del %1, demasiado antigua para cobrar.")
                                 .arg(when));
        return false;
    }
    labelcambio->setText("1 BTC = " + QLocale().toString(rate_, 'f', 2) + " " + currency_ + " - " +
                         TFrmFunciones::printedDate(traded.date()));
    amount_ = toBtc(importe, rate_);
    return true;
}

bool Tfrmbitcoinpay::nodeLogin(bitcoinhelper::Node& node) {
    QSqlQuery q = db::run(shop(), "select rpchost, rpcport, rpcuser, rpcpasswd from bitcoin limit 1");
    if (!q.next()) return false;
    node.host = q.value(0).toString();
    node.port = q.value(1).toString();
    node.user = q.value(2).toString();
    const QString stored = q.value(3).toString();
    try {
        node.passwd = secrets::unprotect(stored, RegConfig::current().installationKeyFileName());
    } catch (const std::exception&) {
        node.passwd.clear();
    }
    if (secrets::isProtected(stored) && node.passwd.isEmpty()) {
        dialogs::alert(
            "Este equipo no tiene la llave de la instalación: no puede leer la contraseña del nodo "
            "bitcoin.");
        return false;
    }
    if (!stored.isEmpty() && !secrets::isProtected(stored)) sealStoredPassword(stored);
    return true;
}

// A password an earlier installation left in clear is sealed where it lies: the
// shop database is read by the web pages' account too.
void Tfrmbitcoinpay::sealStoredPassword(const QString& plain) {
    try {
        const QString sealed = secrets::protect(plain, RegConfig::current().installationKeyFileName());
        db::writeTransaction(shop(), [&] {
            SqlTransaction t(shop());
            db::run(shop(), "update bitcoin set rpcpasswd = ? where rpcpasswd = ?", {sealed, plain});
            t.commit();
        });
    } catch (const std::exception&) {
        // Still usable as it is; the next payment tries again.
    }
}

void Tfrmbitcoinpay::requestAddress() {
    bitcoinhelper::Node node;
    if (!nodeLogin(node)) return;
    const bitcoinhelper::Reply reply =
        bitcoinhelper::post("/bitcoin/index.php", node, {{"amount", btcText(amount_)}, {"label", etiqueta}});
    if (!reply.ok) {
        dialogs::alert(reply.error);
        return;
    }
    if (reply.text == "error") {
        dialogs::alert("Error");
        return;
    }
    if (!bitcoinhelper::validAddress(reply.text)) {
        dialogs::alert("Error: el ayudante de bitcoin no ha dado una dirección válida.\n"
                       "Error: the bitcoin helper gave no valid address.");
        return;
    }
    address_ = reply.text;
    const QByteArray png = qrPng(paymentUri());
    try {
        db::run(shop(), "insert into bitcoinlabel (address, label, amount, qr) values (?, ?, ?, ?)",
                {address_, etiqueta, amount_, png});
    } catch (const DbError& e) {
        address_.clear();
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    lbladdress->setText(address_);
    lblamount->setText(QLocale().toString(amount_, 'f', 8) + " BTC");
    QPixmap picture;
    picture.loadFromData(png, "PNG");
    imgqr->setPixmap(picture.scaled(imgqr->minimumSize(), Qt::KeepAspectRatio, Qt::FastTransformation));
    cmbimprimir->show();
    cmbcomprobar->show();
}

bool Tfrmbitcoinpay::FormShow() {
    try {
        if (!takeRate()) return false;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    requestAddress();
    return true;
}

void Tfrmbitcoinpay::cmbcomprobarClick() {
    if (address_.isEmpty()) return;
    bitcoinhelper::Node node;
    if (!nodeLogin(node)) return;
    const int confirmations = std::clamp(spinconfirmations->value(), 0, 6);
    const bitcoinhelper::Reply reply =
        bitcoinhelper::post("/bitcoin/checkpayment.php", node,
                            {{"address", address_}, {"confirmations", QString::number(confirmations)}});
    if (!reply.ok || reply.text == "error") {
        dialogs::alert("Error");
        return;
    }
    lblrecibido->setText(recibido_ + " " + reply.text);
}

void Tfrmbitcoinpay::cmbimprimirClick() {
    if (address_.isEmpty()) return;
    try {
        if (db::scalar(shop(), "select count(*) from reports where clave = 'bitcoinpay'").toInt() == 0)
            db::run(shop(),
                    "insert into reports (orden, descripcion, mascara, clave, impresora, copias, impresora2) "
                    "values (0, 'Bitcoin', ?, 'bitcoinpay', 'Default', 1, 'None')",
                    {QStringLiteral("Listados\\bitcoin.fr3")});
        Dataset& row = *ModHotel->bitcoinlabel;
        if (!TFrmFunciones::AbrirQuery(row, "select * from bitcoinlabel where address = ?", {address_}))
            return;
        TFrmFunciones::LLamaReports("bitcoinpay", false, &row, nullptr, nullptr);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

void Tfrmbitcoinpay::cmbsalirClick() {
    close();
}
