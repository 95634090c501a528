/*
 * Drives the employees window and the checks that guard it through real widgets, then compares
 * what the screen shows with the rows in the shop database. Ana is employee 3 with code 1234, and
 * Luis is employee 4 with code 5678. A right is held until a camarero_priv row with the button's
 * two-digit tag denies it. StaffWindow tests build the window directly, while StaffGuard and
 * RightsTable tests go through the code prompt, so their scripted dialog answers must be queued
 * before the action that asks. The window edits the shared dataset ModHotel->Camareros, so moving
 * that dataset's cursor changes the employee on screen.
 */
#include "admin/unitbackup.h"
#include "admin/unitcamareros.h"
#include "admin/unitconfiguracion.h"
#include "admin/unitmantenimiento.h"
#include "app/wiring.h"
#include "catalogue/unitcomplementog.h"
#include "core/staffaccess.h"
#include "core/staffrights.h"
#include "printing/unitfunciones_devices.h"
#include "tests/admin/adminfixture.h"
#include "tests/support/gridhelpers.h"
#include "tests/support/ptypair.h"
#include "tests/support/secondworkstation.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

using testgrid::press;

// The colon is part of the match, so "2" cannot pick up "22: ...". Returns null when the button is
// not offered, and tests that use the result directly count on the button being visible in the
// main window.
QListWidgetItem* line(TFrmCamareros* w, const QString& tag) {
    for (int i = 0; i < w->checkpriv->count(); ++i)
        if (w->checkpriv->item(i)->text().startsWith(tag + ":")) return w->checkpriv->item(i);
    return nullptr;
}

// Keeps the first two characters of each line, so "36: ..." gives "36"; this relies on two-digit
// tags. The result follows the list's order, whereas denied() sorts by the stored value.
QStringList unchecked(TFrmCamareros* w) {
    QStringList out;
    for (int i = 0; i < w->checkpriv->count(); ++i)
        if (w->checkpriv->item(i)->checkState() == Qt::Unchecked)
            out << w->checkpriv->item(i)->text().left(2);
    return out;
}

} // namespace

// Fixture that owns the window under test and reads the stored denials back without going through
// that window.
class StaffWindow : public AdminTest {
  protected:
    // The window goes before the base fixture tears down, so it never outlives the shared objects
    // it works on.
    void TearDown() override {
        window.reset();
        AdminTest::TearDown();
    }
    // The fixture keeps ownership, and the returned pointer is good until the next open() or the
    // teardown. A second call constructs the new window before the old one is destroyed.
    TFrmCamareros* open() {
        window = std::make_unique<TFrmCamareros>();
        return window.get();
    }
    // Moves the shared dataset rather than clicking in the grid, which is why the window argument
    // goes unused. A failed ASSERT here returns from this helper only, and the calling test
    // carries on.
    void select(TFrmCamareros* w, const QString& name) {
        ASSERT_TRUE(ModHotel->Camareros->locate("nombre", name));
        Q_UNUSED(w);
    }
    // Reads the table itself, so a test sees what was stored and not what the list displays.
    QStringList denied(int id) {
        return column("select priv from camarero_priv where id_camarero = ? order by priv", {id});
    }
    std::unique_ptr<TFrmCamareros> window;
};

TEST_F(StaffWindow, TheDeniedButtonsListComesFromTheMainWindowsLiveButtons) {
    // The button is hidden before open() because the list is filled while the window is
    // constructed.
    padre->buttonByTag(22)->hide(); // "PRODUCTOS" hidden in this layout
    TFrmCamareros* w = open();
    QStringList lines;
    for (int i = 0; i < w->checkpriv->count(); ++i)
        lines << w->checkpriv->item(i)->text();
    EXPECT_TRUE(lines.contains("10: VENTAS")) << lines.join("|").toStdString();
    EXPECT_TRUE(lines.contains("60: SISTEMA"));
    EXPECT_TRUE(lines.contains("93: SALIR"));
    EXPECT_TRUE(lines.contains("65: --->EMPLEADOS"));
    EXPECT_TRUE(lines.contains("21: --->CATEGORIAS"));
    EXPECT_FALSE(line(w, "22")) << "a hidden button is not offered";
    for (const char* hidden : {"PROPOSALS", "BITCOIN", "ETIQUETADO"})
        for (const QString& l : lines)
            EXPECT_FALSE(l.contains(hidden)) << l.toStdString();
    // Built in the main window's order, one line per visible button.
    int visible = 0;
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false when a parent is not on screen.
    for (TouchButton* b : padre->touchButtons())
        if (!b->isHidden()) ++visible;
    EXPECT_EQ(lines.size(), visible);
    // menuLines() is worked out afresh here, so this compares text and order as well as the count.
    EXPECT_EQ(lines, TFrmCamareros::menuLines());
}

