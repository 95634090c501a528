/*
 * A dialog that shows a document's pages as one image, drawn again from its own copy of the
 * document at each change of resolution.
 */
#include "tills/reportpreview.h"

#include "core/unitfunciones_textos.h"
#include "widgets/touchbutton.h"

#include "ui_reportpreview.h"

#include <QPixmap>

TReportPreview::TReportPreview(const report::Document& doc, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TReportPreview>()), doc_(doc) {
    ui->setupUi(this);
    Pages = ui->Pages;
    connect(ui->BtnMas, &QPushButton::clicked, this, [this] { zoom(1.25); });
    // 0.8 undoes 1.25: 96 goes to 120 and back to 96.
    connect(ui->BtnMenos, &QPushButton::clicked, this, [this] { zoom(0.8); });
    connect(ui->BtnCerrar, &QPushButton::clicked, this, &QDialog::accept);
    TFrmFunciones::cargartextos(this);
    // A receipt roll is narrow: show it larger than an A4 page.
    if (doc_.size.width() < 100) dpi_ = 160;
    render();
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::zoom(double factor) {
    // The limits bound the image's size; from 390.625 the next step up gives 400.
    dpi_ = std::clamp(dpi_ * factor, 40.0, 400.0);
    render();
}

void TReportPreview::render() {
    Pages->setPixmap(QPixmap::fromImage(report::renderAll(doc_, dpi_)));
}
