#include "catalogue/articlelist.h"

#include "core/regconfig.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "widgets/gridexport.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <algorithm>
#include <cstring>

// Same order as the select list in build, because readPage copies values by position and value()
// turns a field name into that position.
const QStringList ArticleQuery::fields = {"id_complementog", "idinterno", "codbarras", "categoria",
                                          "producto",        "precio",    "impuesto",  "pvp",
                                          "precio_compra",   "beneficio", "margen",    "stock"};
const QStringList ArticleQuery::captions = {"Id",           "Id Adicional", "Cod.Barras", "Categoría",
                                            "Producto",     "Precio",       "%Imp.",      "Pvp",
                                            "Precio Coste", "Beneficio",    "Margen",     "Stock"};

namespace {

// Prices typed with a decimal comma compare with the stored number's text.
QString beginsWith(QString text) {
    return TFrmFunciones::likeStartingWith(text.replace(',', '.'));
}

} // namespace

QStringList ArticleFilters::variationArticles(QSqlDatabase database, const QString& barcode) {
    QStringList ids;
    prepared::Result& q = prepared::run(
        database, "SELECT DISTINCT v.id_complementog FROM variaciones v WHERE v.codbarras = ?", {barcode});
    while (q.next())
        if (!q.value(0).isNull()) ids << q.value(0).toString();
    q.finish();
    return ids;
}

QStringList ArticleFilters::manufacturerIds(QSqlDatabase database, const QString& name) {
    QStringList ids;
    prepared::Result& q =
        prepared::run(database, "SELECT DISTINCT m.id FROM fabricante m WHERE m.nombre = ?", {name});
    while (q.next())
        if (!q.value(0).isNull()) ids << q.value(0).toString();
    q.finish();
    return ids;
}

namespace {

// The twelve columns' values as the list computes them, for the order and for the
// condition that starts a page after a row.
QString columnValue(int sortColumn, const QString& price) {
    switch (sortColumn) {
    case 4:
        return "(select t.tipo_comg from tipo_comg t where t.id_tipo_comg = c.id_tipo_comg)";
    case 8:
        return "(c.precio * (1 + (c.avgiva/100)))";
    case 10:
        return QString("if(c.precio_compra > 0, %1 - c.precio_compra, %1)").arg(price);
    case 11:
        return QString("if(c.precio_compra > 0, ((%1 * 100) / c.precio_compra)-100, 100)").arg(price);
    case 12:
        return "if(c.inventario = 'S', coalesce((select sum(a.cantidad) from almacen_complementg a "
               "where a.id_complementog = c.id_complementog), 0), 0)";
    default: {
        static const char* const stored[] = {"c.id_complementog", "c.idinterno", "c.codbarras", "",
                                             "c.complementog",    "c.precio",    "c.avgiva"};
        return sortColumn == 9 ? QString("c.precio_compra") : QString(stored[sortColumn - 1]);
    }
    }
}

QString priceColumn() {
    return RegConfig::current().ReadString("CONFIGURACION", "radiobeneficio", "0") != "0" ? "c.pvp"
                                                                                          : "c.precio";
}

// The article's key columns after the sort column, in the order that breaks its ties.
QStringList tieColumns(int sortColumn) {
    if (sortColumn == 1) return {"c.id_empresa", "c.id_centro"};
    return {"c.id_empresa", "c.id_centro", "c.id_complementog"};
}

const char* const keyOfColumn = " FROM complementog c WHERE";

} // namespace

