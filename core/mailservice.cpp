/*
 * Sends mail over SMTP with libcurl. A Session owns one curl handle, and each message passes
 * through sendOn, which checks the input, sets every option afresh, builds the envelope, headers
 * and MIME parts, and then performs the transfer. Failures come back as text in the Result, put
 * together by describe from libcurl's error and the server's last reply.
 */
#include "core/mailservice.h"

#include "core/regconfig.h"

#include <QFileInfo>
#include <curl/curl.h>
#include <memory>

namespace mail {

Settings Settings::fromConfig(RegConfig& config) {
    Settings s;
    s.server = config.ReadString("CONFIGURACION", "mailserver", "").trimmed();
    s.port = config.ReadString("CONFIGURACION", "mailport", "25").trimmed().toInt();
    // Text that is no number reads as 0, so "abc", like a negative port, ends up as 25.
    if (s.port <= 0) s.port = 25;
    s.user = config.ReadString("CONFIGURACION", "mailuser", "");
    s.password = config.ReadString("CONFIGURACION", "mailpasswd", "");
    s.sender = config.ReadString("CONFIGURACION", "mailemail", "").trimmed();
    return s;
}

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A header text with anything beyond ASCII encoded, as mail headers must be.
QByteArray headerText(const QString& text) {
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 126 || c.unicode() < 32) ascii = false;
    // Control characters also force the encoding, so a line break in a subject cannot start a new
    // header line. "Año" becomes "=?UTF-8?B?QcOxbw==?=".
    if (ascii) return text.toUtf8();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// An address as the SMTP envelope wants it: "<a@b>".
QByteArray envelope(const QString& address) {
    QString a = address.trimmed();
    const int open = a.indexOf('<');
    // Drops a display name: "Bar <x@y>" leaves "x@y". An address without brackets is used whole.
    if (open >= 0) a = a.mid(open + 1).section('>', 0, 0);
    return "<" + a.trimmed().toUtf8() + ">";
}

// Keeps the server's last reply line, so a refusal can say what the server said.
int debugTrace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN) {
        // The data has no closing zero, so the size must be passed along.
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        // Each reply line overwrites the one before, which leaves the last when the transfer ends.
        if (!line.isEmpty()) *static_cast<QString*>(user) = line;
    }
    return 0;
}

QString describe(CURLcode code, const char* buffer, const QString& lastReply) {
    // The buffer holds libcurl's specific message if it wrote one; otherwise the general text for
    // the code is used.
    const QString detail = QString::fromUtf8(buffer[0] ? buffer : curl_easy_strerror(code));
    QString text;
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        text =
            "El servidor de correo no ofrece una conexión cifrada; la contraseña no se envía sin cifrar. / "
            "The mail server offers no encrypted connection; the password is not sent in the clear.";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        text = "El certificado del servidor de correo no es válido. / The mail server's certificate is not "
               "valid.";
        break;
    case CURLE_SSL_CONNECT_ERROR:
        text = "No se ha podido cifrar la conexión con el servidor de correo. / The connection to the mail "
               "server "
               "could not be encrypted.";
        break;
    case CURLE_LOGIN_DENIED:
        text =
            "El servidor de correo no acepta el usuario o la contraseña. / The mail server refuses the user "
            "or password.";
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        text = "No se ha podido conectar con el servidor de correo. / The mail server could not be reached.";
        break;
    // Other failures, a time-out included, get this general sentence, so the detail added below is
    // what tells them apart.
    default:
        text =
            "El servidor de correo no ha aceptado el mensaje. / The mail server did not accept the message.";
    }
    text += "\n" + detail;
    // The server's reply is left out when the detail already quotes it.
    if (!lastReply.isEmpty() && !detail.contains(lastReply)) text += "\n" + lastReply;
    return text;
}

struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

