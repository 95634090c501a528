#include "tills/unitreports.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffrights.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "printing/unitfunciones_print.h"
#include "tills/reporteditor.h"
#include "tills/reportpreview.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitreports.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpression>

TFrmReports* FrmReports = nullptr;
// The path CargaListado tried last, kept even when no file was found there.
QString TFrmReports::lastTemplate;

namespace {

bool english() {
    // Every language other than Spanish gets the English texts.
    return TFrmReports::idioma() != "es";
}

QString tr2(const char* es, const char* en) {
    return english() ? QString::fromUtf8(en) : QString::fromUtf8(es);
}

bool noPrinter(const QString& name) {
    // An empty name and the combo's "Default" entry both stand for no particular printer.
    return name.trimmed().isEmpty() || name.trimmed() == "Default";
}

} // namespace

TFrmReports::TFrmReports(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmReports>()) {
    ui->setupUi(this);
    Label4 = ui->Label4;
    DBGrid1 = ui->DBGrid1;
    jvDBNavigator2 = ui->jvDBNavigator2;
    DBEdit1 = ui->DBEdit1;
    AsignarFichero = ui->AsignarFichero;
    SalvarBtn = ui->SalvarBtn;
    ComboImpresoras = ui->ComboImpresoras;
    ComboImpresoras2 = ui->ComboImpresoras2;
    EditCopias = ui->EditCopias;
    RadioGroupTipoListado = ui->RadioGroupTipoListado;
    RadioPapel = ui->RadioPapel;
    RadioPdf = ui->RadioPdf;
    SpeedButton1 = ui->SpeedButton1;
    SpeedButton2 = ui->SpeedButton2;
    SpeedButton3 = ui->SpeedButton3;
    AdvGlowButton2 = ui->AdvGlowButton2;
    CheckCerrar = ui->CheckCerrar;

    TablaReports = new Dataset("TablaReports", TModHotel::connectionName, this);
    TablaReports->setTable("reports");
    limitToColumn(DBEdit1, TablaReports, "mascara");
    model_ = new DatasetModel(TablaReports, this);
    // The shipped reports are described in Spanish; the list shows them in the workstation's language.
    TablaReports->addCalculatedField("descripciontexto", [](const Dataset& d) {
        return QVariant(TFrmFunciones::knownTranslation(d.text("descripcion")));
    });
    model_->setColumns({"orden", "descripciontexto"}, {"Order", "Description"});
    DBGrid1->setModel(model_);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    jvDBNavigator2->setDataset(TablaReports);
    jvDBNavigator2->setVisibleButtons(
        {DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Post, DbNavigator::Cancel});

    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrmReports::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFrmReports::SpeedButton3Click);
    connect(AsignarFichero, &QPushButton::clicked, this, &TFrmReports::AsignarFicheroClick);
    connect(SalvarBtn, &QPushButton::clicked, this, &TFrmReports::SalvarBtnClick);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TFrmReports::AdvGlowButton2Click);
    connect(CheckCerrar, &QCheckBox::clicked, this, &TFrmReports::CheckCerrarClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmReports::SpeedButton2Click);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != TablaReports->recNo() &&
                    TablaReports->state() == Dataset::State::Browse)
                    TablaReports->moveTo(current.row());
            });
    // The printers shown are always the current row's, so "Guardar" stores them on
    // the row they came from.
    connect(TablaReports, &Dataset::currentChanged, this, [this](int row) {
        if (row >= 0 && DBGrid1->currentIndex().row() != row) DBGrid1->selectRow(row);
        if (isVisible()) showRowPrinters();
    });
    connect(DBEdit1, &QLineEdit::editingFinished, this, [this] {
        if (TablaReports->isEmpty() || DBEdit1->text() == TablaReports->text("mascara")) return;
        if (!allowed("mascara")) {
            DBEdit1->setText(TablaReports->text("mascara"));
            return;
        }
        if (TablaReports->state() == Dataset::State::Browse) TablaReports->edit();
        TablaReports->setValue("mascara", DBEdit1->text());
        TablaReports->tryPost();
    });

    if (FrmPadre) idCamarero = FrmPadre->idcamarero;
    FrmReports = this;
    FormCreate();
}

