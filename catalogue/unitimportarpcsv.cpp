/*
 * Takes a CSV import through three panels: choosing the file, linking its columns to article
 * fields, and following the progress. Opening a file fills fileLines and builds one table row per
 * column with a combo for the link. The import gathers links and check boxes into an options
 * record, refuses it before the first line if something is missing, and otherwise hands the lines
 * to articlecsv::import. A callback keeps the counters live and carries the cancel request back to
 * the import.
 */
#include "catalogue/unitimportarpcsv.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/staffrights.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "widgets/touchbutton.h"

#include "ui_unitimportarpcsv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSqlQuery>
#include <QTableWidget>

Tfrmimportarpcsv* frmimportarpcsv = nullptr;

Tfrmimportarpcsv::Tfrmimportarpcsv(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrmimportarpcsv>()) {
    ui->setupUi(this);
    // Closing deletes the dialog, so it has to be created with new and not used after it is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    panelfichero = ui->panelfichero;
    panelprincipal = ui->panelprincipal;
    panelprogreso = ui->panelprogreso;
    EditFichero = ui->EditFichero;
    comboseparador = ui->comboseparador;
    Comboprimary = ui->Comboprimary;
    comboalmacen = ui->comboalmacen;
    checkprimera = ui->checkprimera;
    checkcomillas = ui->checkcomillas;
    checkadd = ui->checkadd;
    checkstock = ui->checkstock;
    campos = ui->campos;
    progreso = ui->progreso;
    LabelActualizados = ui->LabelActualizados;
    LabelErrores = ui->LabelErrores;
    LabelResumen = ui->LabelResumen;
    memolog = ui->memolog;
    BtnBuscarFichero = ui->BtnBuscarFichero;
    BtnAbrir = ui->BtnAbrir;
    BtnOtroFichero = ui->BtnOtroFichero;
    BtnImportar = ui->BtnImportar;
    BtnCancelarImport = ui->BtnCancelarImport;
    BtnOk = ui->BtnOk;
    BtnIdioma = ui->BtnIdioma;
    frmimportarpcsv = this;
    // Runs last, because it works through the widget pointers set above.
    FormCreate();
}

Tfrmimportarpcsv::~Tfrmimportarpcsv() {
    if (frmimportarpcsv == this) frmimportarpcsv = nullptr;
}

void Tfrmimportarpcsv::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    comboseparador->addItems({";", ","});
    // The field names are shown in the workstation's language; the import goes by the Spanish ones.
    for (const QString& title :
         {QStringLiteral("Id"), QStringLiteral("Id Adicional"), QStringLiteral("Cod.Barras")})
        Comboprimary->addItem(TFrmFunciones::textInLanguage(title), title);
    Comboprimary->setCurrentIndex(0);
    // The blank first entry gets a blank id at the same position, so a combo index is also an
    // index into warehouseIds_. With two warehouses there are three entries, and index 2 is the
    // second warehouse. Both lists have to grow together.
    comboalmacen->addItem(QString());
    warehouseIds_ << QString();
    Dataset* warehouses = ModHotel->Almacen;
    if (!warehouses->isOpen()) warehouses->open();
    for (int r = 0; r < warehouses->recordCount(); ++r) {
        comboalmacen->addItem(warehouses->valueAt(r, "nom_almacen").toString());
        warehouseIds_ << warehouses->valueAt(r, "id_almacen").toString();
    }
    campos->setColumnCount(2);
    campos->setHorizontalHeaderLabels(
        {spanishOrEnglish("Campo del fichero", "File field"), spanishOrEnglish("Campo", "Field")});
    campos->horizontalHeader()->setStretchLastSection(true);
    campos->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Only the file panel is left for the start; the others appear as the steps are reached.
    panelprincipal->hide();
    panelprogreso->hide();

    connect(BtnBuscarFichero, &QPushButton::clicked, this, &Tfrmimportarpcsv::BtnBuscarFicheroClick);
    connect(BtnAbrir, &QPushButton::clicked, this, &Tfrmimportarpcsv::BtnAbrirClick);
    connect(BtnOtroFichero, &QPushButton::clicked, this, &Tfrmimportarpcsv::BtnOtroFicheroClick);
    connect(BtnImportar, &QPushButton::clicked, this, &Tfrmimportarpcsv::BtnImportarClick);
    // This only raises a flag. The click arrives while the import's callback processes events, and
    // the callback then returns false.
    connect(BtnCancelarImport, &QPushButton::clicked, this, [this] { cancelRequested = true; });
    connect(BtnOk, &QPushButton::clicked, this, &Tfrmimportarpcsv::BtnOkClick);
}

