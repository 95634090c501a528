#include "app/unitpadre.h"
#include "app/wiring.h"
#include "core/application.h"
#include "core/regconfig.h"
#include "core/secrets.h"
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

static const char usage[] = "usage: vek [--with-sample]\n"
                            "       vek --store-setting SECTION NAME < value\n"
                            "\n"
                            "  --with-sample    a new installation gets the sample catalogue\n"
                            "  --store-setting  stores a workstation setting read from standard input\n"
                            "                   (sealed when it is a password)\n"
                            "  --help           shows these options\n";

int main(int argc, char** argv) {
    // Before any password is read (the set-up pipes one into --store-setting).
    secrets::keepOutOfCoreDumps();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--store-setting") {
            QCoreApplication core(argc, argv);
            return storeSetting(core.arguments());
        }
        if (arg == "--help" || arg == "-h" || arg == "-?") {
            std::fputs(usage, stdout);
            return 0;
        }
    }

    VekApplication app(argc, argv);
    // What is left once the toolkit took its own options must be ours; anything else
    // is a mistake, met before a server is started or a window shown.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == "--with-sample") continue;
        std::fprintf(stderr, "vek: unknown option %s\n", argv[i]);
        std::fputs(usage, stderr);
        return 2;
    }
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
