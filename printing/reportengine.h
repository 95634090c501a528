#pragma once
#include "printing/reporttemplate.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace report {

// What a template lays out into before anything is painted: pages of placed items
// in millimetres from the paper's top left corner. The same model is painted on a
// printer, into a PDF or onto an image.
struct PlacedItem {
    enum Kind { Text, Line, Box, Image, Bars };
    Kind kind = Text;
    QRectF rect; // millimetres; a line runs from its top left to its bottom right corner
    QString text;
    QFont font; // point size set
    int flags = 0;
    bool frame = false;
    double pen = 0.2;
    bool fill = false;
    bool shade = false;
    QImage image;
    QList<QRectF> bars;                    // black rectangles in millimetres (bar codes, QR codes)
    QList<QPair<QPointF, QString>> labels; // texts under bars: bottom centre in millimetres
    double labelSize = 0;                  // points
};

struct Page {
    QList<PlacedItem> items;
    // All the texts of the page in reading order (what a test or a search reads).
    QString text() const;
};

struct Document {
    QSizeF size; // millimetres (a receipt roll is as long as its content)
    QList<Page> pages;
};

// Lays the template out with the data in context; raises TemplateError for an
// expression it cannot read. templateDir is where picture files of the template are.
Document layout(const Template& t, Context& context, const QString& templateDir = {});

// Paints one page on a painter whose device has the given resolution (dots per inch).
void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY);

// Outputs. Each returns whether it worked and otherwise says why in error.
bool writePdf(const Document& doc, const QString& path, int copies, QString* error);
// printer empty: the default printer.
bool print(const Document& doc, const QString& printer, int copies, const QString& jobName, QString* error);
QImage renderPage(const Document& doc, int page, double dpi);
// All pages one below the other on white, for previews and stored pictures.
QImage renderAll(const Document& doc, double dpi);

// The printers of this workstation (the CUPS queues) and the default one.
QStringList printerNames();
QString defaultPrinter();

// Paper prints go to PDF files in this folder instead of a printer while it is
// set (a test watches what would have come out), one file per job.
struct PaperJob {
    QString printer; // as asked; empty for the default printer
    int copies = 1;
    QString file;
    QString jobName;
};
void setPaperOutputFolder(const QString& folder);
QList<PaperJob>& paperJobs();
// Printer names that fail as an unplugged printer would while paper goes to files.
void setFailingPrinters(const QStringList& names);

} // namespace report
