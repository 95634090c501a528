// Makes and restores backups of a shop with a million sale lines, both ways: the
// hot copy of the own server's data folder and the dump of a server on another
// machine. Reports the time of each copy and restore and the size of the copy;
// each restore is verified by its row counts, as the program does.
#include "admin/backupcopy.h"
#include "db/schemainstaller.h"
#include "tests/admin/secondserver.h"
#include "tests/support/dbfixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// An unset variable, text that is no number, a value too large for int, zero and negatives all
// give the default.
int envInt(const char* name, int def) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : def;
}

// Hidden files count too, as a data folder may hold some. A folder that doesn't exist gives 0.
qint64 folderBytes(const QString& folder) {
    qint64 n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        n += it.fileInfo().size();
    }
    return n;
}

// Adds nothing to the fixture; it gives the benchmark a suite name of its own.
class BackupBench : public SettingsTest {};

TEST_F(BackupBench, BackupAndRestoreOfAShopWithAMillionSaleLines) {
    const int lines = envInt("VEK_BENCH_SALE_LINES", 1000000);
    // Ten lines to a sale: 1000000 lines make 100000 sales, and fewer than ten lines still make
    // one.
    const int sales = std::max(1, lines / 10);
    SecondServer server;
    const QString started = server.command("start");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    schema::ensureDatabases(server.settings(), "benchshop", "benchcommon", false);
    {
        // The connection lives in a block of its own because Qt wants every handle gone before
        // removeDatabase is called.
        QSqlDatabase d = db::configure("bench-load", server.settings("benchshop"));
        db::open(d);
        QElapsedTimer t;
        t.start();
        // The server makes the rows itself from its sequence tables, so one statement loads them
        // all. The dates repeat after 700 days.
        db::run(
            d, QString("insert into ventadirecta (id_venta, id_tiquet, fecha_venta, cerrada, serie, id_caja) "
                       "select seq, seq, '2025-01-01' + interval (seq mod 700) day, 'S', 'F', 1 "
                       "from seq_1_to_%1")
                   .arg(sales));
        db::run(d,
                QString("insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, "
                        "avgiva, complementog, total) select (seq - 1) div 10 + 1, (seq - 1) mod 10 + 1, "
                        "lpad(conv(seq mod 5000, 10, 36), 5, '0'), 1, 2.5, 21, concat('Articulo ', seq), "
                        "3.03 from seq_1_to_%1")
                    .arg(lines));
        // The total matches the lines: 2.5 plus 21 percent is 3.03 rounded, and ten of those are
        // 30.30.
        db::run(d, QString("insert into tiquet (serie, id_tiquet, fecha_tiquet, id_caja, id_apcajas, Total) "
                           "select 'F', seq, '2025-01-01' + interval (seq mod 700) day, 1, 1, '30.30' "
                           "from seq_1_to_%1")
                       .arg(sales));
        // One payment for each sale, of the same amount as its ticket.
        db::run(d, QString("insert into pagoscobros (id_pagoscobros, fecha, id_caja, id_apcajas, id_venta, "
                           "importe, tipo) select seq, '2025-01-01' + interval (seq mod 700) day, 1, 1, seq, "
                           "30.3, 'E' from seq_1_to_%1")
                       .arg(sales));
        std::printf("loaded %d sale lines in %d sales: %.1f s\n", lines, sales, t.elapsed() / 1000.0);
        d.close();
    }
    QSqlDatabase::removeDatabase("bench-load");
    // From here the program's settings lead to the loaded server and its two databases.
    server.useIn(settings());
    settings().WriteString("CONFIGURACION", "nombrebd", "benchshop");
    settings().WriteString("CONFIGURACION", "nombrebdzelta", "benchcommon");

    struct Way {
        const char* name;
        QString ownServerDir;
    };
    // The folder decides the way: the server's real one allows the hot copy, and a path that isn't
    // its own leads to the dump.
    const QList<Way> ways = {{"hot copy of the own server (mariadb-backup)", server.dir()},
                             {"dump of another machine's server (mariadb-dump)", tmp_->filePath("not-ours")}};
    qputenv("VEK_DBSERVER", server.script().toUtf8());
    for (const Way& w : ways) {
        // Set before the target is read, as each round must build its target from its own folder.
        qputenv("VEK_DB_DIR", w.ownServerDir.toUtf8());
        const backupcopy::Target target = backupcopy::targetFromSettings();
        const QMap<QString, qint64> counts = backupcopy::rowCounts(target);
        // Checked before anything is timed. In the second round it also shows that the first
        // restore left every line in place.
        ASSERT_EQ(counts.value("shop.ventadir_comg"), lines);
        QElapsedTimer t;
        // Started after the count, so the copy's time holds the copy alone.
        t.start();
        const backupcopy::Result made = backupcopy::makeBackup(target, tmp_->filePath("copias"));
        const double copySeconds = t.elapsed() / 1000.0;
        ASSERT_TRUE(made.ok) << made.message.toStdString();
        // Restarted after the copy has been checked, so the restore is timed on its own.
        t.restart();
        const backupcopy::Result restored = backupcopy::restoreBackup(target, made.folder);
        const double restoreSeconds = t.elapsed() / 1000.0;
        ASSERT_TRUE(restored.ok) << restored.message.toStdString();
        std::printf("%s: copy %.1f s (%.0f MB), restore with its checks %.1f s\n", w.name, copySeconds,
                    folderBytes(made.folder) / 1048576.0, restoreSeconds);
        // The copy recorded its own row after it was taken.
        QMap<QString, qint64> after = backupcopy::rowCounts(target);
        // Only the sale lines are compared. A mismatch here doesn't stop the test, so the copy is
        // still removed.
        EXPECT_EQ(after.value("shop.ventadir_comg"), lines);
        // Each copy is deleted before the next round, so the two never take up disk space
        // together.
        QDir(made.folder).removeRecursively();
    }
}

} // namespace
