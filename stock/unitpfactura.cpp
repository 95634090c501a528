/*
 * Runs the supplier-invoice window: a filtered list with its totals, a page that edits the current
 * invoice, and the delivery notes linked to it. List and fields share the dataset
 * ModHotel->pfactura; its signals lead to showInvoice, which brings supplier box, document name
 * and links in line with the row. Buscar leaves the dataset alone while a row is being edited. The
 * document itself is not part of the list query: it is read by id when opened or exported, and a
 * newly chosen one waits in memory until the navigator posts the invoice.
 */
#include "stock/unitpfactura.h"

#include "core/desktop.h"
#include "core/dialogs.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "stock/stockrules.h"
#include "stock/unitentradaalbaranes.h"
#include "stock/unitproveedores.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"
#include "widgets/unitimagenes.h"

#include "ui_unitpfactura.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryDir>

// Set by the constructor and cleared by the destructor of the same window, so it names the one
// constructed last or nothing.
Tfrmpfactura* frmpfactura = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// The common test for unsaved changes: it holds back Buscar and the linking of notes, and hides
// the panel of links.
bool editing(const Dataset* d) {
    return d->state() == Dataset::State::Edit || d->state() == Dataset::State::Insert;
}

// Every column but the document itself, which is read only when it is shown.
const char* const invoiceColumns =
    "p.id_factura, p.id_proveedor, p.bi, p.ci, p.ret, p.re, p.tf, p.filename, p.fecha, p.fecha_pago, "
    "p.pagada, "
    "p.id_pfactura, (select razon_social from proveedor r where r.id_proveedor = p.id_proveedor limit 1) as "
    "proveedor";

} // namespace

Tfrmpfactura::Tfrmpfactura(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmpfactura>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    EditFactura = ui->EditFactura;
    EditProveedor = ui->EditProveedor;
    DateDesde = ui->DateDesde;
    DateHasta = ui->DateHasta;
    ComboMostrar = ui->ComboMostrar;
    ComboConAlbaran = ui->ComboConAlbaran;
    DBGrid1 = ui->DBGrid1;
    LblResultados = ui->LblResultados;
    LblBi = ui->LblBi;
    LblCi = ui->LblCi;
    LblRet = ui->LblRet;
    LblRe = ui->LblRe;
    LblTf = ui->LblTf;
    DBEditFactura = ui->DBEditFactura;
    DBEditBi = ui->DBEditBi;
    DBEditTf = ui->DBEditTf;
    ComboProveedor = ui->ComboProveedor;
    LblDocumento = ui->LblDocumento;
    PanelAlbaranes = ui->PanelAlbaranes;
    GridAlbaranes = ui->GridAlbaranes;
    DBNavigator1 = ui->DBNavigator1;
    albaran_factura = new Dataset("albaran_factura", TModHotel::connectionName, this);
    albaran_factura->setTable("albaran_factura");
    frmpfactura = this;
    FormCreate();
}

Tfrmpfactura::~Tfrmpfactura() {
    if (frmpfactura == this) frmpfactura = nullptr;
}

