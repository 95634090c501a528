/*
 * Turns a template and its data into pages of items placed in millimetres, then paints those pages
 * to a PDF, a printer or an image. layout() runs a Layouter, which evaluates bands against the
 * shared Context and records finished items, so painting needs neither template nor data.
 * paintPage() is the common end of the output paths and converts millimetres to device pixels
 * there. The file-level paperFolder, failing and paperJobs() divert print() to PDF files in a
 * folder, so they must be set before it is called.
 */
#include "printing/reportengine.h"

#include "db/dataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextLayout>
#include <limits>
#include <qrencode.h>
#include <zint.h>

namespace report {

namespace {

// Used both for measuring text and as the resolution in writePdf(); changing one without the other
// would let measured and printed line breaks drift apart.
constexpr double measureDpi = 1200;

double mmToPx(double mm, double dpi) {
    return mm * dpi / 25.4;
}

// Text is measured at the resolution of the PDF writer, so that what fits on the
// page model fits on paper.
const QImage& measureDevice() {
    // Built once on first use. The single pixel is never drawn on: the image exists to carry a
    // resolution, 1200 / 0.0254 rounded to 47244 dots per metre, from which font metrics are
    // derived.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_Mono);
        i.setDotsPerMeterX(int(measureDpi / 0.0254 + 0.5));
        i.setDotsPerMeterY(int(measureDpi / 0.0254 + 0.5));
        return i;
    }();
    return img;
}

// Returns the height in millimetres that the text needs at the given width. A width of zero or
// less is measured as 1e6 pixels, which in practice means no wrapping.
double textHeight(const QString& text, const QFont& font, double widthMm, bool wrap) {
    QFontMetricsF fm(font, &measureDevice());
    const double widthPx = mmToPx(widthMm, measureDpi);
    QRectF r = fm.boundingRect(QRectF(0, 0, widthPx > 0 ? widthPx : 1e6, 1e7),
                               Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0), text);
    // Empty text has an empty bounding rectangle, so one font line is the least height returned.
    const double lines = std::max(r.height(), fm.height());
    return lines * 25.4 / measureDpi;
}

// Accepts a name relative to dir and writes path only when it returns true. Backslashes are turned
// into slashes first so both spellings meet the same tests. ".." is compared with whole segments:
// "a/../b.png" is refused, while "logo..png" passes.
bool confinedFile(const QString& dir, const QString& name, QString& path) {
    const QString n = QString(name).replace('\\', '/');
    if (dir.isEmpty() || n.isEmpty() || n.startsWith('/') || n.contains(':') || n.split('/').contains(".."))
        return false;
    path = QDir(dir).filePath(n);
    return true;
}

