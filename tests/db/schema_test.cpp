/*
 * Checks the database schema against a live server: columns take values at full width, keys refuse
 * duplicates, a new shop has its first rows, and migrations run once and in order. The Schema
 * tests share the DbTest fixture and work through SQL, while SampleShop starts from a database
 * filled with sample data and reads it through the ModHotel modules. The statement splitter is
 * tested alone, without a database. Server refusals arrive as DbError, so many checks rest on
 * whether a statement throws.
 */
#include "core/unitmodhotel.h"
#include "db/dberror.h"
#include "db/schemainstaller.h"
#include "tests/support/dbfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using Schema = DbTest;

namespace {
// A row with every column at its widest: texts filled to their width, numbers and dates set.
void insertFullWidth(QSqlDatabase d, const QString& table, const QHash<QString, QVariant>& fixed = {}) {
    // The columns come from the server's own catalogue, so a column added to a table later is
    // covered without touching this test.
    QSqlQuery q = db::run(
        d,
        "select COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, EXTRA from information_schema.COLUMNS "
        "where TABLE_SCHEMA = database() and TABLE_NAME = ? order by ORDINAL_POSITION",
        {table});
    QStringList cols, marks;
    QVariantList vals;
    int n = 0;
    while (q.next()) {
        QString c = q.value(0).toString(), type = q.value(1).toString();
        // The server fills these columns itself, so they are left out of the insert; a generated
        // column would refuse an explicit value.
        if (q.value(3).toString().contains("GENERATED", Qt::CaseInsensitive) ||
            q.value(3).toString().contains("auto_increment"))
            continue;
        QVariant v;
        // The lookup uses the lower-case column name, so keys in fixed must be written in lower
        // case. A fixed value wins over the filler for its type.
        if (fixed.contains(c.toLower()))
            v = fixed[c.toLower()];
        else if (type == "varchar" || type == "char")
            v = QString(q.value(2).toInt(), QChar('7'));
        else if (type == "text" || type == "longtext" || type == "mediumtext")
            v = QString(300, QChar('t'));
        else if (type == "int" || type == "bigint" || type == "smallint" || type == "tinyint")
            v = 1000 + n;
        else if (type == "double" || type == "decimal" || type == "float")
            v = 12345.678;
        else if (type == "date")
            v = QDate(2026, 12, 31);
        else if (type == "datetime" || type == "timestamp")
            v = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
        else if (type == "time")
            v = QTime(23, 59, 59);
        else if (type.contains("blob"))
            v = QByteArray(16, 'b');
        else
            v = QString("1");
        cols << "`" + c + "`";
        marks << "?";
        vals << v;
        ++n;
    }
    // An unknown table gives no rows in information_schema, not an error, so a misspelt name is
    // caught here. The assertion only leaves this helper; the calling test goes on.
    ASSERT_FALSE(cols.isEmpty()) << table.toStdString();
    // Table and column names cannot be bound, so they go into the text; the values are bound in
    // the same order as their columns.
    db::run(d, QString("insert into %1 (%2) values (%3)").arg(table, cols.join(","), marks.join(",")), vals);
}
} // namespace

TEST_F(Schema, EveryTextColumnOfTheSaleRoadTakesAValueAtItsFullWidth) {
    for (const char* table :
         {"ventadirecta", "ventadir_comg", "tiquet", "pagoscobros", "apcajas", "factura", "cliente",
          "camareros", "cajas", "modo_pago", "complementog", "almacen_complementg"}) {
        SCOPED_TRACE(table);
        // Caught per table, so one refusal is reported and the remaining tables are still tried.
        try {
            insertFullWidth(shop(), table);
        } catch (const DbError& e) {
            ADD_FAILURE() << table << ": " << e.message().toStdString();
        }
    }
}

