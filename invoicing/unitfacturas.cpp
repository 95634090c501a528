/*
 * Runs the invoice browser, with one search behind everything it shows. busqueda() turns the
 * filter fields into a where clause with its values, opens the list in facturas, adds up the
 * totals and ends in mostrarFactura(), which loads the lines and payments of the current invoice
 * through pages_. The same clause is kept in encontradas and encontradasParams, from which the tax
 * summary and the printed list are built. Actions that write copy the current series and number,
 * call invoicedocs, then search again, since the list shows stored data and not local edits.
 */
#include "invoicing/unitfacturas.h"

#include "core/dialogs.h"
#include "core/mailservice.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffrights.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/columnwidth.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "invoicing/documentpages.h"
#include "invoicing/documentparts.h"
#include "invoicing/invoicedocs.h"
#include "invoicing/invoicingwindows.h"
#include "invoicing/unitselserie.h"
#include "printing/unitfunciones_print.h"
#include "widgets/columnwidth.h"
#include "widgets/unitfunciones_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

#include "ui_unitfacturas.h"

// Null until a constructor has all but finished and again once the window is destroyed, so test it
// before use.
TFrmFacturas* FrmFacturas = nullptr;

namespace {
// ModHotel is followed without a test, so it must exist before this window is built.
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}
// Two decimals with a point whatever the system's language: 1234.5 gives "1234.50".
QString money(double v) {
    return QString::number(v, 'f', 2);
}
} // namespace

