#include "db/restoreclosure.h"

#include "db/database.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

namespace db {

namespace {

thread_local int restoringHere = 0;
std::atomic<int> restoringInProgram{0};

QString backquoted(const QString& identifier) {
    return '`' + QString(identifier).replace('`', "``") + '`';
}

} // namespace

QString restoreLockName(const QString& database) {
    // The server takes lock names of at most 64 characters.
    const QString name = "vek restore " + database;
    if (name.size() <= 64) return name;
    return "vek restore " + QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Md5).toHex();
}

Closure closureOf(QSqlDatabase any, const QString& database) {
    Closure c;
    const QVariant holder = scalar(any, "select is_used_lock(" + quote(any, restoreLockName(database)) + ")");
    if (!holder.isValid() || holder.isNull()) return c;
    c.closed = true;
    try {
        QSqlQuery q =
            run(any, "select puesto, desde from " + backquoted(database) + ".restoremarker where id = 1");
        if (q.next()) {
            c.who = q.value(0).toString();
            c.since = q.value(1).toDateTime();
        }
    } catch (const DbError&) {
        // Only the shop database keeps the row, and a restore may have dropped it for a
        // while: the lock alone says the database is closed.
    }
    return c;
}

QString closedText(const Closure& c) {
    const auto& text = textInLanguage();
    const QString since = QLocale().toString(c.since.time(), QLocale::ShortFormat);
    if (!c.who.isEmpty() && c.since.isValid())
        return text("La tienda está cerrada mientras se restaura una copia en %1 (desde las %2).")
            .arg(c.who, since);
    if (!c.who.isEmpty())
        return text("La tienda está cerrada mientras se restaura una copia en %1.").arg(c.who);
    if (c.since.isValid())
        return text("La tienda está cerrada mientras se restaura una copia (desde las %1).").arg(since);
    return text("La tienda está cerrada mientras se restaura una copia.");
}

DbError closedError(const Closure& c) {
    return DbError(closedText(c) + " " +
                       textInLanguage()("No se ha guardado nada de esto: espere a que termine la "
                                        "restauración y vuelva a intentarlo."),
                   QString(), DbError::closedForRestoreCode);
}

DbError explainLoss(const QSqlDatabase& database, const DbError& error) {
    // A database the restore has dropped for a moment is unknown to the server (1049).
    if (!(error.isConnectionLost() || error.code() == 1049) || database.databaseName().isEmpty() ||
        restoringHere > 0)
        return error;
    // A server that went away is asked once for a burst of failing statements, not
    // once for each (a remote one takes the connect timeout to give up).
    thread_local bool asking = false;
    thread_local QElapsedTimer lastAsked;
    thread_local QString lastDatabase;
    thread_local Closure lastAnswer;
    if (asking) return error;
    if (lastAsked.isValid() && lastAsked.elapsed() < 2000 && lastDatabase == database.databaseName())
        return lastAnswer.closed ? closedError(lastAnswer) : error;
    asking = true;
    Closure c;
    const QString name =
        QString("restore-check@%1").arg(reinterpret_cast<quintptr>(QThread::currentThread()));
    {
        ConnectionSettings s = settingsOf(database);
        s.database.clear();
        QSqlDatabase d = configure(name, s);
        // Asked on the caller's thread (a till's screen): a server out of reach holds it up
        // for a moment only.
        d.setConnectOptions(
            d.connectOptions().replace("MYSQL_OPT_CONNECT_TIMEOUT=5", "MYSQL_OPT_CONNECT_TIMEOUT=2"));
        try {
            open(d);
            c = closureOf(d, database.databaseName());
        } catch (const DbError&) {
            // The server does not answer: nothing to tell beyond its own words.
        }
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    asking = false;
    lastAsked.start();
    lastDatabase = database.databaseName();
    lastAnswer = c;
    return c.closed ? closedError(c) : error;
}

void refuseIfClosed(QSqlDatabase& database) {
    if (database.databaseName().isEmpty() || restoringHere > 0) return;
    const Closure c = closureOf(database, database.databaseName());
    if (!c.closed) return;
    database.close();
    throw closedError(c);
}

RestoringThread::RestoringThread() {
    ++restoringHere;
    ++restoringInProgram;
}

RestoringThread::~RestoringThread() {
    --restoringHere;
    --restoringInProgram;
}

bool restoringOnThisThread() {
    return restoringHere > 0;
}

bool restoringInThisProgram() {
    return restoringInProgram.load() > 0;
}

} // namespace db
