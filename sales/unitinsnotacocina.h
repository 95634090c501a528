#pragma once
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class TFrmInsNotacocina;
}
class Dataset;
class TouchButton;

// "Insertar Nota de cocina": the kitchen notes as tiles, the article's own notes when
// it has any; a touch puts the note on the sales screen's current line or takes it off.
class TFrmInsNotacocina : public QDialog {
    Q_OBJECT
  public:
    // The notes go on the current line of that dataset (the sales screen's lines when null).
    explicit TFrmInsNotacocina(QWidget* parent = nullptr, Dataset* lines = nullptr);
    ~TFrmInsNotacocina() override;

    void FormCreate();
    // A tile: the note on the line, or off when it is there already.
    void notaClick(const QString& nota);
    void BitBtnAnteriorClick();
    void BitBtnSiguienteClick();
    void BitBtn1Click(); // "Aceptar"

    // A line's notes are pieces " * " + note; the note is added as a whole piece or the
    // first piece equal to it removed, so "Sal" never cuts into "Salsa".
    static QString toggle(const QString& notes, const QString& note);

    QList<TouchButton*> tiles() const { return tiles_; }
    int offset() const { return offset_; }

    QLabel* DBText1;
    TouchButton* BitBtnAnterior;
    TouchButton* BitBtnSiguiente;
    TouchButton* BitBtn1;

  protected:
    void done(int result) override;

  private:
    void showPage();
    std::unique_ptr<Ui::TFrmInsNotacocina> ui;
    Dataset* lines_ = nullptr;
    QList<TouchButton*> tiles_;
    int offset_ = 0;
};

extern TFrmInsNotacocina* FrmInsNotacocina;
