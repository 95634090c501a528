/*
 * Drives the main window as an employee would, with clicks on its buttons, against a test
 * database. A test first writes settings and rows, because the window reads them while it starts;
 * start() then builds and shows it. Dialogs are answered by handlers given to dialogs_ beforehand,
 * and dialogs_->seen keeps what came up, so a test checks both the window's state and what the
 * user was shown. The menu table is the common reference: captions lead to expected windows
 * through builtWindows(), and tags are the numbers by which an employee is denied a button.
 */
#include "app/unitidioma.h"
#include "app/unitpadre.h"
#include "app/wiring.h"
#include "core/application.h"
#include "core/employeecode.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "sales/unitteclado.h"
#include "tests/support/dbfixture.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

struct MenuEntry {
    const char* name;
    const char* caption;
    // The number that rows of camarero_priv refer to: a row (2, '22') disables Cmb_Productos, tag
    // 22, for employee 2.
    int tag;
};

// A tag that ends in 0 marks a button of the main row, and the entries of its section share its
// tens: 20 is CATALOGO, 21 to 28 are its entries. 92 and 93 stand outside that scheme. The tests
// compute with this, so a new entry needs a tag that fits it.
const MenuEntry menu[] = {
    {"Cmb_Ventas", "VENTAS", 10},
    {"Cmb_Maestros", "CATALOGO", 20},
    {"Cmb_Almacen", "STOCK", 30},
    {"Cmb_GestionCajas", "MODULO DE HOSTELERÍA", 40},
    {"Cmb_Consultas", "INFORMES", 50},
    {"Cmb_Configura", "SISTEMA", 60},
    {"Cmb_PantallaVentas", "TERMINAL DE VENTAS", 11},
    {"Cmb_Tiquets", "TICKETS", 12},
    {"Cmb_admincajas", "ADMINISTRAR PUNTO DE VENTA", 13},
    {"Cmb_Facturas", "FACTURAS", 14},
    {"Cmb_Clientes", "CLIENTES", 15},
    {"Cmb_Totales", "MOVIMIENTOS DE CAJA", 16},
    {"cmbmobile", "MOBILE", 17},
    {"cmbcarta", "CARTA", 18},
    {"Cmb_Categorias", "CATEGORIAS", 21},
    {"Cmb_Productos", "PRODUCTOS", 22},
    {"Cmb_Tarifas", "TARIFAS ESPECIALES", 23},
    {"cmb_promociones", "PROMOCIONES ESPECIALES", 24},
    {"cmbtallas", "TALLAS", 25},
    {"cmbcolores", "COLORES", 26},
    {"cmbfabricantes", "FABRICANTES", 27},
    {"cmbopencart", "OPENCART", 28},
    {"Cmb_Almacenes", "ALMACENES", 31},
    {"Cmb_Proveedores", "PROVEEDORES", 32},
    {"Cmb_EntAlbaranes", "ENTRADA DE PRODUCTOS", 33},
    {"Cmb_Inventario", "GESTIÓN DE INVENTARIO", 34},
    {"Cmb_TraspAlmacen", "TRASPASO DE MERCANCIAS", 35},
    {"Cmb_Stock", "INFORME DE EXISTENCIAS", 36},
    {"cmbpfacturas", "FACTURAS DE PROVEEDORES", 37},
    {"Cmb_Salones", "SALONES", 41},
    {"Cmb_Mesas", "MESAS", 42},
    {"cmbpanelcocina", "PANEL COCINA", 43},
    {"cmb_reservas", "RESERVAS", 44},
    {"cmb_notascocina", "OPCIONES DE COCINA", 45},
    {"Cmb_ConfigGeneral", "CONFIGURACION", 61},
    {"Cmb_Cajas", "PUNTOS DE VENTA", 62},
    {"Cmb_ConfigEmpresa", "DATOS DE EMPRESA", 63},
    {"Cmb_FormasdePago", "FORMAS DE PAGO", 64},
    {"Cmb_Camareros", "EMPLEADOS", 65},
    {"AdvGlowButton3", "COPIAS DE SEGURIDAD", 66},
    {"AdvGlowButton5", "TIPOS DE CLIENTE", 67},
    {"AdvGlowButton6", "TIPOS DE DOCUMENTO", 68},
    {"cmbmantenimiento", "MANTENIMIENTO", 69},
    {"AdvGlowButton1", "SALIR", 93},
    {"AdvGlowButton2", "AYUDA ONLINE", 92},
};

