/*
 * Keeps the global pointer to the window that holds the shared state, with helpers for folders,
 * network and language around it. The constructor sets FrmPadre and the destructor clears it;
 * without a window the language falls back to Spanish.
 */
#include "core/mainwindowstate.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <QCoreApplication>
#include <QNetworkInformation>

MainWindowState* FrmPadre = nullptr;
QChar modoteclado;

MainWindowState::MainWindowState(QWidget* parent) : QWidget(parent) {
    FrmPadre = this;
}

MainWindowState::~MainWindowState() {
    // A window already replaced by a later one must leave the pointer alone.
    if (FrmPadre == this) FrmPadre = nullptr;
}

void MainWindowState::setEmployee(int id) {
    // Set before the signal, so slots that read idcamarero find the new employee. The signal goes
    // out even when the id is unchanged.
    idcamarero = id;
    emit employeeChanged(id);
}

QString MainWindowState::programDir() {
    QString d = qEnvironmentVariable("VEK_PROGRAM_DIR");
    return d.isEmpty() ? QCoreApplication::applicationDirPath() : d;
}

QString MainWindowState::privateFolder(const QString& name) {
    const QString dir =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(name);
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

bool MainWindowState::IsConnectedToInternet() {
    if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return true; // no way to tell: let the caller try
    return info->reachability() == QNetworkInformation::Reachability::Online;
}

QString windowLanguage() {
    return FrmPadre ? FrmPadre->idioma : QStringLiteral("es");
}

QString spanishOrEnglish(const QString& spanish, const QString& english) {
    return windowLanguage() == "es" ? spanish : english;
}