TEST_F(StaffWindow, UncheckedButtonsAreStoredExactlyAndCheckingAgainRemovesThem) {
    TFrmCamareros* w = open();
    select(w, "Ana");
    EXPECT_TRUE(unchecked(w).isEmpty()) << "no rows: every line checked";
    // Nothing is posted in this test: changing a check mark writes the denial at once.
    line(w, "22")->setCheckState(Qt::Unchecked);
    line(w, "36")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(denied(3), QStringList({"22", "36"}));
    line(w, "22")->setCheckState(Qt::Checked);
    EXPECT_EQ(denied(3), QStringList({"36"}));
    EXPECT_TRUE(denied(4).isEmpty());

    select(w, "Luis");
    EXPECT_TRUE(unchecked(w).isEmpty());
    select(w, "Ana");
    EXPECT_EQ(unchecked(w), QStringList({"36"}));

    // The main window honours what was stored at the next login.
    padre->applyDeniedButtons(3);
    // A denied button is disabled, not hidden.
    EXPECT_FALSE(padre->buttonByTag(36)->isEnabled());
    EXPECT_TRUE(padre->buttonByTag(22)->isEnabled());
}

TEST_F(StaffWindow, AFailureHalfWayLeavesTheOldDenials) {
    shopExec("insert into camarero_priv (id_camarero, priv) values (3, '22')");
    // The trigger refuses 36 and lets 22 through, so storing the pair 22 and 36 fails with part of
    // the work possibly done. The rows must still come out as they were before.
    shopExec(
        "create trigger refuse_36 before insert on camarero_priv for each row "
        "begin if new.priv = '36' then signal sqlstate '45000' set message_text = 'disk full'; end if; end");
    TFrmCamareros* w = open();
    select(w, "Ana");
    // Confirms that the existing row was loaded, since the checks below mean nothing if the list
    // started out empty.
    ASSERT_EQ(unchecked(w), QStringList({"22"}));
    line(w, "36")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(denied(3), QStringList({"22"})) << "the old denial is still there";
    EXPECT_TRUE(dialogs_->saw("disk full"));
    // The tick just removed from 36 has to come back, because the list is refilled from the table
    // after the failed save.
    EXPECT_EQ(unchecked(w), QStringList({"22"})) << "the list shows what is stored";
}

