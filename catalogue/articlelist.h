#pragma once
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

// What the article search filters on; empty texts filter nothing.
struct ArticleFilters {
    QString id, name, precio, pvp, iva, barcode, idinterno, descripcion;
    bool familyGiven = false; // the family field holds text
    QString family;           // the family chosen in the finder; empty: none matches
    QString manufacturer, colour, size;
    QString venta, inventario, opencart, cocina; // "S"/"N" ("Y"/"N" for web shop and kitchen), empty: all
    // The articles with a variation of exactly the bar code, when looked up beforehand
    // (variationArticles); else the list's statement looks them up itself.
    std::optional<QStringList> barcodeVariationArticles;

    // The manufacturers of exactly that name, when looked up beforehand (manufacturerIds).
    std::optional<QStringList> manufacturerIdsFound;

    // The articles that have a variation with exactly this bar code (one key look-up).
    static QStringList variationArticles(QSqlDatabase database, const QString& barcode);
    // The ids of the manufacturers with exactly this name (one key look-up).
    static QStringList manufacturerIds(QSqlDatabase database, const QString& name);
};

// The article list's statement: the fixed select list, the filters as bound
// values, the sort column from a fixed map of the twelve columns.
struct ArticleQuery {
    QString select; // without ORDER BY and LIMIT
    QVariantList params;
    int sortColumn = 1; // 1..12
    bool ascending = true;
    // The key a page in the id's order is chosen from when a filter has one: only the
    // page's rows are then read whole. Empty: from the table in the sort column's order.
    QString keyIndex;
    // The family drives: its articles come from two keys, the main family's and the
    // extra families'.
    bool byFamily = false;
    // A filter is given: the count reads what it finds and follows the first page.
    bool countLater = false;

    // One statement and its values.
    struct Sql {
        QString text;
        QVariantList params;
    };

    static ArticleQuery build(const ArticleFilters& f, int sortColumn, bool ascending);
    // computed: the sort column's value itself, where the list shows it by a name.
    QString orderBy(bool computed = false) const;
    // " FROM ... WHERE ..." with the filters, read in the sort column's order or in the id's.
    QString from(bool sorted = true) const;
    // The page of at most `limit` rows after the row given (a row as the page reads
    // it), or the first page: pages follow the sort order from the last row shown,
    // so an article another workstation adds or removes meanwhile moves no other.
    Sql page(int limit, const QVector<QVariant>* after = nullptr) const;
    Sql count() const;

    static const QStringList fields;   // result columns
    static const QStringList captions; // grid titles

  private:
    struct Condition {
        QString sql;
        QVariantList params;
    };
    QList<Condition> conditions_; // every filter's, in the order of `select`
    int familyAt_ = -1;           // the family's among them
    QString conditions(bool withFamily, QVariantList& params) const;
    Sql after(const QVector<QVariant>& row) const;
    Sql familyKeys(const Sql& rest, int limit) const;
};

// The result grid's rows, read a page at a time: a search reads its count and
// the first page; scrolling reads the next pages.
class ArticleListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int pageSize = 200;
    explicit ArticleListModel(QObject* parent = nullptr);

    // Runs the query (count and first page); a refusal of the server raises DbError
    // and leaves the previous results. keepCount: only the order changed, the number
    // of articles found is kept.
    void run(QSqlDatabase database, const ArticleQuery& query, bool keepCount = false);
    void refresh();
    const ArticleQuery& query() const { return query_; }
    // Columns of a row besides the shown ones: the article's company and centre.
    static constexpr int keyColumns = 2;
    // The number of articles found; while a count that follows the first page is not
    // known, the rows read so far.
    int total() const { return totalKnown_ ? total_ : int(rows_.size()); }
    bool totalKnown() const { return totalKnown_; }
    // What the window shows as the number found: the number, or "> n" until it is known.
    QString totalText() const;
    QVariant value(int row, const QString& field) const;
    // The keys of every article of the result, in its order (one statement).
    QStringList allKeys() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

  signals:
    // The count that follows the first page is known.
    void totalCounted();

  private:
    QVector<QVector<QVariant>> readPage(const QVector<QVariant>* after) const;
    void countFound(quint64 search);
    QSqlDatabase database_;
    ArticleQuery query_;
    int total_ = 0;
    bool totalKnown_ = true;
    bool lastPageFull_ = false;
    quint64 search_ = 0; // which search a count that follows belongs to
    QVector<QVector<QVariant>> rows_;
};
