/*
 * Builds and runs the settings dialog. Most controls are registered in one table, settings_, as
 * they are created, with their stored name, kind and default; fill() walks that table to show the
 * stored values and save() walks it again to write them back. The company row, the server
 * connection and the drawer mode are kept outside the table and have their own code. Number fields
 * also carry a rule that save() checks before it writes anything. When the common database is not
 * open at creation, the dialog works in a repair mode where just the connection can be edited. The
 * device buttons open a serial port and start a timer that copies what arrives into a read-only
 * field.
 */
#include "admin/unitconfiguracion.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/secrets.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "printing/reportengine.h"
#include "printing/unitfunciones_devices.h"
#include "widgets/columnwidth.h"
#include "widgets/touchbutton.h"

#include "ui_unitconfiguracion.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QSqlDatabase>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor, so it is null while no window exists.
TFrmConfiguracion* FrmConfiguracion = nullptr;
// Shared by every window of this class, as it is static. Its send member may be left empty; the
// test mail then reports that there is no mail service instead of calling it.
TFrmConfiguracion::Mail TFrmConfiguracion::mail;

namespace {

// The one section under which everything here is read and written. A reader that used another
// section would not find what this window saves.
const QString section = QStringLiteral("CONFIGURACION");

// Numbers run from 1 up to and including last: ports("COM", 3) gives COM1, COM2, COM3. A last of 0
// gives an empty list.
QStringList ports(const QString& prefix, int last) {
    QStringList out;
    for (int i = 1; i <= last; ++i)
        out << prefix + QString::number(i);
    return out;
}

// The serial ports a device may sit on: COM1..COM14 and the serial devices of
// this machine, so a USB adapter can be chosen by its path.
QStringList serialPorts() {
    // The numbered names come first and the devices found are added behind them, so the list is
    // never empty, even on a machine without serial devices.
    QStringList out = ports("COM", 14);
    // QDir::System is needed because device nodes are not regular files and QDir::Files alone
    // would leave them out. The entries come back as bare names, which is why the directory is put
    // in front again below.
    const QStringList found =
        QDir("/dev").entryList({"ttyUSB*", "ttyACM*", "ttyS*"}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& f : found)
        out << "/dev/" + f;
    return out;
}

// The pointer is tested before the connection, so this can be asked before ModZelta exists. The
// answer decides both whether column widths are read while building and whether the window starts
// in repair mode.
bool commonConnected() {
    return ModZelta && ModZelta->zelta().isOpen();
}

} // namespace

// The order matters: the pages are built first, because that creates the controls and fills
// settings_; the timers follow, because openTestPort() and closePorts() use them; FormCreate()
// comes last, because it shows values in controls that must all exist by then.
TFrmConfiguracion::TFrmConfiguracion(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmConfiguracion>()) {
    // Must run before anything else here, since the page layouts and the buttons taken from ui are
    // created by it.
    ui->setupUi(this);
    // Not kept on top: its own messages and questions must open in front of it.
    setFixedSize(1024, 768);
    AdvGlowButton2 = ui->AdvGlowButton2;
    BitBtn2 = ui->BitBtn2;
    AdvOfficePager1 = ui->AdvOfficePager1;
    // Every control stands for one setting of the table below, so the pages are
    // filled from it at run time.
    ui->pageLayout1->addWidget(buildOptions());
    ui->pageLayout2->addWidget(buildDrawer());
    ui->pageLayout3->addWidget(buildDisplay());
    ui->pageLayout4->addWidget(buildScales());
    ui->pageLayout5->addWidget(buildCardReader());
    ui->pageLayout6->addWidget(buildScanner());
    ui->pageLayout7->addWidget(buildMail());
    ui->pageLayout8->addWidget(buildCashMachine());

    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    Timer3 = new QTimer(this);
    // One tick a second for each device test. None is started here: openTestPort() starts a timer
    // once its port is open.
    for (QTimer* t : {Timer1, Timer2, Timer3})
        t->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmConfiguracion::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TFrmConfiguracion::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TFrmConfiguracion::Timer3Timer);
    connect(AdvGlowButton2, &QPushButton::clicked, this, [this] { AdvGlowButton2Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmConfiguracion::BitBtn2Click);
    FrmConfiguracion = this;
    FormCreate();
}

// The timers are children of the dialog and the ports are members, so both still exist while this
// body runs. The global pointer is cleared just when it refers to this window; if a second window
// was created later, its pointer stays.
TFrmConfiguracion::~TFrmConfiguracion() {
    closePorts();
    if (FrmConfiguracion == this) FrmConfiguracion = nullptr;
}

// ---------------------------------------------------------------- building the tabs

QLineEdit* TFrmConfiguracion::text(const QString& name, const QString& def, bool keepUnset) {
    // The edit has no parent yet; the layout that takes it in gives it one. Some callers change
    // the object name afterwards, which does no harm because control() searches by the name in
    // settings_ and not by the object name.
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    settings_.push_back({name, Setting::Text, def, edit, {}, 0, keepUnset});
    return edit;
}

// Registers the field as text and then adds a rule for refusedNumber(). A max of 0 means no limit
// of its own and becomes 999999999. An empty default means the field may stay empty: the tax rate,
// with default "" and range 0 to 100, accepts "" or "21", while the mail port, with default "25",
// must hold a number from 1 to 65535.
QLineEdit* TFrmConfiguracion::number(const QString& name, const QString& def, const QString& caption,
                                     double min, double max, bool whole, bool keepUnset) {
    QLineEdit* edit = text(name, def, keepUnset);
    // Relies on text() having just appended its entry as the last one. Registering anything
    // between the two calls would turn the wrong setting into a number.
    settings_.back().kind = Setting::Number;
    numbers_.push_back(
        {name,
         {caption, min, max > 0 ? max : 999999999, typednumbers::Negative::Refused, whole, false},
         def.isEmpty()});
    return edit;
}

// The kind decides the letters stored, S and N or Y and N, so it must match the default passed and
// what the readers of that setting compare with.
QCheckBox* TFrmConfiguracion::flag(const QString& name, const QString& caption, Setting::Kind kind,
                                   const QString& def) {
    auto* box = new QCheckBox(caption);
    box->setObjectName("check" + name);
    settings_.push_back({name, kind, def, box, {}, 0, false});
    return box;
}

// With values given, items and values run in parallel and the index links them: choosing
// "English", index 1, stores "en". With no values the text of the combo is itself what is stored,
// which is the way an editable combo accepts a port typed by hand.
QComboBox* TFrmConfiguracion::choice(const QString& name, const QString& def, const QStringList& items,
                                     const QStringList& values, bool editable) {
    auto* combo = new QComboBox;
    combo->setObjectName("combo" + name);
    combo->addItems(items);
    combo->setEditable(editable);
    settings_.push_back({name, Setting::Choice, def, combo, values, 0, false});
    return combo;
}

// The table can hold one control per setting, so the first button stands for the whole row; fill()
// and save() find the group that contains it through groups_. Each button's id is its index in
// values, so the second button of {"S", "N"} stores "N". At least one caption is needed, or there
// is no first button to register.
QWidget* TFrmConfiguracion::radios(const QString& name, const QString& def, const QStringList& captions,
                                   const QStringList& values) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(box);
    QRadioButton* first = nullptr;
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i], box);
        r->setObjectName(QString("radio%1_%2").arg(name).arg(i));
        group->addButton(r, i);
        layout->addWidget(r);
        if (!first) first = r;
    }
    layout->addStretch();
    groups_ << group;
    settings_.push_back({name, Setting::Choice, def, first, values, 0, false});
    return box;
}

