/*
 * Builds a touch keyboard whose keys append to the end of MaskEdit1. The modifier slots choose one
 * of three layers, and caracter() reads the current layer both for the captions and for what a key
 * types, so the two agree. A physical keyboard feeds the same field through the event filter.
 * MuestraTecladoGeneral runs the dialog and returns the text only when it was accepted.
 */
#include "widgets/unittecladogeneral.h"

#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"

#include "ui_unittecladogeneral.h"

#include <QGridLayout>
#include <QKeyEvent>

TFrmTecladoGeneral* FrmTecladoGeneral = nullptr;

namespace {

// The keys of each layout in row order; an empty entry is a key that types nothing.
const char* const minusculas[] = {"º", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "'",
                                  "¡", "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "`",
                                  "+", "a", "s", "d", "f", "g", "h", "j", "k", "l", "ñ", "´",
                                  "ç", "<", "z", "x", "c", "v", "b", "n", "m", ",", ".", "-"};
// One index means the same key in all three tables: index 0 is "º", "ª" and "\". The source lines
// do not follow the form's rows, which begin at indexes 0, 13, 25 and 37 ("q", "a" and "<" start
// the last three).
const char* const mayusculas[] = {"ª", "!", "\"", "·", "$", "%", "&", "/", "(", ")", "=", "?",
                                  "¿", "Q", "W",  "E", "R", "T", "Y", "U", "I", "O", "P", "^",
                                  "*", "A", "S",  "D", "F", "G", "H", "J", "K", "L", "Ñ", "¨",
                                  "Ç", ">", "Z",  "X", "C", "V", "B", "N", "M", ";", ":", "_"};
// Index 15 puts "€" on the "e" key; 23 and 24 put the brackets on "`" and "+".
const char* const alternativa[] = {"\\", "|", "@", "#", "~", "€", "¬", "",  "",  "", "", "", "", "", "", "€",
                                   "",   "",  "",  "",  "",  "",  "",  "[", "]", "", "", "", "", "", "", "",
                                   "",   "",  "",  "",  "",  "",  "",  "",  "",  "", "", "", "", "", "", ""};
// A left-out entry would shift every later key and let caracter() read past the end, so a wrong
// count stops the build.
static_assert(std::size(minusculas) == TFrmTecladoGeneral::numeroTeclas);
static_assert(std::size(mayusculas) == TFrmTecladoGeneral::numeroTeclas);
static_assert(std::size(alternativa) == TFrmTecladoGeneral::numeroTeclas);

// Three blanks lead every key's caption; a button shows "&" only when doubled.
QString caption(const QString& c) {
    // For display only: the "&" key is captioned with "&&" but types the single "&" from
    // caracter().
    return c.isEmpty() ? QString() : "   " + QString(c).replace("&", "&&");
}

} // namespace

TFrmTecladoGeneral::TFrmTecladoGeneral(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmTecladoGeneral>()) {
    FrmTecladoGeneral = this;
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    MaskEdit1 = ui->MaskEdit1;
    CheckContrasena = ui->CheckContrasena;
    BtnBloqMayus = ui->BtnBloqMayus;
    BtnShift1 = ui->BtnShift1;
    BtnShift2 = ui->BtnShift2;
    BtnCtrl1 = ui->BtnCtrl1;
    BtnCtrl2 = ui->BtnCtrl2;
    BtnAlt = ui->BtnAlt;
    BtnAltGr = ui->BtnAltGr;
    BtnEspacio = ui->BtnEspacio;
    BtnTab = ui->BtnTab;
    BtnRetrocede = ui->BtnRetrocede;
    BtnIntro = ui->BtnIntro;
    BtnAceptar = ui->BtnAceptar;
    BtnCancelar = ui->BtnCancelar;
    // The caps-lock key is captioned on two lines, as the keyboard's own key is.
    BtnBloqMayus->setProperty("noTranslate", true);

    // The character keys sit in the form's rows, before the keys that end each row.
    QGridLayout* filas[] = {ui->fila1, ui->fila2, ui->fila3, ui->fila4};
    // Runs on across the rows while i restarts in each. Every key spans two grid columns: "w" is
    // index 14, row 1, i = 1, so it starts at column 1 + 2 = 3.
    int index = 0;
    for (int fila = 0; fila < 4; ++fila)
        for (int i = 0; i < teclasPorFila[fila]; ++i, ++index) {
            auto* b = new QPushButton(this);
            b->setObjectName(QString("Tecla%1").arg(index + 1));
            b->setProperty("noTranslate", true);
            // Keeps the focus in MaskEdit1 when a key is tapped, so physical typing still reaches
            // its event filter.
            b->setFocusPolicy(Qt::NoFocus);
            b->setMinimumSize(40, 56);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // Rows step in by half a key, as on a real keyboard.
            filas[fila]->addWidget(b, 0, fila + 2 * i, 1, 2);
            // index is captured by value, so each key keeps its own number while the loop goes on.
            connect(b, &QPushButton::clicked, this, [this, index] { teclaClick(index); });
            teclas << b;
        }

    connect(BtnBloqMayus, &QPushButton::clicked, this, &TFrmTecladoGeneral::BloqMayusClick);
    connect(BtnShift1, &QPushButton::clicked, this, &TFrmTecladoGeneral::ShiftClick);
    connect(BtnShift2, &QPushButton::clicked, this, &TFrmTecladoGeneral::ShiftClick);
    connect(BtnCtrl1, &QPushButton::clicked, this, &TFrmTecladoGeneral::CtrlClick);
    connect(BtnCtrl2, &QPushButton::clicked, this, &TFrmTecladoGeneral::CtrlClick);
    connect(BtnAlt, &QPushButton::clicked, this, &TFrmTecladoGeneral::AltClick);
    connect(BtnAltGr, &QPushButton::clicked, this, &TFrmTecladoGeneral::AltGrClick);
    connect(BtnEspacio, &QPushButton::clicked, this, &TFrmTecladoGeneral::EspacioClick);
    connect(BtnTab, &QPushButton::clicked, this, &TFrmTecladoGeneral::TabClick);
    connect(BtnRetrocede, &QPushButton::clicked, this, &TFrmTecladoGeneral::RetrocedeClick);
    connect(BtnIntro, &QPushButton::clicked, this, &TFrmTecladoGeneral::AceptarClick);
    connect(BtnAceptar, &QPushButton::clicked, this, &TFrmTecladoGeneral::AceptarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmTecladoGeneral::CancelarClick);
    connect(CheckContrasena, &QCheckBox::toggled, this, &TFrmTecladoGeneral::ContrasenaClick);
    MaskEdit1->installEventFilter(this);
    // Comes last because it sets captions and colours on buttons that must all exist by then.
    FormCreate();
}

TFrmTecladoGeneral::~TFrmTecladoGeneral() {
    if (FrmTecladoGeneral == this) FrmTecladoGeneral = nullptr;
}

void TFrmTecladoGeneral::FormCreate() {
    TFrmFunciones::cargartextos(this);
    // The flags are cleared before the layer is shown, since mostrarCapa also paints the
    // modifiers.
    apagarModificadores();
    mostrarCapa(Capa::Minusculas);
}

QString TFrmTecladoGeneral::caracter(int index) const {
    // An index outside the tables types nothing.
    if (index < 0 || index >= numeroTeclas) return {};
    const char* const* capa = capa_ == Capa::Mayusculas    ? mayusculas
                              : capa_ == Capa::Alternativa ? alternativa
                                                           : minusculas;
    return QString::fromUtf8(capa[index]);
}

void TFrmTecladoGeneral::mostrarCapa(Capa capa) {
    // Must be set before the loop, as caracter() reads it to choose the table.
    capa_ = capa;
    for (int i = 0; i < teclas.size(); ++i)
        teclas[i]->setText(caption(caracter(i)));
    pintarModificadores();
}

void TFrmTecladoGeneral::pintarModificadores() {
    // An active modifier shows red, an inactive one black.
    const auto paint = [](QPushButton* b, bool on) {
        b->setStyleSheet(on ? "color: rgb(255, 0, 0);" : "color: rgb(0, 0, 0);");
    };
    paint(BtnBloqMayus, bloqmayus);
    paint(BtnShift1, shift);
    paint(BtnShift2, shift);
    paint(BtnCtrl1, ctrl);
    paint(BtnCtrl2, ctrl);
    paint(BtnAlt, alt);
    paint(BtnAltGr, altgr);
}

void TFrmTecladoGeneral::apagarModificadores() {
    // At most one modifier is active at a time: each modifier slot calls this before setting its
    // own flag.
    bloqmayus = shift = ctrl = alt = altgr = false;
}

void TFrmTecladoGeneral::teclaClick(int index) {
    // The character is taken before the layer falls back: Shift and then "a" types "A", and the
    // keys return to lower case. text() gives the real text even while the field hides it.
    MaskEdit1->setText(MaskEdit1->text() + caracter(index));
    // Shift and Alt act on one key only; caps lock, Ctrl and Alt Gr stay.
    if (shift || alt) {
        apagarModificadores();
        mostrarCapa(Capa::Minusculas);
    }
}

void TFrmTecladoGeneral::ShiftClick() {
    // The wanted state is worked out before apagarModificadores wipes the old one, so a second
    // press switches Shift off. Both Shift keys share this flag.
    const bool on = !shift;
    apagarModificadores();
    shift = on;
    mostrarCapa(on ? Capa::Mayusculas : Capa::Minusculas);
}

void TFrmTecladoGeneral::BloqMayusClick() {
    const bool on = !bloqmayus;
    apagarModificadores();
    bloqmayus = on;
    mostrarCapa(on ? Capa::Mayusculas : Capa::Minusculas);
}

void TFrmTecladoGeneral::CtrlClick() {
    // Ctrl changes only its flag and colour; the keys type lower case. It stays lit until pressed
    // again or replaced by another modifier.
    const bool on = !ctrl;
    apagarModificadores();
    ctrl = on;
    mostrarCapa(Capa::Minusculas);
}

void TFrmTecladoGeneral::AltClick() {
    // Like Ctrl it shows the lower-case layer, but the next character key switches it off.
    const bool on = !alt;
    apagarModificadores();
    alt = on;
    mostrarCapa(Capa::Minusculas);
}

void TFrmTecladoGeneral::AltGrClick() {
    const bool on = !altgr;
    apagarModificadores();
    altgr = on;
    mostrarCapa(on ? Capa::Alternativa : Capa::Minusculas);
}

void TFrmTecladoGeneral::EspacioClick() {
    MaskEdit1->setText(MaskEdit1->text() + " ");
}

void TFrmTecladoGeneral::TabClick() {
    // Adds five blanks, not a tab character, so it takes five presses of the backspace key to
    // undo.
    MaskEdit1->setText(MaskEdit1->text() + "     ");
}

void TFrmTecladoGeneral::RetrocedeClick() {
    QString text = MaskEdit1->text();
    // On an empty text this does nothing.
    text.chop(1);
    MaskEdit1->setText(text);
}

void TFrmTecladoGeneral::AceptarClick() {
    accept();
}

void TFrmTecladoGeneral::CancelarClick() {
    // Emptied before closing, so the field holds no text even for a caller that ignores the
    // dialog's result.
    MaskEdit1->clear();
    reject();
}

void TFrmTecladoGeneral::ContrasenaClick() {
    MaskEdit1->setEchoMode(CheckContrasena->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

bool TFrmTecladoGeneral::eventFilter(QObject* watched, QEvent* event) {
    // Physical keys also append at the end, wherever the cursor stands, and ignore the layer
    // shown. Returning true keeps the line edit from handling the key a second time; keys without
    // printable text, such as the arrows, pass on to it.
    if (watched == MaskEdit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            AceptarClick();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            RetrocedeClick();
            return true;
        }
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // Blanks typed on a physical keyboard are part of the text ("Mesa 4").
            MaskEdit1->setText(MaskEdit1->text() + text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace TFrmFunciones {

QString MuestraTecladoGeneral(QWidget* parent) {
    TFrmTecladoGeneral keyboard(parent);
    // Only "Aceptar" or "Intro" keep the text; Escape or closing the window cancel it.
    const int result = dialogs::runModal(&keyboard);
    // Escape does not go through CancelarClick and leaves the text in the field, hence the test of
    // the result. An accepted empty text looks the same to the caller as a cancel.
    return result == QDialog::Accepted ? keyboard.MaskEdit1->text() : QString();
}

} // namespace TFrmFunciones
