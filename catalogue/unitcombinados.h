#pragma once
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class TFrmCombinados;
}
class Dataset;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class QWidget;
class TouchButton;

// "Opciones de Combinación": what the article being edited (the current row of
// ModHotel.complementog) combines with at the till. Kind "1" (one to one) makes
// each combination a hidden article of its own, a pack of the two articles sold at
// the combination's price; kinds "2" and "3" only list the choices, "3" with the
// partner's price as a surcharge.
class TFrmCombinados : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmCombinados(QWidget* parent = nullptr);
    ~TFrmCombinados() override;

    void FormCreate();
    // The article's combination kind, "1", "2" or "3" ("1" when none is stored).
    QString tipo() const;
    // A click on a kind. Going to "1" removes the article's rows of the multiple
    // kinds, after asking; false when the user kept the old kind.
    bool RadioTipoClick(const QString& kind);
    // What the kind shows: the price and edit columns, the limit check box.
    void aplicarTipo();
    // "Añadir": the candidate panel.
    void BtnAnadirClick();
    void BtnVolverClick();
    // The candidates: catalogue articles of the chosen family whose name holds the
    // typed text, neither the article nor one of its partners already.
    void buscar();
    // "Añadir" of the candidate in that row of the candidate grid.
    void candidatoAnadir(int row);
    void BtnAnadirTodosClick();
    // "Aceptar" of the one-to-one panel: generates (new mode) or changes (edit mode)
    // the combination. Everything of it is written in one transaction; false when
    // nothing was written.
    bool BtnAceptarClick();
    void BtnCancelarClick();
    // "Editar" and "Eliminar" of a row of the combination grid.
    void editarFila(int row);
    bool eliminarFila(int row);
    // "Salir": the kind and the limit are stored with the article.
    void BtnSalirClick();

    // The generated article's id of the last generation.
    QString lastGenerated;
    bool editMode = false;

    QLabel *LabelCategoria, *LabelProducto, *LabelBase, *LabelPareja;
    QGroupBox* RadioTipo;
    QRadioButton *Radio1, *Radio2, *Radio3;
    QCheckBox *CheckLimitar, *CheckCocina, *CheckOpciones;
    QTableView *DBGrid1, *GridCandidatos;
    QWidget *panelcandidatos, *paneluno;
    QComboBox* ComboCategoria;
    QLineEdit* EditProducto;
    QDoubleSpinBox *SpinPrecio, *SpinCantidad1, *SpinCantidad2;
    TouchButton *BtnAnadir, *BtnAnadirTodos, *BtnVolver, *BtnAceptar, *BtnCancelar, *BtnSalir, *BtnIdioma;
    Dataset* qcombinados; // the article's combination rows
    Dataset* qcandidatos;

  private:
    // Inside the caller's transaction: the article and its partners are still in the
    // catalogue (and locked); otherwise says which are gone and shows the lists anew.
    bool bothStillThere(QSqlDatabase db, const QStringList& partners);
    struct Base {
        QString empresa, centro, familia, id, name, impresora;
        double avgiva = 0;
    };
    Base base_;
    QString tipoShown_;
    // The partner chosen for the one-to-one panel.
    QString partnerFamily_, partnerId_, partnerName_;
    void generate();
    void change();
    void setArticleField(const QString& field, const QString& value);
    std::unique_ptr<Ui::TFrmCombinados> ui;
};

extern TFrmCombinados* FrmCombinados;