// Whether the digits end in their own check digit, as EAN-8, EAN-13 and UPC-A compute it.
bool checkDigitHolds(const QString& digits) {
    // Weights run 3, 1, 3, 1 from the digit left of the check digit. For 96385074 that gives
    // 21+0+15+8+9+6+27 = 86, and 10 - 6 = 4 matches the last digit.
    int sum = 0;
    for (int i = int(digits.size()) - 2, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += (digits.at(i).unicode() - '0') * weight;
    // The outer % 10 turns a result of 10 into 0 when the sum is a multiple of ten. back() needs
    // at least one character, which the caller has to ensure.
    return (10 - sum % 10) % 10 == digits.back().unicode() - '0';
}

// The symbology that prints exactly the code the article holds. EAN and UPC-A only for a
// whole code with its right check digit: one without it would get a digit added, and the
// label would scan as another article's code. Everything else goes out as Code 128.
int zintSymbology(QString type, const QString& value) {
    static const QRegularExpression onlyDigits("^[0-9]+$");
    const bool numeric = onlyDigits.match(value).hasMatch();
    // The order matters: the numeric test keeps an empty value away from checkDigitHolds().
    const bool whole = numeric && checkDigitHolds(value);
    // Only the length picks the symbology once the check digit holds. Digits of another length,
    // say 10 or 14, become Code 128 even if their last digit happens to fit.
    if (type == "auto")
        type = !whole               ? "code128"
               : value.size() == 13 ? "ean13"
               : value.size() == 12 ? "upca"
               : value.size() == 8  ? "ean8"
                                    : "code128";
    // A type named in the template is still held against the value: "ean13" with 12 digits yields
    // Code 128. BARCODE_EANX_CHK serves both EAN lengths, so the size test is what tells them
    // apart.
    if (type == "ean13" || type == "ean")
        return whole && value.size() == 13 ? BARCODE_EANX_CHK : BARCODE_CODE128;
    if (type == "ean8") return whole && value.size() == 8 ? BARCODE_EANX_CHK : BARCODE_CODE128;
    if (type == "upca") return whole && value.size() == 12 ? BARCODE_UPCA_CHK : BARCODE_CODE128;
    if (type == "code39") return BARCODE_CODE39;
    return BARCODE_CODE128;
}

// Bars of a bar code fitted into the item's box; false when zint refuses the value.
bool barcodeBars(const QString& type, const QString& value, bool digits, const QRectF& box, PlacedItem& out,
                 int symbology = 0) {
    zint_symbol* s = ZBarcode_Create();
    if (!s) return false;
    // A nonzero symbology overrides the choice by type; the retry below uses this to force Code
    // 128.
    s->symbology = symbology ? symbology : zintSymbology(type, value);
    s->show_hrt = digits ? 1 : 0;
    s->input_mode = UNICODE_MODE;
    const QByteArray data = value.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        s, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable. Nothing is added to out
    // unless this holds, so a failed attempt leaves no stray bars for the retry.
    bool ok = rc < ZINT_ERROR && s->vector && s->vector->width > 0 && s->vector->height > 0;
    if (ok) {
        // Width and height scale independently, so the symbol fills the box whatever its
        // proportions. A symbol 190 units wide in a 38 mm box gets 0.2 mm per unit.
        const double sx = box.width() / s->vector->width;
        const double sy = box.height() / s->vector->height;
        for (zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
            out.bars.append(QRectF(box.x() + r->x * sx, box.y() + r->y * sy, r->width * sx, r->height * sy));
        for (zint_vector_string* t = s->vector->strings; t; t = t->next) {
            out.labels.append({QPointF(box.x() + t->x * sx, box.y() + t->y * sy),
                               QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length)});
            // A size of 20 units at 0.1 mm per unit is 2 mm, or about 5.7 points. With several
            // strings the last one sets the size for all labels.
            out.labelSize = t->fsize * sy / 0.3528; // millimetres to points
        }
    }
    // Read before the symbol is deleted, since s is gone afterwards. Excluding Code 128 limits the
    // recursion to a single retry.
    const bool retry = !ok && s->symbology != BARCODE_CODE128;
    ZBarcode_Delete(s);
    // A code that is not a valid EAN (a wrong check digit) still prints, as Code 128.
    if (retry) return barcodeBars(type, value, digits, box, out, BARCODE_CODE128);
    return ok;
}

// Draws the code as a square at the box's top left corner, its side being the shorter side of the
// box. Version 0 lets the library pick the smallest symbol that holds the data.
bool qrBars(const QString& value, const QRectF& box, PlacedItem& out) {
    const QByteArray data = value.toUtf8();
    QRcode* q = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!q) return false;
    const double side = std::min(box.width(), box.height());
    const double cell = side / q->width;
    for (int y = 0; y < q->width; ++y) {
        int runStart = -1;
        // Neighbouring dark modules in a row merge into one bar: modules 0 to 6 give one bar 7
        // cells wide, without seams between them. x goes one past the last column so that a run
        // touching the right edge is closed too; the width test comes first and prevents a read
        // there.
        for (int x = 0; x <= q->width; ++x) {
            const bool dark = x < q->width && (q->data[y * q->width + x] & 1);
            if (dark && runStart < 0) runStart = x;
            if (!dark && runStart >= 0) {
                out.bars.append(
                    QRectF(box.x() + runStart * cell, box.y() + y * cell, (x - runStart) * cell, cell));
                runStart = -1;
            }
        }
    }
    QRcode_free(q);
    return true;
}

// A band made ready to place: its items relative to the band's top.
struct Built {
    // Only y is relative: x already includes the margin or column offset that build() was given.
    QList<PlacedItem> items;
    double height = 0;
    // Stays true when the band is absent or its condition fails, which put() takes as nothing to
    // print. A band that is present but has no items still takes up its height.
    bool skip = true;
};

// Fills pages from top to bottom, with y_ as the cursor in millimetres. Serves one run(), because
// doc_ keeps growing; layout() makes a new one per pass. The template and context are held by
// reference and must outlive it, and the context's page and frames are changed along the way.
class Layouter {
  public:
    Layouter(const Template& t, Context& ctx, const QString& dir) : t_(t), ctx_(ctx), dir_(dir) {}

