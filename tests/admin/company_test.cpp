/*
 * Drives the company window TFrmEmpresa by typing, pressing navigator buttons and loading logos,
 * then checks what reached the empresa table. stored() queries the table directly and not through
 * the window's dataset, so it shows a change only after the row has been posted. Each test gets a
 * window of its own from the fixture.
 */
#include "admin/unitempresa.h"
#include "tests/admin/adminfixture.h"
#include "widgets/dbnavigator.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <memory>

class CompanyWindow : public AdminTest {
  protected:
    void SetUp() override {
        AdminTest::SetUp();
        w = std::make_unique<TFrmEmpresa>();
    }
    void TearDown() override {
        // The window goes first, so that it is not left alive while the base class takes its
        // surroundings down.
        w.reset();
        AdminTest::TearDown();
    }
    QVariant stored(const QString& column) {
        // A column name cannot be a bound value, so it is put into the SQL text; callers pass
        // fixed names.
        return db::scalar(common(), QString("select %1 from empresa limit 1").arg(column));
    }
    QString picture(const char* name, const char* format, QColor colour) {
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = tmp_->filePath(name);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE(image.save(file, format));
        return file;
    }
    std::unique_ptr<TFrmEmpresa> w;
};

TEST_F(CompanyWindow, TheFieldsEditTheCompanyRow) {
    EXPECT_EQ(w->windowTitle(), "Datos de Empresa");
    EXPECT_EQ(w->field("razon_social")->text(), stored("razon_social").toString());
    for (auto b : {DbNavigator::First, DbNavigator::Insert, DbNavigator::Delete})
        EXPECT_TRUE(w->JvDBNavigator1->button(b)->isHidden()) << int(b);
    for (auto b : {DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh})
        EXPECT_FALSE(w->JvDBNavigator1->button(b)->isHidden()) << int(b);

    struct Case {
        const char* column;
        const char* typed;
    };
    const Case cases[] = {{"nif", "B12345678"},           {"razon_social", "Bar Pepe SL"},
                          {"direccion", "Calle Mayor 1"}, {"telefono", "911222333"},
                          {"fax", "911222334"},           {"email", "bar@pepe.es"},
                          {"codpostal", "28001"},         {"provincia", "Madrid"},
                          {"poblacion", "Madrid"}};
    for (const Case& c : cases) {
        // keyClicks() adds to the text already there, so the field is emptied first.
        w->field(c.column)->clear();
        QTest::keyClicks(w->field(c.column), c.typed);
    }
    w->DBMemo1->setPlainText("Abierto de 8 a 24");
    // A single Post has to store all the fields and the memo together.
    w->JvDBNavigator1->BtnClick(DbNavigator::Post);
    for (const Case& c : cases)
        EXPECT_EQ(stored(c.column).toString(), c.typed) << c.column;
    EXPECT_EQ(stored("observaciones").toString(), "Abierto de 8 a 24");
}

TEST_F(CompanyWindow, TheLogoIsLoadedKeptOnADamagedFileAndCleared) {
    const QString jpg = picture("logo.jpg", "JPG", Qt::blue);
    w->loadLogo(jpg);
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is stored byte for byte, not encoded again.
    EXPECT_EQ(stored("logo").toByteArray(), f.readAll());
    EXPECT_FALSE(w->JvDBImage1->pixmap().isNull());
    EXPECT_EQ(ModZelta->empresa->state(), Dataset::State::Browse);

    const QString junk = tmp_->filePath("broken.jpg");
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    // Starts like a JPEG but holds no picture, so only real decoding can find it out.
    j.write("\xff\xd8 not really");
    j.close();
    // Leaves an unposted edit open, to show that a rejected logo does not take it along.
    w->field("telefono")->clear();
    QTest::keyClicks(w->field("telefono"), "600");
    w->loadLogo(junk);
    EXPECT_FALSE(QImage::fromData(stored("logo").toByteArray()).isNull()) << "the old logo stays";
    EXPECT_EQ(stored("telefono").toString(), "600") << "the row is posted all the same";

    const QString bmp = picture("logo.bmp", "BMP", Qt::green);
    w->loadLogo(bmp);
    // BMP keeps colours exactly, so one pixel is enough to show that green replaced the blue logo.
    EXPECT_EQ(QColor(QImage::fromData(stored("logo").toByteArray()).pixel(1, 1)), QColor(Qt::green));

    w->AdvGlowButton1Click();
    // Null and an empty value both count as no logo.
    EXPECT_TRUE(stored("logo").isNull() || stored("logo").toByteArray().isEmpty());
    EXPECT_TRUE(w->JvDBImage1->pixmap().isNull());
    // Clearing a row without a logo posts an unchanged row.
    w->AdvGlowButton1Click();
    EXPECT_EQ(ModZelta->empresa->state(), Dataset::State::Browse);
    EXPECT_EQ(stored("telefono").toString(), "600");
}
