/*
 * Writes a model's rows to a CSV, HTML or xlsx file. The grid overload of write first fetches the
 * rows the model has not loaded yet, then hands the visible columns to the model overload, which
 * drops action columns and picks the writer. The writers read titles and values through Table,
 * which also reports progress. A callback that returns false makes write return false with no file
 * put in place, while a failure throws. CSV and HTML are built in memory and saved at the end;
 * xlsx grows in a temporary file.
 */
#include "widgets/gridexport.h"

#include "core/regconfig.h"
#include "db/dberror.h"
#include "db/values.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <xlsxwriter.h>

namespace gridexport {

namespace {

// Callers rely on this not returning: the code after a call to it assumes success.
[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw std::runtime_error(
        QString("No se pudo escribir el archivo %1: %2").arg(path, reason).toStdString());
}

// Files carry machine-readable values: "." as the decimal point, dates as year-month-day.
QString cellText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits drop binary noise: 0.1 + 0.2 is written as 0.3, not
        // 0.30000000000000004.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString("yyyy-MM-dd");
    case QMetaType::QTime:
        return v.toTime().toString("HH:mm:ss");
    case QMetaType::QDateTime:
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    default:
        return v.toString();
    }
}

// Holds the model and the callback by reference, so both must outlive it. The column list is its
// own copy, which write fills and trims. In title and value, c is a position in that list, not a
// model column.
struct Table {
    const QAbstractItemModel& model;
    QList<int> columns;
    const Progress& progress;
    // Says how many rows are written, every so many rows and at the last; false: stop.
    bool written(int done) const {
        constexpr int every = 100;
        const int all = rows();
        // With 250 rows the callback runs at 100, 200 and 250. An empty callback means carry on.
        if (!progress || (done % every != 0 && done != all)) return true;
        return progress(Stage::Writing, done, all);
    }
    QString title(int c) const {
        return model.headerData(columns[c], Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QVariant value(int row, int c) const {
        const QModelIndex index = model.index(row, columns[c]);
        // A model can supply a typed value through ExportValueRole. An invalid answer means it has
        // none, and the display text is used; a valid but null one is kept and gives an empty
        // cell.
        const QVariant own = model.data(index, ExportValueRole);
        return own.isValid() ? own : model.data(index, Qt::DisplayRole);
    }
    int rows() const { return model.rowCount(); }
};

void saveText(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit()) fail(path, file.errorString());
}

// Each field is quoted and its inner quotes are doubled, so say "hi" becomes "say ""hi""".
// Separators and line breaks inside a text then do not split the field.
QString csvField(const QString& text) {
    return '"' + QString(text).replace('"', "\"\"") + '"';
}

// The separator between fields, one setting for every export: ";" as spreadsheets set to
// Spanish expect, or ",". Numbers then take the decimal mark that separator implies: the
// workstation's own beside ";", the point beside ",", so a spreadsheet reads them as numbers.
struct CsvForm {
    QChar separator = ';';
    QChar point = '.';
};

CsvForm csvForm() {
    CsvForm form;
    // Any setting other than a comma leaves the default ";" in force, so an unexpected value does
    // not reach the file.
    if (RegConfig::current().ReadString("CONFIGURACION", "separadorcsv", ";").trimmed() == ",")
        form.separator = ',';
    else
        form.point = QLocale().decimalPoint().at(0);
    return form;
}

QString csvCell(const QVariant& v, const CsvForm& form) {
    QString text = cellText(v);
    // Numbers return before the formula check: -5 starts with "-" and would otherwise get an
    // apostrophe and become text. With a decimal comma, 1.5 is written as 1,5.
    if (isNumericValue(v)) return text.replace('.', form.point);
    // A text a spreadsheet would take for a formula stays text.
    static const QString formulaStarts = "=+-@\t\r";
    if (!text.isEmpty() && formulaStarts.contains(text.at(0))) text.prepend('\'');
    return text;
}

bool writeCsv(const Table& t, const QString& path) {
    const CsvForm form = csvForm();
    QString out;
    QStringList line;
    for (int c = 0; c < t.columns.size(); ++c)
        line << csvField(t.title(c));
    out += line.join(form.separator) + "\r\n";
    for (int r = 0; r < t.rows(); ++r) {
        line.clear();
        for (int c = 0; c < t.columns.size(); ++c)
            line << csvField(csvCell(t.value(r, c), form));
        out += line.join(form.separator) + "\r\n";
        // Stopping here leaves the disk untouched, since nothing is written before saveText.
        if (!t.written(r + 1)) return false;
    }
    // The mark tells spreadsheet programs the text is UTF-8.
    saveText(path, "\xEF\xBB\xBF" + out.toUtf8());
    return true;
}

bool writeHtml(const Table& t, const QString& path) {
    // The page title is the file name without its last suffix. Title, headings and cells are
    // escaped, so a "<" or "&" in the data does not turn into markup.
    QString out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                  QFileInfo(path).completeBaseName().toHtmlEscaped() +
                  "</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>";
    for (int c = 0; c < t.columns.size(); ++c)
        out += "<th>" + t.title(c).toHtmlEscaped() + "</th>";
    out += "</tr>\n";
    for (int r = 0; r < t.rows(); ++r) {
        out += "<tr>";
        for (int c = 0; c < t.columns.size(); ++c) {
            QVariant v = t.value(r, c);
            out +=
                (isNumericValue(v) ? "<td align=\"right\">" : "<td>") + cellText(v).toHtmlEscaped() + "</td>";
        }
        out += "</tr>\n";
        if (!t.written(r + 1)) return false;
    }
    out += "</table>\n</body>\n</html>\n";
    saveText(path, out.toUtf8());
    return true;
}

// An invalid date or time leaves its fields at 0, which is how callers pass only one half.
// Milliseconds go into the seconds: 5 s and 250 ms give 5.25.
lxw_datetime toLxw(const QDate& d, const QTime& t) {
    lxw_datetime x{};
    if (d.isValid()) {
        x.year = d.year();
        x.month = d.month();
        x.day = d.day();
    }
    if (t.isValid()) {
        x.hour = t.hour();
        x.min = t.minute();
        x.sec = t.second() + t.msec() / 1000.0;
    }
    return x;
}

// The server hands a time column over as text ("13:45:00"): a workbook holds it as a time.
QTime timeOfDay(const QVariant& v) {
    // An invalid QTime tells the caller this is no time. The pattern is strict: "9:30:00" and
    // "24:00:00" stay text.
    if (v.typeId() != QMetaType::QString) return {};
    static const QRegularExpression clock("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$");
    const QString text = v.toString();
    return clock.match(text).hasMatch() ? QTime::fromString(text, "HH:mm:ss") : QTime();
}

bool writeXlsx(const Table& t, const QString& path) {
    // The book is written beside the path and put in its place once whole: a stopped or
    // failed export leaves no file, and a file already there as it was.
    QTemporaryFile part(QFileInfo(path).absolutePath() + "/.XXXXXX.xlsx");
    if (!part.open()) fail(path, part.errorString());
    // Opening served to create the file under a unique name; the library opens it again by that
    // name. The object still removes the file when it goes out of scope, which cleans up after a
    // stop or a throw.
    part.close();
    const QByteArray name = QFile::encodeName(part.fileName());
    lxw_workbook* book = workbook_new(name.constData());
    if (!book) fail(path, "no se pudo crear el libro");
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm:ss");

    lxw_error err = LXW_NO_ERROR;
    // Keeps the first error, so a later one does not hide the cause. The row loop ends once it is
    // set.
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR) err = e;
    };
    // Cells hold at most this many characters.
    constexpr int MaxText = 32767;
    auto text = [&](lxw_row_t row, lxw_col_t col, const QString& s, lxw_format* f) {
        // Cut beforehand, because the library answers a longer string with an error and that would
        // end the export.
        check(worksheet_write_string(sheet, row, col, s.left(MaxText).toUtf8().constData(), f));
    };
    // Widths in characters, growing with titles and cells from a minimum of 8. A cell counts for
    // at most 60, so a note of 100 characters gives a column of 62 with the 2 added at the end.
    QList<int> widths(t.columns.size(), 8);
    for (int c = 0; c < t.columns.size(); ++c) {
        text(0, lxw_col_t(c), t.title(c), bold);
        widths[c] = std::max<int>(widths[c], t.title(c).size());
    }
    bool stopped = false;
    for (int r = 0; r < t.rows() && err == LXW_NO_ERROR && !stopped; ++r) {
        // Sheet row 0 holds the titles, so model row 0 goes to sheet row 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < t.columns.size(); ++c) {
            const QVariant v = t.value(r, c);
            const lxw_col_t col = lxw_col_t(c);
            if (!v.isValid() || v.isNull()) continue;
            switch (v.typeId()) {
            case QMetaType::QDate: {
                lxw_datetime d = toLxw(v.toDate(), {});
                check(worksheet_write_datetime(sheet, row, col, &d, date));
                break;
            }
            case QMetaType::QDateTime: {
                lxw_datetime d = toLxw(v.toDateTime().date(), v.toDateTime().time());
                check(worksheet_write_datetime(sheet, row, col, &d, dateTime));
                break;
            }
            case QMetaType::QTime: {
                lxw_datetime d = toLxw({}, v.toTime());
                check(worksheet_write_datetime(sheet, row, col, &d, time));
                break;
            }
            default:
                if (isNumericValue(v)) {
                    check(worksheet_write_number(sheet, row, col, v.toDouble(), nullptr));
                } else if (const QTime clock = timeOfDay(v); clock.isValid()) {
                    lxw_datetime d = toLxw({}, clock);
                    check(worksheet_write_datetime(sheet, row, col, &d, time));
                } else {
                    text(row, col, v.toString(), nullptr);
                }
            }
            widths[c] = std::max<int>(widths[c], std::min<int>(cellText(v).size(), 60));
        }
        stopped = !t.written(r + 1);
    }
    for (int c = 0; c < t.columns.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c] + 2, nullptr);
    // Runs after a stop or an error too. Closing is also what writes out the book, so its result
    // counts as a failure when no earlier error was kept.
    lxw_error closed = workbook_close(book); // frees the book in every case
    if (stopped) return false;
    if (err == LXW_NO_ERROR) err = closed;
    if (err != LXW_NO_ERROR) fail(path, QString::fromUtf8(lxw_strerror(err)));
    // Replaces a file already there in one step.
    if (std::rename(name.constData(), QFile::encodeName(path).constData()) != 0)
        fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    // The file now lives under its final name, so the temporary has nothing left to remove.
    part.setAutoRemove(false);
    return true;
}

} // namespace

