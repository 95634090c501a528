/*
 * Shows the recorded copies and runs one long job at a time, a copy or a restore, on a worker
 * thread. startWorker locks the controls and starts the thread, which leaves its outcome in
 * result_. Timer1Timer polls from the window's thread and reads result_ only once the thread has
 * finished, so no lock is used. A restore also needs the program's own connections closed first.
 * On success the program restarts, and on failure the connections are opened again.
 */
#include "admin/unitbackup.h"

#include "core/desktop.h"
#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/staffaccess.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"

#include "ui_unitbackup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QSqlQuery>
#include <QStyle>

// Points to the newest window. An older one being destroyed leaves it alone, because the
// destructor compares before clearing.
TFrmBackup* FrmBackup = nullptr;

// Working defaults, except that the connection check does nothing until someone fills it in. The
// restart launches the new process first, as exit only asks the event loop to end and the calling
// code still runs to its return.
TFrmBackup::Seams TFrmBackup::seams = {
    [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    },
    [](bool) {},
    [] {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
        QCoreApplication::exit(0);
    },
};

namespace {

// "/srv/copies" becomes "/srv/copies/", and a path that already ends in a slash is unchanged. An
// empty path would become "/", so callers rule that out first.
QString withSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

} // namespace

TFrmBackup::TFrmBackup(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmBackup>()) {
    ui->setupUi(this);
    DBGrid1 = ui->DBGrid1;
    AdvGlowButton1 = ui->AdvGlowButton1;
    AdvGlowButton2 = ui->AdvGlowButton2;
    AdvGlowButton3 = ui->AdvGlowButton3;
    Label1 = ui->Label1;
    Panel1 = ui->Panel1;
    Label2 = ui->Label2;
    ProgressBar1 = ui->ProgressBar1;
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    lista = new QStandardItemModel(0, 5, this);
    lista->setHorizontalHeaderLabels({"Fecha", "Localización", "Abrir", "Borrar", "Restaurar"});
    DBGrid1->setModel(lista);
    DBGrid1->setColumnWidth(ColRuta, 420);
    Panel1->hide();
    // Closing frees the object, so the window has to be created with new and not used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmBackup::AdvGlowButton1Click);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TFrmBackup::AdvGlowButton2Click);
    connect(AdvGlowButton3, &QPushButton::clicked, this, &TFrmBackup::AdvGlowButton3Click);
    connect(Timer1, &QTimer::timeout, this, &TFrmBackup::Timer1Timer);
    connect(DBGrid1, &QTableView::clicked, this,
            [this](const QModelIndex& i) { DBGrid1CellClick(i.row(), i.column()); });
    FrmBackup = this;
    TFrmFunciones::cargartextos(this);
    FormShow();
}

TFrmBackup::~TFrmBackup() {
    // The job writes into result_ of this object, so the destructor blocks until the thread has
    // ended.
    if (worker_) worker_->wait();
    if (FrmBackup == this) FrmBackup = nullptr;
}

void TFrmBackup::FormShow() {
    refreshList();
    RegConfig& config = RegConfig::current();
    // The first use stores the default folder, so the label and the next copy read the same
    // setting.
    if (config.ReadString("CONFIGURACION", "backuppath", "").isEmpty())
        config.WriteString("CONFIGURACION", "backuppath", backupcopy::defaultFolder());
    Label1->setText(config.ReadString("CONFIGURACION", "backuppath", ""));
}