QWidget* TFrmConfiguracion::buildOptions() {
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    columns->addLayout(left);
    idiomas = choice("idioma", "es", {"Español", "English"}, {"es", "en"});
    idiomas->setObjectName("idiomas");
    left->addRow("Seleccione Idioma / Select Language", idiomas);
    EditIva = number("IvaDefecto", "", "% de impuesto por defecto en alta de productos:", 0, 100, false);
    EditIva->setObjectName("EditIva");
    // eventFilter() turns a typed point or comma into the decimal sign of the locale. A rate field
    // added without this filter would take the key as typed.
    EditIva->installEventFilter(this);
    left->addRow("% de impuesto por defecto en alta de productos:", EditIva);
    editimpuesto2 = number("Impuesto2Defecto", "", "% de impuesto 2 por defecto:", 0, 100, false);
    editimpuesto2->setObjectName("editimpuesto2");
    editimpuesto2->installEventFilter(this);
    left->addRow("% de impuesto 2 por defecto:", editimpuesto2);
    left->addRow("Serie de facturación:", text("SerieFactura", "F"));
    left->addRow(flag("AvisosStock", "Mostrar advertencias de stock mínimo", Setting::SN, "S"));
    // The choices go on a row of their own below their caption: their captions are long.
    left->addRow(new QLabel("Pestaña por defecto en terminal de ventas"));
    left->addRow(radios("pestaventas", "S", {"Terminal Táctil / Touch Tab", "Código de Barras / Barcode Tab"},
                        {"S", "N"}));
    left->addRow(
        flag("IDCamareroVentas", "Solicitar contraseña de empleado al iniciar una venta", Setting::SN, "N"));
    left->addRow(flag("IDCamareroVentasFin", "Solicitar contraseña de empleado al finalizar una venta",
                      Setting::SN, "N"));
    left->addRow(flag("Login", "Solicitar contraseña de empleado al iniciar el programa", Setting::SN, "N"));
    left->addRow(flag("idcambioempleado",
                      "Solicitar contraseña al cambiar de empleado en el terminal de ventas", Setting::SN,
                      "N"));
    left->addRow(flag("hosteleria", "Habilitar módulo de hostelería", Setting::SN, "S"));
    left->addRow(flag("comensales", "Solicitar número de comensales", Setting::SN, "N"));
    left->addRow(flag("impmobile", "Este equipo gestiona las impresiones de Vek Mobile", Setting::SN, "S"));
    left->addRow(flag("ventasinstock", "Permitir la venta de productos sin existencias", Setting::YN, "Y"));
    left->addRow(new QLabel("Calculo de beneficios y margen"));
    left->addRow(radios("radiobeneficio", "0", {"Precio - Coste", "PVP - Coste"}, {"0", "1"}));
    // Applies to the radios registered just above, so it must stay directly behind them. A stored
    // value that is neither "0" nor "1" then selects the second choice, while a setting never
    // stored still takes its default "0" and selects the first.
    settings_.back().otherIndex = 1;

    auto* right = new QVBoxLayout;
    columns->addLayout(right);
    auto* net = new QGroupBox("Configuración de Red");
    auto* netForm = new QFormLayout(net);
    // The four connection fields are not put in settings_. fill() shows them and storeConnection()
    // saves them separately, because changed values are written only after the server has answered
    // to them.
    EditRed = new QLineEdit;
    EditRed->setObjectName("EditRed");
    editpuerto = new QLineEdit;
    editpuerto->setObjectName("editpuerto");
    editdbuser = new QLineEdit;
    editdbuser->setObjectName("editdbuser");
    editdbpasswd = new QLineEdit;
    editdbpasswd->setObjectName("editdbpasswd");
    // The stored password is not put in this field; fill() shows dots as a placeholder when there
    // is one, and leaving the field empty keeps it.
    editdbpasswd->setEchoMode(QLineEdit::Password);
    netForm->addRow("Servidor:", EditRed);
    netForm->addRow("Puerto:", editpuerto);
    netForm->addRow("Usuario:", editdbuser);
    netForm->addRow("Passwd:", editdbpasswd);
    AdvGlowButton8 = new TouchButton("Probar Conexión");
    AdvGlowButton8->setObjectName("AdvGlowButton8");
    connect(AdvGlowButton8, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton8Click);
    BtnExportarLlave = new TouchButton("Exportar Llave");
    BtnExportarLlave->setObjectName("BtnExportarLlave");
    connect(BtnExportarLlave, &QPushButton::clicked, this, [this] { BtnExportarLlaveClick(); });
    BtnImportarLlave = new TouchButton("Importar Llave");
    BtnImportarLlave->setObjectName("BtnImportarLlave");
    connect(BtnImportarLlave, &QPushButton::clicked, this, [this] { BtnImportarLlaveClick(); });
    // The connection test and the installation key's two buttons share one row.
    auto* netButtons = new QHBoxLayout;
    netButtons->addWidget(AdvGlowButton8);
    netButtons->addWidget(BtnExportarLlave);
    netButtons->addWidget(BtnImportarLlave);
    netForm->addRow(netButtons);
    right->addWidget(net);

    auto* regional = new QGroupBox("Configuración Regional");
    regional->setObjectName("GroupRegional");
    auto* regForm = new QFormLayout(regional);
    // Captions above their fields, so the column leaves the options beside it their width.
    regForm->setRowWrapPolicy(QFormLayout::WrapAllRows);
    DBEdit2 = new QLineEdit;
    DBEdit2->setObjectName("DBEdit2");
    dbradioposmoneda = new QComboBox;
    dbradioposmoneda->setObjectName("dbradioposmoneda");
    dbradioposmoneda->addItems({"Antes del valor: $100.50", "Después del valor: 100.50$"});
    DBEdit1 = new QLineEdit;
    DBEdit1->setObjectName("DBEdit1");
    DBEdit3 = new QLineEdit;
    DBEdit3->setObjectName("DBEdit3");
    regForm->addRow("Símbolo de Moneda:", DBEdit2);
    regForm->addRow("Posición del símbolo de moneda", dbradioposmoneda);
    regForm->addRow("Definición del Impuesto:", DBEdit1);
    regForm->addRow("Definición del Impuesto 2:", DBEdit3);
    // Without the server (the window mends the connection) there is no width to ask.
    if (commonConnected())
        for (const auto& [edit, column] :
             {std::pair{DBEdit2, "moneda"}, {DBEdit1, "nomavgiva"}, {DBEdit3, "nomimpuesto2"}})
            limitToColumn(edit, ModZelta->empresa, column);
    right->addWidget(regional);
    right->addStretch();
    return page;
}