TFrmReports::~TFrmReports() {
    if (FrmReports == this) FrmReports = nullptr;
}

const QStringList& TFrmReports::dataSetNames() {
    // The order matters because runReportImpl binds by position: the first dataset passed becomes
    // Maestro1x, the fourth Detalle1x. Changing it would give the templates the wrong data.
    static const QStringList names = {"Maestro1x", "Maestro2x", "Maestro3x", "Detalle1x",
                                      "Detalle2x", "Detalle3x", "Detalle4x", "Detalle5x",
                                      "Detalle6x", "Detalle7x", "Detalle8x"};
    return names;
}

void TFrmReports::FormCreate() {
    TFrmFunciones::cargartextos(this);
    resize(483, height());
    Label4->clear();
    const QStringList printers = report::printerNames();
    ComboImpresoras->clear();
    ComboImpresoras->addItems(printers);
    // "Default" here and "None" below are stored in the row as plain text. printPaper compares
    // with these exact words, so they must change together.
    ComboImpresoras->addItem("Default");
    ComboImpresoras2->clear();
    ComboImpresoras2->addItems(printers);
    ComboImpresoras2->addItem("None");
    CheckCerrar->setChecked(RegConfig::current().ReadString("CONFIGURACION", "cerrartrasimprimir", "N") ==
                            "Y");
    applyPrivileges();
}

void TFrmReports::FormShow() {
    showRowPrinters();
}

// Copies the current row's template, printers and copies into the fields. A copy count below 1 is
// not shown; the box keeps its former value.
void TFrmReports::showRowPrinters() {
    if (TablaReports->isEmpty()) {
        DBEdit1->clear();
        return;
    }
    DBEdit1->setText(TablaReports->text("mascara"));
    ComboImpresoras->setCurrentText(TablaReports->text("impresora"));
    ComboImpresoras2->setCurrentText(TablaReports->text("impresora2"));
    const int copias = TablaReports->integer("copias");
    if (copias >= 1) EditCopias->setValue(copias);
    // A kitchen ticket with a printer set for it shows that one and no second printer. Only the
    // fields change here, not the row.
    if (TablaReports->text("clave") == "TiquetCocina" && !TFrmFunciones::impresoracocina.isEmpty()) {
        ComboImpresoras->setCurrentText(TFrmFunciones::impresoracocina);
        ComboImpresoras2->setCurrentText(QString());
    }
}

// A null source takes the name out, so the layout gets no entry for it.
void TFrmReports::bind(const QString& dataSet, Dataset* source) {
    if (source)
        sources_.insert(dataSet, source);
    else
        sources_.remove(dataSet);
}

// Loads the rows of one report key and makes the first by orden current, the one a run without the
// window prints. The label is more than display: AsignarFicheroClick stores its text as the row's
// clave, and printPaper uses it as the job name.
void TFrmReports::openKey(const QString& key) {
    Label4->setText(key);
    TFrmFunciones::AbrirQuery(*TablaReports, "select * from reports where clave = ? order by orden", {key});
    if (!TablaReports->isEmpty()) {
        TablaReports->first();
        DBGrid1->selectRow(0);
    }
}

// The name comes without extension; printPdf checks it and adds ".pdf".
void TFrmReports::setPdfTarget(const QString& folder, const QString& fileName) {
    pdfFolder_ = folder;
    pdfFile_ = fileName;
}

QString TFrmReports::idioma() {
    QString lang =
        FrmPadre ? FrmPadre->idioma : RegConfig::current().ReadString("CONFIGURACION", "idioma", "es");
    // The code becomes part of a folder path, so only two small letters are accepted; "ES" or
    // "es/x" fall back to "es".
    static const QRegularExpression code("^[a-z]{2}$");
    return code.match(lang).hasMatch() ? lang : QStringLiteral("es");
}

