/*
 * Posts a wallet node's login and extra fields to the configured helper pages over libcurl and
 * returns either the trimmed answer or a reason why there is none. The target address is read from
 * the settings on each post and checked before any password is encoded, so a refused address opens
 * no connection. Address checking stands apart and needs neither network nor settings.
 */
#include "web/bitcoinhelper.h"

#include "core/regconfig.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <curl/curl.h>

namespace bitcoinhelper {

namespace {

// Held as a function static in post, so curl's global setup runs once, before the first handle,
// even if two threads post at the same time.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// curl may call this several times for one answer. The size is tested before the append, so the
// last accepted chunk can carry the body past 65536 bytes; the next call then returns 0, which
// makes curl end the transfer with an error.
size_t collect(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<QByteArray*>(out);
    // An address or an amount: a page that answers more is not the helper.
    if (body->size() > 64 * 1024) return 0;
    body->append(data, qsizetype(size * count));
    return size * count;
}

// Only the value is percent-encoded ("a&b" becomes "a%26b"), so names must be plain form names.
QByteArray field(const QString& name, const QString& value) {
    return name.toUtf8() + "=" + QUrl::toPercentEncoding(value);
}

} // namespace

QUrl baseUrl() {
    QString url = RegConfig::current().ReadString("CONFIGURACION", "bitcoinhelper", "").trimmed();
    if (url.isEmpty()) url = "http://127.0.0.1:4406";
    // post appends the page directly to this address, so a page has to bring its own leading "/".
    while (url.endsWith('/'))
        url.chop(1);
    return QUrl(url);
}

bool mayCarryPassword(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") return !url.host().isEmpty();
    if (scheme != "http") return false;
    const QString host = url.host().toLower();
    // No name lookup happens here: a host name other than localhost parses to a null address,
    // which is not loopback.
    return host == "localhost" || QHostAddress(host).isLoopback();
}

Reply post(const QString& page, const Node& node, const QList<QPair<QString, QString>>& fields,
           int timeoutSeconds) {
    static CurlGlobal global;
    Reply reply;
    const QUrl base = baseUrl();
    if (!mayCarryPassword(base)) {
        reply.error =
            "El ayudante de bitcoin debe estar en este equipo o usar https / The bitcoin helper must "
            "be on this machine or use https: " +
            base.toString();
        return reply;
    }
    QByteArray body = field("host", node.host) + "&" + field("port", node.port) + "&" +
                      field("user", node.user) + "&" + field("passwd", node.passwd);
    for (const auto& [name, value] : fields)
        body += "&" + field(name, value);
    const QByteArray url = (base.toString() + page).toUtf8();

    CURL* c = curl_easy_init();
    if (!c) {
        reply.error = "curl";
        return reply;
    }
    QByteArray answer;
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // curl keeps this pointer without copying, so body must stay alive and unchanged until the
    // transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Straight to the helper: no proxy sees the password, no redirect takes it elsewhere.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    // Has to be read before the cleanup, which destroys the handle.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) {
        reply.error = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(rc));
        return reply;
    }
    if (status != 200) {
        reply.error = QString("HTTP %1").arg(status);
        return reply;
    }
    reply.ok = true;
    reply.text = QString::fromUtf8(answer).trimmed();
    return reply;
}

bool validAddress(const QString& address) {
    static const QRegularExpression base58("^[13mn2][1-9A-HJ-NP-Za-km-z]{25,34}$");
    static const QRegularExpression bech32("^(bc|tb|bcrt)1[ac-hj-np-z02-9]{6,87}$");
    if (base58.match(address).hasMatch()) return true;
    // Bech32 is all lower or all upper case, never mixed.
    if (address != address.toLower() && address != address.toUpper()) return false;
    return bech32.match(address.toLower()).hasMatch();
}

} // namespace bitcoinhelper
