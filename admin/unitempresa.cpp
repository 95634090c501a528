#include "admin/unitempresa.h"

#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodzelta.h"
#include "db/dberror.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"
#include "widgets/unitimagenes.h"

#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

TFrmEmpresa* FrmEmpresa = nullptr;

TFrmEmpresa::TFrmEmpresa(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmEmpresa");
    setWindowTitle("Datos de Empresa");
    resize(1024, 768);
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    top->addWidget(PageControl1);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const QList<QPair<const char*, const char*>> columns = {
        {"nif", "Documento"},
        {"razon_social", "Nombre (o razón social)"},
        {"direccion", "Dirección"},
        {"telefono", "Teléfono"},
        {"fax", "Fax"},
        {"email", "E-Mail"},
        {"codpostal", "Código Postal"},
        {"provincia", "Provincia o Estado"},
        {"poblacion", "Población / Ciudad"},
    };
    for (const auto& c : columns) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString("DB") + c.first);
        fields_ << qMakePair(QString(c.first), edit);
        form->addRow(c.second, edit);
        connect(edit, &QLineEdit::textEdited, this, [this, column = QString(c.first)](const QString& text) {
            startEdit();
            empresa()->setValue(column, text);
        });
    }
    DBMemo1 = new QPlainTextEdit(page);
    DBMemo1->setObjectName("DBMemo1");
    DBMemo1->setMaximumHeight(90);
    form->addRow("Observaciones", DBMemo1);
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_) return;
        startEdit();
        empresa()->setValue("observaciones", DBMemo1->toPlainText());
    });
    JvDBImage1 = new QLabel(page);
    JvDBImage1->setObjectName("JvDBImage1");
    JvDBImage1->setFixedSize(240, 120);
    JvDBImage1->setFrameShape(QFrame::Box);
    JvDBImage1->setAlignment(Qt::AlignCenter);
    JvDBImage1->setToolTip("Hacer doble Click para Asignar/Cambiar Imágen");
    JvDBImage1->installEventFilter(this);
    form->addRow("LogoTipo (visible en tickets y Facturas)", JvDBImage1);
    form->addRow("", new QLabel("JPG o BMP", page));
    AdvGlowButton1 = new TouchButton("Borrar Logo", page);
    AdvGlowButton1->setObjectName("AdvGlowButton1");
    form->addRow("", AdvGlowButton1);
    PageControl1->addTab(page, "Datos de Empresa");

    JvDBNavigator1 = new DbNavigator(this);
    JvDBNavigator1->setObjectName("JvDBNavigator1");
    JvDBNavigator1->setVisibleButtons(
        {DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh});
    top->addWidget(JvDBNavigator1);
    BtnIdioma = new TouchButton("idioma", this);
    BtnIdioma->setObjectName("BtnIdioma");
    top->addWidget(BtnIdioma);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmEmpresa::AdvGlowButton1Click);
    FrmEmpresa = this;
    FormCreate();
}

TFrmEmpresa::~TFrmEmpresa() {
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
    JvDBImage1->setPixmap(
        logo.isNull() ? logo
                      : logo.scaled(JvDBImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    showing_ = false;
}

void TFrmEmpresa::startEdit() {
    Dataset* ds = empresa();
    if (showing_ || !ds->isOpen() || ds->isEmpty()) return;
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