ArticleQuery ArticleQuery::build(const ArticleFilters& f, int sortColumn, bool ascending) {
    ArticleQuery q;
    q.sortColumn = sortColumn >= 1 && sortColumn <= 12 ? sortColumn : 1;
    q.ascending = ascending;
    const QString price = priceColumn();
    // Without a cost the margin is 100 and the profit the whole price, as the
    // article page shows them.
    q.select =
        "SELECT c.id_complementog as id_complementog,c.idinterno as idinterno,c.codbarras as codbarras," +
        columnValue(4, price) +
        " as categoria,c.complementog as producto,c.precio as precio,c.avgiva as impuesto," +
        columnValue(8, price) + " as pvp,c.precio_compra as precio_compra," + columnValue(10, price) +
        " as beneficio," + columnValue(11, price) + " as margen," +
        // An article without stock rows is listed too, with stock 0.
        columnValue(12, price) +
        " as stock "
        // The family is looked up per shown row, so an article whose family is gone is still listed.
        "FROM complementog c WHERE c.cafeteria = 'S'";
    auto add = [&q](const QString& condition, const QVariantList& values) {
        q.select += " AND " + condition;
        q.params += values;
        q.conditions_ << Condition{condition, values};
    };
    // The key a page is chosen from: a filter on equal values, whose key holds its
    // articles in the id's order, drives; else a filter within a text or a price when it
    // is the only one given.
    if (!f.manufacturer.isEmpty())
        q.keyIndex = "complementog_venta_fabricante";
    else if (f.familyGiven && !f.family.isEmpty())
        q.byFamily = true;
    else if (!f.iva.isEmpty())
        q.keyIndex = "complementog_venta_iva";
    else if (!f.venta.isEmpty())
        q.keyIndex = "complementog_venta_venta";
    else if (!f.inventario.isEmpty())
        q.keyIndex = "complementog_venta_inventario";
    else if (!f.opencart.isEmpty())
        q.keyIndex = "complementog_venta_opencart";
    else if (!f.cocina.isEmpty())
        q.keyIndex = "complementog_venta_cocina";
    else if (!f.colour.isEmpty() || !f.size.isEmpty())
        q.keyIndex = "complementog_venta_id"; // the variations' key finds them
    else {
        int given = 0;
        QString only;
        auto note = [&given, &only](bool on, const char* key) {
            if (!on) return;
            ++given;
            only = key;
        };
        note(!f.id.isEmpty(), "complementog_venta_id");
        note(!f.name.isEmpty(), "complementog_venta_nombre");
        note(!f.barcode.isEmpty(), "complementog_venta_codbarras");
        note(!f.precio.isEmpty(), "complementog_venta_precio");
        note(!f.pvp.isEmpty(), "complementog_venta_pvp");
        note(f.familyGiven || !f.idinterno.isEmpty() || !f.descripcion.isEmpty(), "");
        if (given == 1) q.keyIndex = only;
    }
    if (!f.id.isEmpty()) add("c.id_complementog like ?", {TFrmFunciones::likeContaining(f.id)});
    if (f.familyGiven) {
        if (f.family.isEmpty())
            add("1 = 0", {});
        else {
            q.familyAt_ = int(q.conditions_.size());
            add("(c.id_tipo_comg = ? or exists(select 1 from tipo_comg_comg x where x.id_complementog = "
                "c.id_complementog and x.id_tipo_comg = ?))",
                {f.family, f.family});
        }
    }
    if (!f.iva.isEmpty()) {
        // A tax that is no number finds nothing, not the articles at 0 %.
        if (const auto iva = typednumbers::parse(f.iva))
            add("c.avgiva = ?", {*iva});
        else
            add("1 = 0", {});
    }
    if (!f.barcode.isEmpty() && f.barcodeVariationArticles) {
        // The variations with the code were looked up once, not once per article.
        QVariantList values{TFrmFunciones::likeContaining(f.barcode)};
        for (const QString& id : *f.barcodeVariationArticles)
            values << id;
        add(f.barcodeVariationArticles->isEmpty()
                ? QString("c.codbarras like ?")
                : "(c.codbarras like ? or c.id_complementog in (" +
                      QStringList(f.barcodeVariationArticles->size(), "?").join(",") + "))",
            values);
    } else if (!f.barcode.isEmpty()) {
        add("(c.codbarras like ? or exists(select 1 from variaciones v where v.id_complementog = "
            "c.id_complementog and v.codbarras = ?))",
            {TFrmFunciones::likeContaining(f.barcode), f.barcode});
    }
    if (!f.name.isEmpty()) add("c.complementog like ?", {TFrmFunciones::likeContaining(f.name)});
    if (!f.pvp.isEmpty()) add("cast(c.pvp as char) like ?", {beginsWith(f.pvp)});
    if (!f.precio.isEmpty()) add("cast(c.precio as char) like ?", {beginsWith(f.precio)});
    if (!f.idinterno.isEmpty()) add("c.idinterno like ?", {TFrmFunciones::likeContaining(f.idinterno)});
    if (!f.descripcion.isEmpty()) add("c.descripcion like ?", {TFrmFunciones::likeContaining(f.descripcion)});
    if (!f.manufacturer.isEmpty() && f.manufacturerIdsFound) {
        // With the manufacturer's id known, its articles are read in the id's order from
        // their key, a page at a time.
        QVariantList ids;
        for (const QString& id : *f.manufacturerIdsFound)
            ids << id;
        add(ids.isEmpty() ? QString("1 = 0")
                          : "c.id_fabricante in (" + QStringList(ids.size(), "?").join(",") + ")",
            ids);
    } else if (!f.manufacturer.isEmpty()) {
        add("c.id_fabricante in (select m.id from fabricante m where m.nombre = ?)", {f.manufacturer});
    }
    // The articles with a variation of the colour or size are found from the variations' key.
    if (!f.colour.isEmpty())
        add("c.id_complementog in (select v.id_complementog from variaciones v join colores k on k.id_color "
            "= v.id_color where k.nombre = ?)",
            {f.colour});
    if (!f.size.isEmpty())
        add("c.id_complementog in (select v.id_complementog from variaciones v join tallas s on s.id_talla = "
            "v.id_talla where s.nombre = ?)",
            {f.size});
    if (!f.opencart.isEmpty()) add("c.sincopencart = ?", {f.opencart});
    if (!f.cocina.isEmpty()) add("c.cocina = ?", {f.cocina});
    if (!f.venta.isEmpty()) add("c.venta = ?", {f.venta});
    if (!f.inventario.isEmpty()) add("c.inventario = ?", {f.inventario});
    q.countLater = !q.conditions_.isEmpty();
    return q;
}

