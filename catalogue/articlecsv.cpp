#include "catalogue/articlecsv.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/stockdocuments.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>

namespace articlecsv {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); 0 marks an unused code.
constexpr char16_t cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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

bool isDecimal(const QString& title) {
    return title == "Precio" || title == "%Imp." || title == "Precio Coste" || title == "Stock";
}

struct LineError {
    QString message;
};

} // namespace

QString decode(const QByteArray& bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(data.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    QString out;
    out.reserve(data.size());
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

QStringList split(const QString& line, QChar separator) {
    QStringList fields;
    if (line.isEmpty()) return fields;
    const int n = int(line.size());
    int i = 0;
    while (true) {
        const int start = i;
        if (i < n && line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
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

double parseDecimal(const QString& text, bool* ok) {
    QString t = text.trimmed();
    t.remove(' ');
    t.remove(QChar(0x00A0));
    const int dots = int(t.count('.')), commas = int(t.count(','));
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

QStringList titles() {
    return {"Id",     "Id Adicional", "Cod.Barras",   "Categoría", "Producto",
            "Precio", "%Imp.",        "Precio Coste", "Stock"};
}

QString Result::summary(const QString& language) const {
    return es(language, "Creados: %1, Actualizados: %2, Omitidos: %3, Errores: %4",
              "Created: %1, Updated: %2, Skipped: %3, Failed: %4")
        .arg(created)
        .arg(updated)
        .arg(skipped)
        .arg(failed);
}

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
    QString sharedKey = sharedOpen && shared->recNo() >= 0 ? shared->text("id_complementog") : QString();
    if (sharedOpen) shared->close();

    Dataset article("csvarticulo", TModHotel::connectionName);
    article.setSql("select * from complementog where cafeteria = 'S' and " + keyColumn + " = ? limit 1");
    article.setTable("complementog");
    if (const KeyWriter::Rule* rule = ModHotel->keys.rule(ModHotel->complementog))
        ModHotel->keys.add(&article, *rule);
    struct Forget {
        const Dataset* d;
        ~Forget() { ModHotel->keys.remove(d); }
    } forget{&article};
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
        const QString lineText = fileLines[i];
        auto logLine = [&](const QString& why) {
            result.log << es(language, "Línea %1: %2", "Line %1: %2").arg(i).arg(why);
        };
        QStringList fields = split(lineText, o.separator);
        if (o.quoted)
            for (QString& f : fields)
                f = unquote(f);
        if (fields.isEmpty() || (fields.size() == 1 && fields[0].trimmed().isEmpty())) {
            ++result.skipped;
            logLine(es(language, "línea vacía", "empty line"));
        } else {
            QString key;
            for (int c = 0; c < fields.size() && c < o.links.size(); ++c)
                if (o.links[c] == o.keyTitle) key = fields[c];
            ruleSaid.clear();
            try {
                if (key.isEmpty())
                    throw LineError{es(language, "el campo clave está vacío", "the key field is empty")};
                article.close();
                article.setParams({key});
                article.open();
                const bool found = !article.isEmpty();
                if (!found && !o.addMissing) {
                    ++result.skipped;
                    logLine(
                        es(language, "no existe ningún producto con %1 \"%2\"", "no product has %1 \"%2\"")
                            .arg(o.keyTitle, key));
                } else {
                    // Every value is read before anything is written.
                    QVector<std::pair<QString, QVariant>> values;
                    QString familyName;
                    bool hasStock = false;
                    double stock = 0;
                    for (int c = 0; c < fields.size() && c < o.links.size(); ++c) {
                        const QString& title = o.links[c];
                        if (title.isEmpty()) continue;
                        const QString& value = fields[c];
                        if (isDecimal(title)) {
                            bool ok = false;
                            const double number = parseDecimal(value, &ok);
                            if (!ok)
                                throw LineError{es(language, "\"%1\" no es un número para %2",
                                                   "\"%1\" is not a number for %2")
                                                    .arg(value, title)};
                            if (title == "Stock") {
                                hasStock = true;
                                stock = number;
                            } else {
                                values.push_back({columnOf().value(title), number});
                            }
                        } else if (title == "Categoría") {
                            refuseLonger(value, families->fieldWidth("tipo_comg"), title);
                            familyName = value;
                        } else if (columnOf().contains(title)) {
                            const QString column = columnOf().value(title);
                            refuseLonger(value, article.fieldWidth(column), title);
                            // A found article keeps its keys: rewriting them would cut it off
                            // from its stock, rates and sales.
                            if (found && (column == "id_complementog" || column == keyColumn)) continue;
                            values.push_back({column, value});
                        }
                    }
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
                        if (!familyName.isEmpty()) {
                            family = familyByName.value(familyName);
                            if (family.isEmpty()) {
                                families->append();
                                families->setValue("tipo_comg", familyName);
                                if (!families->tryPost()) {
                                    families->cancel();
                                    throw LineError{es(language, "no se pudo crear la categoría \"%1\"",
                                                       "the category \"%1\" "
                                                       "could not be created")
                                                        .arg(familyName) +
                                                    (ruleSaid.isEmpty() ? QString() : ": " + ruleSaid)};
                                }
                                family = newFamily = families->text("id_tipo_comg");
                            }
                        }
                        if (found)
                            article.edit();
                        else
                            article.append();
                        for (const auto& [column, value] : values)
                            article.setValue(column, value);
                        if (!family.isEmpty()) article.setValue("id_tipo_comg", family);
                        if (!article.tryPost()) {
                            article.cancel();
                            throw LineError{ruleSaid.isEmpty()
                                                ? es(language, "el producto no se pudo guardar",
                                                     "the product could not be saved")
                                                : ruleSaid};
                        }
                        if (hasStock && !o.warehouse.isEmpty()) {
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
                                                        already.isValid() ? stock - already.toDouble()
                                                                          : stock);
                            }
                        }
                        write.commit();
                        countOfLine.clear();
                        // Only a family whose line was kept exists for the next lines.
                        if (!newFamily.isEmpty()) familyByName.insert(familyName, newFamily);
                        ++(found ? result.updated : result.created);
                    });
                }
            } catch (const LineError& e) {
                if (article.state() != Dataset::State::Browse && article.isOpen()) article.cancel();
                ++result.failed;
                logLine(e.message);
            } catch (const DbError& e) {
                if (article.state() != Dataset::State::Browse && article.isOpen()) article.cancel();
                ++result.failed;
                logLine(e.message());
            } catch (const Abort&) {
                if (article.state() != Dataset::State::Browse && article.isOpen()) article.cancel();
                ++result.failed;
                logLine(ruleSaid.isEmpty() ? es(language, "rechazado", "refused") : ruleSaid);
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

    // The lines go in batches, each in one transaction. A batch the server refuses in
    // one of its lines is undone and written again a line at a time, each line in a
    // transaction of its own, so the failing line is named and the others are kept.
    constexpr int batchSize = 200;
    bool stop = false;
    for (int start = first; start < fileLines.size() && !stop;) {
        const int end = std::min(int(fileLines.size()), start + batchSize);
        const Result resultBefore = result;
        const QHash<QString, QString> familiesBefore = familyByName;
        const QString countBefore = countId;
        int done = start; // the lines the batch holds so far
        bool kept = false;
        const bool batched = end - start > 1 && !SqlTransaction::active(db);
        if (batched) {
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
            result = resultBefore;
            familyByName = familiesBefore;
            countId = countBefore;
            countOfLine.clear();
            stop = false;
            try {
                if (batched && families->state() != Dataset::State::Browse) families->cancel();
                if (batched) families->refresh();
            } catch (const DbError&) {
            }
            for (int i = start; i < end && !stop; ++i) {
                runLine(i);
                stop = !goOn(i);
            }
        }
        start = end;
    }

    try {
        families->refresh();
        if (sharedOpen) {
            shared->open();
            if (!sharedKey.isEmpty()) shared->locate("id_complementog", sharedKey);
        }
    } catch (const DbError&) {
    }
    return result;
}

} // namespace articlecsv