// These buttons exist in the window but stay hidden. The test looks each one up first, so removing
// a button from the form fails there too, not just showing it.
const char* const neverShown[] = {"Cmb_Presupuestos", "Cmb_fabricacion", "Cmb_GestPedidos",
                                  "cmbbitcoin",       "cmbetiquetas",    "cmdimpresorascocina"};

// The buttons whose windows are built (registered by the areas' wiring), by caption,
// with the window each opens.
const QHash<QString, QString>& builtWindows() {
    // Worked out once, at the first call, so the areas' windows must be registered before then;
    // one registered later would still be expected to give the notice.
    static const QHash<QString, QString> built = [] {
        // The macro turns each entry of the list into a pair of button name and window class and
        // drops the third argument. The sales button is not taken from that list and is added by
        // hand.
        QHash<QString, QString> windowOf{
#define VEK_TEST_WINDOW(button, window, modal) {#button, window},
            VEK_PADRE_WINDOW_BUTTONS(VEK_TEST_WINDOW)
#undef VEK_TEST_WINDOW
                {"Cmb_PantallaVentas", "TFrmVentas"}};
        QHash<QString, QString> out;
        for (const MenuEntry& e : menu) {
            const QString cls = windowOf.value(e.name);
            // A class without a registered window is left out, which makes the tests expect the
            // notice for its button. The leading T is cut because dialogs are seen by object name:
            // "TFrmVentas" is stored as "FrmVentas".
            if (!cls.isEmpty() && menuWindow(cls)) out.insert(QString::fromUtf8(e.caption), cls.mid(1));
        }
        return out;
    }();
    return built;
}

// Whether what the user saw is the window of the button with that caption, or the
// notice that it is not available yet.
bool ledTo(const DialogScript::Seen& seen, const QString& caption) {
    if (builtWindows().contains(caption)) return seen.dialogName == builtWindows().value(caption);
    return seen.text.startsWith(caption) && seen.text.contains("todavía no está disponible");
}

// Presses the keypad's touch keys for a code, as an employee does.
void typeOnKeypad(TFrmTeclado* keypad, const QString& code) {
    for (QChar c : code) {
        // Digits and letters follow two naming schemes: '7' is looked up as "SpeedButton7", 'A' as
        // "teclaA". A missing key ends just this helper, and the calling test goes on with an
        // incomplete code.
        auto* key =
            keypad->findChild<TouchButton*>(c.isDigit() ? QString("SpeedButton") + c : QString("tecla") + c);
        ASSERT_TRUE(key) << QString(c).toStdString();
        QTest::mouseClick(key, Qt::LeftButton);
    }
}

// Collects the tags of the menu's disabled buttons as a set, so the order of the buttons does not
// matter in a comparison.
QSet<int> disabledTags(TFrmPadre* padre) {
    QSet<int> tags;
    for (TouchButton* b : padre->touchButtons())
        if (!b->isEnabled()) tags << b->Tag();
    return tags;
}

} // namespace

// Stands in for the browser. QDesktopServices calls the slot by its name, given as the text
// "open", so renaming the slot breaks the test at run time and not at compile time. Q_OBJECT is
// needed for that call, and it is why the moc output is included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};

class MainWindow : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        // With a language set, the start does not bring up the language chooser, which would
        // otherwise be an extra dialog in every test. The tests of the chooser delete or empty
        // this value again.
        settings().WriteString("CONFIGURACION", "idioma", "es");
        ModZelta = new Tmodzelta();
        ModHotel = new TModHotel();
    }
    void TearDown() override {
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }
    // Runs the start and shows the window (the show handler runs on the first show).
    TFrmPadre* start() {
        // The former pointer is simply replaced. A test that starts more than once has to delete
        // the window and set padre to null itself before it calls this again.
        padre = new TFrmPadre(nullptr);
        EXPECT_FALSE(padre->terminated()) << padre->startLog.join(" | ").toStdString();
        padre->show();
        return padre;
    }
    // Gives null when no child has that name, so a misspelt name crashes at the caller unless it
    // is checked there.
    TouchButton* button(const char* name) { return padre->findChild<TouchButton*>(name); }
    // The order matters: till 1 and warehouse 01 are the first rows, which the start falls back to
    // when the setting names nothing that exists.
    void addTills() {
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Caja 1'), (2, 'Caja 2')");
        shopExec("insert into almacen (id_empresa, id_almacen, nom_almacen) values ('001', '01', 'Central'), "
                 "('001', '02', 'Tienda')");
    }
    // Ana's code is stored as a digest and Luis's as plain text, so the login tests cover both
    // forms a database can hold.
    void addEmployees() {
        shopExec(
            "insert into camareros (id_camarero, nombre, activo, clavecamarero) values (1, 'Ana', 'S', ?), "
            "(2, 'Luis', 'S', '9876')",
            {employeecode::digest("1234")});
    }
    TFrmPadre* padre = nullptr;
};

