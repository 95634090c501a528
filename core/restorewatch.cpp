#include "core/restorewatch.h"

#include "db/database.h"

#include <QSqlDatabase>

RestoreWatch::RestoreWatch(const QString& mainConnection)
    : main_(mainConnection), name_(mainConnection + "-restore-watch") {}

RestoreWatch::~RestoreWatch() {
    if (!QSqlDatabase::contains(name_)) return;
    {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool RestoreWatch::ask(db::Closure& seen) {
    if (!QSqlDatabase::contains(main_)) return false;
    const QSqlDatabase main = QSqlDatabase::database(main_, false);
    const QString database = main.databaseName();
    if (database.isEmpty()) return false;
    // A connection the server dropped (it restarted) is made again at once; one that
    // could not be made is tried again at the next look, not now.
    const bool wasOpen = QSqlDatabase::database(name_, false).isOpen();
    for (int attempt = 0; attempt < (wasOpen ? 2 : 1); ++attempt) {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        if (!d.isValid() || d.hostName() != main.hostName() || d.port() != main.port()) {
            db::ConnectionSettings s = db::settingsOf(main);
            s.database.clear();
            d = db::configure(name_, s);
            // A server out of reach holds up the window for a moment only.
            d.setConnectOptions(
                "MYSQL_OPT_CONNECT_TIMEOUT=2;MYSQL_OPT_READ_TIMEOUT=5;MYSQL_OPT_WRITE_TIMEOUT=5");
        }
        try {
            if (!d.isOpen()) db::open(d);
            seen = db::closureOf(d, database);
            return true;
        } catch (const DbError&) {
            d.close();
        }
    }
    return false;
}

RestoreWatch::Change RestoreWatch::look() {
    // The restoring workstation's own window says what its restore does.
    if (db::restoringInThisProgram()) return Change::None;
    db::Closure seen;
    if (!ask(seen)) return Change::None;
    if (seen.closed) {
        const bool news = !closed_ || (!seen.who.isEmpty() && seen.who != closure_.who) ||
                          (seen.since.isValid() && seen.since != closure_.since);
        // While the restore has dropped the row that names it, what was read before holds.
        if (!closed_ || !seen.who.isEmpty() || seen.since.isValid()) closure_ = seen;
        closed_ = true;
        return news ? Change::Closed : Change::None;
    }
    if (!closed_) return Change::None;
    closed_ = false;
    closure_ = {};
    return Change::Opened;
}