    Document run() {
        doc_.size = QSizeF(t_.width, t_.height);
        startPage();
        for (const Section& s : t_.body) {
            if (s.kind == Section::StaticBand) {
                Built b = build(s.band, t_.left, t_.contentWidth());
                put(b);
            } else {
                walk(s.rows);
            }
        }
        finishPage();
        // A roll is as long as its content, with a floor of 20 mm: a cursor at 143 and a bottom
        // margin of 5 give 148. This has to follow finishPage(), which moves the cursor past the
        // foot on a roll.
        if (t_.isRoll()) doc_.size.setHeight(std::max(y_ + t_.bottom, 20.0));
        return doc_;
    }

  private:
    QFont fontOf(const Item& it) const {
        QFont f(it.font.isEmpty() ? t_.font : it.font);
        f.setPointSizeF(it.size > 0 ? it.size : t_.size);
        f.setBold(it.bold);
        f.setItalic(it.italic);
        return f;
    }

    // Evaluates a band against the context as it stands now, so callers must set the current row,
    // page and scope first. It places nothing and does not move the cursor, which lets startPage()
    // call it just to learn a height.
    Built build(const Band& band, double x0, double width) {
        Built b;
        if (!band.present) return b;
        if (!band.when.isEmpty() && !isTrue(evaluate(band.when, ctx_))) return b;
        b.skip = false;
        b.height = band.height;
        for (const Item& it : band.items) {
            if (!it.when.isEmpty() && !isTrue(evaluate(it.when, ctx_))) continue;
            PlacedItem p;
            // An item without a width reaches to the right edge of its band, or gets zero width if
            // it starts beyond that edge.
            const double w = it.w > 0 ? it.w : std::max(0.0, width - it.x);
            p.rect = QRectF(x0 + it.x, it.y, w, it.h);
            p.pen = it.pen;
            switch (it.kind) {
            case Item::Text: {
                p.kind = PlacedItem::Text;
                p.text = expandText(it.text, ctx_);
                p.font = fontOf(it);
                p.flags = it.align | (it.wrap ? int(Qt::TextWordWrap) : 0);
                p.frame = it.frame;
                // Stretching can only enlarge the box: text needing 8.4 mm in a 5 mm box gets 8.4,
                // while shorter text keeps 5. Once enlarged, the text is aligned to the top
                // instead of being centred vertically.
                if (it.stretch) {
                    const double need = textHeight(p.text, p.font, w, true);
                    if (need > p.rect.height()) {
                        p.rect.setHeight(need);
                        p.flags = (p.flags & ~Qt::AlignVCenter) | Qt::AlignTop;
                    }
                }
                break;
            }
            case Item::Line:
                p.kind = PlacedItem::Line;
                p.rect = QRectF(x0 + it.x, it.y, it.w > 0 ? it.w : std::max(0.0, width - it.x), it.h);
                break;
            case Item::Box:
                p.kind = PlacedItem::Box;
                p.fill = it.fill;
                p.shade = it.shade;
                break;
            case Item::Picture: {
                p.kind = PlacedItem::Image;
                if (!it.field.isEmpty()) {
                    const int dot = it.field.indexOf('.');
                    const QVariant v = ctx_.fieldValue(it.field.left(dot), it.field.mid(dot + 1));
                    p.image = QImage::fromData(v.toByteArray());
                } else {
                    QString path;
                    // A refused name and a file that fails to load both leave the image null, and
                    // the test below handles them alike.
                    if (confinedFile(dir_, it.file, path)) p.image.load(path);
                }
                if (p.image.isNull()) continue; // no picture: the space stays blank
                break;
            }
            case Item::Barcode: {
                p.kind = PlacedItem::Bars;
                const QString value = expandText(it.text, ctx_).trimmed();
                // This continue goes on with the next item of the loop, so an empty or unencodable
                // code is dropped and does not add to the band's height.
                if (value.isEmpty() || !barcodeBars(it.symbology, value, it.humanReadable, p.rect, p))
                    continue;
                break;
            }
            case Item::Qr: {
                p.kind = PlacedItem::Bars;
                const QString value = expandText(it.text, ctx_);
                if (value.isEmpty() || !qrBars(value, p.rect, p)) continue;
                break;
            }
            }
            // The band grows to its lowest item: one at y 3 with height 8.4 makes it at least 11.4
            // mm high. Items further down in the band are not pushed along.
            b.height = std::max(b.height, p.rect.bottom());
            b.items.append(p);
        }
        return b;
    }

