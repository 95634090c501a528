/*
 * Tests the rules of the dataset that the windows share: reading, editing, saving, deleting and
 * refreshing, with the hooks that run around them. Each test gets a fresh dataset on a small table
 * with two rows. Changes go through the dataset and are then checked with separate SQL, which
 * tells a stored value from one that is merely pending. SQL also plays the other workstation that
 * changes or removes a row while the dataset still holds its old copy.
 */
#include "core/dialogs.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"

// The dataset behind every window, on a small table of its own.
class DatasetRules : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        // The connection has to exist first, because the dataset below is created with its name.
        connectModules();
        // The server computes auto_n itself and it cannot be given a value, so an insert or update
        // must leave it out even though "select *" brings it along.
        shopExec("create table pieces (id varchar(5) not null primary key, name varchar(20) not null, "
                 "price double default 0, stamp datetime null, auto_n bigint as (cast(id as unsigned)) "
                 "persistent)");
        shopExec("insert into pieces (id, name, price) values ('01', 'bolt', 1.5), ('02', 'nut', 0.25)");
        ds = std::make_unique<Dataset>("pieces", TModHotel::connectionName);
        // The order fixes the rows for all tests: "bolt" is current after open() and "nut" comes
        // second.
        ds->setSql("select * from pieces order by id");
    }
    std::unique_ptr<Dataset> ds;
    // Asks the server and not the dataset, so an unsaved change does not show here.
    QString name(const QString& id) {
        return shopScalar("select name from pieces where id = ?", {id}).toString();
    }
};

TEST_F(DatasetRules, ReadsRowsAndFieldsByNameWithoutCase) {
    ds->open();
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->text("NAME"), "bolt");
    ds->next();
    EXPECT_DOUBLE_EQ(ds->number("price"), 0.25);
    ds->next();
    EXPECT_TRUE(ds->eof());
    // A misspelt field name raises an error instead of passing for an empty value. The dataset is
    // past its last row here, and locate() brings it back to the first.
    EXPECT_THROW(ds->value("nothing"), ProgramError);
    EXPECT_TRUE(ds->locate("id", "01"));
    EXPECT_EQ(ds->text("name"), "bolt");
}

TEST_F(DatasetRules, NewRowGetsItsDefaultsAndIsWrittenOnPost) {
    // This hook runs during append(), so its values are in place before the test adds the name.
    // All three are written together by post().
    ds->onNewRecord = [](Dataset& d) {
        d.setValue("id", "03");
        d.setValue("price", 9.99);
    };
    ds->open();
    ds->append();
    EXPECT_EQ(ds->state(), Dataset::State::Insert);
    ds->setValue("name", "washer");
    ds->post();
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    EXPECT_EQ(name("03"), "washer");
    EXPECT_DOUBLE_EQ(shopScalar("select price from pieces where id = '03'").toDouble(), 9.99);
}

TEST_F(DatasetRules, ACheckThatAbortsLeavesTheRowUnsavedAndInEdit) {
    ds->beforePost = [](Dataset& d) {
        if (d.text("name").isEmpty()) {
            dialogs::ShowMessage("Faltan datos");
            throw Abort();
        }
    };
    ds->open();
    ds->edit();
    ds->setValue("name", "");
    // The Abort thrown by the check becomes a plain false from tryPost(), while post() further
    // down lets it through to the caller. In both cases nothing is written and the typed values
    // stay for correction.
    EXPECT_FALSE(ds->tryPost());
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    EXPECT_EQ(name("01"), "bolt");
    EXPECT_TRUE(dialogs_->saw("Faltan datos"));
    // Corrected, the same row saves.
    ds->setValue("name", "big bolt");
    EXPECT_TRUE(ds->tryPost());
    EXPECT_EQ(name("01"), "big bolt");

    ds->append();
    ds->setValue("id", "09");
    EXPECT_THROW(ds->post(), Abort);
    EXPECT_EQ(ds->state(), Dataset::State::Insert);
    EXPECT_EQ(shopScalar("select count(*) from pieces").toInt(), 2);
    // The unsaved row goes away with the cancel, leaving the two rows read at the start.
    ds->cancel();
    EXPECT_EQ(ds->recordCount(), 2);
}

