/*
 * Drives the coupons window over a shop database and checks the outcome in three places: the
 * messages shown, the rows of promociones, and the shared ModHotel->promociones dataset behind the
 * list. A test opens the window through coupons(), moves the dataset to a coupon with locate and
 * then works the window's buttons. The window acts on the dataset's current row, so locate has to
 * come before a clone or an edit. Where a test changes rows by SQL and needs the list to follow,
 * it calls calcula() before going on.
 */
#include "catalogue/unitpromociones.h"
#include "sales/coupons.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/support/gridhelpers.h"

#include <QSqlQuery>

using testgrid::press;

// Coupons of several kinds: a used single-use one numbered 000100, an unlimited one,
// one without dates, and the coupons window over them.
class Coupons : public CatalogueTest {
  protected:
    // The base SetUp comes first because it makes the shop ready for the insert. Dates are
    // relative to curdate(), so the two dated coupons are current on whatever day the tests run.
    // Coupon 000100 carries another company and centre than the other two, which lets the clone
    // test see whether those columns are copied or set anew.
    void SetUp() override {
        CatalogueTest::SetUp();
        shopExec(
            "insert into promociones (id_empresa, id_centro, codbarras, nombre, fecha_inicio, fecha_fin, "
            "observaciones, ilimitado, utilizada, dto, tipodto) values "
            "('009', '09', '000100', 'Cinco euros', curdate() - interval 1 day, curdate() + interval 30 day, "
            "'Feria', 'N', 'Y', 5, 'M'), "
            "('001', '01', '99', 'Diez por ciento', curdate() - interval 9 day, curdate() + interval 9 day, "
            "'', 'Y', 'N', 10, 'P'), "
            "('001', '01', 'SIN', 'Sin fechas', null, null, '', 'N', 'N', 10, 'P')");
    }
    // The window goes before the base TearDown, which deletes padre and closes the fixture down.
    // Deleting a null pointer does nothing, so a test that opened no window passes here too.
    void TearDown() override {
        delete FrmPromociones;
        CatalogueTest::TearDown();
    }
    // The result of new is dropped and the global read right after, so it is the constructor that
    // has to set FrmPromociones. Later calls in the same test give back the same window with its
    // filters and page as they were left.
    TFrmPromociones& coupons() {
        if (!FrmPromociones) new TFrmPromociones();
        return *FrmPromociones;
    }
    // Hides the base fixture's listed(), which reads the article window. The codes come in the
    // dataset's own order, so a test can check sorting as well as filtering.
    QStringList listed() {
        Dataset* d = ModHotel->promociones;
        QStringList out;
        for (int r = 0; r < d->recordCount(); ++r)
            out << d->valueAt(r, "codbarras").toString();
        return out;
    }
    // Counts in the table itself, whatever the window filters. The condition is pasted into the
    // SQL as it stands, so "1 = 1" counts the whole table.
    int coupons(const QString& where) { return count("select count(*) from promociones where " + where); }
};

