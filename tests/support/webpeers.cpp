/*
 * Starts python3 scripts as HTTP and FTP servers and talks to them through files in a temporary
 * folder. Requests and commands are read back from logs there, and HTTP answers are passed on in
 * replies.json. A script reports its port as the first line of its output, and the constructors
 * wait for that line, so port() can be used at once.
 */
#include "tests/support/webpeers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUrlQuery>

ScriptPeer::ScriptPeer(const QString& script, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("python3", QStringList{QString(VEK_SOURCE_DIR "/tests/support/") + script} + arguments);
    if (!process_.waitForStarted(10000)) return;
    // The loop ends when a whole line is there, when the script exits or after 10 seconds without
    // output. Without a number to read, port_ stays or becomes 0.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    port_ = process_.readLine().trimmed().toInt();
}

ScriptPeer::~ScriptPeer() {
    process_.kill();
    process_.waitForFinished(5000);
}

HttpPeer::HttpPeer(const QString& certFile, const QString& keyFile) {
    QStringList arguments{dir_.path()};
    if (!certFile.isEmpty()) arguments << certFile << keyFile;
    peer_ = std::make_unique<ScriptPeer>("httppeer.py", arguments);
}

QString HttpPeer::address() const {
    return QString("127.0.0.1:%1").arg(port());
}

QString HttpPeer::Request::field(const QString& name) const {
    // Names are compared exactly as decoded. A missing field and an empty one both give an empty
    // text; names() tells them apart.
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return QString();
}

QStringList HttpPeer::Request::names() const {
    QStringList r;
    for (const auto& f : fields)
        r << f.first;
    return r;
}

QList<HttpPeer::Request> HttpPeer::requests() const {
    QList<Request> result;
    QFile f(dir_.filePath("requests.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return result;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Request r;
        r.method = o["method"].toString();
        r.path = o["path"].toString();
        // The query is cut off first, so "/shop/updateproduct.php?file=a/b" still gives
        // "updateproduct.php".
        r.script = r.path.section('?', 0, 0).section('/', -1);
        r.agent = o["agent"].toString();
        r.contentType = o["type"].toString();
        r.body = o["body"].toString();
        const QString query = r.method == "GET" ? r.path.section('?', 1) : r.body;
        for (const QString& pair : query.split('&', Qt::SkipEmptyParts)) {
            // Plus signs become spaces before the percent decoding, so a real plus sent as %2B
            // survives.
            auto decode = [](QString s) { return QUrl::fromPercentEncoding(s.replace('+', ' ').toUtf8()); };
            // The value is all that follows the first "=": "a=b=c" gives the name "a" and the
            // value "b=c".
            r.fields.append({decode(pair.section('=', 0, 0)), decode(pair.section('=', 1))});
        }
        result << r;
    }
    return result;
}

QList<HttpPeer::Request> HttpPeer::requests(const QString& script) const {
    QList<Request> r;
    for (const Request& q : requests())
        if (q.script == script) r << q;
    return r;
}

void HttpPeer::clear() {
    QFile::remove(dir_.filePath("requests.jsonl"));
}

void HttpPeer::answer(const QString& script, const QString& body, int status, double delaySeconds) {
    QJsonObject o{{"body", body}, {"status", status}, {"delay", delaySeconds}};
    // Answers set earlier for other scripts are kept, since the whole set is written out again
    // each time.
    replies_[script] = o;
    writeReplies();
}

void HttpPeer::writeReplies() {
    // Written aside and renamed, so the peer never reads half a file.
    QFile f(dir_.filePath("replies.tmp"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QJsonDocument(replies_).toJson());
    f.close();
    // QFile::rename() does not replace an existing file, so the old one has to go first.
    QFile::remove(dir_.filePath("replies.json"));
    QFile::rename(dir_.filePath("replies.tmp"), dir_.filePath("replies.json"));
}

FtpPeer::FtpPeer(const QString& user, const QString& password, const QString& certFile,
                 const QString& keyFile) {
    // The folder is made before the script that serves it is started.
    QDir().mkpath(root());
    QStringList arguments{root(), user, password, dir_.filePath("commands.txt")};
    if (!certFile.isEmpty()) arguments << certFile << keyFile;
    peer_ = std::make_unique<ScriptPeer>("ftppeer.py", arguments);
}

QStringList FtpPeer::commands() const {
    QFile f(dir_.filePath("commands.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