    void place(const Built& b, double atY) {
        // Each item is copied before it is moved. Bars and labels hold their own positions rather
        // than offsets into rect, so they have to be shifted as well.
        for (PlacedItem p : b.items) {
            p.rect.translate(0, atY);
            for (QRectF& r : p.bars)
                r.translate(0, atY);
            for (auto& l : p.labels)
                l.first += QPointF(0, atY);
            page_->items.append(p);
        }
    }

    void breakIfNeeded(double height) {
        // A page without body content is never broken. A band taller than the page is therefore
        // placed where it is, instead of leaving a page with just head and foot before it.
        if (t_.isRoll() || !bodyOnPage_) return;
        if (y_ + height > bottomLimit_) {
            finishPage();
            startPage();
        }
    }

    // Places a band as a whole: if it does not fit above bottomLimit_ it moves to the next page
    // and is never split.
    void put(const Built& b) {
        if (b.skip) return;
        breakIfNeeded(b.height);
        place(b, y_);
        y_ += b.height;
        bodyOnPage_ = true;
    }

    void startPage() {
        doc_.pages.append(Page());
        // Taken anew for each page, because append may move the list's elements and leave an older
        // pointer dangling.
        page_ = &doc_.pages.last();
        // Set before the head is built so that the head can show its own page number.
        ctx_.page = int(doc_.pages.size());
        y_ = t_.top;
        // The page head does not count as body, so this stays false until put() or flushColumns()
        // places something.
        bodyOnPage_ = false;
        if (t_.pageHead.present) {
            Built h = build(t_.pageHead, t_.left, t_.contentWidth());
            if (!h.skip) {
                place(h, y_);
                y_ += h.height;
            }
        }
        bottomLimit_ = std::numeric_limits<double>::max();
        if (!t_.isRoll()) {
            double foot = 0;
            // Built here for its height alone; finishPage() builds it again to print it. With a
            // page of 297, a bottom margin of 10 and a foot of 12, the body may reach down to 275.
            if (t_.pageFoot.present)
                foot = std::max(t_.pageFoot.height, build(t_.pageFoot, 0, t_.contentWidth()).height);
            bottomLimit_ = t_.height - t_.bottom - foot;
        }
    }

    void finishPage() {
        if (!t_.pageFoot.present) return;
        // Evaluated when the page closes, so the foot sees the context as the body left it. On
        // sheets it sits on the bottom margin; on a roll it follows the content.
        Built f = build(t_.pageFoot, t_.left, t_.contentWidth());
        if (f.skip) return;
        if (t_.isRoll()) {
            place(f, y_);
            y_ += f.height;
        } else {
            place(f, t_.height - t_.bottom - f.height);
        }
    }

    // Rows side by side (label sheets): the line of columns being filled.
    void flushColumns() {
        // Makes the call harmless when no columns are waiting, so walk() can call it ahead of
        // anything that must start below them.
        if (colBuilt_.isEmpty()) return;
        double h = 0;
        for (const Built& b : colBuilt_)
            h = std::max(h, b.height);
        // The tallest cell decides for the whole line, so cells side by side stay on the same
        // page.
        breakIfNeeded(h);
        for (const Built& b : colBuilt_)
            place(b, y_);
        y_ += h;
        bodyOnPage_ = true;
        colBuilt_.clear();
    }