// Sets the window up in an order that matters: widgets and default filters first, then the
// datasets and models, then the signals, and the first search last. loading_ is true throughout,
// so a signal that fires half way runs no search.
TFrmFacturas::TFrmFacturas(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmFacturas>()) {
    ui->setupUi(this);
    // Closing destroys the window, so it must be created with new, and a pointer to it must not be
    // used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    Edit1 = ui->Edit1;
    desde = ui->desde;
    hasta = ui->hasta;
    editcliente = ui->editcliente;
    editserie = ui->editserie;
    editobs = ui->editobs;
    comboforma = ui->comboforma;
    combomostrar = ui->combomostrar;
    labelcount = ui->labelcount;
    labelbi = ui->labelbi;
    labelci = ui->labelci;
    labeltf = ui->labeltf;
    grid = ui->grid;
    gridlineas = ui->gridlineas;
    gridpagos = ui->gridpagos;
    checkpagada = ui->checkpagada;
    memonotas = ui->memonotas;
    btnanular = ui->btnanular;
    labelfactura = ui->labelfactura;
    // Only digits, or nothing, can be typed. An empty box means any number, so busqueda() can
    // convert the text without looking for signs or letters.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit1));
    desde->setDate(QDate::currentDate().addDays(-30));
    hasta->setDate(QDate::currentDate());
    // busqueda() tests these by position (1 paid, 2 pending, 0 no condition), so the order here is
    // part of the filter.
    combomostrar->addItems({"Todas", "Pagadas", "Pendientes"});
    connect(ui->BtnSalir, &QPushButton::clicked, this, &QDialog::close);
    // The customer window lives with the customers; without it there is nothing to show.
    ui->BtnVerCliente->setVisible(bool(InvoicingWindows::showCustomer));
    connect(ui->BtnVerCliente, &QPushButton::clicked, this, [this] {
        if (facturaActual() > 0 && InvoicingWindows::showCustomer)
            InvoicingWindows::showCustomer(this, facturas->text("dni"));
    });
    connect(ui->BtnCSV, &QPushButton::clicked, this, [this] { TFrmFunciones::exportagrid(grid, "csv"); });
    connect(ui->BtnPDF, &QPushButton::clicked, this, [this] {
        QFileDialog folder(this, "Exportar Facturas a ficheros PDF");
        folder.setFileMode(QFileDialog::Directory);
        if (dialogs::runModal(&folder) == QDialog::Accepted && !folder.selectedFiles().isEmpty())
            ExportarPDFClick(folder.selectedFiles().first());
    });

    facturas = new Dataset("facturas", TModHotel::connectionName, this);
    auto* m = new DatasetModel(facturas, this);
    // Fields and headings pair up by position. nomcliente, apecliente, tbi, tci and ttf are not
    // plain columns of factura but names given in the select of busqueda(), so a rename there has
    // to be made here too.
    m->setColumns({"serie", "id_factura", "fecha_factura", "dni", "nomcliente", "apecliente", "tbi", "tci",
                   "ttf", "observaciones", "pagada"},
                  {"Serie", "Factura", "Fecha", "Cliente.Doc", "Cliente", "", "SubTotal", "Impuestos",
                   "Total", "Obs", "Pagada"});
    grid->setModel(m);
    grid->horizontalHeader()->setStretchLastSection(true);
    // pages_ works on the same facturas dataset as the list and is told which column holds the
    // document number. The callback is how it has the details of the current invoice shown here.
    pages_ = new DocumentPages(
        this, {PageControl1, grid, gridlineas, gridpagos, ui->navegador}, facturas, "id_factura",
        {"complementog", "precio", "cantidad", "descuento", "avgiva", "impuesto2", "totlinea",
         "observaciones"},
        {"Producto", "Precio", "Cantidad", "Dto", "Impuesto", "impuesto2", "Total", "Observaciones"},
        [this] { mostrarFactura(); });
    // These are the very datasets pages_ fills, not copies: whatever is loaded into pagos
    // elsewhere also replaces what the payments grid is fed from.
    lineas = pages_->lines;
    pagos = pages_->payments;
    resumen = new Dataset("resumen", TModHotel::connectionName, this);
    empresa = new Dataset("empresa", Tmodzelta::connectionName, this);
    // Only prepared here, on a connection of its own; it is opened the first time a list is
    // printed and then stays open.
    empresa->setSql("select * from empresa");

    // The empty entry at position 0 stands for any payment method. The others carry their id in
    // front, as in "3 - Card", because busqueda() reads the id back from the text.
    comboforma->addItem("");
    QSqlQuery q = db::run(shop(), "select id_modo_pago, modo_pago from modo_pago order by id_modo_pago");
    while (q.next())
        comboforma->addItem(q.value(0).toString() + " - " + q.value(1).toString());

    // Who may annul: the employee logged in, denied when unknown.
    btnanular->setVisible(staffrights::has(shop(), FrmPadre ? FrmPadre->idcamarero : 0, "anularfacturas"));

    for (QLineEdit* e : {Edit1, editcliente, editserie, editobs})
        connect(e, &QLineEdit::textChanged, this, &TFrmFacturas::busqueda);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrmFacturas::Edit1Enter);
    for (QDateEdit* d : {desde, hasta})
        connect(d, &QDateEdit::dateChanged, this, &TFrmFacturas::busqueda);
    for (QComboBox* b : {comboforma, combomostrar})
        connect(b, &QComboBox::currentIndexChanged, this, &TFrmFacturas::busqueda);
    // Has to come after setModel(), which gives the grid a new selection model. A reset of the
    // list can report an invalid row, and then the dataset's position is left alone.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                if (i.isValid()) facturas->moveTo(i.row());
            });
    connect(ui->BtnParcial, &QPushButton::clicked, this, &TFrmFacturas::AnadirPagoParcialClick);
    connect(ui->BtnTotal, &QPushButton::clicked, this, &TFrmFacturas::PagarTotalPendienteClick);
    connect(ui->BtnNotas, &QPushButton::clicked, this, &TFrmFacturas::EditarNotasClick);
    connect(ui->BtnGuardar, &QPushButton::clicked, this, &TFrmFacturas::GuardarNotasClick);
    connect(btnanular, &QPushButton::clicked, this, &TFrmFacturas::AnularFacturaClick);
    connect(ui->BtnImprimir, &QPushButton::clicked, this, &TFrmFacturas::ImprimirFacturaClick);
    connect(ui->BtnEmail, &QPushButton::clicked, this, &TFrmFacturas::EnviarFacturaClick);
    connect(ui->BtnEmails, &QPushButton::clicked, this, &TFrmFacturas::EnviarFacturasClick);
    connect(ui->BtnLista, &QPushButton::clicked, this, &TFrmFacturas::ImprimirListaClick);
    connect(ui->BtnVolver, &QPushButton::clicked, pages_, &DocumentPages::backToSearch);
    TFrmFunciones::cargartextos(this);
    // The limit comes from the database column itself, so a column widened later needs no change
    // here.
    limitToWidth(memonotas, db::columnWidth(shop(), "factura", "observaciones"));
    FrmFacturas = this;
    // From here on a changed filter searches at once. The first search is called by hand, as the
    // defaults were set before the signals were connected.
    loading_ = false;
    busqueda();
}

