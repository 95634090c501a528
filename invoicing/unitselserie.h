#pragma once
#include <QDialog>
#include <QList>
#include <memory>

namespace Ui {
class Tfrmselserie;
}
class QPushButton;

// The series picker: one button per line of "selserie.txt" beside the program;
// a touch makes that series the workstation's (CONFIGURACION/SerieFactura).
class Tfrmselserie : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmselserie(QWidget* parent = nullptr);
    ~Tfrmselserie() override;
    void FormShow();
    void botonClick(QPushButton* boton);
    QList<QPushButton*> botones;
    // Whether the file is there (the picker is shown only then).
    static bool active();
    // Shows the picker modally when the file is there.
    static void pick(QWidget* parent);

  private:
    std::unique_ptr<Ui::Tfrmselserie> ui;
    QWidget* panel_;
};

extern Tfrmselserie* frmselserie;