    // Prints one row source: head, rows with their group heads and feet, nested details, foot. It
    // calls itself for details, with this frame still on the context so that inner expressions can
    // refer to the outer row. A source without rows prints nothing, not even head or foot.
    void walk(const Rows& r) {
        if (!r.when.isEmpty() && !isTrue(evaluate(r.when, ctx_))) return;
        const QList<int> rows = ctx_.rowsInScope(r.source);
        if (rows.isEmpty()) return;
        Context::Frame f;
        f.source = r.source;
        f.rows = rows;
        f.row = rows.first();
        f.index = 1;
        ctx_.frames.append(f);
        // Kept as an index, not a reference, because a nested walk() appends frames and may move
        // the list's storage.
        const int frameIndex = int(ctx_.frames.size()) - 1;
        put(build(r.head, t_.left, t_.contentWidth()));

        const int levels = int(r.groups.size());
        // For each level, current holds the value of the open group and start the position in rows
        // where it began.
        QList<QString> current(levels);
        QList<int> start(levels, 0);
        // Closes groups from the innermost out to level from; endIndex is exclusive. If a group
        // began at 0 and the change is found at 3, its foot is built over rows 0, 1 and 2, with
        // the last of them as the current row. The scope is removed again before the next level
        // out is handled.
        auto closeGroups = [&](int from, int endIndex) {
            for (int g = levels - 1; g >= from; --g) {
                QList<int> groupRows = rows.mid(start[g], endIndex - start[g]);
                ctx_.frames[frameIndex].row = groupRows.last();
                ctx_.scopes.append({r.source, groupRows});
                flushColumns();
                put(build(r.groups[g].foot, t_.left, t_.contentWidth()));
                ctx_.scopes.removeLast();
            }
        };

        // The gaps lie between columns, one fewer than there are columns: 200 mm in 3 columns with
        // gaps of 5 gives (200 - 10) / 3 = 63.3 mm each.
        const double colWidth = (t_.contentWidth() - r.columnGap * (r.columns - 1)) / r.columns;
        for (int i = 0; i < rows.size(); ++i) {
            ctx_.frames[frameIndex].row = rows[i];
            ctx_.frames[frameIndex].index = i + 1;
            // Finds the outermost level whose value changed. The search stops there because every
            // level inside it restarts too, even if its own value is the same as before.
            int changed = -1;
            for (int g = 0; g < levels; ++g) {
                const QString v = evaluate(r.groups[g].by, ctx_).toString();
                if (i == 0 || v != current[g]) {
                    changed = g;
                    break;
                }
            }
            if (changed >= 0) {
                if (i > 0) {
                    closeGroups(changed, i);
                    // closeGroups() left the current row on the last one of the old group; without
                    // this the new heads would show the previous row's data.
                    ctx_.frames[frameIndex].row = rows[i];
                }
                for (int g = changed; g < levels; ++g) {
                    current[g] = evaluate(r.groups[g].by, ctx_).toString();
                    start[g] = i;
                    flushColumns();
                    put(build(r.groups[g].head, t_.left, t_.contentWidth()));
                }
            }
            if (r.columns > 1) {
                const int col = int(colBuilt_.size());
                Built b = build(r.band, t_.left + col * (colWidth + r.columnGap), colWidth);
                // A skipped row takes no cell, so the next row moves up into its place and the
                // sheet has no hole.
                if (!b.skip) colBuilt_.append(b);
                if (colBuilt_.size() >= r.columns) flushColumns();
            } else {
                put(build(r.band, t_.left, t_.contentWidth()));
            }
            for (const Rows& d : r.details) {
                // Puts the unfinished line of columns on the page first, otherwise the details
                // would appear above the row they belong to.
                flushColumns();
                walk(d);
            }
        }
        // The last line may be only partly filled; it has to be placed before any foot.
        flushColumns();
        if (levels > 0) closeGroups(0, int(rows.size()));
        ctx_.frames[frameIndex].row = rows.last();
        put(build(r.foot, t_.left, t_.contentWidth()));
        ctx_.frames.removeLast();
    }

    const Template& t_;
    Context& ctx_;
    QString dir_;
    Document doc_;
    Page* page_ = nullptr;
    double y_ = 0;
    double bottomLimit_ = 0;
    bool bodyOnPage_ = false;
    QList<Built> colBuilt_;
};

// While this is not empty, print() writes PDFs here and contacts no printer. The names in failing
// are consulted in that mode alone.
QString paperFolder;
QStringList failing;

QPageSize pageSizeOf(const Document& doc) {
    // An exact match keeps the given measurements; a looser one could swap a nearby standard size
    // for an unusual label or roll length.
    return QPageSize(doc.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// Repeats the whole document for each copy, so two copies of two pages come out as 1, 2, 1, 2.
// Callers whose device makes the copies itself pass 1. error may be null.
bool paintAll(QPaintDevice& device, QPagedPaintDevice* paged, const Document& doc, int copies,
              QString* error) {
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = "the printer or file cannot be opened";
        return false;
    }
    const double dpiX = device.logicalDpiX();
    const double dpiY = device.logicalDpiY();
    bool first = true;
    for (int c = 0; c < std::max(1, copies); ++c) {
        for (const Page& p : doc.pages) {
            // The device already has a page open after begin(), so a new one is requested before
            // every page but the first.
            if (!first && paged && !paged->newPage()) {
                painter.end();
                if (error) *error = "a new page could not be started";
                return false;
            }
            first = false;
            paintPage(painter, p, dpiX, dpiY);
        }
    }
    if (!painter.end()) {
        if (error) *error = "the document could not be finished";
        return false;
    }
    return true;
}

} // namespace

