#include "admin/unitempresa.h"

#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodzelta.h"
#include "db/dberror.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"
#include "widgets/unitimagenes.h"

#include "ui_unitempresa.h"

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPixmap>

TFrmEmpresa* FrmEmpresa = nullptr;

TFrmEmpresa::TFrmEmpresa(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmEmpresa>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    DBMemo1 = ui->DBMemo1;
    JvDBImage1 = ui->JvDBImage1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    AdvGlowButton1 = ui->AdvGlowButton1;
    BtnIdioma = ui->BtnIdioma;
    for (const char* column : {"nif", "razon_social", "direccion", "telefono", "fax", "email", "codpostal",
                               "provincia", "poblacion"}) {
        auto* edit = findChild<QLineEdit*>(QString("DB") + column);
        fields_ << qMakePair(QString(column), edit);
        connect(edit, &QLineEdit::textEdited, this, [this, c = QString(column)](const QString& text) {
            startEdit();
            empresa()->setValue(c, text);
        });
        limitToColumn(edit, empresa(), column);
    }
    limitToColumn(DBMemo1, empresa(), "observaciones");
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_) return;
        startEdit();
        empresa()->setValue("observaciones", DBMemo1->toPlainText());
    });
    JvDBImage1->installEventFilter(this);
    JvDBNavigator1->setVisibleButtons(
        {DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh});
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmEmpresa::AdvGlowButton1Click);
    FrmEmpresa = this;
    FormCreate();
}

TFrmEmpresa::~TFrmEmpresa() {
    // A later window may have taken over the global pointer, so it is cleared only by the window
    // it points to.
    if (FrmEmpresa == this) FrmEmpresa = nullptr;
}

Dataset* TFrmEmpresa::empresa() const {
    return ModZelta->empresa;
}

QLineEdit* TFrmEmpresa::field(const QString& column) const {
    for (const auto& f : fields_)
        if (f.first == column) return f.second;
    return nullptr;
}

void TFrmEmpresa::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    Dataset* ds = empresa();
    // The signals are connected after this, so an open done here shows nothing by itself and the
    // first display is asked for at the end.
    if (!ds->isOpen()) ds->open();
    JvDBNavigator1->setDataset(ds);
    TFrmImagenes::PonEstilo2(JvDBNavigator1);
    connect(ds, &Dataset::currentChanged, this, &TFrmEmpresa::showRow);
    connect(ds, &Dataset::rowsReset, this, &TFrmEmpresa::showRow);
    connect(JvDBNavigator1, &DbNavigator::clicked, this, [this] { showRow(); });
    showRow();
}

void TFrmEmpresa::showRow() {
    Dataset* ds = empresa();
    const bool any = ds->isOpen() && !ds->isEmpty();
    showing_ = true;
    for (const auto& f : fields_)
        f.second->setText(any ? ds->text(f.first) : QString());
    DBMemo1->setPlainText(any ? ds->text("observaciones") : QString());
    QPixmap logo;
    if (any) logo.loadFromData(ds->value("logo").toByteArray());
    // Only the preview is scaled, the stored bytes are not touched: a 400x200 logo in a 100x100
    // label is drawn at 100x50.
    JvDBImage1->setPixmap(
        logo.isNull() ? logo
                      : logo.scaled(JvDBImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    showing_ = false;
}

void TFrmEmpresa::startEdit() {
    Dataset* ds = empresa();
    if (showing_ || !ds->isOpen() || ds->isEmpty()) return;
    // edit() is called from Browse only, so the first keystroke starts the edit and later ones add
    // to it.
    if (ds->state() == Dataset::State::Browse) ds->edit();
}

void TFrmEmpresa::post() {
    Dataset* ds = empresa();
    // A post the data module refuses has shown its message and leaves the row in edit.
    ds->tryPost();
    showRow();
}

void TFrmEmpresa::JvDBImage1DblClick() {
    QFileDialog dialog(this, "LogoTipo");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"All (*.jpg *.jpeg *.bmp)", "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)",
                           "Bitmaps (*.bmp)"});
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    loadLogo(dialog.selectedFiles().first());
}

void TFrmEmpresa::loadLogo(const QString& file) {
    Dataset* ds = empresa();
    if (!ds->isOpen() || ds->isEmpty()) return;
    if (ds->state() == Dataset::State::Browse) ds->edit();
    QFile f(file);
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty, which decodes to no image, so it is handled
    // like a file that is no picture. The post also sends text edits still pending in the row.
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    // The file is stored as it is (the printed documents read JPEG and BMP), but
    // only when it really is a picture.
    if (!QImage::fromData(bytes).isNull()) ds->setValue("logo", bytes);
    post();
}

void TFrmEmpresa::AdvGlowButton1Click() {
    Dataset* ds = empresa();
    if (!ds->isOpen() || ds->isEmpty()) return;
    if (ds->state() == Dataset::State::Browse) ds->edit();
    // A typed null, not an empty byte array; showRow reads it back as no bytes and blanks the
    // label.
    ds->setValue("logo", QVariant(QMetaType(QMetaType::QByteArray)));
    post();
}

void TFrmEmpresa::BtnIdiomaClick() {
    TFrmFunciones::guardartextos(this);
}

bool TFrmEmpresa::eventFilter(QObject* watched, QEvent* event) {
    if (watched == JvDBImage1 && event->type() == QEvent::MouseButtonDblClick) {
        JvDBImage1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
