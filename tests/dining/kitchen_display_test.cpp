/*
 * Checks which sale lines the kitchen display shows, how they are marked as served, and how
 * kitchen notes and table labels are stored. On a sale line cocina is the quantity sent and
 * servido_cocina the quantity served; the difference is what the display shows as pending. The
 * tests write sales and lines as rows, build a Tpanelcocina, which loads its cards at once, and
 * read the cards back through the object names of their labels. Rows changed later appear after a
 * refresh, a change of filter or a timer tick. The last two tests type into the editing windows
 * with simulated keys.
 */
#include "core/unitmodhotel.h"
#include "dining/unitmesa.h"
#include "dining/unitnotascocina.h"
#include "dining/unitpanelcocina.h"
#include "tests/support/dbfixture.h"
#include "widgets/touchbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QThread>

// The kitchen display over the orders of today, and the list of kitchen notes.
class KitchenDisplay : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        shopExec("insert into camareros (id_camarero, nombre) values (3, 'Ana')");
        // sale() puts its sales at this table with the waiter above, so both names turn up in the
        // card titles.
        shopExec("insert into mesa (num_mesa, descripcion) values ('05', 'Mesa 5')");
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, color) values ('0001', 'Comidas', 'clYellow'), "
            "('0002', 'Bebidas', '')");
        // Two kitchen articles for two displays, and a drink that is none.
        article("00010", "Hamburguesa", "0001", "Y", 0);
        // The last argument is the display the article belongs to: 0 for the burger, 2 for the
        // pizza.
        article("00011", "Pizza", "0001", "Y", 2);
        article("00012", "Refresco", "0002", "N", 0);
    }
    // kitchen is a Y or N flag on the article. Its column has the same name as cocina in
    // ventadir_comg, which holds a quantity.
    void article(const QString& id, const QString& name, const QString& family, const QString& kitchen,
                 int panel) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "cocina, panelcocina) values ('001', '01', ?, ?, ?, ?, ?)",
            {family, id, name, kitchen, panel});
    }
    // date is put into the SQL text because it is an expression, such as curdate() - interval 1
    // day; as a bound value it would arrive as plain text and not be evaluated. Callers therefore
    // pass SQL here.
    void sale(int id, int turno, const QString& state = "N", const QString& date = "curdate()",
              const QString& obs = {}) {
        shopExec(
            "insert into ventadirecta (id_venta, cerrada, fecha_venta, hora, turno, num_mesa, id_camarero, "
            "observaciones) values (?, ?, " +
                date + ", '13:45:00', ?, '05', 3, ?)",
            {id, state, turno, obs});
    }
    // The subquery copies the family from the article, which is why art is bound twice; the
    // article has to exist, or the line has no family. qty, sent and served are set apart, so a
    // line can be ordered and not yet sent.
    void line(int venta, int linea, const QString& art, const QString& name, double qty, double sent,
              double served, int course = 1, const QString& nota = {}) {
        shopExec(
            "insert into ventadir_comg (id_venta, id_linea, id_complementog, id_tipo_comg, complementog, "
            "cantidad, cocina, servido_cocina, bloque_cocina, nota) values (?, ?, ?, "
            "(select id_tipo_comg from complementog where id_complementog = ?), ?, ?, ?, ?, ?, ?)",
            {venta, linea, art, art, name, qty, sent, served, course, nota});
    }
    double served(int venta, int linea) {
        return shopScalar("select servido_cocina from ventadir_comg where id_venta = ? and id_linea = ?",
                          {venta, linea})
            .toDouble();
    }
    // Looks for the labels at any depth of the card. An empty list means the card has no such
    // label, as for a sale without observations.
    static QStringList texts(QFrame* card, const QString& name) {
        QStringList out;
        for (QLabel* l : card->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }
    // Keeps the display's own order, so a comparison checks the sorting as well as the choice of
    // sales.
    static QList<qlonglong> shown(const Tpanelcocina& p) {
        QList<qlonglong> out;
        for (const Tpanelcocina::Order& o : p.pedidos())
            out << o.idVenta;
        return out;
    }
};

