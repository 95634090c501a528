/*
 * Sends real messages through mail::send to an SmtpPeer on the local machine and compares what the
 * peer recorded with what was sent. The fixture makes a certificate and a small PDF; to() points
 * the settings at a peer and invoiceMail() builds the message, which each test then alters. The
 * tests cover plain and encrypted delivery, refusals, errors found before connecting, and reading
 * the settings. The last one passes the received bytes to Python's mail parser to check the
 * headers from the reader's side.
 */
#include "core/mailservice.h"
#include "core/regconfig.h"
#include "tests/support/dbfixture.h"
#include "tests/support/smtppeer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

namespace {

// The decoded body of the part whose headers name this file.
QByteArray attachmentOf(const QByteArray& data, const QByteArray& fileName) {
    const int at = data.indexOf("filename=\"" + fileName + "\"");
    // An empty result makes the caller's comparison with the PDF bytes fail, so a missing
    // attachment is reported there.
    if (at < 0) return {};
    const int start = data.indexOf("\r\n\r\n", at);
    // The body ends at the line break before the next boundary. Base64 has no hyphen, so the
    // search cannot stop inside the encoded data.
    const int end = data.indexOf("\r\n--", start);
    return QByteArray::fromBase64(data.mid(start + 4, end - start - 4).replace("\r\n", ""));
}

// The defaults give a peer without a certificate that refuses no recipient, so a test names just
// what it needs.
SmtpPeer::Options options(bool startTls, bool auth, const QString& cert = {}, const QString& key = {},
                          const QString& refuse = {}) {
    SmtpPeer::Options o;
    o.offerStartTls = startTls;
    o.offerAuth = auth;
    o.certFile = cert;
    o.keyFile = key;
    o.refuseRecipient = refuse;
    return o;
}

} // namespace

class MailService : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        cert_ = tmp_->filePath("server.pem");
        key_ = tmp_->filePath("server.key");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its certificate.
        ASSERT_TRUE(SmtpPeer::makeCertificate(cert_, key_));
        pdf_ = tmp_->filePath("F-12.pdf");
        // The file is closed when SetUp returns, which flushes the bytes to disk before a test
        // attaches it.
        QFile f(pdf_);
        f.open(QIODevice::WriteOnly);
        // Control bytes, 0xff and a NUL show that the attachment is carried as binary. The last
        // piece needs its length given, or QByteArray would stop at the NUL. The 3021 bytes become
        // 4028 base64 characters, so the encoded body runs over many lines.
        pdfBytes_ =
            QByteArray("%PDF-1.4\n") + QByteArray(3000, '\x01') + QByteArray("\xff\x00 end\n%%EOF\n", 12);
        f.write(pdfBytes_);
    }
    // User and password stay empty, which means no login; tests that need one add it. The peer
    // must already exist, since its port is read here.
    mail::Settings to(const SmtpPeer& peer) {
        mail::Settings s;
        s.server = "127.0.0.1";
        s.port = peer.port();
        s.sender = "tienda@example.org";
        // The fixture's own certificate is the authority to trust, so a peer started with cert_ is
        // accepted and one with another certificate is not.
        s.caFile = cert_;
        return s;
    }
    mail::Message invoiceMail() {
        mail::Message m;
        // The empty entry must be skipped: the peer should see two recipients, not three.
        m.to = {"ana@example.org", "", "contabilidad@example.org"};
        // The dash is not ASCII, so the subject has to be sent as an encoded word.
        m.subject = "Su factura F-12 – gracias";
        m.body = "<p>Adjuntamos su <b>factura</b>.</p>";
        m.html = true;
        // The second field is left empty, and the tests still expect the name F-12.pdf, the last
        // part of the path.
        m.attachments << mail::Attachment{pdf_, {}, "application/pdf"};
        return m;
    }
    QString cert_, key_, pdf_;
    QByteArray pdfBytes_;
};

