#include "app/unitidioma.h"

#include "app/unitpadre.h"
#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodzelta.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "widgets/columnwidth.h"
#include "widgets/touchbutton.h"

#include "ui_unitidioma.h"

TFrmIdioma* FrmIdioma = nullptr;

TFrmIdioma::TFrmIdioma(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmIdioma>()) {
    ui->setupUi(this);
    RadioEspanol = ui->RadioEspanol;
    RadioEnglish = ui->RadioEnglish;
    DBEdit1 = ui->DBEdit1;
    RadioAntes = ui->RadioAntes;
    RadioDespues = ui->RadioDespues;
    DBEdit2 = ui->DBEdit2;
    if (ModZelta) {
        limitToColumn(DBEdit1, ModZelta->empresa, "moneda");
        limitToColumn(DBEdit2, ModZelta->empresa, "nomavgiva");
    }
    BitBtn2 = ui->BitBtn2;
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmIdioma::BitBtn2Click);
    FrmIdioma = this;
    FormCreate();
}

TFrmIdioma::~TFrmIdioma() {
    if (FrmIdioma == this) FrmIdioma = nullptr;
}

// The company row is only read here and written when the choice is saved, so a
// chooser left open holds no pending change over another workstation's.
void TFrmIdioma::FormCreate() {
    TFrmFunciones::cargartextos(this);
    Dataset& empresa = *ModZelta->empresa;
    if (empresa.isEmpty()) return;
    DBEdit1->setText(empresa.text("moneda"));
    const QString pos = empresa.text("posmoneda").trimmed();
    RadioAntes->setChecked(pos == "0");
    RadioDespues->setChecked(pos == "1");
    DBEdit2->setText(empresa.text("nomavgiva"));
}

void TFrmIdioma::BitBtn2Click() {
    QString code;
    if (RadioEspanol->isChecked()) code = "es";
    if (RadioEnglish->isChecked()) code = "en";
    // Without a choice nothing is written, and the chooser comes back at the next start.
    if (!code.isEmpty()) {
        RegConfig::current().WriteString("CONFIGURACION", "idioma", code);
        if (FrmPadre) FrmPadre->idioma = code;
    }
    if (FrmPadre) TFrmFunciones::cargartextos(FrmPadre);

    Dataset& empresa = *ModZelta->empresa;
    if (!empresa.isEmpty()) {
        empresa.edit();
        empresa.setValue("moneda", DBEdit1->text());
        if (RadioAntes->isChecked()) empresa.setValue("posmoneda", "0");
        if (RadioDespues->isChecked()) empresa.setValue("posmoneda", "1");
        empresa.setValue("nomavgiva", DBEdit2->text());
        try {
            empresa.post();
        } catch (const DbError& e) {
            empresa.cancel();
            dialogs::ShowMessage(dialogs::failureText(e));
            return;
        } catch (const Abort&) {
            empresa.cancel();
            return;
        }
        // Amounts shown from now on use the currency just chosen, not the one read at start.
        if (FrmPadre) {
            const QString moneda = empresa.text("moneda");
            FrmPadre->CurrencyString = moneda.isEmpty() ? QStringLiteral("€") : moneda;
            FrmPadre->CurrencyFormat = empresa.text("posmoneda").trimmed().toInt();
        }
    }
    accept();
}