void TFrmBackup::refreshList() {
    // The rows go before the query runs, so a failed read leaves no stale rows to click.
    lista->removeRows(0, lista->rowCount());
    if (!ModHotel) return;
    try {
        QSqlQuery q = db::run(ModHotel->zeltahotel(), "select id, fecha, ruta from backup order by id desc");
        QStyle* s = style();
        while (q.next()) {
            QList<QStandardItem*> row;
            auto* fecha = new QStandardItem(q.value(1).toDate().toString("dd/MM/yyyy"));
            // The record's id travels hidden in the date cell, where DBGrid1CellClick picks it up
            // for the delete.
            fecha->setData(q.value(0), Qt::UserRole);
            row << fecha << new QStandardItem(q.value(2).toString())
                << new QStandardItem(s->standardIcon(QStyle::SP_DirOpenIcon), QString())
                << new QStandardItem(s->standardIcon(QStyle::SP_TrashIcon), QString())
                << new QStandardItem(s->standardIcon(QStyle::SP_DialogSaveButton), QString());
            lista->appendRow(row);
        }
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

// Turns false as soon as the thread ends, which can be up to one timer interval (250 ms) before
// the result is reported. The button and grid stay disabled for that time.
bool TFrmBackup::busy() const {
    return worker_ && !worker_->isFinished();
}

void TFrmBackup::waitForWorker() {
    if (worker_) worker_->wait();
}

void TFrmBackup::showStep(const QString& text) {
    Label2->setText(text.left(120));
}

// The returned function is called on the worker thread, where widgets must not be touched. It
// therefore queues the text to the application's thread and tests there whether the window still
// exists. The application object is the context because it outlives the window.
backupcopy::Progress TFrmBackup::progressToWindow() {
    QPointer<TFrmBackup> self(this);
    return [self](const QString& step) {
        QMetaObject::invokeMethod(
            qApp,
            [self, step] {
                if (self) self->showStep(step);
            },
            Qt::QueuedConnection);
    };
}

// Must not be called while busy(), since replacing worker_ would destroy a running thread. work_
// and result_ are set before the thread starts, because from then on result_ belongs to the job.
void TFrmBackup::startWorker(Work work, std::function<backupcopy::Result()> job) {
    work_ = work;
    result_ = {};
    Panel1->show();
    AdvGlowButton1->setEnabled(false);
    DBGrid1->setEnabled(false);
    worker_.reset(QThread::create([this, job] { result_ = job(); }));
    worker_->start();
    Timer1->start();
}

void TFrmBackup::AdvGlowButton1Click() {
    if (busy()) return;
    const backupcopy::Target target = backupcopy::targetFromSettings();
    const QString path = RegConfig::current().ReadString("CONFIGURACION", "backuppath", "");
    // Target and path are captured by value, so the worker never reads the settings or the window.
    // A folder chosen during the copy applies to the next one.
    startWorker(Work::Copy,
                [target, path, p = progressToWindow()] { return backupcopy::makeBackup(target, path, p); });
}

void TFrmBackup::AdvGlowButton2Click() {
    const QString chosen = seams.chooseFolder(this, Label1->text());
    if (chosen.isEmpty()) return;
    // On Windows "D:\copies" is stored as "D:/copies/".
    const QString folder = withSlash(QDir::fromNativeSeparators(chosen));
    Label1->setText(folder);
    RegConfig::current().WriteString("CONFIGURACION", "backuppath", folder);
}

void TFrmBackup::AdvGlowButton3Click() {
    close();
}

void TFrmBackup::Timer1Timer() {
    if (busy()) return;
    // The timer is stopped and the job cleared before any message appears. A message box runs its
    // own event loop, and a further tick there would report the same job twice.
    Timer1->stop();
    worker_.reset();
    const Work work = work_;
    work_ = Work::None;
    last_ = result_;
    Panel1->hide();
    AdvGlowButton1->setEnabled(true);
    DBGrid1->setEnabled(true);
    if (work == Work::Restore) {
        // The connections stay closed here, as the restarted program opens its own.
        if (last_.ok) {
            seams.restartProgram();
            return;
        }
        // The connections come back before the check resumes and before refreshList queries the
        // table.
        reopenConnections();
        seams.connectionCheck(true);
        dialogs::ShowMessage(last_.message);
        refreshList();
        return;
    }
    refreshList();
    if (work != Work::Copy) return;
    // The size is given in units of 1024 with one decimal, so 1536 bytes reads as 1.5 kilobytes.
    if (!last_.ok)
        dialogs::ShowMessage(TFrmFunciones::knownTranslation("No se ha podido hacer la copia de seguridad:") +
                             "\n" + last_.message);
    else
        dialogs::ShowMessage(
            TFrmFunciones::textInLanguage("Copia de seguridad hecha en %1 (%2).")
                .arg(QDir::toNativeSeparators(last_.folder),
                     locale().formattedDataSize(last_.bytes, 1, QLocale::DataSizeTraditionalFormat)));
}

void TFrmBackup::closeConnections() {
    // Passing false fetches the connection without opening it, and contains() skips a name that
    // was never registered.
    for (const char* name : {TModHotel::connectionName, Tmodzelta::connectionName})
        if (QSqlDatabase::contains(name)) QSqlDatabase::database(name, false).close();
}

void TFrmBackup::reopenConnections() {
    for (const char* name : {TModHotel::connectionName, Tmodzelta::connectionName}) {
        if (!QSqlDatabase::contains(name)) continue;
        // This handle shares the registered connection, so opening it opens the connection for the
        // whole program.
        QSqlDatabase d = QSqlDatabase::database(name, false);
        db::tryOpen(d);
    }
}

void TFrmBackup::DBGrid1CellClick(int row, int column) {
    if (row < 0 || row >= lista->rowCount() || busy()) return;
    const QVariant id = lista->item(row, ColFecha)->data(Qt::UserRole);
    const QString ruta = QDir::fromNativeSeparators(lista->item(row, ColRuta)->text());
    switch (column) {
    case ColAbrir:
        desktop::openFile(ruta);
        break;
    case ColBorrar:
        if (!dialogs::askYesNo("¿Borrar Copia / Delete Backup?")) return;
        Panel1->show();
        // Into the trash, so a copy deleted by mistake can still be brought back;
        // a folder already gone is no reason to keep the row.
        if (QFileInfo::exists(ruta)) QFile::moveToTrash(ruta);
        try {
            // The list is read again whether or not this succeeds, so a row that could not be
            // deleted reappears.
            db::run(ModHotel->zeltahotel(), "delete from backup where id = ?", {id});
        } catch (const DbError& e) {
            dialogs::ShowMessage(dialogs::failureText(e));
        }
        Panel1->hide();
        refreshList();
        break;
    case ColRestaurar: {
        // A copy brings back the rights and codes it holds: only whom the employees
        // window would let change them may restore one.
        if (!staffaccess::mayOpen({66, 65})) return;
        if (!dialogs::askYesNo("¿Restaurar Copia / Restore Backup?")) return;
        // The check stops before the connections close, so it does not run into a closure made on
        // purpose. Both happen on this thread before the worker starts, as a Qt connection may
        // only be used from the thread that owns it.
        seams.connectionCheck(false);
        closeConnections();
        const backupcopy::Target target = backupcopy::targetFromSettings();
        startWorker(Work::Restore, [target, ruta, p = progressToWindow()] {
            return backupcopy::restoreBackup(target, ruta, p);
        });
        break;
    }
    default:
        break;
    }
}