TEST_F(MainWindow, EveryMenuButtonHasItsCaptionAndTagAndTheHiddenOnesStayHidden) {
    start();
    for (const MenuEntry& e : menu) {
        TouchButton* b = button(e.name);
        ASSERT_TRUE(b) << e.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(e.caption)) << e.name;
        EXPECT_EQ(b->Tag(), e.tag) << e.name;
        EXPECT_TRUE(b->isEnabled()) << e.name;
    }
    for (const char* name : neverShown) {
        ASSERT_TRUE(button(name)) << name;
        EXPECT_TRUE(button(name)->isHidden()) << name;
    }
    EXPECT_EQ(padre->Panel1->title(), " Menú Principal");
    EXPECT_EQ(padre->visibleSection(), nullptr);
    EXPECT_EQ(padre->LabelVersion->text(), "5.04");
}

TEST_F(MainWindow, ASectionButtonShowsItsPanelAloneAndStaysPressed) {
    start();
    // The list ends on the section it began with, so a panel is also brought back after others
    // have taken its place.
    struct {
        const char* button;
        QGroupBox* TFrmPadre::*panel;
    } sections[] = {
        {"Cmb_Ventas", &TFrmPadre::PanelCaja},         {"Cmb_Maestros", &TFrmPadre::PanelMaestros},
        {"Cmb_Almacen", &TFrmPadre::PanelAlmacen},     {"Cmb_GestionCajas", &TFrmPadre::PanelGestCajas},
        {"Cmb_Configura", &TFrmPadre::PanelConfigura}, {"Cmb_Ventas", &TFrmPadre::PanelCaja}};
    for (auto& s : sections) {
        QTest::mouseClick(button(s.button), Qt::LeftButton);
        EXPECT_EQ(padre->visibleSection(), padre->*(s.panel)) << s.button;
        EXPECT_TRUE((padre->*(s.panel))->isVisible()) << s.button;
        for (const char* other :
             {"Cmb_Ventas", "Cmb_Maestros", "Cmb_Almacen", "Cmb_GestionCajas", "Cmb_Configura"})
            EXPECT_EQ(button(other)->isChecked(), QString(other) == s.button) << s.button << " / " << other;
    }
    // Pressing the shown section again keeps it shown.
    QTest::mouseClick(button("Cmb_Ventas"), Qt::LeftButton);
    // A second click on a checkable button would normally release it, leaving a panel shown with
    // no button pressed.
    EXPECT_TRUE(button("Cmb_Ventas")->isChecked());
    EXPECT_EQ(padre->visibleSection(), padre->PanelCaja);
}

TEST_F(MainWindow, ButtonsWhoseWindowsAreNotBuiltSaySoByTheirCaption) {
    start();
    for (const MenuEntry& e : menu) {
        const QString name = e.name;
        // Buttons that open a section raise no dialog and are skipped. Tag 50 goes on although it
        // ends in 0, since INFORMES is tested like a button with a window of its own.
        if (e.tag % 10 == 0 && e.tag != 50) continue; // section buttons
        if (name == "Cmb_PantallaVentas" || name.startsWith("AdvGlowButton1") || name == "AdvGlowButton2" ||
            name == "cmbmobile" || name == "cmbcarta" || // pages of the web POS, in the browser
            builtWindows().contains(QString::fromUtf8(e.caption)))
            continue;
        dialogs_->seen.clear();
        QWidget* panel = button(e.name)->parentWidget();
        // The panel is shown directly and not through its section button, so the click below is
        // the only one made. Buttons on Panel1 are already in view.
        if (panel != padre->Panel1) panel->show();
        QTest::mouseClick(button(e.name), Qt::LeftButton);
        ASSERT_EQ(dialogs_->seen.size(), 1) << e.name;
        EXPECT_TRUE(dialogs_->seen[0].text.startsWith(QString::fromUtf8(e.caption))) << e.name;
        EXPECT_TRUE(dialogs_->seen[0].text.contains("todavía no está disponible")) << e.name;
    }
}

