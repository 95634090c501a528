#include "tests/web/webfixture.h"
#include "web/unitopencart.h"
#include "web/unitopencart_log.h"
#include "widgets/touchbutton.h"

#include <QTableView>
#include <sys/inotify.h>
#include <unistd.h>

// The shop settings window on the shared shop rows, against a local FTP peer and a
// local HTTP peer standing for the shop.
class OpencartWindow : public WebTest {
  protected:
    void SetUp() override {
        WebTest::SetUp();
        // The hooks are static, shared by all windows, so they must be in place before a test
        // opens one: the pause is already expected once the window is open.
        Tfrmopencart::push.pause = [this] { ++paused_; };
        Tfrmopencart::push.resume = [this] { ++resumed_; };
    }
    void TearDown() override {
        // The window goes first, while the hooks, the peers and the database still exist. The
        // hooks are cleared next because they capture this fixture, which is about to be
        // destroyed.
        window_.reset();
        Tfrmopencart::push = {};
        WebTest::TearDown();
    }
    Tfrmopencart* open() {
        // The new window is built before the assignment destroys the old one. A test that reopens
        // therefore resets window_ first, so that two windows never share the row. The fixture
        // keeps ownership of the returned pointer.
        window_ = std::make_unique<Tfrmopencart>();
        return window_.get();
    }
    // Fills the fields of the current row for the FTP peer and the HTTP peer.
    void typeShop(Tfrmopencart* w, const QString& token = "abc123") {
        w->DBEdit1->setText("127.0.0.1");
        // In Qt, setText does not emit textEdited, which stands for typing by the user, so each
        // field emits it by hand.
        emit w->DBEdit1->textEdited(w->DBEdit1->text());
        w->DBEdit2->setText(QString::number(ftp_->port()));
        emit w->DBEdit2->textEdited(w->DBEdit2->text());
        w->DBEdit3->setText("tienda");
        emit w->DBEdit3->textEdited("tienda");
        w->edtpasswd->setText("secreto");
        emit w->edtpasswd->textEdited("secreto");
        w->DBEdit6->setText(token);
        emit w->DBEdit6->textEdited(token);
        w->DBEdit7->setText(http_->address());
        emit w->DBEdit7->textEdited(http_->address());
        w->cmbpasivo->setCurrentIndex(1);
    }
    // The bridge scripts beside the program, each holding its own name.
    void writeScripts(const QString& except = {}) {
        QDir().mkpath(Tfrmopencart::scriptsFolder());
        // The first name, token.php, is skipped because the installation produces that file
        // itself. An empty except matches no name, so the whole set is written.
        for (const QString& name : Tfrmopencart::scriptFiles().mid(1)) {
            if (name == except) continue;
            QFile f(QDir(Tfrmopencart::scriptsFolder()).filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write("<?php // " + name.toUtf8() + " ?>");
        }
    }
    // The folder is appended to the peer's root without a separator, so it needs its leading
    // slash. Subfolders are not listed.
    QStringList stored(const QString& folder) { return QDir(ftp_->root() + folder).entryList(QDir::Files); }
    bool sawAlert(const QString& fragment) {
        // Only alerts count, so the same words in another kind of dialog do not match. The list
        // keeps growing, which is why tests with several cases clear it between them.
        for (const auto& s : dialogs_->seen)
            if (s.kind == dialogs::Kind::Alert && s.text.contains(fragment)) return true;
        return false;
    }

    std::unique_ptr<Tfrmopencart> window_;
    int paused_ = 0, resumed_ = 0;
};

TEST_F(OpencartWindow, OpeningOnNoShopMakesOneInactiveRowAndThePushWaitsMeanwhile) {
    Tfrmopencart* w = open();
    EXPECT_EQ(paused_, 1);
    EXPECT_EQ(shopScalar("select count(*) from opencart").toInt(), 1);
    // Joins 'N', 21 and '/httpdocs/' into one string. A null in any of the three would make the
    // whole concat null and fail the comparison too.
    EXPECT_EQ(shopScalar("select concat(activo, ftpport, ftppath) from opencart").toString(),
              "N21/httpdocs/");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$")
                    .match(shopScalar("select token from opencart").toString())
                    .hasMatch());
    EXPECT_EQ(w->DBEdit6->echoMode(), QLineEdit::Password);
    // The installation stays disabled until a connection test has succeeded.
    EXPECT_FALSE(w->AdvGlowButton2->isEnabled());
    EXPECT_TRUE(w->CheckBox1->isChecked());

