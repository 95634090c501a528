/*
 * Runs the push of families, articles, pictures and deletions to online shops against local HTTP
 * and FTP peers, with the items in a test database. The tests compare the requests that arrive,
 * the files uploaded, the log rows and what is still pending afterwards. An article is pending by
 * its change time against its last send time, a family by its sinc flag, so tests move those
 * columns to make items due again. A push returns an empty text on success and the failure message
 * otherwise. Most tests call it directly; two run it on OpencartWorker's thread, where a failure
 * arrives as a signal.
 */
#include "tests/support/smtppeer.h"
#include "tests/web/webfixture.h"
#include "web/opencartworker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

namespace {

// The fields both articles start with, in sending order; the tail differs from article to article
// and is added where it is compared. The name pvr appears twice, so those two values have to be
// read by position.
const QStringList productFields{"version",      "id_complementog",
                                "id_tipo_comg", "idinterno",
                                "codbarras",    "sort_order",
                                "precio",       "peso",
                                "pvr",          "pvr",
                                "avgiva",       "html",
                                "sinchtml",     "nombre",
                                "descripcion",  "friendly",
                                "stock"};

} // namespace

class OnlineShopPush : public WebTest {};

// A changed family and article reach both shops, with the fields in the order the
// bridge reads them and the pictures where each shop version keeps them; only then
// are they marked as sent.
TEST_F(OnlineShopPush, AChangedArticleAndFamilyReachTwoShopsWithTheirFieldsAndPictures) {
    // The shops differ in version, which decides the picture folder (image/catalog for 2.0,
    // image/data for 1.5), and in the last argument, which makes the first shop alone receive the
    // sizes.
    const int one = addShop("/httpdocs/", "2.0", "tok1", "Y");
    const int two = addShop("/tienda2/", "1.5", "tok2");
    // The first family has no parent but a picture, the second a parent but no picture. So the top
    // field is expected for the first, the cattree.php request for the second, and no file
    // 0002.jpg.
    addFamily("0001", "Bebidas frías", QVariant(), {one, two}, png());
    addFamily("0002", "Refrescos", "0001", {one, two});
    addArticle("00001", "Agua con gas", {one, two});
    addArticle("00002", "Servicio", {one, two}, "N");
    shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_complementog, cantidad, "
             "variacion) values ('01', '001', '01', '00001', 2.5, 0), ('01', '001', '02', '00001', 1.4, 0)");
    // Main and extra picture have different colours, so a pixel of the uploaded file tells which
    // of them landed under the main name.
    shopExec("insert into productoimg (id, imagen, extension) values ('00001', ?, '')", {png(Qt::blue)});
    shopExec("insert into productoimgs (id, imagen, id_complementog) values ('1', ?, '00001')",
             {png(Qt::green)});
    // A further family for the article, besides the one it belongs to: this is why
    // product_category.php is expected twice for it.
    shopExec("insert into tipo_comg_comg (id_tipo_comg, id_complementog) values ('0002', '00001')");
    shopExec("insert into fabricante (id, nombre, friendly) values ('1', 'Font Vella', 'font-vella')");
    shopExec("update complementog set id_fabricante = '1' where id_complementog = '00001'");
    // Only the first list belongs to a customer type and holds a price for the article, so one
    // product_special.php request is expected, not two.
    shopExec("insert into tarifa (id_tarifa, nombre) values ('0091', 'Mayorista'), ('0092', 'Ofertas')");
    shopExec(
        "insert into tipo_cliente (id_tipo_cliente, tipo_cliente, id_tarifa) values ('91', 'Bares', '0091')");
    shopExec("insert into comg_tarifa (id_tarifa, id_complementog, pvptarifa) values ('0091', '00001', 1.1)");
    shopExec("insert into colores (id_color, nombre) values ('0001', 'Rojo')");
    shopExec("insert into tallas (id_talla, nombre) values ('0001', 'XL')");
    // Variation 5 has a colour, a size and, below, stock; variation 6 has neither size nor stock.
    // One updatetallas.php request is expected, for variation 5.
    shopExec("insert into variaciones (id, id_complementog, codbarras, tipo, id_color, id_talla) values "
             "(5, '00001', '8400', 'C', '0001', '0001'), (6, '00001', '8401', 'C', '0001', '')");
    shopExec("insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_complementog, cantidad, "
             "variacion) values ('01', '001', '01', '00001', 4.7, 5)");
    http_->answer("*", "OK");
    // The star answers the scripts that have no answer of their own. This distinct text can be
    // recognised later in the log and in the result file.
    http_->answer("updateproduct.php", "producto guardado");

    ASSERT_EQ(push(), "");

    // The token travels in each request, so the requests are split by shop without relying on the
    // order in which the shops are served.
    for (const QString& token : {QString("tok1"), QString("tok2")}) {
        SCOPED_TRACE(token.toStdString());
        QList<HttpPeer::Request> mine;
        for (const auto& r : http_->requests())
            if (r.field("token") == token) mine << r;
        QStringList scripts;
        for (const auto& r : mine)
            scripts << r.script;
        const QString version = token == "tok1" ? "2.0" : "1.5";
        // Families go first, then the tree and its repair, then each article followed by its
        // categories, pictures and prices. An article can thus refer to categories the shop
        // already has.
        QStringList expected{"updatecategory.php",   "updatecategory.php", "cattree.php",
                             "repaircat.php",        "updateproduct.php",  "product_category.php",
                             "product_category.php", "product_image.php",  "product_special.php"};
        if (token == "tok1") expected << "updatetallas.php";
        expected << "updateproduct.php"
                 << "product_category.php"
                 << "product_special.php";
        // The second article has no price in the list the customer type uses.
        expected.removeLast();
        EXPECT_EQ(scripts, expected);

        // From here the positions follow the expected list: 0 and 1 are the families, 2 the tree,
        // 3 the repair, 4 to 8 the first article.
        const auto& top = mine[0];
        EXPECT_EQ(top.names(), (QStringList{"version", "categoria", "id_tipo_comg", "friendly", "html",
                                            "sinchtml", "sort_order", "top", "token"}));
        EXPECT_EQ(top.field("version"), version);
        EXPECT_EQ(top.field("categoria"), "Bebidas frías");
        // The friendly name replaces the space with a hyphen and drops the accent, while the
        // category name itself arrives unchanged.
        EXPECT_EQ(top.field("friendly"), "Bebidas-frias");
        EXPECT_EQ(top.field("top"), "Y");
        EXPECT_EQ(mine[1].names(), (QStringList{"version", "categoria", "id_tipo_comg", "friendly", "html",
                                                "sinchtml", "sort_order", "token"}));
        EXPECT_EQ(mine[2].names(), (QStringList{"version", "categoria", "padre", "token"}));
        EXPECT_EQ(mine[2].field("categoria"), "0002");
        EXPECT_EQ(mine[2].field("padre"), "0001");
        EXPECT_EQ(mine[3].names(), QStringList{"token"});

        const auto& product = mine[4];
        EXPECT_EQ(product.method, "POST");
        EXPECT_EQ(product.path, "/zeltavekopencart/updateproduct.php");
        EXPECT_EQ(product.agent, "Mozilla/3.0 (compatible; Zelta Vek)");
        EXPECT_EQ(product.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(product.names(),
                  productFields +
                      QStringList({"extension", "fabricante", "fabricantefriendly", "token", "sinctallas"}));
        EXPECT_EQ(product.field("precio"), "1.5");
        EXPECT_EQ(product.field("peso"), "0.25");
        // Positions 8 and 9 are the two pvr fields; looking them up by name could not tell them
        // apart.
        EXPECT_EQ(product.fields[8].second, "12.1");
        EXPECT_EQ(product.fields[9].second, "11");
        EXPECT_EQ(product.field("sort_order"), "7");
        // All its rows, of every warehouse and variation: 2.5 + 1.4 + 4.7, cut to its whole part.
        EXPECT_EQ(product.field("stock"), "8");
        EXPECT_EQ(product.field("nombre"), "Agua con gas");
        EXPECT_EQ(product.field("friendly"), "Agua-con-gas");
        EXPECT_EQ(product.field("extension"), "jpg");
        EXPECT_EQ(product.field("fabricante"), "Font Vella");
        EXPECT_EQ(product.field("sinctallas"), token == "tok1" ? "Y" : "N");
        EXPECT_EQ(mine[5].field("id_tipo_comg"), "0001");
        EXPECT_EQ(mine[6].field("id_tipo_comg"), "0002");
        EXPECT_EQ(mine[7].names(), (QStringList{"version", "id", "id_complementog", "token"}));
        EXPECT_EQ(mine[8].names(),
                  (QStringList{"version", "id_complementog", "token", "precio", "tipo", "tipoentrada"}));
        // The list price 1.1 arrives as 1, the same ratio as between the two pvr values, 12.1 and
        // 11.
        EXPECT_EQ(mine[8].field("precio"), "1");
        EXPECT_EQ(mine[8].field("tipo"), "Bares");
        EXPECT_EQ(mine[8].field("tipoentrada"), "descuento");
        // The first shop has one request more here, for the sizes, which moves the second article
        // from position 9 to 10.
        int next = 9;
        if (token == "tok1") {
            const auto& sizes = mine[next++];
            EXPECT_EQ(sizes.names(), (QStringList{"stock", "version", "id_complementog", "idinterno", "token",
                                                  "option", "variacion", "codbarras"}));
            // The stock of the variation alone, 4.7 cut to 4, whereas the article's own figure
            // above added up all rows.
            EXPECT_EQ(sizes.field("stock"), "4");
            EXPECT_EQ(sizes.field("option"), "Talla");
            EXPECT_EQ(sizes.field("variacion"), "Rojo-XL");
            EXPECT_EQ(sizes.field("codbarras"), "8400");
        }
        const auto& service = mine[next];
        EXPECT_EQ(service.names(),
                  productFields + QStringList({"imagen", "extension", "token", "sinctallas"}));
        // No stock row exists for this article, yet it must not look sold out in the shop: 1000 is
        // sent. Without a picture, imagen is N and the extension stays empty.
        EXPECT_EQ(service.field("stock"), "1000");
        EXPECT_EQ(service.field("imagen"), "N");
        EXPECT_EQ(service.field("extension"), "");
    }

    for (const QString& folder : {QString("/httpdocs/image/catalog/"), QString("/tienda2/image/data/")}) {
        SCOPED_TRACE(folder.toStdString());
        for (const char* name : {"0001.jpg", "00001.jpg", "00001-1.jpg"}) {
            const QByteArray jpeg = uploaded(folder + name);
            // FF D8 FF opens a JPEG file. The pictures were stored as PNG, so these bytes show
            // they were converted on the way.
            EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF")) << name;
            EXPECT_FALSE(QImage::fromData(jpeg).isNull());
        }
        EXPECT_TRUE(uploaded(folder + "0002.jpg").isEmpty());
    }
    // JPEG is lossy, so the blue may come out slightly below 255; the bound leaves room for that.
    EXPECT_GT(QImage::fromData(uploaded("/httpdocs/image/catalog/00001.jpg")).pixelColor(4, 4).blue(), 240);

    EXPECT_EQ(shopScalar("select count(*) from tipo_comg where sinc = 'Y'").toInt(), 2);
    EXPECT_FALSE(pending("00001"));
    EXPECT_FALSE(pending("00002"));
    // Two rows, one for each shop, holding the text the shop answered.
    EXPECT_EQ(shopScalar("select count(*) from opencart_log where item = 'PRODUCTO - Agua con gas' and "
                         "resultado = 'producto guardado'")
                  .toInt(),
              2);
    EXPECT_EQ(shopScalar("select count(*) from opencart_log where item = 'CATEGORIA - Refrescos'").toInt(),
              2);
    QFile result(QDir(programDir()).filePath("resultado.txt"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // The file holds the answer to updateproduct.php, although a product_category.php request
    // answered with OK came after it. The exact match also shows that the four such answers were
    // not appended to one another.
    EXPECT_EQ(result.readAll(), "producto guardado");

    // Nothing changed: the next push sends nothing.
    http_->clear();
    ASSERT_EQ(push(), "");
    EXPECT_TRUE(http_->requests().isEmpty());
}

// A reply that says the script failed, or an HTTP error, stops the push: the article
// stays pending, the failure is logged, and the next push sends it again.
TEST_F(OnlineShopPush, AnErrorAnswerLeavesTheItemPendingUntilTheNextPush) {
    // The first two cases fail by their text despite status 200, the third by its status despite
    // the text OK: a reply has to pass on both counts.
    struct Case {
        const char* body;
        int status;
    } cases[] = {{"ERROR: token incorrecto", 200},
                 {"<b>Fatal error</b>: Uncaught", 200},
                 {"OK", 500},
                 // A host's own page or nothing at all is not the bridge saying it saved.
                 {"<!DOCTYPE html>\n<html><head><title>Site suspended</title></head><body>This site is "
                  "suspended</body></html>",
                  200},
                 {"<HTML><BODY>Cuenta suspendida</BODY></HTML>", 200},
                 {"", 200},
                 {"  \r\n", 200}};
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    addFamily("0001", "Bebidas", QVariant(), {one});
    addArticle("00001", "Agua", {one});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A send time of yesterday makes the article due again and the flag does the same for the
        // family, so each case starts from the same state.
        shopExec("update complementog set date_sinc = now() - interval 1 day");
        shopExec("update tipo_comg set sinc = 'N'");
        http_->clear();
        http_->answer("*", "OK");
        http_->answer("updateproduct.php", c.body, c.status);
        const QString error = push();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(pending("00001"));
        // The log must carry the very message the push returned. Earlier cases left rows of their
        // own, hence the newest by id.
        EXPECT_EQ(
            shopScalar("select resultado from opencart_log where item = 'ERROR - PRODUCTO - Agua' order by "
                       "id desc limit 1")
                .toString(),
            error);

        http_->answer("updateproduct.php", "OK");
        // Forgets the requests seen so far, so the count below belongs to the retry; the answers
        // set before stay in force.
        http_->clear();
        EXPECT_EQ(push(), "");
        EXPECT_EQ(http_->requests("updateproduct.php").size(), 1);
        EXPECT_FALSE(pending("00001"));
    }
}

// An article edited while the push runs keeps its newer change for the next push.
TEST_F(OnlineShopPush, AnArticleChangedDuringThePushStaysPending) {
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    const int two = addShop("/t2/", "2.0", "tok2");
    addArticle("00001", "Agua", {one, two});
    http_->answer("*", "OK");
    OpencartPush::Options o = options();
    QSqlDatabase db = shop();
    bool changed = false;
    // Progress is reported during the push, which makes it the place to slip in an edit. The flag
    // limits this to the first report.
    o.progress = [&](int) {
        if (changed) return;
        changed = true;
        // Change times count whole seconds, so an edit within the current second might not look
        // newer than the sending; one second ahead it does.
        db::run(
            db,
            "update complementog set date_mod = now() + interval 1 second where id_complementog = '00001'");
    };
    ASSERT_EQ(OpencartPush(shop(), o).run(), "");
    // Both shops still receive the article. The edit affects the marking alone: being newer, it is
    // not covered by this push.
    EXPECT_EQ(http_->requests("updateproduct.php").size(), 2);
    EXPECT_TRUE(pending("00001"));
}

// Deleted articles and families are sent from the queue to every shop, and the queue is emptied.
TEST_F(OnlineShopPush, TheDeletionQueueIsSentToEveryShop) {
    addShop("/httpdocs/", "2.0", "tok1");
    addShop("/t2/", "1.5", "tok2");
    shopExec("insert into opencart_remove (tipo, item) values ('PRO', '00007'), ('CAT', '0003')");
    http_->answer("*", "OK");
    ASSERT_EQ(push(), "");
    const auto sent = http_->requests("remove.php");
    // Two entries for two shops make four requests. One shop gets the whole queue before the next,
    // so the third request already carries the second token.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].names(), (QStringList{"tipo", "item", "token"}));
    EXPECT_EQ(sent[0].field("tipo"), "PRO");
    EXPECT_EQ(sent[0].field("item"), "00007");
    EXPECT_EQ(sent[1].field("tipo"), "CAT");
    EXPECT_EQ(sent[2].field("token"), "tok2");
    EXPECT_EQ(shopScalar("select count(*) from opencart_remove").toInt(), 0);

    // A queue the shop refuses stays for the next push.
    shopExec("insert into opencart_remove (tipo, item) values ('PRO', '00008')");
    // The word is written differently here than in the ERROR replies above and must still count as
    // a failure. The entry then stays queued.
    http_->answer("remove.php", "Error: no existe");
    EXPECT_FALSE(push().isEmpty());
    EXPECT_EQ(shopScalar("select count(*) from opencart_remove").toInt(), 1);
}

TEST_F(OnlineShopPush, LogRowsOlderThanFifteenDaysGoAtTheNextPush) {
    addShop("/httpdocs/", "2.0", "tok1");
    // Sixteen and fourteen days lie on either side of the limit. group_concat joins what is left
    // into one text, which also shows that a push with nothing to send logs nothing.
    shopExec(
        "insert into opencart_log (fecha, item, resultado) values (now() - interval 16 day, 'viejo', ''), "
        "(now() - interval 14 day, 'reciente', '')");
    ASSERT_EQ(push(), "");
    EXPECT_EQ(shopScalar("select group_concat(item) from opencart_log").toString(), "reciente");
}

// Nothing is pushed when this workstation does not push or no shop is active.
TEST_F(OnlineShopPush, ThePushIsDueOnlyWithAnActiveShopOnAWorkstationThatPushes) {
    // Each check lacks one condition: first there is no shop at all, then the workstation's
    // setting is N, and last the shop is inactive.
    EXPECT_FALSE(OpencartPush::due(settings(), shop()));
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    settings().WriteString("CONFIGURACION", "pcopencart", "N");
    EXPECT_FALSE(OpencartPush::due(settings(), shop()));
    settings().WriteString("CONFIGURACION", "pcopencart", "Y");
    shopExec("update opencart set activo = 'N' where id = ?", {one});
    EXPECT_FALSE(OpencartPush::due(settings(), shop()));
}

// Pictures travel as JPEG; a stored JPEG goes as it is and bytes that are no
// picture stop the push with a message.
TEST_F(OnlineShopPush, PicturesTravelAsJpeg) {
    const QByteArray fromPng = OpencartPush::jpeg(png());
    EXPECT_TRUE(fromPng.startsWith("\xFF\xD8\xFF"));
    // A picture that is already JPEG comes back byte for byte, so it loses no quality to a second
    // compression.
    EXPECT_EQ(OpencartPush::jpeg(fromPng), fromPng);
    // The conversion throws, whereas the push below turns the same failure into its returned text
    // and leaves the article pending.
    EXPECT_THROW(OpencartPush::jpeg("no es una imagen"), webtransfer::Failure);

    const int one = addShop("/httpdocs/", "2.0", "tok1");
    addArticle("00001", "Agua", {one});
    shopExec("insert into productoimg (id, imagen) values ('00001', 'basura')");
    http_->answer("*", "OK");
    EXPECT_TRUE(push().contains("JPEG"));
    EXPECT_TRUE(pending("00001"));
}

// A sealed FTP password needs the installation key: without it the push says so
// and logs in nowhere.
TEST_F(OnlineShopPush, AWorkstationWithoutTheInstallationKeySaysItCannotReadThePassword) {
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    addArticle("00001", "Agua", {one});
    // The picture gives the push a reason to use FTP, and with that to read the sealed password.
    shopExec("insert into productoimg (id, imagen) values ('00001', ?)", {png()});
    QFile::remove(keyFile());
    http_->answer("*", "OK");
    EXPECT_TRUE(push().contains("llave de la instalación"));
    EXPECT_TRUE(ftp_->commands().isEmpty());
    // A password that was not sealed is returned as it is, even though the key file is gone.
    EXPECT_EQ(OpencartPush::ftpPassword("clara", keyFile()), "clara");
}

// The shop's address names its scheme when it is not plain http.
TEST_F(OnlineShopPush, ScriptAddresses) {
    // Without a scheme http is put in front. The slash at the end of the second address must not
    // be doubled.
    EXPECT_EQ(OpencartPush::scriptUrl("tienda.com/shop", "remove.php"),
              "http://tienda.com/shop/zeltavekopencart/remove.php");
    EXPECT_EQ(OpencartPush::scriptUrl("https://tienda.com/", "remove.php"),
              "https://tienda.com/zeltavekopencart/remove.php");
}

// Closing the program during a slow answer of a shop ends the push within a second
// or two, without a failure shown, and the article stays for the next start.
TEST_F(OnlineShopPush, AShutdownDuringASlowAnswerEndsThePushPromptly) {
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    addArticle("00001", "Agua", {one});
    http_->answer("*", "OK", 200, 60);
    // The worker gets the name of the connection, not the connection itself: Qt allows a database
    // connection to be used only in the thread that opened it.
    OpencartWorker worker(TModHotel::connectionName, options());
    QSignalSpy failures(&worker, &OpencartWorker::failed);
    worker.start();
    // Waits up to 200 times 50 ms, ten seconds, for the request to arrive, so that the stop falls
    // while the push is waiting for its answer and not before it began.
    for (int i = 0; i < 200 && http_->requests().isEmpty(); ++i)
        QThread::msleep(50);
    ASSERT_FALSE(http_->requests().isEmpty());
    EXPECT_TRUE(worker.stopAndWait(5000));
    // Delivers what may still be queued for this thread, so that a count of zero does not merely
    // mean the signal had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.count(), 0);
    EXPECT_TRUE(pending("00001"));
}

// A push that fails on its worker reports the failure to the window through a signal.
TEST_F(OnlineShopPush, TheWorkerReportsAFailure) {
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    addArticle("00001", "Agua", {one});
    http_->answer("*", "ERROR: token");
    OpencartWorker worker(TModHotel::connectionName, options());
    QSignalSpy failures(&worker, &OpencartWorker::failed);
    worker.start();
    ASSERT_TRUE(worker.wait(30000));
    // The signal may already have been counted when the worker ends. Waiting without looking first
    // would then wait for a second one that does not come.
    ASSERT_TRUE(failures.count() == 1 || failures.wait(5000));
    EXPECT_TRUE(failures.first().first().toString().contains("ERROR: token"));
}

// A shop whose address names https is reached encrypted, and only when its
// certificate is trusted.
TEST_F(OnlineShopPush, AnHttpsShopIsReachedOnlyWithATrustedCertificate) {
    const QString cert = QDir(programDir()).filePath("shop.pem"),
                  key = QDir(programDir()).filePath("shop.key");
    ASSERT_TRUE(SmtpPeer::makeCertificate(cert, key));
    HttpPeer secure(cert, key);
    ASSERT_GT(secure.port(), 0);
    secure.answer("*", "OK");
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    shopExec("update opencart set opencarturl = ? where id = ?",
             {QString("https://localhost:%1").arg(secure.port()), one});
    addArticle("00001", "Agua", {one});

    // The certificate was made by the test itself and no authority known to the push stands behind
    // it. The connection must fail before a request gets through, which the peer's empty list
    // confirms.
    const QString untrusted = push();
    EXPECT_FALSE(untrusted.isEmpty());
    EXPECT_TRUE(pending("00001"));
    EXPECT_TRUE(secure.requests().isEmpty());

    OpencartPush::Options o = options();
    // With the certificate named as authority the same push succeeds; shop and article are as
    // before, so the certificate check made the difference.
    o.limits.caFile = cert;
    EXPECT_EQ(OpencartPush(shop(), o).run(), "");
    EXPECT_EQ(secure.requests("updateproduct.php").size(), 1);
    EXPECT_FALSE(pending("00001"));
}

// An FTP host written "ftps://" gets the pictures over an encrypted connection, and a
// server that offers none never sees the password.
TEST_F(OnlineShopPush, AnFtpsHostIsLoggedInToOnlyEncrypted) {
    const QString cert = QDir(programDir()).filePath("ftp.pem"), key = QDir(programDir()).filePath("ftp.key");
    ASSERT_TRUE(SmtpPeer::makeCertificate(cert, key));
    // A second FTP peer that can encrypt, on a port of its own, next to the fixture's plain one.
    FtpPeer secure("tienda", "secreto", cert, key);
    ASSERT_GT(secure.port(), 0);
    QDir().mkpath(secure.root() + "/httpdocs/image/catalog");
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    addArticle("00001", "Agua", {one});
    shopExec("insert into productoimg (id, imagen) values ('00001', ?)", {png()});
    http_->answer("*", "OK");

    // The plain server first: it cannot encrypt, so nothing is sent to it.
    shopExec("update opencart set ftphost = 'ftps://127.0.0.1'");
    // Only the host has changed so far; the port still leads to the plain server. The authority
    // file is set already, so a missing certificate cannot be the reason for the failure.
    OpencartPush::Options o = options();
    o.limits.caFile = cert;
    EXPECT_FALSE(OpencartPush(shop(), o).run().isEmpty());
    // filter matches parts of an entry, so a password command in any form would show up here.
    EXPECT_TRUE(ftp_->commands().filter("PASS").isEmpty());
    EXPECT_TRUE(pending("00001"));

    shopExec("update opencart set ftpport = ?", {secure.port()});
    ASSERT_EQ(OpencartPush(shop(), o).run(), "");
    QFile picture(secure.root() + "/httpdocs/image/catalog/00001.jpg");
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.readAll().startsWith("\xFF\xD8\xFF"));
    const QStringList commands = secure.commands();
    // The peer masks the password and marks what came encrypted. PROT P asks for encryption of the
    // data connection too, so the picture itself is covered and not just the login.
    EXPECT_TRUE(commands.contains("PASS **** (tls)"));
    EXPECT_TRUE(commands.contains("PROT P (tls)"));
    // contains compares whole entries, so the marked login above does not match this one.
    EXPECT_FALSE(commands.contains("PASS ****"));
    EXPECT_FALSE(pending("00001"));
}

