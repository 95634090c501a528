#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Reads the members of a zip archive, such as an .xlsx workbook, so a test can
// check what an export wrote.
class ZipReader {
  public:
    explicit ZipReader(const QString& path);
    bool isValid() const { return valid_; }
    QStringList names() const { return order_; }
    // The member's uncompressed bytes; empty when there is no such member.
    QByteArray file(const QString& name) const { return files_.value(name); }

  private:
    bool valid_ = false;
    QStringList order_;
    QHash<QString, QByteArray> files_;
};

// The cells of one worksheet of an .xlsx workbook by reference ("A1", "B2"), with
// shared strings resolved; numbers as written.
QHash<QString, QString> readXlsxSheet(const QString& path, const QString& sheet = "xl/worksheets/sheet1.xml");
