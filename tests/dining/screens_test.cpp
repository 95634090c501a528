/*
 * Opens the dining map, the table designer and the hourly planner on a filled shop, checks that
 * they fit a 1024 x 768 screen and saves pictures of them. SetUp lays out the tables and parks
 * sales on some of them, while the planner test adds its own bookings. Pending events are
 * processed before measuring and grabbing, so that the layout has settled. The pictures themselves
 * are not compared with anything.
 */
#include "core/application.h"
#include "dining/dayplanner.h"
#include "dining/unitconfigcomedor.h"
#include "dining/unitplanninghora.h"
#include "tests/dining/diningfixture.h"

#include <QDir>
#include <QTest>

// The dining windows at 1024 x 768 with the shop's style, kept as pictures in
// the build folder ("screenshots") for a person to look at.
class DiningScreens : public DiningTest {
  protected:
    void SetUp() override {
        DiningTest::SetUp();
        // The style sheet belongs to the whole application, so TearDown has to clear it for tests
        // that run later in the same process.
        VekApplication::applyStyle();
        // Two rows of tables along the windows and a long table in the corner.
        const char* places[][2] = {{"60", "60"},   {"200", "60"},  {"340", "60"},  {"480", "60"},
                                   {"60", "220"},  {"200", "220"}, {"340", "220"}, {"480", "220"},
                                   {"620", "140"}, {"780", "60"},  {"780", "220"}};
        // The index is one behind the table number: n == 8 is table 09, the 110 x 160 one at (620,
        // 140). The rightmost edge is 780 + 90 = 870.
        for (int n = 0; n < 11; ++n)
            table(QString("%1").arg(n + 1, 2, 10, QChar('0')), "01", places[n][0], places[n][1],
                  n == 8 ? 110 : 90, n == 8 ? 160 : 90);
        parkedSale(601, "02", {{"00001", 2, 10, 0, "", 0}});
        // Table 06 carries two sales at once, this one with a name and the next one marked in
        // imppretiquet.
        parkedSale(602, "06", {{"00002", 1, 1.2, 0, "", 0}}, "N", "Ana");
        parkedSale(603, "06", {{"00003", 1, 4, 0, "", 0}});
        shopExec("update ventadirecta set imppretiquet = 'S' where id_venta = 603");
        parkedSale(604, "00", {{"00002", 1, 1.2, 0, "", 0}});
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        DiningTest::TearDown();
    }
    static QString folder() {
        const QString f = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
        QDir().mkpath(f);
        return f;
    }
    // The geometry of a button is relative to its parent, so the last check has a meaning only if
    // the buttons are children of area.
    static void fits(QWidget& w, const QWidget* area, const QList<dining::TBoton*>& tables) {
        EXPECT_LE(w.sizeHint().width(), 1024);
        EXPECT_LE(w.minimumSizeHint().height(), 768);
        for (const dining::TBoton* b : tables)
            EXPECT_TRUE(area->rect().contains(b->geometry())) << b->table().toStdString();
    }
};

TEST_F(DiningScreens, TheMapWithFreeAndOccupiedTables) {
    open();
    onMap([](TFrmComedorVentas& map) {
        map.resize(1024, 768);
        map.show();
        QCoreApplication::processEvents();
        fits(map, map.Image1, map.tables().mid(1));
        EXPECT_TRUE(map.table("02")->occupied);
        EXPECT_FALSE(map.table("01")->occupied);
        EXPECT_TRUE(map.grab().save(QDir(folder()).filePath("dining-map.png")));
    });
}

TEST_F(DiningScreens, TheDesigner) {
    TFrmConfigComedor d;
    // The designer lives on the stack, so close() must not delete it.
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    d.resize(1024, 768);
    d.show();
    QCoreApplication::processEvents();
    fits(d, d.Image1, d.tables());
    d.select(d.table("07"));
    EXPECT_TRUE(d.grab().save(QDir(folder()).filePath("dining-designer.png")));
    d.close();
}

TEST_F(DiningScreens, ThePlanner) {
    shopExec("update hora set visible = if(hora >= '12:00' and hora <= '23:30', 'Y', 'N')");
    const QDate today = QDate::currentDate();
    const char* bookings[][5] = {{"1", "01", "13:00", "15:00", "Pérez"},
                                 {"2", "02", "14:00", "16:00", "Ruiz"},
                                 {"3", "01", "20:00", "22:00", "García"},
                                 {"4", "04", "21:00", "23:30", "Martín"},
                                 {"5", "06", "13:30", "14:30", "López"}};
    // The row order is id, table, start, end, name, which differs from the column order, hence the
    // jumping indexes. Booking 1 alone is marked as having turned up.
    for (const auto& b : bookings)
        shopExec(
            "insert into reservahora (id_reserva, fecha_ini, fecha_fin, hora_inicio, hora_fin, num_mesa, "
            "personas, anombrede, observaciones, presentado) values (?, ?, ?, ?, ?, ?, 4, ?, 'terraza', ?)",
            {b[0], today, today, b[2], b[3], b[1], b[4], QString(b[0]) == "1" ? "Y" : "N"});
    TFrmPlanningHora w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1024, 768);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Planner1->items().size(), 5);
    EXPECT_LE(w.minimumSizeHint().height(), 768);
    EXPECT_TRUE(w.grab().save(QDir(folder()).filePath("reservations-planner.png")));
    // The data tab is brought to the front first, so that the second picture shows the opened
    // reservation and not the planner.
    w.PageControl1->setCurrentWidget(w.TabDatos);
    w.AbrirReserva("3");
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(folder()).filePath("reservations-data.png")));
    w.close();
}
