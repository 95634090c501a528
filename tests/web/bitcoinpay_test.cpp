/*
 * Drives the bitcoin payment window against a local HTTP peer that plays the helper and a test
 * database holding the node's settings, the prices and the saved requests. A test first sets the
 * peer's answer and the price rows, then calls FormShow, and afterwards looks in three places: the
 * widgets, the posts the peer kept and the bitcoinlabel table. The price is judged before the
 * helper is asked, so a refused price must leave no post behind. The last test enters through the
 * hook of the sales screen instead, which covers the wiring as well.
 */
#include "app/wiring.h"
#include "core/secrets.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "printing/unitfunciones_print.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/dbfixture.h"
#include "tests/web/helperpeer.h"
#include "web/bitcoinhelper.h"
#include "web/unitbitcoinpay.h"
#include "widgets/touchbutton.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QUrlQuery>

namespace {

// Form encoding writes a space as a plus, which QUrlQuery would leave as it stands, so pluses
// become spaces before parsing. A real plus travels as %2B and is not touched by the replacement.
QUrlQuery form(const QByteArray& body) {
    return QUrlQuery(QString::fromUtf8(body).replace('+', ' '));
}

} // namespace

// Starts with one active node in EUR and no price at all: a test that wants a payment request has
// to call rate() before it opens the window.
class BitcoinPay : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        // Texts formatted through the default QLocale then have a decimal point whatever the
        // language of the machine, so that exact comparisons hold everywhere.
        QLocale::setDefault(QLocale::c());
        settings().WriteString("CONFIGURACION", "bitcoinhelper", peer.url());
        // The password is stored sealed with this test's own key file. The post expected later
        // carries it in clear, which shows that the window unsealed it.
        const QString sealed = secrets::protect("node-secret", settings().installationKeyFileName());
        shopExec("insert into bitcoin (active, currency, rpchost, rpcuser, rpcpasswd, rpcport) "
                 "values ('Y', 'EUR', '127.0.0.1', 'nodeuser', ?, '8332')",
                 {sealed});
        // The runner is a static member that outlives the test, so the previous one is kept for
        // TearDown to put back.
        realRunner = TFrmFunciones::reportRunner;
        // Stands in for printing: notes the report's key and the address in its first data set,
        // and reports success. A run without data sets leaves the address empty.
        TFrmFunciones::reportRunner = [this](const TFrmFunciones::ReportRun& run) {
            runs << run.key;
            printedAddress = run.sets.value(0) ? run.sets[0]->text("address") : QString();
            return true;
        };
    }
    void TearDown() override {
        // The lambda holds a pointer to this fixture, so it must be gone from the static member
        // before the fixture is destroyed.
        TFrmFunciones::reportRunner = realRunner;
        DbTest::TearDown();
    }
    // Stores the time of the last trade as Unix seconds counted back from now: rate(40000, 60) is
    // a price one minute old.
    void rate(double close, qint64 secondsAgo, const QString& currency = "EUR") {
        shopExec("insert into bitchange (currency, symbol, close, last_trade) values (?, 'market', ?, ?)",
                 {currency, close, double(QDateTime::currentSecsSinceEpoch() - secondsAgo)});
    }
    // Fills in the amount and the label and nothing else; prices, settings and helper come into
    // play when the test calls FormShow.
    std::unique_ptr<Tfrmbitcoinpay> window(double importe = 50, const QString& etiqueta = "17") {
        auto w = std::make_unique<Tfrmbitcoinpay>();
        w->importe = importe;
        w->etiqueta = etiqueta;
        return w;
    }
    int labels() const { return shopScalar("select count(*) from bitcoinlabel").toInt(); }

    // Members are constructed before SetUp runs, so the peer's address can already be written to
    // the settings there.
    HelperPeer peer;
    std::function<bool(const TFrmFunciones::ReportRun&)> realRunner;
    QStringList runs;
    QString printedAddress;
};