// The order matters: suppliers and dates are in place before the first search, and signals are
// connected after it, so that setting up does not start further searches.
void Tfrmpfactura::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, ui->BtnIdioma);
    TFrmFunciones::cargartextos(this);
    stockrules::attach();
    DateDesde->setDate(QDate::currentDate().addDays(-90));
    DateHasta->setDate(QDate::currentDate());

    Dataset* proveedores = ModHotel->Proveedores;
    if (!proveedores->isOpen()) proveedores->open();
    // Name as text, id as data. The box is filled once per window; for an id that is not in it
    // findData gives -1, and showInvoice leaves the box blank.
    for (int i = 0; i < proveedores->recordCount(); ++i)
        ComboProveedor->addItem(proveedores->valueAt(i, "razon_social").toString(),
                                proveedores->valueAt(i, "id_proveedor"));

    Dataset* pfactura = ModHotel->pfactura;
    pfactura->setTable("pfactura");
    // Only "N" gives the cross; any other content, an empty one included, shows the tick.
    pfactura->addCalculatedField("pagadagrid", [](const Dataset& d) {
        return d.text("pagada") == "N" ? QString::fromUtf8("✘") : QString::fromUtf8("✔");
    });
    albaran_factura->addCalculatedField("borrar", [](const Dataset&) { return QString::fromUtf8("✖"); });
    Buscar();
    setupGrid(DBGrid1, pfactura,
              {"id_factura", "fecha", "proveedor", "bi", "ci", "ret", "re", "tf", "fecha_pago", "pagadagrid",
               "filename"},
              {"Factura", "Fecha", "Proveedor", "SubTotal", "Impuestos", "Retenciones", "Recargo", "Total",
               "Fecha Pago", "Pagada", "Fichero"});
    TFrmFunciones::sortOnTitleClick(DBGrid1);
    setupGrid(GridAlbaranes, albaran_factura,
              {"id_albaran", "fecha", "subtotal", "impuestos", "total", "borrar"},
              {"Id", "Fecha", "SubTotal", "Impuestos", "Total", ""});

    new FieldLink(pfactura, "id_factura", DBEditFactura);
    new FieldLink(pfactura, "fecha", ui->DBEditFecha);
    new FieldLink(pfactura, "bi", DBEditBi);
    new FieldLink(pfactura, "ci", ui->DBEditCi);
    new FieldLink(pfactura, "ret", ui->DBEditRet);
    new FieldLink(pfactura, "re", ui->DBEditRe);
    new FieldLink(pfactura, "tf", DBEditTf);
    new FieldLink(pfactura, "fecha_pago", ui->DBEditFechaPago);
    new FieldLink(pfactura, "pagada", ui->DBCheckPagada, "S", "N");
    // These five amounts pass through eventFilter, which turns a typed comma into a point. A new
    // amount field has to be added here to behave the same.
    for (QLineEdit* e : {DBEditBi, ui->DBEditCi, ui->DBEditRet, ui->DBEditRe, DBEditTf})
        e->installEventFilter(this);

    DBNavigator1->setDataset(pfactura);
    DBNavigator1->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                     DbNavigator::Last, DbNavigator::Insert, DbNavigator::Delete,
                                     DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel,
                                     DbNavigator::Refresh});
    // Deletions are asked by the table's own rules.
    DBNavigator1->setConfirmDelete(false);
    TFrmImagenes::PonNavigator2(DBNavigator1);

    // Both signals are needed: one reports a move to another row, the other that the rows were
    // loaded anew.
    connect(pfactura, &Dataset::currentChanged, this, &Tfrmpfactura::showInvoice);
    connect(pfactura, &Dataset::rowsReset, this, &Tfrmpfactura::showInvoice);
    connect(DBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { DBNavigator1Click(b); });
    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrmpfactura::updatePanel);
    connect(DBGrid1, &QTableView::doubleClicked, this, &Tfrmpfactura::DBGrid1DblClick);
    // The file name is the last column, and clicking it opens the document. A column added after
    // it would take over the click.
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == DBGrid1->model()->columnCount() - 1) BtnMostrarDocumentoClick();
    });
    // The last column removes the link and the first opens the note. The row number is used
    // directly on the dataset, hence the check against its record count; BorrarVinculo makes the
    // same check itself.
    connect(GridAlbaranes, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == GridAlbaranes->model()->columnCount() - 1) {
            BorrarVinculo(i.row());
        } else if (i.column() == 0 && i.row() < albaran_factura->recordCount()) {
            auto* w = new TFrmEntradaAlbaranes(this);
            w->show();
            // The date goes along because showNote sets the start date of its list from it; a note
            // older than that start would not be found.
            w->showNote(albaran_factura->valueAt(i.row(), "id_albaran").toString(),
                        albaran_factura->valueAt(i.row(), "fecha").toDate());
        }
    });
    for (QLineEdit* e : {EditFactura, EditProveedor})
        connect(e, &QLineEdit::textChanged, this, &Tfrmpfactura::Buscar);
    for (QDateEdit* e : {DateDesde, DateHasta})
        connect(e, &QDateEdit::dateChanged, this, &Tfrmpfactura::Buscar);
    for (QComboBox* c : {ComboMostrar, ComboConAlbaran})
        connect(c, &QComboBox::currentIndexChanged, this, &Tfrmpfactura::Buscar);
    // The signal activated comes only from a choice of the user, not from showInvoice setting the
    // box, so moving through the list never starts an edit. A choice made while browsing puts the
    // row into edit first, and the new supplier is stored with the next post.
    connect(ComboProveedor, &QComboBox::activated, this, [this] {
        Dataset* d = ModHotel->pfactura;
        if (!d->isOpen()) return;
        if (d->state() == Dataset::State::Browse) {
            if (d->isEmpty()) return;
            d->edit();
        }
        d->setValue("id_proveedor", ComboProveedor->currentData());
    });
    connect(ui->BtnSeleccionar, &QPushButton::clicked, this, &Tfrmpfactura::BtnSeleccionarClick);
    connect(ui->BtnMostrarDocumento, &QPushButton::clicked, this, &Tfrmpfactura::BtnMostrarDocumentoClick);
    connect(ui->BtnExportarFicheros, &QPushButton::clicked, this, &Tfrmpfactura::BtnExportarFicherosClick);
    connect(ui->BtnAnadirAlbaran, &QPushButton::clicked, this, &Tfrmpfactura::BtnAnadirAlbaranClick);
    connect(ui->BtnMostrarProveedor, &QPushButton::clicked, this, &Tfrmpfactura::BtnMostrarProveedorClick);
    connect(ui->BtnIrProveedores, &QPushButton::clicked, this, &Tfrmpfactura::BtnIrProveedoresClick);
    connect(ui->BtnCsv, &QPushButton::clicked, this, [this] { TFrmFunciones::exportagrid(DBGrid1, "csv"); });
    connect(ui->BtnExcel, &QPushButton::clicked, this,
            [this] { TFrmFunciones::exportagrid(DBGrid1, "xls"); });
    PageControl1->setCurrentIndex(0);
    // The first search ran before its signals were connected, so the fields are brought up to date
    // by hand.
    showInvoice();
}