TEST_F(MailService, PlainPeerWithoutLoginGetsTheHtmlMessageAndThePdf) {
    SmtpPeer peer({});
    const mail::Result r = mail::send(to(peer), invoiceMail());
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    // Stops the test here when nothing arrived, because first() on an empty list is not allowed.
    ASSERT_EQ(peer.messages().size(), 1);
    const SmtpPeer::Received got = peer.messages().first();
    EXPECT_EQ(got.from, "<tienda@example.org>");
    EXPECT_EQ(got.to, (QStringList{"<ana@example.org>", "<contabilidad@example.org>"}));
    // The subject is 27 bytes in UTF-8 and 36 characters in base64, short enough for a single
    // encoded word, so its whole encoding can be looked for in one piece.
    EXPECT_TRUE(
        got.data.contains("Subject: =?UTF-8?B?" + QString("Su factura F-12 – gracias").toUtf8().toBase64()));
    EXPECT_TRUE(got.data.contains("text/html; charset=UTF-8"));
    EXPECT_TRUE(got.data.contains("application/pdf"));
    EXPECT_EQ(attachmentOf(got.data, "F-12.pdf"), pdfBytes_);
    EXPECT_TRUE(peer.logins().isEmpty());
}

TEST_F(MailService, StartTlsCarriesTheLoginAndTheAttachmentEncrypted) {
    // This peer offers both the upgrade and the login, and its certificate is the one to() trusts.
    SmtpPeer peer(options(true, true, cert_, key_));
    mail::Settings s = to(peer);
    s.user = "tienda";
    s.password = "p@ss w0rd";
    const mail::Result r = mail::send(s, invoiceMail());
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    ASSERT_EQ(peer.logins().size(), 1);
    EXPECT_EQ(peer.logins().first().user, "tienda");
    EXPECT_EQ(peer.logins().first().password, "p@ss w0rd");
    // The login must come after the upgrade; the same password sent before it would be recorded as
    // not encrypted.
    EXPECT_TRUE(peer.logins().first().encrypted);
    ASSERT_EQ(peer.messages().size(), 1);
    EXPECT_TRUE(peer.messages().first().encrypted);
    EXPECT_EQ(attachmentOf(peer.messages().first().data, "F-12.pdf"), pdfBytes_);
    EXPECT_TRUE(peer.commands().contains("STARTTLS"));
}

TEST_F(MailService, WithoutLoginTheUpgradeIsStillTakenWhenOffered) {
    // No login is offered or set, so encryption here depends on the peer's offer alone and not on
    // a password to protect.
    SmtpPeer peer(options(true, false, cert_, key_));
    const mail::Result r = mail::send(to(peer), invoiceMail());
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    ASSERT_EQ(peer.messages().size(), 1);
    EXPECT_TRUE(peer.messages().first().encrypted);
}

TEST_F(MailService, RefusalsSayWhyAndNeverSendThePassword) {
    // This second certificate is never given to the settings, so a peer that shows it has to be
    // refused.
    const QString otherCert = tmp_->filePath("other.pem"), otherKey = tmp_->filePath("other.key");
    ASSERT_TRUE(SmtpPeer::makeCertificate(otherCert, otherKey));
    struct Case {
        const char* name;
        SmtpPeer::Options peer;
        bool login;
        QString expected;
    };
    // A bad certificate stops the mail even without a login, so there is no falling back to a
    // plain connection. In the last case one of two recipients is refused: the other gets nothing
    // either, and the peer's reply code 550 must appear in the error.
    const QList<Case> cases{
        {"plain peer asking for the password", options(false, true), true,
         "no ofrece una conexión cifrada; la contraseña no se envía sin cifrar"},
        {"certificate nobody trusts", options(true, true, otherCert, otherKey), true,
         "certificado del servidor de correo no es válido"},
        {"certificate nobody trusts, no login", options(true, false, otherCert, otherKey), false,
         "certificado del servidor de correo no es válido"},
        {"recipient refused", options(false, false, {}, {}, "ana@"), false, "550"},
    };
    for (const Case& c : cases) {
        // A new peer for each case keeps its logins, messages and commands apart from those of the
        // case before.
        SmtpPeer peer(c.peer);
        mail::Settings s = to(peer);
        if (c.login) {
            s.user = "tienda";
            s.password = "secreto";
        }
        const mail::Result r = mail::send(s, invoiceMail());
        EXPECT_FALSE(r.sent) << c.name;
        EXPECT_TRUE(r.error.contains(c.expected)) << c.name << ": " << r.error.toStdString();
        EXPECT_TRUE(peer.logins().isEmpty()) << c.name;
        EXPECT_TRUE(peer.messages().isEmpty()) << c.name;
        EXPECT_FALSE(peer.commands().join("|").contains("secreto")) << c.name;
    }
}

