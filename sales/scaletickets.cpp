/*
 * Reads one ticket's lines out of an Access file through libmdb. create() hands out the reader, or
 * whatever factory builds when it is set; open() must succeed before ticket(), which walks the
 * whole table row by row and keeps the rows whose number matches. The file handle lives from
 * open() to the destructor, while a table definition is read and freed within each call.
 */
#include "sales/scaletickets.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mdbtools.h>
#include <vector>

namespace {

// One value of a row as text, as libmdb gives it.
constexpr int bindSize = 4096;

class MdbScaleTickets : public ScaleTickets {
  public:
    ~MdbScaleTickets() override {
        if (mdb_) mdb_close(mdb_);
    }

    bool open(const QString& path, QString* error) override {
        if (!QFileInfo(path).isFile()) {
            if (error) *error = "no such file: " + path;
            return false;
        }
        const QByteArray file = QFile::encodeName(path);
        mdb_ = mdb_open(file.constData(), MDB_NOFLAGS);
        if (!mdb_) {
            if (error) *error = "not an Access file: " + path;
            return false;
        }
        mdb_set_bind_size(mdb_, bindSize);
        // The test of the connection: the table and its ticket number column are there.
        MdbTableDef* table = openTable();
        if (!table) {
            if (error) *error = "no table tickets in " + path;
            return false;
        }
        // NUME alone is required: ticket() selects by it, while another column that is missing
        // just reads as empty text.
        const bool hasNumber = columnIndex(table, "NUME") > 0;
        mdb_free_tabledef(table);
        if (!hasNumber && error) *error = "no column NUME in table tickets";
        return hasNumber;
    }

    QList<Line> ticket(const QString& number) override {
        if (!mdb_) throw ReadError("the scale system's file is not open");
        MdbTableDef* table = openTable();
        if (!table) throw ReadError("the scale system's table tickets cannot be read");
        const char* names[] = {"NUME", "NUMLIN", "CODE", "WEIGHT", "UNIT", "ITEM"};
        // libmdb writes each fetched value into these buffers, so they must stay in place for the
        // whole fetch loop. A column that is not found is left unbound, keeping length 0 and so an
        // empty text.
        std::vector<std::vector<char>> values(6, std::vector<char>(bindSize + 1, '\0'));
        std::vector<int> lengths(6, 0);
        for (int i = 0; i < 6; ++i) {
            const int col = columnIndex(table, names[i]);
            if (col > 0) mdb_bind_column(table, col, values[i].data(), &lengths[i]);
        }
        mdb_rewind_table(table);
        QList<Line> lines;
        auto text = [&](int i) {
            return QString::fromUtf8(values[i].data(), std::min(lengths[i], bindSize)).trimmed();
        };
        while (mdb_fetch_row(table)) {
            if (!sameNumber(text(0), number)) continue;
            // The texts are copied out now, because the next fetch overwrites the buffers.
            Line l;
            l.order = text(1).toDouble();
            l.code = text(2);
            l.weight = text(3);
            l.unit = text(4);
            l.item = text(5);
            lines << l;
        }
        mdb_free_tabledef(table);
        // Sorted as numbers, 9 comes before 10. Lines with the same order, or with none that reads
        // as a number (0), keep the order they were read in.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const Line& a, const Line& b) { return a.order < b.order; });
        return lines;
    }

  private:
    MdbTableDef* openTable() {
        char name[] = "tickets";
        MdbTableDef* table = mdb_read_table_by_name(mdb_, name, MDB_TABLE);
        if (table) mdb_read_columns(table);
        return table;
    }

    // 1-based, as libmdb binds them; 0 when the table has no such column.
    static int columnIndex(MdbTableDef* table, const char* name) {
        for (unsigned int i = 0; i < table->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            if (g_ascii_strcasecmp(col->name, name) == 0) return int(i) + 1;
        }
        return 0;
    }

    MdbHandle* mdb_ = nullptr;
};

} // namespace

std::function<std::unique_ptr<ScaleTickets>()> ScaleTickets::factory;

std::unique_ptr<ScaleTickets> ScaleTickets::create() {
    if (factory) return factory();
    return std::make_unique<MdbScaleTickets>();
}

// "0012" and "12.0" both match "12" as numbers; "A12" matches only the same text, spaces around it
// aside.
bool ScaleTickets::sameNumber(const QString& stored, const QString& asked) {
    bool a = false, b = false;
    const double x = stored.toDouble(&a), y = asked.toDouble(&b);
    if (a && b) return x == y;
    return stored.trimmed() == asked.trimmed();
}
