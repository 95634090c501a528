#include "app/unitpadre.h"
#include "app/wiring.h"
#include "core/application.h"
#include "core/regconfig.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "widgets/unitcargando.h"
#include "widgets/unitimagenes.h"

#include <QTextStream>
#include <cstdio>

// vek --store-setting SECTION NAME  stores the value read from standard input
// (protected when it is a password); the server set-up uses it for the root password.
static int storeSetting(const QStringList& args) {
    int i = args.indexOf("--store-setting");
    if (i < 0 || i + 2 >= args.size()) {
        std::fputs("usage: vek --store-setting SECTION NAME < value\n", stderr);
        return 2;
    }
    QTextStream in(stdin);
    QString value = in.readAll();
    RegConfig config;
    config.WriteString(args[i + 1], args[i + 2], value.trimmed());
    return 0;
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (QString(argv[i]) == "--store-setting") {
            QCoreApplication core(argc, argv);
            return storeSetting(core.arguments());
        }

    VekApplication app(argc, argv);
    VekApplication::applyStyle();
    wireWindows();
    setCreateWithSample(app.arguments().contains("--with-sample"));

    auto* splash = new TFrmCargando();
    FrmCargando = splash;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    ModZelta = new Tmodzelta(&app);
    ModHotel = new TModHotel(&app);
    auto* padre = new TFrmPadre(splash);
    TFrmImagenes::instance();

    int rc = 1;
    if (!padre->terminated()) {
        padre->showMaximized();
        rc = app.exec();
    }
    if (padre->terminated()) rc = 1;
    delete padre;
    splash->hide();
    delete splash;
    return rc;
}
