/*
 * Builds a modal notice from its form; its one button closes it as accepted.
 */
#include "widgets/unitnotfound.h"

#include "core/unitfunciones_textos.h"
#include "ui_unitnotfound.h"

Tfrmnotfound* frmnotfound = nullptr;

Tfrmnotfound::Tfrmnotfound(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmnotfound>()) {
    ui->setupUi(this);
    Label1 = ui->Label1;
    AdvGlowButton27 = ui->AdvGlowButton27;
    connect(AdvGlowButton27, &QPushButton::clicked, this, &Tfrmnotfound::AdvGlowButton27Click);
    TFrmFunciones::cargartextos(this);
}

Tfrmnotfound::~Tfrmnotfound() {
    // The global is cleared only when it points to this window, so no dangling pointer remains.
    if (frmnotfound == this) frmnotfound = nullptr;
}

void Tfrmnotfound::AdvGlowButton27Click() {
    accept();
}