QString ArticleQuery::orderBy(bool computed) const {
    // The sort column is one of the twelve by number; the article's key orders equal
    // values, as the sort keys already hold them.
    static const char* const order[] = {"c.id_complementog", "c.idinterno", "c.codbarras", "categoria",
                                        "c.complementog",    "c.precio",    "c.avgiva",    "pvp",
                                        "c.precio_compra",   "beneficio",   "margen",      "stock"};
    const QString dir = ascending ? " asc" : " desc";
    const QString value = computed ? columnValue(sortColumn, priceColumn()) : QString(order[sortColumn - 1]);
    QString sql = " ORDER BY " + value + dir;
    for (const QString& column : tieColumns(sortColumn))
        sql += ", " + column + dir;
    return sql;
}

QString ArticleQuery::conditions(bool withFamily, QVariantList& params) const {
    QString sql;
    for (int i = 0; i < conditions_.size(); ++i) {
        if (i == familyAt_ && !withFamily) continue;
        sql += " AND " + conditions_[i].sql;
        params += conditions_[i].params;
    }
    return sql;
}

QString ArticleQuery::from(bool sorted) const {
    // The articles on sale are read through the key of the sort column where there is
    // one, so a page costs its own rows; other orders sort what the filters leave, read
    // from their key. A count reads the key of the filters where they have one.
    const QString key = sorted && sortColumn == 5   ? QString("complementog_venta_nombre")
                        : sorted && sortColumn == 6 ? QString("complementog_venta_precio")
                        : sorted && sortColumn == 1 ? QString("complementog_venta_id")
                        : !keyIndex.isEmpty()       ? keyIndex
                                                    : QString("complementog_venta_id");
    const int at = select.indexOf(keyOfColumn);
    return QString(" FROM complementog c FORCE INDEX (%1) WHERE").arg(key) +
           select.mid(at + int(strlen(keyOfColumn)));
}

ArticleQuery::Sql ArticleQuery::after(const QVector<QVariant>& row) const {
    // (value, key columns) after the row's, in the list's direction; an empty value sorts first.
    const char* beyond = ascending ? " > ?" : " < ?";
    const QStringList ties = tieColumns(sortColumn);
    const int fieldCount = int(fields.size());
    QVariantList tieValues;
    for (int i = 0; i < ties.size(); ++i)
        tieValues << (ties[i] == "c.id_complementog" ? row[0] : row[fieldCount + i]);
    // The key columns, from the last: c1 > v1 or (c1 = v1 and (c2 > v2 ...)).
    Sql tie{ties.last() + beyond, {tieValues.last()}};
    for (int i = int(ties.size()) - 2; i >= 0; --i)
        tie = {"(" + ties[i] + beyond + " or (" + ties[i] + " = ? and " + tie.text + "))",
               QVariantList{tieValues[i], tieValues[i]} + tie.params};
    const QString value = columnValue(sortColumn, priceColumn());
    const QVariant last = row[sortColumn - 1];
    if (last.isNull())
        return ascending ? Sql{"(" + value + " is not null or (" + value + " is null and " + tie.text + "))",
                               tie.params}
                         : Sql{"(" + value + " is null and " + tie.text + ")", tie.params};
    return Sql{"(" + value + beyond + (ascending ? "" : " or " + value + " is null") + " or (" + value +
                   " = ? and " + tie.text + "))",
               QVariantList{last, last} + tie.params};
}

