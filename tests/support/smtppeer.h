#pragma once
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

// A small SMTP server of the test's own on 127.0.0.1: plain, with STARTTLS on a
// certificate the test made, or TLS from the first byte. It answers one client
// at a time and records what it was told, so a test reads what arrived.
class SmtpPeer {
  public:
    struct Options {
        bool offerStartTls = false;
        bool implicitTls = false;
        bool offerAuth = false;
        QString certFile; // PEM certificate and key of the server
        QString keyFile;
        // A recipient containing this text is refused with 550.
        QString refuseRecipient;
    };
    struct Login {
        QString user;
        QString password;
        bool encrypted = false;
    };
    struct Received {
        QString from;
        QStringList to;
        QByteArray data; // the message as sent, without the final dot
        bool encrypted = false;
    };

    explicit SmtpPeer(const Options& options);
    ~SmtpPeer();
    int port() const { return port_; }

    QList<Login> logins() const;
    QList<Received> messages() const;
    // Commands in the order they came (AUTH lines without their secret part).
    QStringList commands() const;

    // A throw-away self-signed certificate for 127.0.0.1 and localhost, made with openssl.
    static bool makeCertificate(const QString& certFile, const QString& keyFile,
                                const QString& name = "localhost");

  private:
    void serve();
    Options options_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
    mutable QMutex mutex_;
    QList<Login> logins_;
    QList<Received> messages_;
    QStringList commands_;
};