TEST_F(BitcoinPay, AnAddressFromTheHelperBecomesAPaymentRequestWithItsQrCode) {
    const QString address = "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq";
    // The answer ends in a line break, while the address is compared below without it: the window
    // has to trim the reply.
    peer.answer("/bitcoin/index.php", address.toUtf8() + "\n");
    rate(39000, 7200); // older and lower: not the newest
    rate(40000, 60);
    rate(1, 10, "USD"); // another currency
    auto w = window();
    ASSERT_TRUE(w->FormShow());

    // 50 / 40000 = 0.00125. The older price would have given 50 / 39000 = 0.00128205, so the
    // result also tells which row was taken.
    EXPECT_DOUBLE_EQ(w->amountBtc(), 0.00125);
    EXPECT_EQ(w->labelcambio->text().left(22).toStdString(), "1 BTC = 40000.00 EUR -");
    ASSERT_EQ(peer.posts().size(), 1);
    // The body is compared as one text, which fixes the names, their order and the way the amount
    // is written.
    const QString expected =
        "host=127.0.0.1&port=8332&user=nodeuser&passwd=node-secret&amount=0.00125&label=17";
    EXPECT_EQ(QString::fromUtf8(peer.posts()[0].body).toStdString(), expected.toStdString());

    EXPECT_EQ(labels(), 1);
    EXPECT_EQ(shopScalar("select address from bitcoinlabel").toString(), address);
    EXPECT_EQ(shopScalar("select label from bitcoinlabel").toString(), "17");
    EXPECT_DOUBLE_EQ(shopScalar("select amount from bitcoinlabel").toDouble(), 0.00125);
    // The stored bytes must decode as a PNG of equal width and height, as a QR code is square.
    // What the code says is not read back; the payment address behind it is compared as text
    // below.
    const QImage qr = QImage::fromData(shopScalar("select qr from bitcoinlabel").toByteArray(), "PNG");
    EXPECT_FALSE(qr.isNull());
    EXPECT_EQ(qr.width(), qr.height());
    EXPECT_EQ(w->paymentUri().toStdString(), "bitcoin:" + address.toStdString() + "?amount=0.00125&label=17");
    EXPECT_EQ(w->lbladdress->text(), address);
    EXPECT_FALSE(w->imgqr->pixmap().isNull());
    // isHidden reports the button's own flag, so the check does not depend on the window being on
    // screen, as isVisible would.
    EXPECT_FALSE(w->cmbimprimir->isHidden());
    EXPECT_FALSE(w->cmbcomprobar->isHidden());

    // The check asks what the address received at the confirmations chosen.
    peer.answer("/bitcoin/checkpayment.php", "0.00125");
    w->spinconfirmations->setValue(9); // at most 6
    EXPECT_EQ(w->spinconfirmations->value(), 6);
    // A number other than the limit, so that the post shows the chosen value was sent and not the
    // maximum.
    w->spinconfirmations->setValue(3);
    w->cmbcomprobarClick();
    ASSERT_EQ(peer.posts().size(), 2);
    EXPECT_EQ(peer.posts()[1].path, "/bitcoin/checkpayment.php");
    EXPECT_EQ(form(peer.posts()[1].body).queryItemValue("address"), address);
    EXPECT_EQ(form(peer.posts()[1].body).queryItemValue("confirmations"), "3");
    EXPECT_EQ(form(peer.posts()[1].body).queryItemValue("passwd"), "node-secret");
    EXPECT_EQ(w->lblrecibido->text(), "Recibido: 0.00125");

    // The receipt: its report row is made once, the report reads the payment's row.
    shopExec("delete from reports where clave = 'bitcoinpay'");
    w->cmbimprimirClick();
    // The second click finds the row the first one wrote: the report runs twice, yet one row is
    // left.
    w->cmbimprimirClick();
    EXPECT_EQ(shopScalar("select count(*) from reports where clave = 'bitcoinpay'").toInt(), 1);
    // In SQL concat gives null as soon as one part is null, so this comparison also shows that all
    // six columns were filled.
    EXPECT_EQ(
        shopScalar("select concat(orden, '|', descripcion, '|', mascara, '|', impresora, '|', copias, '|', "
                   "impresora2) from reports where clave = 'bitcoinpay'")
            .toString()
            .toStdString(),
        "0|Bitcoin|Listados\\bitcoin.fr3|Default|1|None");
    EXPECT_EQ(runs, QStringList({"bitcoinpay", "bitcoinpay"}));
    EXPECT_EQ(printedAddress, address);
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join(" | ").toStdString();
}

