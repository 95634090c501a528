/*
 * Runs the shop's query helper, message lookup and per-thread connections against the test
 * database. A recorder stands in for the user: a test queues the button or window handler first,
 * runs the query, then reads the captions and texts collected in seen. Statements take their
 * values apart from the text, and the tests check that this holds on a retry and for values full
 * of quotes.
 */
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"
#include "widgets/unitsacaavisos.h"

#include <thread>

class DataAccess : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
    }
};

TEST_F(DataAccess, AFailingQueryShowsTheServersMessageAndCancelLeavesItClosed) {
    Dataset& q = *ModHotel->consulta;
    dialogs_->button(QMessageBox::Cancel);
    EXPECT_FALSE(TFrmFunciones::AbrirQuery(q, "select * from no_such_table"));
    EXPECT_FALSE(q.isOpen());
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].caption, "ERROR");
    EXPECT_TRUE(dialogs_->seen[0].text.startsWith("NO se pudo abrir consulta :\n\n"));
    EXPECT_TRUE(dialogs_->seen[0].text.contains("no_such_table")) << dialogs_->seen[0].text.toStdString();
}

TEST_F(DataAccess, RetryShowsTheStatementReadOnlyAndRunsTheSameStatementAgain) {
    Dataset& q = *ModHotel->consulta2;
    dialogs_->button(QMessageBox::Retry);
    // The table is made while the window is open, so the first run must fail and only the rerun
    // after Accepted can succeed.
    dialogs_->modal([this](QDialog* d) {
        auto* avisos = qobject_cast<TFrmSacaAvisos*>(d);
        EXPECT_NE(avisos, nullptr);
        if (avisos) {
            EXPECT_TRUE(avisos->Memo1->isReadOnly());
        }
        // Meanwhile someone mends the cause.
        shopExec("create table late_table (a int)");
        shopExec("insert into late_table values (7)");
        return int(QDialog::Accepted);
    });
    // The bound 7 has to be passed again on the retry, though the window shows just the ? in its
    // place.
    EXPECT_TRUE(TFrmFunciones::AbrirQuery(q, "select a from late_table where a = ?", {7}));
    EXPECT_EQ(q.integer("a"), 7);
    ASSERT_EQ(dialogs_->seen.size(), 2);
    EXPECT_EQ(dialogs_->seen[1].caption, "Avisos");
    EXPECT_EQ(dialogs_->seen[1].dialogText, "select a from late_table where a = ?");
}

TEST_F(DataAccess, BoundValuesAreNeverPartOfTheStatement) {
    Dataset& q = *ModHotel->consulta;
    // Pasted into the text, the quote would end the literal and "or 1=1" would count every row. As
    // a value it matches no name, so n is 0.
    const QString hostile = "x' or 1=1 -- \\";
    ASSERT_TRUE(
        TFrmFunciones::AbrirQuery(q, "select count(*) as n from mensajes where nombre = ?", {hostile}));
    EXPECT_EQ(q.integer("n"), 0);
    EXPECT_THROW(TFrmFunciones::EjecutaSQL(q, "insert into no_such_table values (1)"), DbError);
}

TEST_F(DataAccess, MessageTextsComeInTheWorkstationsLanguage) {
    shopExec("delete from mensajes where nombre = 'solo_es'");
    shopExec("insert into mensajes (id_idioma, nombre, texto) values ('es', 'solo_es', 'Hola')");
    settings().WriteString("CONFIGURACION", "idioma", "es");
    EXPECT_EQ(TextoMensaje("solo_es"), "Hola");
    settings().WriteString("CONFIGURACION", "idioma", "en");
    // The one stored row is under es, so en gives an empty text instead of falling back to another
    // language.
    EXPECT_EQ(TextoMensaje("solo_es"), "");
    EXPECT_EQ(TextoMensaje("x' or '1'='1"), "");
}

TEST_F(DataAccess, AWorkerThreadGetsAConnectionOfItsOwnWithTheMainSettings) {
    QString database, error;
    std::thread worker([&] {
        try {
            // Qt allows a connection to be used only in the thread that created it, hence one
            // opened in here.
            QSqlDatabase d = db::threadConnection(TModHotel::connectionName);
            database = db::scalar(d, "select database()").toString();
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would end the whole program, so its text is
            // carried out instead.
            error = e.what();
        }
    });
    // database and error are written without a lock, so they may be read only after the join.
    worker.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(database, shopName_);
}
