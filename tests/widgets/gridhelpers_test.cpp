#include "core/desktop.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "tests/support/dbfixture.h"
#include "tests/support/zipreader.h"
#include "widgets/unitfunciones_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using Table = QList<QStringList>;

// Shared by the sorting, combo and export tests. Its opener keeps a test from launching a real
// program, and openerWorks_ decides whether opening appears to succeed.
class GridHelpers : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        // The function captures this fixture and is held outside it, so TearDown has to replace it
        // before the fixture is destroyed.
        desktop::setOpener([this](const QUrl& url) {
            opened_ << url.toLocalFile();
            return openerWorks_;
        });
    }
    void TearDown() override {
        desktop::setOpener({});
        DbTest::TearDown();
    }
    std::unique_ptr<Dataset> query(const QString& sql) {
        auto ds = std::make_unique<Dataset>("consulta", TModHotel::connectionName);
        ds->setSql(sql);
        ds->open();
        return ds;
    }
    // Reads by row number and leaves the current row alone, which lets tests check recNo() after
    // calling it. A null comes out as an empty text.
    QStringList column(Dataset& ds, const QString& field) {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, field).toString();
        return out;
    }
    // The save dialog gets this file name, as if typed in that folder.
    void typeFileName(const QString& folder, const QString& name) {
        // Must be called before the export, because the export runs the dialog itself and this
        // handler answers it. A dialog of another type is recorded as a failure and rejected, so
        // the null pointer is not used.
        dialogs_->modal([folder, name](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            EXPECT_NE(fd, nullptr);
            if (!fd) return int(QDialog::Rejected);
            EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
            fd->selectFile(QDir(folder).filePath(name));
            return int(QDialog::Accepted);
        });
    }

    QStringList opened_;
    bool openerWorks_ = true;
};

// ---------------------------------------------------------------- sorting