QString Page::text() const {
    QStringList out;
    // Follows the order of placement, so the page head comes first. Captions under bar codes are
    // kept in labels and do not appear here.
    for (const PlacedItem& i : items)
        if (i.kind == PlacedItem::Text && !i.text.isEmpty()) out << i.text;
    return out.join('\n');
}

Document layout(const Template& t, Context& context, const QString& templateDir) {
    // The first pass assumes one page, which is already right for short documents. A three-page
    // document would read "1 of 1" after it and "1 of 3" after the second.
    context.pages = 1;
    Document doc = Layouter(t, context, templateDir).run();
    // Page numbers "of pages" need the count: lay out again knowing it.
    if (doc.pages.size() > 1) {
        context.pages = int(doc.pages.size());
        doc = Layouter(t, context, templateDir).run();
    }
    return doc;
}

void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY) {
    auto rx = [&](const QRectF& r) {
        return QRectF(mmToPx(r.x(), dpiX), mmToPx(r.y(), dpiY), mmToPx(r.width(), dpiX),
                      mmToPx(r.height(), dpiY));
    };
    painter.save();
    // Without smoothing, bar edges stay sharp instead of fading into grey pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PlacedItem& it : page.items) {
        QPen pen(Qt::black);
        // Thin lines keep at least one device pixel: 0.1 mm at 96 dpi would be 0.38.
        pen.setWidthF(std::max(1.0, mmToPx(it.pen, dpiX)));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF r = rx(it.rect);
        switch (it.kind) {
        case PlacedItem::Text:
            painter.setFont(it.font);
            painter.drawText(r, it.flags, it.text);
            if (it.frame) painter.drawRect(r);
            break;
        case PlacedItem::Line:
            // Drawn along the diagonal of the rectangle, so a height of zero gives a horizontal
            // line.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case PlacedItem::Box:
            if (it.fill) painter.setBrush(Qt::black);
            // Shade wins over fill when both are set, and it drops the outline.
            if (it.shade) {
                painter.setBrush(QColor(0xdd, 0xdd, 0xdd));
                painter.setPen(Qt::NoPen);
            }
            painter.drawRect(r);
            break;
        case PlacedItem::Image: {
            // Fits the picture inside the box without distortion and centres it: 400 x 200 in a
            // box of 100 x 100 becomes 100 x 50, moved down by 25.
            QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            QRectF target(r.topLeft() + QPointF((r.width() - s.width()) / 2, (r.height() - s.height()) / 2),
                          s);
            painter.drawImage(target, it.image);
            break;
        }
        case PlacedItem::Bars: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            for (const QRectF& b : it.bars)
                painter.drawRect(rx(b));
            painter.setPen(Qt::black);
            QFont f("DejaVu Sans");
            f.setPointSizeF(std::max(4.0, it.labelSize * 0.9));
            painter.setFont(f);
            for (const auto& [at, text] : it.labels) {
                const QPointF p(mmToPx(at.x(), dpiX), mmToPx(at.y(), dpiY));
                // Label points mark the middle of the text on its baseline, hence the shift by
                // half the width. The width is measured on the painter's own device so that it is
                // in the same pixels as p.
                const double w = QFontMetricsF(f, painter.device()).horizontalAdvance(text);
                painter.drawText(QPointF(p.x() - w / 2, p.y()), text);
            }
            break;
        }
        }
    }
    painter.restore();
}

bool writePdf(const Document& doc, const QString& path, int copies, QString* error) {
    if (doc.pages.isEmpty()) {
        if (error) *error = "the document has no pages";
        return false;
    }
    // Opening the file first yields a readable reason when the path cannot be written. It also
    // empties a file that already exists there.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        if (error) *error = probe.errorString();
        return false;
    }
    probe.close();
    QPdfWriter pdf(path);
    pdf.setResolution(int(measureDpi));
    pdf.setPageSize(pageSizeOf(doc));
    // The template's margins are already part of each item's position; margins on the device would
    // shift everything a second time.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Readers and archives list a document by these: what it is, and what made it.
    pdf.setTitle(QFileInfo(path).completeBaseName());
    pdf.setCreator("Vek");
    return paintAll(pdf, &pdf, doc, copies, error);
}

