#include "catalogue/articlecsv.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/stockdocuments.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/keywriter.h"
#include "db/sqltransaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <algorithm>

namespace articlecsv {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); 0 marks an unused code.
constexpr char16_t cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Any language other than "es" gets the English text.
QString es(const QString& language, const QString& spanish, const QString& english) {
    return language == "es" ? spanish : english;
}

// The article column each title writes; the family and the stock are handled apart.
const QHash<QString, QString>& columnOf() {
    static const QHash<QString, QString> map{
        {"Id", "id_complementog"},        {"Id Adicional", "idinterno"}, {"Cod.Barras", "codbarras"},
        {"Producto", "complementog"},     {"Precio", "precio"},          {"%Imp.", "avgiva"},
        {"Precio Coste", "precio_compra"}};
    return map;
}

// These titles go through parseDecimal() at import, so an empty or unreadable field under one of
// them fails its line. "Stock" is the only one without an article column.
bool isDecimal(const QString& title) {
    return title == "Precio" || title == "%Imp." || title == "Precio Coste" || title == "Stock";
}

// Thrown to give up the current line; import() catches it inside its loop and logs the message,
// which is already in the user's language.
struct LineError {
    QString message;
};

// "(?,?,?)" for n values.
QString marks(int n) {
    return "(" + QStringList(QList<QString>(n, "?")).join(",") + ")";
}

// Rows of a table gathered to go together: one statement of many rows for each set of
// columns. A row given with the key it was read under is an update of that row, which
// the caller has read and locked.
class RowWriter {
  public:
    explicit RowWriter(QString table) : table_(std::move(table)) {}
    // False for an edit that would move its row to another key.
    bool add(const Dataset& d, const Dataset::PendingWrite& w) {
        QStringList columns = w.columns;
        QVariantList values = w.values;
        if (!w.keyColumns.isEmpty()) {
            for (int k = 0; k < w.keyColumns.size(); ++k)
                if (w.columns.contains(w.keyColumns[k]) &&
                    d.value(w.keyColumns[k]).toString() != w.keyValues[k].toString())
                    return false;
            columns = w.keyColumns + columns;
            values = w.keyValues + values;
        }
        auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) {
            return g.columns == columns && g.keys == w.keyColumns.size();
        });
        if (it == groups_.end()) {
            groups_.push_back(Group{columns, int(w.keyColumns.size()), {}});
            it = groups_.end() - 1;
        }
        it->values << values;
        ++it->rows;
        return true;
    }
    void write(QSqlDatabase db) const {
        for (const Group& g : groups_) {
            QStringList columns, sets;
            for (const QString& c : g.columns)
                columns << "`" + c + "`";
            for (const QString& c : columns.mid(g.keys))
                sets << c + " = values(" + c + ")";
            if (g.keys > 0 && sets.isEmpty()) continue;
            QString sql = "insert into " + table_ + " (" + columns.join(",") + ") values " +
                          QStringList(QList<QString>(g.rows, marks(int(g.columns.size())))).join(",");
            if (g.keys > 0) sql += " on duplicate key update " + sets.join(", ");
            db::run(db, sql, g.values);
        }
    }

  private:
    struct Group {
        QStringList columns;
        int keys = 0; // the key columns the group begins with: its rows are updates
        QVariantList values;
        int rows = 0;
    };
    QString table_;
    QVector<Group> groups_;
};

// The lines' keys as the server compares them (in the collation of the key column),
// each with its place among them: a derived table "(...)" of n and k.
QString keyTable(const QStringList& keys, const QString& collation, QVariantList& params) {
    QStringList parts;
    for (int j = 0; j < keys.size(); ++j) {
        parts << QString("select %1 as n, convert(? using utf8mb4) collate %2 as k").arg(j).arg(collation);
        params << keys[j];
    }
    return "(" + parts.join(" union all ") + ")";
}