TEST_F(GridHelpers, TitleClicksSortAscendingThenDescendingThenAscendingAgain) {
    // The ids and names are picked so that a plain sort would fail: 'Álamo' must come before
    // 'barra' despite its accent, 'barra' before 'Cocina' despite its case, and the null first.
    shopExec("insert into cajas (id_caja, nombre) values (10, 'Terraza'), (2, 'barra'), (9, 'Álamo'), "
             "(4, 'Cocina'), (5, null)");
    auto ds = query("select id_caja, nombre from cajas order by nombre desc");
    // Starts on the last row, so that recNo() being 0 afterwards shows that the sort moved to the
    // first one.
    ds->last();
    const QStringList ascending{"", "Álamo", "barra", "Cocina", "Terraza"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    for (const QStringList& expected : {ascending, descending, ascending}) {
        TFrmFunciones::ordenagrid(*ds, "nombre");
        EXPECT_EQ(column(*ds, "nombre"), expected);
        EXPECT_EQ(ds->recNo(), 0);
    }
    // Keys sort as numbers, not as texts.
    TFrmFunciones::ordenagrid(*ds, "ID_CAJA");
    EXPECT_EQ(column(*ds, "id_caja"), (QStringList{"2", "4", "5", "9", "10"}));
    // Another spelling of the same field name continues its sequence, so this second call sorts
    // descending. As texts, "10" would have come before "2".
    TFrmFunciones::ordenagrid(*ds, "id_caja");
    EXPECT_EQ(column(*ds, "id_caja"), (QStringList{"10", "9", "5", "4", "2"}));
    // No field: nothing happens.
    ds->last();
    // The empty name must neither reorder the rows nor move the current one, which stays at index
    // 4, the last of five. An unknown name, in contrast, throws.
    TFrmFunciones::ordenagrid(*ds, "");
    EXPECT_EQ(column(*ds, "id_caja"), (QStringList{"10", "9", "5", "4", "2"}));
    EXPECT_EQ(ds->recNo(), 4);
    EXPECT_THROW(TFrmFunciones::ordenagrid(*ds, "no_such_field"), ProgramError);
}

TEST_F(GridHelpers, SortingUsesTheRowsReadWithoutANewQueryAndSurvivesARefresh) {
    shopExec("insert into cajas (id_caja, nombre) values (1, 'B'), (2, 'C'), (3, 'A')");
    auto ds = query("select id_caja, nombre from cajas");
    // Added after the dataset has read its rows. It is missing after the sort, which shows no new
    // query ran, and it appears after refresh(), in its sorted place.
    shopExec("insert into cajas (id_caja, nombre) values (4, '0 nueva')");
    TFrmFunciones::ordenagrid(*ds, "nombre");
    EXPECT_EQ(column(*ds, "nombre"), (QStringList{"A", "B", "C"}));
    ds->refresh();
    EXPECT_EQ(column(*ds, "nombre"), (QStringList{"0 nueva", "A", "B", "C"}));
    // An edited row is saved before the rows move, and edits still reach the right row.
    ds->locate("id_caja", 2);
    ds->edit();
    ds->setValue("nombre", "AA");
    // Sorts while the edit of row 2 is still pending. The value 'AA' takes part in the new order,
    // and the last check finds it in the table although post() was not called for it.
    TFrmFunciones::ordenagrid(*ds, "nombre"); // now descending
    EXPECT_EQ(column(*ds, "nombre"), (QStringList{"B", "AA", "A", "0 nueva"}));
    // 'B' has moved from second to first place. Changing it now must update id 1, not the row that
    // used to stand there.
    ds->locate("nombre", "B");
    ds->edit();
    ds->setValue("nombre", "BB");
    ds->post();
    EXPECT_EQ(shopScalar("select nombre from cajas where id_caja = 1").toString(), "BB");
    EXPECT_EQ(shopScalar("select nombre from cajas where id_caja = 2").toString(), "AA");
}

TEST_F(GridHelpers, ClickingAGridTitleSortsWhatTheGridShows) {
    shopExec("insert into cajas (id_caja, nombre) values (1, 'Terraza'), (2, 'Barra'), (3, 'Comedor')");
    auto ds = query("select id_caja, nombre from cajas order by id_caja");
    DatasetModel model(ds.get());
    QTableView grid;
    grid.setModel(&model);
    TFrmFunciones::sortOnTitleClick(&grid);
    grid.resize(600, 300);
    // The grid is shown so that the header is laid out before section positions are used for
    // clicks.
    grid.show();
    QHeaderView* header = grid.horizontalHeader();
    auto clickTitle = [&](int section) {
        // Mouse events go to the header's viewport, not to the header widget. The point lies 5
        // pixels inside the section's left edge and halfway down.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    clickTitle(1);
    EXPECT_EQ(model.index(0, 1).data().toString(), "Barra");
    EXPECT_EQ(model.index(2, 1).data().toString(), "Terraza");
    clickTitle(1);
    EXPECT_EQ(model.index(0, 1).data().toString(), "Terraza");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// ---------------------------------------------------------------- export

class GridExport : public GridHelpers {
  protected:
    // The rows hold what each format could spoil: quotes and a semicolon for CSV, markup for HTML,
    // and nulls that must become empty cells.
    void SetUp() override {
        GridHelpers::SetUp();
        shopExec("create table export_t (id int, nombre varchar(40), importe double, fecha date, nota text)");
        shopExec("insert into export_t values (1, 'Álamo', 1234.5, '2024-03-01', 'con \"comillas\"; y punto "
                 "y coma'),"
                 " (2, '<b>&</b>', -0.25, null, null), (3, 'Cocina', 7, '2023-12-31', 'x')");
        ds_ = query("select id, nombre, importe, fecha, nota from export_t order by id");
        model_ = std::make_unique<DatasetModel>(ds_.get());
        model_->setColumns({"id", "nombre", "importe", "fecha", "nota"},
                           {"Id", "Nombre", "Importe", "Fecha", "Nota"});
        grid_.setModel(model_.get());
        // The grid shows what the user arranged: no id, the amount first.
        grid_.setColumnHidden(0, true);
        // Moves by visual position, and nothing has moved before, so 2 is still importe. The order
        // becomes importe, id, nombre, fecha, nota, and with id hidden the export must start with
        // Importe, then Nombre.
        grid_.horizontalHeader()->moveSection(2, 0);
        folder_ = tmp_->filePath("exports");
        QDir().mkpath(folder_);
    }
    // Undone in order of dependence: the view lets go of the model, then the model goes before the
    // dataset it points to, and the base fixture comes last.
    void TearDown() override {
        grid_.setModel(nullptr);
        model_.reset();
        ds_.reset();
        GridHelpers::TearDown();
    }
    // What the grid shows, as every format must hold it.
    const Table expected{{"Importe", "Nombre", "Fecha", "Nota"},
                         {"1234.5", "Álamo", "2024-03-01", "con \"comillas\"; y punto y coma"},
                         {"-0.25", "<b>&</b>", "", ""},
                         {"7", "Cocina", "2023-12-31", "x"}};

    // A strict reader that also checks the form: a UTF-8 byte order mark, CRLF after the last
    // line, each value in quotes and semicolons between values. It splits on CRLF first, so it
    // does not suit values with line breaks. A file that cannot be opened gives an empty table,
    // which fails the caller's comparison.
    static Table readCsv(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        QString text = QString::fromUtf8(bytes.mid(3));
        EXPECT_TRUE(text.endsWith("\r\n"));
        Table rows;
        for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts)) {
            QStringList fields;
            int i = 0;
            while (i < line.size()) {
                EXPECT_EQ(line[i], '"') << "every value in quotes: " << line.toStdString();
                QString v;
                for (++i; i < line.size(); ++i) {
                    // A doubled quote stands for one quote and both are consumed; a single one
                    // ends the value. Thus "con ""comillas""; y" reads as con "comillas"; y, with
                    // the semicolon kept as text.
                    if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                        v += '"';
                        ++i;
                    } else if (line[i] == '"') {
                        break;
                    } else {
                        v += line[i];
                    }
                }
                fields << v;
                i += 1; // closing quote
                if (i < line.size()) {
                    EXPECT_EQ(line[i], ';');
                    ++i;
                }
            }
            rows << fields;
        }
        return rows;
    }
    // Lets Qt's own HTML parser rebuild the table, so escaped text such as <b>&</b> must come back
    // as plain characters. Only the first table at the top level is read.
    static Table readHtml(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(f.readAll()));
        for (QTextFrame* frame : doc.rootFrame()->childFrames())
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                Table rows;
                for (int r = 0; r < table->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < table->columns(); ++c) {
                        QTextTableCell cell = table->cellAt(r, c);
                        QTextCursor cur = cell.firstCursorPosition();
                        // Selects from the cell's first to its last position, since the text can
                        // only be taken through a cursor selection.
                        cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                        cells << cur.selectedText();
                    }
                    rows << cells;
                }
                return rows;
            }
        return {};
    }
    // Reads the fixed range A1 to D4, the titles and three rows. A cell absent from the sheet
    // becomes an empty text, which is how nulls are expected.
    static Table readXlsx(const QString& path) {
        const QHash<QString, QString> cells = readXlsxSheet(path);
        Table rows;
        for (int r = 1; r <= 4; ++r) {
            QStringList row;
            for (char c : {'A', 'B', 'C', 'D'}) {
                QString v = cells.value(QString(c) + QString::number(r));
                // Day 0 is 1899-12-30, so 45352 turns back into 2024-03-01. Row 1 is skipped
                // because it holds the title, and an empty cell stays empty instead of becoming a
                // date.
                if (c == 'C' && r > 1 && !v.isEmpty()) // dates are day numbers in a date format
                    v = QDate(1899, 12, 30).addDays(qRound(v.toDouble())).toString("yyyy-MM-dd");
                row << v;
            }
            rows << row;
        }
        return rows;
    }
    // Takes the same kind names as exportagrid. "xls" falls through to the last line, as that kind
    // writes an .xlsx workbook.
    static Table readBack(const QString& kind, const QString& path) {
        if (kind == "csv") return readCsv(path);
        if (kind == "html") return readHtml(path);
        return readXlsx(path);
    }

    std::unique_ptr<Dataset> ds_;
    std::unique_ptr<DatasetModel> model_;
    QTableView grid_;
    QString folder_;
};

