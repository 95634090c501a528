#include "catalogue/articlelist.h"

#include "core/regconfig.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "widgets/gridexport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <algorithm>
#include <cstring>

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

ArticleQuery ArticleQuery::build(const ArticleFilters& f, int sortColumn, bool ascending) {
    ArticleQuery q;
    q.sortColumn = sortColumn >= 1 && sortColumn <= 12 ? sortColumn : 1;
    q.ascending = ascending;
    const bool onPvp = RegConfig::current().ReadString("CONFIGURACION", "radiobeneficio", "0") != "0";
    const QString price = onPvp ? "c.pvp" : "c.precio";
    // Without a cost the margin is 100 and the profit the whole price, as the
    // article page shows them.
    q.select =
        "SELECT c.id_complementog as id_complementog,c.idinterno as idinterno,c.codbarras as codbarras,"
        "(select t.tipo_comg from tipo_comg t where t.id_tipo_comg = c.id_tipo_comg) as "
        "categoria,c.complementog as producto,c.precio as precio,c.avgiva as impuesto,"
        "(c.precio * (1 + (c.avgiva/100))) as pvp,c.precio_compra as precio_compra," +
        QString("if(c.precio_compra > 0, %1 - c.precio_compra, %1) as beneficio,"
                "if(c.precio_compra > 0, ((%1 * 100) / c.precio_compra)-100, 100) as margen,")
            .arg(price) +
        // An article without stock rows is listed too, with stock 0.
        "if(c.inventario = 'S', coalesce((select sum(a.cantidad) from almacen_complementg a "
        "where a.id_complementog = c.id_complementog), 0), 0) as stock "
        // The family is looked up per shown row, so an article whose family is gone is still listed.
        "FROM complementog c WHERE c.cafeteria = 'S'";
    auto add = [&q](const QString& condition, const QVariantList& values) {
        q.select += " AND " + condition;
        q.params += values;
    };
    // The filters given, to choose the key a page is read from (see keyIndex).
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
    note(!f.manufacturer.isEmpty(), "complementog_venta_fabricante");
    note(f.familyGiven || !f.iva.isEmpty() || !f.idinterno.isEmpty() || !f.descripcion.isEmpty() ||
             !f.colour.isEmpty() || !f.size.isEmpty() || !f.opencart.isEmpty() || !f.cocina.isEmpty() ||
             !f.venta.isEmpty() || !f.inventario.isEmpty(),
         "");
    if (given == 1) q.keyIndex = only;
    q.countLater = !f.id.isEmpty() || !f.name.isEmpty() || !f.barcode.isEmpty() || !f.idinterno.isEmpty() ||
                   !f.descripcion.isEmpty() || !f.precio.isEmpty() || !f.pvp.isEmpty();
    if (!f.id.isEmpty()) add("c.id_complementog like ?", {TFrmFunciones::likeContaining(f.id)});
    if (f.familyGiven) {
        if (f.family.isEmpty())
            add("1 = 0", {});
        else
            add("(c.id_tipo_comg = ? or exists(select 1 from tipo_comg_comg x where x.id_complementog = "
                "c.id_complementog and x.id_tipo_comg = ?))",
                {f.family, f.family});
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
    if (!f.colour.isEmpty())
        add("exists(select 1 from variaciones v join colores k on k.id_color = v.id_color where "
            "v.id_complementog = c.id_complementog and k.nombre = ?)",
            {f.colour});
    if (!f.size.isEmpty())
        add("exists(select 1 from variaciones v join tallas s on s.id_talla = v.id_talla where "
            "v.id_complementog = c.id_complementog and s.nombre = ?)",
            {f.size});
    if (!f.opencart.isEmpty()) add("c.sincopencart = ?", {f.opencart});
    if (!f.cocina.isEmpty()) add("c.cocina = ?", {f.cocina});
    if (!f.venta.isEmpty()) add("c.venta = ?", {f.venta});
    if (!f.inventario.isEmpty()) add("c.inventario = ?", {f.inventario});
    return q;
}

QString ArticleQuery::orderBy() const {
    // The sort column is one of the twelve by number; the id keeps pages apart within equal values.
    static const char* const order[] = {"c.id_complementog", "c.idinterno", "c.codbarras", "categoria",
                                        "c.complementog",    "c.precio",    "c.avgiva",    "pvp",
                                        "c.precio_compra",   "beneficio",   "margen",      "stock"};
    const QString dir = ascending ? " asc" : " desc";
    QString sql = " ORDER BY " + QString(order[sortColumn - 1]) + dir;
    // Ties follow the table's key, the order the sort keys already hold them in.
    if (sortColumn != 1) sql += ", c.id_empresa" + dir + ", c.id_centro" + dir + ", c.id_complementog" + dir;
    return sql;
}

QString ArticleQuery::from(bool sorted) const {
    // The articles on sale are read through the key of the sort column where there is
    // one, so a page costs its own rows; other orders sort what the filters leave. A
    // count reads the key of the filters where they have one.
    const QString key = !sorted && !keyIndex.isEmpty() ? keyIndex
                        : sorted && sortColumn == 5    ? QString("complementog_venta_nombre")
                        : sorted && sortColumn == 6    ? QString("complementog_venta_precio")
                                                       : QString("complementog_venta_id");
    const int at = select.indexOf(" FROM complementog c WHERE");
    return QString(" FROM complementog c FORCE INDEX (%1) WHERE").arg(key) +
           select.mid(at + int(strlen(" FROM complementog c WHERE")));
}

QString ArticleQuery::page() const {
    const QString shown = select.left(select.indexOf(" FROM complementog c WHERE"));
    if (keyIndex.isEmpty() || sortColumn != 1) return shown + from() + orderBy() + " LIMIT ? OFFSET ?";
    // The page's articles are chosen from the filters' key alone, in the id's order,
    // and only those rows are read for their shown values.
    return shown +
           " FROM (SELECT c.id_empresa AS k_empresa, c.id_centro AS k_centro, c.id_complementog AS k_id" +
           from(false) + orderBy() +
           " LIMIT ? OFFSET ?) k JOIN complementog c ON c.id_empresa = k.k_empresa AND c.id_centro = "
           "k.k_centro AND c.id_complementog = k.k_id" +
           orderBy();
}

QString ArticleQuery::count() const {
    // Counting needs none of the shown values: only what the filters read.
    return "SELECT count(*)" + from(false);
}

ArticleListModel::ArticleListModel(QObject* parent) : QAbstractTableModel(parent) {}

QVector<QVector<QVariant>> ArticleListModel::readPage(int offset) const {
    QVariantList params = query_.params;
    params << pageSize << offset;
    prepared::Result& q = prepared::run(database_, query_.page(), params);
    QVector<QVector<QVariant>> rows;
    const int columns = ArticleQuery::fields.size();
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
        total_ =
            std::max(int(rows_.size()), prepared::scalar(database_, query_.count(), query_.params).toInt());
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
        rows = readPage(0);
        // Another order of the same articles keeps their number.
        const bool same = keepCount && previousDb.isValid() && previous.select == query_.select &&
                          previous.params == query_.params;
        if (rows.size() < pageSize)
            total = int(rows.size());
        else if (same)
            total = total_, known = totalKnown_;
        else if (query_.countLater)
            known = false;
        else
            total = prepared::scalar(database_, query_.count(), query_.params).toInt();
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

void ArticleListModel::refresh() {
    if (database_.isValid()) run(database_, query_);
}

QVariant ArticleListModel::value(int row, const QString& field) const {
    const int column = ArticleQuery::fields.indexOf(field);
    if (row < 0 || row >= rows_.size() || column < 0) return {};
    return rows_[row][column];
}

QStringList ArticleListModel::allKeys() const {
    QStringList keys;
    if (!database_.isValid()) return keys;
    prepared::Result& q = prepared::run(
        database_, "SELECT c.id_complementog" + query_.from() + query_.orderBy(), query_.params);
    while (q.next())
        keys << q.value(0).toString();
    q.finish();
    return keys;
}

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
        if (c >= 5 && c != 6 && !v.isNull()) return QString::number(v.toDouble(), 'f', 2);
        if (c == 6 && !v.isNull()) return QString::number(v.toDouble());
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
    const QVector<QVector<QVariant>> more = readPage(int(rows_.size()));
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
