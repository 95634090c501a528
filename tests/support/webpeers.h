#pragma once
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The small HTTP and FTP servers the web tests talk to: python3 scripts of ours
// (tests/support/httppeer.py, ftppeer.py) started for one test on a free port of
// 127.0.0.1 and ended with it.
class ScriptPeer {
  public:
    ScriptPeer(const QString& script, const QStringList& arguments);
    ~ScriptPeer();
    int port() const { return port_; }

  private:
    QProcess process_;
    int port_ = 0;
};

class HttpPeer {
  public:
    // With a certificate and its key (PEM files) it speaks HTTPS.
    explicit HttpPeer(const QString& certFile = {}, const QString& keyFile = {});
    int port() const { return peer_->port(); }
    QString address() const; // "127.0.0.1:port", as a shop's address is stored

    struct Request {
        QString method;
        QString path;   // "/zeltavekopencart/updateproduct.php"
        QString script; // "updateproduct.php"
        QString agent;
        QString contentType;
        QString body;
        QList<QPair<QString, QString>> fields;    // decoded, in the order sent
        QString field(const QString& name) const; // the first value of that name
        QStringList names() const;
    };
    QList<Request> requests() const;
    QList<Request> requests(const QString& script) const;
    void clear();
    // How a script (or "*": every other) answers from now on.
    void answer(const QString& script, const QString& body, int status = 200, double delaySeconds = 0);

  private:
    void writeReplies();
    QTemporaryDir dir_;
    QJsonObject replies_;
    std::unique_ptr<ScriptPeer> peer_;
};

class FtpPeer {
  public:
    // With a certificate and its key (PEM files) it offers explicit FTPS.
    explicit FtpPeer(const QString& user = "tienda", const QString& password = "secreto",
                     const QString& certFile = {}, const QString& keyFile = {});
    int port() const { return peer_->port(); }
    // The folder that is the server's "/".
    QString root() const { return dir_.filePath("root"); }
    QStringList commands() const;

  private:
    QTemporaryDir dir_;
    std::unique_ptr<ScriptPeer> peer_;
};
