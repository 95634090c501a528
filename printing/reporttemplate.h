#pragma once
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

class Dataset;

// Printed documents are described by small XML templates of our own: a paper, a
// sequence of bands (static bands, repeated row blocks, groups, page head and foot)
// holding items (text with {expressions}, lines, boxes, pictures, bar codes, QR
// codes). Nothing in a template runs code: expressions only read fields, add up
// rows and compare values.
namespace report {

// A template that cannot be read: the message names the line.
class TemplateError : public std::runtime_error {
  public:
    explicit TemplateError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

  private:
    QString message_;
};

struct Item {
    enum Kind { Text, Line, Box, Picture, Barcode, Qr };
    Kind kind = Text;
    double x = 0, y = 0, w = 0, h = 0; // millimetres inside the band
    QString text;                      // text with {expr|format} parts; value of a bar code or QR code
    QString when;                      // printed only when this expression is true
    QString font;                      // empty: the report's
    double size = 0;                   // points; 0: the report's
    bool bold = false;
    bool italic = false;
    int align = 0;                 // Qt::Alignment flags
    bool wrap = false;             // long text goes on to further lines
    bool stretch = false;          // the item (and its band) grows to show all its lines
    bool frame = false;            // a thin box around a text
    double pen = 0.2;              // line width in millimetres
    bool fill = false;             // boxes: filled in black
    bool shade = false;            // boxes: filled in light grey, under the texts drawn after them
    QString field;                 // pictures: a field holding the picture's bytes
    QString file;                  // pictures: a file beside the template
    QString symbology = "code128"; // bar codes
    bool humanReadable = true;     // bar codes: the digits under the bars
};

struct Band {
    double height = 0; // the least height; stretched items can make it taller
    QString when;
    QList<Item> items;
    bool present = false;
};

struct Group {
    QString by; // expression whose change starts a new group
    Band head;
    Band foot;
};

// A block repeated for each row of a data source (limited by the report's links
// to the rows of its master), with nested detail blocks after each row.
struct Rows {
    QString source;
    QString when;
    Band head; // once before the rows (only when there are rows)
    Band band; // for each row
    Band foot; // once after the rows (only when there were rows)
    QList<Group> groups;
    QList<Rows> details;
    int columns = 1;      // labels: rows side by side
    double columnGap = 0; // millimetres between columns
};

// One part of the report body, in reading order.
struct Section {
    enum Kind { StaticBand, RowsBlock };
    Kind kind = StaticBand;
    Band band;
    Rows rows;
};

// A detail source follows its master: only its rows whose fields equal the
// master's current row are in scope.
struct Link {
    QString detail;
    QString master;
    QList<QPair<QString, QString>> fields; // detail field, master field
};

struct Template {
    QString paper = "A4"; // "A4", "roll80", "roll58" or "custom"
    double width = 210;   // millimetres
    double height = 297;  // 0: the page is as long as its content (receipt rolls)
    double left = 10, top = 10, right = 10, bottom = 10;
    QString font = "DejaVu Sans";
    double size = 9;
    Band pageHead;
    Band pageFoot;
    QList<Section> body;
    QList<Link> links;

    bool isRoll() const { return height <= 0; }
    double contentWidth() const { return width - left - right; }
};

// Reads a template; raises TemplateError for XML it cannot use.
Template parseTemplate(const QByteArray& xml);

// How amounts are shown: the company's currency text and its place (0 before,
// 1 after, 2 before with a blank, 3 after with a blank), and the form of every
// number printed (decimal mark, grouping): the workstation's language's.
struct Money {
    QString currency = QStringLiteral("€");
    int position = 1;
    QLocale locale;
};

// The data a report reads: sources by name, the page numbers and the money style.
class Context {
  public:
    QHash<QString, Dataset*> sources;
    QList<Link> links;
    Money money;
    int page = 1;
    int pages = 1;

    // The row of a source the expressions see (-1: none), and the rows of a
    // source in scope here (its master's current row limits a linked source).
    int currentRow(const QString& source) const;
    QList<int> rowsInScope(const QString& source) const;
    QVariant fieldValue(const QString& source, const QString& field) const;

    // A source being walked: its current row and the rows walked at that level.
    struct Frame {
        QString source;
        int row = -1;
        QList<int> rows;
        int index = 0; // 1-based position of the row among rows
    };
    QList<Frame> frames;
    // Rows that sums and counts of a source cover at this point (group and block feet).
    QList<QPair<QString, QList<int>>> scopes;

  private:
    QList<int> linkedRows(const QString& source, int depth) const;
    int currentRow(const QString& source, int depth) const;
};

// Evaluates one expression; raises TemplateError for one it cannot read.
QVariant evaluate(const QString& expression, Context& context);
bool isTrue(const QVariant& value);
// A text item's text: every {expr} or {expr|format} replaced by its value.
QString expandText(const QString& text, Context& context);
QString formatValue(const QVariant& value, const QString& format, const Money& money);

} // namespace report