// The sample key is at the limit: 4 letters, the 6 digits 739215 and 86399, the last second of a
// day, make 15 characters.
TEST_F(Schema, ValuesCopiedFromOneTableIntoAnotherFit) {
    // An automatic customer key is "auto" + day number + seconds: up to 15 characters.
    const QString autoKey = "auto73921586399";
    const QString series = "ABCDE";
    try {
        insertFullWidth(shop(), "cliente", {{"dni", autoKey}});
        insertFullWidth(shop(), "factura", {{"dni", autoKey}, {"huesped", autoKey}, {"serie", series}});
        insertFullWidth(shop(), "ventadir_comg", {{"serie", series}});
        insertFullWidth(shop(), "tiquet", {{"dni", autoKey}, {"serie", series}});
    } catch (const DbError& e) {
        FAIL() << e.message().toStdString();
    }
    // The join finds the row only if both tables kept the same dni; a key shortened on one side
    // would give 0.
    EXPECT_EQ(shopScalar("select count(*) from factura f join cliente c on c.dni = f.dni").toInt(), 1);
    EXPECT_EQ(shopScalar("select count(*) from ventadir_comg where serie = ?", {series}).toInt(), 1);
}

TEST_F(Schema, TheServerRefusesASecondDocumentOrStockRowWithTheSameKey) {
    struct Case {
        const char* what;
        const char* insert;
    };
    const Case cases[] = {
        {"ticket", "insert into tiquet (id_tiquet, serie) values (7, 'F')"},
        {"invoice", "insert into factura (id_factura, serie) values (7, 'F')"},
        {"stock row",
         "insert into almacen_complementg (id_empresa, id_centro, id_almacen, id_complementog, variacion) "
         "values ('001', '01', '01', '00001', 0)"},
        {"sale", "insert into ventadirecta (id_venta) values (7)"},
        {"ledger row", "insert into pagoscobros (id_pagoscobros, id_caja) values (7, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first insert stands outside the try: it has to succeed, or the refusal below would
        // prove nothing about the key.
        shopExec(c.insert);
        try {
            shopExec(c.insert);
            ADD_FAILURE() << "a second " << c.what << " was accepted";
        } catch (const DbError& e) {
            // Another database error, such as a missing column, does not count as the expected
            // refusal.
            EXPECT_TRUE(e.isDuplicateKey()) << e.message().toStdString();
        }
    }
    // Other series, other variation: no clash.
    shopExec("insert into tiquet (id_tiquet, serie) values (7, 'G')");
    shopExec(
        "insert into almacen_complementg (id_empresa, id_centro, id_almacen, id_complementog, variacion) "
        "values ('001', '01', '01', '00001', 3)");
}

TEST_F(Schema, ANewShopHasItsRequiredRows) {
    EXPECT_EQ(
        shopScalar("select count(*) from mensajes where nombre = 'deseaborrar' and id_idioma in ('es','en')")
            .toInt(),
        2);
    EXPECT_GT(shopScalar("select count(*) from reports where clave = 'Tiquet'").toInt(), 0);
    // These are the ids that the stock rows in the test above carry.
    EXPECT_EQ(db::scalar(common(), "select id_empresa from empresa").toString(), "001");
    EXPECT_EQ(db::scalar(common(), "select id_centro from centro").toString(), "01");
    // No sample catalogue unless asked for.
    EXPECT_EQ(shopScalar("select count(*) from complementog").toInt(), 0);
}

TEST_F(Schema, MigrationsAreAppliedOnceInOrderAndRecorded) {
    // What the program ships was applied with the databases: nothing more is applied and nothing is created.
    auto none = schema::ensureDatabases(TestServer::settings(), shopName_, commonName_, false);
    EXPECT_FALSE(none.createdShop);
    EXPECT_TRUE(none.migrationsApplied.isEmpty());

    QTemporaryDir dir;
    QDir(dir.path()).mkpath("shop");
    QDir(dir.path()).mkpath("common");
    // The QFile closes when the lambda returns, so the text is on disk before ensureDatabases
    // reads the folder.
    auto write = [&](const QString& name, const QString& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    // The semicolon inside 'a;b' would break this script if it were split without regard to
    // quotes.
    write("shop/001-notes.sql", "create table notes (id int primary key, txt varchar(20));\n"
                                "insert into notes values (1, 'a;b');\n");
    write("shop/002-more.sql", "insert into notes values (2, 'second');\n");
    schema::setMigrationsFolder(dir.path());
    auto first = schema::ensureDatabases(TestServer::settings(), shopName_, commonName_, false);
    auto again = schema::ensureDatabases(TestServer::settings(), shopName_, commonName_, false);
    // Written only after the two good runs. Its first insert is valid and its second repeats id 1,
    // so the failure comes with one row already inserted.
    write("shop/003-bad.sql",
          "insert into notes values (3, 'third');\ninsert into notes values (1, 'dup');\n");
    // An expectation, not an assertion, so the folder setting is still cleared on the next line if
    // nothing is thrown.
    EXPECT_THROW(schema::ensureDatabases(TestServer::settings(), shopName_, commonName_, false), DbError);
    schema::setMigrationsFolder({});

    EXPECT_EQ(first.migrationsApplied, (QStringList{"shop/001-notes.sql", "shop/002-more.sql"}));
    EXPECT_TRUE(again.migrationsApplied.isEmpty());
    EXPECT_EQ(shopScalar("select group_concat(txt order by id) from notes").toString(), "a;b,second");
    // A migration that fails leaves none of its rows and no record.
    EXPECT_EQ(shopScalar("select count(*) from schema_migrations where name like '00%'").toInt(), 2);
}

TEST(SqlScripts, StatementsSplitAtSemicolonsOutsideQuotesAndComments) {
    QStringList s = schema::splitStatements("-- a comment; still comment\n"
                                            "insert into t values ('a;b', \"c;d\", 'it''s; ok');\n"
                                            "/* block; */ create table `x;y` (a int);\n"
                                            "select '\\';' ;\n"
                                            "  \n");
    // Asserted because the indexing below needs three entries; the blank tail after the last
    // semicolon must not become a fourth.
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], "insert into t values ('a;b', \"c;d\", 'it''s; ok')");
    EXPECT_EQ(s[1], "create table `x;y` (a int)");
    // The backslash keeps the quote from closing the text, so the first semicolon is data and the
    // second ends the statement.
    EXPECT_EQ(s[2], "select '\\';'");
}

