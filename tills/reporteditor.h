#pragma once
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class TReportEditor;
}
class TouchButton;

// The runner's "Modificar": the template's text beside a live preview of it with
// the run's data; "Guardar" writes the template file of this workstation.
class TReportEditor : public QDialog {
    Q_OBJECT
  public:
    // Lays a template text out with the run's data; an empty image and the reason
    // when it cannot.
    using Renderer = std::function<QImage(const QByteArray& xml, QString* error)>;

    TReportEditor(const QByteArray& xml, const QString& savePath, Renderer renderer,
                  QWidget* parent = nullptr);
    ~TReportEditor() override;

    void refreshPreview();
    bool BtnGuardarClick();
    bool saved() const { return saved_; }

    QPlainTextEdit* Texto;
    QLabel* Vista;
    QLabel* Estado;
    TouchButton* BtnGuardar;

  private:
    std::unique_ptr<Ui::TReportEditor> ui;
    QString savePath_;
    Renderer renderer_;
    QTimer timer_;
    bool saved_ = false;
};
