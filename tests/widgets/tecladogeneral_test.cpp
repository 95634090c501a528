/*
 * Drives the on-screen keyboard dialog through its buttons and handlers and checks the captions,
 * the modifier flags and the text that reaches MaskEdit1. A key is looked up by the caption it
 * shows at that moment, so typing a character also proves that the current layer offers it.
 * Several tests build the dialog directly. The one about the returned text goes through
 * TFrmFunciones::MuestraTecladoGeneral, where the handler given to dialogs_->modal must be set
 * beforehand because it plays the user while the call runs.
 */
#include "tests/support/dbfixture.h"
#include "widgets/unittecladogeneral.h"

#include <QTest>

namespace {

// The key that shows this character in the layout now shown.
int keyOf(const TFrmTecladoGeneral& k, const QString& c) {
    // Captions carry leading blanks, hence the trim, and a literal ampersand is doubled because Qt
    // reads a single one as a shortcut mark. The first match wins; -1 means the current layer
    // lacks the character.
    for (int i = 0; i < TFrmTecladoGeneral::numeroTeclas; ++i)
        if (k.teclas[i]->text().trimmed() == QString(c).replace("&", "&&")) return i;
    return -1;
}

} // namespace

class TecladoGeneral : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
    }
    // Presses the keys that show these characters now, one after the other.
    void type(TFrmTecladoGeneral& k, const QString& text) {
        for (const QChar c : text) {
            // Looked up anew for each character, since the previous press may have changed the
            // layer and with it the captions.
            const int key = keyOf(k, c);
            // A failed ASSERT leaves only this helper: the remaining characters are skipped and
            // the calling test goes on to its own checks.
            ASSERT_GE(key, 0) << QString(c).toStdString();
            QTest::mouseClick(k.teclas[key], Qt::LeftButton);
        }
    }
};

TEST_F(TecladoGeneral, HasFourRowsOfKeysEachCaptionedAfterThreeBlanks) {
    TFrmTecladoGeneral k;
    EXPECT_EQ(k.windowTitle(), "Teclado Táctil");
    // Rows begin at 0, 13, 25 and 37, so they hold 13, 12, 12 and 11 keys, 48 in all. It is an
    // ASSERT because the lines below index up to 47.
    ASSERT_EQ(k.teclas.size(), 48);
    EXPECT_EQ(k.teclas[0]->text(), "   º");
    EXPECT_EQ(k.teclas[13]->text(), "   q");
    EXPECT_EQ(k.teclas[25]->text(), "   a");
    EXPECT_EQ(k.teclas[37]->text(), "   <");
    EXPECT_EQ(k.teclas[47]->text(), "   -");
    EXPECT_EQ(k.capa(), TFrmTecladoGeneral::Capa::Minusculas);
}

TEST_F(TecladoGeneral, TypesInEveryLayer) {
    struct Case {
        const char* name;
        std::function<void(TFrmTecladoGeneral&)> keys;
        QString typed;
    };
    // Presses by position, for keys that cannot be found by caption because the layer leaves them
    // empty.
    auto press = [](int index) { return [index](TFrmTecladoGeneral& k) { k.teclaClick(index); }; };
    const Case cases[] = {
        {"lower", [&](TFrmTecladoGeneral& k) { type(k, "hola,ñu-1"); }, "hola,ñu-1"},
        // Shift acts on one key.
        {"shift",
         [&](TFrmTecladoGeneral& k) {
             k.ShiftClick();
             type(k, "A");
             type(k, "b");
         },
         "Ab"},
        {"shift row 1",
         [&](TFrmTecladoGeneral& k) {
             for (int i = 0; i < 13; ++i) {
                 // Shift is pressed before each key because it drops after one; 13 rounds give the
                 // 13 characters expected.
                 k.ShiftClick();
                 press(i)(k);
             }
         },
         "ª!\"·$%&/()=?¿"},
        // Caps lock stays until pressed again.
        {"caps",
         [&](TFrmTecladoGeneral& k) {
             k.BloqMayusClick();
             type(k, "AB;Ñ");
             k.BloqMayusClick();
             type(k, "c");
         },
         "AB;Ñc"},
        // Alt Gr stays; its empty keys type nothing.
        {"alt gr",
         [&](TFrmTecladoGeneral& k) {
             k.AltGrClick();
             press(2)(k);
             press(2)(k);
             press(5)(k);
             press(15)(k);
             press(23)(k);
             press(24)(k);
             // Key 0 gives the backslash, while 10 and 30 add nothing. After Alt Gr is released,
             // key 2 types "2" again instead of "@".
             press(0)(k);
             press(10)(k);
             press(30)(k);
             k.AltGrClick();
             press(2)(k);
         },
         "@@€€[]\\2"},
        // Ctrl and Alt change no character; Alt goes with the next key.
        {"ctrl alt",
         [&](TFrmTecladoGeneral& k) {
             k.CtrlClick();
             type(k, "x");
             k.CtrlClick();
             k.AltClick();
             type(k, "y");
             type(k, "z");
         },
         "xyz"},
        {"space tab back",
         [&](TFrmTecladoGeneral& k) {
             type(k, "ab");
             k.EspacioClick();
             k.TabClick();
             type(k, "c");
             k.RetrocedeClick();
             // The first backspace takes the "c", the second one blank left by Tab, so Tab writes
             // blanks and not a tab character.
             k.RetrocedeClick();
         },
         "ab     "},
    };
    for (const Case& c : cases) {
        TFrmTecladoGeneral k;
        c.keys(k);
        EXPECT_EQ(k.MaskEdit1->text(), c.typed) << c.name;
    }
}