TEST_F(MainWindow, ShopModeHidesTheHospitalityButtonOnly) {
    for (const char* mode : {"S", "N"}) {
        // Written before the start because each mode gets a newly built window; the one of the
        // former round is deleted at the end of the loop.
        settings().WriteString("CONFIGURACION", "hosteleria", mode);
        start();
        EXPECT_EQ(button("Cmb_GestionCajas")->isHidden(), QString(mode) == "N") << mode;
        for (const char* other :
             {"Cmb_Ventas", "Cmb_Maestros", "Cmb_Almacen", "Cmb_Consultas", "Cmb_Configura"})
            EXPECT_FALSE(button(other)->isHidden()) << mode << " " << other;
        delete padre;
        padre = nullptr;
    }
}

TEST_F(MainWindow, TheWorkstationIsLinkedToItsTillAndWarehouse) {
    addTills();
    struct Case {
        const char* setting;
        const char* idcaja;
        const char* label;
        const char* written;
    } cases[] = {
        {"Caja 2", "2", "Caja 2", "Caja 2"},
        {"Caja que ya no existe", "1", "Caja 1", "Caja 1"}, // falls back to the first and writes it back
        {"", "1", "Caja 1", "Caja 1"},
    };
    for (const Case& c : cases) {
        settings().WriteString("CONFIGURACION", "NombreCaja", c.setting);
        // Emptied in each round because the start writes the warehouse it chose back into the
        // setting; otherwise the second round would find "Central" already there and no longer
        // test the fallback.
        settings().WriteString("CONFIGURACION", "NombreAlmacen", "");
        start();
        EXPECT_EQ(padre->idcaja, c.idcaja) << c.setting;
        EXPECT_EQ(padre->lblvek->text(), c.label) << c.setting;
        EXPECT_EQ(settings().ReadString("CONFIGURACION", "NombreCaja", "?"), c.written) << c.setting;
        EXPECT_EQ(settings().ReadString("CONFIGURACION", "NombreAlmacen", "?"), "Central");
        EXPECT_EQ(padre->lblalmacen->text(), "Central");
        delete padre;
        padre = nullptr;
    }
    // Tienda is the second warehouse, so finding it on the label shows that a valid setting is
    // kept and not replaced by the first row.
    settings().WriteString("CONFIGURACION", "NombreAlmacen", "Tienda");
    start();
    EXPECT_EQ(padre->lblalmacen->text(), "Tienda");
}

TEST_F(MainWindow, WithoutTillsTheTillStaysEmptyAndNothingIsWritten) {
    settings().WriteString("CONFIGURACION", "NombreCaja", "Caja 9");
    start();
    EXPECT_EQ(padre->idcaja, "");
    EXPECT_EQ(padre->lblvek->text(), "");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "NombreCaja", "?"), "Caja 9");
    // There are no warehouses either, and the key is not even created. An unknown till name stays
    // as it was, so the setting survives a start on a shop whose tills are not there yet.
    EXPECT_FALSE(settings().ValueExists("CONFIGURACION", "NombreAlmacen"));
}

