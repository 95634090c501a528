// The main window's side of the web POS: the pages' settings file and the look at
// their web server at start, the print queue every 10 seconds, the two buttons that
// open the pages, and the optional branding files of the window.
#include "app/unitpadre.h"
#include "core/desktop.h"
#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "web/printqueue.h"
#include "web/webpos.h"
#include "widgets/busypanel.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>

namespace {

// The first line of a text file, or a null text when it cannot be read.
QString firstLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    return QString::fromUtf8(f.readLine()).remove('\r').remove('\n');
}

void openPage(const QUrl& url) {
    if (!desktop::openUrl(url))
        dialogs::ShowMessage(TFrmFunciones::knownTranslation("No se ha podido abrir el navegador:") + "\n" +
                             url.toString());
}

} // namespace

void TFrmPadre::webPosStart() {
    webpos::SettingsFile file = webpos::settingsFromWorkstation();
    file.idioma = idioma;
    file.almacen = lblalmacen->text();
    file.vek = lblvek->text();
    // The size of the maximised window, which the window system may not have applied yet.
    QSize size = this->size();
    if ((windowState() & Qt::WindowMaximized) && screen()) size = screen()->availableGeometry().size();
    file.anchovek = size.width();
    file.altovek = size.height() - 100;
    QString why;
    if (!webpos::writeSettingsFile(file, webpos::settingsFilePath(), &why))
        startLog << TFrmFunciones::knownTranslation("No se ha escrito el fichero del TPV web: %1").arg(why);
    if (const QString problem = webpos::webAccountProblem(file); !problem.isEmpty()) startLog << problem;

    webpos::checkWebServer(this, [this](bool answers) {
        if (!answers)
            startLog << TFrmFunciones::knownTranslation("El servidor web local no responde en el puerto %1.")
                            .arg(webpos::webPort);
    });

    // Branding: each item in turn; the first that cannot be read ends the step.
    const QDir here = QDir::current();
    const std::pair<const char*, QLabel*> banners[] = {{"banner1.jpg", JvImage1}, {"banner2.jpg", JvImage2}};
    for (const auto& [name, label] : banners) {
        if (!here.exists(name)) continue;
        QPixmap picture;
        if (!picture.load(here.filePath(name))) return;
        label->setPixmap(picture);
    }
    const std::pair<const char*, QLabel*> texts[] = {{"apptitle.txt", Label7}, {"appslogan.txt", Label6}};
    for (const auto& [name, label] : texts) {
        if (!here.exists(name)) continue;
        const QString line = firstLine(here.filePath(name));
        if (line.isNull()) return;
        label->setText(line);
    }
}

void TFrmPadre::timercocinaTimer() {
    if (regconfig->ReadString("CONFIGURACION", "impmobile", "S") == "N") return;
    // Its status writes go through the shop connection, which a long step may hold in a
    // transaction of its own while it paints its progress.
    if (BusyPanel::stepRunning()) return;
    timercocina->stop();
    if (!printQueue_) printQueue_ = std::make_shared<PrintQueue>();
    // A row that does not print stays queued and is tried again on the next round.
    printQueue_->run(idcaja);
    // Shown here, not in a message: the round comes back every few seconds.
    const int waiting = printQueue_->waiting();
    lblcolaweb->setVisible(waiting > 0);
    lblcolaweb->setText(
        waiting > 0 ? TFrmFunciones::knownTranslation("Cola del TPV web: %1 sin imprimir").arg(waiting)
                    : QString());
    lblcolaweb->setToolTip(printQueue_->status());
    timercocina->start();
}

void TFrmPadre::cmbmobileClick() {
    openPage(webpos::mobileUrl());
}

void TFrmPadre::cmbcartaClick() {
    openPage(webpos::cartaUrl());
}