// Defined here and not in the header because the unique_ptr needs the full Ui type to delete it.
// The global is cleared only if it still points to this window: a second one opened later has
// taken it over and must keep it.
TFrmFacturas::~TFrmFacturas() {
    if (FrmFacturas == this) FrmFacturas = nullptr;
}

// Builds the statement piece by piece, adding each value to p in the same step as its question
// mark, because values are bound by position. With number 120 and series "A" the clause begins
// "f.id_factura = ? and f.serie = ?", followed by the two dates, and p holds 120, "A", from, to. A
// new condition must keep that pairing.
void TFrmFacturas::busqueda() {
    if (loading_) return;
    QString where;
    QVariantList p;
    // Both branches begin with "where", so each later condition can simply start with "and". The
    // test for not null excludes no numbered invoice; it is there to carry the word.
    if (Edit1->text().isEmpty()) {
        where = " where f.id_factura is not null";
    } else {
        where = " where f.id_factura = ?";
        p << Edit1->text().toLongLong();
    }
    // The comma joins the text and its value into one statement, so both depend on the if. Split
    // into two lines without braces, the value would be added even when the condition is not.
    if (!editserie->text().isEmpty()) where += " and f.serie = ?", p << editserie->text();
    where += " and f.fecha_factura >= ? and f.fecha_factura <= ?";
    // Both days belong to the range. The dates are in every search, so there is no way to list
    // invoices without a period.
    p << desde->date() << hasta->date();
    where += " and f.origen <> 'H'";
    if (combomostrar->currentIndex() == 1) where += " and f.pagada = 'Y'";
    if (combomostrar->currentIndex() == 2) where += " and f.pagada = 'N'";
    // Looks in the customer's nombre only, not in the surnames. Spaces alone count as an empty
    // field.
    if (!editcliente->text().trimmed().isEmpty())
        where += " and f.dni in (select dni from cliente where nombre like ?)",
            p << TFrmFunciones::likeContaining(editcliente->text().trimmed());
    if (!editobs->text().isEmpty())
        where += " and f.observaciones like ?", p << TFrmFunciones::likeContaining(editobs->text());
    // An invoice qualifies when at least one of its payments used the method. The subselect,
    // unlike a join, lists it once even when several did, so the totals are not counted twice.
    if (comboforma->currentIndex() > 0) {
        where += " and (f.id_factura, f.serie) in (select id_factura, serie_fac from pagoscobros where "
                 "id_modo_pago = ?)";
        // Takes the part before the first " - ": "3 - Card" gives "3".
        p << comboforma->currentText().section(" - ", 0, 0).trimmed();
    }
    // Yields pairs of series and number, in that order. abrirResumen() and ImprimirListaClick()
    // compare them with tuples in the same order, so the two columns cannot be swapped here alone.
    encontradas = "select f.serie, f.id_factura from factura f" + where;
    encontradasParams = p;
    facturas->close();
    // The figures each invoice stores, as it prints them; one stored before they were kept is
    // summed from its lines.
    const QString lines = "from ventadir_comg vc where vc.id_factura = f.id_factura and vc.serie = f.serie";
    // Each figure falls back on the lines by itself when its column is null. The tax is the
    // difference of the two rounded sums, so that net and tax always add up to the total: 10.004
    // net and 12.106 gross give 10.00, 12.11 and a tax of 2.11, where rounding 2.102 directly
    // would give 2.10. The left join keeps invoices whose customer no longer has a row.
    facturas->setSql(QString("select f.*, c.nombre as nomcliente, c.apellidos as apecliente, "
                             "coalesce(f.bi, (select round(sum(%1), 2) %3)) as tbi, "
                             "coalesce(f.tf, (select round(sum(%2), 2) %3)) as ttf, "
                             "coalesce(f.ci, (select round(sum(%2), 2) - round(sum(%1), 2) %3)) as tci "
                             "from factura f left join cliente c on c.dni = f.dni")
                         .arg(documentparts::netOfLine(), documentparts::grossOfLine(), lines) +
                     where + " order by f.fecha_factura desc, f.id_factura desc");
    facturas->setParams(p);
    facturas->open();
    labelcount->setText(QString::number(facturas->recordCount()) + " ");
    // valueAt() reads by row, so adding up does not move the current invoice. A null figure counts
    // as 0.
    double bi = 0, ci = 0, tf = 0;
    for (int i = 0; i < facturas->recordCount(); ++i) {
        bi += facturas->valueAt(i, "tbi").toDouble();
        ci += facturas->valueAt(i, "tci").toDouble();
        tf += facturas->valueAt(i, "ttf").toDouble();
    }
    labelbi->setText(money(TFrmFunciones::Redondea(2, bi)));
    labelci->setText(money(TFrmFunciones::Redondea(2, ci)));
    labeltf->setText(money(TFrmFunciones::Redondea(2, tf)));
    // With nothing found there is no invoice to stay on, so the window goes back to its first
    // page.
    if (facturas->isEmpty()) PageControl1->setCurrentIndex(0);
    mostrarFactura();
}