QWidget* TFrmConfiguracion::buildDrawer() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // The empty last entry lets the user choose no port at all. The combo is editable, so a name
    // missing from the list can be typed too.
    const QStringList drawerPorts =
        QStringList{"LPT1", "LPT2", "LPT3"} + ports("COM", 14) + QStringList{"USB", ""};
    form->addRow("Puerto :", choice("Puerto", "", drawerPorts, {}, true));
    EditCadImp = text("Cadena", "");
    EditCadImp->setObjectName("EditCadImp");
    EditCadImp->setPlaceholderText("27;112;0;100;250;");
    // The sequence is a list of codes parted by semicolons. With the filter, typing 27.112 on a
    // numeric keypad gives 27;112 here, as eventFilter() replaces the point and the comma.
    EditCadImp->installEventFilter(this);
    form->addRow("Secuencia:", EditCadImp);
    auto* test1 = new TouchButton("Probar Apertura Cajon");
    test1->setObjectName("AdvGlowButton5");
    connect(test1, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton5Click);
    form->addRow(test1);
    checkcajon1 = new QCheckBox("Activar el modo 1 de apertura");
    checkcajon1->setObjectName("checkcajon1");
    // Connected to clicked and not to toggled: clicked comes from the user alone, so the
    // setChecked() calls in fill() and in the other box's handler do not write the mode or call
    // each other back.
    connect(checkcajon1, &QCheckBox::clicked, this, &TFrmConfiguracion::checkcajon1Click);
    form->addRow(checkcajon1);
    comboimpresora2 = choice("Impresora2", "", report::printerNames(), {}, true);
    comboimpresora2->setObjectName("comboimpresora2");
    form->addRow("Impresora:", comboimpresora2);
    editsecuencia = text("Cadena2", "");
    editsecuencia->setObjectName("editsecuencia");
    editsecuencia->installEventFilter(this);
    form->addRow("Secuencia:", editsecuencia);
    auto* test2 = new TouchButton("Probar Apertura Cajon");
    test2->setObjectName("AdvGlowButton7");
    connect(test2, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton7Click);
    form->addRow(test2);
    checkcajon2 = new QCheckBox("Activar el modo 2 de apertura");
    checkcajon2->setObjectName("checkcajon2");
    connect(checkcajon2, &QCheckBox::clicked, this, &TFrmConfiguracion::checkcajon2Click);
    form->addRow(checkcajon2);
    form->addRow("Abrir el cajón: ",
                 radios("cuandoabro", "A",
                        {"Antes de introducir el importe", "Después de introducir el importe"}, {"A", "D"}));
    // Belongs to the radios registered just above. A stored value other than "A" or "D" is shown
    // as the second choice, after the amount.
    settings_.back().otherIndex = 1;
    // Kept for the kitchen printer whose code mirrors the mode-1 code; never shown.
    ComboImpresora = choice("Impresora", "", {}, {}, true);
    ComboImpresora->setObjectName("ComboImpresora");
    ComboImpresora->hide();
    // This also fires when fill() shows the stored printer. "Cadena" is registered before
    // "Impresora", so the sequence from the settings is shown first and the code read from the
    // printer's row then replaces it.
    connect(ComboImpresora, &QComboBox::currentTextChanged, this, &TFrmConfiguracion::ComboImpresoraChange);
    return page;
}

QWidget* TFrmConfiguracion::buildDisplay() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(flag("visor", "Habilitar Visor", Setting::SN, "N"));
    form->addRow("Puerto:",
                 choice("PuertoVisor", "COM6",
                        QStringList{"LPT1", "LPT2", "LPT3"} + serialPorts() + QStringList{""}, {}, true));
    // Unset, the display uses its own width: saving must not store a 0 that blanks it.
    form->addRow("Nº Caracteres Linea 1:",
                 number("NcaracVisor", "", "Nº Caracteres Linea 1: (Visor)", 0, 0, true, true));
    form->addRow("Nº Caracteres Linea 2:",
                 number("NcaracVisor2", "", "Nº Caracteres Linea 2: (Visor)", 0, 0, true, true));
    form->addRow("Mensajes de Bienvenida", text("Bienvenida", ""));
    form->addRow("", text("Bienvenida2", ""));
    form->addRow("Gracias por su compra 1:", text("FinVenta", ""));
    form->addRow("Gracias por su compra 2:", text("FinVenta2", ""));
    form->addRow("Total a Pagar:", text("totalpagar", ""));
    form->addRow("A Devolver:", text("adevolver", ""));
    Edit1 = new QLineEdit;
    Edit1->setObjectName("Edit1");
    form->addRow("Texto Prueba:", Edit1);
    auto* show = new TouchButton("Probar Visor");
    show->setObjectName("AdvGlowButton6");
    connect(show, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton6Click);
    auto* clear = new TouchButton("Borrar Visor");
    clear->setObjectName("AdvGlowButton11");
    connect(clear, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton11Click);
    form->addRow(show, clear);
    form->addRow(
        flag("check2display", "Habilitar segundo monitor (solo en terminal de ventas)", Setting::SN, "N"));
    return page;
}

QWidget* TFrmConfiguracion::buildScales() {
    // Where the weight and its decimals sit in what the scale sends, kept apart per mode.
    auto weightRows = [this](QFormLayout* rows, const QString& prefix, const QString& mode) {
        // The prefix keeps the two modes apart in the settings: the same four rows give pesoini
        // for the automatic scale and ipesoini for the autonomous one. The mode's name goes just
        // into the caption, so that a refusal message says which of the two fields is meant.
        const struct {
            const char *key, *label;
        } fields[] = {{"pesoini", "Peso inicio:"},
                      {"pesofin", "Peso fin:"},
                      {"pesodini", "Decimales inicio:"},
                      {"pesodfin", "Decimales fin:"}};
        for (const auto& f : fields)
            rows->addRow(f.label,
                         number(prefix + f.key, "0", QString(f.label) + " (" + mode + ")", 0, 0, true));
    };
    auto* pages = new QTabWidget;
    auto* automatic = new QWidget;
    auto* a = new QFormLayout(automatic);
    a->addRow(flag("balanza", "Habilitar Balanza Automática", Setting::SN, "N"));
    combobalanza = choice("puertobalanza", "COM1", serialPorts(), {}, true);
    a->addRow("Puerto:", combobalanza);
    checkbalcommode = flag("balcommode", "Modo Comando", Setting::SN, "N");
    a->addRow(checkbalcommode);
    editbalcommand = text("balcommand", "");
    a->addRow("Comando:", editbalcommand);
    weightRows(a, "", "Automática");
    a->addRow("Omitir peso si es inferior a:",
              number("pesominimo", "0", "Omitir peso si es inferior a: (Automática)", 0, 0, false));
    auto* test = new TouchButton("Probar Balanza");
    test->setObjectName("AdvGlowButton1");
    connect(test, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton1Click);
    a->addRow(test);
    editbalanza = new QLineEdit;
    editbalanza->setObjectName("editbalanza");
    // Read-only because Timer1Timer() rewrites it at each tick while the test runs.
    editbalanza->setReadOnly(true);
    a->addRow("Datos recibidos de la balanza:", editbalanza);
    pages->addTab(automatic, "Automática");

    auto* autonomous = new QWidget;
    auto* b = new QFormLayout(autonomous);
    b->addRow("Inicio del código:", number("icodigo", "0", "Inicio del código: (Autonoma)", 0, 0, true));
    weightRows(b, "i", "Autonoma");
    b->addRow("Longitud del código:",
              number("longcodigo", "5", "Longitud del código: (Autonoma)", 0, 0, true));
    pages->addTab(autonomous, "Autonoma");

    auto* hydra = new QWidget;
    auto* c = new QFormLayout(hydra);
    edithydrapath = text("hydrapath", "");
    edithydrapath->setObjectName("edithydrapath");
    c->addRow("Fichero de datos:", edithydrapath);
    auto* pick = new TouchButton("Seleccionar Fichero");
    pick->setObjectName("AdvGlowButton12");
    connect(pick, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton12Click);
    auto* check = new TouchButton("Comprobar Fichero");
    check->setObjectName("AdvGlowButton13");
    connect(check, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton13Click);
    c->addRow(pick, check);
    c->addRow(flag("hydracheck", "Habilitar Balanza Hydra", Setting::SN, "N"));
    pages->addTab(hydra, "Hydra");
    return pages;
}

QWidget* TFrmConfiguracion::buildCardReader() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(flag("proximidad", "Habilitar Lector", Setting::SN, "N"));
    comboproximidad = choice("puertoproximidad", "COM1", serialPorts(), {}, true);
    form->addRow("Puerto:", comboproximidad);
    auto* test = new TouchButton("Probar Lector");
    test->setObjectName("AdvGlowButton3");
    connect(test, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton3Click);
    form->addRow(test);
    editproximidad = new QLineEdit;
    editproximidad->setObjectName("editproximidad");
    editproximidad->setReadOnly(true);
    form->addRow("Datos recibidos del lector:", editproximidad);
    return page;
}

