/*
 * Drives the two till history forms against a test shop database and checks both what they show
 * and what they leave stored. Each test seeds sessions and ledger movements through the fixture
 * helpers, builds a form, changes its filters or calls its click handler, then reads the grids,
 * the recorded dialogs and the tables. Answers to questions are queued before the click that
 * raises them, because the handler asks and carries on within that one call. The sessions form
 * works on its current row, so tests check or move that row before recalculating or closing.
 */
#include "tests/support/gridhelpers.h"
#include "tests/support/secondworkstation.h"
#include "tests/tills/tillfixture.h"
#include "tills/unithistocierres.h"
#include "tills/unitpagoscobros.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

namespace {

using testgrid::column;

} // namespace

class TillHistory : public TillTest {
  protected:
    void TearDown() override {
        // The tests create forms with new and never delete them, so they are released here through
        // the form globals, before the base fixture is torn down. Deleting a null pointer does
        // nothing, so a global that is null needs no check.
        delete FrmHistoCierres;
        delete FrmPagosCobros;
        TillTest::TearDown();
    }
    QList<double> balances(int session) {
        QList<double> out;
        // Ordering by id makes list positions follow the order of the movements, which lets a test
        // compare the whole running balance at once.
        QSqlQuery q = db::run(
            shop(), "select saldo from pagoscobros where id_apcajas = ? order by id_pagoscobros", {session});
        while (q.next())
            out << q.value(0).toDouble();
        return out;
    }
};

TEST_F(TillHistory, ADayWithoutSessionsOpensOnEverySessionAndALaterEmptyDayStaysEmpty) {
    addSession(1, 1, "N", QDate(2024, 11, 1));
    addSession(2, 2, "S", QDate(2024, 11, 2));
    auto* w = new TFrmHistoCierres();
    ASSERT_EQ(w->gridaperturas->model()->rowCount(), 2);
    // The rows are listed as sessions 1 and 2, yet the current one is 2, so the form does not
    // simply start on the first row.
    EXPECT_EQ(w->sessionId(), 2);
    EXPECT_EQ(column(w->gridaperturas, 1), QStringList({"Barra", "Terraza"}));
    // Each filter change takes effect at once, with no search button. The 2020 range holds no
    // session and must give zero rows instead of falling back to the full list seen on opening.
    // Moving only the end date to 2024-12-31 brings both sessions into range, so the till choice
    // alone then narrows them to session 1.
    w->DateDesde->setDate(QDate(2020, 1, 1));
    w->DateHasta->setDate(QDate(2020, 1, 2));
    EXPECT_EQ(w->gridaperturas->model()->rowCount(), 0);
    w->DateHasta->setDate(QDate(2024, 12, 31));
    w->ComboCaja->setCurrentIndex(1); // Barra
    EXPECT_EQ(column(w->gridaperturas, 0), QStringList({"1"}));
}

TEST_F(TillHistory, RecalculatingASessionTakesWithdrawalsOutAndMatchesTheLedger) {
    addSession(5, 1, "S");
    // The 'V' row opens the session at 0. 'E' amounts are added with their sign, while an 'S'
    // amount is stored positive and subtracted: 0, +12.5 = 12.5, -2.5 = 10, -4 = 6, +3.25 = 9.25.
    move(1, 'V', 0, 5);
    move(1, 'E', 12.5, 5);
    move(1, 'E', -2.5, 5);
    move(1, 'S', 4, 5); // cash taken out of the till
    move(1, 'E', 3.25, 5);
    // Someone's hand-edited balances, wrong.
    shopExec("update pagoscobros set saldo = 99 where id_apcajas = 5 and tipo <> 'V'");
    auto* w = new TFrmHistoCierres();
    ASSERT_EQ(w->sessionId(), 5);
    // The movements show with their sums per method.
    EXPECT_EQ(w->GridMovimientos->model()->rowCount(), 5);
    dialogs_->button(QMessageBox::Yes);
    ASSERT_TRUE(w->BtnRecalcularClick());
    EXPECT_TRUE(dialogs_->saw("Saldo calculado = 9.25 ¿aplicar el calculo?"));
    EXPECT_EQ(balances(5), QList<double>({0, 12.5, 10, 6, 9.25}));
    EXPECT_DOUBLE_EQ(shopScalar("select cambio_final from apcajas where id_apcajas = 5").toDouble(), 9.25);
    // The balance the till's next movement is priced from is the same.
    EXPECT_DOUBLE_EQ(TFrmFunciones::DameSaldo("1", 'E', 0), 9.25);

    // A session opened with the float the last closing kept goes on from it.
    addSession(6, 1, "S");
    // The opening row has amount 0 but balance 9.25, so recalculation must start from that stored
    // balance and not from zero: 9.25 + 1 = 10.25. Row 101 starts with a wrong 0, which shows
    // whether anything was written.
    shopExec(
        "insert into pagoscobros (id_pagoscobros, tipo, importe, saldo, id_caja, id_apcajas, fecha) values "
        "(100, 'V', 0, 9.25, 1, 6, curdate()), (101, 'E', 1, 0, 1, 6, curdate())");
    w->DateDesde->setDate(QDate(2000, 1, 1));
    ASSERT_TRUE(w->Qapcajas->locate("id_apcajas", 6));
    // Answering No must leave the stored 0 untouched; the same click answered Yes then corrects
    // it.
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(w->BtnRecalcularClick());
    EXPECT_EQ(balances(6), QList<double>({9.25, 0}));
    dialogs_->button(QMessageBox::Yes);
    ASSERT_TRUE(w->BtnRecalcularClick());
    EXPECT_EQ(balances(6), QList<double>({9.25, 10.25}));
}