bool print(const Document& doc, const QString& printerName, int copies, const QString& jobName,
           QString* error) {
    if (doc.pages.isEmpty()) {
        if (error) *error = "the document has no pages";
        return false;
    }
    if (!paperFolder.isEmpty()) {
        if (failing.contains(printerName)) {
            if (error) *error = "the printer does not answer";
            return false;
        }
        PaperJob job;
        job.printer = printerName;
        job.copies = copies;
        job.jobName = jobName;
        // Numbered by the jobs recorded so far. A job is appended only after it was painted, so a
        // failed one leaves its number to the next.
        job.file = QDir(paperFolder).filePath(QString("job-%1.pdf").arg(paperJobs().size() + 1));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(job.file);
        printer.setFullPage(true);
        printer.setPageSize(pageSizeOf(doc));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setDocName(jobName);
        printer.setCreator("Vek");
        // One copy is painted, and the number requested is kept in the job record.
        if (!paintAll(printer, &printer, doc, 1, error)) return false;
        paperJobs().append(job);
        return true;
    }
    QString name = printerName;
    if (name.isEmpty()) {
        // Only an empty name falls back to the default printer; a name that is not installed is
        // reported as an error below.
        name = defaultPrinter();
        if (name.isEmpty()) {
            if (error) *error = "this workstation has no default printer";
            return false;
        }
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    if (!printer.isValid()) {
        if (error) *error = "the printer is not installed on this workstation";
        return false;
    }
    // Puts the origin at the corner of the paper rather than of the printable area, which is what
    // the template's coordinates are measured from.
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The copies are left to the printer, so paintAll() gets 1; passing the count to both would
    // turn 3 copies into 9.
    printer.setCopyCount(std::max(1, copies));
    printer.setDocName(jobName);
    printer.setCreator("Vek");
    return paintAll(printer, &printer, doc, 1, error);
}

QImage renderPage(const Document& doc, int page, double dpi) {
    // Rounded to whole pixels: 210 x 297 mm at 96 dpi gives 794 x 1123.
    const QSize px(int(mmToPx(doc.size.width(), dpi) + 0.5), int(mmToPx(doc.size.height(), dpi) + 0.5));
    QImage img(px, QImage::Format_RGB32);
    // Font sizes are in points and follow the image's resolution. Without these two lines text
    // would not scale with dpi as the boxes do.
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    // A page number out of range gives a blank white sheet of the right size, not a null image.
    if (page < 0 || page >= doc.pages.size()) return img;
    QPainter painter(&img);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintPage(painter, doc.pages[page], dpi, dpi);
    return img;
}

// Stacks the pages from top to bottom on grey with 12 pixels between them: two pages of 1123 make
// 2258.
QImage renderAll(const Document& doc, double dpi) {
    QList<QImage> pages;
    int w = 0, h = 0;
    const int gap = 12;
    for (int i = 0; i < doc.pages.size(); ++i) {
        pages.append(renderPage(doc, i, dpi));
        w = std::max(w, pages.last().width());
        h += pages.last().height() + (i ? gap : 0);
    }
    // At least 1 x 1, so that a document without pages still gives an image the painter can open.
    QImage all(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    all.fill(QColor(0xb0, 0xb0, 0xb0));
    QPainter p(&all);
    int y = 0;
    for (const QImage& img : pages) {
        p.drawImage(0, y, img);
        y += img.height() + gap;
    }
    return all;
}

QStringList printerNames() {
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinter() {
    return QPrinterInfo::defaultPrinterName();
}

void setPaperOutputFolder(const QString& folder) {
    paperFolder = folder;
    // Forgetting the old jobs restarts the numbering, so the next file is job-1.pdf again. An
    // empty folder switches back to real printers.
    paperJobs().clear();
}

// Returns the live list, so changes by a caller also affect the number of the next job file.
QList<PaperJob>& paperJobs() {
    static QList<PaperJob> jobs;
    return jobs;
}

void setFailingPrinters(const QStringList& names) {
    failing = names;
}

} // namespace report
