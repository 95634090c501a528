#pragma once
#include <QDialog>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <functional>
#include <memory>

namespace Ui {
class TFrmConfigComedor;
}
class TouchButton;
class QFrame;
namespace dining {
class TBoton;
}

// The layout designer of a room: its tables as buttons on the room's picture,
// dragged to their place and resized by their corner handle. Only the tables
// that were moved or resized are stored, so two designers on two workstations
// do not overwrite each other's work on other tables.
class TFrmConfigComedor : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmConfigComedor(QWidget* parent = nullptr);
    ~TFrmConfigComedor() override;

    // The picture file to load (empty: none); a test answers it instead of the file window.
    static std::function<QString(QWidget* parent, const QString& filter)> chooseFile;
    static const QString pictureFilter;

    void FormCreate();
    void DibujarSalon();
    // Stores the place and size of every table moved or resized since the last save.
    void GuardarPosiciones();
    void BtnSiguienteClick();
    void BtnAnteriorClick();
    void BtnCargarClick();
    void BtnBorrarClick();
    void FormClose();

    // What the mover does: select a table, move it, give it a size.
    void select(dining::TBoton* table);
    dining::TBoton* selected() const { return selected_; }
    void moveTable(dining::TBoton* table, const QPoint& topLeft);
    void resizeTable(dining::TBoton* table, const QSize& size);

    QString room() const { return roomId_; }
    QList<dining::TBoton*> tables() const { return tables_; }
    dining::TBoton* table(const QString& number) const;
    QSet<QString> touched() const { return touched_; }

    QLabel* LabelSalon;
    QLabel* Image1;
    TouchButton* BtnAnterior;
    TouchButton* BtnSiguiente;
    TouchButton* BtnCargar;
    TouchButton* BtnBorrar;
    TouchButton* BtnSalir;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void moveRoom(int step);
    // The room's picture (null: none) stored, the room drawn again.
    void storePicture(const QVariant& picture);
    void clear();
    std::unique_ptr<Ui::TFrmConfigComedor> ui;
    QString roomId_;
    QList<dining::TBoton*> tables_;
    QSet<QString> touched_;
    dining::TBoton* selected_ = nullptr;
    QFrame* handle_ = nullptr; // the selection's frame with its size handle
    enum class Drag { None, Move, Resize } drag_ = Drag::None;
    QPoint dragStart_;
    QRect startGeometry_;
    bool closed_ = false;
};

extern TFrmConfigComedor* FrmConfigComedor;