// Makes the condition and its values for both the list and the totals, so the two cannot disagree.
// Each query using it must call the table p and bind params in the order filled here.
QString Tfrmpfactura::whereOfFilters(QVariantList& params) const {
    QString where = " where p.id_factura is not null";
    // The invoice number must match exactly, while the supplier is found by any part of its name.
    if (!EditFactura->text().isEmpty()) {
        where += " and p.id_factura = ?";
        params << EditFactura->text();
    }
    if (!EditProveedor->text().isEmpty()) {
        where += " and p.id_proveedor in (select id_proveedor from proveedor where razon_social like ?)";
        params << TFrmFunciones::likeContaining(EditProveedor->text());
    }
    where += " and p.fecha >= ? and p.fecha <= ?";
    // Both days are included.
    params << DateDesde->date().toString("yyyy-MM-dd") << DateHasta->date().toString("yyyy-MM-dd");
    if (ComboMostrar->currentIndex() == 1) where += " and p.pagada = 'S'";
    if (ComboMostrar->currentIndex() == 2) where += " and p.pagada = 'N'";
    // Number and supplier are compared as a pair, since two suppliers can use the same invoice
    // number.
    if (ComboConAlbaran->currentIndex() == 1)
        where +=
            " and (p.id_factura, p.id_proveedor) in (select id_factura, id_proveedor from albaran_factura)";
    // The null test is needed by "not in": a null in the list can make the comparison unknown
    // instead of true, and invoices without a note would then drop out of the result. "in" above
    // has no such trouble, as a real match is true whatever else the list holds.
    if (ComboConAlbaran->currentIndex() == 2)
        where += " and (p.id_factura, p.id_proveedor) not in (select id_factura, id_proveedor from "
                 "albaran_factura "
                 "where id_factura is not null and id_proveedor is not null)";
    return where;
}

void Tfrmpfactura::Buscar() {
    Dataset* pfactura = ModHotel->pfactura;
    // Closing the dataset now would lose the unsaved row. A filter changed during an edit
    // therefore has no effect at once; the post calls Buscar again.
    if (editing(pfactura)) return;
    QVariantList params;
    const QString where = whereOfFilters(params);
    pfactura->close();
    pfactura->setSql(QString("select ") + invoiceColumns + " from pfactura p" + where +
                     " order by p.fecha asc");
    pfactura->setParams(params);
    pfactura->open();
    LblResultados->setText(QString("Resultados: %1").arg(pfactura->recordCount()));
    // The database adds up the whole filtered set. A sum without grouping returns one row even
    // when nothing matches; its nulls become 0 and show as 0.00. The labels below stand in the
    // order of the selected columns.
    QSqlQuery totals = db::run(
        shop(), "select sum(bi), sum(ci), sum(ret), sum(re), sum(tf) from pfactura p" + where, params);
    totals.next();
    QLabel* labels[] = {LblBi, LblCi, LblRet, LblRe, LblTf};
    for (int i = 0; i < 5; ++i)
        labels[i]->setText(QString::number(totals.value(i).toDouble(), 'f', 2));
}