QString TFrmFacturas::serieActual() const {
    return pages_->serie();
}

// 0 means that there is no current invoice; the actions below test for it before they do anything.
qlonglong TFrmFacturas::facturaActual() const {
    return pages_->number();
}

bool TFrmFacturas::locate(const QString& serie, qlonglong number) {
    return pages_->locate(serie, number);
}

// Loads lines and payments even when there is no invoice, so that the grids do not keep the rows
// of the one shown before; only then are the heading and the tick cleared.
void TFrmFacturas::mostrarFactura() {
    const qlonglong n = facturaActual();
    const QString s = serieActual();
    pages_->loadLines(
        "select * from ventadir_comg where id_factura = ? and serie = ? order by id_venta, id_linea", {n, s});
    pages_->loadPayments();
    if (n == 0) {
        labelfactura->clear();
        checkpagada->setChecked(false);
        return;
    }
    // The texts go in through a single arg() call, which fills its markers in one pass: remarks
    // that happen to contain "%7" are shown as typed and not replaced by the total.
    labelfactura->setText(
        spanishOrEnglish("Factura: %1   Serie: %2   Fecha %3   Cliente: %4 %5   Obs: %6   Total: %7",
                         "Invoice: %1   Series: %2   Date %3   Customer: %4 %5   Notes: %6   "
                         "Total: %7")
            .arg(n)
            .arg(s, facturas->value("fecha_factura").toDate().toString("dd/MM/yyyy"),
                 facturas->text("nomcliente"), facturas->text("apecliente"), facturas->text("observaciones"),
                 money(facturas->number("ttf"))));
    // Trimmed so that a value padded with spaces still counts as paid.
    checkpagada->setChecked(facturas->text("pagada").trimmed() == "Y");
}

