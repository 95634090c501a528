#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What a person would find in a database, as text to compare: every table with its
// columns and keys, the content of every table, and the names in the migrations'
// record (without their times).
QString schemaSignature(QSqlDatabase server, const QString& database);

// Drops the databases it names when it goes, however the test ends.
struct DropDatabases {
    QSqlDatabase server;
    QStringList names;
    ~DropDatabases();
};
