/*
 * Checks how windows get their texts in another language. cargartextos() looks up the texts of a
 * window in the file of the configured language, where each line reads "Spanish#translation", puts
 * the translations into the controls and adds unknown texts to the file. guardartextos() stores
 * the texts in the table form_textos instead. The tests prepare a language file or folder, load a
 * sample window or one of the program's own, and compare controls, file lines or rows.
 */
#include "app/unitidioma.h"
#include "app/unitpadre.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "sales/unitteclado.h"
#include "tests/support/dbfixture.h"
#include "widgets/touchbutton.h"
#include "widgets/uniterror.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QStringList readLines(const QString& path) {
    QString text = QString::fromUtf8(readBytes(path));
    QStringList lines = text.split('\n');
    // The line end of the last line leaves an empty piece after split(), which would count as a
    // line. For a missing file the same step turns the single empty piece into an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
void writeBytes(const QString& path, const QByteArray& bytes) {
    // The folder of a language does not exist until something is written for it, and opening a
    // file does not create folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A window of every kind of control the texts come from.
struct SampleWindow {
    // The window owns the controls, through its layout or their parents, so the raw pointers below
    // are valid only as long as it lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* label;
    QLabel* same;
    QLabel* empty;
    QLabel* keyName;
    QPushButton* save;
    QCheckBox* check;
    QGroupBox* group;
    QRadioButton* radio;
    QTabWidget* tabs;
    QTableWidget* table;

    SampleWindow() {
        window->setObjectName("FrmMuestra");
        window->setWindowTitle("Ventana de prueba");
        auto* layout = new QVBoxLayout(window.get());
        // Adding to the layout makes the control a child of the window. The name matters too:
        // guardartextos() stores it with each text. The control comes back in its own type, so it
        // can be assigned directly.
        auto add = [&](auto* w, const char* name) {
            w->setObjectName(name);
            layout->addWidget(w);
            return w;
        };
        label = add(new QLabel("Total Venta"), "Label1");
        // The same text under another name, to show that the file gets it once and both labels the
        // same translation.
        same = add(new QLabel("Total Venta"), "Label2");
        // An empty text and a key name are left out when unknown texts are added to a language
        // file.
        empty = add(new QLabel(""), "Label3");
        keyName = add(new QLabel("F12"), "Label4");
        save = add(new QPushButton("Guardar Cambios"), "BtnGuardar");
        check = add(new QCheckBox("Activo"), "CheckActivo");
        group = add(new QGroupBox("Opciones"), "GroupOpciones");
        // The radio button sits inside the group, not in the window's layout, so it is reached
        // only if nested controls are visited too.
        radio = new QRadioButton("Efectivo", group);
        radio->setObjectName("RadioEfectivo");
        tabs = add(new QTabWidget(), "Paginas");
        auto* page = new QWidget();
        page->setObjectName("PaginaLista");
        // The blanks around the title belong to the text and must survive in the file and in the
        // table.
        tabs->addTab(page, " Lista ");
        table = add(new QTableWidget(1, 2), "Rejilla");
        table->setHorizontalHeaderLabels({"Nombre", "Precio"});
    }
};

} // namespace

class WindowTexts : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        languageDir = QDir(programDir()).filePath("language");
    }
    void TearDown() override {
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }
    // The code names both folder and file: "fr" gives language/fr/fr.txt.
    QString file(const QString& code) const { return QDir(languageDir).filePath(code + "/" + code + ".txt"); }
    void setLanguage(const QString& code) { settings().WriteString("CONFIGURACION", "idioma", code); }
    QString languageDir;
    TFrmPadre* padre = nullptr;
};