// Checks in turn that the workstation has a till, that the till exists and that it is open, as
// each test only makes sense after the one before. At the first failure it offers the window where
// that can be put right, then returns false even if the user did so there: the payment has to be
// started again. Both output values are filled in before the checks, so use them only when this
// returns true.
bool TFrmFacturas::tillReady(QString& idCaja, QString& session) {
    const DocumentPages::Till till = DocumentPages::workstationTill();
    idCaja = till.idCaja;
    session = till.session;
    if (!till.linked) {
        // The question comes first and the hook is tested after it, so the message appears even
        // where no such window has been registered.
        if (dialogs::askYesNo(
                "Este puesto de trabajo no está vinculado a un punto de venta, no es posible realizar "
                "cobros. ¿Deséa vincular este puesto de trabajo a un punto de venta ahora?",
                "ATENCION") &&
            InvoicingWindows::tillAdmin)
            InvoicingWindows::tillAdmin(this);
        return false;
    }
    if (!till.exists) {
        if (dialogs::askYesNo(
                "El punto de venta vinculado a este puesto de trabajo no es correcto. ¿Deséa revisar "
                "la vinculación con puntos de venta ahora?",
                "ATENCION") &&
            InvoicingWindows::tills)
            InvoicingWindows::tills(this);
        return false;
    }
    // A till without a session is a closed one. The caller turns the session into a number, which
    // an empty text would make 0.
    if (session.isEmpty()) {
        if (dialogs::askYesNo(
                "El punto de venta vinculado está cerrado, no es posible realizar movimientos de caja. "
                "¿Desea realizar la apertura del punto de venta?",
                "ATENCION") &&
            InvoicingWindows::tillAdmin)
            InvoicingWindows::tillAdmin(this);
        return false;
    }
    return true;
}

// Enter in the number box pays the current invoice in one step, without the tender window. A
// number typed without a series can match several invoices; the current row decides which one is
// meant. The paid mark is tested before the till, so nobody is asked to open a till for an invoice
// that needs no payment.
void TFrmFacturas::Edit1Enter() {
    const qlonglong n = facturaActual();
    if (n == 0) return;
    const QString s = serieActual();
    if (facturas->text("pagada").trimmed() == "Y") {
        dialogs::ShowMessage("Esta Factura ya está marcada como pagada");
        return;
    }
    QString idCaja, session;
    if (!tillReady(idCaja, session)) return;
    // Method "1" is used both when no chooser is registered and when the chooser returns nothing,
    // so leaving it empty does not cancel the payment.
    QString modo = InvoicingWindows::paymentMethod ? InvoicingWindows::paymentMethod(this) : QString();
    if (modo.isEmpty()) modo = "1";
    const QString language = FrmPadre ? FrmPadre->idioma : QString("es");
    const QString number = s + QString::number(n);
    // The description passed on with the payment, such as "Factura A25" for series "A" and number
    // 25. In a language other than these three it is empty.
    const QString text = language == "es"   ? "Factura " + number
                         : language == "en" ? "Invoice " + number
                         : language == "nl" ? "Factuur " + number
                                            : QString();
    invoicedocs::Who who;
    who.idCaja = idCaja.toInt();
    who.idCamarero = QString::number(FrmPadre ? FrmPadre->idcamarero : 0);
    try {
        invoicedocs::markPaid(shop(), s, n, modo, session.toInt(), text, who);
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
    } catch (const DbError&) {
        dialogs::ShowMessage(TextoMensaje("errormov"));
    }
    // The search runs after a failure as well, so the row shows what is really stored. It reopens
    // facturas, which is why series and number were copied at the start: locate() uses them to
    // return to the same invoice.
    busqueda();
    locate(s, n);
}

// Shared by the partial and the full payment buttons, which differ only in autopago. The amount is
// asked of invoicedocs at this moment and not taken from the list, which may have been loaded a
// while ago.
void TFrmFacturas::pay(bool autopago) {
    const qlonglong n = facturaActual();
    if (n == 0 || !InvoicingWindows::tender) return;
    const QString s = serieActual();
    InvoicingWindows::Tender t;
    t.modo = "factura";
    t.importe = invoicedocs::invoiceTotals(shop(), s, n).tf;
    t.idfactura = int(n);
    t.serie = s;
    t.autopago = autopago;
    const bool paid = InvoicingWindows::tender(this, t);
    try {
        // Written after either outcome: the tender's answer alone decides, so a round that ends in
        // false stores "N" even if some money was taken.
        invoicedocs::setInvoice(shop(), s, n, invoicedocs::Field::Paid, paid ? "Y" : "N");
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
    }
    busqueda();
    locate(s, n);
}

