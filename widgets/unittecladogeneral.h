#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QString>
#include <memory>

namespace Ui {
class TFrmTecladoGeneral;
}

// A touch keyboard with a Spanish layout for typing free text where a touch
// screen has no keyboard. The text typed is the result: "Aceptar" and "Intro"
// keep it, "Cancelar" empties it.
class TFrmTecladoGeneral : public QDialog {
    Q_OBJECT
  public:
    enum class Capa { Minusculas, Mayusculas, Alternativa };
    static constexpr int teclasPorFila[4] = {13, 12, 12, 11};
    static constexpr int numeroTeclas = 48;

    explicit TFrmTecladoGeneral(QWidget* parent = nullptr);
    ~TFrmTecladoGeneral() override;

    void FormCreate();
    // A character key, counted from 0 in row order.
    void teclaClick(int index);
    void BloqMayusClick();
    void ShiftClick();
    void CtrlClick();
    void AltClick();
    void AltGrClick();
    void EspacioClick();
    void TabClick();
    void RetrocedeClick();
    void AceptarClick();
    void CancelarClick();
    void ContrasenaClick();

    // What each key types in the layout now shown ("" for an empty key).
    QString caracter(int index) const;
    Capa capa() const { return capa_; }
    bool bloqmayus = false, shift = false, ctrl = false, alt = false, altgr = false;

    QLineEdit* MaskEdit1;
    QCheckBox* CheckContrasena;
    QList<QPushButton*> teclas;
    QPushButton* BtnBloqMayus;
    QPushButton* BtnShift1;
    QPushButton* BtnShift2;
    QPushButton* BtnCtrl1;
    QPushButton* BtnCtrl2;
    QPushButton* BtnAlt;
    QPushButton* BtnAltGr;
    QPushButton* BtnEspacio;
    QPushButton* BtnTab;
    QPushButton* BtnRetrocede;
    QPushButton* BtnIntro;
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void mostrarCapa(Capa capa);
    void pintarModificadores();
    void apagarModificadores();

    std::unique_ptr<Ui::TFrmTecladoGeneral> ui;
    Capa capa_ = Capa::Minusculas;
};

extern TFrmTecladoGeneral* FrmTecladoGeneral;

namespace TFrmFunciones {
// Shows the on-screen keyboard modally and returns what was typed ("" after "Cancelar",
// Escape or closing its window).
QString MuestraTecladoGeneral(QWidget* parent = nullptr);
} // namespace TFrmFunciones
