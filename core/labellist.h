#pragma once
#include <QSqlDatabase>
#include <QString>

class Dataset;

// The bar-code label list: rows of the shared scratch table auxiliar that carry
// this workstation's name in puesto. Every window that fills, prints or resets the
// list goes through here, so one workstation never touches another's labels nor the
// rows other windows keep in the same table.
namespace labellist {

// The name this workstation's label rows carry (the computer's name; never empty).
QString workstation();
// Tests stand for a second workstation by naming it; empty: the computer's name again.
void setWorkstation(const QString& name);

// Deletes this workstation's label rows.
void reset(QSqlDatabase db);
// How many labels this workstation's list holds.
int count(QSqlDatabase db);
// Opens (or reopens) the dataset on this workstation's label rows, in the order made.
void open(Dataset& labels);
// A new row of this workstation in the open dataset, in Insert state; the caller fills and posts it.
void append(Dataset& labels);

} // namespace labellist