// The server sorts a null date before the others, hence SIN first; 99 started nine days ago and
// 000100 yesterday.
TEST_F(Coupons, TheSearchFindsByCodeNameAndDiscountCouponsWithoutDatesToo) {
    TFrmPromociones& w = coupons();
    EXPECT_EQ(w.windowTitle(), "Promociones Especiales");
    // In the order they start; the one without dates first, still listed.
    EXPECT_EQ(listed(), QStringList({"SIN", "99", "000100"}));
    EXPECT_EQ(w.Label4->text(), "3 Records");
    EXPECT_EQ(w.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "Codigo");
    struct Case {
        QString code, name, discount;
        QStringList expected;
    };
    // The code has to match whole: 0001 finds nothing although 000100 begins with it. The name
    // matches anywhere inside, as "por" does in "Diez por ciento". An underscore is taken
    // literally; as a wildcard it would list all three. Filters add up: 10 alone gives SIN and 99,
    // and with code 99 only 99 is left.
    const Case cases[] = {
        {"000100", "", "", {"000100"}},
        {"0001", "", "", {}},
        {"", "por", "", {"99"}},
        {"", "fech", "", {"SIN"}},
        {"", "", "10", {"SIN", "99"}},
        {"", "", "5", {"000100"}},
        {"", "_", "", {}},
        {"99", "", "10", {"99"}},
    };
    // Setting the text is enough to filter, with no button to press. All three fields are set for
    // each case, so nothing is left over from the case before.
    for (const Case& c : cases) {
        w.Edit1->setText(c.code);
        w.Edit2->setText(c.name);
        w.Edit3->setText(c.discount);
        EXPECT_EQ(listed(), c.expected)
            << c.code.toStdString() << c.name.toStdString() << c.discount.toStdString();
        EXPECT_EQ(w.Label4->text(), QString::number(c.expected.size()) + " Records");
    }
    // A discount that is not a number is shown in red and filters nothing.
    w.Edit1->clear();
    w.Edit2->clear();
    w.Edit3->setText("diez");
    EXPECT_TRUE(w.Edit3->styleSheet().contains("255, 0, 0"));
    EXPECT_EQ(listed().size(), 3);
}

TEST_F(Coupons, ACloneOfAUsedSingleUseCouponGivesUsableCouponsOfThisCentre) {
    TFrmPromociones& w = coupons();
    ASSERT_TRUE(ModHotel->promociones->locate("codbarras", "000100"));
    w.PageControl1->setCurrentIndex(1);
    EXPECT_FALSE(w.Panelclonar->isHidden());
    EXPECT_EQ(w.DBEdit1->text(), "000100");
    // The controls mirror the row's letters: the box is checked for utilizada 'Y', and the second
    // button of each group stands for ilimitado 'N' and tipodto 'M'.
    EXPECT_TRUE(w.DBCheckBox1->isChecked());
    EXPECT_TRUE(w.DBRadioGroup1_1->isChecked());
    EXPECT_TRUE(w.DBRadioGroup2_1->isChecked());
    w.SpinEdit1->setValue(3);
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw("Cupones creados"));
    // The pattern '0001_%' asks for at least one character after 0001. The server compares the
    // dates with its own curdate(), as it did when inserting them, so the columns come back as
    // true or false.
    QSqlQuery q =
        db::run(shop(), "select codbarras, nombre, fecha_inicio = curdate() - interval 1 day, "
                        "fecha_fin = curdate() + interval 30 day, observaciones, ilimitado, utilizada, dto, "
                        "tipodto, id_empresa, id_centro from promociones where codbarras like '0001_%' "
                        "and codbarras <> '000100' order by codbarras");
    // Counting up from 000100 keeps the six digits. Name, dates, remarks, kind and amount are
    // copied, while utilizada goes back to 'N' and company and centre become those of the running
    // program.
    for (const char* code : {"000101", "000102", "000103"}) {
        ASSERT_TRUE(q.next()) << code;
        EXPECT_EQ(q.value(0).toString(), code);
        EXPECT_EQ(q.value(1).toString(), "Cinco euros");
        EXPECT_TRUE(q.value(2).toBool());
        EXPECT_TRUE(q.value(3).toBool());
        EXPECT_EQ(q.value(4).toString(), "Feria");
        EXPECT_EQ(q.value(5).toString(), "N");
        EXPECT_EQ(q.value(6).toString(), "N");
        EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 5);
        EXPECT_EQ(q.value(8).toString(), "M");
        EXPECT_EQ(q.value(9).toString(), Tmodzelta::idEmpresa());
        EXPECT_EQ(q.value(10).toString(), Tmodzelta::idCentro());
    }
    EXPECT_FALSE(q.next());
    EXPECT_EQ(coupons("codbarras = '000100' and utilizada = 'Y'"), 1);
    // The sales screen's coupons accept a clone once, as a single-use coupon.
    const std::optional<::coupons::Coupon> found = ::coupons::find(shop(), "000102", QDate::currentDate());
    // Within the fixture the plain name coupons means its methods, so the namespace needs the
    // leading ::.
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->used);
    EXPECT_TRUE(found->singleUse);
    EXPECT_TRUE(::coupons::take(shop(), "000102"));
    EXPECT_FALSE(::coupons::take(shop(), "000102"));
    // The list shows the new coupons.
    EXPECT_TRUE(listed().contains("000103"));

    // 99 once gives 100, one digit longer.
    ASSERT_TRUE(ModHotel->promociones->locate("codbarras", "99"));
    w.SpinEdit1->setValue(1);
    w.BitBtn1Click();
    // ilimitado is copied as well, so this clone is unlimited like 99. Codes are compared as text,
    // so 000100 is not counted as 100.
    EXPECT_EQ(coupons("codbarras = '100' and ilimitado = 'Y' and dto = 10"), 1);
}

