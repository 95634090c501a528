/*
 * A dialog that edits a template's text and previews it through a renderer supplied by the caller.
 * Each text change restarts a one-shot timer, whose timeout runs refreshPreview. Saving writes the
 * current text and keeps the dialog open; BtnSalir accepts it whether or not anything was written,
 * and saved() tells the two apart.
 */
#include "tills/reporteditor.h"

#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "widgets/touchbutton.h"

#include "ui_reporteditor.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QSaveFile>

TReportEditor::TReportEditor(const QByteArray& xml, const QString& savePath, Renderer renderer,
                             QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TReportEditor>()), savePath_(savePath),
      renderer_(std::move(renderer)) {
    ui->setupUi(this);
    Texto = ui->Texto;
    Vista = ui->Vista;
    Estado = ui->Estado;
    BtnGuardar = ui->BtnGuardar;
    ui->Fichero->setText(QDir::toNativeSeparators(savePath_));
    Texto->setPlainText(QString::fromUtf8(xml));
    // The preview follows the typing once the user pauses.
    timer_.setSingleShot(true);
    timer_.setInterval(400);
    connect(&timer_, &QTimer::timeout, this, &TReportEditor::refreshPreview);
    // start() on a running timer begins its 400 ms again: changes at 0, 300 and 600 ms give one
    // refresh at 1000.
    connect(Texto, &QPlainTextEdit::textChanged, &timer_, qOverload<>(&QTimer::start));
    connect(BtnGuardar, &QPushButton::clicked, this, &TReportEditor::BtnGuardarClick);
    connect(ui->BtnSalir, &QPushButton::clicked, this, &QDialog::accept);
    TFrmFunciones::cargartextos(this);
    refreshPreview();
}

TReportEditor::~TReportEditor() = default;

void TReportEditor::refreshPreview() {
    timer_.stop();
    QString error;
    const QImage img = renderer_ ? renderer_(Texto->toPlainText().toUtf8(), &error) : QImage();
    // On failure Vista keeps its last good image and only the reason changes.
    if (img.isNull()) {
        Estado->setText(error);
        return;
    }
    Estado->setText(QString());
    Vista->setPixmap(QPixmap::fromImage(img));
}

bool TReportEditor::BtnGuardarClick() {
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(savePath_).absolutePath());
    QSaveFile file(savePath_);
    // The text goes to a temporary file that replaces the template at commit(), so a failed write
    // leaves the old one whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(Texto->toPlainText().toUtf8()) < 0 || !file.commit()) {
        dialogs::messageBox(QString("No se pudo guardar la plantilla %1:\n%2")
                                .arg(QDir::toNativeSeparators(savePath_), file.errorString()),
                            windowTitle(), QMessageBox::Warning, QMessageBox::Ok, this);
        return false;
    }
    saved_ = true;
    return true;
}