class SampleShop : public DbTest {
  protected:
    // The sample flag is set before the base SetUp so that it is already in place when that runs.
    void SetUp() override {
        withSample_ = true;
        DbTest::SetUp();
        connectModules();
    }
};

TEST_F(SampleShop, ANewUserFindsACatalogueATillAWarehouseCashAndAnEmployee) {
    ModHotel->complementog->open();
    EXPECT_GE(ModHotel->complementog->recordCount(), 10);
    // Read from the record the dataset stands on after open, without moving it.
    EXPECT_GT(ModHotel->complementog->number("precio"), 0);
    ModHotel->tipo_comg->open();
    EXPECT_GE(ModHotel->tipo_comg->recordCount(), 3);
    ModHotel->Cajas->open();
    EXPECT_EQ(ModHotel->Cajas->recordCount(), 1);
    ModHotel->Almacen->open();
    EXPECT_EQ(ModHotel->Almacen->recordCount(), 1);
    ModHotel->Modo_Pago->open();
    EXPECT_TRUE(ModHotel->Modo_Pago->locate("id_modo_pago", "1"));
    ModHotel->Camareros->open();
    EXPECT_EQ(ModHotel->Camareros->recordCount(), 1);
    // As many stock rows as articles; with at least 10 articles checked above, two empty tables
    // cannot pass.
    EXPECT_EQ(shopScalar("select count(*) from almacen_complementg").toInt(),
              shopScalar("select count(*) from complementog").toInt());
}
