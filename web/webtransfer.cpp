#include "web/webtransfer.h"
#include "core/unitfunciones_textos.h"

#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace webtransfer {

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The local static runs curl_global_init once, on the first call, even if two threads arrive
// together. It must come before a handle is made.
void globalInit() {
    static CurlGlobal global;
}

struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using List = std::unique_ptr<curl_slist, ListDeleter>;

// curl_slist_append copies the text, so the byte arrays may go afterwards. It returns the head of
// the list, usually the same pointer, so ownership is released first; otherwise reset would free
// the list it is about to keep.
List listOf(const QList<QByteArray>& lines) {
    List list;
    for (const QByteArray& l : lines)
        list.reset(curl_slist_append(list.release(), l.constData()));
    return list;
}

// libcurl may deliver a reply in many pieces, so each is appended. Returning a count other than
// the one received would make libcurl end the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// Read position in the bytes being uploaded. It only points at the data, which must outlive the
// transfer.
struct Source {
    const QByteArray* data;
    qsizetype at = 0;
};

// Hands out the next piece, at most what the buffer holds. Ten bytes with room for four go out as
// 4, 4, 2 and then 0, which libcurl takes as the end of the data.
size_t feed(char* buffer, size_t size, size_t count, void* user) {
    Source* s = static_cast<Source*>(user);
    const qsizetype n = qMin<qsizetype>(qsizetype(size * count), s->data->size() - s->at);
    memcpy(buffer, s->data->constData() + s->at, size_t(n));
    s->at += n;
    return size_t(n);
}

// Called at least once a second while a transfer runs, also while the peer is silent.
int watchStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A null flag means the transfer cannot be stopped from outside. A result other than 0 makes
    // libcurl end with CURLE_ABORTED_BY_CALLBACK, which describe recognises.
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop && stop->load() ? 1 : 0;
}

void setLimits(CURL* c, const Limits& limits) {
    // Keeps libcurl from using signals for its time-outs, which is needed when transfers run in a
    // program with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.transferSeconds);
    // The progress callback is only called while NOPROGRESS is off; without this line the stop
    // flag would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watchStop);
    // The option takes a plain void pointer, hence the cast; watchStop turns it back into a const
    // pointer and only reads the flag.
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(limits.stop));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted, besides the check
    // of its issuer above.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
}

QString describe(CURLcode code, const char* buffer, const QString& what) {
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return TFrmFunciones::knownTranslation("Sincronización detenida al cerrar el programa: %1").arg(what);
    QString detail = QString::fromUtf8(buffer[0] ? buffer : curl_easy_strerror(code)).trimmed();
    return what + ": " + detail;
}

QString perform(const QString& url, const Limits& limits, const QByteArray* body) {
    globalInit();
    CURL* c = curl_easy_init();
    if (!c) throw Failure(TFrmFunciones::knownTranslation("No se ha podido preparar la conexión."));
    std::unique_ptr<CURL, void (*)(CURL*)> handle(c, curl_easy_cleanup);
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    setLimits(c, limits);
    const QByteArray ca = limits.caFile.toUtf8();
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Zelta Vek)");
    // Every encoding the library can undo is accepted and undone; the header
    // itself says "*" as the shop's scripts have always seen it.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    List headers = listOf({"Accept-Encoding: *"});
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (body) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    }
    QByteArray reply;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    char buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buffer);
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) throw Failure(describe(code, buffer, url));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const QString text = QString::fromUtf8(reply);
    if (status < 200 || status >= 300)
        throw Failure(QString("HTTP %1: %2\n%3").arg(status).arg(url, text.left(2000)));
    return text;
}

} // namespace