TEST_F(DatasetRules, ARefusedSaveKeepsTheRowAndReportsTheServer) {
    ds->open();
    ds->append();
    ds->setValue("id", "01"); // taken
    ds->setValue("name", "dup");
    try {
        ds->post();
        FAIL() << "the server should refuse a duplicate key";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isDuplicateKey());
    }
    // The refused row is still being inserted, so the user can change the number and save again.
    EXPECT_EQ(ds->state(), Dataset::State::Insert);

    // A rule may turn the refusal into its own message and a silent abort.
    ds->onPostError = [](Dataset&, const DbError&) {
        // The Abort thrown here replaces the server's error, so tryPost() returns false as it does
        // when a check stops the save.
        dialogs::ShowMessage("No es posible guardar");
        throw Abort();
    };
    EXPECT_FALSE(ds->tryPost());
    EXPECT_TRUE(dialogs_->saw("No es posible guardar"));
    EXPECT_EQ(name("01"), "bolt");
}

TEST_F(DatasetRules, DeleteConfirmationAnsweredNoLeavesTheRow) {
    ds->beforeDelete = [](Dataset&) {
        if (!dialogs::askYesNo("¿Desea borrar?")) throw Abort();
    };
    ds->open();
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(ds->tryRemove());
    EXPECT_EQ(name("01"), "bolt");
    EXPECT_EQ(ds->recordCount(), 2);
    dialogs_->button(QMessageBox::Yes);
    EXPECT_TRUE(ds->tryRemove());
    EXPECT_EQ(shopScalar("select count(*) from pieces").toInt(), 1);
    // After a delete the following row becomes the current one.
    EXPECT_EQ(ds->text("id"), "02");
}

TEST_F(DatasetRules, FieldChangesAndCalculatedFields) {
    QStringList changed;
    ds->onFieldChange = [&](Dataset&, const QString& f) { changed << f; };
    ds->addCalculatedField("price_with_tax", [](const Dataset& d) { return d.number("price") * 1.21; });
    ds->open();
    EXPECT_DOUBLE_EQ(ds->number("price_with_tax"), 1.5 * 1.21);
    ds->edit();
    ds->setValue("PRICE", 2.0);
    // The hook gets the name as the table spells it, "price", although the value was set as
    // "PRICE", and it runs once for the one change.
    EXPECT_EQ(changed, QStringList{"price"});
    // The calculated field is worked out from the pending price, before any save: 2.0 x 1.21 is
    // 2.42.
    EXPECT_DOUBLE_EQ(ds->number("price_with_tax"), 2.0 * 1.21);
    ds->cancel();
    EXPECT_DOUBLE_EQ(ds->number("price"), 1.5);
}

TEST_F(DatasetRules, AnUpdateChangesOnlyTheRowAndTheFieldsThatChanged) {
    ds->open();
    // The dataset still holds the old price of 1.5. Saving the whole row would write that back
    // over the 5, so the update must name the changed field alone.
    shopExec("update pieces set price = 5 where id = '01'"); // another workstation
    ds->edit();
    ds->setValue("name", "renamed");
    ds->post();
    EXPECT_EQ(name("01"), "renamed");
    EXPECT_EQ(name("02"), "nut");
    EXPECT_DOUBLE_EQ(shopScalar("select price from pieces where id = '01'").toDouble(), 5);
    // A refresh reads the rows again but stays on the same one, here '01'.
    ds->refresh();
    EXPECT_EQ(ds->text("id"), "01");
    EXPECT_DOUBLE_EQ(ds->number("price"), 5);
}

TEST_F(DatasetRules, ADeferredOpenRunsItsStatementWhenFirstRead) {
    ds->openDeferred();
    EXPECT_TRUE(ds->isOpen());
    // Added after openDeferred() and still counted, 2 + 1 = 3: the select runs at recordCount(),
    // although isOpen() is already true.
    shopExec("insert into pieces (id, name) values ('05', 'late')");
    EXPECT_EQ(ds->recordCount(), 3);
}