// Case is ignored. The workbook kind is spelled "xls" although its file ends in ".xlsx"; a kind
// outside these three throws.
Format formatOf(const QString& kind) {
    const QString k = kind.toLower();
    if (k == "csv") return Format::Csv;
    if (k == "html") return Format::Html;
    if (k == "xls") return Format::Xlsx;
    throw ProgramError("Formato de exportación desconocido: " + kind);
}

QString extension(Format format) {
    switch (format) {
    case Format::Csv:
        return ".csv";
    case Format::Html:
        return ".html";
    case Format::Xlsx:
        return ".xlsx";
    }
    return {};
}

// Another suffix is kept, not replaced: for CSV, "report.CSV" stays as it is and "report.txt"
// becomes "report.txt.csv".
QString withExtension(const QString& fileName, Format format) {
    const QString ext = extension(format);
    return fileName.endsWith(ext, Qt::CaseInsensitive) ? fileName : fileName + ext;
}

QList<int> visibleColumns(const QTableView& grid) {
    QList<int> columns;
    const QHeaderView* header = grid.horizontalHeader();
    const int count = grid.model() ? grid.model()->columnCount() : 0;
    // Walks the screen positions, so dragged columns are exported as seen: with column 2 of three
    // moved to the front, the list is 2, 0, 1.
    for (int visual = 0; visual < count; ++visual) {
        int logical = header->logicalIndex(visual);
        if (logical >= 0 && !grid.isColumnHidden(logical)) columns << logical;
    }
    return columns;
}

