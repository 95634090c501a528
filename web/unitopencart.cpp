#include "web/unitopencart.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/secrets.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "web/opencartpush.h"
#include "web/webtransfer.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitopencart.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

Tfrmopencart* frmopencart = nullptr;
Tfrmopencart::Push Tfrmopencart::push;

struct Tfrmopencart::FtpInput {
    webtransfer::FtpSettings ftp;
    QString path;
};

namespace {

QString keyFile() {
    return RegConfig::current().installationKeyFileName();
}

Dataset* shops() {
    return ModHotel->opencart;
}

} // namespace

QString Tfrmopencart::scriptsFolder() {
    return QDir(MainWindowState::programDir()).filePath("xampp/htdocs/zeltavekopencart");
}

const QStringList& Tfrmopencart::scriptFiles() {
    // token.php has to stay first: AdvGlowButton2Click skips entry 0 when it looks for missing
    // files, because that file is written only later. A new script needs its name here and its
    // file in scriptsFolder().
    static const QStringList files{
        "token.php",         "install.php",     "order_product.php",   "order_shipping.php",
        "orders.php",        "updateorder.php", "updateproduct.php",   "updatecategory.php",
        "cattree.php",       "repaircat.php",   "remove.php",          "product_category.php",
        "product_image.php", "funciones.php",   "product_special.php", "updatetallas.php"};
    return files;
}

bool Tfrmopencart::validToken(const QString& token) {
    // The + refuses an empty token, so installing without one stops before any connection.
    // Allowing other characters would need escaping in the PHP text and in the address of
    // install.php.
    static const QRegularExpression letters("^[A-Za-z0-9]+$");
    return letters.match(token).hasMatch();
}

Tfrmopencart::Tfrmopencart(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmopencart>()) {
    ui->setupUi(this);
    JvDBGrid1 = ui->JvDBGrid1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    DBCheckBox1 = ui->DBCheckBox1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    edtpasswd = ui->edtpasswd;
    DBEdit5 = ui->DBEdit5;
    DBEdit6 = ui->DBEdit6;
    DBEdit7 = ui->DBEdit7;
    cmbversion = ui->cmbversion;
    cmbpasivo = ui->cmbpasivo;
    DBEdit8 = ui->DBEdit8;
    DBCheckBox2 = ui->DBCheckBox2;
    cmbtarifa = ui->cmbtarifa;
    CheckBox1 = ui->CheckBox1;
    AdvGlowButton1 = ui->AdvGlowButton1;
    AdvGlowButton2 = ui->AdvGlowButton2;
    AdvGlowButton3 = ui->AdvGlowButton3;
    AdvGlowButton4 = ui->AdvGlowButton4;
    BtnIdioma = ui->BtnIdioma;
    panelinstalacion = ui->panelinstalacion;
    Memo1 = ui->Memo1;
    Memo1->setReadOnly(true);
    panelinstalacion->hide();
    edtpasswd->setEchoMode(QLineEdit::Password);
    DBEdit6->setEchoMode(QLineEdit::Password);
    AdvGlowButton2->setEnabled(false);

    connect(CheckBox1, &QCheckBox::clicked, this, &Tfrmopencart::CheckBox1Click);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &Tfrmopencart::AdvGlowButton1Click);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &Tfrmopencart::AdvGlowButton2Click);
    connect(AdvGlowButton3, &QPushButton::clicked, this, &Tfrmopencart::AdvGlowButton3Click);
    connect(AdvGlowButton4, &QPushButton::clicked, this, &Tfrmopencart::AdvGlowButton4Click);
    frmopencart = this;
    FormCreate();
}

Tfrmopencart::~Tfrmopencart() {
    // Covers a window destroyed without a close event. FormClose still uses ModHotel, so that
    // object has to outlive the window.
    FormClose();
    if (frmopencart == this) frmopencart = nullptr;
}