TEST_F(StaffWindow, AccessCodesAreStoredAsDigestsAndADuplicateIsRefused) {
    TFrmCamareros* w = open();
    select(w, "Luis");
    EXPECT_TRUE(w->DBEdit3->text().isEmpty()) << "a stored code is never shown";
    QTest::keyClicks(w->DBEdit3, "1234"); // Ana's
    press(w->DBNavigator1, DbNavigator::Post);
    EXPECT_TRUE(dialogs_->saw("Error contraseña repetida / Error duplicate password"));
    // The refused save leaves the digest of Luis's old code in place.
    EXPECT_EQ(shopScalar("select clavecamarero from camareros where id_camarero = 4").toString(),
              employeecode::digest("5678"));

    // keyClicks() types into whatever the field holds, so a refused 1234 still standing there
    // would turn the new code into 12344321.
    w->DBEdit3->clear();
    QTest::keyClicks(w->DBEdit3, "4321");
    press(w->DBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select clavecamarero from camareros where id_camarero = 4").toString(),
              employeecode::digest("4321"));
    EXPECT_TRUE(w->DBEdit3->text().isEmpty());

    // Another change of the row keeps the code as it was.
    QTest::keyClicks(w->DBEdit2, " Perez");
    // The code field is empty at this point, and posting it that way means no change of code. The
    // typed text is added to the name, giving "Luis Perez".
    press(w->DBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select nombre from camareros where id_camarero = 4").toString(), "Luis Perez");
    EXPECT_EQ(shopScalar("select clavecamarero from camareros where id_camarero = 4").toString(),
              employeecode::digest("4321"));
}

TEST_F(StaffWindow, TerminalPrivilegesStoreTheirOwnLetters) {
    TFrmCamareros* w = open();
    select(w, "Ana");
    // Pairs a column of camareros with the letter it holds when the privilege is granted. The
    // columns do not agree on one letter: some use Y and others S.
    struct Case {
        const char* column;
        const char* stored;
    };
    for (const Case c : {Case{"abrircajon", "Y"}, Case{"finrotura", "S"}, Case{"cambiastock", "Y"},
                         Case{"modtraspreticket", "S"}}) {
        // click() toggles the box, so this grants the privilege only because Ana starts without
        // it.
        w->privilegeBox(c.column)->click();
    }
    press(w->DBNavigator1, DbNavigator::Post);
    for (const Case c : {Case{"abrircajon", "Y"}, Case{"finrotura", "S"}, Case{"cambiastock", "Y"},
                         Case{"modtraspreticket", "S"}})
        EXPECT_EQ(
            shopScalar(QString("select %1 from camareros where id_camarero = 3").arg(c.column)).toString(),
            c.stored)
            << c.column;
    // The second click takes the privilege away again, and for this column the stored letter
    // becomes N, not an empty value.
    w->privilegeBox("finrotura")->click();
    press(w->DBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select finrotura from camareros where id_camarero = 3").toString(), "N");
    // Pins the size of the privilege table, so adding or removing a privilege means changing this
    // number too.
    EXPECT_EQ(TFrmCamareros::privileges().size(), 25);
}

TEST_F(StaffWindow, InactiveEmployeesShowOnlyWhenAsked) {
    TFrmCamareros* w = open();
    // Two of the three employees are active; ticking the box adds the third.
    EXPECT_EQ(w->JvDBGrid1->model()->rowCount(), 2);
    w->checkactivos->click();
    EXPECT_EQ(w->JvDBGrid1->model()->rowCount(), 3);
    // The filter sits on the dataset the login also reads, so closing the window has to put the
    // plain query back or inactive employees would stay left out there.
    w->close();
    EXPECT_EQ(ModHotel->Camareros->sql(), "select * from camareros") << "the login reads every employee";
}

TEST_F(StaffWindow, AnEmployeeWithSalesIsNotDeleted) {
    // One sale is enough to block deleting Luis. The denial inserted next for Ana is there to show
    // that it disappears along with her row.
    shopExec("insert into ventadirecta (id_venta, id_camarero, cerrada) values ('1', 4, 'S')");
    shopExec("insert into camarero_priv (id_camarero, priv) values (3, '22')");
    TFrmCamareros* w = open();
    select(w, "Luis");
    w->DBNavigator1->BtnClick(DbNavigator::Delete);
    EXPECT_TRUE(
        dialogs_->saw("No es posible borrar el registro, existen ventas relacionadas, debera desmarcar la "
                      "opción de Activo"));
    EXPECT_EQ(shopScalar("select count(*) from camareros where id_camarero = 4").toInt(), 1);

    select(w, "Ana");
    // The Yes is queued first because the confirmation comes up inside the BtnClick() call that
    // follows.
    dialogs_->button(QMessageBox::Yes);
    w->DBNavigator1->BtnClick(DbNavigator::Delete);
    EXPECT_EQ(shopScalar("select count(*) from camareros where id_camarero = 3").toInt(), 0);
    EXPECT_TRUE(denied(3).isEmpty()) << "the denials go with the employee";
}

// A new employee may sell and nothing more until the owner grants the rest; the
// employee and those denials reach the other workstations together.
TEST_F(StaffWindow, ANewEmployeeStartsWithTheSalesScreenOnly) {
    TFrmCamareros* w = open();
    // The new employee is read back through this second workstation, so rows that only the
    // window's own connection can see do not count as stored.
    SecondWorkstation other(shopName_, commonName_);
    // A save refused by the code check leaves neither an employee nor denials behind.
    w->DBNavigator1->BtnClick(DbNavigator::Insert);
    QTest::keyClicks(w->DBEdit2, "Marta");
    QTest::keyClicks(w->DBEdit3, "1234"); // Ana's
    press(w->DBNavigator1, DbNavigator::Post);
    EXPECT_TRUE(dialogs_->saw("Error contraseña repetida / Error duplicate password"));
    EXPECT_EQ(other.scalar("select count(*) from camareros where nombre = 'Marta'").toInt(), 0);
    // Counts the whole table, as a refused employee has no id to look up; the test starts with no
    // denials at all.
    EXPECT_EQ(other.scalar("select count(*) from camarero_priv").toInt(), 0);

    w->DBEdit3->clear();
    QTest::keyClicks(w->DBEdit3, "9999");
    press(w->DBNavigator1, DbNavigator::Post);
    const int id = other.scalar("select id_camarero from camareros where nombre = 'Marta'").toInt();
    // A query without a result converts to 0, so this also proves that the row was found.
    ASSERT_GT(id, 0);
    const staffrights::MenuDenials seen = staffrights::menuDenials(other.shop(), id);
    for (const QString& l : TFrmCamareros::menuLines()) {
        // The first two characters of a menu line are its tag, for submenu lines as well. Tags 10,
        // 11 and everything from 90 up stay open, so "65: --->EMPLEADOS" must be denied and "93:
        // SALIR" must not.
        const int tag = l.left(2).toInt();
        const bool sales = tag == 10 || tag == 11 || tag >= 90;
        EXPECT_EQ(seen.denies(tag), !sales) << l.toStdString();
    }
    EXPECT_TRUE(denied(3).isEmpty()) << "the others keep theirs";
    ASSERT_TRUE(ModHotel->Camareros->locate("nombre", "Marta"));
    // Called by hand so that the list is filled for Marta even if the cursor was already on her
    // row.
    w->DSCamarerosDataChange();
    EXPECT_EQ(line(w, "11")->checkState(), Qt::Checked);
    EXPECT_EQ(line(w, "65")->checkState(), Qt::Unchecked);

    padre->applyDeniedButtons(id);
    EXPECT_TRUE(padre->buttonByTag(11)->isEnabled());
    EXPECT_FALSE(padre->buttonByTag(65)->isEnabled());
    EXPECT_FALSE(padre->buttonByTag(22)->isEnabled());
    // The owner grants a button: it is hers.
    line(w, "20")->setCheckState(Qt::Checked);
    line(w, "22")->setCheckState(Qt::Checked);
    EXPECT_FALSE(staffrights::menuDenials(other.shop(), id).denies(22));
    // Granting the section does not grant its other buttons: 21 keeps its own denial.
    EXPECT_TRUE(staffrights::menuDenials(other.shop(), id).denies(21));
}

// The first employee of a shop is its owner: with nobody else to grant rights, they keep
// every one, as does a new employee where no active colleague may open this window.
TEST_F(StaffWindow, ANewEmployeeKeepsEveryRightWhileNobodyElseCouldGrantThem) {
    // Ana loses the employees button itself and Luis loses the section above it, so neither can
    // open this window. The remaining employee is inactive and does not count as somebody who
    // could grant rights.
    shopExec("insert into camarero_priv (id_camarero, priv) values (3, '65'), (4, '60')");
    TFrmCamareros* w = open();
    w->DBNavigator1->BtnClick(DbNavigator::Insert);
    QTest::keyClicks(w->DBEdit2, "Marta");
    // Marta has to be active, or she would not count as a colleague able to grant rights when
    // Pablo is added below.
    w->DBCheckBox1->click(); // active
    press(w->DBNavigator1, DbNavigator::Post);
    const int id = shopScalar("select id_camarero from camareros where nombre = 'Marta'").toInt();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(denied(id).isEmpty()) << denied(id).join(",").toStdString();
    // Now she may grant: the next one starts with the sales screen only.
    w->DBNavigator1->BtnClick(DbNavigator::Insert);
    QTest::keyClicks(w->DBEdit2, "Pablo");
    press(w->DBNavigator1, DbNavigator::Post);
    const int next = shopScalar("select id_camarero from camareros where nombre = 'Pablo'").toInt();
    // Marta has no denials and is active, so Pablo gets the restricted start: 65 is denied while
    // 11 stays open.
    EXPECT_TRUE(denied(next).contains("65"));
    EXPECT_FALSE(denied(next).contains("11"));
}

TEST_F(StaffWindow, APhotoIsStoredScaledTo74By62) {
    const QString file = tmp_->filePath("face.png");
    // The proportions differ from the target on purpose. Scaling 300 by 200 to a width of 74 with
    // the ratio kept would give a height of 49, and the size check would fail.
    QImage big(300, 200, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(file));
    // The name ends like a picture but the content is not one, so the file can only be turned down
    // by trying to decode it.
    const QString junk = tmp_->filePath("junk.jpg");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    TFrmCamareros* w = open();
    select(w, "Ana");
    EXPECT_TRUE(w->setPhoto(file));
    QImage stored =
        QImage::fromData(shopScalar("select foto from camareros where id_camarero = 3").toByteArray());
    EXPECT_EQ(stored.size(), QSize(74, 62));
    EXPECT_EQ(QColor(stored.pixel(10, 10)), QColor(Qt::red));
    EXPECT_FALSE(w->setPhoto(junk));
    // The stored bytes must still decode after the refusal, which shows they were neither blanked
    // nor replaced by the junk.
    EXPECT_FALSE(
        QImage::fromData(shopScalar("select foto from camareros where id_camarero = 3").toByteArray())
            .isNull())
        << "a damaged file keeps the photo";
}

TEST_F(StaffWindow, ACardReadWhileEditingFillsTheCode) {
    const QString dir = tmp_->filePath("dev");
    QDir().mkpath(dir);
    // This folder is a static setting that outlives the window, so it is put back at the end to
    // keep later tests from seeing it.
    TFrmFunciones::setExtraDeviceFolder(dir);
    PtyPair pty;
    QString why;
    ASSERT_TRUE(pty.start(dir, &why)) << why.toStdString();
    // Both settings are written before open(), because the port is already expected to be open
    // once the window has been constructed.
    settings().WriteString("CONFIGURACION", "proximidad", "S");
    settings().WriteString("CONFIGURACION", "puertoproximidad", pty.device());
    TFrmCamareros* w = open();
    ASSERT_TRUE(w->proximidad.isOpen());
    EXPECT_TRUE(w->Timer1->isActive());
    select(w, "Luis");

    // Not editing: the card is dropped.
    pty.send("111\r\n");
    // The timer handler is called directly instead of waiting for the event loop. Fifty rounds
    // give the card time to arrive and be thrown away.
    for (int i = 0; i < 50; ++i)
        w->Timer1Timer();
    EXPECT_TRUE(w->DBEdit3->text().isEmpty());

    // Edit state is what makes the window accept a card.
    ModHotel->Camareros->edit();
    pty.send("0099887766\r\n");
    // Stops as soon as text appears and gives up after 200 rounds, so a card that never arrives
    // fails the comparison below instead of hanging the test.
    for (int i = 0; i < 200 && w->DBEdit3->text().isEmpty(); ++i)
        w->Timer1Timer();
    // The leading zeros are kept, the line ending is dropped and nothing of the earlier 111 is
    // left in front.
    EXPECT_EQ(w->DBEdit3->text(), "0099887766");
    press(w->DBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select clavecamarero from camareros where id_camarero = 4").toString(),
              employeecode::digest("0099887766"));
    // Closing must release the port even though the window object still exists and belongs to the
    // fixture.
    w->close();
    EXPECT_FALSE(w->proximidad.isOpen());
    TFrmFunciones::setExtraDeviceFolder({});
}

// Opening the window that grants rights needs an employee who may press its button.
class StaffGuard : public AdminTest {
  protected:
    // The code typed at the prompt, or a cancelled prompt.
    void answer(const QString& code, bool accept = true) {
        // Only queues the reply; the handler runs when the dialog opens. The code is captured by
        // value because the handler outlives this call.
        dialogs_->modal([code, accept](QDialog* d) {
            if (!accept) return int(QDialog::Rejected);
            d->findChild<QLineEdit*>("code")->setText(code);
            return int(QDialog::Accepted);
        });
    }
};

TEST_F(StaffGuard, TheCodeOfAnAllowedEmployeeOpensIt) {
    shopExec("insert into camarero_priv (id_camarero, priv) values (4, '65')");
    // One attempt at the prompt. An empty text in the last member means that no particular message
    // is expected.
    struct Case {
        const char* code;
        bool accept;
        bool opens;
        const char* said;
    };
    for (const Case c : {Case{"1234", true, true, ""}, Case{"5678", true, false, "Access denied"},
                         Case{"9999", true, false, "Wrong code"}, Case{"", false, false, ""}}) {
        answer(c.code, c.accept);
        // The list of dialogs is not cleared between cases, so the prompt is recognised by the
        // list growing during this round.
        const int before = int(dialogs_->seen.size());
        EXPECT_EQ(staffaccess::mayOpen(65), c.opens) << c.code;
        // The queued answer must have been used up, otherwise it would reply to the next case's
        // prompt.
        EXPECT_EQ(dialogs_->pending(), 0);
        if (*c.said) {
            EXPECT_TRUE(dialogs_->saw(c.said)) << c.code;
        }
        EXPECT_GT(int(dialogs_->seen.size()), before) << "the prompt was shown";
    }
}

TEST_F(StaffGuard, TheLoggedInEmployeeIsCheckedWithoutAPrompt) {
    settings().WriteString("CONFIGURACION", "Login", "S");
    shopExec("insert into camarero_priv (id_camarero, priv) values (4, '65')");
    // With the login on, the employee set in the main window is the one checked.
    padre->idcamarero = 4;
    EXPECT_FALSE(staffaccess::mayOpen(65));
    EXPECT_TRUE(dialogs_->saw("Access denied"));
    padre->idcamarero = 3;
    EXPECT_TRUE(staffaccess::mayOpen(65));
    // Number 42 has no denial rows, yet having none must not count as permission when the employee
    // does not exist.
    padre->idcamarero = 42; // nobody
    EXPECT_FALSE(staffaccess::mayOpen(65));
    // The refusals put messages in this list too, so the test looks at the kind of each dialog
    // instead of expecting an empty list.
    for (const auto& s : dialogs_->seen)
        EXPECT_NE(s.kind, dialogs::Kind::Modal) << "no prompt while logged in";
}

TEST_F(StaffGuard, ANewShopWithoutCodesOpensSoTheFirstCodesCanBeSet) {
    // Applies to all employees at once, since the tests above show that mayOpen() prompts when
    // codes are set.
    shopExec("update camareros set clavecamarero = ''");
    EXPECT_TRUE(staffaccess::mayOpen(65));
    EXPECT_TRUE(dialogs_->seen.isEmpty());
}

TEST_F(StaffGuard, TheMenuButtonOpensTheWindowOnlyForAnAllowedCode) {
    answer("5678");
    shopExec("insert into camarero_priv (id_camarero, priv) values (4, '65')");
    padre->Cmb_CamarerosClick();
    // The global pointer stays null after a refusal, so it serves as the sign that no window was
    // created.
    EXPECT_FALSE(FrmCamareros);
    answer("1234");
    padre->Cmb_CamarerosClick();
    ASSERT_TRUE(FrmCamareros);
    EXPECT_EQ(FrmCamareros->windowTitle(), "Empleados");
    // This window was created by the menu button and not by a fixture, so the test has to delete
    // it.
    delete FrmCamareros;
}

TEST_F(StaffGuard, EveryWindowThatChangesRightsOrSettingsAsksForItsOwnButton) {
    // Ties a window's object name to the tag that guards it and to the main window handler that
    // opens it.
    struct Case {
        const char* window;
        int tag;
        void (TFrmPadre::*click)();
    };
    for (const Case c : {Case{"FrmCamareros", 65, &TFrmPadre::Cmb_CamarerosClick},
                         Case{"FrmEmpresa", 63, &TFrmPadre::Cmb_ConfigEmpresaClick},
                         Case{"FrmConfiguracion", 61, &TFrmPadre::Cmb_ConfigGeneralClick}}) {
        // Starts each round without the previous tag's denial, so Luis is turned away by this
        // window's own button and nothing else.
        shopExec("delete from camarero_priv");
        shopExec("insert into camarero_priv (id_camarero, priv) values (4, ?)", {QString::number(c.tag)});
        // Looks in two places because the windows are shown in two ways: one may still be on
        // screen, while another ran modally, is already over and can only be found among the
        // recorded dialogs.
        auto opened = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == c.window && w->isVisible()) return true;
            for (const auto& s : dialogs_->seen)
                if (s.dialogName == c.window) return true;
            return false;
        };
        answer("5678"); // Luis may not press it
        (padre->*c.click)();
        EXPECT_FALSE(opened()) << c.window;
        EXPECT_TRUE(dialogs_->saw("Access denied")) << c.window;
        // Cleared so that the refusal just seen cannot influence the check of Ana's attempt.
        dialogs_->seen.clear();
        answer("1234"); // Ana may
        (padre->*c.click)();
        EXPECT_TRUE(opened()) << c.window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == c.window) w->close();
        QApplication::processEvents();
        dialogs_->seen.clear();
    }
}