void Tfrmpfactura::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

// Follows the current row, and also copes with none: the supplier box goes blank and the links are
// loaded without an invoice.
void Tfrmpfactura::showInvoice() {
    Dataset* pfactura = ModHotel->pfactura;
    const bool any = pfactura->isOpen() && pfactura->recNo() >= 0 && !pfactura->isEmpty();
    const QSignalBlocker quiet(ComboProveedor);
    ComboProveedor->setCurrentIndex(any ? ComboProveedor->findData(pfactura->value("id_proveedor")) : -1);
    // A file chosen but not yet saved goes before the stored name. With "a.pdf" stored and "b.pdf"
    // chosen, "b.pdf" shows until the invoice is posted or cancelled.
    LblDocumento->setText(pending_ ? pendingName_ : any ? pfactura->text("filename") : QString());
    reloadLinks();
    updatePanel();
}

// Links are stored by invoice number and supplier, and both can change during an edit, so the
// panel is shown only while there is none.
void Tfrmpfactura::updatePanel() {
    PanelAlbaranes->setVisible(!editing(ModHotel->pfactura));
}

// The left join keeps a link whose note no longer exists, with blank date and amounts, so that it
// can still be removed. The query runs even without an invoice, which leaves the dataset open for
// the grid.
void Tfrmpfactura::reloadLinks() {
    Dataset* pfactura = ModHotel->pfactura;
    const bool any =
        pfactura->isOpen() && !pfactura->isEmpty() && pfactura->state() == Dataset::State::Browse;
    albaran_factura->close();
    albaran_factura->setSql(
        "select l.*, a.fecha_albaran as fecha, a.base_imponible as subtotal, a.iva as impuestos, a.total as "
        "total "
        "from albaran_factura l left join albaran a on a.id_albaran = l.id_albaran and a.id_proveedor = "
        "l.id_proveedor where l.id_factura = ? and l.id_proveedor = ?");
    albaran_factura->setParams({any ? pfactura->value("id_factura") : QVariant(QString()),
                                any ? pfactura->value("id_proveedor") : QVariant(QString())});
    albaran_factura->open();
}

// Runs for every navigator button and has to come after the navigator's own action: the post case
// needs the id of the stored row. Whatever the button, the display is refreshed at the end.
void Tfrmpfactura::DBNavigator1Click(int button) {
    Dataset* pfactura = ModHotel->pfactura;
    switch (button) {
    // Both start an edit, so the page with the fields is brought to the front.
    case DbNavigator::Insert:
    case DbNavigator::Edit:
        PageControl1->setCurrentIndex(1);
        break;
    case DbNavigator::Post:
        // The dataset does not hold the document column, so its post cannot store the file. This
        // separate update does it, by the row's id, and the bytes are then released from memory.
        if (pending_) {
            db::run(shop(), "update pfactura set file = ?, filename = ? where id_pfactura = ?",
                    {pendingFile_, pendingName_, pfactura->value("id_pfactura")});
            pending_ = false;
            pendingFile_.clear();
        }
        Buscar();
        break;
    // The chosen file goes with the cancelled edit; kept, it would be written to the next invoice
    // posted.
    case DbNavigator::Cancel:
        pending_ = false;
        pendingFile_.clear();
        break;
    default:
        break;
    }
    showInvoice();
}

// Accepts a file only while an invoice is being inserted or edited, because it is the post that
// stores it. When browsing, the user is told to edit first.
void Tfrmpfactura::BtnSeleccionarClick() {
    Dataset* pfactura = ModHotel->pfactura;
    // Tested before the check for an empty dataset, so that the first invoice of an empty list can
    // take a document too.
    if (pfactura->state() == Dataset::State::Insert) {
        // a new invoice takes its document with its first save
    } else if (!pfactura->isOpen() || pfactura->isEmpty()) {
        return;
    } else if (pfactura->state() == Dataset::State::Browse) {
        dialogs::alert(
            "Debe editar el registro para cargar documentos / You must edit the record to load documents");
        return;
    }
    QFileDialog dialog(this, "Seleccionar");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QFile file(dialog.selectedFiles().first());
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs::alert("Error cargando el fichero / Error loading file");
        return;
    }
    // The whole file is held in memory and nothing is written to the database yet. The name goes
    // into the row and travels with the post; the bytes follow in DBNavigator1Click.
    pendingFile_ = file.readAll();
    pendingName_ = QFileInfo(file.fileName()).fileName();
    pending_ = true;
    pfactura->setValue("filename", pendingName_);
    LblDocumento->setText(pendingName_);
}

