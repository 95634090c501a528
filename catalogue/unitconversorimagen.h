#pragma once
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <memory>

namespace Ui {
class TFrmConversorImagen;
}
class Dataset;
class QLabel;
class QRadioButton;

// "Selección de Imágen": loads a JPEG or bitmap for the free ("mesas") or occupied
// ("mesasocupadas") picture of the dining table being edited, shown fitted to the
// small result box or cut from it by dragging, and stores it in the table's record.
class TFrmConversorImagen : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmConversorImagen(QWidget* parent = nullptr);
    ~TFrmConversorImagen() override;

    // "mesas" or "mesasocupadas"; set by the opener before showing.
    QString destino;
    // The tables window's record (the data module's tables when not set).
    Dataset* mesa = nullptr;

    void FormShow();
    void AbrirClick();
    // Loads the file: ".BMP" as a bitmap, anything else as JPEG; false when it cannot be read.
    bool abrir(const QString& file);
    // "Ajustar" / "Cortar".
    void RadioModoClick();
    // Dragging in the result box with the left button held ("Cortar" only).
    void arrastrar(QPoint from, QPoint to);
    // The picture as it would be stored.
    QImage resultado() const;
    // Stores it in the table's record and closes.
    bool GuardarClick();

    QLabel *ImageOriginal, *ImageResultado, *LabelOriginal, *LabelResultado;
    QRadioButton *RadioAjustar, *RadioCortar;
    QPoint offset() const { return offset_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showResult();
    QString field() const;
    std::unique_ptr<Ui::TFrmConversorImagen> ui;
    QImage working_;
    QPoint offset_, dragStart_, offsetAtStart_;
    bool dragging_ = false;
};

extern TFrmConversorImagen* FrmConversorImagen;