QWidget* TFrmConfiguracion::buildScanner() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(flag("scaner", "Habilitar Lector", Setting::SN, "N"));
    comboscaner = choice("puertoscaner", "COM1", serialPorts(), {}, true);
    form->addRow("Puerto:", comboscaner);
    auto* test = new TouchButton("Probar Lector");
    test->setObjectName("AdvGlowButton10");
    connect(test, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton10Click);
    form->addRow(test);
    editscaner = new QLineEdit;
    editscaner->setObjectName("editscaner");
    editscaner->setReadOnly(true);
    form->addRow("Datos recibidos del lector:", editscaner);
    return page;
}

QWidget* TFrmConfiguracion::buildMail() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow("Servidor:", text("mailserver", ""));
    form->addRow("Puerto:", number("mailport", "25", "Puerto: (E-Mail)", 1, 65535, true));
    form->addRow("Usuario:", text("mailuser", ""));
    auto* secret = new QLineEdit;
    secret->setObjectName("mailpasswd");
    secret->setEchoMode(QLineEdit::Password);
    // Registered by hand because text() would make it a Text setting, which fill() would show and
    // save() would overwrite with an empty field. As a Secret it opens empty, and an empty field
    // leaves the stored password alone.
    settings_.push_back({"mailpasswd", Setting::Secret, "", secret, {}, 0, false});
    form->addRow("Passwd:", secret);
    form->addRow("Email:", text("mailemail", ""));
    editdestinoemail = new QLineEdit;
    editdestinoemail->setObjectName("editdestinoemail");
    editdestinoemail->setPlaceholderText("Dirección de e-mail");
    auto* send = new TouchButton("Enviar");
    send->setObjectName("AdvGlowButton9");
    connect(send, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton9Click);
    form->addRow("Enviar mensaje de prueba a:", editdestinoemail);
    form->addRow(send);
    form->addRow("Asunto:", text("mailasuntofac", ""));
    auto* body = new QPlainTextEdit;
    body->setObjectName("mailcuerpofac");
    body->setMaximumHeight(100);
    // A multi-line editor cannot come from text(), which creates a QLineEdit, but it still counts
    // as Text: fill() and save() try both widget types for that kind.
    settings_.push_back({"mailcuerpofac", Setting::Text, "", body, {}, 0, false});
    form->addRow("Mensaje:", body);
    form->addRow("Email de destino:", text("mailcierredestino", ""));
    form->addRow(flag("mailcierre", "Activar envío de cierres de caja por email", Setting::YN, "N"));
    return page;
}

QWidget* TFrmConfiguracion::buildCashMachine() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    rutadircajon = text("rutadircajon", "");
    rutadircajon->setObjectName("rutadircajon");
    auto* pick = new TouchButton("...");
    pick->setObjectName("AdvGlowButton15");
    connect(pick, &QPushButton::clicked, this, &TFrmConfiguracion::AdvGlowButton15Click);
    form->addRow("Directorio de ficheros de comunicación:", rutadircajon);
    form->addRow(pick);
    // Created without items; FormCreate() adds the payment methods when the database can be
    // reached. Being editable, it can show the stored method even when that list stays empty.
    cajonformapago = choice("cajonformapago", "", {}, {}, true);
    cajonformapago->setObjectName("cajonformapago");
    form->addRow("Vincular a forma de pago:", cajonformapago);
    form->addRow(flag("cajonintactivo", "Modulo Activo", Setting::YN, "N"));
    return page;
}

// ---------------------------------------------------------------- opening

QString TFrmConfiguracion::setting(const QString& name, const QString& def) const {
    // Reads the current settings at each call and keeps no copy, so a value just written by save()
    // is seen by the next call.
    return RegConfig::current().ReadString(section, name, def);
}

