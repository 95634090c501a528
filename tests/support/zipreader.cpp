/*
 * Unpacks a zip archive in memory by way of its central directory, and reads worksheet cells from
 * the XML inside. The ZipReader constructor does all the unpacking, so its other methods are
 * lookups. readXlsxSheet() first collects the shared strings and then walks the sheet, since cells
 * refer to those strings by position.
 */
#include "tests/support/zipreader.h"

#include <QFile>
#include <QXmlStreamReader>
#include <zlib.h>

namespace {

// Zip numbers are little-endian. An offset outside the data reads as 0, so a truncated file fails
// the signature checks instead of being read past its end.
quint32 le32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    auto u = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    auto u = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint16(u[0] | u[1] << 8);
}

// Negative window bits select raw deflate, as zip members have no zlib header. The output buffer
// has the declared size, and the result counts only if the stream ends having filled exactly that.
bool inflateRaw(const QByteArray& in, qsizetype size, QByteArray& out) {
    out.resize(size);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END && z.total_out == uLong(size);
}

} // namespace

ZipReader::ZipReader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray zip = f.readAll();
    // The end-of-directory record sits at the end, before an optional comment.
    qsizetype end = -1;
    // The record takes 22 bytes and its comment at most 65535, which bounds the search. Going
    // backwards finds the last match.
    for (qsizetype at = zip.size() - 22; at >= 0 && at >= zip.size() - 22 - 65535; --at)
        if (le32(zip, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0) return;
    const int count = le16(zip, end + 10);
    qsizetype at = le32(zip, end + 16);
    for (int i = 0; i < count; ++i) {
        if (le32(zip, at) != 0x02014b50) return;
        const int method = le16(zip, at + 10);
        const qsizetype packed = le32(zip, at + 20), size = le32(zip, at + 24);
        const int nameLen = le16(zip, at + 28), extraLen = le16(zip, at + 30),
                  commentLen = le16(zip, at + 32);
        const qsizetype local = le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // An entry is 46 fixed bytes plus three variable parts. For "xl/sharedStrings.xml" (20
        // bytes) with no extra data or comment, the next one starts 66 bytes on.
        at += 46 + nameLen + extraLen + commentLen;
        if (le32(zip, local) != 0x04034b50) return;
        // The name and extra lengths are read again from the local header, because its extra part
        // may differ from the directory's. The packed size comes from the directory, as local
        // headers may leave it at 0.
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const QByteArray raw = zip.mid(data, packed);
        QByteArray content;
        if (method == 0)
            content = raw;
        else if (method != 8 || !inflateRaw(raw, size, content))
            return;
        order_ << name;
        files_.insert(name, content);
    }
    // Set only after all the entries were read; after an early return the members unpacked so far
    // remain, but isValid() is false.
    valid_ = true;
}

QHash<QString, QString> readXlsxSheet(const QString& path, const QString& sheet) {
    QHash<QString, QString> cells;
    ZipReader zip(path);
    if (!zip.isValid()) return cells;
    QStringList shared;
    {
        QXmlStreamReader xml(zip.file("xl/sharedStrings.xml"));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                // Formatted text is split over several runs, so "Ab" and "c" within one item are
                // joined to "Abc".
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                inItem = false;
                // An empty item is added too, or the positions of those after it would shift.
                shared << current;
            }
        }
    }
    QXmlStreamReader xml(zip.file(sheet));
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            ref = xml.attributes().value("r").toString();
            type = xml.attributes().value("t").toString();
        } else if (xml.isStartElement() && xml.name() == u"v") {
            QString v = xml.readElementText();
            // For type "s" the value is a position in the shared strings: "0" is the first. A
            // position beyond the list gives an empty text.
            cells.insert(ref, type == "s" ? shared.value(v.toInt()) : v);
        } else if (xml.isStartElement() && xml.name() == u"t" && type == "inlineStr") {
            cells.insert(ref, xml.readElementText());
        }
    }
    return cells;
}