TEST_F(WindowTexts, SpanishReadsCreatesAndWritesNothing) {
    // With the folder in place a file could be written, so the empty listing shows that Spanish
    // does not write one.
    QDir().mkpath(languageDir);
    setLanguage("es");
    SampleWindow w;
    TFrmFunciones::cargartextos(w.window.get());
    EXPECT_EQ(w.save->text(), "Guardar Cambios");
    EXPECT_EQ(QDir(languageDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(WindowTexts, ANewLanguageGetsItsFileWithEveryTextOnceOnBothSides) {
    QDir().mkpath(languageDir);
    setLanguage("nl");
    SampleWindow w;
    TFrmFunciones::cargartextos(w.window.get());
    // Nine lines come from the sample: "Total Venta" appears once for its two labels, while the
    // empty text and F12 are missing. The right side starts as a copy of the left, so the window
    // looks unchanged until someone translates the file.
    const QStringList expected{"Ventana de prueba#Ventana de prueba",
                               "Total Venta#Total Venta",
                               "Guardar Cambios#Guardar Cambios",
                               "Activo#Activo",
                               "Opciones#Opciones",
                               "Efectivo#Efectivo",
                               " Lista # Lista ",
                               "Nombre#Nombre",
                               "Precio#Precio"};
    EXPECT_EQ(readLines(file("nl")), expected);
    EXPECT_EQ(w.save->text(), "Guardar Cambios");

    // A second window with the same texts adds nothing, and neither does the first again.
    SampleWindow again;
    TFrmFunciones::cargartextos(again.window.get());
    TFrmFunciones::cargartextos(w.window.get());
    EXPECT_EQ(readLines(file("nl")), expected);
}

TEST_F(WindowTexts, TheFileTranslatesEveryKindOfControl) {
    setLanguage("fr");
    // Beside one line per text there are three special cases: "Total Venta" twice with different
    // translations, a second "#" inside a translation, and the blanks of " Lista ", which are part
    // of the text looked up.
    writeBytes(file("fr"), "Guardar Cambios#Enregistrer\n"
                           "Total Venta#Premier\n"
                           "Total Venta#Total vente\n"
                           "F12#Aide\n"
                           "Activo#Actif\n"
                           "Opciones#Options # et plus\n"
                           "Efectivo#Espèces\n"
                           " Lista #Liste\n"
                           "Nombre#Nom\n"
                           "Precio#Prix\n"
                           "Ventana de prueba#Fenêtre\n");
    SampleWindow w;
    TFrmFunciones::cargartextos(w.window.get());
    EXPECT_EQ(w.window->windowTitle(), "Fenêtre");
    EXPECT_EQ(w.label->text(), "Total vente"); // the later line wins
    EXPECT_EQ(w.same->text(), "Total vente");  // equal texts, equal translations
    // Key names are not added to a file, but are translated when it has a line for them.
    EXPECT_EQ(w.keyName->text(), "Aide");
    EXPECT_EQ(w.empty->text(), "");
    EXPECT_EQ(w.save->text(), "Enregistrer");
    EXPECT_EQ(w.check->text(), "Actif");
    EXPECT_EQ(w.group->title(), "Options # et plus"); // only the first "#" separates
    EXPECT_EQ(w.radio->text(), "Espèces");
    EXPECT_EQ(w.tabs->tabText(0), "Liste");
    EXPECT_EQ(w.table->horizontalHeaderItem(0)->text(), "Nom");
    EXPECT_EQ(w.table->horizontalHeaderItem(1)->text(), "Prix");
    EXPECT_EQ(readLines(file("fr")).size(), 11); // nothing unknown, nothing added
}

TEST_F(WindowTexts, ShortKeyTextsAreNeverAddedAndUnknownTextsStaySpanish) {
    setLanguage("fr");
    writeBytes(file("fr"), "Activo#Actif\n");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The first nine are signs, digits and key names that would only clutter the file; the last is
    // an ordinary text and the only one to be added.
    for (const char* t : {"...", "0000000000", "----", "F12", "F9", "$", "F1", "F2", "F3", "Nuevo texto"})
        layout->addWidget(new QPushButton(t));
    TFrmFunciones::cargartextos(&window);
    EXPECT_EQ(readLines(file("fr")), (QStringList{"Activo#Actif", "Nuevo texto#Nuevo texto"}));
}

TEST_F(WindowTexts, AFileInTheWindowsCodePageIsReadAndWrittenBackAsUtf8) {
    setLanguage("fr");
    // In the Windows code page these bytes are é, ô and €, but they do not form valid UTF-8. The €
    // also tells that code page from Latin-1, where 0x80 is a control character.
    writeBytes(file("fr"), QByteArray("Almac\xe9n#Entrep\xf4t \x80\r\n"));
    QWidget window;
    auto* label = new QLabel("Almacén", &window);
    label->setObjectName("LabelAlmacen");
    new QLabel("Otro", &window);
    TFrmFunciones::cargartextos(&window);
    EXPECT_EQ(label->text(), "Entrepôt €");
    // The old line is rewritten along with the new one, now in UTF-8 and with its carriage return
    // gone.
    EXPECT_EQ(readBytes(file("fr")), QString("Almacén#Entrepôt €\nOtro#Otro\n").toUtf8());
}

TEST_F(WindowTexts, DataGridHeadersAreTranslated) {
    setLanguage("fr");
    writeBytes(file("fr"), "Caja#Caisse\n");
    shopExec("insert into cajas (id_caja, nombre) values (1, 'Caja 1')");
    Dataset cajas("cajas", TModHotel::connectionName);
    cajas.setSql("select * from cajas");
    cajas.open();
    QWidget window;
    auto* grid = new QTableView(&window);
    grid->setObjectName("JvDBGrid1");
    auto* model = new DatasetModel(&cajas, grid);
    // The first list holds the field names, the second the headers. Only the headers are texts to
    // translate; fieldAt(1) must still give "nombre" afterwards, or the column would lose its
    // data.
    model->setColumns({"id_caja", "nombre"}, {"Id", "Caja"});
    grid->setModel(model);
    TFrmFunciones::cargartextos(&window);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Caisse");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Id");
    EXPECT_EQ(model->fieldAt(1), "nombre");
    EXPECT_EQ(readLines(file("fr")), (QStringList{"Caja#Caisse", "Id#Id"}));
}

TEST_F(WindowTexts, AnInvalidLanguageCodeTouchesNoFile) {
    QDir().mkpath(languageDir);
    // The code becomes part of a path, so "../x" would lead out of its folder. Capitals and three
    // letters are refused as well, and the window then keeps its Spanish texts.
    for (const char* code : {"../x", "EN", "eng", ""}) {
        setLanguage(code);
        SampleWindow w;
        TFrmFunciones::cargartextos(w.window.get());
        EXPECT_EQ(w.save->text(), "Guardar Cambios") << code;
    }
    EXPECT_EQ(QDir(languageDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(TFrmFunciones::languageFile("../x", "navigator.txt"), "");
}

TEST_F(WindowTexts, WithoutALanguageFolderTheShippedEnglishIsUsedAndNothingIsWritten) {
    setLanguage("en");
    // The constructor loads the window's texts itself; no call of cargartextos() is needed here.
    TFrmError error;
    EXPECT_EQ(error.windowTitle(), "Error handling");
    EXPECT_EQ(error.AdvGlowButton1->text(), "OK");
    EXPECT_FALSE(QDir(languageDir).exists());
    // A path beginning with ":/" is a Qt resource inside the program, so it is found without any
    // folder on disk.
    EXPECT_EQ(TFrmFunciones::languageFile("en", "navigator.txt"), ":/language/en/navigator.txt");
}

// Every text of the windows built so far has its English line in the shipped file.
TEST_F(WindowTexts, TheShippedEnglishFileKnowsEveryTextOfTheWindows) {
    const QByteArray shipped = readBytes(":/language/en/en.txt");
    // Without this check an empty resource would go unnoticed until the comparison at the end.
    ASSERT_FALSE(shipped.isEmpty());
    // A copy in the writable folder lets the windows add the texts they miss, so the missing ones
    // can be read from the file afterwards.
    writeBytes(file("en"), shipped);
    setLanguage("en");
    padre = new TFrmPadre(nullptr);
    ASSERT_FALSE(padre->terminated());
    TFrmFunciones::cargartextos(padre);
    {
        TFrmIdioma chooser;
        modoteclado = 'U';
        TFrmTeclado keypad;
        TFrmError error;
    }
    const QStringList before = QString::fromUtf8(shipped).split('\n', Qt::SkipEmptyParts);
    QStringList added = readLines(file("en"));
    // removeOne() takes away one line for each shipped line, so whatever the windows added is left
    // over, even a repeated line.
    for (const QString& l : before)
        added.removeOne(l);
    EXPECT_EQ(added, QStringList()) << "lines to translate in language/en/en.txt";
}

TEST_F(WindowTexts, TheMainWindowInEnglish) {
    // No language folder is made here, so the texts come from the shipped English file.
    setLanguage("en");
    padre = new TFrmPadre(nullptr);
    padre->show();
    struct {
        TouchButton* w;
        const char* text;
    } cases[] = {{padre->Cmb_Ventas, "SALES"},
                 {padre->Cmb_PantallaVentas, "SALES TERMINAL"},
                 {padre->Cmb_Camareros, "EMPLOYEES"},
                 {padre->AdvGlowButton2, "ONLINE HELP"},
                 {padre->Cmb_GestionCajas, "HOSPITALITY MODULE"}};
    for (auto& c : cases)
        EXPECT_EQ(c.w->text(), c.text);
    EXPECT_EQ(padre->Panel1->title(), " Main Menu");
    EXPECT_EQ(padre->findChild<QLabel*>("LabelPuntoVenta")->text(), "Point of sale:");
}

TEST_F(WindowTexts, StoringTextsTwiceUpdatesThemInPlace) {
    SampleWindow w;
    // Both kinds of quotes would break a statement that had the text pasted in; it must come back
    // from the table exactly as set.
    w.label->setText("Cliente 'O'Brien' \"VIP\"");
    auto* grid = new QTableView(w.window.get());
    grid->setObjectName("JvDBGrid1");
    Dataset cajas("cajas", TModHotel::connectionName);
    cajas.setSql("select * from cajas");
    cajas.open();
    auto* model = new DatasetModel(&cajas, grid);
    model->setColumns({"id_caja", "nombre"}, {"Id", "Caja"});
    grid->setModel(model);

    TFrmFunciones::guardartextos(w.window.get());
    EXPECT_EQ(dialogs_->texts(), QStringList{"proceso finalizado"});
    auto rows = [&] { return shopScalar("select count(*) from form_textos").toInt(); };
    // Labels (4), the button, the check box, the group box, the tab page and two grid columns;
    // not the window's caption, the radio item or the table widget.
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(shopScalar("select texto_ori from form_textos where form = 'FrmMuestra' and nombre = 'Label1'")
                  .toString(),
              "Cliente 'O'Brien' \"VIP\"");
    EXPECT_EQ(shopScalar("select texto from form_textos where nombre = 'JvDBGrid1' and extra = 'nombre'")
                  .toString(),
              "Caja");
    EXPECT_EQ(shopScalar("select texto from form_textos where nombre = 'PaginaLista'").toString(), " Lista ");
    // Controls without columns also have a value in extra, never NULL. SQL does not treat two
    // NULLs as equal, so such rows would not be recognised the second time and would be stored
    // again.
    EXPECT_EQ(
        shopScalar("select count(*) from form_textos where id_idioma = 'es' and extra is not null").toInt(),
        10);

    // Storing again after a change must replace both texto and texto_ori of the button while the
    // count stays at 10.
    w.save->setText("Grabar");
    TFrmFunciones::guardartextos(w.window.get());
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(shopScalar("select texto from form_textos where nombre = 'BtnGuardar'").toString(), "Grabar");
    EXPECT_EQ(shopScalar("select texto_ori from form_textos where nombre = 'BtnGuardar'").toString(),
              "Grabar");
}

TEST_F(WindowTexts, TheLanguageButtonShowsOnlyForTranslationWork) {
    for (const char* traducir : {"N", "S"}) {
        settings().WriteString("CONFIGURACION", "traducir", traducir);
        SampleWindow w;
        auto* idioma = new QPushButton("idioma", w.window.get());
        idioma->setObjectName("BtnIdioma");
        TFrmFunciones::setupLanguageButton(w.window.get(), idioma);
        // isVisible() is false for any control in a window that is not shown, so the setting makes
        // a difference only after this.
        w.window->show();
        EXPECT_EQ(idioma->isVisible(), QString(traducir) == "S") << traducir;
        if (idioma->isVisible()) {
            // The click is delivered before mouseClick() returns, so the dialog and the stored
            // rows can be checked straight away.
            QTest::mouseClick(idioma, Qt::LeftButton);
            EXPECT_TRUE(dialogs_->saw("proceso finalizado"));
            EXPECT_GT(shopScalar("select count(*) from form_textos where form = 'FrmMuestra'").toInt(), 0);
        }
    }
}