TEST_F(MainWindow, TheSalesButtonLeadsToTheWindowOfWhatIsMissing) {
    addTills();
    struct Case {
        const char* almacen;
        const char* caja;
        const char* openSessionOf; // till with an open session, or none
        const char* expected;      // caption of the window it leads to
    } cases[] = {
        {"", "Caja 1", nullptr, "ALMACENES"},
        {"No existe", "Caja 1", nullptr, "ALMACENES"},
        {"Tienda", "Otra caja", nullptr, "PUNTOS DE VENTA"},
        {"Tienda", "Caja 2", nullptr, "ADMINISTRAR PUNTO DE VENTA"},
        {"Tienda", "Caja 2", "1", "ADMINISTRAR PUNTO DE VENTA"},
        {"Tienda", "Caja 2", "2", "TERMINAL DE VENTAS"},
    };
    settings().WriteString("CONFIGURACION", "NombreCaja", "Caja 2");
    start();
    ASSERT_EQ(padre->idcaja, "2");
    int session = 0;
    for (const Case& c : cases) {
        // Clears the session of the case before, which would otherwise let a later case through.
        shopExec("delete from apcajas");
        if (c.openSessionOf)
            shopExec("insert into apcajas (id_apcajas, id_caja, abierta) values (?, ?, 'S')",
                     {++session, QString(c.openSessionOf).toInt()});
        // The window is already running here, so the click has to read both settings afresh and
        // cannot rely on the till and warehouse found at the start.
        settings().WriteString("CONFIGURACION", "NombreAlmacen", c.almacen);
        settings().WriteString("CONFIGURACION", "NombreCaja", c.caja);
        dialogs_->seen.clear();
        padre->Cmb_PantallaVentasClick();
        // The sales screen shows its employee chooser first.
        const bool sales = QString(c.expected) == "TERMINAL DE VENTAS";
        ASSERT_EQ(dialogs_->seen.size(), sales ? 2 : 1) << c.expected;
        if (sales) {
            EXPECT_EQ(dialogs_->seen[0].dialogName, "FrmCamVentPend");
        }
        EXPECT_TRUE(ledTo(dialogs_->seen.last(), QString::fromUtf8(c.expected)))
            << c.expected << ": " << dialogs_->seen.last().text.toStdString();
    }
    // The shared rows stand on this workstation's warehouse and till for the sales screen.
    EXPECT_EQ(ModHotel->Almacen->text("nom_almacen"), "Tienda");
    EXPECT_EQ(ModHotel->Cajas->text("nombre"), "Caja 2");
}

TEST_F(MainWindow, WithoutLoginTheFirstEmployeeWorksAndNoButtonIsDenied) {
    addEmployees();
    // Employee 1 is denied button 22, yet the test expects it enabled: without a login the denials
    // are not applied, even to the employee who is taken.
    shopExec("insert into camarero_priv values (1, '22')");
    start();
    EXPECT_EQ(padre->idcamarero, 1);
    EXPECT_TRUE(dialogs_->seen.isEmpty());
    EXPECT_TRUE(disabledTags(padre).isEmpty());
}

TEST_F(MainWindow, TheLoginDisablesExactlyTheDeniedButtons) {
    addEmployees();
    // Of these rows only 22 and 60 may take effect: no menu button has tag 99, 'xx' is not a
    // number, and 11 belongs to employee 1.
    shopExec("insert into camarero_priv values (2, '22'), (2, '60'), (2, '99'), (2, 'xx'), (1, '11')");
    settings().WriteString("CONFIGURACION", "Login", "S");
    // Starts as true so that the check after the start also fails if the handler never ran.
    bool closable = true;
    dialogs_->modal([&](QDialog* d) {
        auto* keypad = qobject_cast<TFrmTeclado*>(d);
        EXPECT_TRUE(keypad);
        // The cast keeps both returns of the lambda an int, which its deduced return type
        // requires; the bare enumerator would not compile beside result().
        if (!keypad) return int(QDialog::Rejected);
        EXPECT_EQ(keypad->Label1->text(), "CONTRASEÑA EMPLEADO");
        EXPECT_EQ(keypad->Edit1->echoMode(), QLineEdit::Password);
        // The handler has to show the keypad itself: on a hidden dialog the checks that it stays
        // open would fail, and the one that it closes at the end would prove nothing.
        keypad->show();
        EXPECT_TRUE(keypad->touchkeyboard->isVisible());
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
        QDir().mkpath(folder);
        keypad->grab().save(QDir(folder).filePath("keypad-login.png"));
        keypad->reject(); // the login cannot be closed without a code
        closable = !keypad->isVisible();
        // No employee has this code. The keypad must stay open and empty its field, or the next
        // code would be typed behind the wrong one as "00009876".
        typeOnKeypad(keypad, "0000");
        QTest::mouseClick(keypad->SpeedButtonEntrar, Qt::LeftButton);
        EXPECT_TRUE(keypad->isVisible());
        EXPECT_EQ(keypad->Edit1->text(), "");
        typeOnKeypad(keypad, "9876");
        QTest::mouseClick(keypad->SpeedButtonEntrar, Qt::LeftButton);
        EXPECT_FALSE(keypad->isVisible());
        return keypad->result();
    });
    start();
    EXPECT_FALSE(closable);
    EXPECT_TRUE(dialogs_->saw("Contraseña Incorrecta / Wrong Password"));
    EXPECT_TRUE(loginvalido);
    EXPECT_EQ(padre->idcamarero, 2);
    EXPECT_EQ(ModHotel->Camareros->text("nombre"), "Luis");
    EXPECT_EQ(disabledTags(padre), (QSet<int>{22, 60}));
    EXPECT_FALSE(button("Cmb_Productos")->isEnabled());
    EXPECT_FALSE(button("Cmb_Configura")->isEnabled());
    EXPECT_FALSE(button("Cmb_Productos")->isHidden()); // disabled, not hidden
    // This timer is what ends the program after a failed or cancelled login, so it must be at rest
    // after a good one.
    EXPECT_FALSE(padre->timerclose->isActive());
    // The code an older installation stored in the clear is kept as its digest from now on.
    EXPECT_EQ(shopScalar("select clavecamarero from camareros where id_camarero = 2").toString(),
              employeecode::digest("9876"));

    // Another employee at the sales screen gets the buttons back, less their own denials.
    padre->applyDeniedButtons(1);
    EXPECT_EQ(disabledTags(padre), (QSet<int>{11}));

    // The keys of a window opened in the main window are not menu buttons: a denial
    // whose number equals a key's tag leaves it alone, and a key its window disabled
    // stays disabled.
    QWidget screen(padre);
    // The keys take the two tags denied to employee 2. Their parent, screen, is a local object and
    // is destroyed with them before TearDown deletes padre; otherwise padre would delete an object
    // on the stack.
    auto* key22 = new TouchButton(&screen);
    key22->setTag(22);
    auto* key60 = new TouchButton(&screen);
    key60->setTag(60);
    key60->setEnabled(false);
    padre->applyDeniedButtons(2);
    EXPECT_TRUE(key22->isEnabled());
    EXPECT_FALSE(key60->isEnabled());
    // key22 has the same tag and is enabled, so a disabled result shows that the lookup returned
    // the menu's own button.
    EXPECT_FALSE(padre->buttonByTag(22)->isEnabled());
}

