/*
 * Puts six look-alike names into the supplier, article and goods-received note tables and types
 * search texts at them through four searches. The two windows refill their datasets from the text
 * in an edit, while the article list is queried directly through ArticleQuery. Results are cut
 * down to the six names and sorted before they are compared. One table of cases serves two loops,
 * because the note filter is read after the new note has been closed.
 */
#include "catalogue/articlelist.h"
#include "db/database.h"
#include "stock/unitentradaalbaranes.h"
#include "stock/unitproveedores.h"
#include "tests/stock/stockfixture.h"

#include <QPointer>
#include <QSqlQuery>

// Text typed into a search finds itself: a %, _ or \ is a character like any other,
// in the supplier search, the goods-received note filter and product search and the
// article list alike.
class LiteralSearch : public StockTest {
  protected:
    void SetUp() override {
        StockTest::SetUp();
        for (int i = 0; i < names.size(); ++i) {
            // Article ids run from 00011 to 00016 and supplier ids from 1000 to 1005, clear of the
            // supplier '0001' that the notes refer to.
            const QString id = QString("%1").arg(11 + i, 5, 10, QChar('0'));
            shopExec("insert into proveedor (id_proveedor, razon_social) values (?, ?)",
                     {QString("1%1").arg(i, 3, 10, QChar('0')), names[i]});
            article(id, names[i], "0001", 1, 10, 0.5, "");
            stock(id, 0, 0, "01");
            shopExec(
                "insert into albaran (id_albaran, id_proveedor, fecha_albaran) values (?, '0001', curdate())",
                {names[i]});
        }
    }
    void TearDown() override {
        // The windows go before the base fixture does, also when an ASSERT ended the test early. A
        // QPointer not yet set is null, and deleting null does nothing.
        delete suppliers.data();
        delete notes.data();
        StockTest::TearDown();
    }
    // Rows with other names are skipped, so an expected list holds just names of the six. Sorting
    // goes by character code: "CajaX1" comes before "Caja_1".
    static QStringList column(Dataset* rows, const QString& field) {
        QStringList found;
        for (int i = 0; i < rows->recordCount(); ++i)
            if (names.contains(rows->valueAt(i, field).toString()))
                found << rows->valueAt(i, field).toString();
        found.sort();
        return found;
    }
    const static QStringList names;
    QPointer<TFrmProveedores> suppliers;
    QPointer<TFrmEntradaAlbaranes> notes;
};

// The names come in pairs that a wildcard reading would confuse: an unescaped "50%" also matches
// "500 agua", "Caja_" also matches "CajaX1", and a swallowed backslash turns the first name into
// the second.
const QStringList LiteralSearch::names = {"O'Bri\\en", "O'Brien", "50% agua", "500 agua", "Caja_1", "CajaX1"};

TEST_F(LiteralSearch, WildcardsAndBackslashesTypedMatchThemselvesInEverySearch) {
    suppliers = new TFrmProveedores();
    notes = new TFrmEntradaAlbaranes();
    TFrmEntradaAlbaranes* w = notes;
    w->NuevoAlbaranClick();
    w->EditIdAlbaran->setText("X1");
    w->ComboProveedor->setCurrentIndex(w->ComboProveedor->findText("Bebidas del Sur"));
    w->GuardarClick();
    ASSERT_EQ(w->idAlbaran(), "X1");
    const struct Case {
        QString typed;
        QStringList found;
    } cases[] = {
        {"O'Bri\\en", {"O'Bri\\en"}}, {"O'Brien", {"O'Brien"}}, {"\\", {"O'Bri\\en"}},
        {"50%", {"50% agua"}},        {"%", {"50% agua"}},      {"0 a", {"500 agua"}},
        {"Caja_", {"Caja_1"}},        {"_", {"Caja_1"}},        {"aja", {"CajaX1", "Caja_1"}},
    };
    for (const Case& c : cases) {
        const std::string typed = c.typed.toStdString();
        suppliers->EditNombre->setText(c.typed);
        EXPECT_EQ(column(suppliers->QBuscar, "razon_social"), c.found) << "supplier search: " << typed;

        w->busqueda->setText(c.typed);
        w->CalculaLimite();
        EXPECT_EQ(column(w->QResultado, "producto"), c.found) << "goods-received product search: " << typed;

        ArticleFilters f;
        f.name = c.typed;
        const ArticleQuery q = ArticleQuery::build(f, 1, true);
        QSqlQuery rows = db::run(shop(), q.select, q.params);
        QStringList articles;
        while (rows.next())
            if (names.contains(rows.value("producto").toString()))
                articles << rows.value("producto").toString();
        articles.sort();
        EXPECT_EQ(articles, c.found) << "article list: " << typed;
    }
    // The note filter, once the new note is closed again.
    w->VolverClick();
    for (const Case& c : cases) {
        w->Edit1->setText(c.typed);
        EXPECT_EQ(column(ModHotel->Albaran, "id_albaran"), c.found)
            << "note filter: " << c.typed.toStdString();
    }
}
