/*
 * Shows and returns the notice as plain text, so markup characters in a message appear literally.
 */
#include "core/unitsacaavisos.h"

#include "ui_unitsacaavisos.h"

TFrmSacaAvisos::TFrmSacaAvisos(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmSacaAvisos>()) {
    ui->setupUi(this);
    Memo1 = ui->Memo1;
    connect(ui->AdvGlowButton1, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
TFrmSacaAvisos::~TFrmSacaAvisos() = default;

void TFrmSacaAvisos::setText(const QString& text) {
    Memo1->setPlainText(text);
}

QString TFrmSacaAvisos::text() const {
    return Memo1->toPlainText();
}