TEST_F(MainWindow, AStoredDigestLogsInAndAnEmptyCodeNeverDoes) {
    addEmployees();
    // The stored code of this employee is empty and so equals an untouched field. A plain
    // comparison would log them in when enter is pressed with nothing typed.
    shopExec("insert into camareros (id_camarero, nombre, activo, clavecamarero) values (3, 'Sin clave', "
             "'S', '')");
    settings().WriteString("CONFIGURACION", "Login", "S");
    dialogs_->modal([&](QDialog* d) {
        auto* keypad = static_cast<TFrmTeclado*>(d);
        QTest::mouseClick(keypad->SpeedButtonEntrar, Qt::LeftButton); // nothing typed
        EXPECT_FALSE(loginvalido);
        typeOnKeypad(keypad, "1234");
        // Return on the keyboard has to work like the enter key of the keypad.
        QTest::keyClick(keypad, Qt::Key_Return);
        return keypad->result();
    });
    start();
    EXPECT_TRUE(dialogs_->saw("Contraseña Incorrecta / Wrong Password"));
    EXPECT_EQ(padre->idcamarero, 1);
    EXPECT_EQ(ModHotel->Camareros->text("nombre"), "Ana");
}

TEST_F(MainWindow, CancellingTheLoginEndsTheProgram) {
    addEmployees();
    shopExec("insert into camarero_priv values (1, '22')");
    settings().WriteString("CONFIGURACION", "Login", "S");
    dialogs_->modal([&](QDialog* d) {
        auto* keypad = static_cast<TFrmTeclado*>(d);
        // Nothing has been typed when this key is pressed, and on an empty field it cancels the
        // login.
        QTest::mouseClick(keypad->SpeedButtonBorrar, Qt::LeftButton);
        return keypad->result();
    });
    start();
    // loginvalido is true although nobody logged in, so it cannot tell a cancelled login from a
    // good one; the running timer does. The denial of employee 1 is not applied either.
    EXPECT_TRUE(loginvalido);
    EXPECT_TRUE(padre->timerclose->isActive());
    EXPECT_TRUE(disabledTags(padre).isEmpty());
    // Stopped so that it cannot fire and end the program while the tests are still running.
    padre->timerclose->stop();
}

TEST_F(MainWindow, AKeypadThatGaveNoEmployeeEndsTheProgramToo) {
    addEmployees();
    settings().WriteString("CONFIGURACION", "Login", "S");
    // Closes the keypad as accepted without any code. The start must not trust the dialog's result
    // alone: with loginvalido still false it has to end as well.
    dialogs_->modal([](QDialog*) { return int(QDialog::Accepted); });
    start();
    EXPECT_FALSE(loginvalido);
    EXPECT_TRUE(padre->timerclose->isActive());
    padre->timerclose->stop();
}