    // Unticking stops the push of this workstation only: a setting of its own.
    w->CheckBox1->click();
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "pcopencart", ""), "N");
    w->CheckBox1->click();
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "pcopencart", ""), "Y");

    typeShop(w);
    // isHidden reads the label's own flag; isVisible would be false for any child here, as the
    // window is never shown. The label shows for the peer's address and hides for an https one.
    EXPECT_FALSE(w->findChild<QLabel*>("Label8")->isHidden());
    w->DBEdit7->setText("https://tienda.example");
    EXPECT_TRUE(w->findChild<QLabel*>("Label8")->isHidden());
    typeShop(w);
    w->close();
    EXPECT_EQ(resumed_, 1);
    // No explicit save was made: closing the window stored the typed row.
    EXPECT_EQ(shopScalar("select ftpuser from opencart").toString(), "tienda");
}

// A value the server refuses (a port of letters) is told at the close, which keeps
// the window open to mend it; a window destroyed with it gives the value up without
// throwing, and the push starts again either way.
TEST_F(OpencartWindow, ARefusedValueAtTheCloseIsToldAndThePushAlwaysResumes) {
    Tfrmopencart* w = open();
    w->show();
    typeShop(w);
    w->DBEdit2->setText("abc");
    emit w->DBEdit2->textEdited("abc");
    EXPECT_NO_THROW(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(dialogs_->saw("No se han guardado los datos de la tienda."));
    EXPECT_EQ(resumed_, 0);
    EXPECT_NO_THROW(window_.reset());
    EXPECT_EQ(resumed_, 1);
    EXPECT_EQ(shopScalar("select ftpport from opencart").toInt(), 21);

    dialogs_->seen.clear();
    w = open();
    w->show();
    typeShop(w);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(dialogs_->saw("not saved"));
    EXPECT_EQ(resumed_, 2);
    EXPECT_EQ(shopScalar("select ftpport from opencart").toInt(), ftp_->port());
}

// The FTP password is sealed with the installation key as it is typed and never shown;
// one kept in the clear by an older version is sealed at the next save.
TEST_F(OpencartWindow, TheFtpPasswordIsKeptSealed) {
    // Inserted before the window opens, so the window finds this row, with its password in the
    // clear, instead of making one.
    shopExec(
        "insert into opencart (activo, token, ftppasswd, ftpport, ftppath) values ('N', 'abc', 'viejo', 21, "
        "'/')");
    Tfrmopencart* w = open();
    EXPECT_TRUE(w->edtpasswd->text().isEmpty());
    EXPECT_FALSE(w->edtpasswd->placeholderText().isEmpty());
    // Editing an unrelated field is enough to have the row saved on closing, and the untouched
    // password must come out sealed with its value intact.
    w->DBEdit3->setText("otro");
    emit w->DBEdit3->textEdited("otro");
    w->close();
    QString sealed = shopScalar("select ftppasswd from opencart").toString();
    EXPECT_TRUE(secrets::isProtected(sealed));
    EXPECT_EQ(secrets::unprotect(sealed, keyFile()), "viejo");

    window_.reset();
    w = open();
    w->edtpasswd->setText("nuevo");
    emit w->edtpasswd->textEdited("nuevo");
    w->close();
    sealed = shopScalar("select ftppasswd from opencart").toString();
    EXPECT_FALSE(sealed.contains("nuevo"));
    // Read back through the push's own function, which proves that the push can use what the
    // window stores.
    EXPECT_EQ(OpencartPush::ftpPassword(sealed, keyFile()), "nuevo");
}

// A token must be letters and digits: it is written into a PHP file on the shop.
TEST_F(OpencartWindow, ATokenWithOtherCharactersIsRefused) {
    Tfrmopencart* w = open();
    const QString before = shopScalar("select token from opencart").toString();
    for (const QString& bad : {QString("ab\"c"), QString("a$b"), QString("a b")}) {
        SCOPED_TRACE(bad.toStdString());
        w->DBEdit6->setText(bad);
        emit w->DBEdit6->textEdited(bad);
        EXPECT_FALSE(ModHotel->opencart->tryPost());
        EXPECT_TRUE(dialogs_->saw("solo puede tener letras y números"));
        EXPECT_EQ(shopScalar("select token from opencart").toString(), before);
        EXPECT_FALSE(Tfrmopencart::validToken(bad));
    }
    EXPECT_TRUE(Tfrmopencart::validToken("Ab09"));
}

TEST_F(OpencartWindow, TheConnectionTestMakesAndRemovesAFolderThenAllowsTheInstall) {
    QDir().mkpath(ftp_->root() + "/httpdocs");
    Tfrmopencart* w = open();
    typeShop(w);
    w->AdvGlowButton1Click();
    EXPECT_TRUE(dialogs_->saw("OK"));
    EXPECT_TRUE(w->AdvGlowButton2->isEnabled());
    const QStringList commands = ftp_->commands();
    EXPECT_FALSE(commands.filter(QRegularExpression("^CWD /httpdocs/?$")).isEmpty());
    // indexOf gives -1 for a command that was not sent, so a missing RMD fails here as well as one
    // sent before the MKD.
    EXPECT_GT(commands.indexOf("RMD testzelta"), commands.indexOf("MKD testzelta"));
    EXPECT_TRUE(commands.contains("EPSV"));
    EXPECT_FALSE(QDir(ftp_->root() + "/httpdocs/testzelta").exists());
}

TEST_F(OpencartWindow, TheConnectionTestFails) {
    QDir().mkpath(ftp_->root() + "/httpdocs");
    // Each case spoils one field of an otherwise working form, so the alert can only come from
    // that field.
    struct Case {
        const char* name;
        std::function<void(Tfrmopencart*)> spoil;
        const char* message;
    } cases[] = {
        {"port", [](Tfrmopencart* w) { w->DBEdit2->setText("21a"); }, "\"21a\" is not a valid integer value"},
        {"password", [](Tfrmopencart* w) { w->edtpasswd->setText("mala"); }, "FTP"},
        {"folder", [](Tfrmopencart* w) { w->DBEdit5->setText("/nohay/"); }, "FTP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        dialogs_->seen.clear();
        Tfrmopencart* w = open();
        typeShop(w);
        // typeShop leaves the folder alone and the row outlives each window, so a good folder is
        // set before the case spoils its field.
        w->DBEdit5->setText("/httpdocs/");
        c.spoil(w);
        w->AdvGlowButton1Click();
        EXPECT_TRUE(sawAlert(c.message));
        EXPECT_FALSE(dialogs_->saw("OK"));
        EXPECT_FALSE(w->AdvGlowButton2->isEnabled());
    }
}

// The installation uploads the scripts in their order with the token file first,
// calls the shop's install script with the token and says OK only when it agreed.
// A second installation finds the folder and uploads over it.
TEST_F(OpencartWindow, TheInstallationUploadsTheScriptsAndChecksTheShopsAnswer) {
    QDir().mkpath(ftp_->root() + "/httpdocs/zeltavekopencart_old");
    writeScripts();
    http_->answer("install.php", "Instalado");
    Tfrmopencart* w = open();
    typeShop(w, "Tok3n");
    w->AdvGlowButton2Click();
    EXPECT_FALSE(w->panelinstalacion->isVisible());
    EXPECT_TRUE(dialogs_->saw("OK"));
    EXPECT_EQ(w->Memo1->toPlainText().split('\n'),
              (QStringList{"Connecting to FTP server.", "Connected to FTP server.", "Changing path.",
                           "Uploading files..", "All files uploaded... disconnecting.", "Installing module.",
                           "Done."}));
    QStringList stores;
    for (const QString& c : ftp_->commands())
        if (c.startsWith("STOR ")) stores << c.mid(5);
    EXPECT_EQ(stores, Tfrmopencart::scriptFiles());
    QFile token(ftp_->root() + "/httpdocs/zeltavekopencart/token.php");
    ASSERT_TRUE(token.open(QIODevice::ReadOnly));
    EXPECT_EQ(token.readAll(), "<?php $token = \"Tok3n\" ?>");
    QFile updater(ftp_->root() + "/httpdocs/zeltavekopencart/updateproduct.php");
    ASSERT_TRUE(updater.open(QIODevice::ReadOnly));
    EXPECT_EQ(updater.readAll(), "<?php // updateproduct.php ?>");
    EXPECT_FALSE(QFile::exists(QDir(Tfrmopencart::scriptsFolder()).filePath("token.php")));
    const auto calls = http_->requests("install.php");
    ASSERT_EQ(calls.size(), 1);
    // The token travels in the body, so no server log of addresses holds it.
    EXPECT_EQ(calls[0].method, "POST");
    EXPECT_FALSE(calls[0].path.contains("Tok3n"));
    EXPECT_EQ(calls[0].field("token"), "Tok3n");
    EXPECT_EQ(calls[0].agent, "Mozilla/3.0 (compatible; Zelta Vek)");
    EXPECT_EQ(ftp_->commands().filter("MKD").size(), 1);

    dialogs_->seen.clear();
    w->AdvGlowButton2Click();
    EXPECT_TRUE(dialogs_->saw("OK"));
    EXPECT_EQ(ftp_->commands().filter("MKD").size(), 1);
    EXPECT_EQ(stored("/httpdocs/zeltavekopencart").size(), Tfrmopencart::scriptFiles().size());
}

// A packaged install has its scripts in a folder the program cannot write, which
// is also the folder the local web server serves: the installation still works and
// the shop's secret is written nowhere there.
TEST_F(OpencartWindow, TheInstallationWorksFromAReadOnlyScriptsFolderAndLeavesNoSecretThere) {
    QDir().mkpath(ftp_->root() + "/httpdocs");
    writeScripts();
    const QString folder = Tfrmopencart::scriptsFolder();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    struct Writable {
        QString folder;
        ~Writable() { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    } writableAfter{folder};
    // The kernel's record of every name made in the folder, also one removed again
    // (a test running as root writes through the permissions).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO), 0);
    http_->answer("install.php", "Instalado");
    Tfrmopencart* w = open();
    typeShop(w, "S3creto");
    w->AdvGlowButton2Click();
    EXPECT_TRUE(dialogs_->saw("OK"));
    QStringList made;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len) made << QString::fromLocal8Bit(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_EQ(made, QStringList());
    QFile token(ftp_->root() + "/httpdocs/zeltavekopencart/token.php");
    ASSERT_TRUE(token.open(QIODevice::ReadOnly));
    EXPECT_EQ(token.readAll(), "<?php $token = \"S3creto\" ?>");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), Tfrmopencart::scriptFiles().size() - 1);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("token.php")));
}

