/*
 * Exercises what the desktop program does for the web POS pages: it writes their ini file, looks
 * whether their web server answers, opens their addresses, prints what they queue and relies on a
 * database account of their own. The main-window tests put settings and rows in place first,
 * because start() builds the window that reads them, and then call its timer and click handlers
 * directly. The queue tests call PrintQueue::run and compare the rows left in the queue tables
 * with the recorded paper jobs. Settings, the URL opener and the list of failing printers are
 * state shared between the steps of a test, so the order of those steps matters.
 */
#include "app/unitpadre.h"
#include "core/desktop.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "printing/reportengine.h"
#include "tests/printing/salefixture.h"
#include "tests/support/dbfixture.h"
#include "web/printqueue.h"
#include "web/webpos.h"
#include "widgets/busypanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <optional>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty. A comparison with expected text then fails as it
// should, but a check that something is absent would pass, so prove first that the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mask 07777 drops the file type and keeps the permission bits: a regular file's 0100640 comes
// out as 0640. A failed stat gives 0, which matches no mode expected here.
unsigned modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Neighbouring fields hold values that are written differently, so two lines exchanged in the file
// show up in the comparison. Only the host varies between the cases.
webpos::SettingsFile sample(const QString& host) {
    webpos::SettingsFile f;
    f.dbhost = host;
    f.dbport = 4306;
    f.dbuser = "vekweb";
    f.dbpass = "w3b-Pass";
    f.dbname = "zeltahotel";
    f.idioma = "en";
    f.almacen = "Central";
    f.vek = "Barra";
    f.hosteleria = "S";
    f.checkincremento = "N";
    f.ordercat = "1";
    f.orderpro = "2";
    f.SerieFactura = "B";
    // The one boolean of the structure: true is written as "S" and false as "N".
    f.login = true;
    f.anchovek = 1280;
    f.altovek = 924;
    return f;
}

} // namespace

