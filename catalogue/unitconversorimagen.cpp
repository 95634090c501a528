/*
 * Loads a picture, previews it stretched or cropped by dragging, and stores it as BMP bytes in one
 * field of a table record. The picture comes from the record when the dialog is shown, or from a
 * file the user picks; either source replaces working_ and resets offset_, and both the preview
 * and the stored picture are drawn from these two. destino selects the field and has to be set
 * before each showing, because a finished save clears it.
 */
#include "catalogue/unitconversorimagen.h"

#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/dberror.h"

#include "ui_unitconversorimagen.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

TFrmConversorImagen* FrmConversorImagen = nullptr;

TFrmConversorImagen::TFrmConversorImagen(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmConversorImagen>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::Tool);
    ImageOriginal = ui->ImageOriginal;
    ImageResultado = ui->ImageResultado;
    LabelOriginal = ui->LabelOriginal;
    LabelResultado = ui->LabelResultado;
    RadioAjustar = ui->RadioAjustar;
    RadioCortar = ui->RadioCortar;
    // The label stretches its pixmap to its own size, so the picture's real size is told by
    // LabelOriginal.
    ImageOriginal->setScaledContents(true);
    ImageResultado->installEventFilter(this);
    connect(ui->BtnAbrir, &QPushButton::clicked, this, &TFrmConversorImagen::AbrirClick);
    connect(ui->BtnGuardar, &QPushButton::clicked, this, &TFrmConversorImagen::GuardarClick);
    // toggled fires when the button goes on and when it goes off, so one connection covers both
    // changes of mode.
    connect(RadioAjustar, &QRadioButton::toggled, this, &TFrmConversorImagen::RadioModoClick);
    TFrmFunciones::cargartextos(this);
    TFrmFunciones::setupLanguageButton(this, ui->idioma);
    FrmConversorImagen = this;
}

TFrmConversorImagen::~TFrmConversorImagen() {
    // Another dialog may have taken over the global pointer since, so it is cleared only while it
    // still points here.
    if (FrmConversorImagen == this) FrmConversorImagen = nullptr;
}

// Maps destino to the column holding the picture. Any other value gives an empty name, with which
// FormShow reads nothing from the record and GuardarClick writes nothing.
QString TFrmConversorImagen::field() const {
    if (destino == "mesas") return "imagen";
    if (destino == "mesasocupadas") return "imagenocupada";
    return {};
}

void TFrmConversorImagen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmConversorImagen::FormShow() {
    RadioModoClick();
    Dataset* d = mesa ? mesa : ModHotel->Mesa;
    if (field().isEmpty() || !d || !d->isOpen() || d->recNo() < 0) return;
    const QImage current = QImage::fromData(d->value(field()).toByteArray());
    // A field without a readable picture leaves working_ as it was.
    if (current.isNull()) return;
    working_ = current;
    offset_ = {};
    ImageOriginal->setPixmap(QPixmap::fromImage(working_));
    LabelOriginal->setText(QString("%1x%2").arg(working_.width()).arg(working_.height()));
    showResult();
}

void TFrmConversorImagen::AbrirClick() {
    QFileDialog dialog(this, "Abrir");
    dialog.setNameFilters({"All (*.jpg *.jpeg *.bmp)", "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)",
                           "Bitmaps (*.bmp)"});
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    abrir(dialog.selectedFiles().first());
}

bool TFrmConversorImagen::abrir(const QString& file) {
    // The suffix is compared in upper case, so plan.bmp and plan.BMP both select the bmp reader; a
    // name without a suffix gives "." and selects jpeg.
    const bool bitmap = ("." + QFileInfo(file).suffix()).toUpper() == ".BMP";
    QImageReader reader(file, bitmap ? "bmp" : "jpeg");
    const QImage loaded = reader.read();
    // A failed read returns before working_ is touched, so the earlier picture stays in use.
    if (loaded.isNull()) {
        dialogs::ShowMessage(file + ": " + reader.errorString());
        return false;
    }
    working_ = loaded.convertToFormat(QImage::Format_RGB32);
    offset_ = {};
    ImageOriginal->setPixmap(QPixmap::fromImage(working_));
    LabelOriginal->setText(QString("%1x%2").arg(working_.width()).arg(working_.height()));
    showResult();
    return true;
}

void TFrmConversorImagen::RadioModoClick() {
    offset_ = {};
    showResult();
}

void TFrmConversorImagen::showResult() {
    if (working_.isNull()) {
        ImageResultado->clear();
        return;
    }
    const QSize box = ImageResultado->size();
    if (RadioAjustar->isChecked()) {
        // The proportions are given up to fill the box: 400x200 in a box of 100x100 shrinks four
        // times in width and twice in height.
        ImageResultado->setPixmap(QPixmap::fromImage(working_.scaled(box, Qt::IgnoreAspectRatio)));
        return;
    }
    // Cropping draws unscaled. With offset_ at (-30, 10) the box starts at the picture's column
    // 30, and its top 10 rows keep the background.
    QImage view(box, QImage::Format_RGB32);
    view.fill(palette().color(QPalette::Window));
    QPainter p(&view);
    p.drawImage(offset_, working_);
    p.end();
    ImageResultado->setPixmap(QPixmap::fromImage(view));
}

void TFrmConversorImagen::arrastrar(QPoint from, QPoint to) {
    if (!RadioCortar->isChecked() || working_.isNull()) return;
    offset_ += to - from;
    showResult();
}

bool TFrmConversorImagen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageResultado && RadioCortar->isChecked()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                dragging_ = true;
                dragStart_ = mouse->position().toPoint();
            }
            return true;
        case QEvent::MouseMove:
            if (dragging_) {
                const QPoint now = mouse->position().toPoint();
                arrastrar(dragStart_, now);
                // The start follows the pointer, so each move adds only its own step: a press at x
                // 10 and moves to 14 and 20 shift the picture by 4 and 6.
                dragStart_ = now;
            }
            return true;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QImage TFrmConversorImagen::resultado() const {
    // In fitted mode the loaded size is kept; the stretch belongs to the preview.
    if (working_.isNull() || RadioAjustar->isChecked()) return working_;
    // The dragged view at the loaded picture's size; what the drag uncovered keeps the background.
    QImage out(working_.size(), QImage::Format_RGB32);
    out.fill(palette().color(QPalette::Window));
    QPainter p(&out);
    p.drawImage(offset_, working_);
    p.end();
    return out;
}

bool TFrmConversorImagen::GuardarClick() {
    Dataset* d = mesa ? mesa : ModHotel->Mesa;
    const QImage picture = resultado();
    if (!field().isEmpty() && d && d->isOpen() && d->recNo() >= 0 && !picture.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
        try {
            // A record already being edited or inserted stays in that state, so its other pending
            // values are posted together with the picture.
            if (d->state() == Dataset::State::Browse) d->edit();
            d->setValue(field(), bytes);
            d->post();
        } catch (const DbError& e) {
            dialogs::alert(dialogs::failureText(e));
            return false;
        } catch (const Abort&) {
            // An Abort ends the save without a message. The dialog stays open and destino keeps
            // its value, so saving can be tried again.
            return false;
        }
    }
    destino.clear();
    close();
    return true;
}