// Every window that changes rights or settings, or the shop's data in bulk, against a
// table of employees, with the login off (the default) and codes set: each opens for
// exactly the employees whose code proves the right, whoever the workstation acts as.
class RightsTable : public StaffGuard {
  protected:
    void SetUp() override {
        // The base set-up runs first, as the inserts and the main window below depend on it.
        StaffGuard::SetUp();
        shopExec("insert into camareros (id_camarero, nombre, activo, clavecamarero) values "
                 "(6, 'Rita', 'S', ?), (7, 'Pau', 'S', ?), (8, 'Gil', 'S', ?)",
                 {employeecode::digest("1111"), employeecode::digest("2222"), employeecode::digest("3333")});
        // Luis: only the employees window; Rita: the system section; Pau: maintenance;
        // Gil: the articles and the backups.
        shopExec("insert into camarero_priv (id_camarero, priv) values (4, '65'), (6, '60'), (7, '69'), "
                 "(8, '22'), (8, '66')");
        // Gives the backup grid a first row, which the restore attempt in the table test clicks.
        shopExec("insert into backup (fecha, ruta) values ('2026-01-01', ?)", {tmp_->filePath("copia")});
        // The workstation acts as Ana, who may do everything: that must open nothing by itself.
        padre->idcamarero = 3;
    }
    // A fresh script whose prompt gets the code and whose question gets No.
    void script(const QString& code) {
        // The old script is destroyed before the new one is made. A plain assignment would
        // construct the new one first and run the old one's destructor last.
        dialogs_.reset();
        dialogs_ = std::make_unique<DialogScript>();
        // One attempt can raise several dialogs, such as the prompt, the window itself and a
        // question. Each of the four answers can therefore handle whichever kind comes up, and
        // unused ones vanish with the next script.
        for (int i = 0; i < 4; ++i)
            dialogs_->answer([code](dialogs::Call& c) {
                if (c.kind == dialogs::Kind::Modal && c.dialog && c.dialog->objectName() == "codeprompt") {
                    c.dialog->findChild<QLineEdit*>("code")->setText(code);
                    return int(QDialog::Accepted);
                }
                // A window shown modally is dismissed at once; it still counts as opened because
                // it has been recorded.
                if (c.kind == dialogs::Kind::Modal) return int(QDialog::Rejected);
                // Answering No lets a test see that the restore question was reached without a
                // restore being started.
                return int(c.kind == dialogs::Kind::Question ? QMessageBox::No : QMessageBox::Ok);
            });
    }
    // Finds windows that have already closed again, which the global pointers and the visible
    // windows cannot show.
    bool shownModally(const QString& name) {
        for (const auto& s : dialogs_->seen)
            if (s.dialogName == name) return true;
        return false;
    }
};