// The clash is on the second of three codes. 000101 is free and comes before it, so its absence
// shows that the clones are kept together or not at all.
TEST_F(Coupons, ACloneWhoseCodesClashIsRefusedWithNothingWritten) {
    shopExec("insert into promociones (codbarras, nombre) values ('000102', 'Ya existe')");
    TFrmPromociones& w = coupons();
    ASSERT_TRUE(ModHotel->promociones->locate("codbarras", "000100"));
    w.SpinEdit1->setValue(3);
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw("No es posible guardar, compruebe que no exista una promoción con ese mismo "
                              "Código de barras"));
    EXPECT_FALSE(dialogs_->saw("Cupones creados"));
    EXPECT_EQ(coupons("codbarras in ('000101', '000103')"), 0);
    // The three coupons of SetUp and the clashing one.
    EXPECT_EQ(coupons("1 = 1"), 4);
    // The dataset must be back in Browse on the source coupon, with no half-made row left that the
    // next action would post.
    EXPECT_EQ(ModHotel->promociones->state(), Dataset::State::Browse);
    EXPECT_EQ(ModHotel->promociones->text("codbarras"), "000100");
    EXPECT_FALSE(listed().contains("000101"));
}

TEST_F(Coupons, ACloneNeedsACouponWithANumericCode) {
    TFrmPromociones& w = coupons();
    ASSERT_TRUE(ModHotel->promociones->locate("codbarras", "SIN"));
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw("Para clonar cupones el código del cupón debe ser numérico"));
    // The change goes straight to the table, so calcula() has to reread the list before locate can
    // find the empty code.
    shopExec("update promociones set codbarras = '' where codbarras = 'SIN'");
    w.calcula();
    ASSERT_TRUE(ModHotel->promociones->locate("codbarras", ""));
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw("Debe especificar un código de cupón para poder clonar"));
    shopExec("delete from promociones");
    w.calcula();
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_->saw("debe crear al menos un cupón para poderlo clonar"));
    EXPECT_EQ(coupons("1 = 1"), 0);
}