void Tfrmopencart::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    if (push.pause) push.pause();
    Dataset* d = shops();
    if (!d->isOpen()) d->open();
    if (d->isEmpty()) {
        d->append();
        d->post();
    }

    cmbversion->addItem("1.5.x", "1.5");
    cmbversion->addItem("2.0.x", "2.0");
    cmbpasivo->addItem(TFrmFunciones::textInLanguage("Activo"), "N");
    cmbpasivo->addItem(TFrmFunciones::textInLanguage("Pasivo"), "Y");
    cmbtarifa->addItem(QString());
    Dataset* tarifas = ModHotel->Tarifa;
    if (!tarifas->isOpen()) tarifas->open();
    for (int i = 0; i < tarifas->recordCount(); ++i)
        cmbtarifa->addItem(tarifas->valueAt(i, "nombre").toString(), tarifas->valueAt(i, "id_tarifa"));

    setupGrid(JvDBGrid1, d, {"opencarturl"}, {"Tiendas"});
    JvDBNavigator1->setDataset(d);
    JvDBNavigator1->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                       DbNavigator::Last, DbNavigator::Insert, DbNavigator::Edit,
                                       DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh});
    new FieldLink(d, "activo", DBCheckBox1, "Y", "N");
    new FieldLink(d, "ftphost", DBEdit1);
    new FieldLink(d, "ftpport", DBEdit2);
    new FieldLink(d, "ftpuser", DBEdit3);
    new FieldLink(d, "ftppath", DBEdit5);
    new FieldLink(d, "token", DBEdit6);
    new FieldLink(d, "opencarturl", DBEdit7);
    new FieldLink(d, "version", cmbversion);
    new FieldLink(d, "ftppasivo", cmbpasivo);
    new FieldLink(d, "txttallas", DBEdit8);
    new FieldLink(d, "sinctallas", DBCheckBox2, "Y", "N");
    new FieldLink(d, "id_tarifa_oferta", cmbtarifa);
    connect(d, &Dataset::currentChanged, this, &Tfrmopencart::showPassword);
    connect(d, &Dataset::rowsReset, this, &Tfrmopencart::showPassword);
    // The password is sealed as soon as it is typed; the clear text lives only in this field.
    connect(edtpasswd, &QLineEdit::textEdited, this, [d](const QString& typed) {
        try {
            if (d->state() == Dataset::State::Browse) d->edit();
            d->setValue("ftppasswd", typed.isEmpty() ? QString() : secrets::protect(typed, keyFile()));
        } catch (const std::exception& e) {
            dialogs::ShowMessage(QString::fromStdString(e.what()));
        }
    });
    // An address typed with its own scheme ("https://...") is used as typed.
    auto showScheme = [this](const QString& url) { ui->Label8->setVisible(!url.contains("://")); };
    connect(DBEdit7, &QLineEdit::textChanged, this, showScheme);
    showScheme(DBEdit7->text());
    showPassword();
    if (d->state() == Dataset::State::Browse) d->edit();
    CheckBox1->setChecked(RegConfig::current().ReadString("CONFIGURACION", "pcopencart", "Y") == "Y");
}

void Tfrmopencart::showPassword() {
    // clear() emits textChanged but not textEdited, so emptying the field here does not touch the
    // stored password.
    edtpasswd->clear();
    const bool stored = !shops()->isEmpty() && !shops()->text("ftppasswd").isEmpty();
    edtpasswd->setPlaceholderText(stored ? QStringLiteral("••••••••") : QString());
}

// Saves the row being edited; a value the server refuses is told and stays in the
// fields, and nothing leaves this function (it also runs from the destructor).
bool Tfrmopencart::saveShop() {
    Dataset* d = shops();
    const Dataset::State s = d->state();
    if (s != Dataset::State::Edit && s != Dataset::State::Insert) return true;
    const QString sentence = TFrmFunciones::knownTranslation("No se han guardado los datos de la tienda.");
    try {
        return d->tryPost();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e, sentence));
    } catch (const std::exception& e) {
        dialogs::ShowMessage(sentence + "\n" + QString::fromStdString(e.what()));
    }
    return false;
}

void Tfrmopencart::FormClose() {
    if (closed_) return;
    closed_ = true;
    // Leaving without a saved row gives up the refused change, never the push.
    if (!saveShop()) {
        try {
            shops()->cancel();
        } catch (const std::exception&) {
        }
    }
    if (push.resume) push.resume();
}

void Tfrmopencart::closeEvent(QCloseEvent* event) {
    // A refused value keeps the window open so it can be mended.
    if (!closed_ && !saveShop()) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void Tfrmopencart::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    panelinstalacion->setGeometry(rect());
}

void Tfrmopencart::CheckBox1Click() {
    // Only this workstation stops or starts pushing; the others keep their own setting.
    RegConfig::current().WriteString("CONFIGURACION", "pcopencart", CheckBox1->isChecked() ? "Y" : "N");
}

void Tfrmopencart::AdvGlowButton4Click() {
    Dataset* d = shops();
    if (d->state() == Dataset::State::Browse) d->edit();
    d->setValue("id_tarifa_oferta", QVariant());
    cmbtarifa->setCurrentIndex(0);
}

