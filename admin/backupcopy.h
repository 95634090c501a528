#pragma once
#include "db/database.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// Consistent hot copies of the shop and common databases, and their restore.
//
// When the server is this workstation's own (the one scripts/dbserver runs, found
// by its data folder), the copy is a prepared mariadb-backup of that data folder:
// it keeps everything the server holds and restores by replacing the folder. Any
// other server (another machine) gets a mariadb-dump --single-transaction of the
// two databases, which restores over the network. Every copy carries a manifest
// with the digest of each file and the row count of each table, so a damaged copy
// is refused before anything is replaced and a restore is verified after.
namespace backupcopy {

struct Target {
    db::ConnectionSettings server; // database left empty
    QString shop;
    QString common;
    // Folder of this workstation's own server (data/, mysqld.pid, the script's).
    QString serverDir;
};

// The workstation's target from its settings (the connection of the shop).
Target targetFromSettings();
// The folder of the own server: $VEK_DB_DIR or the default one.
QString ownServerDir();
// The script that starts and stops the own server.
QString serverScript();

// Where copies go when no folder was chosen: a folder of the user's own data, beside
// the own server's, never the program's folder.
QString defaultFolder();

// Whether the target server is the own local one (its data folder is ours).
bool isOwnLocalServer(const Target& target);

using Progress = std::function<void(const QString& step)>;

struct Result {
    bool ok = false;
    QString folder;   // the copy's folder
    qint64 bytes = 0; // what the copy takes on disk
    QString message;  // what went wrong, in plain words
};

// Makes a copy into backupPath/yyyy-mm-dd-hh-nn-ss/ and records it in the shop's
// backup table through a connection of its own. Safe to call from a worker thread.
Result makeBackup(const Target& target, const QString& backupPath, const Progress& progress = {});

// Checks a copy without touching any server: manifest present, every file there
// with its digest. Empty when sound, else why not.
QString checkCopy(const QString& folder);

// Restores a copy over the target: checked first; the current data kept aside
// until the restored one is verified, and put back when anything fails.
Result restoreBackup(const Target& target, const QString& folder, const Progress& progress = {});

// Row count of every table of the two databases, as "db.table".
QMap<QString, qint64> rowCounts(const Target& target);

// The manifest's row counts of a copy ("shop.table" -> lowest, highest seen).
QMap<QString, QPair<qint64, qint64>> manifestCounts(const QString& folder);

// Rows of each table in a mariadb-dump file, counted from its INSERT statements
// (a table created without rows counts 0).
QMap<QString, qint64> countDumpRows(const QString& dumpFile);

} // namespace backupcopy
