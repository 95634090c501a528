#include "web/webpos.h"

#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSqlDatabase>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace webpos {

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

} // namespace

SettingsFile settingsFromWorkstation() {
    SettingsFile f;
    // The false asks for the connection without opening it: only its stored parameters are read.
    const QSqlDatabase shop = QSqlDatabase::database(TModHotel::connectionName, false);
    f.dbhost = shop.hostName();
    f.dbport = shop.port();
    f.dbname = shop.databaseName();
    f.dbuser = setting("webdbuser", defaultWebUser);
    f.dbpass = setting("webdbpassword", "");
    f.idioma = FrmPadre ? FrmPadre->idioma : setting("idioma", "es");
    f.hosteleria = setting("hosteleria", "S");
    f.checkincremento = setting("checkincremento", "S");
    f.ordercat = setting("ordercat", "0");
    f.orderpro = setting("orderpro", "0");
    f.SerieFactura = setting("SerieFactura", "F");
    f.login = setting("Login", "N") == "S";
    return f;
}

QByteArray settingsText(const SettingsFile& v) {
    // The pages read "localhost" as their own socket: they are told the address.
    const QString host = v.dbhost == "localhost" ? QStringLiteral("127.0.0.1") : v.dbhost;
    const QStringList lines{"dbhost = " + host,
                            "dbport = " + QString::number(v.dbport),
                            "dbuser = " + v.dbuser,
                            "dbpass = " + v.dbpass,
                            "dbname = " + v.dbname,
                            "idioma = " + v.idioma,
                            "almacen = " + v.almacen,
                            "vek = " + v.vek,
                            "hosteleria = " + v.hosteleria,
                            "checkincremento = " + v.checkincremento,
                            "ordercat = " + v.ordercat,
                            "orderpro = " + v.orderpro,
                            "SerieFactura = " + v.SerieFactura,
                            QString("login = ") + (v.login ? "S" : "N"),
                            "anchovek = " + QString::number(v.anchovek),
                            "altovek = " + QString::number(v.altovek)};
    QByteArray out;
    // The loop variable is a copy, so it can be changed. Each break character becomes one blank: a
    // value with CR LF between a and b is written with two blanks there.
    for (QString line : lines) {
        // One value per line: a line break inside one would start a key of its own.
        line.replace('\r', ' ').replace('\n', ' ');
        out += line.toUtf8() + "\r\n";
    }
    return out;
}

QString settingsFilePath() {
    const QString def = QDir(MainWindowState::programDir()).filePath("xampp/zeltavek.ini");
    const QString path = setting("webposini", "").trimmed();
    return path.isEmpty() ? def : path;
}

bool writeSettingsFile(const SettingsFile& values, const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return fail("the folder cannot be made");
    // Written beside it under a name of its own, mode 0640 from creation, then moved
    // over the old file: the pages never read half a file, nor a file others can read.
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray temp = target + ".new";
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray text = settingsText(values);
    qsizetype done = 0;
    bool ok = ::fchmod(fd, 0640) == 0; // whatever the umask let through
    // write may take only part of the text: of 100 bytes it may accept 60, and the next round
    // sends the 40 left from offset 60. A call broken off by a signal is repeated.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    const int saved = errno;
    // Flushed before the rename, so that a crash does not leave the final name on content that
    // never reached the disk.
    if (ok) ok = ::fsync(fd) == 0;
    ::close(fd);
    // A failed write skips the rename, so the old file stays as it was; the temporary one is
    // removed.
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(ok ? errno : saved));
        ::unlink(temp.constData());
        return fail(why);
    }
    return true;
}

QString webAccountProblem(const SettingsFile& v) {
    if (v.dbpass.isEmpty()) return {};
    const QString name = "webpos-account-check";
    QString why;
    bool reaches = false;
    {
        db::ConnectionSettings s;
        s.host = v.dbhost == "localhost" ? QStringLiteral("127.0.0.1") : v.dbhost;
        s.port = v.dbport;
        s.user = v.dbuser;
        s.password = v.dbpass;
        s.database = v.dbname;
        QSqlDatabase d = db::configure(name, s);
        reaches = db::tryOpen(d, &why);
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (reaches) return {};
    return TFrmFunciones::knownTranslation("La cuenta %1 del TPV web no puede usar la base de datos %2: %3")
        .arg(v.dbuser, v.dbname, why);
}

// The host name lookup blocks until it is answered, so building a page address may hold up the
// caller. With several addresses, the first IPv4 one that is not loopback is taken.
QString ownAddress() {
    const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : host.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    // A host name that resolves only to loopback: the address of a working interface.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return QStringLiteral("127.0.0.1");
}

static QUrl page(const QString& path) {
    return QUrl(QString("http://%1:%2%3").arg(ownAddress()).arg(webPort).arg(path));
}

QUrl mobileUrl() {
    return page("/pos/index.php");
}

QUrl cartaUrl() {
    return page("/carta/index.php");
}

} // namespace webpos

namespace webpos {

void checkWebServer(QObject* context, std::function<void(bool)> done, int timeoutMs, int port) {
    auto* socket = new QTcpSocket(context);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto finish = [socket, done](bool answers) {
        // The three connections each hold a copy of this lambda, so the flag lives on the socket
        // they share; it makes done run once at most.
        if (socket->property("finished").toBool()) return;
        socket->setProperty("finished", true);
        socket->abort();
        // finish runs inside a signal of the socket or its timer, so the socket cannot be deleted
        // on the spot; the timer, its child, goes with it.
        socket->deleteLater();
        if (done) done(answers);
    };
    // An accepted connection is the whole test; no request is sent. If context is destroyed first,
    // the socket goes with it and done is not called.
    QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    QObject::connect(timer, &QTimer::timeout, socket, [finish] { finish(false); });
    timer->start(timeoutMs);
    socket->connectToHost(QHostAddress::LocalHost, quint16(port));
}

} // namespace webpos
