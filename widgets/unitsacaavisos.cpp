/*
 * Shows a text in a dialog and copies the whole of it to the clipboard on a double click, which
 * reaches Memo1DblClick through the event filter.
 */
#include "widgets/unitsacaavisos.h"

#include "core/unitfunciones_textos.h"
#include "ui_unitsacaavisos.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>

TFrmSacaAvisos::TFrmSacaAvisos(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmSacaAvisos>()) {
    ui->setupUi(this);
    Memo1 = ui->Memo1;
    // A text edit receives its mouse events on the viewport, so a filter on Memo1 itself would
    // miss the double click. setupUi must have created Memo1 first.
    Memo1->viewport()->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrmSacaAvisos::BitBtn1Click);
    TFrmFunciones::cargartextos(this);
}

TFrmSacaAvisos::~TFrmSacaAvisos() = default;

void TFrmSacaAvisos::setText(const QString& text) {
    Memo1->setPlainText(text);
}

QString TFrmSacaAvisos::text() const {
    return Memo1->toPlainText();
}

void TFrmSacaAvisos::Memo1DblClick() {
    Memo1->selectAll();
    QApplication::clipboard()->setText(Memo1->toPlainText());
}

void TFrmSacaAvisos::BitBtn1Click() {
    accept();
}

bool TFrmSacaAvisos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo1DblClick();
        return true; // instead of selecting one word
    }
    return QDialog::eventFilter(watched, event);
}