// Whether the articles' rows may follow them all at once: each id is one article
// (found ones among them, new ones not taken yet), and none is in a pack or a
// combination, whose rows follow one article at a time.
bool followTogether(QSqlDatabase db, const QStringList& ids, int found) {
    if (QSet<QString>(ids.begin(), ids.end()).size() != ids.size()) return false;
    QVariantList params;
    for (int i = 0; i < 6; ++i)
        for (const QString& id : ids)
            params << id;
    const QString in = marks(int(ids.size()));
    QSqlQuery q = db::run(db,
                          "select (select count(*) from complementog where id_complementog in " + in +
                              "), exists(select 1 from pack where id_complementog in " + in +
                              " or id_complementog1 in " + in +
                              "), exists(select 1 from combinados where id_complementog in " + in +
                              " or id_complementog1 in " + in + " or pack_generado in " + in + ")",
                          params);
    q.next();
    return q.value(0).toInt() == found && q.value(1).toInt() == 0 && q.value(2).toInt() == 0;
}

struct LineValues {
    QVector<std::pair<QString, QVariant>> values;
    QString familyName;
    bool hasStock = false;
    double stock = 0;
};

} // namespace

// A byte order mark settles for UTF-8 at once. Without one the bytes are tried as strict UTF-8,
// and a single invalid sequence sends the whole file to Windows-1252: a lone 0xE9 between plain
// letters is no UTF-8 and comes out as é.
QString decode(const QByteArray& bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(data.mid(3));
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // kept for a next call. hasError() is asked after the text is built, because that conversion
    // does the decoding.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    QString out;
    out.reserve(data.size());
    // Unsigned, so that bytes from 0x80 up compare and index as positive numbers. Unused codes
    // keep their own value.
    for (unsigned char c : data) {
        if (c >= 0x80 && c <= 0x9F && cp1252High[c - 0x80] != 0)
            out += QChar(cp1252High[c - 0x80]);
        else
            out += QChar(c);
    }
    return out;
}

QStringList lines(const QString& text, QChar separator) {
    QString t = text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    // A line break inside a quoted field belongs to the field: records follow the
    // grammar of split(), where a quote opens a field only at the field's start.
    QStringList out;
    QString record;
    bool quoted = false, fieldStart = true;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (quoted) {
            record += c;
            if (c == '"') {
                if (i + 1 < t.size() && t[i + 1] == '"') {
                    record += t[++i];
                } else {
                    quoted = false;
                }
            }
            continue;
        }
        if (c == '\n') {
            out << record;
            record.clear();
            fieldStart = true;
            continue;
        }
        record += c;
        if (c == '"' && fieldStart) quoted = true;
        fieldStart = c == separator;
    }
    // The end of the last line is no line of its own.
    if (!record.isEmpty()) out << record;
    return out;
}

