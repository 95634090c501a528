/*
 * Turns a Message into one SMTP transfer on a libcurl handle. A Session owns the handle and lends
 * it to sendOn for each message; sendOn checks the input, sets the options afresh, builds headers
 * and MIME parts, and runs the transfer. The free send is a Session that lives for one message.
 * Small helpers bring addresses and texts into header or envelope form. libcurl keeps pointers to
 * the recipient list, the header list and the error buffer, so these must outlive the perform
 * call. Failures come back as text in Result.error.
 */
#include "core/mailservice.h"

#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>
#include <curl/curl.h>
#include <memory>

namespace mail {

// Port text that is no number reads as 0, so "abc", "0" and "-1" all end as 25. User and password
// are not trimmed: a blank at either end stays part of them.
Settings Settings::fromConfig(RegConfig& config) {
    Settings s;
    s.server = config.ReadString("CONFIGURACION", "mailserver", "").trimmed();
    s.port = config.ReadString("CONFIGURACION", "mailport", "25").trimmed().toInt();
    if (s.port <= 0) s.port = 25;
    s.user = config.ReadString("CONFIGURACION", "mailuser", "");
    s.password = config.ReadString("CONFIGURACION", "mailpasswd", "");
    s.sender = config.ReadString("CONFIGURACION", "mailemail", "").trimmed();
    return s;
}

namespace {

// Runs curl_global_init through the static object in Session's constructor, so once and before the
// first handle is made.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Accepts 32 to 126 only. A tab or line break fails too, so a subject holding one is sent as
// encoded words and cannot begin a header line of its own.
bool plainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 126 || c.unicode() < 32) return false;
    return true;
}

// Continuation lines of a header start with a space; readers join them again.
const QByteArray fold = "\r\n ";

// Text beyond ASCII as encoded words, each cut between whole characters and short enough
// for a line of its own, as the mail standard asks of a long header.
QByteArray encodedWords(const QString& text) {
    QList<QByteArray> words;
    QByteArray chunk;
    // Steps by whole characters: a surrogate pair (an emoji, say) is two UTF-16 units and is taken
    // together, because neither half alone converts to valid UTF-8.
    for (int i = 0; i < text.size();) {
        const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray piece = text.mid(i, width).toUtf8();
        // 39 bytes make 52 base64 characters, and the 12 of "=?UTF-8?B?" and "?=" bring the word
        // to 64, under the standard's limit of 75. Twenty "é" are 40 bytes, so 19 go in the first
        // word and one in the second.
        if (chunk.size() + piece.size() > 39) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += piece;
        i += width;
    }
    if (!chunk.isEmpty() || words.isEmpty()) words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words.join(fold);
}

// A header text with anything beyond ASCII encoded, and a long one folded between words.
QByteArray headerText(const QString& text) {
    if (!plainAscii(text)) return encodedWords(text);
    QByteArray out;
    int line = 9; // "Subject: "
    for (const QString& word : text.split(' ')) {
        const QByteArray w = word.toUtf8();
        // Counts the blank and the word: with 70 characters on the line, a word of 5 gives 76 and
        // stays, one of 6 gives 77 and moves to a folded line. The blank in fold replaces the one
        // between the words, hence the new count of 1 plus the word. A single word longer than the
        // limit is not cut.
        if (!out.isEmpty() && line + 1 + w.size() > 76) {
            out += fold + w;
            line = 1 + int(w.size());
        } else {
            if (!out.isEmpty()) {
                out += ' ';
                ++line;
            }
            out += w;
            line += int(w.size());
        }
    }
    return out;
}

// An address as a header shows it: a display name beyond ASCII encoded, one with the
// characters that have a meaning in addresses quoted, the address itself as it is.
QByteArray addressHeader(const QString& address) {
    const QString a = address.trimmed();
    const int open = a.indexOf('<');
    // Without "<", or with it at the very start, there is no display name: "a@b" and "<a@b>" come
    // back unchanged.
    if (open <= 0) return a.toUtf8();
    QString name = a.left(open).trimmed();
    // Quotes already around the name come off first; otherwise they would count as special
    // characters below and be escaped inside a second pair.
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.mid(1, name.size() - 2);
    const QByteArray rest = " " + a.mid(open).trimmed().toUtf8();
    if (name.isEmpty()) return rest.trimmed();
    if (!plainAscii(name)) return encodedWords(name) + rest;
    static const QString specials = "()<>[]:;@\\,.\"";
    for (QChar c : name)
        if (specials.contains(c)) {
            // Backslashes are doubled before the quotes are escaped, since the other order would
            // double those just added. One special character quotes the whole name, and the return
            // must follow at once because the loop runs over the string being changed.
            name.replace("\\", "\\\\").replace("\"", "\\\"");
            return "\"" + name.toUtf8() + "\"" + rest;
        }
    return name.toUtf8() + rest;
}

// A message's own name, unique and under the sender's domain, as mail providers expect.
QByteArray messageId(const QString& sender) {
    QString domain = sender.section('@', -1).section('>', 0, 0).trimmed();
    if (!sender.contains('@') || domain.isEmpty()) domain = "vek.invalid";
    return "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@" + domain.toUtf8() + ">";
}

// An address as the SMTP envelope wants it: "<a@b>".
QByteArray envelope(const QString& address) {
    // Both "Ana <a@b>" and "a@b" give "<a@b>"; an empty address gives "<>".
    QString a = address.trimmed();
    const int open = a.indexOf('<');
    if (open >= 0) a = a.mid(open + 1).section('>', 0, 0);
    return "<" + a.trimmed().toUtf8() + ">";
}