TEST_F(MailService, MissingServerRecipientOrAttachmentIsRefusedBeforeConnecting) {
    // No peer is started in this test, so each error has to come from the checks made before
    // connecting.
    mail::Settings s;
    EXPECT_EQ(mail::send(s, invoiceMail()).error, "No hay servidor de correo configurado.");
    // The language is looked up when the error is made: the same call answers in English right
    // after the setting changes. It goes back to Spanish for the sentences below.
    settings().WriteString("CONFIGURACION", "idioma", "en");
    EXPECT_EQ(mail::send(s, invoiceMail()).error, "No mail server is set.");
    settings().WriteString("CONFIGURACION", "idioma", "es");
    s.server = "127.0.0.1";
    mail::Message m = invoiceMail();
    // A recipient of blanks alone counts as none.
    m.to = {" "};
    EXPECT_EQ(mail::send(s, m).error, "El mensaje no tiene destinatario.");
    m = invoiceMail();
    // This file is never created, and the error has to name it so the user knows which attachment
    // is missing.
    m.attachments.first().path = tmp_->filePath("missing.pdf");
    EXPECT_TRUE(mail::send(s, m).error.contains("missing.pdf"));
}

TEST_F(MailService, SettingsAreReadOnceWithTheirDefaultsAndTheProtectedPassword) {
    // Read before anything is written, so these are the defaults: port 25 and no server.
    mail::Settings d = mail::Settings::fromConfig(settings());
    EXPECT_EQ(d.port, 25);
    EXPECT_TRUE(d.server.isEmpty());
    // The spaces around the name must be gone when it is read back.
    settings().WriteString("CONFIGURACION", "mailserver", " smtp.example.org ");
    settings().WriteString("CONFIGURACION", "mailport", "587");
    settings().WriteString("CONFIGURACION", "mailuser", "tienda");
    settings().WriteString("CONFIGURACION", "mailpasswd", "clave");
    settings().WriteString("CONFIGURACION", "mailemail", "tienda@example.org");
    // Writes the pending values to disk, so that the separate QSettings below sees them.
    settings().sync();
    // Opens the same file without going through settings(), which gives the password back
    // readable; here the stored form is what matters.
    QSettings raw(settings().fileName(), QSettings::IniFormat);
    EXPECT_FALSE(raw.value("CONFIGURACION/mailpasswd").toString().contains("clave"));
    const mail::Settings s = mail::Settings::fromConfig(settings());
    EXPECT_EQ(s.server, "smtp.example.org");
    EXPECT_EQ(s.port, 587);
    EXPECT_EQ(s.user, "tienda");
    EXPECT_EQ(s.password, "clave");
    EXPECT_EQ(s.sender, "tienda@example.org");
}

