/*
 * Checks the helpers that windows share: the navigator bar that moves and edits a Dataset, the two
 * looks given to that bar, the scaling of windows laid out for 1024 x 768, the modal dialogs and
 * notices, and the number editor of a grid cell. Navigator tests click a button, then compare the
 * dataset's state with what a separate query finds on the server. The looks and the scaling keep
 * state outside the windows, in FrmImagenes and in TFrmFunciones::anchoactual and altoactual, so
 * the fixtures reset it around each test. Dialog tests register a handler with dialogs_->modal
 * before the call that opens the dialog.
 */
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"
#include "widgets/dbnavigator.h"
#include "widgets/unitfunciones_window.h"
#include "widgets/unitimagenes.h"
#include "widgets/unitnotfound.h"
#include "widgets/unitsacaavisos.h"
#include "widgets/windowscale.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using Nav = DbNavigator;

// ---------------------------------------------------------------- navigator

class Navigator : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        // The query sorts by id_caja, so ids 1, 2 and 3 sit at recNo 0, 1 and 2. The tests rely on
        // this when they click to a row and then look up its id on the server.
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Barra'), (2, 'Terraza'), (3, 'Comedor')");
        ds_ = std::make_unique<Dataset>("cajas", TModHotel::connectionName);
        ds_->setSql("select id_caja, nombre, descripcion from cajas order by id_caja");
        ds_->open();
        nav_.setDataset(ds_.get());
        nav_.resize(800, nav_.navigatorHeight());
        // The bar is shown at a real size so that its buttons can take mouse clicks and
        // isVisible() can be true for them.
        nav_.show();
    }
    void TearDown() override {
        // The bar is a member and outlives this method, so it must let go of the dataset before
        // the dataset is destroyed. The dataset in turn goes before the base fixture tears down
        // what lies under it.
        nav_.setDataset(nullptr);
        ds_.reset();
        DbTest::TearDown();
    }
    void click(Nav::Button b) { QTest::mouseClick(nav_.button(b), Qt::LeftButton); }
    // Gives the buttons in enum order, so an expected list has to be written in that order too.
    QList<Nav::Button> enabled() const {
        QList<Nav::Button> on;
        for (int i = 0; i < Nav::ButtonCount; ++i)
            if (nav_.button(Nav::Button(i))->isEnabled()) on << Nav::Button(i);
        return on;
    }
    // Asks the server directly and not through ds_, so an edit that is still unsaved in the
    // dataset does not show here.
    QString serverName(int id) {
        return shopScalar("select nombre from cajas where id_caja = ?", {id}).toString();
    }

    std::unique_ptr<Dataset> ds_;
    Nav nav_;
};

TEST_F(Navigator, ButtonsWalkTheRowsAndOfferOnlyWhatTheRowAllows) {
    using B = Nav::Button;
    // On the first row there is nothing before it, so First and Prior are off. Post and Cancel are
    // off because no edit is under way.
    EXPECT_EQ(enabled(), (QList<B>{B::Next, B::Last, B::Insert, B::Delete, B::Edit, B::Refresh}));
    struct Step {
        B button;
        int row;
    };
    // recNo counts from 0 and the walk starts on row 0: Next leads to 1, Last to 2, Prior back to
    // 1 and First to 0.
    for (Step s : {Step{B::Next, 1}, Step{B::Last, 2}, Step{B::Prior, 1}, Step{B::First, 0}}) {
        click(s.button);
        EXPECT_EQ(ds_->recNo(), s.row) << "after button " << int(s.button);
    }
    click(B::Last);
    EXPECT_FALSE(nav_.button(B::Next)->isEnabled());
    EXPECT_FALSE(nav_.button(B::Last)->isEnabled());
    EXPECT_TRUE(nav_.button(B::First)->isEnabled());
    // A disabled button does nothing.
    click(B::Next);
    EXPECT_EQ(ds_->recNo(), 2);
}