TEST_F(TecladoGeneral, ModifiersShowTheirStateAndSwitchEachOtherOff) {
    TFrmTecladoGeneral k;
    k.BloqMayusClick();
    EXPECT_TRUE(k.bloqmayus);
    EXPECT_EQ(k.capa(), TFrmTecladoGeneral::Capa::Mayusculas);
    EXPECT_TRUE(k.BtnBloqMayus->styleSheet().contains("255, 0, 0"));
    k.AltGrClick();
    EXPECT_FALSE(k.bloqmayus);
    EXPECT_TRUE(k.altgr);
    EXPECT_EQ(k.capa(), TFrmTecladoGeneral::Capa::Alternativa);
    EXPECT_EQ(k.teclas[2]->text(), "   @");
    EXPECT_EQ(k.teclas[13]->text(), "");
    // The red "255, 0, 0" does not contain "0, 0, 0", so this cannot pass while the button is
    // still lit.
    EXPECT_TRUE(k.BtnBloqMayus->styleSheet().contains("0, 0, 0"));
    k.ShiftClick();
    EXPECT_FALSE(k.altgr);
    EXPECT_TRUE(k.shift);
    EXPECT_TRUE(k.BtnShift1->styleSheet().contains("255, 0, 0"));
    EXPECT_TRUE(k.BtnShift2->styleSheet().contains("255, 0, 0"));
    k.ShiftClick();
    EXPECT_FALSE(k.shift);
    EXPECT_EQ(k.capa(), TFrmTecladoGeneral::Capa::Minusculas);
}

TEST_F(TecladoGeneral, ReturnsTheTextOrNothingAfterCancel) {
    dialogs_->modal([](QDialog* d) {
        auto* k = qobject_cast<TFrmTecladoGeneral*>(d);
        k->teclaClick(13);
        // The trailing blank must survive: the result is "q ", not "q".
        k->EspacioClick();
        QTest::mouseClick(k->BtnIntro, Qt::LeftButton);
        return k->result();
    });
    EXPECT_EQ(TFrmFunciones::MuestraTecladoGeneral(), "q ");
    dialogs_->modal([](QDialog* d) {
        auto* k = qobject_cast<TFrmTecladoGeneral*>(d);
        k->teclaClick(13);
        QTest::mouseClick(k->BtnCancelar, Qt::LeftButton);
        return k->result();
    });
    EXPECT_EQ(TFrmFunciones::MuestraTecladoGeneral(), "");
    // Escape and closing the window cancel the text as "Cancelar" does.
    for (const bool escape : {true, false}) {
        dialogs_->modal([escape](QDialog* d) {
            auto* k = qobject_cast<TFrmTecladoGeneral*>(d);
            // Shown first because QDialog turns a close into a rejection only while it is visible.
            k->show();
            k->teclaClick(13);
            if (escape)
                QTest::keyClick(k->MaskEdit1, Qt::Key_Escape);
            else
                k->close();
            return k->result();
        });
        EXPECT_EQ(TFrmFunciones::MuestraTecladoGeneral(), "") << escape;
    }
    TFrmTecladoGeneral k;
    k.RetrocedeClick();
    EXPECT_EQ(k.MaskEdit1->text(), "");
}

TEST_F(TecladoGeneral, APhysicalKeyboardTypesTooAndThePasswordBoxHidesTheText) {
    TFrmTecladoGeneral k;
    k.show();
    QTest::keyClicks(k.MaskEdit1, " dos ");
    EXPECT_EQ(k.MaskEdit1->text(), " dos ");
    k.MaskEdit1->clear();
    QTest::keyClicks(k.MaskEdit1, "Mesa 4");
    EXPECT_EQ(k.MaskEdit1->text(), "Mesa 4");
    EXPECT_TRUE(k.CheckContrasena->isHidden());
    // The box is hidden, yet its checked state still drives the echo mode.
    k.CheckContrasena->setChecked(true);
    EXPECT_EQ(k.MaskEdit1->echoMode(), QLineEdit::Password);
    QTest::keyClick(k.MaskEdit1, Qt::Key_Return);
    EXPECT_EQ(k.result(), QDialog::Accepted);
}