// A bad reply does not make FormShow fail, unlike a missing price: the window still opens, but
// with an alert, no address, no saved row and both buttons hidden.
TEST_F(BitcoinPay, WhatTheHelperAnswersIsUsedOnlyWhenItIsAnAddress) {
    rate(40000, 60);
    // Two of these replies contain a well-formed address with something around it. The reply has
    // to be an address as a whole; finding one inside it is not enough.
    const struct {
        QByteArray reply;
        const char* alert;
    } cases[] = {
        {"../../../tmp/victim", "no valid address"},
        {"error", "Error"},
        {"1BoatSLRHtKNngkdXEeobR76b53LETtpyT; drop table bitcoinlabel", "no valid address"},
        {"<b>bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq</b>", "no valid address"},
        {"BC1QAR0SRRR7XFKVY5L643LYDnw9re59gtzzwf5mdq", "no valid address"}, // mixed case
        {"", "no valid address"},
    };
    for (const auto& c : cases) {
        // The recorded dialogs outlast one round of the loop, and each case expects exactly one.
        dialogs_->seen.clear();
        peer.answer("/bitcoin/index.php", c.reply);
        auto w = window();
        EXPECT_TRUE(w->FormShow()) << c.reply.constData();
        EXPECT_EQ(labels(), 0) << c.reply.constData();
        ASSERT_EQ(dialogs_->seen.size(), 1) << c.reply.constData();
        EXPECT_EQ(dialogs_->seen[0].kind, dialogs::Kind::Alert);
        EXPECT_TRUE(dialogs_->seen[0].text.contains(c.alert)) << dialogs_->seen[0].text.toStdString();
        EXPECT_TRUE(w->cmbimprimir->isHidden());
        EXPECT_TRUE(w->cmbcomprobar->isHidden());
        EXPECT_TRUE(w->address().isEmpty());
    }
    // The accepted shapes: leading 1, leading 3, and the bc1 and tb1 forms. Bech32 allows all
    // lower or all upper case but no mixture, hence the mixed one among the refused replies above.
    for (const char* good :
         {"1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy",
          "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", "BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ",
          "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx"})
        EXPECT_TRUE(bitcoinhelper::validAddress(good)) << good;
}

// The peer would hand out a valid address, so the price alone can be what stops the payment.
TEST_F(BitcoinPay, WithoutAFreshNonZeroRateThePaymentIsRefusedAndTheHelperNeverAsked) {
    peer.answer("/bitcoin/index.php", "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const struct {
        const char* what;
        std::function<void()> prices;
        const char* message;
    } cases[] = {
        {"no rate", [] {}, "No hay cotización del bitcoin en EUR"},
        {"only another currency", [this] { rate(40000, 60, "USD"); }, "No hay cotización del bitcoin en EUR"},
        {"zero", [this] { rate(0, 60); }, "cotización del bitcoin en EUR es 0"},
        {"stale", [this] { rate(40000, 2 * 3600); }, "demasiado antigua"},
    };
    for (const auto& c : cases) {
        // Prices of the previous case would otherwise still count; each case inserts its own after
        // this.
        shopExec("delete from bitchange");
        dialogs_->seen.clear();
        c.prices();
        auto w = window();
        EXPECT_FALSE(w->FormShow()) << c.what;
        ASSERT_EQ(dialogs_->seen.size(), 1) << c.what;
        EXPECT_TRUE(dialogs_->seen[0].text.contains(c.message))
            << c.what << ": " << dialogs_->seen[0].text.toStdString();
        // The posts are not cleared between cases, so an empty list here covers the earlier rounds
        // too.
        EXPECT_TRUE(peer.posts().isEmpty()) << c.what;
        EXPECT_EQ(labels(), 0);
    }
    // How old a price may be is a setting.
    shopExec("delete from bitchange");
    // The same two hours that were refused as stale pass once the setting is 180.
    rate(40000, 2 * 3600);
    settings().WriteInteger("CONFIGURACION", "bitcoinrateage", 180);
    EXPECT_TRUE(window()->FormShow());
    EXPECT_EQ(labels(), 1);
}