// Gives null for a name that is not in the table, which includes the connection fields and the
// drawer mode. For a row of radio buttons it gives the first button, not the chosen one.
QWidget* TFrmConfiguracion::control(const QString& name) const {
    for (const Setting& s : settings_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return s.control;
    return nullptr;
}

QStringList TFrmConfiguracion::settingNames() const {
    QStringList out;
    for (const Setting& s : settings_)
        out << s.name;
    // These five are read and written outside settings_, so the loop above does not meet them. A
    // setting handled by hand has to be added here to be listed.
    out << "modoapertura"
        << "ServidorRed"
        << "dbport"
        << "dbuser"
        << "dbpassword";
    return out;
}

void TFrmConfiguracion::FormCreate() {
    // Decided once, here. fill(), showCompany(), save() and the printer handler rely on it staying
    // the same while the window lives, so a connection mended meanwhile does not switch the other
    // pages on.
    repair_ = !commonConnected();
    TFrmFunciones::cargartextos(this);
    if (!repair_) {
        // The payment methods whose button may drive the cash machine.
        cajonformapago->addItem("");
        // Both lists are read in one try block: when the payment methods cannot be read, the
        // printers are not asked for either.
        try {
            QSqlQuery q =
                db::run(ModHotel->zeltahotel(), "select modo_pago from modo_pago order by id_modo_pago");
            while (q.next())
                cajonformapago->addItem(q.value(0).toString());
            QSqlQuery p = db::run(ModHotel->zeltahotel(), "select nombre from impresoras order by nombre");
            ComboImpresora->addItem("");
            while (p.next())
                ComboImpresora->addItem(p.value(0).toString());
        } catch (const DbError&) {
            // The lists stay short; the values themselves are still shown.
        }
    }
    // Comes after the lists are loaded, because fill() looks up the stored text among the items
    // and adds it when it is missing. Filled earlier, the stored payment method would be listed
    // twice.
    fill();
    showCompany();
    if (repair_) {
        // Without the common database only the connection can be mended.
        const QList<QWidget*> keep = {AdvOfficePager1, AdvOfficePager1->widget(0),
                                      EditRed,         editpuerto,
                                      editdbuser,      editdbpasswd,
                                      AdvGlowButton8,  AdvGlowButton2,
                                      BitBtn2,         AdvGlowButton2->parentWidget()};
        // Each widget is disabled by itself, not just its container. In Qt a widget disabled this
        // way stays disabled when its parent is enabled again, which lets the next step open a
        // path to a few fields without waking their neighbours.
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
        // A widget inside a disabled parent cannot be used, so each kept control has its whole
        // chain of parents enabled, up to the dialog.
        for (QWidget* w : keep)
            for (QWidget* p = w; p && p != this; p = p->parentWidget())
                p->setEnabled(true);
        // Switches off what the previous step left enabled on the first page beyond the kept
        // controls. A container with line edits inside is passed over, since disabling it would
        // take the connection fields with it.
        for (QWidget* w : AdvOfficePager1->widget(0)->findChildren<QWidget*>())
            if (!keep.contains(w) && w->isEnabled() && w->findChildren<QLineEdit*>().isEmpty() &&
                !qobject_cast<QLabel*>(w))
                w->setEnabled(false);
        // Starts at 1 because the first page holds the connection fields and has to stay
        // reachable.
        for (int i = 1; i < AdvOfficePager1->count(); ++i)
            AdvOfficePager1->setTabEnabled(i, false);
        // The regional group holds edits of the company row, which is not there.
        findChild<QWidget*>("GroupRegional")->setEnabled(false);
    }
    AdvOfficePager1->setCurrentIndex(0);
}

// Shows what is stored and writes nothing. It can do so because the controls it sets either have
// no handler that saves or save on a user's click alone.
void TFrmConfiguracion::fill() {
    for (const Setting& s : settings_) {
        // The default registered with the control is used when nothing is stored, so a new
        // installation shows what its first save will write.
        const QString v = setting(s.name, s.def);
        switch (s.kind) {
        case Setting::Text:
        case Setting::Number:
            if (auto* e = qobject_cast<QLineEdit*>(s.control)) e->setText(v);
            if (auto* m = qobject_cast<QPlainTextEdit*>(s.control)) m->setPlainText(v);
            break;
        case Setting::SN:
            // The two kinds of check box differ on unexpected text: here anything but "N" counts
            // as on, while a YN box is ticked for "Y" alone. A stored "1" ticks this one and
            // leaves the other clear.
            static_cast<QCheckBox*>(s.control)->setChecked(v != "N");
            break;
        case Setting::YN:
            static_cast<QCheckBox*>(s.control)->setChecked(v == "Y");
            break;
        case Setting::Secret:
            // A stored password is never shown: a password typed here replaces it.
            static_cast<QLineEdit*>(s.control)->clear();
            break;
        case Setting::Choice: {
            // The index stays -1 for combos without a values list, which are matched by text
            // below. With a list, an unknown value falls back to otherIndex: "fr" as the language
            // has no match, so index 0, Spanish, is shown.
            int index = s.values.isEmpty() ? -1 : int(s.values.indexOf(v));
            if (!s.values.isEmpty() && index < 0) index = s.otherIndex;
            if (auto* c = qobject_cast<QComboBox*>(s.control)) {
                if (s.values.isEmpty()) {
                    // A stored port that is not in the list now, such as a USB adapter that is
                    // unplugged, is added as an item. Otherwise the combo would show something
                    // else and the next save would replace the stored port with it.
                    if (c->findText(v) < 0 && c->isEditable()) c->addItem(v);
                    c->setCurrentIndex(c->findText(v));
                    if (c->isEditable()) c->setEditText(v);
                } else {
                    c->setCurrentIndex(index);
                }
            } else if (auto* r = qobject_cast<QRadioButton*>(s.control)) {
                // The control is just the first button of its row, so its group is searched for
                // and the button to tick is taken by id, which radios() made equal to the index in
                // values.
                for (QButtonGroup* g : groups_)
                    if (g->buttons().contains(r)) g->button(index)->setChecked(true);
            }
            break;
        }
        }
    }
    // Shown as stored, never written back by merely opening the window.
    const bool mode1 = setting("modoapertura", "1") == "1";
    // setChecked() does not emit clicked, so neither handler runs here. The second box is derived
    // from the first, which keeps exactly one of them ticked; a stored mode other than "1" shows
    // as mode 2.
    checkcajon1->setChecked(mode1);
    checkcajon2->setChecked(!mode1);
    // The fallbacks for server, port and user must equal those in storeConnection(). If they
    // differed, an untouched window would look changed there and be put through a connection test.
    EditRed->setText(setting("ServidorRed", "127.0.0.1"));
    editpuerto->setText(setting("dbport", "4306"));
    editdbuser->setText(setting("dbuser", "root"));
    editdbpasswd->clear();
    // A fixed row of dots tells that a password is stored without showing it or its length.
    editdbpasswd->setPlaceholderText(setting("dbpassword", "").isEmpty() ? QString() : "••••••");
}

// Leaves the fields as they are when there is no common database, when the company table cannot be
// opened and when it has no row.
void TFrmConfiguracion::showCompany() {
    if (repair_) return;
    Dataset* e = ModZelta->empresa;
    try {
        if (!e->isOpen()) e->open();
    } catch (const DbError&) {
        return;
    }
    if (e->isEmpty()) return;
    DBEdit2->setText(e->text("moneda"));
    // Only "1" means behind the amount; other text, empty included, counts as in front. save()
    // writes the index back as "0" or "1", so the order of the two items in the combo must not
    // change.
    dbradioposmoneda->setCurrentIndex(e->text("posmoneda") == "1" ? 1 : 0);
    DBEdit1->setText(e->text("nomavgiva"));
    DBEdit3->setText(e->text("nomimpuesto2"));
}

// ---------------------------------------------------------------- saving

bool TFrmConfiguracion::AdvGlowButton2Click() {
    return save(true);
}

// False has two meanings that callers tell apart by numberRefused_. When it is set, nothing was
// written; otherwise some parts failed, but the others were saved and one message has named the
// failures. sayDone affects just the closing "Cambios guardados"; errors and the language notice
// are shown either way.
bool TFrmConfiguracion::save(bool sayDone) {
    RegConfig& config = RegConfig::current();
    QStringList failed;

    // A number field holding no number it takes stops the save before anything is
    // written: its readers would take a default the window never showed.
    numberRefused_ = false;
    if (const QString refused = refusedNumber(); !refused.isEmpty()) {
        numberRefused_ = true;
        dialogs::ShowMessage(refused);
        return false;
    }

    // 1. The company's currency and tax names.
    if (!repair_) {
        Dataset* e = ModZelta->empresa;
        // Stays false until the row is accepted, so a refused post and an exception on the way are
        // both reported as the regional part having failed.
        bool posted = false;
        try {
            if (!e->isOpen()) e->open();
            if (!e->isEmpty()) {
                // A dataset that is already being edited is not put into edit again; its open edit
                // simply receives these values and is posted with them.
                if (e->state() == Dataset::State::Browse) e->edit();
                e->setValue("moneda", DBEdit2->text());
                e->setValue("posmoneda", QString::number(dbradioposmoneda->currentIndex()));
                e->setValue("nomavgiva", DBEdit1->text());
                e->setValue("nomimpuesto2", DBEdit3->text());
                posted = e->tryPost();
            }
        } catch (const DbError& err) {
            dialogs::ShowMessage(dialogs::failureText(err));
        }
        if (!posted && !e->isEmpty())
            failed << "Configuración Regional";
        else if (FrmPadre) {
            // The running main window takes the new symbol at once. An empty symbol is stored as
            // empty in the row, but the main window falls back to the euro sign.
            FrmPadre->CurrencyString = DBEdit2->text().isEmpty() ? QStringLiteral("€") : DBEdit2->text();
            FrmPadre->CurrencyFormat = dbradioposmoneda->currentIndex();
        }
    }

    // 2. The language, which the open windows take at the next start.
    const QString before = setting("idioma", "es");
    const QString chosen = idiomas->currentIndex() == 1 ? "en" : "es";
    // Collects each name and value as it is written, so that the end of the save can read them
    // back and name those that did not arrive.
    QHash<QString, QString> written;
    config.WriteString(section, "idioma", chosen);
    written["idioma"] = chosen;
    if (FrmPadre) FrmPadre->idioma = chosen;
    if (chosen != before)
        dialogs::ShowMessage(chosen == "es"
                                 ? "Debe reiniciar Vek para que los cambios de idioma surgan efecto"
                                 : "You must restart Vek in order to language changes take effect");

    // 3. to 8. Every value as the window shows it.
    for (const Setting& s : settings_) {
        // Written above, from the combo's index; going through it again would just repeat the
        // write.
        if (s.name == "idioma") continue;
        QString v;
        switch (s.kind) {
        case Setting::Text:
        case Setting::Number:
            if (auto* ed = qobject_cast<QLineEdit*>(s.control)) v = ed->text();
            if (auto* m = qobject_cast<QPlainTextEdit*>(s.control)) v = m->toPlainText();
            // A field marked keepUnset that is empty and has never been stored is left out, so it
            // stays unset. Once a value exists, emptying the field does store the empty text: a
            // width of 20 that is deleted becomes "".
            if (s.keepUnset && v.isEmpty() && !config.ValueExists(section, s.name)) continue;
            break;
        case Setting::SN:
            v = static_cast<QCheckBox*>(s.control)->isChecked() ? "S" : "N";
            break;
        case Setting::YN:
            v = static_cast<QCheckBox*>(s.control)->isChecked() ? "Y" : "N";
            break;
        case Setting::Secret:
            v = static_cast<QLineEdit*>(s.control)->text();
            if (v.isEmpty()) continue; // the stored one stays
            break;
        case Setting::Choice:
            if (auto* c = qobject_cast<QComboBox*>(s.control)) {
                v = s.values.isEmpty() ? c->currentText() : s.values.value(c->currentIndex());
            } else if (auto* r = qobject_cast<QRadioButton*>(s.control)) {
                // checkedId() is -1 when no button is ticked; qMax turns that into 0, so the first
                // value is stored instead of an empty one.
                for (QButtonGroup* g : groups_)
                    if (g->buttons().contains(r)) v = s.values.value(qMax(0, g->checkedId()));
            }
            break;
        }
        config.WriteString(section, s.name, v);
        written[s.name] = v;
    }

    // The kitchen printer whose code mirrors the mode-1 code.
    if (!repair_ && !ComboImpresora->currentText().isEmpty()) {
        try {
            // The name and the code are bound as parameters, so quotes in a printer name cannot
            // break the statement. A failure here is noted and the rest of the save goes on.
            db::run(ModHotel->zeltahotel(), "update impresoras set secuencia = ? where nombre = ?",
                    {EditCadImp->text(), ComboImpresora->currentText()});
            // The printers may be open elsewhere in the program; refreshing lets them show the new
            // code without being reopened.
            if (ModHotel->Impresoras->isOpen()) ModHotel->Impresoras->refresh();
        } catch (const DbError&) {
            failed << "Impresora";
        }
    }

    const bool hospitality = config.ReadString(section, "hosteleria", "S") != "N";
    // Both the main window and its button may be absent, so each is tested. The result shows or
    // hides the button immediately, with no restart.
    if (FrmPadre)
        if (QWidget* b = FrmPadre->findChild<QWidget*>("Cmb_GestionCajas")) b->setVisible(hospitality);
    // The local web server's pages read the mode from this file; without the web
    // server installed there is nobody to tell.
    const QString htdocs = QDir(MainWindowState::programDir()).filePath("xampp/htdocs");
    if (QDir(htdocs).exists()) {
        // Truncate replaces the old content, so the file holds one line with the stored letter and
        // never a leftover from an earlier save.
        QFile f(QDir(htdocs).filePath("hosteleria.txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            f.write((config.ReadString(section, "hosteleria", "S") + "\n").toUtf8());
        else
            failed << "xampp/htdocs/hosteleria.txt";
    }

    if (FrmPadre) {
        // Taken from what was just stored, not from the check box. The port is handed over only
        // while the display is enabled, so a new port chosen with the display off is passed on at
        // a later save with it on.
        FrmPadre->visoractivo = config.ReadString(section, "visor", "N") == "S";
        if (FrmPadre->visoractivo)
            TFrmFunciones::setVisorPort(config.ReadString(section, "PuertoVisor", "COM6"));
    }

    // The return value can be ignored because a failure has already put its own text into failed.
    // The connection comes after the ordinary settings, so a server that does not answer does not
    // keep those from being saved.
    storeConnection(failed);

    // What could not be written (a settings file that cannot be written) is named.
    config.sync();
    // Compares what can be read after the sync with what was written. Just the names go into the
    // message, so a mail password that failed to store is not shown. The hash has no fixed order,
    // so neither have the names.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        if (config.ReadString(section, it.key(), QString()) != it.value()) failed << it.key();

    if (!failed.isEmpty()) {
        dialogs::ShowMessage(
            TFrmFunciones::knownTranslation("No se han podido guardar: %1").arg(failed.join(", ")));
        return false;
    }
    if (sayDone) dialogs::ShowMessage("Cambios guardados");
    return true;
}

// Gives the message for the first field that fails its rule, or an empty string when all are good.
// It also brings that field into view: climbing from the field, it turns each tab widget on the
// way to the page that holds it. A page's parent is the stack inside the tab widget, hence the two
// steps up.
QString TFrmConfiguracion::refusedNumber() {
    QList<std::pair<QLineEdit*, NumberRule>> fields;
    for (const NumberRule& n : numbers_)
        fields.append({qobject_cast<QLineEdit*>(control(n.setting)), n});
    // The server port is not in settings_, so it gets its rule here: a whole number from 1 to
    // 65535 that may not be empty.
    fields.append(
        {editpuerto,
         {"dbport",
          {"Puerto: (Configuración de Red)", 1, 65535, typednumbers::Negative::Refused, true, false},
          false}});
    for (const auto& [edit, rule] : fields) {
        // Disabled fields are not checked. In repair mode this leaves the server port; otherwise a
        // bad number stored on a page that cannot be opened would keep the connection from being
        // mended.
        if (!edit || !edit->isEnabled()) continue;
        // Blank text passes when the rule allows it, and spaces count as blank. The rule itself is
        // not asked, as it would have to read a number.
        if (rule.mayBeEmpty && edit->text().trimmed().isEmpty()) continue;
        const typednumbers::Reading r = typednumbers::read(edit->text(), rule.field);
        if (r.good()) continue;
        // Shown where it is, so the person sees what to mend.
        for (QWidget* page = edit; page->parentWidget(); page = page->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
                tabs->setCurrentWidget(page);
        // Comes after the pages have been turned, nested ones such as the scale tabs included,
        // since a field on a hidden page could not show its cursor.
        edit->setFocus();
        return r.message;
    }
    return {};
}

// Gives false in one case: the values changed and the server did not answer to them. The stored
// connection then stays untouched and the reason is added to failed. Unchanged values that are
// already stored give true without a test or a write.
bool TFrmConfiguracion::storeConnection(QStringList& failed) {
    RegConfig& config = RegConfig::current();
    db::ConnectionSettings s;
    s.host = EditRed->text().trimmed();
    bool portOk = false;
    s.port = editpuerto->text().trimmed().toInt(&portOk);
    s.user = editdbuser->text();
    const QString storedPassword = config.ReadString(section, "dbpassword", "");
    // An empty field means that the stored password is kept, so the test below uses it together
    // with the new host or user.
    s.password = editdbpasswd->text().isEmpty() ? storedPassword : editdbpasswd->text();
    // The port is compared as text, so "04306" against a stored "4306" counts as a change and is
    // tested, though both are the same number.
    const bool changed = s.host != config.ReadString(section, "ServidorRed", "127.0.0.1") ||
                         editpuerto->text().trimmed() != config.ReadString(section, "dbport", "4306") ||
                         s.user != config.ReadString(section, "dbuser", "root") ||
                         s.password != storedPassword;
    // On a first save the keys do not exist yet. They are then written even when the user left the
    // defaults alone, and without a test, because the test belongs to changed values.
    const bool unset = !config.ValueExists(section, "ServidorRed") ||
                       !config.ValueExists(section, "dbport") || !config.ValueExists(section, "dbuser");
    if (!changed && !unset) return true;
    if (changed) {
        // A connection that does not answer is not stored: the next start would fail.
        bool answers = false;
        if (portOk && s.port > 0 && !s.host.isEmpty()) {
            // A connection name of its own, so that the trial does not replace a connection the
            // program is using. A port that is no number, a port of 0 or an empty host skips the
            // trial and counts as no answer.
            const QString probe = QStringLiteral("vek-settings-probe");
            {
                // The inner block makes this handle go out of scope before removeDatabase(); Qt
                // warns that a connection is still in use if a copy is alive at that moment.
                QSqlDatabase d = db::configure(probe, s);
                answers = db::tryOpen(d);
                d.close();
            }
            QSqlDatabase::removeDatabase(probe);
        }
        if (!answers) {
            failed << "Configuración de Red (el servidor no responde / the server does not answer)";
            return false;
        }
    }
    config.WriteString(section, "ServidorRed", s.host);
    config.WriteString(section, "dbport", editpuerto->text().trimmed());
    config.WriteString(section, "dbuser", s.user);
    if (!editdbpasswd->text().isEmpty()) config.WriteString(section, "dbpassword", editdbpasswd->text());
    // Emptied after storing, so the password does not stay in the window and the next save
    // compares the stored one with itself and sees no change.
    editdbpasswd->clear();
    return true;
}

// Saves and closes. Just a refused number keeps the window open; for other failures save() has
// already named what was not stored, and the window closes all the same.
void TFrmConfiguracion::BitBtn2Click() {
    // A value the save refused stays typed in the window, to be mended.
    if (!save(false) && numberRefused_) return;
    closePorts();
    close();
}

// ---------------------------------------------------------------- closing

void TFrmConfiguracion::closePorts() {
    // Timers stop before the ports close, so no tick is left to read from a closed port. It can
    // run several times in a row, as it does on closing, because an open port is closed once and
    // the rest is skipped.
    for (QTimer* t : {Timer1, Timer2, Timer3})
        if (t) t->stop();
    for (QSerialPort* p : {&balanza, &proximidad, &scaner})
        if (p->isOpen()) p->close();
}

// Accepting or rejecting a dialog ends here without a close event, for example with the Escape
// key, so the ports have to be released here as well as in closeEvent().
void TFrmConfiguracion::done(int result) {
    closePorts();
    QDialog::done(result);
}

void TFrmConfiguracion::closeEvent(QCloseEvent* event) {
    // However the window closes, the ports its tests opened are given back.
    closePorts();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- device tests

bool TFrmConfiguracion::openTestPort(QSerialPort& port, QComboBox* combo, QTimer* timer) {
    // Starts from a stopped timer and a closed port, so pressing the button again, with the same
    // port or another one chosen, begins a new test.
    timer->stop();
    if (port.isOpen()) port.close();
    // Works on the text in the combo and not on the stored setting, so a port can be tried before
    // it is saved. An empty path is reported as an error without trying to open anything.
    const QString device = TFrmFunciones::devicePath(combo->currentText());
    if (!device.isEmpty()) {
        // The tests use one fixed format: 9600 baud, 8 data bits, no parity, 1 stop bit and no
        // flow control. A device set to something else may open but send unreadable text.
        port.setPortName(device);
        port.setBaudRate(QSerialPort::Baud9600);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
    }
    if (device.isEmpty() || !port.open(QIODevice::ReadWrite)) {
        dialogs::ShowMessage("error");
        return false;
    }
    // Drops whatever was waiting in the buffers, so the field shows what the device sends from now
    // on.
    port.clear();
    timer->start();
    return true;
}

void TFrmConfiguracion::AdvGlowButton1Click() {
    openTestPort(balanza, combobalanza, Timer1);
}
void TFrmConfiguracion::AdvGlowButton3Click() {
    openTestPort(proximidad, comboproximidad, Timer2);
}
void TFrmConfiguracion::AdvGlowButton10Click() {
    openTestPort(scaner, comboscaner, Timer3);
}

namespace {
// Waits at most 10 ms when nothing has arrived, since it runs in the window's own thread and a
// longer wait would freeze it. It takes up to 50 bytes: of 70 waiting, 50 are shown now and 20 at
// the next tick. The result is empty when nothing came.
QByteArray readSome(QSerialPort& port) {
    if (!port.bytesAvailable()) port.waitForReadyRead(10);
    return port.read(50);
}
} // namespace

// In command mode the scale speaks only when asked, so the command is sent again at each tick
// before reading. The boxes are read live, so ticking the mode or changing the command takes
// effect during the test.
void TFrmConfiguracion::Timer1Timer() {
    if (!balanza.isOpen()) return;
    if (checkbalcommode->isChecked()) {
        const QString command = editbalcommand->text();
        // The word ENQ stands for the single control byte 0x05, which cannot be typed. Other text
        // is sent as its characters, with no line end added; "W" goes out as one byte.
        balanza.write(command == "ENQ" ? QByteArray(1, '\x05') : command.toLatin1());
        balanza.waitForBytesWritten(50);
    }
    // Written even when nothing arrived, so an empty field shows that the scale is silent at this
    // tick. The card reader and the scanner do the opposite and keep their last reading.
    editbalanza->setText(QString::fromLatin1(readSome(balanza)));
}

void TFrmConfiguracion::Timer2Timer() {
    if (!proximidad.isOpen()) return;
    const QByteArray data = readSome(proximidad);
    // A card is read once and the next ticks bring nothing; without this test its code would
    // vanish from the field a second later.
    if (!data.isEmpty()) editproximidad->setText(QString::fromLatin1(data));
}

void TFrmConfiguracion::Timer3Timer() {
    if (!scaner.isOpen()) return;
    const QByteArray data = readSome(scaner);
    // Keeps the last code on show between scans, as the card reader's test does. A new scan
    // replaces the text and is not added to it.
    if (!data.isEmpty()) editscaner->setText(QString::fromLatin1(data));
}

// Opens the drawer by its port. A save that failed for a reason other than a number has already
// shown its message, and the test goes on with what is stored.
void TFrmConfiguracion::AdvGlowButton5Click() {
    // The test uses the stored values: none while a typed number is refused.
    if (!save(false) && numberRefused_) return;
    const RegConfig& config = RegConfig::current();
    try {
        TFrmFunciones::EscapeCajon(config.ReadString(section, "cadena", ""),
                                   config.ReadString(section, "puerto", ""));
    } catch (const TFrmFunciones::DeviceError&) {
        dialogs::ShowMessage(TextoMensaje("errorcajon"));
    }
}

// Opens the drawer through the printer. This way reports failure by returning false, where the
// port version throws, so there is nothing to catch.
void TFrmConfiguracion::AdvGlowButton7Click() {
    // The test uses the stored values: none while a typed number is refused.
    if (!save(false) && numberRefused_) return;
    const RegConfig& config = RegConfig::current();
    if (!TFrmFunciones::EscapeCajon2(config.ReadString(section, "impresora2", ""),
                                     config.ReadString(section, "cadena2", "")))
        dialogs::ShowMessage(TextoMensaje("errorcajon"));
}

// Sends the sample text as the first line and leaves the second empty. Unlike the drawer tests it
// does not save first, so a port just chosen on the page is not stored by pressing this button.
void TFrmConfiguracion::AdvGlowButton6Click() {
    try {
        TFrmFunciones::muestravisor(Edit1->text(), "");
    } catch (const TFrmFunciones::DeviceError& e) {
        dialogs::ShowMessage(e.text);
    }
}

void TFrmConfiguracion::AdvGlowButton11Click() {
    try {
        TFrmFunciones::Limpiarvisor();
    } catch (const TFrmFunciones::DeviceError& e) {
        dialogs::ShowMessage(e.text);
    }
}

// Written at once, without waiting for the save button, so leaving the window by other means does
// not undo it. Unticking this box selects mode 2: one is false, the other box is ticked and "2" is
// stored.
void TFrmConfiguracion::checkcajon1Click() {
    const bool one = checkcajon1->isChecked();
    checkcajon2->setChecked(!one);
    RegConfig::current().WriteString(section, "modoapertura", one ? "1" : "2");
}

// The mirror of the handler above: unticking mode 2 ticks mode 1 and stores "1", so there is no
// state with both boxes off.
void TFrmConfiguracion::checkcajon2Click() {
    const bool two = checkcajon2->isChecked();
    checkcajon1->setChecked(!two);
    RegConfig::current().WriteString(section, "modoapertura", two ? "2" : "1");
}

// Copies the chosen printer's code into the mode 1 sequence; save() later writes the sequence back
// to that printer. When the query fails or gives no valid value, the text in the field stays as it
// is.
void TFrmConfiguracion::ComboImpresoraChange() {
    if (repair_ || ComboImpresora->currentText().isEmpty()) return;
    try {
        const QVariant code =
            db::scalar(ModHotel->zeltahotel(), "select secuencia from impresoras where nombre = ?",
                       {ComboImpresora->currentText()});
        if (code.isValid()) EditCadImp->setText(code.toString());
    } catch (const DbError&) {
    }
}

// ---------------------------------------------------------------- connection, mail, files

void TFrmConfiguracion::AdvGlowButton8Click() {
    // Tries the values as typed and stores none of them. Only saving makes them permanent, after a
    // trial of its own.
    db::ConnectionSettings s;
    s.host = EditRed->text().trimmed();
    bool ok = false;
    s.port = editpuerto->text().trimmed().toInt(&ok);
    s.user = editdbuser->text();
    // The same rule as in storeConnection(): an empty field stands for the stored password, so the
    // test does not fail just because the field opens empty.
    s.password = editdbpasswd->text().isEmpty() ? setting("dbpassword", "") : editdbpasswd->text();
    bool connected = false;
    if (ok && s.port > 0) {
        // The second connection only: the program's own connections stay as they are.
        QSqlDatabase net = db::configure(TModHotel::zeltanetConnectionName, s);
        connected = db::tryOpen(net);
    }
    dialogs::ShowMessage(connected ? "OK" : "ERROR");
}

// Order of events: save, check for Internet, then send. The recipient is taken from the window
// alone and is not stored; the server and account are what the save has just written.
void TFrmConfiguracion::AdvGlowButton9Click() {
    // The test uses the stored values: none while a typed number is refused.
    if (!save(false) && numberRefused_) return;
    if (!MainWindowState::IsConnectedToInternet()) {
        dialogs::ShowMessage("Error, no está conectado a Internet / Internet connection not avaiable");
        return;
    }
    const QString text = QStringLiteral("Test message from Vek");
    QString why;
    // The sender is tested first, as calling an empty one would throw. The same text serves as
    // subject and body, and why receives the reason when the service gives one.
    const bool sent = mail.send && mail.send(editdestinoemail->text(), text, text, &why);
    if (sent) {
        dialogs::ShowMessage("Ok");
        return;
    }
    // What the mail service says tells the owner what to mend (server, port, account).
    if (why.isEmpty())
        why = TFrmFunciones::knownTranslation(mail.send ? "El servicio de correo no ha dado ningún motivo."
                                                        : "No hay servicio de correo.");
    dialogs::ShowMessage("Error\n" + why);
}

void TFrmConfiguracion::AdvGlowButton12Click() {
    QFileDialog dialog(this, "Fichero de datos");
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling leaves the path that was there. The new one is stored by the next save, not here.
    if (dialogs::runModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edithydrapath->setText(dialog.selectedFiles().first());
}

// Checks the file by exporting its tickets table and counting the lines. It uses the path in the
// field, saved or not, and the window waits while it runs, for up to 30 seconds.
void TFrmConfiguracion::AdvGlowButton13Click() {
    // The scale system's Access file, read by mdbtools; the path is one argument,
    // never part of a command line.
    QProcess exportTickets;
    // With -H the export leaves out the header line, so the count below starts with the first
    // sale. Counting with the header would report one row too many.
    exportTickets.start("mdb-export", {"-H", edithydrapath->text(), "tickets"});
    // Also false when mdb-export is not installed, because a process that never started cannot
    // finish. The exit code is needed too: a file that cannot be read ends the tool normally but
    // with an error code.
    const bool ran = exportTickets.waitForFinished(30000) &&
                     exportTickets.exitStatus() == QProcess::NormalExit && exportTickets.exitCode() == 0;
    if (!ran || edithydrapath->text().isEmpty()) {
        dialogs::ShowMessage("Error");
        return;
    }
    int rows = 0;
    // The output ends in a line break, so the split leaves an empty last piece, which is skipped.
    // Two sales give three pieces and a count of 2.
    for (const QByteArray& l : exportTickets.readAllStandardOutput().split('\n'))
        if (!l.trimmed().isEmpty()) ++rows;
    dialogs::ShowMessage("Se han obtenido " + QString::number(rows) + " linas de venta de Hydra");
    dialogs::ShowMessage("Ok");
}

void TFrmConfiguracion::AdvGlowButton15Click() {
    QFileDialog dialog(this, "Directorio de ficheros de comunicación");
    dialog.setFileMode(QFileDialog::Directory);
    // The dialog lists folders alone, since the setting is the directory where the files are
    // exchanged and not one of the files.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialogs::runModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        rutadircajon->setText(dialog.selectedFiles().first());
}

// ---------------------------------------------------------------- typing

bool TFrmConfiguracion::eventFilter(QObject* watched, QEvent* event) {
    // Sees the keys of just those fields that installed it: the two drawer sequences and the two
    // tax rates. Keys it does not replace go on to the base class and are typed normally.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && (key->text() == "." || key->text() == ",")) {
            if (edit == EditCadImp || edit == editsecuencia) {
                // insert() writes at the cursor and replaces a selection, as normal typing does.
                // Returning true stops the original key; without it the field would receive both
                // the semicolon and the point.
                edit->insert(";");
                return true;
            }
            if (edit == EditIva || edit == editimpuesto2) {
                // The point and the comma both give the locale's own sign, so under a Spanish
                // locale 10.5 and 10,5 are both entered as 10,5.
                edit->insert(QLocale().decimalPoint());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// A file chosen in the dialog; empty when the user cancelled.
QString chooseKeyFile(QWidget* parent, bool save) {
    QFileDialog dialog(parent, save ? "Exportar Llave" : "Importar Llave");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Exporting may name a file that does not exist yet, while importing accepts an existing one
    // only.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog.selectFile("ZeltaComercio.installation.key");
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

} // namespace

// False means that the user cancelled or that the copy failed; just the second shows a message,
// with the reason taken from the exception.
bool TFrmConfiguracion::BtnExportarLlaveClick() {
    const QString path = chooseKeyFile(this, true);
    if (path.isEmpty()) return false;
    try {
        secrets::exportKey(RegConfig::current().installationKeyFileName(), path);
    } catch (const std::exception& e) {
        dialogs::ShowMessage(TFrmFunciones::knownTranslation("No se ha podido guardar la llave:") + "\n" +
                             QString::fromUtf8(e.what()));
        return false;
    }
    dialogs::ShowMessage("Llave de instalación guardada. Llévela a los demás puestos de la instalación.");
    return true;
}

// Asks before the file dialog opens, so a refusal ends it with nothing touched. Cancelling the
// dialog afterwards also leaves the present key in place.
bool TFrmConfiguracion::BtnImportarLlaveClick() {
    // Codes and shared secrets made with this workstation's key stop matching here.
    if (!dialogs::askYesNo("La llave elegida sustituye la de este puesto: los códigos de empleado y las "
                           "contraseñas compartidas serán los de su instalación. ¿Continuar?",
                           "ATENCION"))
        return false;
    const QString path = chooseKeyFile(this, false);
    if (path.isEmpty()) return false;
    try {
        // Source first and destination second, as in exportKey(), so the two paths change places
        // here: the chosen file is read and this workstation's key file is the one replaced.
        secrets::importKey(path, RegConfig::current().installationKeyFileName());
    } catch (const std::exception& e) {
        dialogs::ShowMessage(TFrmFunciones::knownTranslation("El fichero no es una llave de instalación:") +
                             "\n" + QString::fromUtf8(e.what()));
        return false;
    }
    dialogs::ShowMessage("Llave de instalación importada.");
    return true;
}