TEST_F(RightsTable, EachEmployeeOpensExactlyWhatTheirRightsAllow) {
    // A label and an attempt that reports whether it got through. Each attempt also clears up
    // after itself, because the next one runs in the same main window.
    struct Door {
        const char* name;
        std::function<bool()> opens;
    };
    const QList<Door> doors = {
        {"EMPLEADOS",
         [this] {
             padre->Cmb_CamarerosClick();
             const bool open = FrmCamareros;
             // Deleting the window must also null the global pointer, or the next employee's
             // refused attempt would read as a success.
             delete FrmCamareros;
             return open;
         }},
        {"CONFIGURACION",
         [this] {
             padre->Cmb_ConfigGeneralClick();
             const bool open = FrmConfiguracion;
             delete FrmConfiguracion;
             return open;
         }},
        {"DATOS DE EMPRESA",
         [this] {
             padre->Cmb_ConfigEmpresaClick();
             return shownModally("FrmEmpresa");
         }},
        {"COPIAS DE SEGURIDAD",
         [this] {
             padre->AdvGlowButton3Click();
             const bool open = FrmBackup;
             delete FrmBackup;
             return open;
         }},
        {"MANTENIMIENTO",
         [this] {
             padre->cmbmantenimientoClick();
             const bool open = frmmantenimiento;
             delete frmmantenimiento;
             return open;
         }},
        {"Consola DB",
         [this] {
             padre->cmbmantenimientoClick();
             if (!frmmantenimiento) return false;
             // Notes whether the console tab is offered, then calls the run handler regardless, so
             // the handler has to refuse by itself and not lean on the disabled tab.
             const bool offered = frmmantenimiento->PageControl1->isTabEnabled(1);
             frmmantenimiento->memoconsola->setPlainText("delete from camarero_priv");
             frmmantenimiento->btnconsolaClick();
             delete frmmantenimiento;
             // The table holds five denials beforehand, so a count of zero proves that the typed
             // delete really ran.
             const bool ran = shopScalar("select count(*) from camarero_priv").toInt() == 0;
             EXPECT_EQ(offered, ran);
             // Puts back the same five rows that SetUp() wrote, since the attempts that follow
             // depend on them.
             if (ran)
                 shopExec("insert into camarero_priv (id_camarero, priv) values (4, '65'), (6, '60'), "
                          "(7, '69'), (8, '22'), (8, '66')");
             return ran;
         }},
        {"Restaurar",
         [this] {
             // The backup window is built directly, without its menu button, so the prompt has to
             // come from the restore click itself.
             TFrmBackup w;
             w.DBGrid1CellClick(0, TFrmBackup::ColRestaurar);
             return dialogs_->saw("¿Restaurar Copia / Restore Backup?");
         }},
        {"Importar CSV",
         [this] {
             TFrmComplementoG::windows.importCsv(padre);
             return shownModally("frmimportarpcsv");
         }},
        {"Modificar Precios", [] { return TFrmComplementoG::mayChangePrices(); }},
    };
    // Lists what stays shut for a code; a door that is not named here must open.
    struct Employee {
        const char* code;
        QSet<QString> shut;
    };
    // Built from the doors themselves, so a door added later is automatically expected to stay
    // shut for a code that belongs to nobody.
    const QSet<QString> everything = [&] {
        QSet<QString> all;
        for (const Door& d : doors)
            all << d.name;
        return all;
    }();
    // Some doors need two rights. Restoring is shut to Luis, denied 65, and to Gil, denied 66; the
    // console is shut to Luis and to Pau, denied 69. Rita's single denial of 60 shuts all the
    // system windows but leaves the CSV import and the prices open to her.
    const QList<Employee> employees = {
        {"1234", {}},
        {"5678", {"EMPLEADOS", "Consola DB", "Restaurar"}},
        {"1111",
         {"EMPLEADOS", "CONFIGURACION", "DATOS DE EMPRESA", "COPIAS DE SEGURIDAD", "MANTENIMIENTO",
          "Consola DB", "Restaurar"}},
        {"2222", {"MANTENIMIENTO", "Consola DB"}},
        {"3333", {"COPIAS DE SEGURIDAD", "Restaurar", "Importar CSV", "Modificar Precios"}},
        {"9999", everything},
        {"", everything},
    };
    for (const Employee& e : employees)
        for (const Door& d : doors) {
            // Each pair of employee and door gets a new script, so a prompt or question recorded
            // for one cannot satisfy the checks of the next.
            script(e.code);
            EXPECT_EQ(d.opens(), !e.shut.contains(d.name)) << d.name << " for code " << e.code;
            bool prompted = false;
            for (const auto& s : dialogs_->seen)
                prompted = prompted || s.dialogName == "codeprompt";
            EXPECT_TRUE(prompted) << d.name << ": the code is asked with the login off";
            QApplication::processEvents();
        }
}