void TFrmFacturas::AnadirPagoParcialClick() {
    pay(false);
}

void TFrmFacturas::PagarTotalPendienteClick() {
    pay(true);
}

// Starts from the stored remarks each time, so text left in the box from another invoice cannot be
// saved to this one.
void TFrmFacturas::EditarNotasClick() {
    if (facturaActual() == 0) return;
    memonotas->setPlainText(facturas->text("observaciones"));
    memonotas->show();
}

void TFrmFacturas::GuardarNotasClick() {
    const qlonglong n = facturaActual();
    const QString s = serieActual();
    try {
        invoicedocs::setInvoice(shop(), s, n, invoicedocs::Field::Remarks, memonotas->toPlainText());
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
    }
    busqueda();
    locate(s, n);
    memonotas->hide();
}

// The order counts: the series picker may change the workstation's series, so serieFactura() is
// asked only after it has closed. A refusal leaves the filters and the page as they were.
void TFrmFacturas::AnularFacturaClick() {
    const qlonglong n = facturaActual();
    if (n == 0) return;
    const QString s = serieActual();
    Tfrmselserie::pick(this);
    invoicedocs::Who who;
    who.idEmpresa = Tmodzelta::idEmpresa();
    who.idCentro = Tmodzelta::idCentro();
    who.idEntidad = invoicedocs::currentEntidad();
    who.idCaja = FrmPadre ? FrmPadre->idcaja.toInt() : 0;
    who.idCamarero = QString::number(FrmPadre ? FrmPadre->idcamarero : 0);
    try {
        invoicedocs::annulInvoice(shop(), s, n, TModHotel::serieFactura(), who);
    } catch (const invoicedocs::Refused& r) {
        dialogs::ShowMessage(r.text);
        return;
    }
    // Narrows the list to today. The search is still called by hand, because setDate() signals
    // nothing when the date is already today's, as after a second annulment in a row.
    desde->setDate(QDate::currentDate());
    hasta->setDate(QDate::currentDate());
    busqueda();
    PageControl1->setCurrentIndex(0);
}

void TFrmFacturas::ImprimirFacturaClick() {
    if (facturaActual() == 0) return;
    if (facturas->text("origen") == "H") {
        dialogs::ShowMessage(TextoMensaje("facthotel"));
        return;
    }
    TFrmFunciones::imprimefactura(int(facturaActual()), serieActual(), "i");
}

