/*
 * Fills a dialog with one photo button per active employee and makes the one touched the current
 * employee. The constructor runs FormCreate, which reads the employees and wires each button to
 * ImageClick. ImageClick asks for a code through the replaceable askCode hook, unless that
 * employee is already current or the workstation switches freely. Only then does it write the
 * choice to the dialog's own fields, the main window and the open sale, and accept the dialog; a
 * refusal changes none of them and leaves the dialog open.
 */
#include "sales/unitcamventpend.h"

#include "core/dialogs.h"
#include "core/employeecode.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/touchbutton.h"

#include "ui_unitcamventpend.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlQuery>
#include <QVBoxLayout>

TFrmCamVentPend* FrmCamVentPend = nullptr;

namespace {

// Both the size of a button and the pitch of the grid, so neighbours touch; the labels inside are
// 6 pixels smaller, 3 on each edge.
constexpr int side = 78;

QPixmap silhouette() {
    QPixmap p(side - 6, side - 6);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(150, 150, 150));
    g.drawEllipse(QRectF(p.width() * 0.32, p.height() * 0.08, p.width() * 0.36, p.height() * 0.36));
    // Qt counts these angles in sixteenths of a degree, so 180 * 16 draws the upper half of the
    // ellipse. Its box runs from 0.5 to 1.4 of the height, which puts the flat side at 0.95, just
    // inside the picture.
    g.drawChord(QRectF(p.width() * 0.14, p.height() * 0.5, p.width() * 0.72, p.height() * 0.9), 0, 180 * 16);
    return p;
}

// Cancel and an empty entry both come back as an empty string, which ImageClick takes as a refusal
// without a message.
QString askCodeDialog(QWidget* parent, const QString& name) {
    QDialog prompt(parent);
    const bool english = workstation::language() == "en";
    prompt.setWindowTitle(english ? "Employee code" : "Código de empleado");
    auto* layout = new QVBoxLayout(&prompt);
    auto* caption = new QLabel(name, &prompt);
    auto* code = new QLineEdit(&prompt);
    code->setObjectName("codigo");
    code->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &prompt);
    layout->addWidget(caption);
    layout->addWidget(code);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &prompt, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &prompt, &QDialog::reject);
    if (dialogs::runModal(&prompt) != QDialog::Accepted) return {};
    return code->text();
}

// The employee of the sale on screen counts first, then the main window's; 0 when neither can
// tell.
int currentEmployee() {
    if (FrmVentas && FrmVentas->sale.idCamarero() > 0) return FrmVentas->sale.idCamarero();
    return FrmPadre ? FrmPadre->idcamarero : 0;
}

} // namespace

std::function<QString(QWidget*, const QString&)> TFrmCamVentPend::askCode = askCodeDialog;

