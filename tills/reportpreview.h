#pragma once
#include "printing/reportengine.h"

#include <QDialog>
#include <QLabel>
#include <memory>

namespace Ui {
class TReportPreview;
}

// The runner's "Mostrar": the laid-out pages on screen, as they will print.
class TReportPreview : public QDialog {
    Q_OBJECT
  public:
    explicit TReportPreview(const report::Document& doc, QWidget* parent = nullptr);
    ~TReportPreview() override;

    void zoom(double factor);
    QLabel* Pages;

  private:
    void render();
    std::unique_ptr<Ui::TReportPreview> ui;
    report::Document doc_;
    double dpi_ = 96;
};