// Reads the fields on the window, so values not yet posted can be tried. Throws
// webtransfer::Failure on a bad port; both callers call it inside their try.
Tfrmopencart::FtpInput Tfrmopencart::typedFtp() const {
    FtpInput in;
    bool ok = false;
    const QString portText = DBEdit2->text().trimmed();
    // Surrounding blanks are already dropped: " 21 " gives 21, while an empty field or "21a"
    // leaves ok false.
    in.ftp.port = portText.toInt(&ok);
    if (!ok)
        throw webtransfer::Failure(
            QString("\"%1\" no es un número entero válido. / \"%1\" is not a valid integer value.")
                .arg(portText));
    in.ftp.host = DBEdit1->text().trimmed();
    in.ftp.user = DBEdit3->text();
    // The field is empty unless the user has typed since the row was shown, so empty means the
    // stored password, which has to be unsealed first.
    in.ftp.password = edtpasswd->text().isEmpty()
                          ? OpencartPush::ftpPassword(shops()->text("ftppasswd"), keyFile())
                          : edtpasswd->text();
    in.ftp.passive = cmbpasivo->currentData().toString() == "Y";
    in.path = DBEdit5->text().trimmed();
    return in;
}

void Tfrmopencart::AdvGlowButton1Click() {
    try {
        const FtpInput in = typedFtp();
        webtransfer::FtpSession ftp(in.ftp, webtransfer::Limits{});
        // Making and removing a folder shows that the account may write in the path, which a plain
        // login would not, and leaves nothing behind.
        ftp.commands(in.path, {"MKD testzelta", "RMD testzelta"});
    } catch (const std::exception& e) {
        dialogs::alert(QString::fromStdString(e.what()));
        return;
    }
    dialogs::ShowMessage("OK");
    AdvGlowButton2->setEnabled(true);
}

void Tfrmopencart::installLine(const QString& text) {
    Memo1->appendPlainText(text);
    // The installation runs on the window's own thread without going back to the event loop;
    // repaint() paints at once, where update() would show nothing until the end.
    Memo1->repaint();
    repaint();
}

void Tfrmopencart::AdvGlowButton2Click() {
    Memo1->clear();
    panelinstalacion->setGeometry(rect());
    panelinstalacion->raise();
    panelinstalacion->show();
    const QString folder = scriptsFolder();
    try {
        const QString token = shops()->text("token");
        if (!validToken(token))
            throw webtransfer::Failure(
                TFrmFunciones::knownTranslation("La clave privada solo puede tener letras y números."));
        for (const QString& name : scriptFiles().mid(1))
            if (!QFile::exists(QDir(folder).filePath(name)))
                throw webtransfer::Failure("Falta un fichero del módulo / A file of the module is missing: " +
                                           QDir(folder).filePath(name));

        installLine("Connecting to FTP server.");
        const FtpInput in = typedFtp();
        webtransfer::FtpSession ftp(in.ftp, webtransfer::Limits{});
        installLine("Connected to FTP server.");
        installLine("Changing path.");
        const QStringList names = ftp.list(in.path);
        if (!names.contains("zeltavekopencart")) ftp.commands(in.path, {"MKD zeltavekopencart"});
        QString target = in.path;
        if (!target.isEmpty() && !target.endsWith('/')) target += '/';
        target += "zeltavekopencart/";

        installLine("Uploading files..");
        for (const QString& name : scriptFiles()) {
            // The token file holds the shop's secret: it is built in memory and goes
            // only to the shop, never into the folder this workstation's web server serves.
            if (name == "token.php") {
                ftp.upload(target, name, "<?php $token = \"" + token.toLatin1() + "\" ?>");
                continue;
            }
            QFile f(QDir(folder).filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                throw webtransfer::Failure("Falta un fichero del módulo / A file of the module is missing: " +
                                           f.fileName());
            ftp.upload(target, name, f.readAll());
        }
        installLine("All files uploaded... disconnecting.");
        installLine("Installing module.");
        // The token goes in the body: an address ends up in the web server's logs.
        const QString reply =
            webtransfer::postForm(OpencartPush::scriptUrl(shops()->text("opencarturl"), "install.php"),
                                  {{"token", token}}, webtransfer::Limits{});
        if (OpencartPush::refused(reply))
            throw webtransfer::Failure("install.php: " + reply.trimmed().left(2000));
        installLine("Done.");
    } catch (const std::exception& e) {
        dialogs::alert(QString::fromStdString(e.what()));
        return;
    }
    panelinstalacion->hide();
    dialogs::ShowMessage("OK");
}

void Tfrmopencart::AdvGlowButton3Click() {
    panelinstalacion->hide();
}
