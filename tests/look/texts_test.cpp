#include "db/dataset.h"
#include "sales/unitaparcados.h"
#include "sales/unitventas.h"
#include "tests/look/lookfixture.h"
#include "tills/unitreports.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QWindow>

namespace {

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Spanish text -> English text of the shipped file, the last line winning.
QHash<QString, QString> entries(const QStringList& lines) {
    QHash<QString, QString> map;
    for (const QString& line : lines)
        if (const int hash = line.indexOf('#'); hash >= 0) map.insert(line.left(hash), line.mid(hash + 1));
    return map;
}

// Every text a window shows a user: its title, captions, tab titles, grid headers,
// combo items and the hints of empty fields.
QStringList shownTexts(QWidget* window) {
    QStringList texts{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->property("noTranslate").toBool()) continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << group->title();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto* grid = qobject_cast<QTableView*>(w); grid && grid->model())
            for (int i = 0; i < grid->model()->columnCount(); ++i)
                texts << grid->model()->headerData(i, Qt::Horizontal).toString();
    }
    return texts;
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

// A text the file has an English line for, still shown in Spanish, is one that
// escaped translation: a grid given its columns late, a combo, a hint, a title.
TEST_F(WindowsInEnglish, NoWindowShowsASpanishTextTheFileTranslates) {
    const QHash<QString, QString> english = entries(fileLines(path()));
    ASSERT_FALSE(english.isEmpty());
    mainWindow();
    QStringList spanish;
    for (const RegisteredWindow& entry : registeredWindows()) {
        std::unique_ptr<QWidget> window = open(entry);
        if (!window) continue;
        QStringList texts = shownTexts(window.get());
        texts.removeDuplicates();
        for (const QString& text : texts) {
            const auto it = english.constFind(text);
            if (!text.isEmpty() && it != english.constEnd() && it.value() != text)
                spanish << entry.windowClass + ": \"" + text + "\"";
        }
        window->hide();
    }
    EXPECT_TRUE(spanish.isEmpty()) << "Spanish texts on English windows:\n"
                                   << spanish.join("\n").toStdString();
}

// Questions and lists the program composes itself, after the window loaded its texts.
TEST_F(WindowsInEnglish, TheQuestionsAndListsTheProgramComposesSpeakEnglish) {
    mainWindow();
    std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
    auto* sales = qobject_cast<TFrmVentas*>(window.get());
    ASSERT_TRUE(sales);
    sales->EditBarras->setText("84100001");
    sales->lineacodbarras();
    ASSERT_EQ(sales->QLineas->recordCount(), 1);
    dialogs_->button(QMessageBox::No);
    sales->CancelarVenta();
    EXPECT_TRUE(dialogs_->saw("Cancel the sale?")) << dialogs_->texts().join(" | ").toStdString();
    EXPECT_FALSE(dialogs_->saw("¿Cancelar"));

    // A sale parked at the counter: its till under "Till", and no table for it.
    shopExec("insert into ventadirecta (id_venta, cerrada, num_mesa, fecha_venta, id_caja, tarifa) "
             "values (90, 'N', '00', curdate(), 1, 'Default')");
    shopExec(
        "insert into ventadir_comg (id_venta, id_linea, id_complementog, complementog, cantidad, precio) "
        "values (90, 1, '00001', 'Agua', 1, 1)");
    std::unique_ptr<QWidget> parkedWindow = open(registered("TFrmAparcados"));
    auto* parked = qobject_cast<TFrmAparcados*>(parkedWindow.get());
    ASSERT_TRUE(parked);
    QAbstractItemModel* model = parked->DBGrid1->model();
    QStringList heads;
    for (int i = 0; i < model->columnCount(); ++i)
        heads << model->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(heads.join(" | ").toStdString(),
              "Sale | Till | Employee | Date | Table | Customer | Alias | Total | Rec");
    ASSERT_TRUE(parked->QAparcados->locate("id_venta", 90));
    EXPECT_EQ(parked->QAparcados->text("mesa").toStdString(), "");
    EXPECT_FALSE(parked->QAparcados->text("caja").isEmpty());

    // The reports the shop is shipped with, listed by their English names.
    shopExec(
        "insert into reports (orden, descripcion, mascara, clave, impresora, copias, impresora2) "
        "select 1, 'Informe de cierre de caja', 'InformeCaja', 'InformeCaja', 'Default', 1, 'None' from dual "
        "where not exists (select 1 from reports where clave = 'InformeCaja')");
    std::unique_ptr<QWidget> reportsWindow = open(registered("TFrmReports"));
    auto* reports = qobject_cast<TFrmReports*>(reportsWindow.get());
    ASSERT_TRUE(reports);
    reports->openKey("InformeCaja");
    QStringList names;
    for (int r = 0; r < reports->DBGrid1->model()->rowCount(); ++r)
        names << reports->DBGrid1->model()->index(r, 1).data().toString();
    EXPECT_TRUE(names.contains("Till closing report")) << names.join(" | ").toStdString();
    EXPECT_FALSE(names.contains("Informe de cierre de caja"));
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

class WindowsInSpanish : public LookTest {
  protected:
    void SetUp() override {
        LookTest::SetUp();
        setLanguage("es");
    }
};

// The other way round: a workstation in Spanish reads no English text of the file (one
// that is not a Spanish text as well, like "Total"), so nothing is shown in both or
// in English only.
TEST_F(WindowsInSpanish, NoWindowShowsAnEnglishTextOfTheFile) {
    const QHash<QString, QString> english = entries(fileLines(":/language/en/en.txt"));
    ASSERT_FALSE(english.isEmpty());
    QSet<QString> englishOnly;
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        if (it.value() != it.key() && !english.contains(it.value())) englishOnly.insert(it.value());
    mainWindow();
    QStringList shown;
    for (const RegisteredWindow& entry : registeredWindows()) {
        std::unique_ptr<QWidget> window = open(entry);
        if (!window) continue;
        QStringList texts = shownTexts(window.get());
        texts.removeDuplicates();
        for (const QString& text : texts)
            if (!text.isEmpty() && englishOnly.contains(text))
                shown << entry.windowClass + ": \"" + text + "\"";
        window->hide();
    }
    EXPECT_TRUE(shown.isEmpty()) << "English texts on Spanish windows:\n" << shown.join("\n").toStdString();
}

class ProductName : public LookTest {};

// The program is Vek in every text it shows or prints: the window titles and texts of
// every window in both languages, the shipped language files and the print templates.
// (Settings keys, database names and peers' names are not texts a person reads.)
TEST_F(ProductName, NoShownTextNamesAnotherProduct) {
    QStringList found;
    for (const char* code : {"es", "en"}) {
        restartIn(code);
        mainWindow();
        for (const RegisteredWindow& entry : registeredWindows()) {
            std::unique_ptr<QWidget> window = open(entry);
            if (!window) continue;
            QStringList texts = shownTexts(window.get());
            if (window->windowHandle()) texts << window->windowHandle()->title();
            for (const QString& text : texts)
                if (text.contains("Zelta", Qt::CaseInsensitive))
                    found << QString("%1 (%2): \"%3\"").arg(entry.windowClass, code, text);
            window->hide();
        }
    }
    for (const QString& folder : {QString(":/language"), QString(":/reports")}) {
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            for (const QString& line : fileLines(file))
                if (line.contains("Zelta", Qt::CaseInsensitive)) found << file + ": " + line;
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}