TEST_F(Navigator, EditPostAndCancelWriteOrKeepTheRowOnTheServer) {
    using B = Nav::Button;
    QSignalSpy clicks(&nav_, &Nav::clicked);
    click(B::Next);
    click(B::Edit);
    EXPECT_EQ(ds_->state(), Dataset::State::Edit);
    // During an edit Post and Cancel come on, while Edit and Refresh go off. Moving, inserting and
    // deleting stay on offer.
    EXPECT_EQ(enabled(),
              (QList<B>{B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Post, B::Cancel}));
    ds_->setValue("nombre", "Terraza cubierta");
    click(B::Post);
    EXPECT_EQ(serverName(2), "Terraza cubierta");
    EXPECT_EQ(ds_->state(), Dataset::State::Browse);

    click(B::Edit);
    ds_->setValue("nombre", "Otra cosa");
    click(B::Cancel);
    EXPECT_EQ(serverName(2), "Terraza cubierta");
    // Cancel must also restore the value held by the dataset, not merely leave the server
    // untouched.
    EXPECT_EQ(ds_->text("nombre"), "Terraza cubierta");

    click(B::Insert);
    ds_->setValue("id_caja", 4);
    ds_->setValue("nombre", "Bodega");
    click(B::Post);
    EXPECT_EQ(serverName(4), "Bodega");
    EXPECT_EQ(ds_->recordCount(), 4);
    // The ASSERT protects the index 6 used next, which is the last of the seven signals.
    ASSERT_EQ(clicks.size(), 7); // next, edit, post, edit, cancel, insert, post
    EXPECT_EQ(clicks[6][0].value<Nav::Button>(), B::Post);

    // The window's own "edit" (not the navigator's) also offers save and cancel.
    ds_->first();
    // This call bypasses the bar, so the buttons can only be right if the bar follows the
    // dataset's state and not just its own clicks.
    ds_->edit();
    EXPECT_TRUE(nav_.button(B::Post)->isEnabled());
    EXPECT_TRUE(nav_.button(B::Cancel)->isEnabled());
}

TEST_F(Navigator, DeleteAsksFirstUnlessTheWindowSaysNot) {
    using B = Nav::Button;
    click(B::Last);
    // The answer is set before the click because the question opens and is answered inside it.
    dialogs_->button(QMessageBox::No);
    click(B::Delete);
    EXPECT_TRUE(dialogs_->saw("¿Borrar registro?"));
    EXPECT_EQ(shopScalar("select count(*) from cajas").toInt(), 3);

    dialogs_->button(QMessageBox::Yes);
    click(B::Delete);
    EXPECT_EQ(shopScalar("select count(*) from cajas").toInt(), 2);
    EXPECT_EQ(ds_->recordCount(), 2);

    nav_.setConfirmDelete(false);
    // The number of dialogs seen so far; if it is unchanged after the click, no question was
    // asked. The row counts run 3, 2, 1 because the refused delete removes nothing.
    const int shown = dialogs_->seen.size();
    click(B::Delete);
    EXPECT_EQ(dialogs_->seen.size(), shown);
    EXPECT_EQ(shopScalar("select count(*) from cajas").toInt(), 1);
}

TEST_F(Navigator, RefreshReadsWhatOthersWrote) {
    // Inserted behind the dataset's back: it still holds three rows until Refresh reads the table
    // again.
    shopExec("insert into cajas (id_caja, nombre) values (9, 'Nueva')");
    click(Nav::Refresh);
    EXPECT_EQ(ds_->recordCount(), 4);
}