void Tfrmimportarpcsv::BtnBuscarFicheroClick() {
    QFileDialog dialog(this, "CSV");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"CSV (*.csv *.txt)", "* (*)"});
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    EditFichero->setText(dialog.selectedFiles().first());
}

bool Tfrmimportarpcsv::BtnAbrirClick() {
    QFile file(EditFichero->text());
    // An empty name is refused before any attempt to open it.
    if (EditFichero->text().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        dialogs::alert(spanishOrEnglish("No se puede abrir el fichero: ", "The file can not be opened: ") +
                       EditFichero->text() +
                       (file.errorString().isEmpty() ? QString() : " (" + file.errorString() + ")"));
        return false;
    }
    // The first character of the choice counts, and a blank choice means a semicolon.
    // BtnImportarClick works the separator out in the same way; the two have to agree, because
    // fileLines is cut with this one.
    const QChar separator =
        comboseparador->currentText().isEmpty() ? QChar(';') : comboseparador->currentText()[0];
    fileLines = articlecsv::lines(articlecsv::decode(file.readAll()), separator);
    // The first line is used here for the number and names of the columns. It also stays in
    // fileLines, and checkprimera decides at import whether it counts as data.
    QStringList first = fileLines.isEmpty() ? QStringList() : articlecsv::split(fileLines.first(), separator);
    if (checkcomillas->isChecked())
        for (QString& f : first)
            f = articlecsv::unquote(f);
    // Going through zero rows removes the combos of a file opened earlier, so none of its links
    // carry over.
    campos->setRowCount(0);
    campos->setRowCount(int(first.size()));
    for (int r = 0; r < first.size(); ++r) {
        auto* name = new QTableWidgetItem(first[r]);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        campos->setItem(r, 0, name);
        auto* choice = new QComboBox(campos);
        // The blank entry at index 0 means the column is not linked. The other entries show a
        // translated title and keep the Spanish one as data, which is what link returns.
        choice->addItem(QString(), QString());
        for (const QString& title : articlecsv::titles())
            choice->addItem(TFrmFunciones::textInLanguage(title), title);
        // The table takes ownership of the combo and deletes it with its row.
        campos->setCellWidget(r, 1, choice);
    }
    panelfichero->hide();
    panelprincipal->show();
    return true;
}

void Tfrmimportarpcsv::BtnOtroFicheroClick() {
    // fileLines and the links stay as they are until another file is opened.
    panelprincipal->hide();
    panelfichero->show();
}

// An unknown title unlinks the column: findData gives -1, which max turns into 0, the blank entry.
// A column outside the table has no combo and is ignored.
void Tfrmimportarpcsv::setLink(int column, const QString& title) {
    if (auto* choice = qobject_cast<QComboBox*>(campos->cellWidget(column, 1)))
        choice->setCurrentIndex(std::max(0, choice->findData(title)));
}

QString Tfrmimportarpcsv::link(int column) const {
    auto* choice = qobject_cast<QComboBox*>(campos->cellWidget(column, 1));
    return choice ? choice->currentData().toString() : QString();
}