// The extension is added unless the name already ends in it, in any case. In "ventas.2024" the
// part after the dot is not the extension, so the name becomes "ventas.2024.xlsx".
TEST_F(GridExport, EachKindWritesWhatTheGridShowsUnderTheChosenNameAndOpensIt) {
    struct Case {
        QString kind, typed, written;
    };
    const QList<Case> cases{
        {"csv", "informe", "informe.csv"},
        {"csv", "INFORME.CSV", "INFORME.CSV"},
        {"html", "tabla", "tabla.html"},
        {"html", "Tabla.HTML", "Tabla.HTML"},
        {"xls", "libro", "libro.xlsx"},
        {"xls", "LIBRO.XLSX", "LIBRO.XLSX"},
        {"xls", "ventas.2024", "ventas.2024.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.kind + " " + c.typed).toStdString());
        // Cleared for each case, so the later comparison proves that exactly one file was opened,
        // and which.
        opened_.clear();
        typeFileName(folder_, c.typed);
        const QString want = QDir(folder_).filePath(c.written);
        EXPECT_EQ(TFrmFunciones::exportagrid(&grid_, c.kind), want);
        ASSERT_TRUE(QFile::exists(want));
        EXPECT_EQ(opened_, QStringList{want});
        EXPECT_EQ(readBack(c.kind, want), expected);
    }
}

// A text cell a spreadsheet would run as a formula (a customer's or an article's
// name) is written so it reads as text; a negative amount stays a number.
TEST_F(GridExport, ACsvTextThatLooksLikeAFormulaIsWrittenAsText) {
    shopExec("delete from export_t");
    shopExec("insert into export_t values (1, ?, -3, null, '+1'), (2, '@SUM(A1)', 2, null, '-2+3'), "
             "(3, ?, 0, null, 'sin = nada')",
             {"=HYPERLINK(\"http://x\")", "\tTab"});
    // The dataset still holds the rows read in SetUp, so without this the export would write the
    // old ones.
    ds_->refresh();
    typeFileName(folder_, "informe");
    ASSERT_EQ(TFrmFunciones::exportagrid(&grid_, "csv"), QDir(folder_).filePath("informe.csv"));
    const Table want{{"Importe", "Nombre", "Fecha", "Nota"},
                     {"-3", "'=HYPERLINK(\"http://x\")", "", "'+1"},
                     {"2", "'@SUM(A1)", "", "'-2+3"},
                     {"0", "'\tTab", "", "sin = nada"}};
    EXPECT_EQ(readCsv(QDir(folder_).filePath("informe.csv")), want);
}

// Looks at the sheet's XML itself, because the text comparison of the other tests cannot tell a
// number from a text that looks like one.
TEST_F(GridExport, TheWorkbookIsARealSpreadsheetWithNumbersAndDates) {
    typeFileName(folder_, "libro");
    const QString path = TFrmFunciones::exportagrid(&grid_, "xls");
    ZipReader zip(path);
    ASSERT_TRUE(zip.isValid());
    EXPECT_TRUE(zip.names().contains("xl/workbook.xml"));
    const QString sheet = QString::fromUtf8(zip.file("xl/worksheets/sheet1.xml"));
    // Amounts and dates are numeric cells (no t="s"), so the spreadsheet can add them up.
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"(<c r="A2"( s="\d+")?><v>1234.5</v></c>)")))
        << sheet.toStdString();
    // 45352 is the day number of 2024-03-01. The style is required here, unlike for the amount,
    // since without a date format the cell would show the bare number.
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"(<c r="C2" s="\d+"><v>45352</v></c>)")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"(<c r="B2" (s="\d+" )?t="s">)")));
}

