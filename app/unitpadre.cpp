#include "app/unitpadre.h"
#include "app/wiring.h"

#include "core/dialogs.h"
#include "core/restorewatch.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/schemainstaller.h"
#include "printing/unitfunciones_devices.h"
#include "web/opencartworker.h"
#include "widgets/unitcargando.h"

#include "ui_unitpadre.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <csignal>

// Set from the command line before the window is built, because the constructor may already create
// the databases; createDatabasesIfNew is where it is used.
static bool createWithSample = false;
void setCreateWithSample(bool on) {
    createWithSample = on;
}

static const QString lostConnection =
    QStringLiteral("Conexión con base de datos perdida / Lost DB connection ");

TFrmPadre::TFrmPadre(TFrmCargando* splash, QWidget* parent)
    : MainWindowState(parent), ui(std::make_unique<Ui::TFrmPadre>()), splash_(splash) {
    ui->setupUi(this);
    setObjectName("FrmPadre");
    setWindowTitle("Vek");
    setupMenu();
    // The menu's own buttons, before any window of the menu is made a child of this one:
    // denials never reach the keys of another window.
    menuButtons_ = findChildren<TouchButton*>();

    auto makeTimer = [this](int ms, void (TFrmPadre::*slot)()) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    Timer = makeTimer(30000, &TFrmPadre::TimerTimer);
    Timer1 = makeTimer(1000, &TFrmPadre::Timer1Timer);
    Timer2 = makeTimer(300000, &TFrmPadre::Timer2Timer);
    timerclose = makeTimer(1000, &TFrmPadre::timercloseTimer);
    timercocina = makeTimer(10000, &TFrmPadre::timercocinaTimer);
    timerrestore = makeTimer(2000, &TFrmPadre::timerrestoreTimer);
    timeropencart = makeTimer(45000, &TFrmPadre::timeropencartTimer);
    Timer1->start();
    Timer2->start();

    FormCreate();
}

// The shared pointer is cleared before the object is deleted, so RegConfig::current() is not left
// on freed memory. The file names are compared so that settings from another file, made current in
// the meantime, stay in place.
TFrmPadre::~TFrmPadre() {
    if (RegConfig::current().fileName() == (regconfig ? regconfig->fileName() : QString()))
        RegConfig::setCurrent(nullptr);
    delete regconfig;
    regconfig = nullptr;
}

// VEK_DB_DIR wins when it is set; otherwise the folder lies under the user's data location, for
// example ~/.local/share/vek/zeltaserver on a default Linux desktop. startServer hands its script
// the same environment, so the variable reaches both sides.
static QString serverDir() {
    QString d = qEnvironmentVariable("VEK_DB_DIR");
    if (!d.isEmpty()) return d;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath("vek/zeltaserver");
}