// The checks run in order and the first refusal found is the one shown. Nothing on the progress
// panel changes until all of them have passed.
bool Tfrmimportarpcsv::BtnImportarClick() {
    articlecsv::Options o;
    o.keyTitle = Comboprimary->currentData().toString();
    // Blank links are added too, so that position c in the list stands for column c of the file.
    for (int c = 0; c < campos->rowCount(); ++c)
        o.links << link(c);
    o.addMissing = checkadd->isChecked();
    o.firstLineNames = checkprimera->isChecked();
    o.separator = comboseparador->currentText().isEmpty() ? QChar(';') : comboseparador->currentText()[0];
    o.quoted = checkcomillas->isChecked();

    // An empty file has nothing to link: that, not the key field, is what is wrong.
    QString refused = fileLines.isEmpty() ? spanishOrEnglish("El fichero está vacío: no se ha importado nada",
                                                             "The file is empty: nothing was imported")
                                          : articlecsv::refusal(o, windowLanguage());
    if (refused.isEmpty() && checkstock->isChecked()) {
        // Index 0 is the blank entry and -1 means no selection; both leave the warehouse empty and
        // lead to the refusal below.
        const int w = comboalmacen->currentIndex();
        o.warehouse = w > 0 && w < warehouseIds_.size() ? warehouseIds_[w] : QString();
        if (o.warehouse.isEmpty())
            refused = spanishOrEnglish("Elija el almacén cuyo stock se importa: no se ha importado nada",
                                       "Choose the warehouse whose stock is imported: nothing was imported");
        // Setting stock is the right of employees who may change it in the article window.
        const bool allowed =
            staffrights::has(ModHotel->zeltahotel(), FrmPadre ? FrmPadre->idcamarero : 0, "cambiastock");
        // A missing warehouse is told first and is not overwritten here. Without a main window the
        // right is looked up for employee 0.
        if (refused.isEmpty() && !allowed)
            refused = spanishOrEnglish("No tiene permiso para modificar el stock: no se ha importado nada",
                                       "You are not allowed to change stock: nothing was imported");
    }
    // When the first line holds names, a file of one line has nothing to import (1 <= 1); without
    // names the same file passes (1 <= 0 is false).
    if (refused.isEmpty() && fileLines.size() <= (o.firstLineNames ? 1 : 0))
        refused =
            spanishOrEnglish("El fichero no tiene líneas que importar", "The file has no lines to import");
    if (!refused.isEmpty()) {
        dialogs::ShowMessage(refused);
        return false;
    }

    const int first = o.firstLineNames ? 1 : 0;
    // The callback reports lines counted from zero: 11 lines with a line of names give a range of
    // 1 to 10.
    progreso->setRange(first, int(fileLines.size()) - 1);
    progreso->setValue(first);
    memolog->clear();
    LabelResumen->clear();
    LabelActualizados->setText("0");
    LabelErrores->setText("0");
    // A cancel left over from an earlier run would otherwise stop this one at its first callback.
    cancelRequested = false;
    // Clicks are delivered while the import is running, so BtnOk stays hidden until the result is
    // complete.
    BtnOk->hide();
    BtnCancelarImport->show();
    panelprincipal->hide();
    panelprogreso->show();

    int done = 0;
    result =
        articlecsv::import(fileLines, o, windowLanguage(), [&](int line, const articlecsv::Result& sofar) {
            ++done;
            progreso->setValue(line);
            // The counters and the bar stay live without slowing a large file down.
            if (done % 50 == 0 || line + 1 == fileLines.size()) {
                LabelActualizados->setText(QString::number(sofar.updated + sofar.created));
                LabelErrores->setText(QString::number(sofar.failed));
                QCoreApplication::processEvents();
            }
            return !cancelRequested;
        });
    // The callback writes the counters only on some lines, so the final totals are taken from the
    // result itself.
    LabelActualizados->setText(QString::number(result.updated + result.created));
    LabelErrores->setText(QString::number(result.failed));
    for (const QString& l : result.log)
        memolog->appendPlainText(l);
    QString summary = result.summary(windowLanguage());
    // The line number is filled in before the summary is appended, so a percent sign in the
    // summary can not be taken for a placeholder.
    if (result.cancelled)
        summary =
            spanishOrEnglish("Importación cancelada tras la línea %1. ", "Import cancelled after line %1. ")
                .arg(result.lastLine) +
            summary;
    LabelResumen->setText(summary);
    BtnCancelarImport->hide();
    BtnOk->show();
    return true;
}

// Goes back to the links, not to the file choice, so the same lines can be imported again with
// other settings.
void Tfrmimportarpcsv::BtnOkClick() {
    panelprogreso->hide();
    panelprincipal->show();
}