QByteArray formBody(const Fields& fields) {
    QByteArray body;
    // Names and values are both percent-encoded, so an "&" or "=" inside them cannot split a
    // field: ("a", "1&2") and ("b", "x y") give "a=1%262&b=x%20y".
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QString postForm(const QString& url, const Fields& fields, const Limits& limits) {
    const QByteArray body = formBody(fields);
    return perform(url, limits, &body);
}

QString get(const QString& url, const Limits& limits) {
    return perform(url, limits, nullptr);
}

// ---------------------------------------------------------------- FTP

FtpSession::FtpSession(const FtpSettings& settings, const Limits& limits)
    : settings_(settings), limits_(limits) {
    globalInit();
    QString host = settings_.host.trimmed();
    if (host.startsWith("ftps://", Qt::CaseInsensitive)) {
        tls_ = true;
        host = host.mid(7);
    } else if (host.startsWith("ftp://", Qt::CaseInsensitive)) {
        host = host.mid(6);
    }
    while (host.endsWith('/'))
        host.chop(1);
    settings_.host = host;
    curl_ = curl_easy_init();
    if (!curl_) throw Failure(TFrmFunciones::knownTranslation("No se ha podido preparar la conexión FTP."));
}

FtpSession::~FtpSession() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

namespace {

// The folder as a URL path: one from the server's root starts with %2F, so the
// server is asked for "/httpdocs/..." rather than a folder under the login folder.
QString folderPath(const QString& folder) {
    QString f = folder.trimmed();
    QString lead;
    // "/httpdocs/img" gives "%2Fhttpdocs/img/", "web" gives "web/", and an empty folder stays
    // empty.
    if (f.startsWith('/')) {
        lead = "%2F";
        while (f.startsWith('/'))
            f.remove(0, 1);
    }
    // libcurl takes what follows the last slash as a file name, so the closing slash is what makes
    // the whole text a folder.
    if (!f.isEmpty() && !f.endsWith('/')) f += '/';
    return lead + QString::fromLatin1(QUrl::toPercentEncoding(f, "/"));
}

} // namespace

void FtpSession::perform(const QString& url, const char* what) {
    CURL* c = static_cast<CURL*>(curl_);
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    const QByteArray ca = limits_.caFile.toUtf8();
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    char buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buffer);
    const CURLcode code = curl_easy_perform(c);
    // The handle outlives this local buffer, so it must let go of it before the function returns.
    // The text itself is still read below.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) throw Failure(describe(code, buffer, QString("FTP %1 %2").arg(what, url)));
}

namespace {

void prepare(CURL* c, const FtpSettings& s, bool tls, const Limits& limits, const QByteArray& user,
             const QByteArray& password) {
    // Without the reset, options of the former call would carry over, such as UPLOAD or a
    // POSTQUOTE list that has already been freed.
    curl_easy_reset(c); // the open connection is kept
    setLimits(c, limits);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.transferSeconds);
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    // Enters the whole folder path with one CWD instead of one for each level.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    // Active mode: the server connects back, and "-" lets libcurl use this machine's own address
    // for it.
    if (!s.passive) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    // The session starts plain and is upgraded; with CURLUSESSL_ALL the call fails if the server
    // refuses encryption.
    if (tls) curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
}

} // namespace

QStringList FtpSession::list(const QString& folder) {
    CURL* c = static_cast<CURL*>(curl_);
    const QByteArray user = settings_.user.toUtf8(), password = settings_.password.toUtf8();
    prepare(c, settings_, tls_, limits_, user, password);
    QByteArray names;
    // Asks for bare names, one on each line, instead of a detailed listing.
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &names);
    perform(QString("ftp://%1:%2/%3").arg(settings_.host).arg(settings_.port).arg(folderPath(folder)),
            "LIST");
    QStringList result;
    for (const QString& line : QString::fromUtf8(names).split('\n', Qt::SkipEmptyParts)) {
        // Some servers answer with the folder in front of each name.
        const QString name = line.trimmed().section('/', -1);
        // A line "web/a.php" with a carriage return at its end gives "a.php"; a line ending in "/"
        // leaves nothing and is skipped.
        if (!name.isEmpty()) result << name;
    }
    return result;
}

void FtpSession::commands(const QString& folder, const QStringList& commands) {
    CURL* c = static_cast<CURL*>(curl_);
    const QByteArray user = settings_.user.toUtf8(), password = settings_.password.toUtf8();
    prepare(c, settings_, tls_, limits_, user, password);
    QList<QByteArray> lines;
    for (const QString& cmd : commands)
        lines << cmd.toUtf8();
    // The handle only points at this list, so it must stay alive until perform returns.
    List after = listOf(lines);
    // The listing only serves to enter the folder. It is collected and dropped, since libcurl
    // would otherwise print it to standard output.
    QByteArray ignored;
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ignored);
    // Sent after the listing, in the folder the listing entered.
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, after.get());
    perform(QString("ftp://%1:%2/%3").arg(settings_.host).arg(settings_.port).arg(folderPath(folder)),
            commands.join(", ").toUtf8().constData());
}

void FtpSession::upload(const QString& folder, const QString& name, const QByteArray& data) {
    CURL* c = static_cast<CURL*>(curl_);
    const QByteArray user = settings_.user.toUtf8(), password = settings_.password.toUtf8();
    prepare(c, settings_, tls_, limits_, user, password);
    // Both the source and the data it points at are read during perform, which blocks until the
    // upload is over.
    Source source{&data};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, feed);
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    // Folder and name go in with a single arg call. In a chain, the "%2" of a leading "%2F" would
    // be taken for a place marker and replaced by the name.
    perform(QString("ftp://%1:%2/%3%4")
                .arg(settings_.host)
                .arg(settings_.port)
                .arg(folderPath(folder), QString::fromLatin1(QUrl::toPercentEncoding(name))),
            "STOR");
}

} // namespace webtransfer