report::Money TFrmReports::money() {
    report::Money m;
    // Every document prints its numbers in the workstation's language, whatever locale
    // the machine itself was given.
    m.locale = TFrmFunciones::languageLocale(idioma());
    if (FrmPadre) {
        m.currency = FrmPadre->CurrencyString;
        m.position = FrmPadre->CurrencyFormat;
        return m;
    }
    QSqlDatabase common = QSqlDatabase::database(Tmodzelta::connectionName, false);
    if (!common.isOpen()) return m;
    try {
        QSqlQuery q = db::run(common, "select moneda, posmoneda from empresa order by id_empresa limit 1");
        if (q.next()) {
            if (!q.value(0).toString().trimmed().isEmpty()) m.currency = q.value(0).toString().trimmed();
            bool ok = false;
            const int pos = q.value(1).toString().trimmed().toInt(&ok);
            if (ok && pos >= 0 && pos <= 3) m.position = pos;
        }
    } catch (const DbError&) {
    }
    return m;
}

// Turns a row's mascara into a path relative to the templates folder, or an empty text if it
// cannot be one. "Listados\Tiquet.fr3" becomes "Listados/Tiquet.fr3", loses its first part and
// ends as "Tiquet.xml".
QString TFrmReports::templateRelative(const QString& mascara) {
    QString rel = mascara.trimmed();
    rel.replace('\\', '/');
    // Absolute paths, drive letters and resource names are refused; the result must stay below the
    // templates folder.
    if (rel.isEmpty() || rel.startsWith('/') || rel.contains(':')) return {};
    QStringList parts = rel.split('/', Qt::SkipEmptyParts);
    // A ".." part could climb out of the folder, so it is refused instead of resolved.
    if (parts.isEmpty() || parts.contains("..") || parts.contains(".")) return {};
    // The folder the older templates lived in is the templates folder itself.
    if (parts.size() > 1 && parts.first().compare("Listados", Qt::CaseInsensitive) == 0) parts.removeFirst();
    QString name = parts.join('/');
    // Older rows name .fr3 files; the template is looked for under the same name with .xml. Any
    // other ending is refused.
    if (name.endsWith(".fr3", Qt::CaseInsensitive)) name = name.left(name.size() - 4) + ".xml";
    if (!name.endsWith(".xml", Qt::CaseInsensitive)) return {};
    return name;
}

QString TFrmReports::templatesFolder(const QString& lang) {
    return QDir(MainWindowState::programDir()).filePath("reports/" + lang);
}

QString TFrmReports::findTemplate(const QString& mascara, const QString& lang) {
    const QString rel = templateRelative(mascara);
    if (rel.isEmpty()) return {};
    const QString own = QDir(templatesFolder(lang)).filePath(rel);
    // The workstation's own file wins over the one built into the program, so an edited template
    // takes effect without touching the shipped one.
    if (QFileInfo(own).isFile()) return own;
    const QString shipped = ":/reports/" + lang + "/" + rel;
    if (QFileInfo(shipped).isFile()) return shipped;
    return {};
}

bool TFrmReports::maintenanceAllowed(int idCamarero) {
    QSqlDatabase shop = QSqlDatabase::database(TModHotel::connectionName, false);
    try {
        const staffrights::MenuDenials denied = staffrights::menuDenials(shop, idCamarero);
        return denied.known && !denied.tags.contains(60) && !denied.tags.contains(61);
    } catch (const DbError&) {
        return false;
    }
}

void TFrmReports::applyPrivileges() {
    const bool ok = maintenanceAllowed(idCamarero);
    // Printing and preview stay enabled for everyone; only the controls that change rows or
    // templates are switched off.
    for (QWidget* w : QList<QWidget*>{SpeedButton3, AsignarFichero, SalvarBtn, jvDBNavigator2})
        w->setEnabled(ok);
    DBEdit1->setReadOnly(!ok);
}

