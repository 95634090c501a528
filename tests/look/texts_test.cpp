#include "tests/look/lookfixture.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>

namespace {

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class WindowsInEnglish : public LookTest {
  protected:
    void SetUp() override {
        LookTest::SetUp();
        setLanguage("en");
        installShippedEnglish();
    }
    QString path() const { return QDir(programDir()).filePath("language/en/en.txt"); }
};

// A text the shipped file lacks is appended to the file for the translator: after
// every window has been shown in English, the file must be as it was shipped.
TEST_F(WindowsInEnglish, EveryTextOfEveryWindowHasItsEnglishLine) {
    const QStringList shipped = fileLines(path());
    ASSERT_FALSE(shipped.isEmpty());
    mainWindow();
    // A caption of more than one line can have no line in the file.
    QStringList multiLine;
    for (const RegisteredWindow& entry : registeredWindows()) {
        std::unique_ptr<QWidget> window = open(entry);
        if (!window) continue;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->text().contains('\n') && !b->property("noTranslate").toBool())
                multiLine << entry.windowClass + " " + b->objectName();
        window->hide();
    }
    EXPECT_TRUE(multiLine.isEmpty()) << multiLine.join(", ").toStdString();
    QStringList added = fileLines(path());
    for (const QString& line : shipped)
        added.removeOne(line);
    EXPECT_TRUE(added.isEmpty()) << "lines to translate in language/en/en.txt:\n"
                                 << added.join("\n").toStdString();
}

// What a cashier reads first on the windows that showed Spanish to English workstations.
TEST_F(WindowsInEnglish, TheSalesAndTillWindowsSpeakEnglish) {
    struct Case {
        const char* window;
        const char* control;
        const char* text;
    } cases[] = {
        {"TFrmVentas", "BitBtnSalir", "EXIT"},
        {"TFrmVentas", "BtnBorrarlinea", "Delete"},
        {"TFrmVentas", "AdvGlowButton19", "Apply Discount"},
        {"TFrmVentas", "Label27", "Discount:"},
        {"TFrmVentas", "CheckFactura", "Make Invoice"},
        {"TFrmAdminCajas", "BtnExtraerSaldo", "Withdraw Balance"},
        {"TFrmEntradasSalidasCaja", "BitBtnCancelar", "Cancel"},
        {"Tfrmpagar", "cmbnuevo", "Add Payment"},
        {"TFrmReports", "SpeedButton1", "Print"},
        {"TFrmReports", "SpeedButton2", "Show"},
        {"TReportPreview", "BtnCerrar", "Close"},
        {"Tfrmnotfound", "Label1", "Not found"},
    };
    mainWindow();
    for (const Case& c : cases) {
        const RegisteredWindow entry = registered(c.window);
        ASSERT_TRUE(entry.factory) << c.window;
        std::unique_ptr<QWidget> window = open(entry);
        ASSERT_TRUE(window) << c.window;
        QWidget* control = window->findChild<QWidget*>(c.control);
        ASSERT_TRUE(control) << c.window << " " << c.control;
        const QVariant text =
            control->property("text").isValid() ? control->property("text") : control->property("title");
        EXPECT_EQ(text.toString().toStdString(), c.text) << c.window << " " << c.control;
        window->hide();
    }
    // The tabs of the sales screen, "+ Opc." and "Conf." among them.
    std::unique_ptr<QWidget> sales = open(registered("TFrmVentas"));
    auto* tabs = sales->findChild<QTabWidget*>("PageControl1");
    ASSERT_TRUE(tabs);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles.join(" | ").toStdString(),
              "Touch Terminal | Barcode / Manual | Options | + Opt. | Conf.");
}