TEST_F(MainWindow, FirstStartAsksLanguageAndCurrencyAndComesUpInThatLanguage) {
    settings().DeleteKey("CONFIGURACION", "idioma");
    // Gives the company row known values that differ from everything the chooser enters below, so
    // each later check proves a write. A posmoneda of '0' appears as RadioAntes, and RadioDespues
    // is stored as '1'.
    db::run(common(), "update empresa set moneda = '€', posmoneda = '0', nomavgiva = 'IVA'");
    bool sawSpanishFirst = false;
    dialogs_->modal([&](QDialog* d) {
        auto* chooser = qobject_cast<TFrmIdioma*>(d);
        EXPECT_TRUE(chooser);
        if (!chooser) return int(QDialog::Rejected);
        EXPECT_EQ(chooser->windowTitle(), "Vek");
        EXPECT_EQ(chooser->DBEdit1->text(), "€");
        EXPECT_TRUE(chooser->RadioAntes->isChecked());
        EXPECT_EQ(chooser->DBEdit2->text(), "IVA");
        // A chooser that is open holds no pending change of the company row.
        EXPECT_EQ(ModZelta->empresa->state(), Dataset::State::Browse);
        // padre is set only once the window's constructor has returned, so a handler that may run
        // before that reads the global FrmPadre. The menu must already be in Spanish behind the
        // chooser.
        sawSpanishFirst = static_cast<TFrmPadre*>(FrmPadre)->Cmb_Ventas->text() == "VENTAS";
        chooser->RadioEnglish->setChecked(true);
        chooser->DBEdit1->setText("$");
        chooser->RadioDespues->setChecked(true);
        chooser->DBEdit2->setText("VAT");
        QTest::mouseClick(chooser->BitBtn2, Qt::LeftButton);
        return chooser->result();
    });
    start();
    EXPECT_TRUE(sawSpanishFirst);
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].dialogName, "FrmIdioma");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "idioma", "?"), "en");
    EXPECT_EQ(padre->idioma, "en");
    EXPECT_EQ(db::scalar(common(), "select moneda from empresa").toString(), "$");
    EXPECT_EQ(db::scalar(common(), "select posmoneda from empresa").toString(), "1");
    EXPECT_EQ(db::scalar(common(), "select nomavgiva from empresa").toString(), "VAT");
    // Browse again means that the change was posted and no edit of the shared company row is left
    // open.
    EXPECT_EQ(ModZelta->empresa->state(), Dataset::State::Browse);
    EXPECT_EQ(padre->CurrencyString, "$");
    EXPECT_EQ(padre->CurrencyFormat, 1);
    // The captions change in the window that is already built, with no second start.
    EXPECT_EQ(button("Cmb_Ventas")->text(), "SALES");
    EXPECT_EQ(button("AdvGlowButton1")->text(), "EXIT");
}

TEST_F(MainWindow, AChooserLeftWithoutALanguageComesBackNextTime) {
    // An empty value counts as no language, just like the missing key in the test above.
    settings().WriteString("CONFIGURACION", "idioma", "");
    dialogs_->modal([&](QDialog* d) {
        auto* chooser = static_cast<TFrmIdioma*>(d);
        // Saving without a language asks for one and keeps the chooser open; then it is closed.
        QTest::mouseClick(chooser->BitBtn2, Qt::LeftButton);
        EXPECT_NE(chooser->result(), int(QDialog::Accepted));
        return int(QDialog::Rejected);
    });
    start();
    // The chooser is the first entry and the message asking for a language the second.
    ASSERT_EQ(dialogs_->seen.size(), 2);
    EXPECT_EQ(dialogs_->seen[1].text, "Elija un idioma. / Choose a language.");
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "idioma", "?"), "");
    EXPECT_EQ(button("Cmb_Ventas")->text(), "VENTAS");
    delete padre;
    padre = nullptr;
    dialogs_->seen.clear();
    // No handler is set for this start, so nothing presses save and the chooser is the only
    // dialog. It comes back because the setting was left empty.
    start();
    EXPECT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].dialogName, "FrmIdioma");
}