TBotonCamarero::TBotonCamarero(QWidget* parent) : QFrame(parent) {
    setFixedSize(side, side);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setMidLineWidth(1);
    // Without this the frame would not paint the white Window colour set below.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    imagen = new QLabel(this);
    imagen->setGeometry(3, 3, side - 6, side - 6);
    imagen->setAlignment(Qt::AlignCenter);
    // Created after the picture and over the same rectangle, so the name is drawn on top of it.
    nombre = new QLabel(this);
    nombre->setGeometry(3, 3, side - 6, side - 6);
    nombre->setAlignment(Qt::AlignCenter);
    nombre->setWordWrap(true);
    nombre->setProperty("noTranslate", true);
    // The touch reaches the button whether it lands on the picture or on the name.
    imagen->setAttribute(Qt::WA_TransparentForMouseEvents);
    nombre->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBotonCamarero::mousePressEvent(QMouseEvent* event) {
    // Emitted on the press itself, so the choice does not wait for the finger to lift.
    if (event->button() == Qt::LeftButton) emit clicked();
    QFrame::mousePressEvent(event);
}

TFrmCamVentPend::TFrmCamVentPend(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmCamVentPend>()) {
    ui->setupUi(this);
    setObjectName("FrmCamVentPend");
    idioma = ui->idioma;
    BitBtnSalir = ui->BitBtnSalir;
    panelcamareros = ui->panelcamareros;
    connect(BitBtnSalir, &QPushButton::clicked, this, &QDialog::reject);
    FrmCamVentPend = this;
    FormCreate();
}

TFrmCamVentPend::~TFrmCamVentPend() {
    // A newer dialog may have taken the pointer since; it is cleared only while it still points
    // here.
    if (FrmCamVentPend == this) FrmCamVentPend = nullptr;
}

void TFrmCamVentPend::FormCreate() {
    RegConfig& config = RegConfig::current();
    idioma->setVisible(config.ReadString("CONFIGURACION", "traducir", "N") != "N");
    setWindowTitle("Empleados");
    TFrmFunciones::cargartextos(this);

    QFont font(config.ReadString("PREFERENCIAS", "FuenteNombre", "Arial"));
    // A font needs a point size above 0, so a stored 0 or less becomes 1.
    font.setPointSize(std::max(1, config.ReadInteger("PREFERENCIAS", "FuenteTamaño", 7)));
    const int style = config.ReadInteger("PREFERENCIAS", "FuenteEstilo", 0);
    font.setBold(style == 1);
    font.setItalic(style == 2);
    const int colour = config.ReadInteger("PREFERENCIAS", "FuenteColor", 0);
    // The colour is stored the platform's way: red in the low byte.
    const QColor textColour(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);

    QSqlQuery q;
    try {
        q = db::run(
            ModHotel->zeltahotel(),
            "select id_camarero, nombre, foto from camareros where activo = 'S' order by id_camarero");
    } catch (const DbError& e) {
        // The window is still built after a failure, only without employee buttons.
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    int n = 0;
    int right = 0;
    while (q.next()) {
        auto* b = new TBotonCamarero(panelcamareros);
        b->datos << q.value(0).toString() << q.value(1).toString();
        b->setObjectName("camarero" + q.value(0).toString());
        // Seven to a row, four rows; from the 29th on they go on along the fourth row.
        const int column = n < 28 ? n % 7 : n - 21;
        // n = 27 lands in column 6 of the fourth row; n = 28 gets column 28 - 21 = 7 of the same
        // row, right beside it.
        const int row = n < 28 ? n / 7 : 3;
        b->move(8 + side * column, 8 + side * row);
        right = std::max(right, b->x() + side + 8);
        QPixmap photo;
        const QByteArray bytes = q.value(2).toByteArray();
        // Stored bytes that cannot be decoded as a picture get the silhouette too.
        if (bytes.isEmpty() || !photo.loadFromData(bytes)) photo = silhouette();
        b->imagen->setPixmap(photo.scaled(side - 6, side - 6, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        b->imagen->setProperty("silueta", bytes.isEmpty());
        b->nombre->setText(q.value(1).toString());
        b->nombre->setFont(font);
        QPalette p = b->nombre->palette();
        p.setColor(QPalette::WindowText, textColour);
        b->nombre->setPalette(p);
        connect(b, &TBotonCamarero::clicked, this, [this, b] { ImageClick(b); });
        botones_ << b;
        ++n;
    }
    // Never smaller than seven columns by four rows, 562 by 328 pixels. With 30 employees the last
    // button is in column 8 at x = 632, and the width becomes 632 + 78 + 8 = 718.
    panelcamareros->setMinimumSize(std::max(right, 8 + side * 7 + 8), 8 + side * 4 + 8);
}

bool TFrmCamVentPend::ImageClick(TBotonCamarero* button) {
    const int id = button->datos.value(0).toInt();
    const QString name = button->datos.value(1);
    const bool open = RegConfig::current().ReadString("CONFIGURACION", "cambioempleadolibre", "N") == "S";
    if (!open && id != currentEmployee()) {
        // The privileges that follow are this employee's: only their own code takes them.
        const QString code = askCode ? askCode(this, name) : QString();
        bool matches = false;
        try {
            Dataset staff("camventpend", TModHotel::connectionName);
            // Only the touched employee's row is loaded, so another employee's code has nothing to
            // match.
            staff.setSql("select id_camarero, clavecamarero from camareros where id_camarero = ?");
            staff.setParams({id});
            staff.open();
            // An empty entry is refused before any comparison with the stored code.
            matches = !code.isEmpty() && employeecode::locate(staff, code);
        } catch (const DbError& e) {
            dialogs::ShowMessage(dialogs::failureText(e));
            return false;
        }
        if (!matches) {
            // Only a code that was typed and is wrong gets the message; a cancelled prompt just
            // returns to the buttons.
            if (!code.isEmpty()) dialogs::alert("Contraseña Incorrecta / Wrong Password");
            return false;
        }
    }
    nombrecamarero = name;
    elegido = id;
    // The main window and the open sale each hold an employee. Both are set, since currentEmployee
    // reads the sale first and falls back on the main window.
    if (FrmPadre) FrmPadre->setEmployee(id);
    if (FrmVentas) {
        FrmVentas->sale.setCamarero(id, name);
        // The code was proven here (or the workstation switches openly): the screen asks no more.
        FrmVentas->sale.camareroaceptado = true;
    }
    accept();
    return true;
}