bool write(const QAbstractItemModel& model, const QList<int>& columns, const QString& path, Format format,
           const Progress& progress) {
    Table t{model, columns, progress};
    // An empty list stands for the model's whole set of columns. Action columns are removed
    // afterwards, so they leave a given list as well as a full one.
    if (t.columns.isEmpty())
        for (int c = 0; c < model.columnCount(); ++c)
            t.columns << c;
    t.columns.removeIf([&](int c) { return model.headerData(c, Qt::Horizontal, ActionColumnRole).toBool(); });
    switch (format) {
    case Format::Csv:
        return writeCsv(t, path);
    case Format::Html:
        return writeHtml(t, path);
    case Format::Xlsx:
        return writeXlsx(t, path);
    }
    return false;
}

bool write(const QTableView& grid, const QString& path, Format format, const Progress& progress) {
    QAbstractItemModel* model = grid.model();
    if (!model) throw ProgramError(grid.objectName() + ": the grid shows no data");
    // Reports the rows loaded so far and the total the model gives, or 0 when it gives none. The
    // first call comes before any fetch, so the callback can stop the export at once.
    auto read = [&] {
        if (!progress) return true;
        const QVariant total = model->headerData(0, Qt::Horizontal, RowTotalRole);
        return progress(Stage::Reading, model->rowCount(), total.isValid() ? total.toInt() : 0);
    };
    if (!read()) return false;
    // A model that loads in portions counts only its loaded rows, so without this loop the export
    // would end at the last portion fetched.
    while (model->canFetchMore({})) {
        model->fetchMore({});
        if (!read()) return false;
    }
    return write(*model, visibleColumns(grid), path, format, progress);
}

} // namespace gridexport