TEST_F(MainWindow, HelpOpensTheSupportPageOfTheLanguage) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // One base address ends in a slash and the other does not; the expected results have a single
    // slash before the page's path in both cases.
    settings().WriteString("CONFIGURACION", "ayudaweb_es", "https://ayuda.example/");
    settings().WriteString("CONFIGURACION", "ayudaweb_en", "https://help.example");
    start();
    padre->AdvGlowButton2Click();
    padre->idioma = "en";
    padre->AdvGlowButton2Click();
    // No address is set for "fr" or "nl". The two clicks together open no page and leave one
    // message.
    padre->idioma = "fr";
    padre->AdvGlowButton2Click();
    padre->idioma = "nl";
    padre->AdvGlowButton2Click();
    // The handler is global and catcher is local, so it has to be removed before the test returns;
    // a later link would otherwise be sent to a destroyed object.
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl("https://ayuda.example/soporte-tecnico/"),
                                           QUrl("https://help.example/support/")}));
    EXPECT_EQ(dialogs_->texts(), QStringList{"No hay ninguna página de soporte configurada."});
}

TEST_F(MainWindow, ExitClosesTheWindow) {
    start();
    QTest::mouseClick(button("AdvGlowButton1"), Qt::LeftButton);
    // Closing must hide the window without deleting it, because it is read here and deleted in
    // TearDown.
    EXPECT_FALSE(padre->isVisible());
}

TEST_F(MainWindow, OtherWindowsScaleByTheMainWindowsSize) {
    start();
    // A maximized or full-screen window does not keep a size given by resize(), so it is put into
    // the normal state first.
    padre->setWindowState(Qt::WindowNoState);
    padre->resize(1280, 1024);
    QApplication::processEvents();
    EXPECT_EQ(TFrmFunciones::anchoactual, 1280);
    EXPECT_EQ(TFrmFunciones::altoactual, 1024);
    // A second, smaller size shows that the shared values follow the window both ways and were not
    // just set once.
    padre->resize(1024, 768);
    QApplication::processEvents();
    EXPECT_EQ(TFrmFunciones::anchoactual, 1024);
    EXPECT_EQ(TFrmFunciones::altoactual, 768);
}

// The touch menu in both languages, as pictures in the build folder, and every
// caption readable on its button at 1024 x 768.
TEST_F(MainWindow, TheMenuIsReadableAt1024x768InSpanishAndEnglish) {
    // Fills the till and warehouse labels, so the pictures show them as on a working shop.
    addTills();
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    // The style sheet affects button heights and font sizes, so it must be in force before
    // anything is measured. It applies to the whole application and is cleared at the end of the
    // test for those that follow.
    VekApplication::applyStyle();
    for (const char* lang : {"es", "en"}) {
        settings().WriteString("CONFIGURACION", "idioma", lang);
        start();
        padre->setWindowState(Qt::WindowNoState);
        for (QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
            padre->resize(size);
            for (const char* section :
                 {"Cmb_Ventas", "Cmb_Maestros", "Cmb_Almacen", "Cmb_GestionCajas", "Cmb_Configura"}) {
                QTest::mouseClick(button(section), Qt::LeftButton);
                QApplication::processEvents();
                for (TouchButton* b : padre->touchButtons()) {
                    // Only the open section can be measured; the loop over the sections brings the
                    // others into view in turn.
                    if (!b->isVisible()) continue;
                    EXPECT_GE(b->height(), 48) << lang << " " << b->objectName().toStdString();
                    EXPECT_GE(b->fittedPointSize(), 10)
                        << lang << " " << b->objectName().toStdString() << " at " << size.width();
                    // The right edge is compared within the button's parent, the bottom edge
                    // within the whole window. A button whose top is at 700 with a height of 80
                    // ends at 780 and fails at 768, even if its own panel is tall enough to hold
                    // it.
                    EXPECT_LE(b->geometry().right(), b->parentWidget()->width());
                    EXPECT_LE(b->mapTo(padre, QPoint(0, b->height())).y(), padre->height());
                }
                // One picture per language, at the smaller size and with the sales section open:
                // mainwindow-es.png and mainwindow-en.png.
                if (size == QSize(1024, 768) && QString(section) == "Cmb_Ventas") {
                    EXPECT_TRUE(
                        padre->grab().save(QDir(folder).filePath(QString("mainwindow-%1.png").arg(lang))));
                }
            }
        }
        delete padre;
        padre = nullptr;
    }
    qApp->setStyleSheet(QString());
}

#include "mainwindow_test.moc"