namespace {

// The message as a mail reader takes it: Python's own mail parser, which folds, decodes and
// checks headers as readers do. Prints one "name=value" line for each thing the test looks at.
QStringList readAsAMailReader(const QByteArray& message, const QString& folder) {
    // Each call overwrites the same file, so a message has to be read completely before the next
    // one is saved.
    const QString path = folder + "/message.eml";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(message);
    // Python opens the file from another process, so it must be closed and flushed first.
    f.close();
    const char* script = R"(
import sys, email, email.policy, email.utils
raw = open(sys.argv[1], 'rb').read()
head = raw.split(b'\r\n\r\n', 1)[0]
print('ascii=' + str(all(b < 128 for b in head)))
# The library's own multipart line carries its long boundary, still far under the 998 the standard allows.
print('longest=' + str(max(len(l) for l in head.split(b'\r\n') if not l.startswith(b'Content-Type: multipart'))))
m = email.message_from_bytes(raw, policy=email.policy.default)
print('date=' + str(email.utils.parsedate_to_datetime(m['Date']) is not None))
print('id=' + str(m['Message-ID']))
print('name=' + m['From'].addresses[0].display_name)
print('address=' + m['From'].addresses[0].addr_spec)
print('to=' + ','.join(a.addr_spec for a in m['To'].addresses))
print('subject=' + str(m['Subject']))
)";
    QProcess python;
    // With -c, Python takes the script as argv[0], so the path arrives as sys.argv[1].
    python.start("python3", {"-c", script, path});
    // If Python is missing, fails or takes over 20 seconds, lines are missing from the result and
    // the caller's checks fail with what was read.
    python.waitForFinished(20000);
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(MailService, AMailReaderFindsTheDateAnIdAndTheNamesAndALongSubjectWhole) {
    SmtpPeer peer({});
    mail::Settings s = to(peer);
    // The comma belongs to the name. Left unquoted or unencoded in the header, it would split the
    // sender into two addresses.
    s.sender = "Tienda Café Ñandú, S.L. <tienda@example.org>";
    mail::Message m = invoiceMail();
    m.to = {"Ana Pérez <ana@example.org>", "contabilidad@example.org"};
    // Too long for one encoded word, so it must be split, and a character of several bytes, such
    // as the last one, may not be cut between two words.
    const QString subject = "Su factura F-12 de la tienda «Café Ñandú» – gracias por su compra, vuelva "
                            "pronto a vernos en la calle Mayor número 12 😀";
    // Plain ASCII takes the other path: the header is folded, and the reader must get the spaces
    // at the folds back unchanged.
    const QString plain = "Your invoice F-12 from the shop on the high street, with our thanks for your "
                          "purchase and our hope to see you again soon";
    for (const QString& text : {subject, plain}) {
        m.subject = text;
        const mail::Result r = mail::send(s, m);
        ASSERT_TRUE(r.sent) << r.error.toStdString();
    }
    ASSERT_EQ(peer.messages().size(), 2);
    QStringList ids;
    // The peer keeps messages in the order they came, so 0 is the accented subject and 1 the plain
    // one.
    for (int i = 0; i < 2; ++i) {
        const QStringList read = readAsAMailReader(peer.messages().at(i).data, tmp_->path());
        EXPECT_TRUE(read.contains("ascii=True")) << read.join(" | ").toStdString();
        // Checked first because first() below needs an entry; this is also where a failed Python
        // run shows.
        ASSERT_FALSE(read.filter("longest=").isEmpty()) << read.join(" | ").toStdString();
        // "longest=76" gives 76. The mail standard recommends at most 78 characters in a line, not
        // counting its line break.
        EXPECT_LE(read.filter("longest=").first().section('=', 1).toInt(), 78);
        EXPECT_TRUE(read.contains("date=True"));
        EXPECT_TRUE(read.contains("name=Tienda Café Ñandú, S.L."));
        EXPECT_TRUE(read.contains("address=tienda@example.org"));
        EXPECT_TRUE(read.contains("to=ana@example.org,contabilidad@example.org"));
        EXPECT_TRUE(read.contains("subject=" + (i == 0 ? subject : plain))) << read.join(" | ").toStdString();
        const QStringList id = read.filter("id=");
        ASSERT_EQ(id.size(), 1);
        // The id ends in the domain of the sender's address, without the display name.
        EXPECT_TRUE(id.first().endsWith("@example.org>")) << id.first().toStdString();
        ids << id.first();
    }
    // Two messages sent one after the other by the same sender still need different ids, or a
    // reader could take them for one.
    EXPECT_NE(ids.at(0), ids.at(1));
    // The envelope keeps the bare address.
    EXPECT_EQ(peer.messages().first().from, "<tienda@example.org>");
}