TEST_F(BitcoinPay, TheNodePasswordGoesOnlyToAHelperOnThisMachineOrOverHttps) {
    rate(40000, 60);
    peer.answer("/bitcoin/index.php", "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    settings().WriteString("CONFIGURACION", "bitcoinhelper", "http://192.0.2.7:4406");
    // The refusal is an alert inside a window that still opens, so FormShow returns true and the
    // missing label row is the sign that no request was made.
    EXPECT_TRUE(window()->FormShow());
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_TRUE(dialogs_->seen[0].text.contains("must be on this machine or use https"));
    EXPECT_EQ(labels(), 0);
    for (const char* url : {"http://127.0.0.1:4406", "http://localhost:4406", "http://[::1]:4406",
                            "https://helper.example.com"})
        EXPECT_TRUE(bitcoinhelper::mayCarryPassword(QUrl(url))) << url;
    // Plain http is refused even for an address of the local network, and a scheme other than http
    // or https even on this machine.
    for (const char* url : {"http://192.168.1.5:4406", "http://helper.example.com", "ftp://127.0.0.1", ""})
        EXPECT_FALSE(bitcoinhelper::mayCarryPassword(QUrl(url))) << url;

    // A workstation without the installation key cannot read the sealed password and says so.
    settings().WriteString("CONFIGURACION", "bitcoinhelper", peer.url());
    // The helper's address is acceptable again by now, so the unreadable password is the one thing
    // left that can stop the request.
    QFile::remove(settings().installationKeyFileName());
    dialogs_->seen.clear();
    EXPECT_TRUE(window()->FormShow());
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_TRUE(dialogs_->seen[0].text.contains("llave de la instalación"));
    EXPECT_TRUE(peer.posts().isEmpty());

    // A password an earlier installation stored in clear is still read.
    shopExec("update bitcoin set rpcpasswd = 'plain-old'");
    dialogs_->seen.clear();
    EXPECT_TRUE(window()->FormShow());
    // The first post of this test to arrive: the two attempts before it ended without reaching the
    // peer.
    ASSERT_EQ(peer.posts().size(), 1);
    EXPECT_EQ(form(peer.posts()[0].body).queryItemValue("passwd"), "plain-old");
    // ... and sealed where it lies, so the shop database no longer holds it in clear.
    const QString now = shopScalar("select rpcpasswd from bitcoin").toString();
    EXPECT_TRUE(secrets::isProtected(now));
    // The key file of SetUp was removed above, so reading the value back needs a key file that
    // exists again after the sealing.
    EXPECT_EQ(secrets::unprotect(now, settings().installationKeyFileName()), "plain-old");
    dialogs_->seen.clear();
    // This time the password is read from its sealed form and must come out the same.
    EXPECT_TRUE(window()->FormShow());
    ASSERT_EQ(peer.posts().size(), 2);
    EXPECT_EQ(form(peer.posts()[1].body).queryItemValue("passwd"), "plain-old");
}

TEST_F(BitcoinPay, TheAmountInBitcoinIsRoundedToEightDecimalsHalvesToEven) {
    // 2.5 / 1e8 is 2.5 units of the eighth decimal and becomes 2, while 3.5 becomes 4. Rounding
    // halves up would give 3 and 4, so the pair tells the two rules apart. The texts also rule out
    // an exponent such as 2e-08 and trailing zeros.
    const struct {
        double amount, rate, btc;
        const char* text;
    } cases[] = {
        {50.00, 40000, 0.00125, "0.00125"},
        {2.5, 1e8, 0.00000002, "0.00000002"}, // an exact half: to the even digit
        {3.5, 1e8, 0.00000004, "0.00000004"},
        {10, 30000, 0.00033333, "0.00033333"},
        {20, 30000, 0.00066667, "0.00066667"},
        {1234.56, 1, 1234.56, "1234.56"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Tfrmbitcoinpay::toBtc(c.amount, c.rate), c.btc) << c.amount << " / " << c.rate;
        EXPECT_EQ(Tfrmbitcoinpay::btcText(Tfrmbitcoinpay::toBtc(c.amount, c.rate)).toStdString(), c.text);
    }
}

// "Cobro Bitcoin" of the sales screen, through the wiring the program uses.
class BitcoinFromTheSalesScreen : public SalesTest {
  protected:
    HelperPeer peer;
};

TEST_F(BitcoinFromTheSalesScreen, ThePaymentWindowShowsTheSalesRequestAndANoRateSaleNeverOpensIt) {
    wireWeb(); // the sales fixture starts from empty seams
    QLocale::setDefault(QLocale::c());
    settings().WriteString("CONFIGURACION", "bitcoinhelper", peer.url());
    shopExec("insert into bitcoin (active, currency, rpchost, rpcuser, rpcpasswd, rpcport) "
             "values ('Y', 'EUR', '127.0.0.1', 'nodeuser', 'pw', '8332')");
    peer.answer("/bitcoin/index.php", "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy");
    open();
    scan("8410001"); // 12.10
    ASSERT_DOUBLE_EQ(screen->sale.total(), 12.10);

    // No price yet: said, and no window.
    TFrmVentas::windows.bitcoinPay(*screen, saleId(), screen->sale.total());
    EXPECT_TRUE(dialogs_->saw("No hay cotización del bitcoin en EUR"));
    EXPECT_EQ(dialogs_->pending(), 0);

    shopExec("insert into bitchange (currency, symbol, close, last_trade) values ('EUR', 'm', 40000, ?)",
             {double(QDateTime::currentSecsSinceEpoch())});
    QString shownAddress, shownAmount, caption;
    // Registered before the call, since the handler acts while the window is open: it copies the
    // texts and closes the window. For a dialog of another type it leaves the texts empty, and the
    // comparisons below fail.
    dialogs_->modal([&](QDialog* d) {
        auto* w = qobject_cast<Tfrmbitcoinpay*>(d);
        if (!w) return 0;
        caption = w->windowTitle();
        shownAddress = w->lbladdress->text();
        shownAmount = w->lblamount->text();
        w->cmbsalirClick();
        return 0;
    });
    TFrmVentas::windows.bitcoinPay(*screen, saleId(), screen->sale.total());
    EXPECT_EQ(dialogs_->pending(), 0);
    EXPECT_EQ(caption, "Bitcoin");
    EXPECT_EQ(shownAddress, "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy");
    // 12.10 / 40000 = 0.0003025. The label pads it to eight decimals, whereas the saved amount
    // carries no trailing zero.
    EXPECT_EQ(shownAmount, "0.00030250 BTC");
    EXPECT_EQ(shopScalar("select concat(label, '|', amount) from bitcoinlabel").toString(),
              QString::number(saleId()) + "|0.0003025");
    // The window records no payment of its own in the till.
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_venta = ?", {saleId()}).toInt(), 0);
}