// Cuts at separators outside quotes and leaves the quotes in place for unquote(). With ";" the
// line a;"b;c"; gives a, "b;c" and an empty last field. An empty line gives no fields at all.
QStringList split(const QString& line, QChar separator) {
    QStringList fields;
    if (line.isEmpty()) return fields;
    const int n = int(line.size());
    int i = 0;
    while (true) {
        const int start = i;
        // A quote opens a quoted part only as the first character of a field; further on it is
        // plain text. If it is never closed, the field runs to the end of the line.
        if (i < n && line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    // A doubled quote is a literal one and does not close the field.
                    if (i + 1 < n && line[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        }
        while (i < n && line[i] != separator)
            ++i;
        fields << line.mid(start, i - start);
        if (i >= n) break;
        ++i; // past the separator: a separator at the very end leaves a last empty field
        if (i >= n) {
            fields << QString();
            break;
        }
    }
    return fields;
}

// "a ""b""" becomes a "b", and "ab"cd becomes abcd. A field without an opening quote comes back
// unchanged; one that is never closed loses just the opening quote.
QString unquote(const QString& field) {
    if (!field.startsWith('"')) return field;
    QString out;
    int i = 1;
    const int n = int(field.size());
    while (i < n) {
        if (field[i] == '"') {
            if (i + 1 < n && field[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            // The closing quote; whatever follows it up to the separator stays.
            out += field.mid(i + 1);
            return out;
        }
        out += field[i++];
    }
    return out;
}

// Accepts both decimal styles by choosing which mark is the point. With both present the later one
// wins, so 1.234,56 and 1,234.56 both give 1234.56. A single mark is the point, so 1.234 is 1.234;
// a repeated one only groups, so 1.234.567 is 1234567. Failure returns 0 and is told from a real
// zero only through ok, which may be null.
double parseDecimal(const QString& text, bool* ok) {
    QString t = text.trimmed();
    t.remove(' ');
    t.remove(QChar(0x00A0));
    const int dots = int(t.count('.')), commas = int(t.count(','));
    // Stays a null character when no mark qualifies, and then every dot and comma is dropped as
    // grouping.
    QChar point;
    if (dots > 0 && commas > 0)
        point = t.lastIndexOf('.') > t.lastIndexOf(',') ? QChar('.') : QChar(',');
    else if (dots == 1)
        point = '.';
    else if (commas == 1)
        point = ',';
    QString plain;
    for (QChar c : t) {
        if (c == '.' || c == ',') {
            if (c == point) plain += '.';
            continue; // a thousands separator
        }
        plain += c;
    }
    bool good = false;
    const double value = plain.toDouble(&good); // always the C locale's "."
    if (ok) *ok = good && !t.isEmpty();
    return good ? value : 0.0;
}

// These strings are also the keys that isDecimal(), columnOf() and import() compare with, so they
// stay the same in both languages and a change here has to be made there too.
QStringList titles() {
    return {"Id",     "Id Adicional", "Cod.Barras",   "Categoría", "Producto",
            "Precio", "%Imp.",        "Precio Coste", "Stock"};
}

// The counts are filled in by position, so both texts must number them in the same order.
QString Result::summary(const QString& language) const {
    return es(language, "Creados: %1, Actualizados: %2, Omitidos: %3, Errores: %4",
              "Created: %1, Updated: %2, Skipped: %3, Failed: %4")
        .arg(created)
        .arg(updated)
        .arg(skipped)
        .arg(failed);
}

// An empty result means the import may go ahead. Without a link to the key field every line that
// is not blank would fail for lack of a key.
QString refusal(const Options& options, const QString& language) {
    if (!options.links.contains(options.keyTitle))
        return es(language,
                  "Ningún campo del fichero está vinculado al campo clave \"" + options.keyTitle +
                      "\": no se ha importado nada",
                  "No field of the file is linked to the key field \"" + options.keyTitle +
                      "\": nothing was imported");
    return {};
}

Result import(const QStringList& fileLines, const Options& o, const QString& language,
              const std::function<bool(int, const Result&)>& progress) {
    Result result;
    QSqlDatabase db = ModHotel->zeltahotel();
    const QString keyColumn = columnOf().value(o.keyTitle, "id_complementog");

    // The articles are read one at a time; the shared list is closed meanwhile, so that
    // the rules' refresh after each save reads nothing, and given back afterwards.
    Dataset* shared = ModHotel->complementog;
    const bool sharedOpen = shared->isOpen() && shared->state() == Dataset::State::Browse;
    // A list not read yet is given back unread: reading it is the window's, when it shows it.
    const bool sharedUnread = shared->deferred();
    QString sharedKey = sharedOpen && shared->recNo() >= 0 ? shared->text("id_complementog") : QString();
    if (sharedOpen) shared->close();

    Dataset article("csvarticulo", TModHotel::connectionName);
    article.setSql("select * from complementog where cafeteria = 'S' and " + keyColumn + " = ? limit 1");
    article.setTable("complementog");
    // A batch's articles, held while their rules are worked out and written all at once.
    Dataset batchRows("csvlote", TModHotel::connectionName);
    batchRows.setTable("complementog");
    if (const KeyWriter::Rule* rule = ModHotel->keys.rule(ModHotel->complementog)) {
        ModHotel->keys.add(&article, *rule);
        ModHotel->keys.add(&batchRows, *rule);
    }
    struct Forget {
        const Dataset* d;
        ~Forget() { ModHotel->keys.remove(d); }
    } forget{&article}, forgetBatch{&batchRows};
    // The data module's article rules hold for every imported article.
    article.onNewRecord = ModHotel->complementog->onNewRecord;
    article.beforePost = ModHotel->complementog->beforePost;
    article.afterPost = ModHotel->complementog->afterPost;
    article.onPostError = ModHotel->complementog->onPostError;

    Dataset* families = ModHotel->tipo_comg;
    if (!families->isOpen()) families->open();
    QHash<QString, QString> familyByName;
    for (int r = 0; r < families->recordCount(); ++r)
        if (!familyByName.contains(families->valueAt(r, "tipo_comg").toString()))
            familyByName.insert(families->valueAt(r, "tipo_comg").toString(),
                                families->valueAt(r, "id_tipo_comg").toString());

    // A rule's refusal would be a notice per line; here it belongs to the line's log.
    QString ruleSaid;
    const dialogs::ScopedHandler collect([&ruleSaid](dialogs::Call& c) {
        if (c.text != "Error") ruleSaid = ruleSaid.isEmpty() ? c.text : ruleSaid + " " + c.text;
        return int(QMessageBox::Ok);
    });

    // A text longer than its column refuses its line: cut, a key or a name would
    // quietly stand for another article or family.
    auto refuseLonger = [&language](const QString& value, int width, const QString& title) {
        if (width > 0 && TFrmFunciones::cutToColumn(value, width) != value)
            throw LineError{es(language, "el texto de %1 pasa de los %2 caracteres que admite",
                               "the text of %1 is longer than the %2 characters it holds")
                                .arg(title)
                                .arg(width)};
    };
    auto logLine = [&](int i, const QString& why) {
        result.log << es(language, "Línea %1: %2", "Line %1: %2").arg(i).arg(why);
    };
    auto fieldsOf = [&](int i) {
        QStringList fields = split(fileLines[i], o.separator);
        if (o.quoted)
            for (QString& f : fields)
                f = unquote(f);
        return fields;
    };
    auto emptyLine = [](const QStringList& fields) {
        return fields.isEmpty() || (fields.size() == 1 && fields[0].trimmed().isEmpty());
    };
    auto keyOf = [&](const QStringList& fields) {
        QString key;
        for (int c = 0; c < fields.size() && c < o.links.size(); ++c)
            if (o.links[c] == o.keyTitle) key = fields[c];
        return key;
    };
    const QString emptyKey = es(language, "el campo clave está vacío", "the key field is empty");
    auto notFound = [&](const QString& key) {
        return es(language, "no existe ningún producto con %1 \"%2\"", "no product has %1 \"%2\"")
            .arg(o.keyTitle, key);
    };
    // Every value of a line, read before anything is written.
    auto valuesOf = [&](const QStringList& fields, bool found) {
        LineValues v;
        for (int c = 0; c < fields.size() && c < o.links.size(); ++c) {
            const QString& title = o.links[c];
            if (title.isEmpty()) continue;
            const QString& value = fields[c];
            if (isDecimal(title)) {
                bool ok = false;
                const double number = parseDecimal(value, &ok);
                if (!ok)
                    throw LineError{
                        es(language, "\"%1\" no es un número para %2", "\"%1\" is not a number for %2")
                            .arg(value, title)};
                if (title == "Stock") {
                    v.hasStock = true;
                    v.stock = number;
                } else {
                    v.values.push_back({columnOf().value(title), number});
                }
            } else if (title == "Categoría") {
                refuseLonger(value, families->fieldWidth("tipo_comg"), title);
                v.familyName = value;
            } else if (columnOf().contains(title)) {
                const QString column = columnOf().value(title);
                refuseLonger(value, article.fieldWidth(column), title);
                // A found article keeps its keys: rewriting them would cut it off
                // from its stock, rates and sales.
                if (found && (column == "id_complementog" || column == keyColumn)) continue;
                v.values.push_back({column, value});
            }
        }
        return v;
    };
    auto familyRefused = [&](const QString& familyName) {
        return LineError{es(language, "no se pudo crear la categoría \"%1\"",
                            "the category \"%1\" "
                            "could not be created")
                             .arg(familyName) +
                         (ruleSaid.isEmpty() ? QString() : ": " + ruleSaid)};
    };

    QString countId;     // the import's stock count, once a line set stock
    QString countOfLine; // the count made by the line being written, until it is kept
    const int first = o.firstLineNames ? 1 : 0;
    // Writes one line; false when it failed after it had started writing (inside a
    // batch, the batch's transaction is then to be undone).
    auto runLine = [&](int i) -> bool {
        const int failedBefore = result.failed;
        bool wrote = false;
        if (!countOfLine.isEmpty()) countId.clear(); // its line was rolled back, and the count with it
        countOfLine.clear();
        result.lastLine = i;
        const QStringList fields = fieldsOf(i);
        if (emptyLine(fields)) {
            ++result.skipped;
            logLine(i, es(language, "línea vacía", "empty line"));
        } else {
            const QString key = keyOf(fields);
            ruleSaid.clear();
            try {
                if (key.isEmpty()) throw LineError{emptyKey};
                article.close();
                article.setParams({key});
                article.open();
                const bool found = !article.isEmpty();
                if (!found && !o.addMissing) {
                    ++result.skipped;
                    logLine(i, notFound(key));
                } else {
                    const LineValues v = valuesOf(fields, found);
                    const auto knownFamilies = familyByName;
                    int attempt = 0;
                    db::writeTransaction(db, [&] {
                        wrote = true;
                        // A second try starts from what is stored: the first one's rows were undone.
                        if (attempt++ > 0) {
                            familyByName = knownFamilies;
                            if (!countOfLine.isEmpty()) countId.clear(); // undone with the rest
                            countOfLine.clear();
                            if (families->state() != Dataset::State::Browse) families->cancel();
                            families->refresh();
                            if (article.state() != Dataset::State::Browse) article.cancel();
                            article.close();
                            article.open();
                        }
                        SqlTransaction write(db);
                        QString family, newFamily;
                        if (!v.familyName.isEmpty()) {
                            family = familyByName.value(v.familyName);
                            if (family.isEmpty()) {
                                families->append();
                                families->setValue("tipo_comg", v.familyName);
                                if (!families->tryPost()) {
                                    families->cancel();
                                    throw familyRefused(v.familyName);
                                }
                                family = newFamily = families->text("id_tipo_comg");
                            }
                        }
                        if (found)
                            article.edit();
                        else
                            article.append();
                        for (const auto& [column, value] : v.values)
                            article.setValue(column, value);
                        if (!family.isEmpty()) article.setValue("id_tipo_comg", family);
                        if (!article.tryPost()) {
                            article.cancel();
                            throw LineError{ruleSaid.isEmpty()
                                                ? es(language, "el producto no se pudo guardar",
                                                     "the product could not be saved")
                                                : ruleSaid};
                        }
                        if (v.hasStock && !o.warehouse.isEmpty()) {
                            stockdocs::Article a;
                            a.id = article.text("id_complementog");
                            a.name = article.text("complementog");
                            a.family = article.text("id_tipo_comg");
                            QVector<std::pair<int, QString>> rows;
                            QSqlQuery q =
                                db::run(db,
                                        "select variacion, desc_variacion from almacen_complementg where "
                                        "id_complementog = ? and id_almacen = ? order by variacion",
                                        {a.id, o.warehouse});
                            while (q.next())
                                rows.push_back({q.value(0).toInt(), q.value(1).toString()});
                            if (rows.isEmpty()) rows.push_back({0, QString()});
                            // The whole import is one count; it is made with the first line
                            // that sets stock, and again if that line was not kept.
                            if (countId.isEmpty())
                                countId = countOfLine = stockdocs::openCount(db, o.warehouse, "CSV");
                            for (const auto& [variacion, desc] : rows) {
                                a.variacion = variacion;
                                a.descVariacion = desc;
                                // An article set again further down the file ends at the later
                                // quantity: the count's line moves by the difference.
                                const QVariant already = db::scalar(
                                    db,
                                    "select cantidad from inventario_complementg where id_inventario = ? and "
                                    "id_complementog = ? and variacion = ?",
                                    {countId, a.id, variacion});
                                stockdocs::countArticle(db, countId, o.warehouse, a,
                                                        already.isValid() ? v.stock - already.toDouble()
                                                                          : v.stock);
                            }
                        }
                        write.commit();
                        countOfLine.clear();
                        // Only a family whose line was kept exists for the next lines.
                        if (!newFamily.isEmpty()) familyByName.insert(v.familyName, newFamily);
                        ++(found ? result.updated : result.created);
                    });
                }
            } catch (const LineError& e) {
                if (article.state() != Dataset::State::Browse && article.isOpen()) article.cancel();
                ++result.failed;
                logLine(i, e.message);
            } catch (const DbError& e) {
                if (article.state() != Dataset::State::Browse && article.isOpen()) article.cancel();
                ++result.failed;
                logLine(i, e.message());
            } catch (const Abort&) {
                if (article.state() != Dataset::State::Browse && article.isOpen()) article.cancel();
                ++result.failed;
                logLine(i, ruleSaid.isEmpty() ? es(language, "rechazado", "refused") : ruleSaid);
            }
        }
        return !(wrote && result.failed > failedBefore);
    };
    // After each line: false when the user cancels.
    auto goOn = [&](int i) {
        if (progress && !progress(i, result)) {
            result.cancelled = i + 1 < fileLines.size();
            return !result.cancelled;
        }
        return true;
    };

    // A batch written as a whole: its articles read in one statement, each line's rules
    // worked out in memory, and the rows written a few statements for the whole batch.
    // Only a batch whose articles are each named once and stand in no pack or
    // combination goes this way (their rows follow one article at a time). Returns the
    // end of the lines it kept, fewer than asked when a line's key repeats an earlier
    // one's (that line begins the next batch, and finds what this one wrote), and -1
    // when nothing of it is kept: it is then written a line at a time. With `report`
    // each line is reported as done before the batch is kept; `cancelledAt` is the
    // line after which the user cancelled (the batch is then not kept either).
    const bool idLinked = o.links.contains("Id");
    // The key column's collation (a name of the server's own), so that many keys are
    // looked up at once as each one alone would be.
    QString keyCollation;
    try {
        keyCollation =
            db::scalar(db,
                       "select collation_name from information_schema.columns where table_schema = "
                       "database() and table_name = 'complementog' and column_name = ?",
                       {keyColumn})
                .toString();
    } catch (const DbError&) {
    }
    static const QRegularExpression plainName("^[A-Za-z0-9_]+$");
    const bool setWise = plainName.match(keyCollation).hasMatch();
    auto setBatch = [&](int start, int end, bool report, int& cancelledAt) -> int {
        cancelledAt = -1;
        if (!setWise) return -1;
        if (ModHotel->complementogimg->isOpen() &&
            ModHotel->complementogimg->state() != Dataset::State::Browse)
            return -1;
        const Result resultBefore = result;
        try {
            SqlTransaction batch(db);
            struct Planned {
                int line = 0;
                QStringList fields;
                QString key;
                enum { Skipped, Failed, Write } outcome = Write;
                QString message;
                int row = -1; // the found article among batchRows
                LineValues v;
                QString id, name, family;
            };
            QVector<Planned> plan;
            QVector<int> keyed; // the plan's lines with a key, in order
            for (int i = start; i < end; ++i) {
                Planned p;
                p.line = i;
                p.fields = fieldsOf(i);
                if (emptyLine(p.fields)) {
                    p.outcome = Planned::Skipped;
                    p.message = es(language, "línea vacía", "empty line");
                } else {
                    p.key = keyOf(p.fields);
                    if (p.key.isEmpty()) {
                        p.outcome = Planned::Failed;
                        p.message = emptyKey;
                    } else {
                        keyed << plan.size();
                    }
                }
                plan << p;
            }
            auto keysOf = [&] {
                QStringList keys;
                for (int j : keyed)
                    keys << plan[j].key;
                return keys;
            };
            QVector<QVector<QVariant>> found;
            QStringList fields;
            if (!keyed.isEmpty()) {
                QVariantList params;
                const QString keys = keyTable(keysOf(), keyCollation, params);
                const QVariant repeat =
                    db::scalar(db,
                               "select min(n) from (select n, row_number() over (partition by "
                               "k order by n) as r from " +
                                   keys + " t) x where r > 1",
                               params);
                if (!repeat.isNull()) {
                    const int cut = keyed[repeat.toInt()];
                    end = plan[cut].line;
                    plan.resize(cut);
                    keyed.resize(repeat.toInt());
                }
            }
            if (!keyed.isEmpty()) {
                QVariantList params;
                const QString keys = keyTable(keysOf(), keyCollation, params);
                QSqlQuery q = db::run(db,
                                      "select t.n, c.* from " + keys +
                                          " t join complementog c on c.cafeteria = 'S' and c." + keyColumn +
                                          " = t.k for update",
                                      params);
                const QSqlRecord record = q.record();
                for (int f = 1; f < record.count(); ++f)
                    fields << record.fieldName(f);
                while (q.next()) {
                    Planned& p = plan[keyed[q.value(0).toInt()]];
                    // Several articles under one key: the line's own way picks one.
                    if (p.row >= 0) return -1;
                    p.row = int(found.size());
                    QVector<QVariant> row(fields.size());
                    for (int f = 0; f < fields.size(); ++f)
                        row[f] = q.value(f + 1);
                    found << row;
                }
            }
            if (fields.isEmpty()) {
                QSqlQuery q = db::run(db, "select * from complementog limit 0");
                const QSqlRecord record = q.record();
                for (int f = 0; f < record.count(); ++f)
                    fields << record.fieldName(f);
            }
            batchRows.openWith(fields, found);
            for (int j : keyed) {
                Planned& p = plan[j];
                if (p.row < 0 && !o.addMissing) {
                    p.outcome = Planned::Skipped;
                    p.message = notFound(p.key);
                    continue;
                }
                try {
                    p.v = valuesOf(p.fields, p.row >= 0);
                } catch (const LineError& e) {
                    p.outcome = Planned::Failed;
                    p.message = e.message;
                }
            }

            // Families first, in the order their lines name them, as the lines would make them.
            for (Planned& p : plan) {
                if (p.outcome != Planned::Write || p.v.familyName.isEmpty()) continue;
                if (!familyByName.value(p.v.familyName).isEmpty()) continue;
                ruleSaid.clear();
                families->append();
                families->setValue("tipo_comg", p.v.familyName);
                if (!families->tryPost()) {
                    families->cancel();
                    return -1;
                }
                familyByName.insert(p.v.familyName, families->text("id_tipo_comg"));
            }

            QVector<int> writes;
            for (int j = 0; j < plan.size(); ++j)
                if (plan[j].outcome == Planned::Write) writes << j;
            QStringList ids;
            int foundWrites = 0;
            if (!writes.isEmpty()) {
                qlonglong nextKey = -1;
                const int keyWidth =
                    ModHotel->keys.rule(&batchRows) ? ModHotel->keys.rule(&batchRows)->width : 0;
                const QVariant now = db::scalar(db, "select now()");
                RowWriter rowsToWrite("complementog");
                QStringList webRemovals;
                for (int j : writes) {
                    Planned& p = plan[j];
                    if (p.row >= 0) {
                        batchRows.moveTo(p.row);
                        batchRows.edit();
                        ++foundWrites;
                    } else {
                        batchRows.append();
                        ModHotel->newArticleValues(batchRows);
                        if (!idLinked) {
                            if (nextKey < 0) nextKey = ModHotel->keys.next(batchRows).toLongLong();
                            batchRows.setValue("id_complementog", KeyWriter::pad(nextKey++, keyWidth));
                        }
                    }
                    for (const auto& [column, value] : p.v.values)
                        batchRows.setValue(column, value);
                    if (!p.v.familyName.isEmpty())
                        batchRows.setValue("id_tipo_comg", familyByName.value(p.v.familyName));
                    ModHotel->articleValueRules(batchRows);
                    batchRows.setValue("date_mod", now);
                    const Dataset::PendingWrite w = batchRows.pendingWrite();
                    p.id = batchRows.text("id_complementog");
                    p.name = batchRows.text("complementog");
                    p.family = batchRows.text("id_tipo_comg");
                    if (batchRows.text("sincopencart") == "N") webRemovals << p.id;
                    // An edit that would move the row to another key goes its own way.
                    if (!rowsToWrite.add(batchRows, w)) return -1;
                    batchRows.cancel();
                    ids << p.id;
                }
                if (!followTogether(db, ids, foundWrites)) return -1;

                if (!webRemovals.isEmpty() && ModHotel->queuesWebRemovals()) {
                    QVariantList params;
                    for (const QString& id : webRemovals)
                        params << id;
                    db::run(db,
                            "insert into opencart_remove (tipo, item) values " +
                                QStringList(QList<QString>(webRemovals.size(), "('PRO', ?)")).join(","),
                            params);
                }
                rowsToWrite.write(db);
                ModHotel->articlesFollow(ids);

                // Stock: the import's one count gets a line for each article and variation,
                // and the stock moves to the quantity of the file.
                QVector<int> stockLines;
                for (int j : writes)
                    if (plan[j].v.hasStock && !o.warehouse.isEmpty()) stockLines << j;
                if (!stockLines.isEmpty()) {
                    if (countId.isEmpty()) countId = stockdocs::openCount(db, o.warehouse, "CSV");
                    QVector<stockdocs::Article> articles;
                    QVector<double> quantities;
                    for (int j : stockLines) {
                        stockdocs::Article a;
                        a.id = plan[j].id;
                        a.name = plan[j].name;
                        a.family = plan[j].family;
                        articles << a;
                        quantities << plan[j].v.stock;
                    }
                    if (!stockdocs::setCounted(db, countId, o.warehouse, articles, quantities)) return -1;
                }
            }

            for (const Planned& p : plan) {
                result.lastLine = p.line;
                if (p.outcome == Planned::Skipped) {
                    ++result.skipped;
                    logLine(p.line, p.message);
                } else if (p.outcome == Planned::Failed) {
                    ++result.failed;
                    logLine(p.line, p.message);
                } else {
                    ++(p.row >= 0 ? result.updated : result.created);
                }
                if (report && !goOn(p.line)) {
                    if (p.line + 1 < end) {
                        cancelledAt = p.line;
                        result = resultBefore;
                        return -1;
                    }
                    break;
                }
            }
            if (batch.abandoned()) {
                result = resultBefore;
                return -1;
            }
            batch.commit();
            return end;
        } catch (const LineError&) {
        } catch (const Abort&) {
        } catch (const std::exception&) {
        }
        if (batchRows.isOpen() && batchRows.state() != Dataset::State::Browse) batchRows.cancel();
        result = resultBefore;
        return -1;
    };

    // The lines go in batches, each in one transaction. A batch the server refuses in
    // one of its lines is undone and written again a line at a time, each line in a
    // transaction of its own, so the failing line is named and the others are kept.
    const int batchSize = std::max(1, o.batchLines);
    bool stop = false;
    for (int start = first; start < fileLines.size() && !stop;) {
        int end = std::min(int(fileLines.size()), start + batchSize);
        const Result resultBefore = result;
        const QHash<QString, QString> familiesBefore = familyByName;
        const QString countBefore = countId;
        int done = start; // the lines the batch holds so far
        bool kept = false;
        const bool batched = end - start > 1 && !SqlTransaction::active(db);
        auto restore = [&] {
            result = resultBefore;
            familyByName = familiesBefore;
            countId = countBefore;
            countOfLine.clear();
            try {
                if (families->state() != Dataset::State::Browse) families->cancel();
                families->refresh();
            } catch (const DbError&) {
            }
        };
        if (batched) {
            int cancelledAt = -1;
            const int reached = setBatch(start, end, true, cancelledAt);
            if (reached > start) {
                kept = true;
                end = reached;
                stop = result.cancelled;
            } else {
                restore();
                if (cancelledAt >= 0) {
                    // The lines up to the one the user stopped at are kept, and no more.
                    int again = -1;
                    end = cancelledAt + 1;
                    if (setBatch(start, end, false, again) == end) {
                        kept = stop = true;
                        result.cancelled = end < fileLines.size();
                    } else {
                        restore();
                    }
                }
            }
        }
        if (batched && !kept) {
            try {
                SqlTransaction batch(db);
                bool refused = false;
                for (; done < end && !stop; ++done) {
                    if (!runLine(done) || batch.abandoned()) {
                        refused = true;
                        break;
                    }
                    stop = !goOn(done);
                }
                if (!refused && !batch.abandoned()) {
                    batch.commit();
                    kept = true;
                }
            } catch (const DbError&) {
                kept = false; // the commit itself was refused: written again line by line
            }
        }
        if (!kept) {
            // Nothing of the batch stays: every line is written again on its own.
            if (batched) restore();
            stop = false;
            for (int i = start; i < end && !stop; ++i) {
                runLine(i);
                stop = !goOn(i);
            }
        }
        start = end;
    }

    try {
        families->refresh();
        if (sharedOpen && sharedUnread) {
            shared->openDeferred();
        } else if (sharedOpen) {
            shared->open();
            if (!sharedKey.isEmpty()) shared->locate("id_complementog", sharedKey);
        }
    } catch (const DbError&) {
    }
    return result;
}

} // namespace articlecsv
