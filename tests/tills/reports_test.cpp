/*
 * Checks how a report key becomes paper, a PDF or a preview. The rows of the reports table under
 * that key give the template, printers and copies; the template is then looked up in the folder of
 * the current language, and the finished jobs are collected in report::paperJobs(). Some tests go
 * through the static calls of TFrmFunciones, others work the TFrmReports window directly. Handlers
 * for modal dialogs must be queued with dialogs_->modal before the call that opens the dialog.
 */
#include "db/dataset.h"
#include "printing/unitfunciones_print.h"
#include "tests/printing/salefixture.h"
#include "tills/reporteditor.h"
#include "tills/reportpreview.h"
#include "tills/unitreports.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QFile>
#include <QFileDialog>

class ReportRunner : public SaleDocsTest {
  protected:
    void SetUp() override {
        SaleDocsTest::SetUp();
        // A row in camarero_priv takes a privilege away: employee 1 has none here and may do
        // maintenance, while employee 2 may not.
        shopExec("insert into camareros (id_camarero, nombre) values (1, 'Encargada'), (2, 'Camarero')");
        shopExec("insert into camarero_priv (id_camarero, priv) values (2, '60')");
        // The rows go in with orden 2 before orden 1, so a test that gets 'Principal' first shows
        // that orden decides and not the order of insertion. The doubled escaping leaves a single
        // backslash in the stored template name.
        shopExec(
            "insert into reports (orden, descripcion, mascara, clave, impresora, copias, impresora2) values "
            "(2, 'Copia', 'Listados\\\\Tiquet.fr3', 'Prueba', 'Segunda', 1, 'None'), "
            "(1, 'Principal', 'Listados\\\\Tiquet.fr3', 'Prueba', 'Barra', 2, 'Oficina')");
    }
    // A column name cannot be a bound parameter, so it is joined into the statement; pass literals
    // only.
    QString row(int orden, const QString& column) {
        return shopScalar("select `" + column + "` from reports where clave = 'Prueba' and orden = ?",
                          {orden})
            .toString();
    }
    // The runner window of the test key, shown as the employee sees it.
    void openWindow(TFrmReports& w, int employee = 1, bool shown = true) {
        // The employee must be set before applyPrivileges, which enables or disables the
        // maintenance buttons for that id. With shown false the rows are still loaded, which is
        // enough for tests that call the click handlers themselves.
        w.idCamarero = employee;
        w.applyPrivileges();
        w.openKey("Prueba");
        if (!shown) return;
        w.show();
        w.FormShow();
    }
    // Writes a template into the workstation's own folder for a language. ASSERT_TRUE returns from
    // the function it stands in, so this must stay void, and a failure here ends the helper but
    // not the test that called it. The file is flushed and closed when f goes out of scope.
    void ownTemplate(const QString& lang, const QString& name, const QByteArray& xml) {
        const QString dir = programDir() + "/reports/" + lang;
        QDir().mkpath(dir);
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
};

TEST_F(ReportRunner, DirectRunPrintsTheFirstRowWithItsCopiesAndTheExtraCopy) {
    ASSERT_TRUE(TFrmFunciones::LLamaReports("Prueba", true, nullptr, nullptr, nullptr));
    // The two jobs both come from the row with orden 1: two copies on its main printer and one on
    // impresora2. The second row, for 'Segunda', is an alternative to pick in the window and is
    // not printed by a direct run.
    ASSERT_EQ(report::paperJobs().size(), 2);
    EXPECT_EQ(report::paperJobs()[0].printer, "Barra");
    EXPECT_EQ(report::paperJobs()[0].copies, 2);
    EXPECT_EQ(report::paperJobs()[1].printer, "Oficina");
    EXPECT_EQ(report::paperJobs()[1].copies, 1);
    EXPECT_TRUE(dialogs_->seen.isEmpty());
}

TEST_F(ReportRunner, EmptyPrintersMeanOneCopyOnTheDefaultPrinter) {
    // Zero copies are raised to one, and an empty second printer means no extra job, so a single
    // job is left.
    shopExec("update reports set impresora = '', impresora2 = '', copias = 0 where clave = 'Prueba'");
    ASSERT_TRUE(TFrmFunciones::LLamaReports("Prueba", true, nullptr, nullptr, nullptr));
    ASSERT_EQ(report::paperJobs().size(), 1);
    EXPECT_EQ(report::paperJobs()[0].printer, "");
    EXPECT_EQ(report::paperJobs()[0].copies, 1);
}

TEST_F(ReportRunner, KitchenPrinterOverridesTheRowOnce) {
    shopExec("update reports set impresora = 'Barra', impresora2 = 'Pase' where clave = 'TiquetCocina'");
    // The override is a static that holds for one run. It replaces the main printer only, so
    // 'Pase' still gets the extra copy, and it must be empty afterwards or the next kitchen ticket
    // would go to the same printer.
    TFrmFunciones::impresoracocina = "Cocina 1";
    ASSERT_TRUE(TFrmFunciones::LLamaReports("TiquetCocina", true, nullptr, nullptr, nullptr));
    EXPECT_TRUE(TFrmFunciones::impresoracocina.isEmpty());
    ASSERT_EQ(report::paperJobs().size(), 2);
    EXPECT_EQ(report::paperJobs()[0].printer, "Cocina 1");
    EXPECT_EQ(report::paperJobs()[1].printer, "Pase");
}

TEST_F(ReportRunner, FailuresAreShownAndReturned) {
    // A job for a failing printer is not recorded, so paperJobs() holds just the extra copy
    // although the call as a whole returns false.
    report::setFailingPrinters({"Barra"});
    EXPECT_FALSE(TFrmFunciones::LLamaReports("Prueba", true, nullptr, nullptr, nullptr));
    EXPECT_TRUE(dialogs_->saw("No se pudo imprimir el documento en la impresora \"Barra\""));
    // The extra copy still goes out.
    ASSERT_EQ(report::paperJobs().size(), 1);
    EXPECT_EQ(report::paperJobs()[0].printer, "Oficina");

    dialogs_->seen.clear();
    EXPECT_FALSE(TFrmFunciones::LLamaReports("SinFilas", true, nullptr, nullptr, nullptr));
    EXPECT_TRUE(dialogs_->saw("Error: file not found."));

    dialogs_->seen.clear();
    // The band is never closed, so the template is found but cannot be parsed. This is a different
    // failure from 'SinFilas', a key without rows, which gets no template at all.
    ownTemplate("es", "Roto.xml", "<report><band></report>");
    shopExec("insert into reports (orden, mascara, clave) values (1, 'Roto.xml', 'Roto')");
    EXPECT_FALSE(TFrmFunciones::LLamaReportsPDF("Roto", "roto", tmp_->path(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(dialogs_->saw("no se puede leer"));
    EXPECT_FALSE(QFile::exists(tmp_->filePath("roto.pdf")));

    // Yesterday's document of the same name is not left for a caller to mail as today's,
    // whichever way the run fails.
    for (const char* failing : {"Roto", "SinFilas"}) {
        SCOPED_TRACE(failing);
        {
            // The inner block closes the old file before the run, so its content is on disk and no
            // open handle stands in the way of its removal.
            QFile old(tmp_->filePath("F-7.pdf"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("%PDF yesterday");
        }
        EXPECT_FALSE(TFrmFunciones::LLamaReportsPDF(failing, "F-7", tmp_->path(), nullptr, nullptr, nullptr));
        EXPECT_FALSE(QFile::exists(tmp_->filePath("F-7.pdf")));
    }
}

TEST_F(ReportRunner, TemplatesAreLookedUpPerLanguageInsideTheTemplatesFolder) {
    // Pairs of stored name and path below the language folder. Backslashes become slashes, a
    // leading Listados is dropped, and .fr3 turns into .xml, both whatever the case:
    // "listados/Factura.FR3" gives "Factura.xml". Subfolders are kept. Parent steps, drive
    // letters, absolute paths, an empty name and other extensions give an empty result, meaning no
    // template.
    const std::pair<const char*, const char*> cases[] = {{"Listados\\Tiquet.fr3", "Tiquet.xml"},
                                                         {"listados/Factura.FR3", "Factura.xml"},
                                                         {"Tiquet.xml", "Tiquet.xml"},
                                                         {"Listados\\sub\\x.fr3", "sub/x.xml"},
                                                         {"..\\..\\etc\\x.fr3", ""},
                                                         {"C:\\Zelta\\x.fr3", ""},
                                                         {"/etc/passwd", ""},
                                                         {"Listados\\..\\x.fr3", ""},
                                                         {"", ""},
                                                         {"Tiquet.txt", ""}};
    for (auto [mascara, rel] : cases)
        EXPECT_EQ(TFrmReports::templateRelative(mascara), QString(rel)) << mascara;

    // Shipped in both languages; a workstation's own copy wins.
    EXPECT_EQ(TFrmReports::findTemplate("Listados\\Tiquet.fr3", "en"), ":/reports/en/Tiquet.xml");
    ownTemplate("es", "Tiquet.xml", "<report paper=\"roll58\"/>");
    EXPECT_EQ(TFrmReports::findTemplate("Listados\\Tiquet.fr3", "es"),
              programDir() + "/reports/es/Tiquet.xml");

    // Only the Spanish file exists: English looks for its own and says so.
    ownTemplate("es", "SoloEs.xml", "<report paper=\"roll58\"><band height=\"5\"/></report>");
    shopExec("insert into reports (orden, mascara, clave, impresora, copias) values "
             "(1, 'Listados\\\\SoloEs.fr3', 'SoloEs', 'Default', 1)");
    ASSERT_TRUE(TFrmFunciones::LLamaReports("SoloEs", true, nullptr, nullptr, nullptr));
    // The language is read at each run, so the same key now looks in the en folder. The earlier
    // job is cleared so that the empty list below speaks for this run, and lastTemplate names the
    // path that was tried even though no file is there.
    settings().WriteString("CONFIGURACION", "idioma", "en");
    report::paperJobs().clear();
    EXPECT_FALSE(TFrmFunciones::LLamaReports("SoloEs", true, nullptr, nullptr, nullptr));
    EXPECT_TRUE(dialogs_->saw("Error: file not found."));
    EXPECT_TRUE(report::paperJobs().isEmpty());
    EXPECT_EQ(TFrmReports::lastTemplate, programDir() + "/reports/en/SoloEs.xml");
}

TEST_F(ReportRunner, PdfRunUsesTheWindowsCopiesNotTheRows) {
    shopExec("update reports set copias = 3 where clave = 'Prueba'");
    ASSERT_TRUE(TFrmFunciones::LLamaReportsPDFEXT("Prueba", "cierre", tmp_->filePath("out"), nullptr, nullptr,
                                                  nullptr, nullptr));
    EXPECT_TRUE(report::paperJobs().isEmpty());
    // The text has one form feed per page, so a count of 1 means a single copy. Had the row's
    // copias been used, there would be three.
    const QString text = pdfText(tmp_->filePath("out/cierre.pdf"));
    EXPECT_EQ(text.count('\f'), 1); // one page: EditCopias starts at 1
}

TEST_F(ReportRunner, WindowListsTheRowsAndGuardarStoresTheRowShown) {
    TFrmReports w;
    openWindow(w);
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "Order");
    EXPECT_EQ(w.ComboImpresoras->currentText(), "Barra");
    EXPECT_EQ(w.ComboImpresoras2->currentText(), "Oficina");

    // Grid rows count from 0, so this picks orden 2. Moving to a row must load its printers into
    // the combos, or saving would store the previous row's values under the new one.
    w.DBGrid1->selectRow(1);
    EXPECT_EQ(w.TablaReports->integer("orden"), 2);
    EXPECT_EQ(w.ComboImpresoras->currentText(), "Segunda");
    EXPECT_EQ(w.ComboImpresoras2->currentText(), "None");
    w.ComboImpresoras->setCurrentText("Nueva");
    w.EditCopias->setValue(4);
    w.SalvarBtnClick();
    EXPECT_EQ(row(2, "impresora"), "Nueva");
    EXPECT_EQ(row(2, "impresora2"), "None");
    EXPECT_EQ(row(2, "copias"), "4");
    // Both rows share the same key, so an update by clave alone would have changed this one too.
    EXPECT_EQ(row(1, "impresora"), "Barra");
    EXPECT_EQ(row(1, "impresora2"), "Oficina");
    EXPECT_EQ(row(1, "copias"), "2");
}

TEST_F(ReportRunner, MaintenanceNeedsTheSystemPrivilege) {
    for (int employee : {2, 99}) { // denied "SISTEMA"; not an employee at all
        TFrmReports w;
        openWindow(w, employee, false);
        EXPECT_FALSE(w.SpeedButton3->isEnabled());
        EXPECT_FALSE(w.SalvarBtn->isEnabled());
        EXPECT_FALSE(w.AsignarFichero->isEnabled());
        EXPECT_FALSE(w.jvDBNavigator2->isEnabled());
        dialogs_->seen.clear();
        // The handlers are called directly, which a disabled button does not prevent, so each has
        // to check the privilege itself. Three refusals give three messages, and the stored
        // printer stays as it was.
        w.ComboImpresoras->setCurrentText("Otra");
        w.SalvarBtnClick();
        w.SpeedButton3Click();
        w.AsignarFicheroClick();
        EXPECT_EQ(dialogs_->seen.size(), 3);
        EXPECT_TRUE(dialogs_->saw("No dispone de privilegios"));
        EXPECT_EQ(row(1, "impresora"), "Barra");
    }
    TFrmReports w;
    w.idCamarero = 1;
    w.applyPrivileges();
    EXPECT_TRUE(w.SpeedButton3->isEnabled());
    EXPECT_TRUE(w.jvDBNavigator2->isEnabled());
}

TEST_F(ReportRunner, WindowRunPrintsFromTheWindowAndClosesWhenAsked) {
    settings().WriteString("CONFIGURACION", "cerrartrasimprimir", "N");
    // The handler plays the employee inside the modal window: it ticks the box, which stores "Y"
    // at once, and prints. Its return value becomes the dialog's result, and that in turn decides
    // what LLamaReports returns.
    dialogs_->modal([](QDialog* d) {
        auto* w = qobject_cast<TFrmReports*>(d);
        EXPECT_NE(w, nullptr);
        EXPECT_FALSE(w->CheckCerrar->isChecked());
        w->CheckCerrar->click();
        return w->SpeedButton1Click() ? QDialog::Accepted : QDialog::Rejected;
    });
    EXPECT_TRUE(TFrmFunciones::LLamaReports("Prueba", false, nullptr, nullptr, nullptr));
    EXPECT_EQ(report::paperJobs().size(), 2);
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "cerrartrasimprimir", ""), "Y");

    // Closed without printing: nothing was printed.
    dialogs_->modal([](QDialog*) { return QDialog::Rejected; });
    EXPECT_FALSE(TFrmFunciones::LLamaReports("Prueba", false, nullptr, nullptr, nullptr));
}

TEST_F(ReportRunner, MostrarShowsThePagesWithoutPrinting) {
    TFrmReports w;
    openWindow(w, 2, false); // previews need no privilege
    dialogs_->modal([](QDialog* d) {
        auto* preview = qobject_cast<TReportPreview*>(d);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            // The width is 80 mm at 160 dots per inch: 80 / 25.4 * 160 = 503.9, rounded to 504
            // pixels.
            EXPECT_EQ(preview->Pages->pixmap().width(), qRound(80 / 25.4 * 160)); // the 80 mm roll, enlarged
        }
        return int(QDialog::Accepted);
    });
    w.SpeedButton2Click();
    // No handler left in the queue proves that the preview did open; without this the checks
    // inside it could be skipped unnoticed.
    EXPECT_EQ(dialogs_->pending(), 0);
    EXPECT_TRUE(report::paperJobs().isEmpty());
}

TEST_F(ReportRunner, EditorPreviewsAndSavesTheWorkstationsCopy) {
    TFrmReports w;
    openWindow(w, 1, false);
    dialogs_->modal([](QDialog* d) {
        auto* editor = qobject_cast<TReportEditor*>(d);
        EXPECT_NE(editor, nullptr);
        if (!editor) return 0;
        EXPECT_FALSE(editor->Vista->pixmap().isNull()); // the shipped ticket, laid out
        // The closing report tag is missing, so the status must name the line of the error. The
        // complete text that follows has to clear that message again.
        editor->Texto->setPlainText("<report paper=\"roll58\"><band height=\"5\"><text>Hola</text></band>");
        editor->refreshPreview();
        EXPECT_TRUE(editor->Estado->text().contains("Line")) << editor->Estado->text().toStdString();
        editor->Texto->setPlainText(
            "<report paper=\"roll58\"><band height=\"5\"><text>Hola {1 + 1}</text></band></report>");
        editor->refreshPreview();
        EXPECT_TRUE(editor->Estado->text().isEmpty());
        EXPECT_TRUE(editor->BtnGuardarClick());
        return int(QDialog::Accepted);
    });
    w.SpeedButton3Click();
    const QString saved = programDir() + "/reports/es/Tiquet.xml";
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(TFrmReports::lastTemplate, saved);
    // Printing after the save must pick up the workstation's copy, in which {1 + 1} is evaluated
    // to 2.
    ASSERT_TRUE(w.SpeedButton1Click());
    EXPECT_TRUE(pdfText(report::paperJobs()[0].file).contains("Hola 2"));
    // The shipped template is untouched: another language still has its own.
    EXPECT_EQ(TFrmReports::findTemplate("Tiquet.xml", "en"), ":/reports/en/Tiquet.xml");
}

TEST_F(ReportRunner, AbrirAcceptsOnlyFilesInTheTemplatesFolder) {
    ownTemplate("es", "Nuevo.xml", "<report/>");
    QFile outside(tmp_->filePath("Fuera.xml"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    TFrmReports w;
    openWindow(w);
    // Queues the answer to the next file dialog, so it has to be called before the click. The
    // inner lambda copies the path because it runs after choose has returned, when the reference
    // parameter may no longer be valid.
    auto choose = [this](const QString& file) {
        dialogs_->modal([file](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            EXPECT_NE(fd, nullptr);
            if (fd) fd->selectFile(file);
            return int(QDialog::Accepted);
        });
    };
    choose(outside.fileName());
    w.AsignarFicheroClick();
    EXPECT_TRUE(dialogs_->saw("La plantilla debe estar en la carpeta"));
    EXPECT_EQ(row(1, "mascara"), "Listados\\Tiquet.fr3");

    // A file in the language folder is stored by its relative name, without that folder, so the
    // row does not depend on where the program is installed. Only mascara changes; the key and
    // printer of the row stay.
    choose(programDir() + "/reports/es/Nuevo.xml");
    w.AsignarFicheroClick();
    EXPECT_EQ(row(1, "mascara"), "Nuevo.xml");
    EXPECT_EQ(row(1, "clave"), "Prueba");
    EXPECT_EQ(row(1, "impresora"), "Barra");
}