TEST_F(KitchenDisplay, OneCardPerOpenSaleOfTodayWithLinesStillToServe) {
    sale(1, 7);
    line(1, 1, "00010", "Hamburguesa", 3, 3, 1, 1, " * Poco hecha");
    line(1, 2, "00011", "Pizza", 1, 1, 0, 2);
    line(1, 3, "00012", "Refresco", 2, 2, 0, 1);    // not a kitchen article
    line(1, 4, "00010", "Hamburguesa", 1, 0, 0, 1); // not sent yet
    sale(2, 8, "M", "curdate()", "Sin gluten");
    line(2, 1, "00011", "Pizza", 2, 2, 0, 1);
    sale(3, 9);
    line(3, 1, "00010", "Hamburguesa", 1, 1, 1); // all served
    sale(4, 10, "S");
    line(4, 1, "00010", "Hamburguesa", 1, 1, 0); // closed
    sale(5, 11, "N", "curdate() - interval 1 day");
    line(5, 1, "00010", "Hamburguesa", 1, 1, 0); // yesterday's

    Tpanelcocina p;
    p.resize(1024, 768);
    p.show();
    // Heights and positions are read below, so the events of showing the window are handled first.
    QCoreApplication::processEvents();
    // Two of five sales are left: 3 has nothing pending, 4 is closed and 5 is from yesterday. Sale
    // 2 is in state M, which counts as open just like N.
    EXPECT_EQ(shown(p), QList<qlonglong>({1, 2}));
    EXPECT_EQ(p.lblcuenta->text(), "2");
    ASSERT_EQ(p.tarjetas().size(), 2);
    QFrame* card = p.tarjetas()[0];
    EXPECT_EQ(texts(card, "articulo"), QStringList({"Hamburguesa", "Pizza"}));
    EXPECT_EQ(texts(card, "pendiente"), QStringList({"2", "1"})); // 3 sent, 1 served
    EXPECT_EQ(texts(card, "curso"), QStringList({"1", "2"}));
    ASSERT_EQ(texts(card, "titulo").size(), 1);
    // The title starts with the turn and ends with time, table and waiter, the time cut to hours
    // and minutes. What stands between turn and time isn't compared.
    EXPECT_TRUE(texts(card, "titulo")[0].startsWith("7 - ")) << texts(card, "titulo")[0].toStdString();
    EXPECT_TRUE(texts(card, "titulo")[0].endsWith(" - 13:45 - Mesa 5 - Ana"));
    // The note adds its height under the line; the family colour is the line's.
    QFrame* burger = card->findChild<QFrame*>("linea1");
    ASSERT_NE(burger, nullptr);
    // 40 for a line and 20 more for its note; the pizza has no note and counts 40 in the sum
    // below.
    EXPECT_EQ(burger->height(), 60);
    EXPECT_EQ(burger->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_TRUE(texts(card, "observaciones").isEmpty());
    EXPECT_EQ(texts(p.tarjetas()[1], "observaciones"), QStringList({"Obs: Sin gluten"}));
    // Top to bottom: title, course 1 and its line, course 2 and its line, the whole-order button.
    const int title = card->findChild<QFrame*>("cabecera")->height();
    EXPECT_GE(title, 35);
    // 30 for each course heading, 60 for the burger, 40 for the pizza and 41 for the button: the
    // title's height + 201.
    EXPECT_EQ(card->height(), title + 30 + 60 + 30 + 40 + 41);
    // The second card sits beside the first.
    EXPECT_EQ(p.tarjetas()[1]->y(), p.tarjetas()[0]->y());
    EXPECT_GT(p.tarjetas()[1]->x(), p.tarjetas()[0]->x());
}

TEST_F(KitchenDisplay, OkServesWhatWasSentAndTwoDisplaysNeverServeTwice) {
    sale(1, 7);
    line(1, 1, "00010", "Hamburguesa", 3, 3, 1);
    line(1, 2, "00011", "Pizza", 1, 1, 0, 2);
    Tpanelcocina first;
    // Both displays are loaded before anything is served, so this one goes on showing 2 burgers
    // pending after the first has served them.
    Tpanelcocina second;
    first.servirLinea(1, 1);
    // Serving sets the served quantity to the sent one. If it added the pending 2 instead, the
    // touch on the second display would bring 3 to 5.
    EXPECT_DOUBLE_EQ(served(1, 1), 3);
    EXPECT_EQ(texts(first.tarjetas()[0], "articulo"), QStringList({"Pizza"}));
    // The other display still shows it, and its cook touches it too; and again.
    second.servirLinea(1, 1);
    second.servirLinea(1, 1);
    EXPECT_DOUBLE_EQ(served(1, 1), 3);
    // One more unit sent later is pending again and shows.
    shopExec("update ventadir_comg set cantidad = 4, cocina = 4 where id_venta = 1 and id_linea = 1");
    second.refrescar();
    // 4 - 3 = 1 burger and 1 - 0 = 1 pizza.
    EXPECT_EQ(texts(second.tarjetas()[0], "pendiente"), QStringList({"1", "1"}));

    // The whole order: every pending line of the sale, also those of another display's article.
    QRadioButton* thisPanel = first.radioproductos->findChildren<QRadioButton*>()[1];
    // The change of filter loads the rows again without a call to refrescar: this display last
    // showed the pizza alone, and now it shows the burger sent since then.
    thisPanel->setChecked(true);
    ASSERT_EQ(first.tarjetas().size(), 1);
    EXPECT_EQ(texts(first.tarjetas()[0], "articulo"),
              QStringList({"Hamburguesa"})); // the pizza is display 2's
    // The button serves the sale and not just the lines on the card, so the pizza hidden by the
    // filter is served too.
    first.tarjetas()[0]->findChild<TouchButton*>("marcartodo")->click();
    EXPECT_DOUBLE_EQ(served(1, 1), 4);
    EXPECT_DOUBLE_EQ(served(1, 2), 1);
    EXPECT_TRUE(first.tarjetas().isEmpty());
    EXPECT_EQ(first.lblcuenta->text(), "0");
    // This display still shows the order, and serving it once more must leave 4.
    second.servirPedido(1);
    EXPECT_DOUBLE_EQ(served(1, 1), 4);
    second.refrescar();
    EXPECT_TRUE(second.tarjetas().isEmpty());
}

TEST_F(KitchenDisplay, TurnsRestartAfterTheResetNumber) {
    // The results agree with (turno - 1) % reset + 1: 120 gives 119 % 50 + 1 = 20, and 100 gives
    // 99 % 50 + 1 = 50, not 0. A reset of 0 means no restart and needs a case of its own, as a
    // modulo by 0 is undefined.
    const struct {
        int turno, reset, shown;
    } cases[] = {{120, 50, 20}, {50, 50, 50}, {100, 50, 50}, {120, 0, 120}, {7, 50, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(Tpanelcocina::turnoMostrado(c.turno, c.reset), c.shown) << c.turno << " / " << c.reset;
    sale(1, 120);
    line(1, 1, "00010", "Hamburguesa", 1, 1, 0);
    // Stored before the display is built, so that its first titles already use it.
    settings().WriteString("CONFIGURACION", "resetnumero", "50");
    Tpanelcocina p;
    EXPECT_TRUE(texts(p.tarjetas()[0], "titulo")[0].startsWith("20 - "));
    // Changing the number is enough to redraw the titles and to store the new value.
    p.resetnumero->setValue(0);
    EXPECT_TRUE(texts(p.tarjetas()[0], "titulo")[0].startsWith("120 - "));
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "resetnumero", ""), "0");
}

TEST_F(KitchenDisplay, OrdersByNumberOrByTime) {
    sale(1, 1);
    sale(2, 2);
    // sale() gives its sales the same hour, 13:45, so sale 2 is moved to 12:00 to make the order
    // by time differ from the order by number.
    shopExec("update ventadirecta set hora = '12:00:00' where id_venta = 2");
    line(1, 1, "00010", "Hamburguesa", 1, 1, 0);
    line(2, 1, "00010", "Hamburguesa", 1, 1, 0);
    Tpanelcocina p;
    EXPECT_EQ(shown(p), QList<qlonglong>({1, 2}));
    p.radioorden->findChildren<QRadioButton*>()[1]->setChecked(true);
    EXPECT_EQ(shown(p), QList<qlonglong>({2, 1}));
}

TEST_F(KitchenDisplay, TheWorkerRefreshesWithoutRebuildingUnchangedCards) {
    sale(1, 7);
    line(1, 1, "00010", "Hamburguesa", 1, 1, 0);
    Tpanelcocina p;
    // Kept to tell a card left alone from one rebuilt with the same texts, which would be another
    // object.
    QFrame* before = p.tarjetas()[0];
    p.Timer1Timer();
    // The tick takes the interval from 2000 to 10000. The loop has an end, so if that never
    // happens the check below fails and the test doesn't hang.
    for (int i = 0; i < 200 && p.Timer1->interval() == 2000; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(p.Timer1->interval(), 10000);
    QTest::qWait(0);
    // Nothing announces that nothing has changed, so the event loop is run for a fixed time, at
    // least 500 * 2 ms = 1 second, in which a late result could still redraw the cards.
    for (int i = 0; i < 500; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_EQ(p.tarjetas().size(), 1);
    EXPECT_EQ(p.tarjetas()[0], before); // the same card: nothing changed, nothing redrawn
    sale(2, 8);
    line(2, 1, "00011", "Pizza", 1, 1, 0);
    p.Timer1Timer();
    // Here there is something to wait for: the loop ends with the second card and gives up after
    // 2000 rounds, at least 4 seconds.
    for (int i = 0; i < 2000 && p.tarjetas().size() < 2; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(p.tarjetas().size(), 2);
    EXPECT_EQ(p.lblcuenta->text(), "2");
}

TEST_F(KitchenDisplay, TheKitchenDisplayAt1024x768) {
    const char* dishes[][2] = {{"00010", "Hamburguesa"}, {"00011", "Pizza"}};
    for (int s = 1; s <= 5; ++s) {
        sale(s, 40 + s, "N", "curdate()", s == 2 ? "Alergia a los frutos secos" : "");
        // 1 + s % 3 gives the five sales 2, 3, 1, 2 and 3 lines, so cards of different heights
        // have to be placed. Line l has quantity l and course l, and l % 2 alternates the dishes,
        // pizza first.
        for (int l = 1; l <= 1 + s % 3; ++l)
            line(s, l, dishes[l % 2][0], dishes[l % 2][1], l, l, 0, l, l == 2 ? " * Sin cebolla" : "");
    }
    Tpanelcocina p;
    p.resize(1024, 768);
    p.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(p.tarjetas().size(), 5);
    // A card reaching past the visible width would force the cook to scroll sideways.
    for (QFrame* card : p.tarjetas())
        EXPECT_LE(card->x() + card->width(), p.ScrollBox1->viewport()->width());
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    // Saving a picture doesn't create its folder, so the folder is made first; mkpath also
    // succeeds when it is already there.
    QDir().mkpath(folder);
    EXPECT_TRUE(p.grab().save(QDir(folder).filePath("kitchen-display.png")));
}

TEST_F(KitchenDisplay, KitchenNotesAreKeptWithTheirOwnKeys) {
    shopExec("insert into notacocina (id_nota, nota) values ('0007', 'Sin sal')");
    TFrmNotasCocina w;
    Dataset* notes = ModHotel->notacocina;
    ASSERT_EQ(notes->recordCount(), 1);
    notes->append();
    QTest::keyClicks(w.DBEdit2, "Muy hecho");
    // Closing with the note unsaved asks; No keeps the window and the note.
    dialogs_->button(QMessageBox::No);
    EXPECT_FALSE(w.FormCloseQuery());
    // Once posted, the note is no longer unsaved, and the close query below lets the window go.
    notes->post();
    // The new key follows the one in the table and keeps its four digits: 0007 gives 0008.
    EXPECT_EQ(shopScalar("select id_nota from notacocina where nota = 'Muy hecho'").toString(), "0008");
    EXPECT_TRUE(w.FormCloseQuery());
}

// A kitchen note or a table's label typed past its column's width stops there and is saved,
// never the server's "Data too long".
TEST_F(KitchenDisplay, ANoteAndATableLabelTypedTooLongStopAtTheirWidth) {
    {
        TFrmNotasCocina w;
        ModHotel->notacocina->append();
        // "Sin sal " has 8 characters, and 8 + 192 = 200, so the text typed after it has no room
        // left.
        const QString note = "Sin sal " + QString(192, 'x'); // the note holds 200 characters
        QTest::keyClicks(w.DBEdit2, note + "y muy hecho");
        EXPECT_EQ(w.DBEdit2->text(), note);
        ModHotel->notacocina->post();
        EXPECT_EQ(shopScalar("select nota from notacocina").toString(), note);
    }
    {
        TFrmMesa w;
        ModHotel->Mesa->append();
        // The width is asked of the column, so the test follows a change of the table.
        const int width = ModHotel->Mesa->fieldWidth("descripcion");
        // A width of 0 would make the label empty and leave nothing to test.
        ASSERT_GT(width, 0);
        const QString label = QString(width, 'v');
        QTest::keyClicks(w.DBEdit2, label + "entana");
        EXPECT_EQ(w.DBEdit2->text(), label);
        ModHotel->Mesa->post();
        EXPECT_EQ(shopScalar("select count(*) from mesa where descripcion = ?", {label}).toInt(), 1);
    }
    EXPECT_FALSE(dialogs_->saw("Data too long")) << dialogs_->texts().join("\n").toStdString();
}
