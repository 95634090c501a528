/*
 * Seeds one shop database with documents in known states, then tries documentguard in two ways:
 * check() hands back a sentence, empty when the document is as expected, and require() throws
 * DocumentChanged. Both are called inside a SqlTransaction opened within db::writeTransaction, and
 * each body commits for itself. The table test covers the sentences; the lock test adds a second
 * connection to show that the header row is held until the commit and that a later change finds
 * the sale closed.
 */
#include "core/documentguard.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "tests/support/dbfixture.h"
#include "tests/support/secondworkstation.h"

using documentguard::Document;
using documentguard::Expect;

// A change to a document locks its header row and reads it again: another
// workstation's change since the window read it is found, and said in a sentence.
class DocumentGuard : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        // Sale 1 is open and sale 2 closed. Sale 7 is left out, so the tests can tell "ya no está
        // abierta" from "ya no existe".
        shopExec("insert into ventadirecta (id_venta, cerrada) values (1, 'N'), (2, 'S')");
        // F1 is neither annulled nor awaiting a refund, F2 is annulled by F3, and F3 has its
        // refund pending. F1 therefore passes NotAnnulled but is refused as RefundPending.
        shopExec(
            "insert into tiquet (serie, id_tiquet, anulado_serie, anulado_por, reembolso_pendiente) values "
            "('F', 1, null, null, null), ('F', 2, 'F', 3, null), ('F', 3, null, null, 'S')");
        // One pack takes two rows under the same id_complementog, so Expect::Exists has to accept
        // a key that matches several rows.
        shopExec(
            "insert into pack (id_complementog, id_complementog1, cantidad) values ('00009', '00001', 1), "
            "('00009', '00002', 1)");
        shopExec("insert into mesa (num_mesa) values ('5')");
    }
    // Commits even when the document is refused: nothing was written, and ending the transaction
    // releases the row locks before the next case.
    QString check(Document d, const QVariantList& key, Expect e) {
        QSqlDatabase db = ModHotel->zeltahotel();
        return db::writeTransaction(db, [&] {
            SqlTransaction transaction(db);
            const QString said = documentguard::check(db, d, key, e);
            transaction.commit();
            return said;
        });
    }
};

TEST_F(DocumentGuard, EachDocumentIsFoundInItsStateOrRefusedWithASentence) {
    struct Case {
        Document document;
        QVariantList key;
        Expect expect;
        QString sentence; // empty: as the window showed it
    } cases[] = {
        {Document::Sale, {1}, Expect::Open, ""},
        {Document::Sale, {2}, Expect::Open, "La venta 2 ya no está abierta; no se ha guardado nada."},
        {Document::Sale, {7}, Expect::Open, "La venta 7 ya no existe; no se ha guardado nada."},
        {Document::Ticket, {"F", 1}, Expect::NotAnnulled, ""},
        {Document::Ticket,
         {"F", 2},
         Expect::NotAnnulled,
         "El ticket F2 ya está anulado; no se ha guardado nada."},
        {Document::Refund, {"F", 3}, Expect::RefundPending, ""},
        {Document::Refund,
         {"F", 1},
         Expect::RefundPending,
         "El reembolso del ticket F1 ya no está pendiente; no se ha guardado nada."},
        {Document::Pack, {"00009"}, Expect::Exists, ""},
        {Document::Table, {"5"}, Expect::Exists, ""},
        {Document::Table, {"6"}, Expect::Exists, "La mesa 6 ya no existe; no se ha guardado nada."},
        {Document::Transfer,
         {"00001"},
         Expect::Exists,
         "El traspaso 00001 ya no existe; no se ha guardado nada."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        EXPECT_EQ(check(c.document, c.key, c.expect), c.sentence);
    }
}

TEST_F(DocumentGuard, TheHeaderStaysLockedUntilTheChangeEndsAndTheNextChangeFindsItClosed) {
    SecondWorkstation other(shopName_, commonName_);
    // A blocked update gives up after one second instead of holding the test for the server's much
    // longer default.
    other.exec("set session innodb_lock_wait_timeout = 1");
    QSqlDatabase db = ModHotel->zeltahotel();
    db::writeTransaction(db, [&] {
        SqlTransaction transaction(db);
        documentguard::require(db, Document::Sale, {1}, Expect::Open);
        // Another till cannot close the sale while this change holds it.
        try {
            other.exec("update ventadirecta set cerrada = 'S' where id_venta = 1");
            ADD_FAILURE() << "the sale was not held";
        } catch (const DbError& e) {
            // 1205 is the server's lock wait timeout, so the update failed because the row was
            // held and not for some other reason.
            EXPECT_EQ(e.code(), 1205);
        }
        db::run(db, "update ventadirecta set observaciones = 'mesa 5' where id_venta = 1");
        transaction.commit();
    });
    // The same update goes through once the commit has released the row, which leaves the sale
    // closed for the next attempt.
    other.exec("update ventadirecta set cerrada = 'S' where id_venta = 1");
    // require() throws before the update to 'x' and the commit are reached, and the exception has
    // to come out through writeTransaction unchanged.
    EXPECT_THROW(db::writeTransaction(db,
                                      [&] {
                                          SqlTransaction transaction(db);
                                          documentguard::require(db, Document::Sale, {1}, Expect::Open);
                                          db::run(db, "update ventadirecta set observaciones = 'x' where "
                                                      "id_venta = 1");
                                          transaction.commit();
                                      }),
                 documentguard::DocumentChanged);
    // 'mesa 5' shows both halves: the first change was kept and the refused one wrote nothing.
    EXPECT_EQ(shopScalar("select observaciones from ventadirecta where id_venta = 1").toString(), "mesa 5");
    // The connection is used again after the exception, so no transaction may be left open on it.
    EXPECT_EQ(db::scalar(db, "select @@in_transaction").toInt(), 0);
}