TEST_F(StaffGuard, ADeniedSectionShutsEveryWindowUnderIt) {
    shopExec("insert into camarero_priv (id_camarero, priv) values (4, '60')");
    // Only 60 has a row; the others are refused because they belong to that section. Tags outside
    // it, such as 22 and 93, are unaffected.
    for (int tag : {60, 61, 65, 66, 69})
        EXPECT_FALSE(staffaccess::allowed(4, tag)) << tag;
    for (int tag : {10, 11, 22, 93})
        EXPECT_TRUE(staffaccess::allowed(4, tag)) << tag;
    answer("5678");
    padre->Cmb_CamarerosClick();
    EXPECT_FALSE(FrmCamareros);
    EXPECT_TRUE(dialogs_->saw("Access denied"));
}

TEST_F(StaffGuard, TheStaffWindowClosesWhenAnotherEmployeeSitsDown) {
    for (int next : {4, 0}) {
        answer("1234");
        padre->Cmb_CamarerosClick();
        ASSERT_TRUE(FrmCamareros);
        // The pointer turns null if the window deletes itself on closing, so the check below
        // accepts either a hidden window or one that is gone.
        QPointer<TFrmCamareros> w(FrmCamareros);
        EXPECT_TRUE(w->isVisible());
        padre->setEmployee(3); // Ana herself at the sales screen: it stays
        EXPECT_TRUE(w && w->isVisible());
        padre->setEmployee(next); // Luis types his code, or nobody is there any more
        QApplication::processEvents();
        EXPECT_TRUE(!w || !w->isVisible()) << next;
        // Deleting null does nothing, so this works in both cases and leaves the next round to
        // create its own window.
        delete w.data();
    }
}

TEST_F(StaffGuard, TheConsoleRunsOnTheRightsOfWhoOpenedItAsTheyAreNow) {
    answer("1234");
    padre->cmbmantenimientoClick();
    ASSERT_TRUE(frmmantenimiento);
    // The window remembers who typed the code at the prompt, and the console checks that
    // employee's rights.
    EXPECT_EQ(frmmantenimiento->owner(), 3);
    // Another workstation takes Ana's staff right away while the window is open.
    SecondWorkstation other(shopName_, commonName_);
    // Denies 65 and not the maintenance button, since the console needs the staff right too. The
    // row arrives after the window opened, so it takes effect only if rights are read again when
    // the statement is run.
    other.exec("insert into camarero_priv (id_camarero, priv) values (3, '65')");
    frmmantenimiento->memoconsola->setPlainText("update camareros set clavecamarero = null");
    frmmantenimiento->btnconsolaClick();
    EXPECT_TRUE(dialogs_->saw("No tiene permiso para usar la consola"));
    // One employee has no code to begin with. Had the update run, the count would have covered all
    // employees instead of staying at 1.
    EXPECT_EQ(shopScalar("select count(*) from camareros where clavecamarero is null").toInt(), 1);
    delete frmmantenimiento;
}
