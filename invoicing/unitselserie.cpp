/*
 * Offers the invoice series listed in a text file as large buttons and stores the one touched in
 * the workstation's settings. pick() is the entry point: without the file it does nothing,
 * otherwise it runs the dialog, whose constructor fills the panel through FormShow(). The choice
 * is not returned; callers read the setting once pick() has come back.
 */
#include "invoicing/unitselserie.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/columnwidth.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPushButton>
#include <QStringList>
#include <QTextStream>

#include "ui_unitselserie.h"

Tfrmselserie* frmselserie = nullptr;

// Here, where the Ui type is complete, because the unique_ptr in the header cannot delete a type
// that is only declared.
Tfrmselserie::~Tfrmselserie() = default;

namespace {
QString fileName() {
    return QDir(MainWindowState::programDir()).filePath("selserie.txt");
}
} // namespace

Tfrmselserie::Tfrmselserie(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmselserie>()) {
    ui->setupUi(this);
    panel_ = ui->panel;
    TFrmFunciones::cargartextos(this);
    FormShow();
}

// Can be called again: the old buttons are deleted before the file is read anew. If the file
// cannot be opened the panel stays empty.
void Tfrmselserie::FormShow() {
    qDeleteAll(botones);
    botones.clear();
    QFile f(fileName());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&f);
    const int w = qRound(panel_->minimumWidth() / 3.0), h = qRound(panel_->minimumHeight() / 3.0);
    // The setting numbers invoices and tickets: a series must fit both, and it names their files.
    QSqlDatabase shop = ModHotel->zeltahotel();
    // The narrower of the two columns counts: 10 and 6 give 6. A width of 0 or less is taken as
    // unknown and sets no limit.
    int width = 0;
    for (const char* table : {"factura", "tiquet"}) {
        const int w = db::columnWidth(shop, table, "serie");
        if (w > 0) width = width > 0 ? std::min(width, w) : w;
    }
    QStringList refused;
    int k = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Counts whole characters and not UTF-16 units, so a character outside the basic range
        // counts once.
        if ((width > 0 && line.toUcs4().size() > width) || line.contains('/') || line.contains('\\')) {
            refused << "\"" + line + "\"";
            continue;
        }
        auto* b = new QPushButton(line, panel_);
        QFont font("Arial", 16);
        font.setBold(true);
        b->setFont(font);
        // Three to a row; from the seventh on, the third row (beyond nine, stacked in its first column).
        const int row = k < 3 ? 0 : (k < 6 ? 1 : 2);
        const int col = k < 9 ? k % 3 : 0;
        b->setGeometry(col * w, row * h, w, h);
        connect(b, &QPushButton::clicked, this, [this, b] { botonClick(b); });
        botones << b;
        ++k;
    }
    if (!refused.isEmpty())
        dialogs::ShowMessage(
            QString("Estas líneas de selserie.txt no pueden ser una serie (más de %1 caracteres "
                    "o una barra) y no se ofrecen: %2 / These lines of selserie.txt cannot be a "
                    "series (over %1 characters or a slash) and are not offered: %2")
                .arg(width)
                .arg(refused.join(", ")));
}

// The button's text is the series itself, so it must not be decorated or translated.
void Tfrmselserie::botonClick(QPushButton* boton) {
    RegConfig::current().WriteString("CONFIGURACION", "SerieFactura", boton->text());
    accept();
}

bool Tfrmselserie::active() {
    return QFile::exists(fileName());
}

// The global points to a dialog on the stack, so it is valid only while the dialog runs. Closing
// it without a touch leaves the series as it was.
void Tfrmselserie::pick(QWidget* parent) {
    if (!active()) return;
    Tfrmselserie picker(parent);
    frmselserie = &picker;
    dialogs::runModal(&picker);
    frmselserie = nullptr;
}