namespace {

// The checks on server, recipients and attachments come before any network work, so a message that
// fails them opens no connection.
Result sendOn(CURL* c, const Settings& settings, const Message& message) {
    Result result;
    if (settings.server.isEmpty()) {
        result.error = "No hay servidor de correo configurado. / No mail server is set.";
        return result;
    }
    QStringList recipients;
    for (const QString& r : message.to)
        if (!r.trimmed().isEmpty()) recipients << r.trimmed();
    if (recipients.isEmpty()) {
        result.error = "El mensaje no tiene destinatario. / The message has no recipient.";
        return result;
    }
    for (const Attachment& a : message.attachments)
        if (!QFileInfo(a.path).isFile()) {
            result.error = "No se encuentra el fichero adjunto / The attachment is missing: " + a.path;
            return result;
        }

    if (!c) {
        result.error = "No se ha podido preparar el correo. / Mail could not be prepared.";
        return result;
    }
    // What the last message set is forgotten; the open connection is kept.
    curl_easy_reset(c);
    const bool implicitTls = settings.port == 465;
    const QByteArray url = QString("%1://%2:%3")
                               .arg(implicitTls ? "smtps" : "smtp", settings.server)
                               .arg(settings.port)
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // With a user name the upgrade is required: the login must never go over a plain connection.
    const bool login = !settings.user.isEmpty();
    // Without a user name the upgrade is only tried, so a server that offers no encryption still
    // gets the message.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate carry the server's name. The check applies whenever
    // TLS is used, with or without a login.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = settings.caFile.toUtf8();
    // Replaces libcurl's default certificate authorities; when empty, the defaults stay.
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // Limits the connection phase only, not the time a large attachment takes to send.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const QByteArray from = envelope(settings.sender);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    // Appending returns the head of the list, so ownership is released for the call and taken back
    // with the result. libcurl keeps the pointer and makes no copy, so the list must live until
    // the transfer ends.
    for (const QString& r : recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), envelope(r).constData()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto header = [&headers](const QByteArray& h) {
        headers.reset(curl_slist_append(headers.release(), h.constData()));
    };
    // The headers show the sender and recipients as written, names included; delivery follows the
    // bare addresses of the envelope above.
    header("From: " + settings.sender.toUtf8());
    header("To: " + recipients.join(", ").toUtf8());
    header("Subject: " + headerText(message.subject));
    // With a MIME body, libcurl sends this list as the mail's own header lines.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    const QByteArray text = message.body.toUtf8();
    curl_mime_data(body, text.constData(), size_t(text.size()));
    curl_mime_type(body, message.html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    // Quoted-printable keeps the body in short ASCII lines whatever characters it holds.
    curl_mime_encoder(body, "quoted-printable");
    for (const Attachment& a : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        const QByteArray path = a.path.toUtf8();
        // The file is read during the transfer, so it must still exist then. This call also sets
        // the part's file name from the path, so the chosen name has to be set after it.
        curl_mime_filedata(part, path.constData());
        // Without a name of its own the attachment takes the file's: "/tmp/f12.pdf" is sent as
        // "f12.pdf".
        const QByteArray name = (a.name.isEmpty() ? QFileInfo(a.path).fileName() : a.name).toUtf8();
        curl_mime_filename(part, name.constData());
        const QByteArray type =
            (a.contentType.isEmpty() ? QString("application/octet-stream") : a.contentType).toUtf8();
        curl_mime_type(part, type.constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);

    QString lastReply;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugTrace);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &lastReply);
    // libcurl calls the debug function only in verbose mode; without this no server reply would be
    // collected.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    // Starts empty so that describe can tell whether libcurl wrote a message.
    char buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buffer);

    // Blocks the calling thread until the message is accepted or the attempt fails.
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        result.sent = true;
        return result;
    }
    result.error = describe(code, buffer, lastReply);
    return result;
}

} // namespace

// Opens a connection for this one message; to send several, one Session can reuse its connection.
Result send(const Settings& settings, const Message& message) {
    Session session(settings);
    return session.send(message);
}

Session::Session(const Settings& settings) : settings_(settings) {
    // The static makes the global set-up run once, at the first Session, and before any handle is
    // created.
    static CurlGlobal global;
    // A null handle is not reported here; sendOn turns it into an error at each send.
    curl_ = curl_easy_init();
}

Session::~Session() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Result Session::send(const Message& message) {
    return sendOn(static_cast<CURL*>(curl_), settings_, message);
}

} // namespace mail