TEST_F(GridExport, CancellingTheDialogWritesAndOpensNothing) {
    dialogs_->modal([](QDialog*) { return int(QDialog::Rejected); });
    // A cancelled dialog is not an error: the result is an empty path, and the folder stays empty.
    EXPECT_EQ(TFrmFunciones::exportagrid(&grid_, "csv"), QString());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(QDir(folder_).isEmpty());
}

TEST_F(GridExport, AFileThatCannotBeWrittenIsAnErrorAndNothingIsOpened) {
    for (const QString kind : {"csv", "html", "xls"}) {
        SCOPED_TRACE(kind.toStdString());
        // The folder is never created, so the failure comes on writing, after the dialog has been
        // accepted.
        typeFileName(tmp_->filePath("no/such/folder"), "informe");
        try {
            TFrmFunciones::exportagrid(&grid_, kind);
            // Records the failure and goes on, so the remaining kinds are still tried; FAIL()
            // would leave the test at once.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("No se pudo escribir el archivo")) << e.what();
        }
        EXPECT_TRUE(opened_.isEmpty());
    }
}

// A failed opening is reported by an exception, but only after the file is complete, as reading it
// back shows. The message must tell the user that the export itself was kept.
TEST_F(GridExport, AFileNoProgramCanOpenIsSavedAndSaysSo) {
    openerWorks_ = false;
    typeFileName(folder_, "informe");
    try {
        TFrmFunciones::exportagrid(&grid_, "csv");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("se ha guardado")) << e.what();
    }
    EXPECT_EQ(readCsv(QDir(folder_).filePath("informe.csv")), expected);
}