TEST_F(Navigator, ARuleThatCancelsTheSaveKeepsTheRowInEditAndARefusalReachesTheCaller) {
    using B = Nav::Button;
    QSignalSpy clicks(&nav_, &Nav::clicked);
    // Runs before the row is sent. Throwing Abort stops the save silently, whereas a DbError from
    // the server is passed on to the caller.
    ds_->beforePost = [](Dataset& d) {
        if (d.text("nombre").isEmpty()) throw Abort();
    };
    click(B::Edit);
    ds_->setValue("nombre", "");
    nav_.BtnClick(B::Post); // quiet: the rule has said why
    EXPECT_EQ(ds_->state(), Dataset::State::Edit);
    EXPECT_TRUE(nav_.button(B::Post)->isEnabled());
    EXPECT_EQ(serverName(1), "Barra");
    // Leaves the edit that the rule held open, so the insert below starts from a browsing dataset.
    ds_->cancel();

    click(B::Insert);
    ds_->setValue("id_caja", 2); // taken
    ds_->setValue("nombre", "Duplicada");
    // BtnClick is called directly so that the exception reaches the test; Qt does not support
    // exceptions passing through its event handling, as they would from a mouse click. "Duplicada"
    // is not empty, so it gets past the rule and the refusal is about the id.
    EXPECT_THROW(nav_.BtnClick(B::Post), DbError);
    EXPECT_EQ(ds_->state(), Dataset::State::Insert);
    EXPECT_EQ(clicks.size(), 2); // edit and insert; neither failed save
}

TEST_F(Navigator, AWindowShowsOnlyTheButtonsItOffers) {
    using B = Nav::Button;
    const QList<B> offered{B::Insert, B::Edit, B::Post, B::Cancel, B::Refresh};
    // The order in the list does not matter here, only which buttons are in it. isVisible() is
    // meaningful because SetUp has shown the bar itself.
    nav_.setVisibleButtons(offered);
    for (int i = 0; i < Nav::ButtonCount; ++i)
        EXPECT_EQ(nav_.button(B(i))->isVisible(), offered.contains(B(i))) << "button " << i;
}

// ---------------------------------------------------------------- looks

