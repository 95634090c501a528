/*
 * Feeds errors to tratarexcepciones, either directly or by throwing from events of the Qt loop,
 * and checks what the fixture's dialogs_ recorded. The window name and the message text together
 * decide the outcome: a modal error window, a plain message, or nothing. Entries in dialogs_->seen
 * add up within a test, so its size is asserted before it is indexed.
 */
#include "core/unitfunciones_sql.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"

#include <QApplication>
#include <QTimer>

using FailureHandler = SettingsTest;

TEST_F(FailureHandler, AnErrorInAWindowOpensTheErrorWindowWithTheWindowAndTheMessage) {
    TFrmFunciones::tratarexcepciones("FrmClientes", "'12,x' is not a valid floating point value");
    ASSERT_EQ(dialogs_->seen.size(), 1);
    const auto& s = dialogs_->seen[0];
    EXPECT_EQ(s.kind, dialogs::Kind::Modal);
    EXPECT_EQ(s.dialogName, "FrmError");
    EXPECT_EQ(s.caption, "Gestion de Errores");
    EXPECT_EQ(s.dialogText,
              "Formulario:  FrmClientes<br>\nError:  '12,x' is not a valid floating point value");
}

TEST_F(FailureHandler, DuringStartOnlyTheMessageIsShown) {
    TFrmFunciones::tratarexcepciones("FrmCargando", "Table 'zeltahotel.cajas' doesn't exist");
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_EQ(dialogs_->seen[0].kind, dialogs::Kind::Message);
    EXPECT_EQ(dialogs_->seen[0].text, "Table 'zeltahotel.cajas' doesn't exist");
}

TEST_F(FailureHandler, AnAccessViolationOnTheSalesScreenIsIgnoredButOtherErrorsThereAreShown) {
    TFrmFunciones::tratarexcepciones("FrmVentas", "Access violation at address 0040A1B2");
    EXPECT_TRUE(dialogs_->seen.isEmpty());
    // Both conditions must hold for an error to be ignored: this one has the right window but
    // other letter case, the next has the right text but comes from another window.
    TFrmFunciones::tratarexcepciones("FrmVentas", "access violation in lower case");
    TFrmFunciones::tratarexcepciones("FrmPagar", "Access violation at address 0");
    ASSERT_EQ(dialogs_->seen.size(), 2);
    EXPECT_TRUE(dialogs_->seen[0].dialogText.contains("FrmVentas"));
    EXPECT_TRUE(dialogs_->seen[1].dialogText.contains("FrmPagar"));
}

TEST_F(FailureHandler, AnErrorThatEscapesAnEventReachesTheHandlerAndTheProgramGoesOn) {
    bool later = false;
    QTimer::singleShot(0, qApp, [] { throw ProgramError("Field 'precio' not found"); });
    QTimer::singleShot(0, qApp, [] { throw Abort(); }); // already explained: nothing more is shown
    QTimer::singleShot(0, qApp, [&] { later = true; });
    // Several passes give the timers queued behind a throwing one their turn, without relying on a
    // single call to run them all.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(later);
    ASSERT_EQ(dialogs_->seen.size(), 1);
    EXPECT_TRUE(dialogs_->seen[0].dialogText.endsWith("Error:  Field 'precio' not found"));
}