// Reduces a stored name to one plain file name. "C:\docs\fra:12.pdf" becomes "C:/docs/fra:12.pdf",
// its last part is "fra:12.pdf", and without the colon "fra12.pdf" is left. Control characters go
// as well. The result has no separator and is never empty, "." or "..", so joined to a folder it
// names an entry directly inside it.
QString Tfrmpfactura::safeFileName(const QString& stored) {
    QString name = stored;
    name.replace('\\', '/');
    name = name.section('/', -1);
    QString clean;
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c != QChar(0x7f) && c != ':') clean += c;
    clean = clean.trimmed();
    // Reached for instance by a name ending in a slash, whose last part is empty.
    if (clean.isEmpty() || clean == "." || clean == "..") return "documento";
    return clean;
}

// Judges by the last suffix, in any case: "fra.pdf.EXE" gives "exe" and counts as a program. A
// name ending in a point has an empty suffix and counts too, as Windows drops the final point and
// "x.exe." would become "x.exe". A name without any point does not count. Callers pass the result
// of safeFileName, which has already trimmed blanks at the end.
bool Tfrmpfactura::isExecutable(const QString& fileName) {
    static const QStringList types = {"exe",     "com",      "bat", "cmd",  "msi", "scr",    "pif", "cpl",
                                      "ps1",     "vbs",      "vbe", "js",   "jse", "wsf",    "wsh", "hta",
                                      "lnk",     "jar",      "sh",  "bash", "csh", "zsh",    "run", "bin",
                                      "desktop", "appimage", "py",  "pl",   "rb",  "command"};
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return types.contains(suffix) || (suffix.isEmpty() && fileName.endsWith('.'));
}

// Writes the stored document to a temporary folder and opens it with the desktop. Returns the
// path, or an empty text when nothing was opened.
QString Tfrmpfactura::BtnMostrarDocumentoClick() {
    Dataset* pfactura = ModHotel->pfactura;
    // A new invoice has no id before its first save, so there is no stored document to read. A
    // file still waiting for the post is not shown either, as the bytes come from the database.
    if (!pfactura->isOpen() || pfactura->isEmpty() || pfactura->value("id_pfactura").isNull()) return {};
    QSqlQuery q = db::run(shop(), "select file, filename from pfactura where id_pfactura = ?",
                          {pfactura->value("id_pfactura")});
    if (!q.next() || q.value(0).toByteArray().isEmpty()) return {};
    const QString name = safeFileName(q.value(1).toString());
    if (isExecutable(name)) {
        dialogs::ShowMessage(QString("El documento %1 es un programa y no se abre.\n"
                                     "The document %1 is a program and is not opened.")
                                 .arg(name));
        return {};
    }
    // One folder serves all documents opened from this window. It is made at first use, and again
    // if it has been deleted since.
    if (documentsFolder_.isEmpty() || !QDir(documentsFolder_).exists()) {
        // Left in place after the window closes: the viewer may still be reading it.
        QTemporaryDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                 .filePath("vek-documentos-XXXXXX"));
        folder.setAutoRemove(false);
        if (!folder.isValid()) {
            dialogs::ShowMessage(
                "No se ha podido crear la carpeta temporal.\nThe temporary folder could not be created.");
            return {};
        }
        documentsFolder_ = folder.path();
    }
    const QString path = QDir(documentsFolder_).filePath(name);
    QFile out(path);
    // A document of the same name opened earlier is overwritten in this folder.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(q.value(0).toByteArray()) < 0) {
        dialogs::ShowMessage(TFrmFunciones::knownTranslation("No se ha podido escribir %1.").arg(path));
        return {};
    }
    // Closed before it is opened elsewhere, so that the viewer finds all the bytes on disk.
    out.close();
    // Read and write for the owner alone, with no right to execute.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    desktop::openFile(path);
    return path;
}