ArticleQuery::Sql ArticleQuery::familyKeys(const Sql& rest, int limit) const {
    // The family's articles: those of the main family from its key in the id's order,
    // and those with it as an extra family, each at most once.
    const QString family = conditions_[familyAt_].params[0].toString();
    QVariantList others;
    const QString filters = conditions(false, others) + (rest.text.isEmpty() ? "" : " AND " + rest.text);
    others += rest.params;
    const QString limited = limit > 0 ? orderBy() + " LIMIT ?" : QString();
    Sql sql;
    sql.text =
        "(SELECT c.id_empresa AS k_empresa, c.id_centro AS k_centro, c.id_complementog AS k_id FROM "
        "complementog c FORCE INDEX (complementog_venta_familia) WHERE c.cafeteria = 'S' AND "
        "c.id_tipo_comg = ?" +
        filters + limited +
        // An extra family given twice still takes one place of the page.
        ") UNION (SELECT DISTINCT c.id_empresa, c.id_centro, c.id_complementog FROM tipo_comg_comg x JOIN "
        "complementog c ON c.cafeteria = 'S' AND c.id_complementog = x.id_complementog WHERE "
        "x.id_tipo_comg = ?" +
        filters + limited + ")";
    for (int part = 0; part < 2; ++part) {
        sql.params << family;
        sql.params += others;
        if (limit > 0) sql.params << limit;
    }
    return sql;
}

ArticleQuery::Sql ArticleQuery::page(int limit, const QVector<QVariant>* last) const {
    const QString shown = select.left(select.indexOf(keyOfColumn)) + ",c.id_empresa as k_empresa,"
                                                                     "c.id_centro as k_centro";
    const Sql start = last ? after(*last) : Sql{};
    const QString startText = last ? " AND " + start.text : QString();
    const QString join = " k JOIN complementog c ON c.id_empresa = k.k_empresa AND c.id_centro = "
                         "k.k_centro AND c.id_complementog = k.k_id";
    if (sortColumn == 1 && byFamily) {
        const Sql keys = familyKeys(start, limit);
        const QString dir = ascending ? " asc" : " desc";
        return {shown + " FROM (SELECT u.k_empresa, u.k_centro, u.k_id FROM (" + keys.text +
                    ") u ORDER BY u.k_id" + dir + ", u.k_empresa" + dir + ", u.k_centro" + dir + " LIMIT ?)" +
                    join + orderBy(),
                keys.params + QVariantList{limit}};
    }
    if (!conditions_.isEmpty())
        // The page's articles are chosen from the filters' key (in the id's order) or the
        // sort column's, and only those rows are read for their shown values.
        return {shown +
                    " FROM (SELECT c.id_empresa AS k_empresa, c.id_centro AS k_centro, c.id_complementog AS "
                    "k_id" +
                    from(sortColumn != 1) + startText + orderBy(true) + " LIMIT ?)" + join + orderBy(),
                params + start.params + QVariantList{limit}};
    return {shown + from() + startText + orderBy() + " LIMIT ?", params + start.params + QVariantList{limit}};
}

ArticleQuery::Sql ArticleQuery::count() const {
    // Counting needs none of the shown values: only what the filters read.
    if (byFamily) {
        const Sql keys = familyKeys({}, 0);
        return {"SELECT count(*) FROM (" + keys.text + ") u", keys.params};
    }
    return {"SELECT count(*)" + from(false), params};
}

ArticleListModel::ArticleListModel(QObject* parent) : QAbstractTableModel(parent) {}

QVector<QVector<QVariant>> ArticleListModel::readPage(const QVector<QVariant>* after) const {
    const ArticleQuery::Sql page = query_.page(pageSize, after);
    prepared::Result& q = prepared::run(database_, page.text, page.params);
    QVector<QVector<QVariant>> rows;
    const int columns = int(ArticleQuery::fields.size()) + keyColumns;
    while (q.next()) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        rows << row;
    }
    q.finish();
    return rows;
}

QString ArticleListModel::totalText() const {
    return totalKnown_ ? QString::number(total_) : "> " + QString::number(rows_.size());
}

void ArticleListModel::countFound(quint64 search) {
    if (search != search_ || totalKnown_ || !database_.isValid()) return;
    try {
        const ArticleQuery::Sql count = query_.count();
        total_ = std::max(int(rows_.size()), prepared::scalar(database_, count.text, count.params).toInt());
        totalKnown_ = true;
    } catch (const DbError&) {
        return; // the list stays as it is, its number still "more than" the rows shown
    }
    emit totalCounted();
}