bool TFrmReports::allowed(const QString& /*action*/) {
    // Asked of the database again at each action, so a right withdrawn while the window is open
    // counts at once.
    if (maintenanceAllowed(idCamarero)) return true;
    dialogs::messageBox(tr2("No dispone de privilegios para modificar las plantillas de impresión.",
                            "You do not have privileges to change the print templates."),
                        windowTitle(), QMessageBox::Warning, QMessageBox::Ok, this);
    return false;
}

void TFrmReports::failed(const QString& text) {
    dialogs::messageBox(text, windowTitle(), QMessageBox::Warning, QMessageBox::Ok, this);
}

// Finds, reads and parses the current row's template and returns false after telling why it could
// not. It must succeed before buildDocument is called, which works on the members set here.
bool TFrmReports::CargaListado() {
    const QString lang = idioma();
    const QString mascara = TablaReports->isEmpty() ? QString() : TablaReports->text("mascara");
    const QString path = findTemplate(mascara, lang);
    const QString rel = templateRelative(mascara);
    // Set before the test below; when nothing was found it holds the place in the workstation's
    // folder where the file was expected.
    lastTemplate = path.isEmpty() ? QDir(templatesFolder(lang)).filePath(rel) : path;
    if (path.isEmpty()) {
        dialogs::messageBox("Error: file not found.", windowTitle(), QMessageBox::Warning, QMessageBox::Ok,
                            this);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed(QString("Error: %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    // The raw bytes are kept beside the parsed template because the editor opens on them.
    templateXml_ = file.readAll();
    try {
        template_ = report::parseTemplate(templateXml_);
    } catch (const report::TemplateError& e) {
        failed(tr2("La plantilla %1 no se puede leer:\n%2", "The template %1 cannot be read:\n%2")
                   .arg(QDir::toNativeSeparators(path), e.message()));
        return false;
    }
    templateDir_ = QFileInfo(path).absolutePath();
    return true;
}

report::Document TFrmReports::buildDocument() {
    report::Context ctx;
    ctx.sources = sources_;
    ctx.links = template_.links;
    ctx.money = money();
    return report::layout(template_, ctx, templateDir_);
}

// Lays out the XML given instead of the loaded template, for the editor's preview. template_ stays
// as it is, but templateDir_ still comes from the last CargaListado. A template that cannot be
// parsed throws TemplateError to the caller.
report::Document TFrmReports::buildDocument(const QByteArray& xml) {
    const report::Template t = report::parseTemplate(xml);
    report::Context ctx;
    ctx.sources = sources_;
    ctx.links = t.links;
    ctx.money = money();
    return report::layout(t, ctx, templateDir_);
}

// The document of the current row, or false after saying why the template cannot be used.
bool TFrmReports::buildOrSay(report::Document& doc) {
    try {
        doc = buildDocument();
        return true;
    } catch (const report::TemplateError& e) {
        failed(tr2("La plantilla %1 no se puede imprimir:\n%2", "The template %1 cannot be printed:\n%2")
                   .arg(QDir::toNativeSeparators(lastTemplate), e.message()));
        return false;
    }
}

// Prints with the printers and copies stored in the row, not with those picked in the combos, so a
// choice counts only once saved. The result is that of the first printer alone; a failed copy on
// the second is reported but does not change it.
bool TFrmReports::printPaper() {
    int copies = TablaReports->integer("copias");
    if (copies < 1) copies = 1;
    QString printer = TablaReports->text("impresora").trimmed();
    // An empty name is passed on as the default printer, and the error message below calls it
    // "Default".
    if (noPrinter(printer)) printer.clear();
    if (TablaReports->text("clave") == "TiquetCocina" && !TFrmFunciones::impresoracocina.isEmpty()) {
        printer = TFrmFunciones::impresoracocina;
        // The kitchen printer holds for one job: it is cleared as soon as it is taken, so the next
        // ticket uses the row's printer unless it is set again.
        TFrmFunciones::impresoracocina.clear();
    }
    report::Document doc;
    if (!buildOrSay(doc)) return false;
    const QString job = Label4->text();
    QString error;
    const bool ok = report::print(doc, printer, copies, job, &error);
    if (!ok)
        failed(tr2("No se pudo imprimir el documento en la impresora \"%1\": %2",
                   "The document could not be printed on the printer \"%1\": %2")
                   .arg(printer.isEmpty() ? QString("Default") : printer, error));
    // The second printer gets one copy whatever the row's count, and it is tried even if the first
    // one failed.
    const QString second = TablaReports->text("impresora2").trimmed();
    if (!second.isEmpty() && second != "None") {
        if (!report::print(doc, second, 1, job, &error))
            failed(tr2("No se pudo imprimir la copia en la impresora \"%1\": %2",
                       "The copy could not be printed on the printer \"%1\": %2")
                       .arg(second, error));
    }
    return ok;
}

bool TFrmReports::printPdf() {
    static const QRegularExpression badName("[/\\\\:*?\"<>|]");
    // The name may hold no separators or other characters that file systems refuse, and no leading
    // point, so the file lands directly in pdfFolder_. Without a call to setPdfTarget the name is
    // empty and the run ends here with the message.
    if (pdfFile_.isEmpty() || pdfFile_.contains(badName) || pdfFile_.startsWith('.') ||
        pdfFolder_.isEmpty()) {
        failed(tr2("El nombre del fichero PDF \"%1\" no es válido.", "The PDF file name \"%1\" is not valid.")
                   .arg(pdfFile_));
        return false;
    }
    report::Document doc;
    if (!buildOrSay(doc)) return false;
    QDir().mkpath(pdfFolder_);
    const QString path = QDir(pdfFolder_).filePath(pdfFile_ + ".pdf");
    QString error;
    if (!report::writePdf(doc, path, EditCopias->value(), &error)) {
        failed(tr2("No se pudo guardar el documento en %1: %2", "The document could not be saved as %1: %2")
                   .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}

bool TFrmReports::SpeedButton1Click() {
    bool ok = false;
    // The template is read from disk on each press, so a version saved a moment ago is the one
    // printed.
    if (CargaListado()) ok = RadioPdf->isChecked() ? printPdf() : printPaper();
    // Only ever set to true: one successful print is enough, even if a later one in the same
    // window fails. runReportImpl returns it after a shown window.
    if (ok) printed = true;
    if (RegConfig::current().ReadString("CONFIGURACION", "cerrartrasimprimir", "N") == "Y") close();
    return ok;
}

void TFrmReports::SpeedButton2Click() {
    if (!CargaListado()) return;
    try {
        TReportPreview preview(buildDocument(), this);
        dialogs::runModal(&preview);
    } catch (const report::TemplateError& e) {
        // Both building the document and showing it are inside the try, since the template may
        // parse and still fail in the layout.
        failed(e.message());
    }
}

void TFrmReports::SpeedButton3Click() {
    if (!allowed("Modificar") || !CargaListado()) return;
    // The workstation's own copy is what gets saved, never the shipped one.
    const QString savePath =
        QDir(templatesFolder(idioma())).filePath(templateRelative(TablaReports->text("mascara")));
    TReportEditor editor(
        templateXml_, savePath,
        [this](const QByteArray& xml, QString* error) {
            // The editor draws its preview through this function. A template error comes back as
            // text with a null image, so a half-edited template does not throw through the editor.
            try {
                return report::renderAll(buildDocument(xml), 110);
            } catch (const report::TemplateError& e) {
                if (error) *error = e.message();
                return QImage();
            }
        },
        this);
    dialogs::runModal(&editor);
    // Loads the saved file again, so the members match what is now on disk.
    if (editor.saved()) CargaListado();
}

void TFrmReports::AsignarFicheroClick() {
    if (!allowed("Abrir")) return;
    const QString folder = templatesFolder(idioma());
    // The workstation's folder may not exist until the first template is put there.
    QDir().mkpath(folder);
    QFileDialog dialog(this, AsignarFichero->text(), folder, "Plantillas (*.xml)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    // The closing slash matters: without it a file in "reports/es2" would pass as lying inside
    // "reports/es".
    const QString root = QDir(folder).absolutePath() + "/";
    // Only files inside the templates folder can be named by a row: anything else
    // would be looked up there and not found.
    if (!chosen.startsWith(root) || templateRelative(chosen.mid(root.size())).isEmpty()) {
        failed(tr2("La plantilla debe estar en la carpeta %1.", "The template must be in the folder %1.")
                   .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // A key without rows gets its first one here; otherwise the current row is changed. A row
    // already being inserted or edited is simply continued.
    if (TablaReports->state() == Dataset::State::Browse) {
        if (TablaReports->isEmpty())
            TablaReports->append();
        else
            TablaReports->edit();
    }
    TablaReports->setValue("mascara", chosen.mid(root.size()));
    // Ties the row to the open key; a new row without it would not be found by openKey.
    TablaReports->setValue("clave", Label4->text());
    TablaReports->setValue("impresora", ComboImpresoras->currentText());
    TablaReports->setValue("impresora2", ComboImpresoras2->currentText());
    postRow();
    // Shows what the row really holds, which after a refused save is its former content.
    showRowPrinters();
}

void TFrmReports::SalvarBtnClick() {
    if (!allowed("Guardar") || TablaReports->isEmpty()) return;
    if (TablaReports->state() == Dataset::State::Browse) TablaReports->edit();
    TablaReports->setValue("impresora", ComboImpresoras->currentText());
    TablaReports->setValue("impresora2", ComboImpresoras2->currentText());
    TablaReports->setValue("copias", EditCopias->value());
    postRow();
}

// A refused save leaves the row as it was, after saying why.
void TFrmReports::postRow() {
    try {
        TablaReports->post();
    } catch (const DbError& e) {
        TablaReports->cancel();
        failed(e.message());
    } catch (const Abort&) {
        // Abort is undone the same way but without a message here.
        TablaReports->cancel();
    }
}

void TFrmReports::AdvGlowButton2Click() {
    close();
}

void TFrmReports::CheckCerrarClick() {
    RegConfig::current().WriteString("CONFIGURACION", "cerrartrasimprimir",
                                     CheckCerrar->isChecked() ? "Y" : "N");
}

// ---------------------------------------------------------------- the four operations

namespace {

bool runReportImpl(const QString& key, bool direct, bool pdf, const QString& file, const QString& folder,
                   const QList<Dataset*>& sets) {
    // A file of the same name from an earlier run must not pass for this one's: it goes
    // first, and a PDF run succeeded only if its file is there after it.
    static const QRegularExpression badName("[/\\\\:*?\"<>|]");
    const bool plainName = !file.isEmpty() && !file.contains(badName) && !file.startsWith('.');
    const QString path = QDir(folder).filePath(file + ".pdf");
    if (pdf && plainName && !folder.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path)) {
        dialogs::ShowMessage(TFrmFunciones::knownTranslation("No se ha podido reemplazar el fichero %1.")
                                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    try {
        TFrmReports window;
        const QStringList& names = TFrmReports::dataSetNames();
        for (int i = 0; i < names.size() && i < sets.size(); ++i)
            window.bind(names[i], sets[i]);
        window.openKey(key);
        if (pdf) {
            window.setPdfTarget(folder, file);
            window.RadioPdf->setChecked(true);
            return window.SpeedButton1Click() && plainName && QFileInfo::exists(path);
        }
        if (direct) return window.SpeedButton1Click();
        window.FormShow();
        TFrmFunciones::MuestraModal(&window);
        return window.printed;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    } catch (const report::TemplateError& e) {
        dialogs::ShowMessage(e.message());
    } catch (const std::exception& e) {
        dialogs::ShowMessage(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace

bool TFrmReports::run(const TFrmFunciones::ReportRun& r) {
    return runReportImpl(r.key, r.direct, r.pdf, r.file, r.folder, r.sets);
}
