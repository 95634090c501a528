#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// What this program shares with the browser POS and the digital menu that a local
// web server offers beside it: the pages' settings file and their addresses.
namespace webpos {

// The values the pages' settings file carries, in its order.
struct SettingsFile {
    QString dbhost;
    int dbport = 0;
    QString dbuser;
    QString dbpass;
    QString dbname;
    QString idioma;
    QString almacen;
    QString vek;
    QString hosteleria;
    QString checkincremento;
    QString ordercat;
    QString orderpro;
    QString SerieFactura;
    bool login = false;
    int anchovek = 0;
    int altovek = 0;
};

// The pages' account on the shop database: its own, with rights on that database
// only (the server set-up creates it), never the account this program uses.
inline constexpr const char* defaultWebUser = "vekweb";

// The settings of this workstation (settings file and shop connection) for the pages;
// the caller adds what the main window shows (warehouse, till, size).
SettingsFile settingsFromWorkstation();
// The sixteen "key = value" lines, each ended by CR LF.
QByteArray settingsText(const SettingsFile& values);
// Where the file goes: the setting webposini, by default "xampp/zeltavek.ini" in the
// program's folder, beside the pages' folder and never inside what the server serves.
QString settingsFilePath();
// Replaces the file as a whole, readable by its owner and group only (the web server's
// group reads it) from the moment it exists. False, with the reason, when it could not.
bool writeSettingsFile(const SettingsFile& values, const QString& path, QString* error = nullptr);

// Why the pages' account cannot work on the shop database (the server's set-up gave
// it rights on another database, or another password), in a sentence with the
// server's text behind it; empty when it can, or when no account of ours is set.
QString webAccountProblem(const SettingsFile& values);

// The port the local web server listens on.
inline constexpr int webPort = 4406;
// This workstation's own network address (the address of its host name), so that a
// phone on the shop's network reaches the pages; the loopback address when it has none.
QString ownAddress();
QUrl mobileUrl();
QUrl cartaUrl();

} // namespace webpos

namespace webpos {

// The web server is a service of the system, started and kept by it; this program
// only looks whether it answers on its port of this machine. done runs later, on
// this thread, with the answer.
void checkWebServer(QObject* context, std::function<void(bool answers)> done, int timeoutMs = 3000,
                    int port = webPort);

} // namespace webpos