// Exports the documents of all invoices in the filtered list, not just the current one. Invoices
// without a document are skipped, and the paths actually written are returned.
QStringList Tfrmpfactura::BtnExportarFicherosClick() {
    Dataset* pfactura = ModHotel->pfactura;
    if (!pfactura->isOpen() || pfactura->isEmpty()) return {};
    QFileDialog dialog(this, "Exportar Ficheros Originales");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QDir folder(dialog.selectedFiles().first());
    QStringList written;
    for (int i = 0; i < pfactura->recordCount(); ++i) {
        QSqlQuery q = db::run(shop(), "select file, filename from pfactura where id_pfactura = ?",
                              {pfactura->valueAt(i, "id_pfactura")});
        if (!q.next() || q.value(0).toByteArray().isEmpty()) continue;
        const QFileInfo name(safeFileName(q.value(1).toString()));
        QString path = folder.filePath(name.fileName());
        // Counts up until the name is free: "scan.pdf", then "scan (2).pdf", then "scan (3).pdf".
        // Only the last suffix is split off, so "a.b.pdf" becomes "a.b (2).pdf". Two invoices with
        // the same file name thus both get their file.
        for (int n = 2; QFileInfo::exists(path); ++n) {
            const QString base = name.completeBaseName(), suffix = name.suffix();
            path = folder.filePath(
                QString("%1 (%2)%3").arg(base).arg(n).arg(suffix.isEmpty() ? "" : "." + suffix));
        }
        QFile out(path);
        // NewOnly: a file that appeared meanwhile is not overwritten either.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(q.value(0).toByteArray()) < 0) {
            // The first failure ends the export, as a full or protected folder would fail for the
            // rest too. Files written before it stay and are in the result.
            dialogs::ShowMessage(TFrmFunciones::knownTranslation("No se ha podido escribir %1.").arg(path));
            break;
        }
        written << path;
    }
    return written;
}

// The invoice must be stored and not under edit, because the link is made with its number and
// supplier as they are now.
void Tfrmpfactura::BtnAnadirAlbaranClick() {
    Dataset* pfactura = ModHotel->pfactura;
    if (!pfactura->isOpen() || pfactura->isEmpty() || editing(pfactura)) return;
    auto* w = new TFrmEntradaAlbaranes(this);
    // The note window calls back later, when a link has been made. The guarded pointer turns null
    // if this window is destroyed first, and the callback then does nothing.
    QPointer<Tfrmpfactura> self(this);
    w->setLinkMode(pfactura->text("id_factura"), pfactura->text("id_proveedor"), [self] {
        if (self) self->reloadLinks();
    });
    w->show();
}

// Removes only the link; invoice and note both stay. With the limit, a link stored twice loses one
// row per click.
void Tfrmpfactura::BorrarVinculo(int row) {
    if (row < 0 || row >= albaran_factura->recordCount()) return;
    db::run(
        shop(),
        "delete from albaran_factura where id_albaran = ? and id_factura = ? and id_proveedor = ? limit 1",
        {albaran_factura->valueAt(row, "id_albaran"), albaran_factura->valueAt(row, "id_factura"),
         albaran_factura->valueAt(row, "id_proveedor")});
    reloadLinks();
}

void Tfrmpfactura::BtnMostrarProveedorClick() {
    Dataset* pfactura = ModHotel->pfactura;
    if (!pfactura->isOpen() || pfactura->isEmpty() || pfactura->text("id_proveedor").isEmpty()) return;
    auto* w = new TFrmProveedores(this);
    // The position in the shared supplier dataset is set after the new window is built, so it is
    // this line that has the last word on the row shown. A supplier that is not found leaves the
    // window on its starting page.
    if (ModHotel->Proveedores->locate("id_proveedor", pfactura->value("id_proveedor")))
        w->AdvOfficePager1->setCurrentIndex(1);
    w->show();
}

void Tfrmpfactura::BtnIrProveedoresClick() {
    (new TFrmProveedores(this))->show();
}

// Replaces a typed comma in the amount fields, so "12,5" arrives as "12.5". Other events, pasted
// text among them, pass through unchanged.
bool Tfrmpfactura::eventFilter(QObject* watched, QEvent* event) {
    // Amounts are stored with a point, whichever of the two the user types.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == ",") {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // Sent as a key press, the point goes through the field's normal input, with its
            // cursor, selection and any validator. It passes this filter again, but its text is no
            // longer a comma, so it does not loop. Returning true discards the original key.
            QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, ".");
            QCoreApplication::sendEvent(edit, &point);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