class NavigatorLooks : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        delete FrmImagenes; // captions are read once per run: each test is a new run
    }
    // Writes the caption file for one language, creating its folders if needed. The content is
    // flushed when f is destroyed on return, so the caller can have it read straight away.
    void writeNavigatorFile(const QString& lang, const QByteArray& content) {
        QDir(programDir()).mkpath("language/" + lang);
        QFile f(QDir(programDir()).filePath("language/" + lang + "/navigator.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QStringList captions(const Nav& nav) {
        QStringList out;
        for (int i = 0; i < Nav::ButtonCount; ++i)
            out << nav.button(Nav::Button(i))->text();
        return out;
    }
};

TEST_F(NavigatorLooks, GlyphLookGivesEachButtonItsSharedPictureAndTheHints) {
    Nav nav;
    TFrmImagenes::PonEstilo(&nav);
    // SetUp deleted the shared object, so PonEstilo must have created it again. It serves as a
    // store of pictures and stays hidden.
    ASSERT_NE(FrmImagenes, nullptr);
    EXPECT_TRUE(FrmImagenes->isHidden());
    const QStringList pictures{"Primero", "Anterior", "Siguiente", "Ultimo",   "Nuevo",
                               "Borrar",  "Editar",   "Aceptar",   "Cancelar", "Refrescar"};
    // Some hints end in a blank and the comparison is exact, so the blanks count.
    const QStringList hints{"Primero", "Anterior", "Siguiente ", "Último ",  "Añadir ",
                            "Borrar ", "Editar ",  "Aceptar",    "Cancelar", "Refrescar"};
    for (int i = 0; i < Nav::ButtonCount; ++i) {
        QToolButton* b = nav.button(Nav::Button(i));
        EXPECT_FALSE(b->icon().isNull()) << i;
        // Equal cache keys mean the button uses the very same icon data, not a copy that merely
        // looks alike.
        EXPECT_EQ(b->icon().cacheKey(), FrmImagenes->imagen(pictures[i]).cacheKey()) << i;
        EXPECT_EQ(b->toolTip(), hints[i]) << i;
        EXPECT_TRUE(b->text().isEmpty()) << i;
        EXPECT_TRUE(b->autoRaise()) << i;
    }
    EXPECT_TRUE(nav.isFlat());
    EXPECT_EQ(nav.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GE(nav.sizeHint().height(), 48); // a finger's target
}

TEST_F(NavigatorLooks, TouchLookShowsCaptionsOfTheWorkstationsLanguage) {
    const QStringList spanish{"Primero", "Anterior", "Siguiente", "Último",   "Añadir",
                              "Borrar",  "Editar",   "Guardar",   "Cancelar", "Refrescar"};
    const QStringList english{"First",  "Prior", "Next", "Last",   "New",
                              "Delete", "Edit",  "Save", "Cancel", "Refresh"};
    // One caption per line in button order. The line ends are CR LF, and the captions expected
    // from it have no CR, so the reader must drop it.
    const QByteArray englishFile =
        "First\r\nPrior\r\nNext\r\nLast\r\nNew\r\nDelete\r\nEdit\r\nSave\r\nCancel\r\nRefresh\r\n";
    struct Case {
        const char* name;
        QString idioma;
        QString fileLang; // empty: no file written
        QByteArray file;
        QStringList expected;
    };
    // The cases fix the order of choice. Spanish uses its own captions even when a file exists;
    // another language takes the file beside the program, then the one shipped, and Spanish if
    // there is neither. The shipped English file says "Add" where the test's file says "New",
    // which tells the two sources apart. In the French case the lone byte E9 is not valid UTF-8,
    // so the text has to be read as Latin-1. Its literal is split because a hex escape would
    // otherwise swallow the "c" or "d" that follows.
    const QList<Case> cases{
        {"Spanish workstation", "es", "", {}, spanish},
        {"Spanish ignores a file", "es", "es", englishFile, spanish},
        {"English with its file", "en", "en", englishFile, english},
        {"English without a file beside the program takes the one shipped",
         "en",
         "",
         {},
         {"First", "Prior", "Next", "Last", "Add", "Delete", "Edit", "Save", "Cancel", "Refresh"}},
        {"A language without any file", "de", "", {}, spanish},
        {"Latin-1 file of an older installation",
         "fr",
         "fr",
         QByteArray("Premier\nPr\xe9"
                    "c\xe9"
                    "dent\nSuivant\nDernier\nNouveau\nSupprimer\nModifier\nEnregistrer\n"
                    "Annuler\nActualiser\n"),
         {"Premier", "Précédent", "Suivant", "Dernier", "Nouveau", "Supprimer", "Modifier", "Enregistrer",
          "Annuler", "Actualiser"}},
        {"A code that is not a language is not a path", "../en", "en", englishFile, spanish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the captions read for the previous case. The folder goes as well, or the English
        // file of one case would still be there for the case that expects none.
        delete FrmImagenes;
        QDir(QDir(programDir()).filePath("language")).removeRecursively();
        if (!c.fileLang.isEmpty()) writeNavigatorFile(c.fileLang, c.file);
        // Written before PonEstilo2, which picks the captions by this setting.
        settings().WriteString("CONFIGURACION", "idioma", c.idioma);
        Nav nav;
        TFrmImagenes::PonEstilo2(&nav);
        EXPECT_EQ(captions(nav), c.expected);
        for (int i = 0; i < Nav::ButtonCount; ++i) {
            QToolButton* b = nav.button(Nav::Button(i));
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            EXPECT_FALSE(b->icon().isNull());
            EXPECT_TRUE(b->toolTip().isEmpty()); // hints are off
        }
        // The hint texts are still stored although no tooltip shows. They stay Spanish in every
        // language and differ from the captions, for instance "Eliminar" against "Borrar".
        EXPECT_EQ(nav.hints(), (QStringList{"Primero", "Anterior", "Siguiente", "Ultimo", "Nuevo", "Eliminar",
                                            "Editar", "Guardar", "Cancelar", "Refrescar"}));
        EXPECT_FALSE(nav.isFlat());
        EXPECT_EQ(nav.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_GE(nav.sizeHint().height(), 48);
    }
}

TEST_F(NavigatorLooks, CaptionsOnceReadStayForTheRun) {
    writeNavigatorFile("en", "First\nPrior\nNext\nLast\nNew\nDelete\nEdit\nSave\nCancel\nRefresh\n");
    settings().WriteString("CONFIGURACION", "idioma", "en");
    Nav first;
    TFrmImagenes::PonEstilo2(&first);
    // With its file gone, the second bar can get "New" only from the captions already kept: a
    // fresh read would find the shipped file and give "Add".
    QFile::remove(QDir(programDir()).filePath("language/en/navigator.txt"));
    Nav second;
    TFrmImagenes::PonNavigator2(&second);
    EXPECT_EQ(captions(second), captions(first));
    EXPECT_EQ(captions(second).first(), "First");
}

// Both style calls accept any widget, so one that is not a navigator must come through with its
// text, hint, icon and cursor unchanged.
TEST_F(NavigatorLooks, AControlThatIsNoNavigatorIsLeftAsItIs) {
    QPushButton button("Salir");
    button.setToolTip("Cerrar");
    TFrmImagenes::PonEstilo(&button);
    TFrmImagenes::PonEstilo2(&button);
    EXPECT_EQ(button.text(), "Salir");
    EXPECT_EQ(button.toolTip(), "Cerrar");
    EXPECT_TRUE(button.icon().isNull());
    EXPECT_NE(button.cursor().shape(), Qt::PointingHandCursor);
}

// ---------------------------------------------------------------- scaling

TEST(WindowScaling, ProductsAreRoundedToTheNearestWithHalvesToEven) {
    struct Case {
        int value, num, den, expected;
    };
    // 50 * 1024 / 768 is 66.67 and gives 67. Exact halves go to the even neighbour: 1.5 and 2.5
    // both give 2, and 3.5 gives 4. Negative values mirror this, so -2.5 gives -2, while -14 / 3
    // is -4.67 and gives -5.
    for (Case c :
         {Case{50, 1024, 768, 67}, Case{40, 1024, 768, 53}, Case{100, 1280, 1024, 125}, Case{3, 1, 2, 2},
          Case{5, 1, 2, 2}, Case{7, 1, 2, 4}, Case{-3, 1, 2, -2}, Case{-5, 1, 2, -2}, Case{-7, 2, 3, -5},
          Case{1, 1, 3, 0}, Case{2, 1, 3, 1}, Case{0, 5, 7, 0}})
        EXPECT_EQ(windowscale::scaled(c.value, c.num, c.den), c.expected)
            << c.value << " * " << c.num << " / " << c.den;
}

// A window laid out for 1024 x 768 with the kinds of control the scaling treats apart.
struct DesignWindow {
    // Builds one control for each way of scaling. The pointers refer to descendants of window,
    // which Qt deletes along with it, so they are valid only as long as this struct.
    explicit DesignWindow(const QString& name, QSize size = {1024, 768}) {
        window.setObjectName(name);
        window.resize(size);
        QFont base = window.font();
        base.setPointSize(9);
        window.setFont(base);
        panel = new QFrame(&window);
        panel->setObjectName("Panel1");
        panel->setGeometry(100, 50, 200, 40);
        label = new QLabel("Total", panel);
        label->setObjectName("Label1");
        // Relative to the panel, not to the window, so a nested control must be scaled by the
        // ratio once and not again for its parent.
        label->setGeometry(10, 5, 80, 30);
        QFont big = label->font();
        big.setPointSize(8);
        label->setFont(big);
        // Gets no font of its own and inherits the window's; scaling it separately would enlarge
        // it twice.
        plain = new QLabel("Sin fuente propia", &window);
        plain->setObjectName("Label2");
        plain->setGeometry(10, 700, 300, 20);
        grid = new QTableView(&window);
        grid->setObjectName("JvDBGrid1");
        grid->setGeometry(0, 100, 1024, 500);
        QFont gridFont = grid->font();
        gridFont.setPointSize(9);
        // The size equals the window's, but setFont makes it the grid's own font, so it does not
        // simply follow the window.
        grid->setFont(gridFont);
        grid->verticalHeader()->setDefaultSectionSize(20);
        group = new QGroupBox("Datos", &window);
        group->setObjectName("GroupBox1");
        group->setGeometry(400, 600, 300, 100);
        // The layout decides where the edit goes, so scaling may change its font but not its
        // geometry.
        auto* lay = new QVBoxLayout(group);
        edit = new QLineEdit(group);
        edit->setObjectName("Edit1");
        QFont editFont = edit->font();
        editFont.setPointSize(12);
        edit->setFont(editFont);
        lay->addWidget(edit);
        button = new QPushButton("Facturar todas", &window);
        button->setObjectName("AdvGlowButton1");
        button->setGeometry(10, 10, 157, 48);
    }
    QWidget window;
    QFrame* panel;
    QLabel* label;
    QLabel* plain;
    QTableView* grid;
    QGroupBox* group;
    QLineEdit* edit;
    QPushButton* button;
};

class WindowScale : public SettingsTest {
  protected:
    void TearDown() override {
        // These are static and outlive the test; without the reset the next one would start from a
        // window size other than the design's.
        TFrmFunciones::anchoactual = 1024;
        TFrmFunciones::altoactual = 768;
        SettingsTest::TearDown();
    }
    // What the main window does on every resize.
    static void mainResized(QWidget& padre, QSize size) {
        padre.resize(size);
        // Runs while anchoactual and altoactual still hold the previous size; they take the new
        // one only afterwards. A change to this order would alter what the scaling sees.
        TFrmFunciones::redimensionacomponentes(&padre);
        TFrmFunciones::anchoactual = padre.width();
        TFrmFunciones::altoactual = padre.height();
    }
};

TEST_F(WindowScale, TheMainWindowScalesItsControlsAndComesBackExactly) {
    DesignWindow d("FrmPadre");
    mainResized(d.window, {1280, 1024});
    // The width ratio is 1280 / 1024 = 1.25 and the height ratio 1024 / 768 = 1.33. So 100 becomes
    // 125 and 200 becomes 250, while 50 becomes 66.67, rounded to 67, and 40 becomes 53.33,
    // rounded to 53. Fonts and grid rows follow the height ratio: a row of 20 becomes 27.
    EXPECT_EQ(d.panel->geometry(), QRect(125, 67, 250, 53));
    EXPECT_EQ(d.label->geometry(), QRect(12, 7, 100, 40)); // 12.5 goes to the even 12
    EXPECT_EQ(d.window.font().pointSize(), 12);            // 9 * 1024 / 768
    EXPECT_EQ(d.label->font().pointSize(), 11);            // 8 * 1024 / 768 = 10.67
    EXPECT_EQ(d.plain->font().pointSize(), 12);            // follows the window, scaled once
    EXPECT_EQ(d.grid->font().pointSize(), 12);             // an enhanced grid too: once, not twice
    EXPECT_EQ(d.grid->verticalHeader()->defaultSectionSize(), 27);
    EXPECT_EQ(d.edit->font().pointSize(), 16);
    const QRect groupEdit = d.edit->geometry();

    // Another resize event at the same size changes nothing.
    TFrmFunciones::redimensionacomponentes(&d.window);
    EXPECT_EQ(d.panel->geometry(), QRect(125, 67, 250, 53));
    EXPECT_EQ(d.label->font().pointSize(), 11);
    EXPECT_EQ(d.grid->font().pointSize(), 12);
    EXPECT_EQ(d.edit->geometry(), groupEdit); // its layout places it

    // Many odd sizes in between leave no trace once back at the design size.
    for (QSize s : {QSize(1023, 767), QSize(800, 600), QSize(1366, 768), QSize(1025, 769), QSize(1920, 1080)})
        mainResized(d.window, s);
    // The return has to be exact. If each resize scaled the result of the one before, the rounding
    // of five odd sizes would add up, so the design values must be the basis every time.
    mainResized(d.window, {1024, 768});
    EXPECT_EQ(d.panel->geometry(), QRect(100, 50, 200, 40));
    EXPECT_EQ(d.label->geometry(), QRect(10, 5, 80, 30));
    EXPECT_EQ(d.button->geometry(), QRect(10, 10, 157, 48));
    EXPECT_EQ(d.window.font().pointSize(), 9);
    EXPECT_EQ(d.label->font().pointSize(), 8);
    EXPECT_EQ(d.grid->font().pointSize(), 9);
    EXPECT_EQ(d.grid->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_EQ(TFrmFunciones::anchoactual, 1024);
}

TEST_F(WindowScale, AnotherWindowFirstGrowsByTheMainWindowsRatioOnlyOnce) {
    TFrmFunciones::anchoactual = 1280;
    TFrmFunciones::altoactual = 1024;
    DesignWindow d("FrmAparcados", {800, 600});
    TFrmFunciones::redimensionacomponentes(&d.window);
    // 800 * 1.25 = 1000 and 600 * 1024 / 768 = 800.
    EXPECT_EQ(d.window.size(), QSize(1000, 800));
    // Its controls follow its new size against the 1024 x 768 design.
    EXPECT_EQ(d.button->geometry(), QRect(10, 10, 153, 50));
    TFrmFunciones::redimensionacomponentes(&d.window);
    EXPECT_EQ(d.window.size(), QSize(1000, 800));
    EXPECT_EQ(d.button->geometry(), QRect(10, 10, 153, 50));
}

TEST_F(WindowScale, TheSalesScreenAndAMaximizedWindowKeepTheirOwnSize) {
    TFrmFunciones::anchoactual = 1280;
    TFrmFunciones::altoactual = 1024;
    DesignWindow ventas("FrmVentas");
    ventas.window.resize(1280, 1024); // placed with the main window's size first
    TFrmFunciones::redimensionacomponentes(&ventas.window);
    // Growing by the main window's ratio here would count it twice and give a width of 1600. The
    // controls are still scaled, as the panel shows.
    EXPECT_EQ(ventas.window.size(), QSize(1280, 1024));
    EXPECT_EQ(ventas.panel->geometry(), QRect(125, 67, 250, 53));

    DesignWindow other("FrmOtra", {640, 480});
    other.window.showMaximized();
    ASSERT_TRUE(other.window.isMaximized());
    // Read after maximizing because the screen decides this size. The window's name is an ordinary
    // one, so only its maximized state can keep it from growing.
    const QSize maximized = other.window.size();
    TFrmFunciones::redimensionacomponentes(&other.window);
    EXPECT_EQ(other.window.size(), maximized);
}

// ---------------------------------------------------------------- modal windows and notices

TEST_F(WindowScale, MuestraModalShowsANormalToolWindowCentredOnTheScreen) {
    QWidget owner;
    // Starts as a dialog that stays on top, so the checks below prove that MuestraModal changes
    // both the window type and the flag.
    auto* dialog = new QDialog(&owner, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dialog->setObjectName("FrmCajas");
    dialog->resize(400, 300);
    dialogs_->modal([](QDialog* d) {
        EXPECT_FALSE(d->isVisible());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(TFrmFunciones::MuestraModal(dialog), int(QDialog::Rejected));
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].dialogName, "FrmCajas");
    EXPECT_TRUE(dialog->isWindow());
    // The mask strips the other flags and leaves only the window type.
    EXPECT_EQ(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The small tolerance absorbs the rounding of centres to whole pixels.
    EXPECT_LE((dialog->geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(WindowScale, SacaTextoShowsTheTextReadOnlyAndADoubleClickCopiesIt) {
    const QString text = "select * from ventadirecta where id_venta = ?\nUnknown column 'x'";
    // Emptied first, so the text found later can only come from the double click.
    QApplication::clipboard()->clear();
    dialogs_->modal([&](QDialog* d) {
        auto* avisos = qobject_cast<TFrmSacaAvisos*>(d);
        EXPECT_NE(avisos, nullptr);
        // An ASSERT cannot be used here because it returns without a value and this handler must
        // return an int.
        if (!avisos) return int(QDialog::Rejected);
        EXPECT_TRUE(avisos->Memo1->isReadOnly());
        avisos->show();
        // Sent to the viewport, since that is the child of a text area that receives the mouse.
        QTest::mouseDClick(avisos->Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // Only the length is compared: Qt returns a selected line break as a paragraph separator,
        // one character long but not equal to "\n".
        EXPECT_EQ(avisos->Memo1->textCursor().selectedText().size(), text.size());
        EXPECT_EQ(QApplication::clipboard()->text(), text);
        QTest::mouseClick(avisos->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        EXPECT_EQ(avisos->result(), int(QDialog::Accepted));
        EXPECT_FALSE(avisos->isVisible());
        return avisos->result();
    });
    EXPECT_EQ(TFrmFunciones::SacaTexto(text), text);
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].caption, "Avisos");
    EXPECT_EQ(dialogs_->seen[0].dialogText, text);
}

TEST_F(WindowScale, TheNotFoundNoticeShowsTheCallersTextAndAceptarClosesIt) {
    Tfrmnotfound notice;
    EXPECT_EQ(notice.Label1->text(), "No encontrado");
    // The caller changes the text after construction and before the notice runs, and the handler
    // must find it.
    notice.Label1->setText("Producto no encontrado");
    dialogs_->modal([](QDialog* d) {
        auto* n = qobject_cast<Tfrmnotfound*>(d);
        EXPECT_NE(n, nullptr);
        if (!n) return 0;
        EXPECT_EQ(n->Label1->text(), "Producto no encontrado");
        n->show();
        QTest::mouseClick(n->AdvGlowButton27, Qt::LeftButton);
        EXPECT_FALSE(n->isVisible());
        return n->result();
    });
    EXPECT_EQ(dialogs::runModal(&notice), int(QDialog::Accepted));

    // Its texts come in the workstation's language.
    settings().WriteString("CONFIGURACION", "idioma", "en");
    Tfrmnotfound english;
    EXPECT_EQ(english.AdvGlowButton27->text(), "OK");
}

// A number edited in a grid cell is read as every number field reads it: in a Spanish
// workstation "12.5" is twelve and a half, not 125.
TEST(GridNumberEditor, ReadsThePointAsADecimalPointInEveryLocale) {
    // The default locale must be in place before the editor exists, because a widget takes its
    // locale when it is created.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // A lone point counts as the decimal sign, but in "1.234,5" the comma has that role and the
    // point only groups thousands, giving 1234.5. "0,001" also needs more than the two decimals a
    // QDoubleSpinBox has by default.
    for (const auto& [typed, expected] : {std::pair{"12.5", 12.5}, std::pair{"12,5", 12.5},
                                          std::pair{"1.234,5", 1234.5}, std::pair{"0,001", 0.001}}) {
        SCOPED_TRACE(typed);
        QStandardItemModel model(1, 1);
        // A double in the cell makes the delegate offer a QDoubleSpinBox, which is looked up
        // below.
        model.setData(model.index(0, 0), 1.0);
        QTableView view;
        view.setModel(&model);
        view.show();
        view.edit(model.index(0, 0));
        auto* editor = view.findChild<QDoubleSpinBox*>();
        ASSERT_NE(editor, nullptr);
        // Selects the old value so that the typed text replaces it instead of being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        // Commits through the delegate directly, so the result does not depend on focus leaving
        // the editor.
        view.itemDelegate()->setModelData(editor, &model, model.index(0, 0));
        EXPECT_DOUBLE_EQ(model.data(model.index(0, 0)).toDouble(), expected);
    }
    // The default locale belongs to the whole process, so it is set to C before other tests run.
    QLocale::setDefault(QLocale::c());
}