// Makes the invoice's PDF, mails it to its customer and deletes it, telling the user the outcome
// of each attempt. True only when the mail was sent.
bool TFrmFacturas::sendMail(const QString& serie, qlonglong number) {
    const mail::Settings settings = mail::Settings::fromConfig(RegConfig::current());
    // A mail server on this computer can be reached without Internet, so only a remote one
    // requires the connection.
    if (!db::isLocalHost(settings.server) && !MainWindowState::IsConnectedToInternet()) {
        dialogs::alert("Error, no está conectado a Internet / Internet connection not avaiable");
        return false;
    }
    // Made for this mail in a folder of the user's own, and gone once it is sent.
    const QString folder = MainWindowState::privateFolder("facturas");
    // The name must be the one imprimefactura() gives the file, for example "A-25.pdf". A leftover
    // of that name is removed first; otherwise the test below could take an older PDF for the new
    // one and mail it.
    const QString pdf = QDir(folder).filePath(serie + "-" + QString::number(number) + ".pdf");
    QFile::remove(pdf);
    if (!TFrmFunciones::imprimefactura(int(number), serie, "m", folder) || !QFile::exists(pdf)) {
        dialogs::alert("Error enviando mensaje / Error Sending Message");
        return false;
    }
    QSqlQuery c = db::run(shop(),
                          "select c.email1, c.email2 from factura f join cliente c on c.dni = f.dni "
                          "where f.serie = ? and f.id_factura = ?",
                          {serie, number});
    mail::Message m;
    // Both addresses of the customer receive the mail. When the join finds no customer the list of
    // recipients stays empty, and the result of send() is what the user is told.
    if (c.next()) m.to << c.value(0).toString() << c.value(1).toString();
    RegConfig& config = RegConfig::current();
    m.subject = config.ReadString("CONFIGURACION", "mailasuntofac", "");
    m.body = config.ReadString("CONFIGURACION", "mailcuerpofac", "");
    m.html = true;
    m.attachments << mail::Attachment{pdf, {}, "application/pdf"};
    const mail::Result r = mail::send(settings, m);
    // Deleted whether or not the mail went out. This must stay after send(), which is given only
    // the path.
    QFile::remove(pdf);
    if (r.sent)
        dialogs::alert("Mensaje Enviado / Message Sent");
    else
        dialogs::alert("Error enviando mensaje / Error Sending Message\n" + r.error);
    return r.sent;
}

void TFrmFacturas::EnviarFacturaClick() {
    if (facturaActual() == 0) return;
    if (facturas->text("origen") == "H") {
        dialogs::ShowMessage(TextoMensaje("facthotel"));
        return;
    }
    sendMail(serieActual(), facturaActual());
    mostrarFactura();
}

// Collects the invoices first and mails them afterwards, so the mailing does not depend on where
// the dataset stands while messages are on screen. One failure does not stop the rest, and the
// user gets a message for each invoice.
void TFrmFacturas::EnviarFacturasClick() {
    QList<std::pair<QString, qlonglong>> all;
    for (int i = 0; i < facturas->recordCount(); ++i) {
        facturas->moveTo(i);
        if (facturas->text("origen") != "H")
            all << std::pair{facturas->text("serie"), facturas->value("id_factura").toLongLong()};
    }
    for (const auto& [s, n] : all)
        sendMail(s, n);
}

// moveTo() is needed because text() and value() read the current record. Those of origin "H" are
// passed over without a message, while the single print tells the user.
void TFrmFacturas::ExportarPDFClick(const QString& folder) {
    if (folder.isEmpty()) return;
    for (int i = 0; i < facturas->recordCount(); ++i) {
        facturas->moveTo(i);
        if (facturas->text("origen") == "H") continue;
        TFrmFunciones::imprimefactura(int(facturas->value("id_factura").toLongLong()),
                                      facturas->text("serie"), "p", folder);
    }
}

// Puts the last search inside the summary as a subselect, so the summary covers the found invoices
// even if the list was sorted or moved through since. The values are those of that search, in the
// same order; statement and values must be replaced together.
void TFrmFacturas::abrirResumen() {
    resumen->close();
    resumen->setSql(documentparts::taxSummary("vc.serie, vc.id_factura",
                                              "from ventadir_comg vc where (vc.serie, vc.id_factura) in (" +
                                                  encontradas + ")"));
    resumen->setParams(encontradasParams);
    resumen->open();
}

void TFrmFacturas::ImprimirListaClick() {
    abrirResumen();
    // Borrows the payments dataset of the detail page for the payments of every found invoice. The
    // last call of this method loads those of the current invoice again; without it the grid would
    // go on showing them all.
    pagos->close();
    pagos->setSql("select * from pagoscobros p where (p.serie_fac, p.id_factura) in (" + encontradas + ")");
    pagos->setParams(encontradasParams);
    pagos->open();
    if (!empresa->isOpen()) empresa->open();
    // The datasets are told apart by position alone, so the null places have to stay.
    TFrmFunciones::LLamaReportsExt("BusquedaFactura", false, nullptr, empresa, nullptr, facturas, resumen,
                                   nullptr, pagos);
    mostrarFactura();
}