// A session another workstation deleted while the question waited is not reported as recalculated.
TEST_F(TillHistory, RecalculatingASessionDeletedElsewhereMeanwhileSavesNothingAndSaysSo) {
    addSession(5, 1, "S");
    move(1, 'E', 12.5, 5);
    auto* w = new TFrmHistoCierres();
    ASSERT_EQ(w->sessionId(), 5);
    SecondWorkstation other(shopName_, commonName_);
    // The callback runs while the question is on screen, so the rows vanish after the balance was
    // calculated but before it is saved. The handler then receives Yes and has to notice by itself
    // that the session is gone.
    dialogs_->when(
        "Saldo calculado",
        [&] {
            other.exec("delete from pagoscobros where id_apcajas = 5");
            other.exec("delete from apcajas where id_apcajas = 5");
        },
        int(QMessageBox::Yes));
    EXPECT_FALSE(w->BtnRecalcularClick());
    EXPECT_TRUE(dialogs_->saw("La sesión de caja ya no existe; no se ha guardado nada."));
    EXPECT_EQ(shopScalar("select count(*) from pagoscobros where id_apcajas = 5").toInt(), 0);
}

TEST_F(TillHistory, TheMovementSearchFiltersByEveryFieldAndTotals) {
    shopExec("insert into modo_pago (id_modo_pago, modo_pago, activo) values ('2', 'Tarjeta', 'Y')");
    addSession(5, 1, "S");
    move(1, 'E', 12.5, 5);
    move(1, 'E', -2.5, 5, day, QTime(13, 0), "2");
    move(2, 'E', 7, 5);
    // Only this description contains a percent sign. Searching for "%" must find this one row;
    // treated as an SQL wildcard it would not be limited to it.
    shopExec("update pagoscobros set descripcion = '50% off' where importe = 7");
    auto* w = new TFrmPagosCobros();
    w->DateDesde->setDate(day);
    w->DateHasta->setDate(day);
    EXPECT_DOUBLE_EQ(w->total(), 17);
    // The unfiltered total is 12.5 - 2.5 + 7 = 17. Each case applies one filter: payments keep the
    // negative amount, -2.5, and receipts keep 12.5 + 7 = 19.5. Point and comma both work as
    // decimal separator, and text that is not a number matches nothing instead of being ignored.
    const struct {
        std::function<void()> set;
        int rows;
        double total;
    } cases[] = {
        {[w] { w->EditImporte->setText("12.5"); }, 1, 12.5},
        {[w] { w->EditImporte->setText("12,5"); }, 1, 12.5},
        {[w] { w->EditImporte->setText("abc"); }, 0, 0},
        {[w] { w->EditDescripcion->setText("%"); }, 1, 7},
        {[w] { w->RadioPagos->setChecked(true); }, 1, -2.5},
        {[w] { w->RadioCobros->setChecked(true); }, 2, 19.5},
        {[w] { w->ComboCaja->setCurrentIndex(2); }, 1, 7},
        {[w] { w->ComboModoPago->setCurrentIndex(w->ComboModoPago->findData("2")); }, 1, -2.5},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(w->DBGrid1->model()->rowCount(), c.rows);
        EXPECT_DOUBLE_EQ(w->total(), c.total);
        // Every filter is reset after each case, since the form is reused and a leftover value
        // would narrow the next result.
        w->EditImporte->clear();
        w->EditDescripcion->clear();
        w->RadioTodos->setChecked(true);
        w->ComboCaja->setCurrentIndex(0);
        w->ComboModoPago->setCurrentIndex(0);
    }
}

TEST_F(TillHistory, TheMailedClosingReportIsAPdfMadeForThisClosingOnly) {
    addSession(5, 1, "S");
    move(1, 'E', 12.5, 5);
    auto* w = new TFrmHistoCierres();
    const QString pdf = QDir(TFrmHistoCierres::closingFolder()).filePath("cierre.pdf");
    // Removing any earlier file first means the PDF read below can only come from this closing.
    QFile::remove(pdf);
    QString mailed;
    // Stands in for the mail step and extracts the PDF's text while the handler is still running.
    // The empty string it returns counts as success, which leads to the sent message checked
    // below.
    TFrmHistoCierres::windows.mailClosing = [&mailed](const QString& file) {
        QProcess text;
        text.start("pdftotext", {file, "-"});
        text.waitForFinished();
        mailed = QString::fromUtf8(text.readAllStandardOutput());
        return QString();
    };
    w->enviarmail = true;
    ASSERT_TRUE(w->BitBtnAbrirCajaClick()) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_TRUE(mailed.contains("Barra")) << mailed.toStdString();
    EXPECT_TRUE(dialogs_->saw("Mensaje Enviado / Message Sent"));
    // The session was open: its final change is the ledger's last balance.
    EXPECT_DOUBLE_EQ(shopScalar("select cambio_final from apcajas where id_apcajas = 5").toDouble(), 12.5);
    // The folder is this user's alone.
    EXPECT_EQ(QFile::permissions(TFrmHistoCierres::closingFolder()) & (QFile::ReadOther | QFile::ReadGroup),
              0);

    // When this closing's PDF cannot be made, yesterday's file is not mailed as today's.
    shopExec("update reports set mascara = 'Listados\\\\NoExiste.fr3' where clave = 'InformeCaja'");
    // The captured text and recorded dialogs are cleared so that results of the first, successful
    // closing cannot satisfy or spoil the checks on the failed one.
    mailed.clear();
    dialogs_->seen.clear();
    EXPECT_FALSE(w->BitBtnAbrirCajaClick());
    EXPECT_TRUE(mailed.isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(dialogs_->saw("Error enviando mensaje"));
    TFrmHistoCierres::windows.mailClosing = {};
}
