#pragma once
#include <QSqlDatabase>
#include <QString>

namespace db {

// The characters a text column of the table holds, as the server counts them in
// utf8mb4 (code points); 0 for a column without a width of its own (numbers,
// dates, long texts) or one the table does not have. Read from the server's
// column list once per database and table: a bound field asks at every row.
//
// Every field bound to a column takes this width (widgets/columnwidth.h), and text
// from files, readers and peers is cut to it with TFrmFunciones::cutToColumn or
// its line refused: the server's "Data too long" is never what a person reads.
int columnWidth(QSqlDatabase database, const QString& table, const QString& column);

// The sentence a person reads when the server refused a text longer than its
// column, naming the column; the server's own words go behind it.
QString tooLongMessage(const QString& column, const QString& serverText);

} // namespace db