TEST_F(OpencartWindow, AFailedInstallationSaysWhatFailedAndKeepsItsLines) {
    QDir().mkpath(ftp_->root() + "/httpdocs");
    struct Case {
        const char* name;
        QString missing;
        QString answer;
        const char* message;
    } cases[] = {
        {"missing script", "funciones.php", "OK", "funciones.php"},
        {"shop refuses", QString(), "ERROR: token incorrecto", "ERROR: token incorrecto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts left by an earlier case would supply the very file that this case needs to be
        // missing.
        QDir(Tfrmopencart::scriptsFolder()).removeRecursively();
        writeScripts(c.missing);
        http_->answer("install.php", c.answer);
        window_.reset();
        dialogs_->seen.clear();
        Tfrmopencart* w = open();
        typeShop(w);
        // The panel's isVisible can be true only while its window is shown.
        w->show();
        w->AdvGlowButton2Click();
        EXPECT_TRUE(sawAlert(c.message));
        EXPECT_FALSE(dialogs_->saw("OK"));
        EXPECT_TRUE(w->panelinstalacion->isVisible());
        EXPECT_FALSE(QFile::exists(QDir(Tfrmopencart::scriptsFolder()).filePath("token.php")));
        w->AdvGlowButton3Click();
        EXPECT_FALSE(w->panelinstalacion->isVisible());
    }
    // The missing script stopped the installation before anything was uploaded.
    EXPECT_EQ(ftp_->commands().filter("STOR").size(), Tfrmopencart::scriptFiles().size());
}

// The log window shows the newest answers first, as plain text, and the articles waiting.
TEST_F(OpencartWindow, TheLogShowsTheAnswersAndTheArticlesWaiting) {
    const int one = addShop("/httpdocs/", "2.0", "tok1");
    addArticle("00001", "Agua", {one});
    addArticle("00002", "Vino", {one});
    // Moves the last push of 00002 past its last change, so only 00001 is still waiting.
    shopExec("update complementog set date_sinc = now() where id_complementog = '00002'");
    // The older answer is inserted first, so showing the newest first cannot come from insertion
    // order.
    shopExec("insert into opencart_log (fecha, item, resultado) values (now() - interval 1 hour, 'PRODUCTO - "
             "Viejo', 'ok'), (now(), 'PRODUCTO - Agua', '<b>hecho</b>')");
    Topencart_log log;
    EXPECT_EQ(log.JvDBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(log.JvDBGrid1->model()->index(0, 2).data().toString(), "PRODUCTO - Agua");
    // Read as HTML, the text would come back as "hecho" without its tags.
    EXPECT_EQ(log.DBMemo1->toPlainText(), "<b>hecho</b>");
    EXPECT_EQ(log.JvDBGrid2->model()->rowCount(), 1);
    EXPECT_EQ(log.JvDBGrid2->model()->index(0, 1).data().toString(), "Agua");
    EXPECT_TRUE(log.Timer1->isActive());
    EXPECT_EQ(log.Timer1->interval(), 5000);

    shopExec(
        "insert into opencart_log (fecha, item, resultado) values (now() + interval 1 minute, 'CATEGORIA - "
        "Bebidas', 'nuevo')");
    shopExec("update complementog set date_sinc = now() + interval 1 day");
    // Called directly instead of waiting five seconds. The memo must move to the new first row,
    // and no article waits once date_sinc lies in the future.
    log.Timer1Timer();
    EXPECT_EQ(log.JvDBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(log.DBMemo1->toPlainText(), "nuevo");
    EXPECT_EQ(log.JvDBGrid2->model()->rowCount(), 0);

    // Unticked, the timer reads nothing.
    log.CheckBox1->setChecked(false);
    shopExec("delete from opencart_log");
    log.Timer1Timer();
    EXPECT_EQ(log.JvDBGrid1->model()->rowCount(), 3);
    // The button reads again even while the box is unticked.
    log.AdvGlowButton1Click();
    EXPECT_EQ(log.JvDBGrid1->model()->rowCount(), 0);
}
