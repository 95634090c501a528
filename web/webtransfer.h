#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <stdexcept>

// HTTP form posts and FTP transfers to an online shop, through libcurl. Every call
// blocks until it is done, gives up after its time-outs, and ends within about a
// second once the stop flag is raised, so a closing program never waits on a peer.
namespace webtransfer {

// What failed, in plain words with the library's or the peer's own text.
struct Failure : std::runtime_error {
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct Limits {
    long connectSeconds = 15;
    // Longest wait for the peer's answer to one request or one upload.
    long transferSeconds = 60;
    const std::atomic<bool>* stop = nullptr;
    // Certificates trusted besides the system's (PEM file); empty: the system's only.
    QString caFile;
};

using Fields = QList<QPair<QString, QString>>;

// The form body: each field's name, "=" and its URL-encoded value, joined with "&",
// in the order given (a name may come twice).
QByteArray formBody(const Fields& fields);

// Posts the form and returns the reply text. Throws Failure on a network error, an
// HTTP status that is not a success, or the stop flag.
QString postForm(const QString& url, const Fields& fields, const Limits& limits);
QString get(const QString& url, const Limits& limits);

struct FtpSettings {
    QString host; // "ftps://host" asks for an encrypted connection (AUTH TLS)
    int port = 21;
    QString user;
    QString password;
    bool passive = true;
};

// One logged-in connection to an FTP server, kept between calls. Folders are given
// as the shop stores them ("/httpdocs/" from the server's root, "web/" from the
// login folder, "" the login folder itself).
class FtpSession {
  public:
    FtpSession(const FtpSettings& settings, const Limits& limits);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // The names in the folder. Throws Failure when it cannot be entered.
    QStringList list(const QString& folder);
    // Enters the folder and sends these commands there, in order ("MKD testzelta").
    void commands(const QString& folder, const QStringList& commands);
    void upload(const QString& folder, const QString& name, const QByteArray& data);

  private:
    void perform(const QString& url, const char* what);
    FtpSettings settings_;
    Limits limits_;
    bool tls_ = false;
    void* curl_ = nullptr;
};

} // namespace webtransfer