TEST_F(Coupons, ANewCouponIsTypedOnItsPageAndSavedByTheNavigator) {
    TFrmPromociones& w = coupons();
    w.PageControl1->setCurrentIndex(1);
    press(w.JvDBNavigator1, DbNavigator::Insert);
    EXPECT_TRUE(w.Panelclonar->isHidden());
    // The data module's defaults: today for a year, no discount.
    EXPECT_EQ(w.DBDateEdit1->date(), QDate::currentDate());
    EXPECT_EQ(w.DBDateEdit2->date(), QDate::currentDate().addDays(365));
    w.DBEdit1->setText("777");
    // In Qt, setText does not emit textEdited, which only typing does. The test emits it by hand
    // so that the field takes the value as if typed.
    emit w.DBEdit1->textEdited("777");
    w.DBEdit2->setText("Verano");
    emit w.DBEdit2->textEdited("Verano");
    w.DBSpinEdit1->setValue(7.5);
    w.DBDateEdit2->setDate(QDate(2031, 8, 31));
    // The first button of each group is ilimitado 'Y' and tipodto 'P', as the row read back below
    // shows.
    w.DBRadioGroup1_0->setChecked(true);
    w.DBRadioGroup2_0->setChecked(true);
    w.DBMemo1->setPlainText("Solo terraza");
    press(w.JvDBNavigator1, DbNavigator::Post);
    EXPECT_FALSE(w.Panelclonar->isHidden());
    QSqlQuery q =
        db::run(shop(), "select nombre, dto, fecha_inicio, fecha_fin, ilimitado, tipodto, observaciones, "
                        "id_empresa from promociones where codbarras = '777'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Verano");
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 7.5);
    EXPECT_EQ(q.value(2).toDate(), QDate::currentDate());
    EXPECT_EQ(q.value(3).toDate(), QDate(2031, 8, 31));
    EXPECT_EQ(q.value(4).toString(), "Y");
    EXPECT_EQ(q.value(5).toString(), "P");
    EXPECT_EQ(q.value(6).toString(), "Solo terraza");
    EXPECT_EQ(q.value(7).toString(), Tmodzelta::idEmpresa());

    // A code in use is refused with the data module's message and the row stays to be mended.
    press(w.JvDBNavigator1, DbNavigator::Insert);
    w.DBEdit1->setText("99");
    emit w.DBEdit1->textEdited("99");
    // The answer is set before the click because the message comes up while Post is still running.
    dialogs_->button(QMessageBox::Ok);
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_TRUE(dialogs_->saw("No es posible guardar"));
    EXPECT_EQ(ModHotel->promociones->state(), Dataset::State::Insert);
    EXPECT_EQ(coupons("codbarras = '99'"), 1);
}

TEST_F(Coupons, APercentageAbove100IsRefusedAndACouponDeletedElsewhereIsSaidToBeGone) {
    TFrmPromociones& w = coupons();
    ASSERT_TRUE(ModHotel->promociones->locate("codbarras", "99"));
    w.PageControl1->setCurrentIndex(1);
    struct Case {
        double dto;
        bool amount; // tipodto "M"
        bool saved;
    };
    // The limit holds for percentages only: 150 % is refused, 100 % is the highest allowed, and
    // 150 as an amount is saved.
    for (const Case& c : {Case{150, false, false}, Case{100, false, true}, Case{150, true, true}}) {
        SCOPED_TRACE(c.dto);
        // Messages pile up in seen, so without this the refusal of the first case would be found
        // again in the next ones.
        dialogs_->seen.clear();
        press(w.JvDBNavigator1, DbNavigator::Edit);
        (c.amount ? w.DBRadioGroup2_1 : w.DBRadioGroup2_0)->setChecked(true);
        w.DBSpinEdit1->setValue(c.dto);
        dialogs_->button(QMessageBox::Ok);
        w.JvDBNavigator1->BtnClick(DbNavigator::Post);
        EXPECT_EQ(dialogs_->saw("entre 0 y 100 %"), !c.saved);
        // A refused row stays in edit, and Cancel frees it for the next case. The expected 10 is
        // the discount from SetUp, which holds because the refused case runs before any case that
        // saves.
        if (!c.saved) press(w.JvDBNavigator1, DbNavigator::Cancel);
        EXPECT_DOUBLE_EQ(number("select dto from promociones where codbarras = '99'"), c.saved ? c.dto : 10);
    }

    // Another workstation deletes the coupon while it is edited.
    press(w.JvDBNavigator1, DbNavigator::Edit);
    w.DBSpinEdit1->setValue(20);
    shopExec("delete from promociones where codbarras = '99'");
    dialogs_->seen.clear();
    dialogs_->button(QMessageBox::Ok);
    w.JvDBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_TRUE(dialogs_->saw("El cupón ya no existe: lo ha borrado otro puesto"));
    // The update finds no row to change, and that must not be reported as a code already in use.
    EXPECT_FALSE(dialogs_->saw("mismo Código de barras"));
    EXPECT_EQ(coupons("codbarras = '99'"), 0);
}
