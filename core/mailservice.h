#pragma once
#include <QString>
#include <QStringList>

class RegConfig;

// The one way the program sends mail: SMTP through libcurl. Port 465 is TLS from
// the first byte; any other port upgrades with STARTTLS when the server offers it,
// and must upgrade when a user name is set, so a password never travels in the
// clear. The server's certificate is always verified.
namespace mail {

struct Settings {
    QString server;
    int port = 25;
    QString user;
    QString password;
    QString sender;
    // Certificates trusted besides the system's (a file of PEM certificates); empty: the system's only.
    QString caFile;

    // CONFIGURACION mailserver, mailport ("25"), mailuser, mailpasswd (kept protected), mailemail.
    static Settings fromConfig(RegConfig& config);
};

struct Attachment {
    QString path;        // the file sent
    QString name;        // the name the recipient sees; empty: the file's own name
    QString contentType; // "application/pdf"
};

struct Message {
    QStringList to;
    QString subject;
    QString body;
    bool html = false;
    QList<Attachment> attachments;
};

struct Result {
    bool sent = false;
    // What went wrong, in plain words with the server's or the library's own text.
    QString error;
};

// Sends the message; blocks until the server has accepted or refused it.
Result send(const Settings& settings, const Message& message);

// Several messages over one connection to the server (a mailing): the connection
// opened by the first message is kept for the next ones until the session ends.
class Session {
  public:
    explicit Session(const Settings& settings);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Result send(const Message& message);

  private:
    Settings settings_;
    void* curl_ = nullptr;
};

} // namespace mail