// Keeps the text in startLog as well as on the splash. No event loop runs during the start, so
// pending events are handled here or the splash would not repaint.
void TFrmPadre::splashStep(const QString& text) {
    startLog << text;
    if (splash_) splash_->step(text);
    QApplication::processEvents();
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. The pid must be
// above zero because kill() takes 0 and negative numbers as process groups. A missing file, text
// that is not a number or a process of another user all give false.
bool TFrmPadre::serverProcessRunning() const {
    QFile f(QDir(serverDir()).filePath("mysqld.pid"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    bool ok = false;
    qint64 pid = QString::fromLatin1(f.readAll()).trimmed().toLongLong(&ok);
    return ok && pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Starts this workstation's own server in the background; only a server on this
// machine is ours to start.
void TFrmPadre::startServer() {
    QString host = regconfig->ReadString("CONFIGURACION", "ServidorRed", "127.0.0.1");
    if (!db::isLocalHost(host)) return;
    QString script = qEnvironmentVariable("VEK_DBSERVER");
    if (script.isEmpty()) {
        // An installed program carries the script beside it; a build uses the source tree's.
        script = QDir(programDir()).filePath("dbserver");
        if (!QFileInfo(script).isExecutable()) script = QDir(VEK_SCRIPTS_DIR).filePath("dbserver");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEK_DB_PORT", regconfig->ReadString("CONFIGURACION", "dbport", "4306"));
    env.insert("VEK_BIN", QCoreApplication::applicationFilePath());
    // The web pages' account gets its rights on the database this workstation uses.
    env.insert("VEK_SHOP_DB", regconfig->ReadString("CONFIGURACION", "nombrebd", "zeltahotel"));
    QProcess p;
    p.setProgram(script);
    p.setArguments({"start"});
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.startDetached(); // a failure here is met by the connection tries that follow
}

// The settings window, shown modally after a failed connection so that the
// server, port, user and password can be corrected for the next start.
static void openRepairWindow() {
    // Without a factory registered for this class there is no window to offer and the start simply
    // ends. The window is deleted here, after the modal run, because it is created without being
    // handed to another owner.
    const MenuWindowFactory factory = menuWindow(repairWindowClass);
    if (!factory) return;
    QWidget* window = factory();
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialogs::runModal(dialog);
        delete dialog;
    } else {
        delete window;
    }
}

// A database of another kind under the configured name: most likely a wrong name
// or server, so the settings window follows, as after a failed connection.
static QString missingTablesText(const schema::MissingTables& e) {
    const QString name = e.database();
    return TFrmFunciones::knownTranslation(
               "A la base de datos \"%1\" le faltan tablas de este programa: revise la conexión.")
               .arg(name) +
           "\n" + TFrmFunciones::knownTranslation("Faltan: %1.").arg(e.tables().join(", "));
}

void TFrmPadre::FormCreate() {
    // The global failure handler is the application's (VekApplication::notify).
    idioma = "es";
    regconfig = new RegConfig();
    RegConfig::setCurrent(regconfig);

    if (!serverProcessRunning()) startServer();

    LabelVersion->setText(Version);
    QString dir = QDir::toNativeSeparators(programDir());
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    regconfig->WriteString("CONFIGURACION", "Directorio", dir);
    regconfig->WriteString("CONFIGURACION", "Version", Version);

    db::ConnectionSettings s;
    s.host = regconfig->ReadString("CONFIGURACION", "ServidorRed", "127.0.0.1");
    s.user = regconfig->ReadString("CONFIGURACION", "dbuser", "root");
    s.password = regconfig->ReadString("CONFIGURACION", "dbpassword", "");
    s.port = regconfig->ReadString("CONFIGURACION", "dbport", "4306").trimmed().toInt();
    if (s.port <= 0) s.port = 4306;

    QString shop = regconfig->ReadString("CONFIGURACION", "nombrebd", "zeltahotel");
    if (shop.isEmpty()) {
        regconfig->WriteString("CONFIGURACION", "NombreBD", "zeltahotel");
        shop = regconfig->ReadString("CONFIGURACION", "nombrebd", "zeltahotel");
    }
    // A name file beside the program points this workstation at another shop database.
    QFile nameFile(QDir(programDir()).filePath("bdzeltahotel.txt"));
    if (nameFile.open(QIODevice::ReadOnly)) shop = QString::fromUtf8(nameFile.readAll()).trimmed();
    QString common = regconfig->ReadString("CONFIGURACION", "nombrebdzelta", "zelta");

    db::ConnectionSettings cs = s;
    cs.database = common;
    db::configure(Tmodzelta::connectionName, cs);
    db::ConnectionSettings hs = s;
    hs.database = shop;
    db::configure(TModHotel::connectionName, hs);

    try {
        if (!connectCommon()) {
            // Without the common database nothing below can work: say so, let the
            // connection be mended for the next start, and end.
            dialogs::ShowMessage("Connection Error.");
            openRepairWindow();
            terminate();
            return;
        }

        QSqlDatabase hotel = QSqlDatabase::database(TModHotel::connectionName, false);
        QString why;
        // A first build stopped after the common database leaves the shop's still to make.
        const bool opened = db::tryOpen(hotel, &why) || (why.contains("Unknown database") &&
                                                         createDatabasesIfNew() && db::tryOpen(hotel));
        if (!opened) {
            startLog << "Connection Error.";
            dialogs::ShowMessage("Connection Error.");
            QApplication::processEvents();
            openRepairWindow();
            terminate();
            return;
        }
        try {
            // A build this program left unfinished is finished, and the schema changes
            // shipped with this version are applied once, before anything reads a table.
            schema::ensureDatabases(db::settingsOf(hotel), shop, common, false, false);
        } catch (const schema::MissingTables&) {
            throw;
        } catch (const DbError& e) {
            dialogs::ShowMessage(dialogs::failureText(e));
            terminate();
            return;
        }
    } catch (const schema::MissingTables& e) {
        // Found while connecting (beside a missing database) or while finishing the build.
        startLog << missingTablesText(e);
        dialogs::ShowMessage(missingTablesText(e));
        openRepairWindow();
        terminate();
        return;
    }

    ActualizaBD();
    try {
        AbrirTablasInicio();
    } catch (const DbError& e) {
        // The shared datasets are the ground of every window: the program cannot run without them.
        dialogs::ShowMessage(dialogs::failureText(e));
        terminate();
        return;
    }

    for (QGroupBox* p : {PanelMaestros, PanelCaja, PanelAlmacen, PanelGestCajas, PanelConfigura}) {
        p->hide();
        p->setTitle(QString());
    }

    // These run before the event loop: an error here goes to the failure handler
    // as if an event had raised it, and the start goes on.
    auto guarded = [](auto step) {
        try {
            step();
        } catch (const Abort&) {
        } catch (const DbError& e) {
            TFrmFunciones::tratarexcepciones(nullptr, e.message());
        } catch (const std::exception& e) {
            TFrmFunciones::tratarexcepciones(nullptr, QString::fromUtf8(e.what()));
        }
    };
    guarded([this] { workingDate(); });
    cashguardactivo = false;
    guarded([this] { currency(); });
}

// A server of our own that holds neither database is a new installation: both are
// created. A missing database on a server that holds the other one is a wrong name,
// not an invitation to start an empty shop, unless the other is the rest of a first
// build that was stopped.
bool TFrmPadre::createDatabasesIfNew() {
    QSqlDatabase common = QSqlDatabase::database(Tmodzelta::connectionName, false);
    QSqlDatabase hotel = QSqlDatabase::database(TModHotel::connectionName, false);
    if (!db::isLocalHost(common.hostName())) return false;
    try {
        schema::ensureDatabases(db::settingsOf(common), hotel.databaseName(), common.databaseName(),
                                createWithSample, true);
        return true;
    } catch (const schema::MissingTables&) {
        throw; // a database of another kind: no further try mends that
    } catch (const DbError&) {
        return false; // told by the connection tries that follow
    }
}

TFrmPadre::ServerWaits TFrmPadre::serverWaits;

// Tries twice, then starts the server, waits and tries again, then waits for its process to appear
// and polls until it answers or the time is up. An attempt that fails with "Unknown database" may
// create the databases and open once more; any other failure just counts as a failed attempt.
bool TFrmPadre::connectCommon() {
    QSqlDatabase common = QSqlDatabase::database(Tmodzelta::connectionName, false);
    auto attempt = [&] {
        QString why;
        if (db::tryOpen(common, &why)) return true;
        return why.contains("Unknown database") && createDatabasesIfNew() && db::tryOpen(common);
    };
    if (attempt()) return true;
    splashStep("Connecting . . .");
    if (attempt()) return true;
    splashStep("Connecting, 2 . . .");
    startServer();
    QApplication::processEvents();
    QThread::msleep(serverWaits.afterStart);
    if (attempt()) return true;
    splashStep("Connecting, 3 . . .");
    QElapsedTimer waited;
    waited.start();
    // The server writes its pid file some time after the script is launched, so this waits for it,
    // for at most forProcess milliseconds. If no process shows up, polling is pointless and the
    // connection is given up.
    while (!serverProcessRunning() && waited.elapsed() < serverWaits.forProcess)
        QThread::msleep(10);
    if (serverProcessRunning()) {
        // The server may still be opening its files.
        QElapsedTimer ready;
        ready.start();
        do {
            if (attempt()) return true;
            // The pause is capped by forAnswer, so a short limit is not overrun by a full 200 ms
            // sleep. The do loop makes at least one attempt even when forAnswer is 0.
            QThread::msleep(std::min(200, serverWaits.forAnswer));
        } while (ready.elapsed() < serverWaits.forAnswer);
    }
    splashStep("Connection Error.");
    return false;
}

// Returns false when the file is missing, which ends the update step.
bool TFrmPadre::runUpdateScript(const QString& file, Dataset& query) {
    QString path = QDir(programDir()).filePath(file);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    f.close();
    bool pending = false;
    for (const QString& l : lines)
        pending = pending || !l.trimmed().isEmpty();
    if (!pending) return true;
    if (!QFileInfo(path).isWritable()) {
        // A statement that ran but could not be removed would run again at every start.
        const QString text =
            TFrmFunciones::knownTranslation("Al actualizar %1: el fichero no se puede vaciar, así que no se "
                                            "han ejecutado sus sentencias.")
                .arg(file);
        startLog << text;
        dialogs::messageBox(text, "Vek", QMessageBox::Warning, QMessageBox::Ok);
        return true;
    }
    if (splash_) splash_->setProgress(0);
    QStringList failed;
    QStringList report;
    for (const QString& raw : lines) {
        QString line = raw.trimmed();
        if (splash_) splash_->advance(1);
        QApplication::processEvents();
        if (line.isEmpty()) continue;
        try {
            TFrmFunciones::EjecutaSQL(query, line);
        } catch (const DbError& e) {
            failed << raw;
            report << line + "\n    " + e.message();
        }
    }
    // What ran is removed so it runs once; what the server refused stays for the next start.
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream ts(&out);
        for (const QString& l : failed)
            ts << l << "\n";
    }
    if (!report.isEmpty()) {
        const QString text =
            TFrmFunciones::knownTranslation(
                "Al actualizar %1: el servidor ha rechazado %2 sentencias, que se quedan en el fichero:")
                .arg(file)
                .arg(report.size()) +
            "\n\n" + report.join("\n");
        startLog << text;
        dialogs::messageBox(text, "Vek", QMessageBox::Warning, QMessageBox::Ok);
    }
    return true;
}

void TFrmPadre::ActualizaBD() {
    splashStep("Updating ...");
    // As before: without the common script the whole step ends there.
    if (runUpdateScript("actualizabdzelta.txt", *ModZelta->consulta)) {
        // The result is ignored on purpose of flow: a missing shop script does not stop the
        // currency column below from being added.
        runUpdateScript("actualizabdzeltahotel.txt", *ModHotel->consulta3);
        // Older company tables lack the currency column; the company lives in the common database.
        try {
            // Once the column exists the server refuses this statement at each later start, which
            // is why the error is dropped without a message.
            TFrmFunciones::EjecutaSQL(*ModZelta->consulta,
                                      "alter table empresa add moneda varchar(10) default '€'");
        } catch (const DbError&) {
        }
    }
    splashStep("Loading . . .");
}

// Opens the shared datasets by name, first the common ones, then the shop's. A DbError is left to
// the caller, which ends the program.
void AbrirTablasInicio() {
    TFrmCargando* splash = FrmCargando;
    auto bar = [&](int by) {
        if (splash) splash->advance(by);
        QApplication::processEvents();
    };
    if (splash) splash->setProgress(44);
    bar(4);
    // Each number is how far the splash bar moves once that dataset is opened; the thirteen here
    // add up to 23. It has no effect on the dataset, so a new table only needs a name the module
    // knows and a step.
    const std::pair<const char*, int> zelta[] = {
        {"empresa", 1},   {"centro", 2},     {"tipo_centro", 1},  {"entidad", 2}, {"Limites", 2},
        {"paises", 2},    {"provincias", 2}, {"usuario", 2},      {"grupo", 2},   {"privilegios_a", 2},
        {"gru_pri_a", 1}, {"usu_gru", 2},    {"configuracion", 2}};
    for (auto [name, step] : zelta) {
        ModZelta->dataset(name)->openDeferred();
        bar(step);
    }
    const std::pair<const char*, int> hotel[] = {{"tipo_comg", 2},
                                                 {"complementog", 1},
                                                 {"tiquet", 2},
                                                 {"ventadir_comg", 2},
                                                 {"ventadirecta", 2},
                                                 {"Factura", 2},
                                                 {"Camareros", 2},
                                                 {"Almacen", 1},
                                                 {"Dia", 1},
                                                 {"almacen_complementg", 2},
                                                 {"Proveedores", 1},
                                                 {"Mesa", 2},
                                                 {"Impresoras", 1},
                                                 {"Tarifa", 2},
                                                 {"Comg_Tarifa", 1},
                                                 {"Cliente", 1},
                                                 {"tipo_doc", 2},
                                                 {"Tipo_cliente", 1},
                                                 {"RegistroZ", 2},
                                                 {"ClaveAdministrador", 1},
                                                 {"RegistroCajon", 2},
                                                 {"Cajas", 1},
                                                 {"APCajas", 2},
                                                 {"Pedido", 2},
                                                 {"Ped_Comg", 1},
                                                 {"PagosCobros", 2},
                                                 {"Modo_Pago", 2},
                                                 {"Auxiliar", 2},
                                                 {"Presupuesto", 1},
                                                 {"Presu_Comg", 1},
                                                 {"Inventario", 1},
                                                 {"Pack", 1},
                                                 {"cardex", 1},
                                                 {"traspaso", 1},
                                                 {"traspaso_complementog", 1},
                                                 {"Tallas", 1},
                                                 {"Colores", 1},
                                                 {"foto_complementog", 1},
                                                 {"operaciones", 2},
                                                 {"orden_fabrica", 2},
                                                 {"orden_matprima", 1},
                                                 {"orden_result", 1},
                                                 {"Salon", 1},
                                                 {"promociones", 1},
                                                 {"pretiquet", 1},
                                                 {"notacocina", 1},
                                                 {"form_textos", 1},
                                                 {"navigator_images", 1},
                                                 {"idioma", 1},
                                                 {"mensajes", 1},
                                                 {"ReservaHora", 1},
                                                 {"hora", 1},
                                                 {"bitcoin", 0},
                                                 {"bitcoinlabel", 0},
                                                 {"bitchange", 0},
                                                 {"fabricante", 0},
                                                 {"opencart", 3},
                                                 {"serie", 1}};
    for (auto [name, step] : hotel) {
        ModHotel->dataset(name)->openDeferred();
        bar(step);
    }
    // The company, centre and working-date rows are read at once: the start needs them.
    ModZelta->empresa->first();
    ModZelta->centro->first();
    bar(2);
    if (splash) {
        splash->setProgress(100);
        QApplication::processEvents();
        splash->close();
    }
}

void TFrmPadre::workingDate() {
    TFrmFunciones::AbrirQuery(*ModHotel->consulta5, "SELECT CURDATE() as fecha");
    fechaservidor = QDateTime(ModHotel->consulta5->value("fecha").toDate(), QTime(0, 0));
    Dataset& dia = *ModHotel->Dia;
    // Two workstations can both find the table empty and insert the same row. The loser cancels
    // its insert, refreshes so that edit() now finds the other's row, and posts again. A second
    // duplicate, or any other error, goes to the caller.
    for (int attempt = 0;; ++attempt) {
        dia.edit(); // an empty table gets its row here
        dia.setValue("comercio", "T");
        dia.setValue("dia", fechaservidor.date());
        try {
            dia.post();
            return;
        } catch (const DbError& e) {
            // Another workstation inserted the row first: write over that one.
            if (!e.isDuplicateKey() || attempt > 0) throw;
            dia.cancel();
            dia.refresh();
        }
    }
}

void TFrmPadre::currency() {
    Dataset& empresa = *ModZelta->empresa;
    if (empresa.isEmpty()) return;
    QString moneda = empresa.text("moneda");
    CurrencyString = moneda.isEmpty() ? QStringLiteral("€") : moneda;
    CurrencyFormat = empresa.text("posmoneda").trimmed().toInt();
    QLocale locale;
    empresa.edit();
    empresa.setValue("moneda", CurrencyString);
    empresa.setValue("formatofecha", TFrmFunciones::printedDateFormat());
    empresa.setValue("formatohora", locale.timeFormat(QLocale::LongFormat));
    empresa.post();
}

void TFrmPadre::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event again when a window is restored or shown anew, so the flag keeps
    // FormShow to the first one.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFrmPadre::terminate() {
    terminated_ = true;
    Timer->stop();
    // Queued, so the quit is handled by the event loop after the current call has returned. During
    // the constructor no loop runs yet, which is why terminated_ is set as well for the caller to
    // check.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// A real round trip: a server that went away leaves the client's connection
// looking open until it is used.
static bool connectionAlive(const char* name) {
    QSqlDatabase d = QSqlDatabase::database(name, false);
    if (!d.isOpen()) return false;
    try {
        db::run(d, "do 1");
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void TFrmPadre::TimerTimer() {
    // A restore elsewhere cut the connections on purpose; they are made again when it ends.
    timerrestoreTimer();
    if (restoreNotice_) return;
    bool lost = false;
    if (!commonLost_ && !connectionAlive(Tmodzelta::connectionName)) {
        commonLost_ = lost = true;
        dialogs::ShowMessage(lostConnection);
    }
    if (!shopLost_ && !connectionAlive(TModHotel::connectionName)) {
        shopLost_ = lost = true;
        dialogs::ShowMessage(lostConnection);
    }
    if (lost) terminate();
}

void TFrmPadre::Timer1Timer() {
    QDateTime now = QDateTime::currentDateTime();
    QLocale locale;
    lblfecha->setText(TFrmFunciones::printedDate(now.date()) + " - " +
                      locale.toString(now.time(), QLocale::LongFormat));
    fechaservidor = QDateTime(now.date(), QTime(0, 0));
}

void TFrmPadre::Timer2Timer() {
    IsConnectedToInternet();
}

void TFrmPadre::timercloseTimer() {
    close();
}

void TFrmPadre::closeSoon() {
    timerclose->start();
}

void TFrmPadre::showLinkedTill(const QString& text) {
    lblvek->setText(text);
}

void TFrmPadre::showLinkedWarehouse(const QString& text) {
    lblalmacen->setText(text);
}

// One push at a time, on its own thread and connection; the panel shows while it runs.
void TFrmPadre::timeropencartTimer() {
    if (threadopencart || !regconfig) return;
    if (!OpencartPush::due(*regconfig, ModHotel->zeltahotel())) return;
    threadopencart =
        new OpencartWorker(TModHotel::connectionName, OpencartPush::defaultOptions(*regconfig), this);
    connect(threadopencart, &OpencartWorker::progress, barraopencart, &QProgressBar::setValue);
    if (!opencartFailures_) opencartFailures_ = std::make_shared<PushFailureNotice>();
    connect(threadopencart, &OpencartWorker::failed, this, [this](const QString& message) {
        if (opencartFailures_->tell(message)) dialogs::alert(message);
    });
    connect(threadopencart, &OpencartWorker::succeeded, this, [this] { opencartFailures_->succeeded(); });
    connect(threadopencart, &QThread::finished, this, [this] {
        panelopencartloading->hide();
        threadopencart->deleteLater();
        threadopencart = nullptr;
    });
    barraopencart->setValue(0);
    panelopencartloading->show();
    threadopencart->start();
}

bool TFrmPadre::FormCloseQuery() {
    // The timer is stopped before the wait, so no new push can start while the running one ends.
    // The wait is limited to 10000 ms. Errors from closing the visor are dropped so that they
    // cannot keep the window open; the result is true on every path.
    timeropencart->stop();
    // A push in the middle of a slow answer stops within a second or two.
    if (threadopencart) threadopencart->stopAndWait(10000);
    if (visoractivo) {
        try {
            TFrmFunciones::closeVisor();
        } catch (const std::exception&) {
        }
    }
    return true;
}

void TFrmPadre::FormClose() {
    Timer->stop();
}

void TFrmPadre::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