void ArticleListModel::run(QSqlDatabase database, const ArticleQuery& query, bool keepCount) {
    // Read first: a refused statement leaves the rows shown before.
    const ArticleQuery previous = query_;
    const QSqlDatabase previousDb = database_;
    database_ = database;
    query_ = query;
    QVector<QVector<QVariant>> rows;
    int total = 0;
    bool known = true;
    try {
        rows = readPage(nullptr);
        // Another order of the same articles keeps their number.
        const bool same = keepCount && previousDb.isValid() && previous.select == query_.select &&
                          previous.params == query_.params;
        if (rows.size() < pageSize)
            total = int(rows.size());
        else if (same)
            total = total_, known = totalKnown_;
        else if (query_.countLater)
            known = false;
        else {
            const ArticleQuery::Sql count = query_.count();
            total = prepared::scalar(database_, count.text, count.params).toInt();
        }
    } catch (...) {
        query_ = previous;
        database_ = previousDb;
        throw;
    }
    beginResetModel();
    rows_ = rows;
    total_ = total;
    totalKnown_ = known;
    lastPageFull_ = rows.size() == pageSize;
    endResetModel();
    const quint64 search = ++search_;
    // The count of a filter within the text follows once the first page is shown.
    if (!known) QTimer::singleShot(0, this, [this, search] { countFound(search); });
}

// Counts again, since articles may have come or gone, and goes back to the first page only.
void ArticleListModel::refresh() {
    if (database_.isValid()) run(database_, query_);
}

// Gives the value as read, without the rounding of data(); an unknown field or a row not loaded
// yet gives an invalid value.
QVariant ArticleListModel::value(int row, const QString& field) const {
    const int column = ArticleQuery::fields.indexOf(field);
    if (row < 0 || row >= rows_.size() || column < 0) return {};
    return rows_[row][column];
}

QStringList ArticleListModel::allKeys() const {
    QStringList keys;
    if (!database_.isValid()) return keys;
    prepared::Result& q = prepared::run(
        database_, "SELECT c.id_complementog" + query_.from() + query_.orderBy(true), query_.params);
    while (q.next())
        keys << q.value(0).toString();
    q.finish();
    return keys;
}

// Counts the rows loaded so far, not total_; the view learns of the rest through canFetchMore.
int ArticleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ArticleListModel::columnCount(const QModelIndex& parent) const {
    // The twelve values and the two icon columns "Editar" and "Eliminar".
    return parent.isValid() ? 0 : int(ArticleQuery::fields.size()) + 2;
}

QVariant ArticleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const int c = index.column();
    if (role == Qt::DisplayRole) {
        if (c == 12) return QStringLiteral("✎");
        if (c == 13) return QStringLiteral("✖");
        const QVariant v = rows_[index.row()][c];
        // In the workstation's form, as the article's own fields show them.
        if (c >= 5 && c != 6 && !v.isNull()) {
            QLocale plain;
            plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
            return plain.toString(v.toDouble(), 'f', 2);
        }
        if (c == 6 && !v.isNull()) return typednumbers::shown(v.toDouble());
        return v;
    }
    // Files hold the numbers themselves, which a spreadsheet can add up.
    if (role == gridexport::ExportValueRole && c < 12) return rows_[index.row()][c];
    if (role == Qt::TextAlignmentRole && c >= 5 && c < 12) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ArticleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == gridexport::ActionColumnRole) return section >= 12;
    if (role == gridexport::RowTotalRole) return totalKnown_ ? QVariant(total_) : QVariant();
    if (role != Qt::DisplayRole) return {};
    if (section < 12) return TFrmFunciones::textInLanguage(ArticleQuery::captions[section]);
    return TFrmFunciones::textInLanguage(section == 12 ? QStringLiteral("Editar")
                                                       : QStringLiteral("Eliminar"));
}

bool ArticleListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && (totalKnown_ ? rows_.size() < total_ : lastPageFull_);
}

void ArticleListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const QVector<QVector<QVariant>> more = readPage(rows_.isEmpty() ? nullptr : &rows_.last());
    lastPageFull_ = more.size() == pageSize;
    if (more.isEmpty()) {
        total_ = int(rows_.size());
        totalKnown_ = true;
        return;
    }
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
    rows_ += more;
    endInsertRows();
}