TEST_F(DatasetRules, AGridModelFollowsTheDataset) {
    ds->open();
    DatasetModel model(ds.get());
    // Fields and headings are paired by position. The model is not told about the new row below;
    // it learns of it from the dataset.
    model.setColumns({"id", "name"}, {"Código", "Nombre"});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Nombre");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "nut");
    ds->append();
    ds->setValue("id", "04");
    ds->setValue("name", "gear");
    ds->post();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "gear");
}

TEST_F(DatasetRules, ASaveOrDeleteOfARowAnotherWorkstationRemovedIsRefusedNotReportedAsDone) {
    ds->open();
    shopExec("delete from pieces where id = '01'");
    ds->edit();
    ds->setValue("name", "lost");
    // The update finds no row with this key. That must be an error, or the user would believe the
    // name was saved; remove() follows the same rule.
    EXPECT_THROW(ds->post(), DbError);
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    ds->cancel();
    EXPECT_THROW(ds->remove(), DbError);
    // Saving a row unchanged by the server's standards (same values) is still a save.
    ds->next();
    ds->edit();
    // MySQL and MariaDB normally count changed rows, so writing the same value can report 0, just
    // like a missing row. The dataset has to tell the two apart.
    ds->setValue("name", "nut");
    EXPECT_NO_THROW(ds->post());
}

TEST_F(DatasetRules, ANewRowShowsTheServersDefaultsBeforeItIsSaved) {
    // Covers the forms a default can take: a text, a number, a text with a doubled quote that must
    // be shown as one, and an expression that has no value until the server runs it.
    shopExec("create table withdefaults (id int primary key, mesa varchar(3) not null default '00', "
             "qty double default 1.5, note varchar(10) default 'it''s', stamp datetime default "
             "current_timestamp())");
    Dataset d("withdefaults", TModHotel::connectionName);
    d.setSql("select * from withdefaults");
    d.open();
    d.append();
    EXPECT_EQ(d.text("mesa"), "00");
    EXPECT_DOUBLE_EQ(d.number("qty"), 1.5);
    EXPECT_EQ(d.text("note"), "it's");
    EXPECT_TRUE(d.isNull("stamp")); // the server's own clock fills it
    d.setValue("id", 1);
    // The stamp must be left out of the insert. The column allows null, so sending the null shown
    // above would store it in place of the server's time.
    d.post();
    EXPECT_EQ(shopScalar("select mesa from withdefaults where id = 1").toString(), "00");
    EXPECT_FALSE(shopScalar("select stamp from withdefaults where id = 1").isNull());
}

TEST_F(DatasetRules, ARefreshSavesAPendingEditInsteadOfLosingIt) {
    ds->open();
    ds->edit();
    ds->setValue("name", "kept");
    // Reading the rows again would throw the typed name away, so the pending edit is posted first
    // and the dataset ends in Browse.
    ds->refresh();
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    EXPECT_EQ(name("01"), "kept");
}

TEST_F(DatasetRules, ATableWithOnlyAUniqueKeyIsWrittenByThatKey) {
    shopExec("create table coupons (code varchar(13) not null, dto double, note text, unique key (code))");
    shopExec("insert into coupons values ('A1', 10, 'x'), ('A2', 0.1 + 0.2, 'y')");
    Dataset d("coupons", TModHotel::connectionName);
    d.setSql("select * from coupons order by code");
    d.open();
    d.next(); // a double that does not compare equal to its own text
    // There is no primary key, so the update has to find its row by the unique column code.
    // Comparing the old values of all columns would include the double dto, and such a comparison
    // can miss the row.
    d.edit();
    d.setValue("note", "changed");
    d.post();
    EXPECT_EQ(shopScalar("select note from coupons where code = 'A2'").toString(), "changed");
    // The delete must find its row by the same key, and the count shows that the other coupon
    // stays.
    EXPECT_TRUE(d.tryRemove());
    EXPECT_EQ(shopScalar("select count(*) from coupons").toInt(), 1);
}
