/*
 * Plays the server side of an SMTP session on a thread of its own, with blocking sockets and no
 * event loop. The constructor starts the thread and returns once the port is known. The thread
 * then takes clients in turn, answers their commands line by line and records logins, messages and
 * commands. Those three lists are shared with the test's thread, so mutex_ guards both the
 * recording and the copies the getters return.
 */
#include "tests/support/smtppeer.h"

#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <deque>

namespace {

// Waits in steps of 100 ms so that a stop request or a closed connection ends the wait. The line
// comes back without its CR and LF; false means that no full line will come.
bool readLine(QSslSocket& s, QByteArray& line, const std::atomic<bool>& stop) {
    while (!s.canReadLine()) {
        if (stop || s.state() != QAbstractSocket::ConnectedState) return false;
        s.waitForReadyRead(100);
    }
    line = s.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return true;
}

void say(QSslSocket& s, const QByteArray& text) {
    s.write(text + "\r\n");
    s.flush();
    s.waitForBytesWritten(5000);
}

// Hands over the socket itself, so the TLS socket takes it before anything is read.
class DescriptorServer : public QTcpServer {
  public:
    std::deque<qintptr> pending;

  protected:
    // Overriding this keeps QTcpServer from making a plain QTcpSocket for the connection. The raw
    // descriptor is queued until the loop gives it to a QSslSocket.
    void incomingConnection(qintptr descriptor) override { pending.push_back(descriptor); }
};

} // namespace