TEST(WebPosFile, HoldsTheSixteenLinesInOrderWithTheLoopbackNameAsAnAddress) {
    const struct {
        const char* host;
        const char* written;
    } cases[] = {
        {"localhost", "127.0.0.1"}, // the pages would take the name for their own socket
        {"LOCALHOST", "LOCALHOST"}, // only the name exactly in lower case
        {"127.0.0.1", "127.0.0.1"},
        {"192.168.1.20", "192.168.1.20"}, // a server elsewhere in the shop
        {"db.example.com", "db.example.com"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Starting from a QByteArray makes each + join text instead of adding to a pointer. The
        // literals standing side by side are already one literal, so the order of the lines here
        // is the order demanded of the file.
        const QByteArray expected = QByteArray("dbhost = ") + c.written +
                                    "\r\n"
                                    "dbport = 4306\r\n"
                                    "dbuser = vekweb\r\n"
                                    "dbpass = w3b-Pass\r\n"
                                    "dbname = zeltahotel\r\n"
                                    "idioma = en\r\n"
                                    "almacen = Central\r\n"
                                    "vek = Barra\r\n"
                                    "hosteleria = S\r\n"
                                    "checkincremento = N\r\n"
                                    "ordercat = 1\r\n"
                                    "orderpro = 2\r\n"
                                    "SerieFactura = B\r\n"
                                    "login = S\r\n"
                                    "anchovek = 1280\r\n"
                                    "altovek = 924\r\n";
        // Each host gets a folder of its own that nothing has created yet, so the writer has to
        // make the missing folders too.
        const QString path = dir.filePath(QString("conf/%1/zeltavek.ini").arg(c.host));
        ASSERT_TRUE(webpos::writeSettingsFile(sample(c.host), path)) << c.host;
        EXPECT_EQ(readAll(path).toStdString(), expected.toStdString()) << c.host;
        EXPECT_EQ(modeOf(path), 0640u) << c.host;
    }
    // Rewritten whole at every start, and still 0640 over a file others could read.
    const QString path = dir.filePath("conf/localhost/zeltavek.ini");
    // Widens the existing file to 0604. A mode given only when a file is created would not narrow
    // it again, so this covers the rewrite and not just the first write.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    webpos::SettingsFile shorter = sample("localhost");
    shorter.login = false;
    shorter.almacen = "Tienda\r\nextra = 1"; // a line break cannot add a key
    ASSERT_TRUE(webpos::writeSettingsFile(shorter, path));
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.contains("\r\nlogin = N\r\n"));
    // The carriage return and the line feed each become a space, hence the two spaces before
    // "extra". The injected text stays inside the value and the file still has sixteen line ends.
    EXPECT_TRUE(text.contains("\r\nalmacen = Tienda  extra = 1\r\n"));
    EXPECT_EQ(text.count("\r\n"), 16);
    EXPECT_EQ(modeOf(path), 0640u);
    // The name with ".new" must be gone once the write has succeeded; only the final file stays in
    // the folder.
    EXPECT_FALSE(QFile::exists(path + ".new"));

    // A place that cannot be written says why.
    QString why;
    // The kernel lets nobody make a folder under /proc, not even root, so this failure does not
    // depend on the account running the tests.
    EXPECT_FALSE(webpos::writeSettingsFile(shorter, "/proc/vek/zeltavek.ini", &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(WebPosServer, TheLookAtTheWebServerTellsWhetherItAnswersOnItsPort) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int open = server.serverPort();
    // Takes a port the system has just handed out and releases it again, so very probably nothing
    // listens there. A fixed number could belong to a service running on the machine.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int closed = probe.serverPort();
    probe.close();
    for (const auto& [port, expected] : {std::pair{open, true}, std::pair{closed, false}}) {
        QObject context;
        // Empty until the callback has run, which keeps "no answer yet" apart from the answer
        // false.
        std::optional<bool> answer;
        webpos::checkWebServer(
            &context, [&](bool answers) { answer = answers; }, 3000, port);
        // The macro runs the event loop while it waits, so a result that arrives through socket
        // events can be delivered. A plain sleep would block it.
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
        EXPECT_EQ(*answer, expected) << port;
    }
}

// The main window at its start, as the workstation shows it.
class WebPosMainWindow : public DbTest {
  protected:
    // The till and warehouse names in the settings match the rows inserted below; "Caja 1" is what
    // gives the window its idcaja of 1. This has to be complete before start(), as the window
    // reads it while it is built.
    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        settings().WriteString("CONFIGURACION", "NombreCaja", "Caja 1");
        settings().WriteString("CONFIGURACION", "NombreAlmacen", "Central");
        settings().WriteString("CONFIGURACION", "webdbpassword", "web-only-pw");
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Caja 1'), (2, 'Caja 2')");
        shopExec("insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Central')");
        ModZelta = new Tmodzelta();
        ModHotel = new TModHotel();
        // Records the address and reports success, so no real browser opens during the tests.
        desktop::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The opener holds a pointer to this fixture, so it is taken away first. The window goes
    // before the base class clears up, because it works on the database and settings made there.
    // Deleting a null window is harmless.
    void TearDown() override {
        desktop::setOpener({});
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }
    // Does not delete an earlier window: a test that starts twice deletes it itself first. If the
    // start gave up, the start log is printed with the failure.
    TFrmPadre* start() {
        padre = new TFrmPadre(nullptr);
        EXPECT_FALSE(padre->terminated()) << padre->startLog.join(" | ").toStdString();
        padre->show();
        return padre;
    }
    // Owned by the fixture and deleted in TearDown. After a delete inside a test it must be
    // replaced or set to null, or TearDown would delete it a second time.
    TFrmPadre* padre = nullptr;
    QList<QUrl> opened;
};

// The start says when the pages' account cannot work on this workstation's shop
// database: the test server's account has rights on "zeltahotel" only.
TEST_F(WebPosMainWindow, TheStartSaysWhenThePagesAccountCannotReachTheShopDatabase) {
    // The password the server set-up stored for the account. With it the login itself is right, so
    // the first round can fail only on the rights to the database.
    const QString realPassword = RegConfig(QDir(TestServer::dir()).filePath("config/ZELTA/ZeltaComercio.ini"))
                                     .ReadString("CONFIGURACION", "webdbpassword", "");
    ASSERT_FALSE(realPassword.isEmpty());
    // Were the test's shop database called "zeltahotel", the account would be allowed in and the
    // first round would have nothing to report.
    ASSERT_NE(shopName_, "zeltahotel");
    for (const QString& password : {realPassword, QStringLiteral("not-its-password")}) {
        SCOPED_TRACE(password == realPassword ? "another database" : "another password");
        settings().WriteString("CONFIGURACION", "webdbpassword", password);
        delete padre;
        start();
        // Exactly one line may match: the start has to report the problem, and not repeat it.
        const QStringList said = padre->startLog.filter("no puede usar la base de datos " + shopName_);
        ASSERT_EQ(said.size(), 1) << padre->startLog.join(" | ").toStdString();
        EXPECT_TRUE(said[0].contains("vekweb"));
        // The server's own words reach the log. It says "Access denied" both for a database
        // without rights and for a wrong password, so one check serves both rounds.
        EXPECT_TRUE(said[0].contains("Access denied")) << said[0].toStdString();
    }
}

TEST_F(WebPosMainWindow, TheStartWritesThePagesFileWithTheirOwnAccountOutsideTheServedFolder) {
    const QString ini = programDir() + "/xampp/zeltavek.ini";
    start();
    // Maximised: the screen's room for windows.
    const QSize size = padre->screen()->availableGeometry().size();
    // Asserted before the reads below, since a missing file would read as empty and pass the
    // checks for absent passwords.
    ASSERT_TRUE(QFile::exists(ini)) << padre->startLog.join(" | ").toStdString();
    EXPECT_FALSE(QFile::exists(programDir() + "/xampp/htdocs/zeltavek.ini"));
    EXPECT_EQ(modeOf(ini), 0640u);
    // The port and database name are those of the running test connection, and the till name is
    // taken from the window's label. The height leaves out 100 pixels of the available screen:
    // 1040 free pixels would be written as 940.
    const QByteArray expected = "dbhost = 127.0.0.1\r\n"
                                "dbport = " +
                                QByteArray::number(TestServer::port()) +
                                "\r\n"
                                "dbuser = vekweb\r\n"
                                "dbpass = web-only-pw\r\n"
                                "dbname = " +
                                shopName_.toUtf8() +
                                "\r\n"
                                "idioma = es\r\n"
                                "almacen = Central\r\n"
                                "vek = " +
                                padre->lblvek->text().toUtf8() +
                                "\r\n"
                                "hosteleria = S\r\n"
                                "checkincremento = S\r\n"
                                "ordercat = 0\r\n"
                                "orderpro = 0\r\n"
                                "SerieFactura = F\r\n"
                                "login = N\r\n"
                                "anchovek = " +
                                QByteArray::number(size.width()) +
                                "\r\n"
                                "altovek = " +
                                QByteArray::number(size.height() - 100) + "\r\n";
    EXPECT_EQ(readAll(ini).toStdString(), expected.toStdString());
    EXPECT_TRUE(padre->lblvek->text().contains("Caja 1"));
    EXPECT_FALSE(readAll(ini).contains(TestServer::rootPassword().toUtf8()));
    // The pages' password is kept sealed in the settings, like the program's own.
    EXPECT_FALSE(readAll(settings().fileName()).contains("web-only-pw"));

    // Another place is a setting.
    delete padre;
    // Set to null at once, so TearDown has nothing to delete twice if the test ends before the
    // next start().
    padre = nullptr;
    const QString elsewhere = tmp_->filePath("etc/vek/zeltavek.ini");
    // Both settings are written between the two windows because the file is produced during the
    // start. The chosen folders do not exist yet.
    settings().WriteString("CONFIGURACION", "webposini", elsewhere);
    settings().WriteString("CONFIGURACION", "Login", "S");
    // Login set to "S" brings up the keypad, which would otherwise wait for a person. start()
    // still expects the window not to be terminated after this refusal.
    dialogs_->answer([](dialogs::Call&) { return QDialog::Rejected; }); // the login keypad
    start();
    EXPECT_TRUE(readAll(elsewhere).contains("\r\nlogin = S\r\n"));
}

TEST_F(WebPosMainWindow, BrandingFilesOfTheWorkingFolderDressTheWindowUntilOneCannotBeRead) {
    const QString before = QDir::currentPath();
    QDir().mkpath(tmp_->filePath("work"));
    // The branding files are looked up by relative name, so the process has to stand in the
    // prepared folder before the window is built.
    QDir::setCurrent(tmp_->filePath("work"));
    auto write = [](const char* name, const QByteArray& data) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    QImage banner(40, 20, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    banner.fill(Qt::red);
    banner.save("banner2.jpg", "JPG");
    // Only the first line counts, and without its line end: the label below must read "Bar Pepe"
    // with no trace of the carriage return.
    write("apptitle.txt", "Bar Pepe\r\nsecond line\r\n");
    write("appslogan.txt", "Tapas desde 1980\n");
    start();
    EXPECT_FALSE(padre->JvImage2->pixmap().isNull());
    EXPECT_EQ(padre->Label7->text(), "Bar Pepe");
    EXPECT_EQ(padre->Label6->text(), "Tapas desde 1980");

    // A picture that is no picture ends the step: the texts after it keep the window's own.
    delete padre;
    padre = nullptr;
    // The good banner2.jpg and both text files are still in place from the first start. If the
    // texts are missing now, it is because the unreadable picture ended the step before them.
    write("banner1.jpg", "not a picture");
    start();
    EXPECT_NE(padre->Label7->text(), "Bar Pepe");
    EXPECT_NE(padre->Label6->text(), "Tapas desde 1980");
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(before);
}

TEST_F(WebPosMainWindow, MobileAndCartaOpenThePagesAtThisWorkstationsAddress) {
    start();
    padre->cmbmobileClick();
    padre->cmbcartaClick();
    // Asserted, because the lines below index the list and would read past its end if a click had
    // opened nothing.
    ASSERT_EQ(opened.size(), 2);
    const QString address = webpos::ownAddress();
    // QHostAddress parses numeric addresses only, so this proves the pages are opened by IP
    // address and not by a host name.
    EXPECT_FALSE(QHostAddress(address).isNull()) << address.toStdString();
    EXPECT_EQ(opened[0].toString(), "http://" + address + ":4406/pos/index.php");
    EXPECT_EQ(opened[1].toString(), "http://" + address + ":4406/carta/index.php");
    EXPECT_TRUE(dialogs_->seen.isEmpty());

    // Replaces the recording opener with one that reports failure. No message has been shown up to
    // here, so the single one counted below comes from this click.
    desktop::setOpener([](const QUrl&) { return false; }); // no browser to hand it to
    padre->cmbmobileClick();
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_TRUE(dialogs_->seen[0].text.contains("No se ha podido abrir el navegador"));
}

TEST_F(WebPosMainWindow, TheQueueTimerPrintsOnlyWhileThisWorkstationPrintsForTheWebPos) {
    start();
    // The queue rows below carry till 1; with another idcaja the rounds would pass over them and
    // the checks would prove nothing.
    ASSERT_EQ(padre->idcaja, "1");
    EXPECT_TRUE(padre->timercocina->isActive());
    // A kitchen request of a sale with nothing for the kitchen: done at once.
    shopExec(
        "insert into ventadirecta (id_venta, id_caja, fecha_venta, cerrada) values (5, '1', curdate(), 'N')");
    shopExec("insert into venta_cocina (id_venta, id_caja) values (5, '1')");

    // The window is not restarted between the two values, so the setting has to be read in every
    // round. With "N" the request stays queued.
    settings().WriteString("CONFIGURACION", "impmobile", "N");
    padre->timercocinaTimer();
    EXPECT_EQ(shopScalar("select count(*) from venta_cocina").toInt(), 1);
    EXPECT_TRUE(padre->timercocina->isActive());

    settings().WriteString("CONFIGURACION", "impmobile", "S");
    padre->timercocinaTimer();
    EXPECT_EQ(shopScalar("select count(*) from venta_cocina").toInt(), 0);
    // The timer has to be running after each round, whether it printed or held back; otherwise
    // later requests would wait until the next start.
    EXPECT_TRUE(padre->timercocina->isActive());
    EXPECT_FALSE(padre->lblcolaweb->isVisible());

    // While a long step paints its progress (a Z storing in its transaction on the shop
    // connection), the round waits: it would write inside that step's transaction.
    shopExec("insert into venta_cocina (id_venta, id_caja) values (5, '1')");
    {
        // The panel's lifetime is what holds the round back, so the block ends it before the next
        // call. The parent window is declared first and therefore outlives the panel.
        QWidget window;
        BusyPanel busy(&window, "…");
        padre->timercocinaTimer();
        EXPECT_EQ(shopScalar("select count(*) from venta_cocina").toInt(), 1);
        EXPECT_TRUE(padre->timercocina->isActive());
    }
    // With the panel gone the same row is handled, so the round was only postponed and the request
    // was not lost.
    padre->timercocinaTimer();
    EXPECT_EQ(shopScalar("select count(*) from venta_cocina").toInt(), 0);
}

// A queue that cannot be read (its table gone) is shown in the main window's status,
// round after round, without a message, until it reads again.
TEST_F(WebPosMainWindow, AQueueFailureStaysInTheStatusUntilItClears) {
    start();
    dialogs_->seen.clear();
    // Renaming makes the table unreadable yet keeps its definition and rows, so that one rename
    // back can restore it below.
    shopExec("rename table venta_cocina to venta_cocina_aparte");
    for (int round = 0; round < 3; ++round) {
        padre->timercocinaTimer();
        EXPECT_TRUE(padre->timercocina->isActive());
    }
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_TRUE(padre->lblcolaweb->isVisible());
    // Still 1 after three failing rounds: the figure describes the present state and does not add
    // up from round to round.
    EXPECT_EQ(padre->lblcolaweb->text(), "Cola del TPV web: 1 sin imprimir");
    EXPECT_TRUE(padre->lblcolaweb->toolTip().contains("No se puede leer la cola de impresión del TPV web"))
        << padre->lblcolaweb->toolTip().toStdString();
    // With English chosen the status is in English only.
    settings().WriteString("CONFIGURACION", "idioma", "en");
    // The language is picked up at the next round, without a restart of the window.
    padre->timercocinaTimer();
    EXPECT_EQ(padre->lblcolaweb->text(), "Web POS queue: 1 not printed");
    EXPECT_TRUE(padre->lblcolaweb->toolTip().contains("The web POS print queue cannot be read"))
        << padre->lblcolaweb->toolTip().toStdString();
    EXPECT_FALSE(padre->lblcolaweb->toolTip().contains("cola")) << padre->lblcolaweb->toolTip().toStdString();
    settings().WriteString("CONFIGURACION", "idioma", "es");
    shopExec("rename table venta_cocina_aparte to venta_cocina");
    // One round that reads the queue again is enough to hide the status; nobody has to acknowledge
    // it.
    padre->timercocinaTimer();
    EXPECT_FALSE(padre->lblcolaweb->isVisible());
    EXPECT_TRUE(dialogs_->seen.isEmpty());
}

// The queue against a recording printer: paper goes to PDF files of the test.
class WebPosQueue : public SaleDocsTest {
  protected:
    void SetUp() override {
        SaleDocsTest::SetUp();
        // The first article is assigned to the printer Cocina1 and the second to none, so a sale
        // of "00001" yields a kitchen order and a sale of "00003" does not.
        article("00001", "Caña de cerveza", 2.00, 21, "Y", "Cocina1");
        article("00003", "Agua mineral", 1.00, 10);
    }
    // A sale of a till on a day ("curdate()" or a date), with one line.
    void saleOf(int id, const QString& caja, const QString& day = {}, const QString& art = "00003") {
        // An empty day means today. That needs a statement of its own, because curdate() must be
        // part of the SQL: bound as a parameter it would be plain text and not a date. Pass the
        // day as "2024-02-29", for example.
        sale(id);
        line(id, 1, art, art == "00001" ? "Caña de cerveza" : "Agua mineral", 1, 2.00, 21);
        if (day.isEmpty())
            shopExec("update ventadirecta set id_caja = ?, fecha_venta = curdate() where id_venta = ?",
                     {caja, id});
        else
            shopExec("update ventadirecta set id_caja = ?, fecha_venta = ? where id_venta = ?",
                     {caja, day, id});
    }
    // A table name cannot be bound as a parameter, so it is put into the text; callers pass
    // literals only. The fixed order lets the result be compared as a list.
    QList<int> queued(const char* table) {
        QList<int> out;
        QSqlQuery q = db::run(shop(), QString("select id_venta from %1 order by id_venta").arg(table));
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
    QStringList printed() {
        QStringList out;
        for (const report::PaperJob& j : report::paperJobs())
            out << j.jobName + "@" + j.printer;
        return out;
    }
    // Keeps its waiting count and status from one run to the next. The fixture is new for each
    // test, so a test never starts with another's failures.
    PrintQueue queue;
};

TEST_F(WebPosQueue, ThisTillsRowsArePrintedAndRemovedAndAFailingOneStaysAndIsRetried) {
    // Tills 1 and 2 are mixed on purpose. Only venta_cocina is given a till when the rows are
    // inserted; for the other two queues it comes from the sale, so sale 8 has to stay in both
    // when till 1 runs.
    saleOf(1, "1", {}, "00001"); // kitchen line for the printer Cocina1
    saleOf(2, "2", {}, "00001");
    saleOf(3, "1");
    saleOf(4, "1");
    saleOf(8, "2");
    shopExec("insert into venta_cocina (id_venta, id_caja) values (1, '1'), (2, '2')");
    shopExec("insert into venta_preticket (id_venta) values (4), (8)");
    shopExec("insert into venta_ticket (id_venta) values (3), (8)");
    report::setFailingPrinters({"Cocina1"});

    // False because the kitchen order failed, yet the pre-ticket and the ticket of the same round
    // are printed and removed: one failing printer must not hold up the other queues.
    EXPECT_FALSE(queue.run("1"));
    EXPECT_EQ(queued("venta_cocina"), QList<int>({1, 2})); // not printed: still queued
    EXPECT_EQ(queued("venta_preticket"), QList<int>({8})); // another till's
    EXPECT_EQ(queued("venta_ticket"), QList<int>({8}));
    const QStringList jobs = printed();
    // Asserted before the two jobs are indexed. Their order is part of the check: the pre-ticket
    // of sale 4 first, then the ticket of sale 3.
    ASSERT_EQ(jobs.size(), 2) << jobs.join(" ").toStdString();
    const QString albaran = pdfText(report::paperJobs()[0].file);
    const QString tiquet = pdfText(report::paperJobs()[1].file);
    EXPECT_TRUE(albaran.contains("Pre-ticket venta 4")) << albaran.toStdString();
    EXPECT_TRUE(tiquet.contains("Ticket T-103")) << tiquet.toStdString();
    // No window and no message: the round runs by itself every few seconds. What
    // waits is the queue's status.
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join(" | ").toStdString();
    // Counts this till's failure only. Sales 2 and 8 are still queued as well, but they are
    // another till's business.
    EXPECT_EQ(queue.waiting(), 1);
    EXPECT_TRUE(queue.status().contains("comanda de cocina de la venta 1 no se ha impreso"))
        << queue.status().toStdString();
    // The line is marked as sent to the kitchen only once paper has come out: still 0 here, and 1
    // after the successful round at the end.
    EXPECT_EQ(shopScalar("select cocina from ventadir_comg where id_venta = 1").toInt(), 0);

    // Tried again on the next round, still without a message.
    EXPECT_FALSE(queue.run("1"));
    EXPECT_EQ(queued("venta_cocina"), QList<int>({1, 2}));
    EXPECT_TRUE(dialogs_->seen.isEmpty()) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_EQ(queue.waiting(), 1);

    // The printer is back: the order comes out and leaves the queue.
    report::setFailingPrinters({});
    // Forgets the two earlier jobs, so the single job expected below can only be the kitchen
    // order; the pre-ticket and ticket must not come out twice.
    report::paperJobs().clear();
    EXPECT_TRUE(queue.run("1"));
    EXPECT_EQ(queue.status(), QString());
    EXPECT_EQ(queued("venta_cocina"), QList<int>({2}));
    ASSERT_EQ(report::paperJobs().size(), 1);
    EXPECT_EQ(report::paperJobs()[0].printer, "Cocina1");
    EXPECT_EQ(shopScalar("select cocina from ventadir_comg where id_venta = 1").toInt(), 1);
}

TEST_F(WebPosQueue, OnTheFirstOfAMonthYesterdaysSalesArePrintedToo) {
    // This session's clock on the first of March of a leap year.
    db::run(ModHotel->zeltahotel(), "set timestamp = unix_timestamp('2024-03-01 10:00:00')");
    // Confirms that the session's clock really moved. Without it the dates below would all be long
    // past and the result would say nothing about the month's end.
    ASSERT_EQ(db::scalar(ModHotel->zeltahotel(), "select curdate()").toDate(), QDate(2024, 3, 1));
    // Yesterday, seen from the first of March 2024. Taking 1 from the day number would give day 0
    // and miss this sale; it takes real date arithmetic, leap day included.
    saleOf(5, "1", "2024-02-29");
    saleOf(6, "1", "2024-02-28"); // the day before yesterday: left for the staff to deal with
    saleOf(7, "1", "2024-03-01");
    shopExec("insert into venta_ticket (id_venta) values (5), (6)");
    shopExec("insert into venta_preticket (id_venta) values (5), (6), (7)");
    // True although sale 6 stays in both queues: a request that is too old is left out, and does
    // not count as a failure.
    EXPECT_TRUE(queue.run("1"));
    EXPECT_EQ(queued("venta_ticket"), QList<int>({6}));
    EXPECT_EQ(queued("venta_preticket"), QList<int>({6}));
    // The ticket and the pre-ticket of sale 5 and the pre-ticket of sale 7.
    EXPECT_EQ(report::paperJobs().size(), 3);
}

TEST_F(WebPosQueue, WithTicketPrintingOffATicketRequestIsAnsweredWithoutPaper) {
    saleOf(3, "1");
    shopExec("insert into venta_ticket (id_venta) values (3)");
    settings().WriteString("CONFIGURACION", "impresorahabilitada", "N");
    // Counts as success and removes the row. Left in the queue, the request would be taken up
    // again in every round.
    EXPECT_TRUE(queue.run("1"));
    EXPECT_TRUE(queued("venta_ticket").isEmpty());
    EXPECT_TRUE(report::paperJobs().isEmpty());
}

// The pages' database account made by the server set-up: the shop database and
// nothing else. The test server was set up for the shop database "zeltahotel".
TEST(WebPosAccount, ReadsAndWritesTheShopDatabaseAndNothingElse) {
    const QString password = RegConfig(QDir(TestServer::dir()).filePath("config/ZELTA/ZeltaComercio.ini"))
                                 .ReadString("CONFIGURACION", "webdbpassword", "");
    ASSERT_FALSE(password.isEmpty()) << "the set-up stored no password for the web account";
    ASSERT_NE(password, TestServer::rootPassword());

    // The process id keeps test runs on the same server from using each other's table.
    const QString table = QString("webprobe_%1").arg(QCoreApplication::applicationPid());
    QSqlDatabase root = db::configure("webaccount-root", TestServer::settings());
    db::open(root);
    // Remembered before the database is created, so the end of the test drops it only if it was
    // made here.
    const bool existed = db::scalar(root, "select count(*) from information_schema.schemata where "
                                          "schema_name = 'zeltahotel'")
                             .toInt() > 0;
    db::run(root, "create database if not exists zeltahotel");
    db::run(root, "create table zeltahotel." + table + " (id int)");
    // A real database and table outside the account's rights. If they did not exist, the refused
    // select below could fail for that reason and prove nothing.
    db::run(root, "create database if not exists webprobe_other");
    db::run(root, "create table if not exists webprobe_other.x (id int)");

    {
        // The inner block ends the life of the connection handle and its query before
        // removeDatabase; Qt warns that a connection is still in use when a copy of it remains.
        db::ConnectionSettings s = TestServer::settings("zeltahotel");
        s.user = "vekweb";
        s.password = password;
        QSqlDatabase web = db::configure("webaccount-web", s);
        QString why;
        ASSERT_TRUE(db::tryOpen(web, &why)) << why.toStdString();
        EXPECT_NO_THROW(db::run(web, "insert into " + table + " (id) values (1)"));
        EXPECT_EQ(db::scalar(web, "select count(*) from " + table).toInt(), 1);
        EXPECT_NO_THROW(db::run(web, "update " + table + " set id = 2"));
        EXPECT_NO_THROW(db::run(web, "delete from " + table));
        // Each statement needs a different right: creating and dropping tables, reading the
        // server's accounts, making a database, reading a foreign one and passing rights on. run()
        // reports a refusal as a DbError.
        for (const QString& refused :
             QStringList{"create table zeltahotel.webprobe_new (id int)", "drop table zeltahotel." + table,
                         "select count(*) from mysql.user", "create database webprobe_mine",
                         "select count(*) from webprobe_other.x", "grant select on zeltahotel.* to 'x'@'%'"})
            EXPECT_THROW(db::run(web, refused), DbError) << refused.toStdString();
        QStringList seen;
        QSqlQuery q = db::run(web, "show databases");
        while (q.next())
            seen << q.value(0).toString();
        // The server lists information_schema for every account, whatever its rights, so it is
        // left out of the comparison.
        seen.removeAll("information_schema");
        EXPECT_EQ(seen, QStringList({"zeltahotel"}));
        web.close();
    }
    QSqlDatabase::removeDatabase("webaccount-web");

    // Without its password, no way in.
    {
        // Same account and database as above with only the password changed, so nothing else can
        // explain the refusal.
        db::ConnectionSettings s = TestServer::settings("zeltahotel");
        s.user = "vekweb";
        s.password = "guess";
        QSqlDatabase web = db::configure("webaccount-guess", s);
        EXPECT_FALSE(db::tryOpen(web));
    }
    QSqlDatabase::removeDatabase("webaccount-guess");

    // Cleared up through the root connection, since the web account has just been shown unable to
    // drop anything.
    db::run(root, "drop table zeltahotel." + table);
    db::run(root, "drop database webprobe_other");
    if (!existed) db::run(root, "drop database zeltahotel");
    root.close();
    // This handle lives as long as the test function, so it is emptied by assignment to release
    // the connection before its name is removed.
    root = QSqlDatabase();
    QSqlDatabase::removeDatabase("webaccount-root");
}
