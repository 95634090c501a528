#pragma once
#include <QList>
#include <QString>
#include <Qt>
#include <functional>

class QAbstractItemModel;
class QTableView;

// Writes what a grid shows (its visible columns in the order shown, with their
// titles, and every row) as CSV, as an HTML table or as an Excel workbook. A file
// that cannot be written raises std::runtime_error with the reason.
namespace gridexport {

enum class Format { Csv, Html, Xlsx };

// Roles a model may answer for its exports: the value a file holds where the grid shows
// it formatted (a number where the grid shows its text), and, on a column's title, true
// for a column that only holds a button of the grid (it is left out of every file).
constexpr int ExportValueRole = Qt::UserRole + 0x4578;
constexpr int ActionColumnRole = Qt::UserRole + 0x4579;
// On a column's title, the number of rows of the whole search, for a model that reads
// it by pages and knows it (none while it is not known).
constexpr int RowTotalRole = Qt::UserRole + 0x457A;

// How far an export is: the rows of the search read so far, then the rows written, each
// of a total (0 while it is not known). It answers false to stop the export.
enum class Stage { Reading, Writing };
using Progress = std::function<bool(Stage stage, int done, int total)>;

// The format of the kind a window asks for: "csv", "html" or "xls" (any case).
// Another kind raises ProgramError.
Format formatOf(const QString& kind);
// ".csv", ".html" or ".xlsx".
QString extension(Format format);
// The name with the format's extension added, unless it already ends with it (any case).
QString withExtension(const QString& fileName, Format format);

// The model's columns the grid shows, in the order it shows them.
QList<int> visibleColumns(const QTableView& grid);

// Writes the rows of the model in those columns (all columns when the list is empty).
// Returns false when the progress stopped it: then no file was written, and a file
// already at the path is as it was.
bool write(const QAbstractItemModel& model, const QList<int>& columns, const QString& path, Format format,
           const Progress& progress = {});
// Writes every row of the grid's model, reading first the rows a paging model has not
// read yet: a file holds the whole search, not only what was scrolled through.
bool write(const QTableView& grid, const QString& path, Format format, const Progress& progress = {});

} // namespace gridexport
