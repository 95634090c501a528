#pragma once
#include <QString>
#include <QStringList>

class Dataset;
class QTableView;

// Pieces the invoicing windows share: line money in SQL, the line total of a
// grid, and the list's tax summary.
namespace documentparts {

// A line's net and gross (both taxes) over an alias vc of ventadir_comg, the
// discount taken from the whole line; an empty percent counts as 0.
QString netOfLine();
QString grossOfLine();
// The "totlinea" field of a grid of sale lines.
void addLineTotal(Dataset* lines);
// The money columns of a grid of lines or payments (prices, line totals, amounts),
// given its fields in column order, shown with the cents, as the tickets print them.
void showAmounts(QTableView* grid, const QStringList& fields);
// Base, VAT and total by VAT percent of the lines a statement tail selects
// ("from ... where ..." over vc), grouped also by the given document columns.
QString taxSummary(const QString& documentColumns, const QString& fromWhere);

// The row of the dataset holding the document of that series and number (its number
// in keyField); -1 when none does.
int rowOfDocument(const Dataset& documents, const QString& keyField, const QString& serie, qlonglong number);

} // namespace documentparts
