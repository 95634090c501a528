#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Dataset;

// Reading articles from a file of separated values and writing them into the
// catalogue through the data module's article and family rules.
namespace articlecsv {

// The file's text: UTF-8 (with or without its byte-order mark) when it is valid
// UTF-8, otherwise Windows-1252, the code page of spreadsheets saved on Windows.
QString decode(const QByteArray& bytes);
// The file's records (lines with CR LF, LF or CR ends); a line break inside a field
// written between double quotes stays in the field.
QStringList lines(const QString& text, QChar separator = ';');
// One line's fields, split at every separator; a field that begins with a double
// quote runs to the next lone double quote (separators inside do not split) and is
// kept as written, quotes included. An empty line has no fields.
QStringList split(const QString& line, QChar separator);
// A field written between double quotes loses them, and a doubled quote inside
// stands for one; any other field is kept as it is.
QString unquote(const QString& field);
// A decimal written either way: "1.234,50", "1,234.50", "1234.50", "1234,5", "-3".
// The last "." or "," is the decimal point when only one of them is used once or
// both are used; several of the same one are thousands separators.
double parseDecimal(const QString& text, bool* ok);

// The titles a file column can be linked to.
QStringList titles();

struct Options {
    QString keyTitle = "Id"; // "Id", "Id Adicional" or "Cod.Barras"
    QVector<QString> links;  // per file column: the title, or empty when ignored
    bool addMissing = false; // create an article when the key finds none
    bool firstLineNames = false;
    QChar separator = ';';
    bool quoted = false;  // text values between double quotes lose them
    QString warehouse;    // id of the warehouse whose stock is set; empty: no stock
    int batchLines = 200; // lines written in one transaction; 1: each line in one of its own
};

struct Result {
    int created = 0, updated = 0, skipped = 0, failed = 0;
    int lastLine = -1; // the last line processed (counted from 0 for the file's first line)
    bool cancelled = false;
    QStringList log; // one line per skipped or failed line: its number and why
    int processed() const { return created + updated + skipped + failed; }
    // "Creados: 1, Actualizados: 2, Omitidos: 0, Errores: 0" in the language.
    QString summary(const QString& language) const;
};

// Why an import cannot start; empty when it can.
QString refusal(const Options& options, const QString& language);

// Imports the lines, in batches of lines that each go in one transaction: a batch's
// articles are read and written a few statements for the whole batch, each line
// keeping the article rules of a save. A batch the server refuses in one of its
// lines is written again a line at a time, each in a transaction of its own. A cancelled or failed import
// keeps the lines done before. `progress` is called after every line with its index in `lines` and the counts
// so far; it returns false to cancel.
Result import(const QStringList& lines, const Options& options, const QString& language,
              const std::function<bool(int, const Result&)>& progress = {});

} // namespace articlecsv