// An article saved through the shared dataset is stamped by the server's clock, the
// clock the push compares with: it goes at the next push, and again after each edit.
TEST_F(OnlineShopPush, AnArticleSavedThroughTheDataModuleGoesAtTheNextPush) {
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    shopExec("insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria) values ('0001', 'Bebidas', 'S')");
    // The dataset the program itself shares, so the change time comes from its saving and is not
    // written by the test, unlike in the tests that use addArticle.
    Dataset& a = *ModHotel->complementog;
    a.setSql("select * from complementog where cafeteria = 'S' order by id_complementog");
    a.open();
    a.append();
    a.setValue("id_tipo_comg", "0001");
    a.setValue("complementog", "Zumo");
    a.setValue("precio", 2.0);
    a.setValue("avgiva", 10.0);
    a.setValue("sincopencart", "Y");
    ASSERT_TRUE(a.tryPost());
    // The test sets no key; it can be read once the post has given the article one. The next
    // statement needs it to tie the article to the shop.
    const QString key = a.text("id_complementog");
    shopExec("insert into opencart_comg (id_complementog, id_opencart) values (?, ?)", {key, one});
    http_->answer("*", "OK");

    ASSERT_EQ(push(), "");
    ASSERT_EQ(http_->requests("updateproduct.php").size(), 1);
    EXPECT_EQ(http_->requests("updateproduct.php")[0].field("nombre"), "Zumo");
    http_->clear();
    // With no edit in between nothing may be sent, which shows that the send time recorded by the
    // first push covers the time of the save.
    ASSERT_EQ(push(), "");
    EXPECT_TRUE(http_->requests("updateproduct.php").isEmpty());

    QThread::msleep(1100); // change times count whole seconds
    // The new article is still the current row, so this changes the same record, and its new save
    // time makes it due once more.
    a.edit();
    a.setValue("complementog", "Zumo de naranja");
    ASSERT_TRUE(a.tryPost());
    ASSERT_EQ(push(), "");
    ASSERT_EQ(http_->requests("updateproduct.php").size(), 1);
    EXPECT_EQ(http_->requests("updateproduct.php")[0].field("nombre"), "Zumo de naranja");
}