// The file as a spreadsheet reads it: Python's own CSV reader with the file's separator, then
// each field as a spreadsheet set to the locale takes a number (its decimal mark, no groups).
TEST_F(GridExport, ACsvFileIsReadAsNumbersInTheSpreadsheetsLocaleAndFormulasStayText) {
    shopExec("insert into export_t values (4, '=SUMA(A1:A9)', 0.333, null, '+34 600 000 000'), "
             "(5, '@cmd', 1122.111, null, '-resto')");
    // Reads the table again to take in the two rows just added, as the dataset was opened in
    // SetUp.
    ds_->close();
    ds_->open();
    struct Case {
        QLocale locale;
        const char* separator; // the setting; empty: left unset
        const char* delimiter; // what the file must hold
        const char* point;
    } cases[] = {{QLocale(QLocale::Spanish, QLocale::Spain), "", ";", ","},
                 {QLocale(QLocale::Spanish, QLocale::Spain), ";", ";", ","},
                 {QLocale(QLocale::Spanish, QLocale::Spain), ",", ",", "."},
                 {QLocale(QLocale::English, QLocale::UnitedKingdom), ";", ";", "."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " '" + c.separator + "'");
        // The default locale belongs to the whole process and the export depends on it, so it is
        // set just before the call and put back to C right after.
        QLocale::setDefault(c.locale);
        settings().WriteString("CONFIGURACION", "separadorcsv", c.separator);
        typeFileName(folder_, "informe");
        const QString path = TFrmFunciones::exportagrid(&grid_, "csv");
        QLocale::setDefault(QLocale::c());
        QProcess python;
        // The path and separator arrive as sys.argv[1] and [2]. utf-8-sig drops the byte order
        // mark, which would otherwise stick to the first title, and newline='' leaves line ends to
        // the csv module. Fields are joined with a bar, so two nulls at the end of a row show as
        // two closing bars.
        python.start("python3", {"-c", R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline=''), delimiter=sys.argv[2]))
for r in rows: print('|'.join(r))
)",
                                 path, c.delimiter});
        ASSERT_TRUE(python.waitForFinished(20000));
        const QStringList rows =
            QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString p = c.point;
        const QStringList want{"Importe|Nombre|Fecha|Nota",
                               "1234" + p + "5|Álamo|2024-03-01|con \"comillas\"; y punto y coma",
                               "-0" + p + "25|<b>&</b>||",
                               "7|Cocina|2023-12-31|x",
                               "0" + p + "333|'=SUMA(A1:A9)||'+34 600 000 000",
                               "1122" + p + "111|'@cmd||'-resto"};
        EXPECT_EQ(rows, want) << rows.join("\n").toStdString();
    }
}

// The kind is checked before the user is asked for anything, so no dialog may have been seen.
TEST_F(GridExport, AnUnknownKindIsAProgramError) {
    EXPECT_THROW(TFrmFunciones::exportagrid(&grid_, "pdf"), ProgramError);
    EXPECT_TRUE(dialogs_->seen.isEmpty());
}

// ---------------------------------------------------------------- combo fillers

