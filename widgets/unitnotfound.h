#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace Ui {
class Tfrmnotfound;
}

// The notice of a scanned code that matches no article: the caller puts the text
// into Label1 and shows the window modally; "Aceptar" closes it.
class Tfrmnotfound : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmnotfound(QWidget* parent = nullptr);
    ~Tfrmnotfound() override;

    void AdvGlowButton27Click();

    QLabel* Label1;
    QPushButton* AdvGlowButton27;

  private:
    std::unique_ptr<Ui::Tfrmnotfound> ui;
};

extern Tfrmnotfound* frmnotfound;
