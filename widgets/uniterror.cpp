/*
 * Shows an error text in a fixed-size dialog that its button accepts. The newest dialog registers
 * itself in FrmError, and a dying one clears that pointer only if it is still its own, so an older
 * dialog cannot unregister a newer one.
 */
#include "widgets/uniterror.h"

#include "core/unitfunciones_textos.h"

#include "ui_uniterror.h"

TFrmError* FrmError = nullptr;

TFrmError::TFrmError(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmError>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    Memoerror = ui->Memoerror;
    AdvGlowButton1 = ui->AdvGlowButton1;
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFrmError::AdvGlowButton1Click);
    TFrmFunciones::cargartextos(this);
    FrmError = this;
}

TFrmError::~TFrmError() {
    if (FrmError == this) FrmError = nullptr;
}

void TFrmError::AdvGlowButton1Click() {
    accept();
}

QString TFrmError::text() const {
    return Memoerror->toPlainText();
}