// Keeps the server's last reply line, so a refusal can say what the server said.
int debugTrace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // For SMTP, the headers libcurl receives are the server's reply lines. Each one that is not
    // blank overwrites the one before, so the last remains. The data has a length and no closing
    // zero, and user is the QString given as CURLOPT_DEBUGDATA.
    if (type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (!line.isEmpty()) *static_cast<QString*>(user) = line;
    }
    return 0;
}

QString describe(CURLcode code, const char* buffer, const QString& lastReply) {
    // An empty buffer means libcurl wrote no message of its own, so the general text for the code
    // stands in.
    const QString detail = QString::fromUtf8(buffer[0] ? buffer : curl_easy_strerror(code));
    QString text;
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        text = TFrmFunciones::knownTranslation(
            "El servidor de correo no ofrece una conexión cifrada; la contraseña no se envía sin cifrar.");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        text = TFrmFunciones::knownTranslation("El certificado del servidor de correo no es válido.");
        break;
    case CURLE_SSL_CONNECT_ERROR:
        text =
            TFrmFunciones::knownTranslation("No se ha podido cifrar la conexión con el servidor de correo.");
        break;
    case CURLE_LOGIN_DENIED:
        text = TFrmFunciones::knownTranslation("El servidor de correo no acepta el usuario o la contraseña.");
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        text = TFrmFunciones::knownTranslation("No se ha podido conectar con el servidor de correo.");
        break;
    default:
        text = TFrmFunciones::knownTranslation("El servidor de correo no ha aceptado el mensaje.");
    }
    text += "\n" + detail;
    if (!lastReply.isEmpty() && !detail.contains(lastReply)) text += "\n" + lastReply;
    return text;
}

// Lets a unique_ptr free the libcurl structure on whichever path the function returns.
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

namespace {

Result sendOn(CURL* c, const Settings& settings, const Message& message) {
    Result result;
    if (settings.server.isEmpty()) {
        result.error = TFrmFunciones::knownTranslation("No hay servidor de correo configurado.");
        return result;
    }
    QStringList recipients;
    for (const QString& r : message.to)
        if (!r.trimmed().isEmpty()) recipients << r.trimmed();
    if (recipients.isEmpty()) {
        result.error = TFrmFunciones::knownTranslation("El mensaje no tiene destinatario.");
        return result;
    }
    // Checked before any connection is made, so a missing file stops the message before the server
    // hears of it.
    for (const Attachment& a : message.attachments)
        if (!QFileInfo(a.path).isFile()) {
            result.error = "No se encuentra el fichero adjunto / The attachment is missing: " + a.path;
            return result;
        }

    // The handle is null when curl_easy_init failed in Session's constructor; this is where that
    // failure is reported, ahead of the first use of the handle.
    if (!c) {
        result.error = TFrmFunciones::knownTranslation("No se ha podido preparar el correo.");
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
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // Two separate checks: VERIFYPEER that the certificate comes from a trusted authority,
    // VERIFYHOST with 2 that it was issued for this server's name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = settings.caFile.toUtf8();
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const QByteArray from = envelope(settings.sender);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    // The append returns the head of the list. release gives up the old head first, so reset does
    // not free the list that has just grown. The text is copied, so a temporary will do.
    for (const QString& r : recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), envelope(r).constData()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto header = [&headers](const QByteArray& h) {
        headers.reset(curl_slist_append(headers.release(), h.constData()));
    };
    QList<QByteArray> to;
    for (const QString& r : recipients)
        to << addressHeader(r);
    // English names of days and months whatever the workstation's language, as the standard has them.
    header("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8());
    header("Message-ID: " + messageId(settings.sender));
    header("From: " + addressHeader(settings.sender));
    // The comma ends one line and the next address starts a folded one, so several recipients do
    // not make one long line.
    header("To: " + to.join("," + fold));
    header("Subject: " + headerText(message.subject));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    const QByteArray text = message.body.toUtf8();
    curl_mime_data(body, text.constData(), size_t(text.size()));
    curl_mime_type(body, message.html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    // Quoted-printable keeps accented text within 7-bit bytes and breaks long lines, which mail
    // servers limit.
    curl_mime_encoder(body, "quoted-printable");
    for (const Attachment& a : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        const QByteArray path = a.path.toUtf8();
        curl_mime_filedata(part, path.constData());
        const QByteArray name = (a.name.isEmpty() ? QFileInfo(a.path).fileName() : a.name).toUtf8();
        // Must come after curl_mime_filedata, which sets the part's file name from the path by
        // itself.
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
    // libcurl calls the debug function only in verbose mode; without this, lastReply would stay
    // empty.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    // Starts zeroed, so describe can tell when libcurl wrote nothing here.
    char buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buffer);

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        result.sent = true;
        return result;
    }
    result.error = describe(code, buffer, lastReply);
    return result;
}

} // namespace

Result send(const Settings& settings, const Message& message) {
    Session session(settings);
    return session.send(message);
}

// Keeps its own copy of the settings, so later changes to the caller's do not reach an open
// session. The constructor does not connect; the first message does.
Session::Session(const Settings& settings) : settings_(settings) {
    static CurlGlobal global;
    curl_ = curl_easy_init();
}

Session::~Session() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Result Session::send(const Message& message) {
    return sendOn(static_cast<CURL*>(curl_), settings_, message);
}

} // namespace mail