SmtpPeer::SmtpPeer(const Options& options) : options_(options) {
    // Holds the constructor back until port_ is written, which is why port() needs no lock. The
    // thread has this object by reference, so it must not touch it after the release.
    QSemaphore ready;
    thread_.reset(QThread::create([this, &ready] {
        DescriptorServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        ready.release();
        while (!stop_) {
            // The wait is short so that stop_ is looked at about ten times a second while no
            // client comes.
            if (server.pending.empty() && !server.waitForNewConnection(100)) continue;
            if (server.pending.empty()) continue;
            const qintptr descriptor = server.pending.front();
            server.pending.pop_front();
            QSslSocket s;
            if (!s.setSocketDescriptor(descriptor)) continue;
            // The certificate and key are set before any handshake, since both implicit TLS and a
            // later STARTTLS use them.
            if (!options_.certFile.isEmpty()) {
                QFile cert(options_.certFile), key(options_.keyFile);
                cert.open(QIODevice::ReadOnly);
                key.open(QIODevice::ReadOnly);
                s.setLocalCertificate(QSslCertificate(cert.readAll()));
                s.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
            }
            // With implicit TLS the handshake comes before the greeting. A client that fails it is
            // dropped and the loop goes on to the next.
            if (options_.implicitTls) {
                s.startServerEncryption();
                if (!s.waitForEncrypted(10000)) continue;
            }
            Received current;
            say(s, "220 localhost ESMTP test peer");
            QByteArray line;
            while (readLine(s, line, stop_)) {
                const QByteArray upper = line.toUpper();
                {
                    // AUTH lines are cut to their first 10 characters, which is just "AUTH PLAIN"
                    // or "AUTH LOGIN". Credentials sent on lines of their own are read inside the
                    // branches below and never get here.
                    QMutexLocker lock(&mutex_);
                    commands_ << QString::fromUtf8(upper.startsWith("AUTH") ? line.left(10) : line);
                }
                if (upper.startsWith("EHLO") || upper.startsWith("HELO")) {
                    s.write("250-localhost\r\n");
                    // Once the socket is encrypted the offer is left out, so the EHLO a client
                    // repeats after STARTTLS gets a shorter list.
                    if (options_.offerStartTls && !s.isEncrypted()) s.write("250-STARTTLS\r\n");
                    if (options_.offerAuth) s.write("250-AUTH PLAIN LOGIN\r\n");
                    say(s, "250 SIZE 10000000");
                } else if (upper == "STARTTLS" && options_.offerStartTls) {
                    say(s, "220 Ready to start TLS");
                    s.startServerEncryption();
                    if (!s.waitForEncrypted(10000)) break;
                } else if (upper.startsWith("AUTH PLAIN")) {
                    // "AUTH PLAIN " has 11 characters, so what follows is the argument. A client
                    // may leave it out and send it after the 334 reply instead.
                    QByteArray arg = line.mid(11).trimmed();
                    if (arg.isEmpty()) {
                        say(s, "334 ");
                        if (!readLine(s, arg, stop_)) break;
                    }
                    // The decoded text has three parts divided by zero bytes: an identity that is
                    // often empty, the user and the password. "\0ana\0clave" gives parts 1 and 2
                    // as "ana" and "clave"; value() yields an empty text for a missing part.
                    const QList<QByteArray> parts = QByteArray::fromBase64(arg).split('\0');
                    QMutexLocker lock(&mutex_);
                    logins_ << Login{QString::fromUtf8(parts.value(1)), QString::fromUtf8(parts.value(2)),
                                     s.isEncrypted()};
                    // The login is stored before the reply, so a client that has seen the 235 can
                    // count on finding it. The lock is dropped first because say() may block for
                    // seconds.
                    lock.unlock();
                    say(s, "235 Authentication successful");
                } else if (upper.startsWith("AUTH LOGIN")) {
                    QByteArray u, p;
                    say(s, "334 VXNlcm5hbWU6");
                    if (!readLine(s, u, stop_)) break;
                    say(s, "334 UGFzc3dvcmQ6");
                    if (!readLine(s, p, stop_)) break;
                    QMutexLocker lock(&mutex_);
                    logins_ << Login{QString::fromUtf8(QByteArray::fromBase64(u)),
                                     QString::fromUtf8(QByteArray::fromBase64(p)), s.isEncrypted()};
                    lock.unlock();
                    say(s, "235 Authentication successful");
                } else if (upper.startsWith("MAIL FROM:")) {
                    // A new sender starts a new message, so recipients of an earlier one do not
                    // carry over.
                    current = Received{};
                    current.from = QString::fromUtf8(line.mid(10)).trimmed();
                    say(s, "250 OK");
                } else if (upper.startsWith("RCPT TO:")) {
                    const QString to = QString::fromUtf8(line.mid(8)).trimmed();
                    if (!options_.refuseRecipient.isEmpty() && to.contains(options_.refuseRecipient)) {
                        say(s, "550 5.1.1 Mailbox unavailable");
                    } else {
                        current.to << to;
                        say(s, "250 OK");
                    }
                } else if (upper == "DATA") {
                    say(s, "354 End data with <CR><LF>.<CR><LF>");
                    QByteArray data;
                    QByteArray l;
                    // A line with a single dot ends the message. Senders double a leading dot, so
                    // "..x" is stored as ".x". readLine() took the line end off, and CRLF is put
                    // back here.
                    while (readLine(s, l, stop_) && l != ".")
                        data += (l.startsWith("..") ? l.mid(1) : l) + "\r\n";
                    current.data = data;
                    current.encrypted = s.isEncrypted();
                    QMutexLocker lock(&mutex_);
                    messages_ << current;
                    lock.unlock();
                    say(s, "250 OK queued");
                } else if (upper == "QUIT") {
                    say(s, "221 Bye");
                    break;
                } else if (upper == "RSET" || upper == "NOOP") {
                    say(s, "250 OK");
                } else {
                    say(s, "502 Command not implemented");
                }
            }
            s.disconnectFromHost();
            if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(1000);
        }
    }));
    thread_->start();
    ready.acquire();
}

SmtpPeer::~SmtpPeer() {
    // The thread uses this object's members, so it must have finished before they are destroyed. A
    // client in the middle of a handshake can delay that by up to 10 seconds.
    stop_ = true;
    thread_->wait();
}

QList<SmtpPeer::Login> SmtpPeer::logins() const {
    QMutexLocker lock(&mutex_);
    return logins_;
}

QList<SmtpPeer::Received> SmtpPeer::messages() const {
    QMutexLocker lock(&mutex_);
    return messages_;
}

QStringList SmtpPeer::commands() const {
    QMutexLocker lock(&mutex_);
    return commands_;
}

bool SmtpPeer::makeCertificate(const QString& certFile, const QString& keyFile, const QString& name) {
    QProcess p;
    p.start("openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keyFile, "-out", certFile, "-days",
             "2", "-subj", "/CN=" + name, "-addext", "subjectAltName=DNS:" + name + ",IP:127.0.0.1"});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}