TEST_F(GridHelpers, CombosListEveryRowAfterTheirLeadingEntry) {
    shopExec("insert into cajas (id_caja, nombre) values (1, 'Barra'), (2, 'Terraza')");
    auto ds = query("select id_caja, nombre from cajas order by id_caja");
    using Fill = std::function<void(QComboBox*, Dataset&)>;
    struct Case {
        const char* name;
        Fill fill;
        QStringList items;
    };
    const QList<Case> cases{
        {"RellenaCombo",
         [](QComboBox* c, Dataset& d) { TFrmFunciones::RellenaCombo(c, d, "nombre"); },
         {"", "Barra", "Terraza"}},
        {"RellenaCombo2 with an empty entry",
         [](QComboBox* c, Dataset& d) { TFrmFunciones::RellenaCombo2(c, d, "id_caja", "nombre", true); },
         {"", "1 - Barra", "2 - Terraza"}},
        {"RellenaCombo2 without",
         [](QComboBox* c, Dataset& d) { TFrmFunciones::RellenaCombo2(c, d, "id_caja", "nombre", false); },
         {"1 - Barra", "2 - Terraza"}},
        {"RellenaCombo2Columnas with all",
         [](QComboBox* c, Dataset& d) {
             TFrmFunciones::RellenaCombo2Columnas(c, d, "id_caja", "nombre", true);
         },
         {"00;Todos;", "1;Barra;", "2;Terraza;"}},
        {"RellenaCombo2Columnas without",
         [](QComboBox* c, Dataset& d) {
             TFrmFunciones::RellenaCombo2Columnas(c, d, "id_caja", "nombre", false);
         },
         {"1;Barra;", "2;Terraza;"}},
        {"RellenaComboNoT",
         [](QComboBox* c, Dataset& d) { TFrmFunciones::RellenaComboNoT(c, d, "nombre"); },
         {"Barra", "Terraza"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox combo;
        combo.addItems({"antes", "de llenar"});
        combo.setCurrentIndex(1);
        // Created after the combo has been given its old entries and selection, so only signals
        // sent by the filler are counted.
        QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
        // The previous filler left the dataset at its end, so it is rewound for each case.
        ds->first();
        c.fill(&combo, *ds);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(combo.currentIndex(), 0);
        EXPECT_TRUE(ds->eof());
        EXPECT_EQ(changes.size(), 0); // the window's change handler does not run for the filling
    }
}

// The one-minute value is replaced by zero, so its entry reads the same as the true zero in the
// third row. Other times, such as 01:30:00, are unchanged.
TEST_F(GridHelpers, TheDurationComboShowsOneMinuteAsZero) {
    shopExec("create table duraciones (n int, t time)");
    shopExec("insert into duraciones values (1, '0:01:00'), (2, '1:30:00'), (3, '0:00:00')");
    auto ds = query("select t from duraciones order by n");
    QComboBox combo;
    TFrmFunciones::RellenaComboNoT(&combo, *ds, "t");
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, (QStringList{"00:00:00", "01:30:00", "00:00:00"}));
}

// The wrong name is put in the text field for some fillers and in the key field for another, so
// both are checked. The table has no rows here, so the error cannot depend on reading one.
TEST_F(GridHelpers, AComboFillerNamingAFieldTheDatasetLacksIsAnError) {
    auto ds = query("select id_caja, nombre from cajas");
    QComboBox combo;
    EXPECT_THROW(TFrmFunciones::RellenaCombo(&combo, *ds, "descripcionx"), ProgramError);
    EXPECT_THROW(TFrmFunciones::RellenaCombo2(&combo, *ds, "id_caja", "nombrex", true), ProgramError);
    EXPECT_THROW(TFrmFunciones::RellenaCombo2Columnas(&combo, *ds, "idx", "nombre", true), ProgramError);
    EXPECT_THROW(TFrmFunciones::RellenaComboNoT(&combo, *ds, "t"), ProgramError);
}

TEST_F(GridHelpers, RefrescarRunsTheStatementAgain) {
    auto ds = query("select id_caja from cajas");
    EXPECT_EQ(ds->recordCount(), 0);
    // Inserted behind the open dataset's back; the count can only rise to 1 if Refrescar queries
    // the server again.
    shopExec("insert into cajas (id_caja, nombre) values (1, 'Barra')");
    TFrmFunciones::Refrescar(*ds);
    EXPECT_EQ(ds->recordCount(), 1);
}
