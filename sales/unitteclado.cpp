#include "sales/unitteclado.h"

#include "core/dialogs.h"
#include "core/employeecode.h"
#include "core/touchbutton.h"
#include "core/unitfunciones.h"
#include "core/unitmodhotel.h"
#include "core/unitpadre.h"

#include "ui_unitteclado.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>

bool loginvalido = false;
TFrmTeclado* FrmTeclado = nullptr;

TFrmTeclado::TFrmTeclado(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTeclado>()) {
    ui->setupUi(this);
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    Label2 = ui->Label2;
    Label3 = ui->Label3;
    checkimpuesto = ui->checkimpuesto;
    SpeedButtonEntrar = ui->SpeedButtonEntrar;
    SpeedButtonBorrar = ui->SpeedButtonBorrar;
    touchkeyboard = ui->touchkeyboard;
    Panelmodopago = ui->Panelmodopago;
    LabelModoPago = ui->LabelModoPago;
    for (TouchButton* key : ui->panelteclas->findChildren<TouchButton*>())
        connect(key, &QPushButton::clicked, this, [this, key] { SpeedButtonClick(key->Tag()); });
    connect(SpeedButtonEntrar, &QPushButton::clicked, this, &TFrmTeclado::SpeedButtonEntrarClick);
    connect(SpeedButtonBorrar, &QPushButton::clicked, this, &TFrmTeclado::SpeedButtonBorrarClick);
    buildTouchKeyboard();
    FrmTeclado = this;
    FormCreate();
}

TFrmTeclado::~TFrmTeclado() {
    if (FrmTeclado == this) FrmTeclado = nullptr;
}

void TFrmTeclado::buildTouchKeyboard() {
    static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKLÑ", "ZXCVBNM"};
    auto* layout = static_cast<QVBoxLayout*>(touchkeyboard->layout());
    for (const char* row : rows) {
        auto* line = new QHBoxLayout();
        line->setSpacing(4);
        QStringList keys;
        for (QChar c : QString::fromUtf8(row))
            keys << QString(c);
        if (QString::fromUtf8(row).startsWith('Z')) keys << Backspace;
        for (const QString& k : keys) {
            auto* key = new TouchButton(k, touchkeyboard);
            key->setObjectName(k == Backspace ? QStringLiteral("teclaBorrar") : "tecla" + k);
            key->setProperty("noTranslate", true);
            key->setFocusPolicy(Qt::NoFocus);
            key->setMinimumSize(52, 56);
            key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(key, &QPushButton::clicked, this, [this, k] { touchkeyboardKey(k); });
            line->addWidget(key);
        }
        layout->addLayout(line);
    }
}

void TFrmTeclado::FormCreate() {
    TFrmFunciones::cargartextos(this);
    modo_ = modoteclado;
    // Every mode but the invoice's payment method shows only the value.
    Panelmodopago->hide();
    ui->panelentregado->hide();
    Edit1->clear();
    switch (modo_.unicode()) {
    case 'U':
        Label1->setText(ui->LabelModoC->text());
        Edit1->setEchoMode(QLineEdit::Password);
        loginvalido = false;
        break;
    default:
        break;
    }
}

void TFrmTeclado::FormShow() {
    const bool letters = modo_ == 'C' || modo_ == 'E' || modo_ == 'U';
    touchkeyboard->setVisible(letters);
    adjustSize();
    Edit1->setFocus();
}

void TFrmTeclado::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmTeclado::SpeedButtonClick(int tag) {
    if (tag >= 0 && tag <= 9)
        Edit1->insert(QString::number(tag));
    else if (tag == 10)
        Edit1->insert(QLocale().decimalPoint());
    Edit1->end(false);
}

void TFrmTeclado::touchkeyboardKey(const QString& key) {
    if (key == Backspace)
        Edit1->backspace();
    else
        Edit1->insert(key);
}

void TFrmTeclado::SpeedButtonEntrarClick() {
    switch (modo_.unicode()) {
    case 'U':
        acceptLogin();
        break;
    default:
        break;
    }
}

void TFrmTeclado::SpeedButtonBorrarClick() {
    switch (modo_.unicode()) {
    case 'U':
        // Nobody logged in: the program ends.
        loginvalido = true;
        if (FrmPadre) FrmPadre->timerclose->start();
        done(QDialog::Rejected);
        break;
    default:
        done(QDialog::Rejected);
        break;
    }
}

void TFrmTeclado::acceptLogin() {
    Dataset& camareros = *ModHotel->Camareros;
    if (!employeecode::locate(camareros, Edit1->text())) {
        // The code is hidden, so a wrong one is cleared for typing again.
        Edit1->clear();
        Edit1->setFocus();
        dialogs::alert("Contraseña Incorrecta / Wrong Password");
        return;
    }
    if (FrmPadre) FrmPadre->idcamarero = camareros.integer("id_camarero");
    loginvalido = true;
    done(QDialog::Accepted);
}

bool TFrmTeclado::mayClose() const {
    return modo_ != 'U' || loginvalido;
}

void TFrmTeclado::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmTeclado::reject() {
    if (mayClose()) QDialog::reject();
}

void TFrmTeclado::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SpeedButtonEntrarClick();
        return;
    case Qt::Key_Escape:
        SpeedButtonBorrarClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
