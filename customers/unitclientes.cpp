/*
 * Runs the customer window: a search page over the shared ModHotel->Cliente rows, a record page
 * with the customer's invoices and tickets, and a mail page. The search boxes feed Buscar(), which
 * reopens those shared rows; moving to another row reloads the histories through
 * CargaHistoricos(). While the window lives it hangs its own handlers on the dataset's save, so a
 * new document number reaches the related tables, and it must hand the former handlers back on
 * leaving. Other windows can ask it for a customer with pickFor(), and mailings run on a separate
 * thread that has to end before the window does.
 */
#include "customers/unitclientes.h"

#include "core/desktop.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "customers/customermailing.h"
#include "customers/gesvilink.h"
#include "db/columnwidth.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitclientes.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrlQuery>

// The window built last. The constructor sets it and the destructor clears it only if it still
// points to the window being destroyed, so an older window does not wipe out a newer one.
TFrmClientes* FrmClientes = nullptr;
// Hooks shared by all instances. The keyboard hook may be unset, so each use tests it first.
TFrmClientes::Windows TFrmClientes::windows;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

} // namespace

// The members filled here are plain pointers to widgets that belong to the form. FormCreate()
// comes last because it uses them, the datasets and the reader link. The window deletes itself
// when closed, so a caller must not keep its pointer beyond that.
TFrmClientes::TFrmClientes(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmClientes>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    EditDni = ui->EditDni;
    EditNombre = ui->EditNombre;
    EditApellidos = ui->EditApellidos;
    EditPoblacion = ui->EditPoblacion;
    EditProvincia = ui->EditProvincia;
    EditTelefono = ui->EditTelefono;
    EditTelefono2 = ui->EditTelefono2;
    EditEmail = ui->EditEmail;
    EditDireccion = ui->EditDireccion;
    EditTipoCliente = ui->EditTipoCliente;
    CheckBoletin = ui->CheckBoletin;
    CheckNacimiento = ui->CheckNacimiento;
    EditMes = ui->EditMes;
    EditDia = ui->EditDia;
    DBGrid1 = ui->DBGrid1;
    LabelResultado = ui->LabelResultado;
    BtnExportar = ui->BtnExportar;
    BtnEnviarEmails = ui->BtnEnviarEmails;
    BtnTeclado = ui->BtnTeclado;
    BtnTecladoBusqueda = ui->BtnTecladoBusqueda;
    touchkeyboard = ui->touchkeyboard;
    DBEditDni = ui->DBEditDni;
    DBComboTipoDoc = ui->DBComboTipoDoc;
    DBComboTipoCliente = ui->DBComboTipoCliente;
    DBEditNombre = ui->DBEditNombre;
    DBEditApellidos = ui->DBEditApellidos;
    DBEditApellido2 = ui->DBEditApellido2;
    DBEditDireccion = ui->DBEditDireccion;
    DBEditCp = ui->DBEditCp;
    DBEditPoblacion = ui->DBEditPoblacion;
    DBEditProvincia = ui->DBEditProvincia;
    DBEditPais = ui->DBEditPais;
    DBEditTf1 = ui->DBEditTf1;
    DBEditTf2 = ui->DBEditTf2;
    DBEditEmail1 = ui->DBEditEmail1;
    DBEditEmail2 = ui->DBEditEmail2;
    DBMemoObservaciones = ui->DBMemoObservaciones;
    DBEditContador = ui->DBEditContador;
    DBEditContador2 = ui->DBEditContador2;
    DBEditNacimiento = ui->DBEditNacimiento;
    DBCheckBoletin = ui->DBCheckBoletin;
    DBComboSujetoImp2 = ui->DBComboSujetoImp2;
    JvDBNavigator1 = ui->JvDBNavigator1;
    BtnAuto = ui->BtnAuto;
    BtnTecladoDni = ui->BtnTecladoDni;
    BtnAsignarFactura = ui->BtnAsignarFactura;
    BtnAsignarVenta = ui->BtnAsignarVenta;
    BtnAsignarReserva = ui->BtnAsignarReserva;
    BtnAsignarTicket = ui->BtnAsignarTicket;
    BtnMaps = ui->BtnMaps;
    PageHistoricos = ui->PageHistoricos;
    GridFacturas = ui->GridFacturas;
    GridTickets = ui->GridTickets;
    GridLineasTicket = ui->GridLineasTicket;
    radiotipodocDni = ui->radiotipodocDni;
    radiotipodocPasaporte = ui->radiotipodocPasaporte;
    cmbgesvi = ui->cmbgesvi;
    BtnIdioma = ui->BtnIdioma;
    QFacturas = new Dataset("QFacturas", TModHotel::connectionName, this);
    QTickets = new Dataset("QTickets", TModHotel::connectionName, this);
    QLineasTicket = new Dataset("QLineasTicket", TModHotel::connectionName, this);
    gesvi = new GesviLink(this);
    PanelMail = ui->PanelMail;
    EditServidor = ui->EditServidor;
    EditUsuario = ui->EditUsuario;
    EditPassword = ui->EditPassword;
    EditPuerto = ui->EditPuerto;
    EditRemitente = ui->EditRemitente;
    EditAsunto = ui->EditAsunto;
    MemoCuerpo = ui->MemoCuerpo;
    LabelAdjunto = ui->LabelAdjunto;
    LabelEnvio = ui->LabelEnvio;
    ProgressMail = ui->ProgressMail;
    BtnEnviar = ui->BtnEnviar;
    BtnAdjuntar = ui->BtnAdjuntar;
    BtnBorrarAdjunto = ui->BtnBorrarAdjunto;
    BtnSalirMail = ui->BtnSalirMail;
    FrmClientes = this;
    FormCreate();
}

// The mailing thread is a child of this window, and destroying a QThread that still runs ends the
// program. It is therefore cancelled and waited for before the children are deleted.
TFrmClientes::~TFrmClientes() {
    if (mailing && mailing->isRunning()) {
        mailing->cancel();
        mailing->wait();
    }
    removeKeyChange();
    if (FrmClientes == this) FrmClientes = nullptr;
}

// Prepares the window in a fixed order: lists and filter defaults first, then the signals, then a
// first search, and after that the grids, navigator and fields that show its rows.
void TFrmClientes::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    Dataset* customers = ModHotel->Cliente;
    for (Dataset* d : {ModHotel->tipo_doc, ModHotel->Tipo_cliente})
        if (!d->isOpen()) d->open();
    fillCombos();

    // The month and day of the birthday filter take digits only; both start at today.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9.]{0,2}"), this);
    EditMes->setValidator(digits);
    EditDia->setValidator(digits);
    const QDate today = QDate::currentDate();
    // Set before textChanged is connected below, so filling in today's month and day starts no
    // search.
    EditMes->setText(QString::number(today.month()));
    EditDia->setText(QString::number(today.day()));

    for (QLineEdit* box : {EditDni, EditNombre, EditApellidos, EditPoblacion, EditProvincia, EditTelefono,
                           EditTelefono2, EditEmail, EditDireccion, EditTipoCliente, EditMes, EditDia}) {
        // Every keystroke in a filter box runs the search again. Enter opens the record page, but
        // only when the search left at least one customer.
        connect(box, &QLineEdit::textChanged, this, &TFrmClientes::Buscar);
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (!ModHotel->Cliente->isEmpty()) PageControl1->setCurrentIndex(1);
        });
    }
    for (QCheckBox* box : {CheckBoletin, CheckNacimiento})
        connect(box, &QCheckBox::toggled, this, &TFrmClientes::Buscar);

    Buscar();
    setupGrid(
        DBGrid1, customers,
        {"dni", "nombre", "apellidos", "direccion", "poblacion", "cp", "email1", "email2", "tf1", "tf2"},
        {"Documento", "Nombre", "Apellidos", "Dirección", "Población", "Código Postal", "Email", "Email2",
         "Teléfono", "Telefono2"});
    TFrmFunciones::sortOnTitleClick(DBGrid1);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmClientes::DBGrid1DblClick);

    JvDBNavigator1->setDataset(customers);
    JvDBNavigator1->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                       DbNavigator::Last, DbNavigator::Insert, DbNavigator::Delete,
                                       DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel,
                                       DbNavigator::Refresh});
    JvDBNavigator1->setConfirmDelete(false);
    connect(JvDBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { navigatorClicked(b); });
    linkFields();
    installKeyChange();

    setupGrid(GridFacturas, QFacturas,
              {"fecha_factura", "serie", "id_factura", "bi", "ci", "tf", "pagadatexto"},
              {"Fecha", "Serie", "Factura", "Base", "Impuestos", "Total", "Pagada"});
    setupGrid(GridTickets, QTickets, {"fecha_tiquet", "serie", "id_tiquet", "total"},
              {"Fecha", "Serie", "Tiquet", "Total"});
    setupGrid(GridLineasTicket, QLineasTicket,
              {"complementog", "cantidad", "precio", "descuento", "totallinea"},
              {"Descripción", "Cantidad", "Precio", "Descuento", "Total"});
    // The lines follow the selected ticket. A ticket is identified by number and series together,
    // so both are passed; the number alone could bring in the lines of another series. With no
    // tickets this handler leaves the lines alone, and CargaHistoricos() closes them.
    connect(QTickets, &Dataset::currentChanged, this, [this] {
        if (QTickets->isEmpty()) return;
        QLineasTicket->close();
        QLineasTicket->setSql(
            "select vc.* from ventadir_comg vc join ventadirecta v on v.id_venta = vc.id_venta "
            "where v.id_tiquet = ? and v.serie = ? order by vc.id_linea");
        QLineasTicket->setParams({QTickets->value("id_tiquet"), QTickets->value("serie")});
        QLineasTicket->open();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmClientes::CargaHistoricos);
    // Moving through the list on the search page runs no history queries; they wait until the
    // record page, index 1, is in front. Changing the page loads them through the connection
    // above.
    connect(customers, &Dataset::currentChanged, this, [this] {
        if (PageControl1->currentIndex() == 1) CargaHistoricos();
    });

    connect(BtnAuto, &QPushButton::clicked, this, &TFrmClientes::BtnAutoClick);
    for (TouchButton* b : {BtnAsignarFactura, BtnAsignarVenta, BtnAsignarReserva, BtnAsignarTicket})
        connect(b, &QPushButton::clicked, this, &TFrmClientes::BtnAsignarClick);
    connect(BtnExportar, &QPushButton::clicked, this, [this] { BtnExportarClick(); });
    connect(BtnMaps, &QPushButton::clicked, this, &TFrmClientes::BtnMapsClick);
    connect(BtnTecladoDni, &QPushButton::clicked, this, &TFrmClientes::BtnTecladoDniClick);
    connect(BtnTecladoBusqueda, &QPushButton::clicked, this, [this] {
        if (windows.keyboard) windows.keyboard(this, EditDni);
    });
    connect(BtnTeclado, &QPushButton::clicked, this, &TFrmClientes::BtnTecladoClick);
    connect(cmbgesvi, &QPushButton::clicked, this, &TFrmClientes::cmbgesviClick);
    // One button's signal is enough because the slot reads the state of the passport button
    // instead of relying on the signal's argument.
    connect(radiotipodocDni, &QRadioButton::toggled, this, &TFrmClientes::radiotipodocClick);
    connect(gesvi, &GesviLink::failed, this, [](const QString& message) { dialogs::ShowMessage(message); });
    // A row already in edit or insert takes the values directly; a browsed row is put into edit
    // first, and with no row at all the reply is dropped. Nothing is saved here, so the user can
    // still correct or cancel what was read.
    connect(gesvi, &GesviLink::finished, this, [](const QVector<QPair<QString, QString>>& values) {
        Dataset* c = ModHotel->Cliente;
        if (!c->isOpen() || c->state() == Dataset::State::Browse) {
            if (c->isEmpty()) return;
            c->edit();
        }
        // What the reader says is cut to the columns it goes into.
        for (const auto& [column, value] : values) {
            // A width of zero or less means no known limit, and the text goes in uncut. Columns
            // beginning with "fecha_" get a real date built from the ISO text that parseReply()
            // produced. When two values name the same column, the later one stays.
            const int width = c->fieldWidth(column);
            c->setValue(column, column.startsWith("fecha_") ? QVariant(QDate::fromString(value, Qt::ISODate))
                                : width > 0 ? QVariant(TFrmFunciones::cutToColumn(value, width))
                                            : QVariant(value));
        }
    });
    connect(BtnEnviarEmails, &QPushButton::clicked, this, &TFrmClientes::BtnEnviarEmailsClick);
    connect(BtnEnviar, &QPushButton::clicked, this, [this] { BtnEnviarClick(); });
    connect(BtnAdjuntar, &QPushButton::clicked, this, &TFrmClientes::BtnAdjuntarClick);
    connect(BtnBorrarAdjunto, &QPushButton::clicked, this, &TFrmClientes::BtnBorrarAdjuntoClick);
    connect(BtnSalirMail, &QPushButton::clicked, this, &TFrmClientes::BtnSalirMailClick);
    ProgressMail->hide();
    BtnAuto->hide();
    touchkeyboard->hide();
    PageControl1->setCurrentIndex(0);
    showAssignButton();
}

// Each entry shows a text and carries the table's id as its data, so translating the document
// types changes what is read on screen and not the id behind it. Clearing first lets the method
// run again without doubling the entries.
void TFrmClientes::fillCombos() {
    DBComboTipoDoc->clear();
    QSqlQuery docs = db::run(shop(), "select id_tipo_doc, tipo_doc from tipo_doc order by id_tipo_doc");
    while (docs.next())
        DBComboTipoDoc->addItem(TFrmFunciones::knownTranslation(docs.value(1).toString()),
                                docs.value(0).toString());
    DBComboTipoCliente->clear();
    QSqlQuery types =
        db::run(shop(), "select id_tipo_cliente, tipo_cliente from tipo_cliente order by id_tipo_cliente");
    while (types.next())
        DBComboTipoCliente->addItem(types.value(1).toString(), types.value(0).toString());
    DBComboSujetoImp2->clear();
    // The blank first entry carries no data and stands apart from an explicit yes or no. The other
    // two carry "Y" and "N" whatever the language of their text.
    DBComboSujetoImp2->addItem(QString());
    DBComboSujetoImp2->addItem(TFrmFunciones::textInLanguage("Sí"), "Y");
    DBComboSujetoImp2->addItem("No", "N");
}

// Ties the widgets of the record page to the columns of the shared customer row. The notes box has
// no FieldLink and is kept in step by hand, in both directions, further down.
void TFrmClientes::linkFields() {
    Dataset* c = ModHotel->Cliente;
    // The document number is carried into the customer's invoices, tickets and sales
    // when it changes: it takes the narrowest of those columns, so a save is never
    // refused half-way for a number one of them cannot hold.
    int narrowest = 0;
    for (const char* table : {"cliente", "factura", "tiquet", "ventadirecta"}) {
        const int width = db::columnWidth(shop(), table, "dni");
        // A width of zero or less is skipped, otherwise it would win as the smallest. Widths of
        // 20, 15, 0 and 20 give a limit of 15.
        if (width > 0 && (narrowest == 0 || width < narrowest)) narrowest = width;
    }
    limitToWidth(DBEditDni, narrowest);
    const std::pair<QLineEdit*, const char*> edits[] = {{DBEditDni, "dni"},
                                                        {DBEditNombre, "nombre"},
                                                        {DBEditApellidos, "apellidos"},
                                                        {DBEditApellido2, "apellido2"},
                                                        {DBEditDireccion, "direccion"},
                                                        {DBEditCp, "cp"},
                                                        {DBEditPoblacion, "poblacion"},
                                                        {DBEditProvincia, "provincia"},
                                                        {DBEditPais, "pais"},
                                                        {DBEditTf1, "tf1"},
                                                        {DBEditTf2, "tf2"},
                                                        {DBEditEmail1, "email1"},
                                                        {DBEditEmail2, "email2"},
                                                        {DBEditContador, "contador"},
                                                        {DBEditContador2, "contador2"},
                                                        {DBEditNacimiento, "fecha_nacimiento"}};
    for (const auto& [edit, field] : edits)
        new FieldLink(c, field, edit);
    new FieldLink(c, "id_tipo_doc", DBComboTipoDoc);
    new FieldLink(c, "id_tipo_cliente", DBComboTipoCliente);
    new FieldLink(c, "sujetoimp2", DBComboSujetoImp2);
    new FieldLink(c, "boletin", DBCheckBoletin, "Y", "N");
    // The notes follow the row as the other fields do.
    auto showNotes = [this, c] {
        const QString t = c->isOpen() && !c->isEmpty() ? c->text("observaciones") : QString();
        // An equal text is left alone because setPlainText() would move the cursor and drop the
        // undo history while the user is typing.
        if (DBMemoObservaciones->toPlainText() != t) {
            // Without the blocker, showing another customer's notes would fire textChanged, and
            // the handler below would put that row into edit though nobody typed anything.
            QSignalBlocker quiet(DBMemoObservaciones);
            DBMemoObservaciones->setPlainText(t);
        }
    };
    connect(c, &Dataset::currentChanged, this, showNotes);
    connect(c, &Dataset::rowsReset, this, showNotes);
    connect(c, &Dataset::rowChanged, this, showNotes);
    limitToColumn(DBMemoObservaciones, c, "observaciones");
    connect(DBMemoObservaciones, &QPlainTextEdit::textChanged, this, [this, c] {
        if (!c->isOpen()) return;
        // Typing in the notes starts the edit by itself. In edit or insert the text is simply
        // written to the row, and without a row it goes nowhere.
        if (c->state() == Dataset::State::Browse) {
            if (c->isEmpty()) return;
            c->edit();
        }
        c->setValue("observaciones", DBMemoObservaciones->toPlainText());
    });
    showNotes();
}

// A changed document number takes the customer's invoices, tickets and sales with
// it, in the transaction of the save itself: either all of them follow or nothing
// changes.
void TFrmClientes::installKeyChange() {
    // The dataset is shared and may already have handlers, so they are kept and called from the
    // new ones. Changing "111" to "222" runs like this: beforePost opens a transaction and moves
    // the three tables to "222", the customer row is saved, and afterPost commits. A refused save
    // goes to onPostError instead, which drops the transaction.
    Dataset* c = ModHotel->Cliente;
    formerBeforePost_ = c->beforePost;
    formerAfterPost_ = c->afterPost;
    formerPostError_ = c->onPostError;
    c->beforePost = [this](Dataset& d) {
        keyChange_.reset(); // what an earlier refused save left
        if (formerBeforePost_) formerBeforePost_(d);
        // A new customer has no former document, so an insert has nothing to carry along.
        if (d.state() != Dataset::State::Edit) return;
        // However the edit began (the navigator or typing into a field), the row knows its former document.
        const QString before = d.oldValue("dni").toString();
        const QString now = d.text("dni");
        // An empty former number must stop here: the updates below would otherwise match every
        // invoice, ticket and sale with an empty document and give them all to this customer.
        if (before.isEmpty() || now == before) return;
        // The transaction opens only when the number really changes. It is held in a member
        // because it must outlive this handler: the row itself is saved after beforePost returns.
        keyChange_ = std::make_unique<SqlTransaction>(shop());
        for (const char* table : {"factura", "tiquet", "ventadirecta"})
            db::run(shop(), QString("update %1 set dni = ? where dni = ?").arg(table), {now, before});
    };
    c->onPostError = [this](Dataset& d, const DbError& e) {
        // Done before the former handler is called, since such a handler may leave by an exception
        // and the rollback would then be skipped.
        keyChange_.reset(); // rolls the documents back with the refused save
        if (formerPostError_) formerPostError_(d, e);
    };
    // The commit comes first, so the former handler and the reloaded histories work with the
    // settled document number. Saves that leave the number alone have no transaction here and go
    // straight on.
    c->afterPost = [this](Dataset& d) {
        if (keyChange_) {
            keyChange_->commit();
            keyChange_.reset();
        }
        if (formerAfterPost_) formerAfterPost_(d);
        CargaHistoricos();
    };
}

// The installed handlers capture this window, so they must be gone from the shared dataset before
// the window is; a later save would otherwise call into a destroyed object. A transaction still
// pending is dropped, not committed. The guard covers a program end in which ModHotel is already
// gone.
void TFrmClientes::removeKeyChange() {
    if (!ModHotel || !ModHotel->Cliente) return;
    keyChange_.reset();
    Dataset* c = ModHotel->Cliente;
    c->beforePost = formerBeforePost_;
    c->afterPost = formerAfterPost_;
    c->onPostError = formerPostError_;
}

// Keeps the page and the automatic number button in step with the navigator. Insert opens the
// record page and offers the button, Edit only opens the page, and the other actions hide the
// button.
void TFrmClientes::navigatorClicked(int button) {
    switch (DbNavigator::Button(button)) {
    case DbNavigator::Insert:
        PageControl1->setCurrentIndex(1);
        BtnAuto->show();
        break;
    case DbNavigator::Edit:
        PageControl1->setCurrentIndex(1);
        break;
    case DbNavigator::Post:
        BtnAuto->hide();
        break;
    default:
        BtnAuto->hide();
        break;
    }
}

void TFrmClientes::BtnAutoClick() {
    Dataset* c = ModHotel->Cliente;
    if (c->state() != Dataset::State::Edit && c->state() != Dataset::State::Insert) return;
    // The number is "auto", the day count and the seconds since midnight, all taken from the
    // database server's clock. Day 739251 at 10:00:00 gives "auto73925136000".
    const QVariant key =
        db::scalar(shop(), "select concat('auto', to_days(curdate()), time_to_sec(curtime()))");
    c->setValue("dni", key.toString());
    BtnAuto->hide();
}

// Builds the customer query from the filled filters and reopens the shared rows with it.
// Conditions are joined with "and", so every further filter narrows the list. Customers without a
// document number are left out, as the number is what links them to their invoices and tickets.
void TFrmClientes::Buscar() {
    if (!searchEnabled_) return;
    QStringList where{"c.dni is not null", "c.dni <> ''"};
    QVariantList params;
    const std::pair<QLineEdit*, const char*> filters[] = {{EditDni, "c.dni"},
                                                          {EditNombre, "c.nombre"},
                                                          {EditApellidos, "c.apellidos"},
                                                          {EditPoblacion, "c.poblacion"},
                                                          {EditProvincia, "c.provincia"},
                                                          {EditTelefono, "c.tf1"},
                                                          {EditTelefono2, "c.tf2"},
                                                          {EditEmail, "c.email1"},
                                                          {EditDireccion, "c.direccion"},
                                                          {EditTipoCliente, "t.tipo_cliente"}};
    // Only the fixed column names go into the statement; what was typed travels as a parameter.
    // Each condition adds its parameter in the same pass, which keeps the question marks and the
    // values in the same order.
    for (const auto& [box, column] : filters) {
        if (box->text().isEmpty()) continue;
        where << QString("%1 like ?").arg(column);
        params << TFrmFunciones::likeContaining(box->text());
    }
    if (CheckBoletin->isChecked()) where << "c.boletin = 'Y'";
    // Month and day are separate conditions, and a box that holds no number adds none: month "5."
    // with an empty day lists everyone born in May. The dot is allowed by the validator and
    // removed before reading.
    if (CheckNacimiento->isChecked()) {
        bool ok = false;
        const int month = EditMes->text().remove('.').toInt(&ok);
        if (ok) {
            where << "month(c.fecha_nacimiento) = ?";
            params << month;
        }
        const int day = EditDia->text().remove('.').toInt(&ok);
        if (ok) {
            where << "dayofmonth(c.fecha_nacimiento) = ?";
            params << day;
        }
    }
    Dataset* c = ModHotel->Cliente;
    // A customer being changed is saved (or kept) before the list changes under it.
    if (c->isOpen() && c->state() != Dataset::State::Browse) return;
    // The left join keeps customers that have no type in the list. They drop out only when the
    // type filter is used, because a missing type matches no pattern.
    TFrmFunciones::AbrirQuery(*c,
                              "select c.* from cliente c left join tipo_cliente t on t.id_tipo_cliente = "
                              "c.id_tipo_cliente where " +
                                  where.join(" and ") + " order by c.nombre",
                              params);
    // The statement reads two tables, so the dataset is told which one its rows belong to.
    c->setTable("cliente");
    LabelResultado->setText(QString::number(c->recordCount()));
}

void TFrmClientes::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

// Changing the box runs Buscar() through textChanged, so the list is already narrowed when
// locate() looks. The exact lookup is still needed because the filter matches parts: "123" also
// lists "41235". The record page opens in either case, and the result tells whether the customer
// was found.
bool TFrmClientes::showCustomer(const QString& dni) {
    EditDni->setText(dni);
    const bool found = ModHotel->Cliente->locate("dni", dni);
    PageControl1->setCurrentIndex(1);
    return found;
}

// Registers who is waiting for a customer and what to do with the chosen one. There is room for
// one request, so a new call replaces the previous one and its callback.
void TFrmClientes::pickFor(Waiting who, std::function<void(Dataset&)> assign) {
    waiting_ = who;
    assign_ = std::move(assign);
    showAssignButton();
}

// At most one of the four buttons shows, the one for the waiting request; with none waiting all
// are hidden.
void TFrmClientes::showAssignButton() {
    BtnAsignarFactura->setVisible(waiting_ == Waiting::Factura);
    BtnAsignarVenta->setVisible(waiting_ == Waiting::Venta);
    BtnAsignarReserva->setVisible(waiting_ == Waiting::Reserva);
    BtnAsignarTicket->setVisible(waiting_ == Waiting::Ticket);
}

void TFrmClientes::BtnAsignarClick() {
    Dataset* c = ModHotel->Cliente;
    if (!c->isOpen() || c->isEmpty() || c->text("dni").trimmed().isEmpty()) return;
    // A customer still being edited is saved first, so the callback gets stored data. If the save
    // is refused, the window stays open and the request keeps waiting.
    if (c->state() != Dataset::State::Browse && !c->tryPost()) return;
    // The callback receives the shared dataset standing on the chosen row and runs before the
    // window closes, because closing runs the search again and may move that row.
    if (assign_) assign_(*c);
    waiting_ = Waiting::None;
    assign_ = nullptr;
    done(QDialog::Accepted);
    close();
}

QString TFrmClientes::BtnExportarClick() {
    return TFrmFunciones::exportagrid(DBGrid1, "csv");
}

// Builds the route request from the company's address to the customer's. A missing company row
// leaves the start empty, and a missing customer leaves just the comma between street and town.
QUrl TFrmClientes::directionsUrl() const {
    Dataset* c = ModHotel->Cliente;
    Dataset* company = ModZelta ? ModZelta->empresa : nullptr;
    QString from;
    if (company && company->isOpen() && !company->isEmpty())
        from = company->text("direccion") + "," + company->text("poblacion");
    const QString to = c->isOpen() && !c->isEmpty() ? c->text("direccion") + "," + c->text("poblacion") : ",";
    QString host = RegConfig::current().ReadString("CONFIGURACION", "mapasweb", "https://maps.google.com");
    // Slashes at the end of the configured host are removed because "/maps" brings its own.
    while (host.endsWith('/'))
        host.chop(1);
    QUrl url(host + "/maps");
    // The addresses are encoded as query values, so what a customer's address holds
    // cannot change the request.
    QUrlQuery query;
    query.addQueryItem("f", "d");
    query.addQueryItem("hl", "es");
    query.addQueryItem("geocode", "");
    query.addQueryItem("saddr", from);
    query.addQueryItem("daddr", to);
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void TFrmClientes::BtnMapsClick() {
    if (!desktop::openUrl(directionsUrl())) dialogs::ShowMessage("No se ha podido abrir el navegador.");
}

// The on-screen keyboard writes into the document field, so it opens only while the row is in edit
// or insert; otherwise the user is told why nothing opens.
void TFrmClientes::BtnTecladoDniClick() {
    const Dataset::State s = ModHotel->Cliente->state();
    if (s != Dataset::State::Edit && s != Dataset::State::Insert) {
        dialogs::messageBox("Debe estar Añadiendo o Editando para poder cambiar el valor", "Teclado",
                            QMessageBox::Information, QMessageBox::Ok, this);
        return;
    }
    if (windows.keyboard) windows.keyboard(this, DBEditDni);
}

void TFrmClientes::BtnTecladoClick() {
    touchkeyboard->setVisible(!touchkeyboard->isVisible());
}

// Reloads invoices and tickets for the current customer. It runs after each save, page change and
// row move on the record page, so it has to cope with being repeated. Without a document number
// all three lists are closed, which keeps the previous customer's papers off the screen.
void TFrmClientes::CargaHistoricos() {
    Dataset* c = ModHotel->Cliente;
    const QString dni = c->isOpen() && !c->isEmpty() ? c->text("dni") : QString();
    if (dni.isEmpty()) {
        QFacturas->close();
        QTickets->close();
        QLineasTicket->close();
        return;
    }
    // One statement for the invoices and their totals, whatever their number.
    QFacturas->close();
    // "base" is the discounted amount before taxes and "bruto" the same with both taxes. Two units
    // at 10.00 with 10 % discount and 21 % tax give 18.00 and 21.78, so the tax shown is 3.78. The
    // coalesce calls matter: a null discount or tax would make the line's amount null, and sum()
    // would pass over that line.
    QFacturas->setSql(
        "select f.fecha_factura, f.serie, f.id_factura, f.pagada, "
        "(select sum(vc.cantidad * vc.precio - vc.cantidad * vc.precio * coalesce(vc.descuento, 0) / 100) "
        "from ventadir_comg vc where vc.id_factura = f.id_factura and vc.serie = f.serie) as base, "
        "(select sum(vc.cantidad * (vc.precio + vc.precio * coalesce(vc.avgiva, 0) / 100 + vc.precio * "
        "coalesce(vc.impuesto2, 0) / 100) * (1 - coalesce(vc.descuento, 0) / 100)) from ventadir_comg vc "
        "where vc.id_factura = f.id_factura and vc.serie = f.serie) as bruto "
        "from factura f where f.dni = ? order by f.fecha_factura, f.serie, f.id_factura");
    QFacturas->setParams({dni});
    // Calculated fields stay with the dataset when it is closed and reopened, so they are added on
    // the first run only.
    if (!QFacturas->hasField("bi")) {
        QFacturas->addCalculatedField(
            "bi", [](const Dataset& d) -> QVariant { return TFrmFunciones::Redondea(2, d.number("base")); });
        // The tax is the difference of the two rounded amounts, so the three figures on screen add
        // up. With 10.004 and 12.106 the row shows 10.00, 2.11 and 12.11; rounding the plain
        // difference would show 2.10.
        QFacturas->addCalculatedField("ci", [](const Dataset& d) -> QVariant {
            return TFrmFunciones::Redondea(2, TFrmFunciones::Redondea(2, d.number("bruto")) -
                                                  TFrmFunciones::Redondea(2, d.number("base")));
        });
        QFacturas->addCalculatedField(
            "tf", [](const Dataset& d) -> QVariant { return TFrmFunciones::Redondea(2, d.number("bruto")); });
        QFacturas->addCalculatedField("pagadatexto", [](const Dataset& d) -> QVariant {
            return d.text("pagada") == "Y" ? QStringLiteral("✔") : QStringLiteral("✘");
        });
    }
    QFacturas->open();
    QTickets->close();
    QTickets->setSql("select fecha_tiquet, serie, id_tiquet, total from tiquet where dni = ? "
                     "order by fecha_tiquet, serie, id_tiquet");
    QTickets->setParams({dni});
    QTickets->open();
    if (!QLineasTicket->hasField("totallinea"))
        QLineasTicket->addCalculatedField("totallinea", [](const Dataset& d) -> QVariant {
            if (d.isEmpty()) return {};
            return TFrmFunciones::Redondea(
                2, TFrmFunciones::lineTotal(d.number("cantidad"), d.number("precio"), d.number("descuento"),
                                            d.number("avgiva"), d.number("impuesto2")));
        });
    // The ticket handler returns early when there are no tickets, so the lines of the previous
    // customer are closed here.
    if (QTickets->isEmpty()) QLineasTicket->close();
}

// Prepares a row before asking the reader, because its answer comes later through the finished
// signal and needs somewhere to go. An empty list gets a new row, a browsed row goes into edit,
// and a row already being changed stays as it is.
void TFrmClientes::cmbgesviClick() {
    Dataset* c = ModHotel->Cliente;
    if (!c->isOpen() || c->isEmpty()) {
        if (c->isOpen() && c->state() == Dataset::State::Browse) c->append();
    } else if (c->state() == Dataset::State::Browse) {
        c->edit();
    }
    const int port = RegConfig::current().ReadString("CONFIGURACION", "puertogesvi", "5254").toInt();
    // A setting that is no number reads as 0 and falls back to 5254, as does one out of range.
    // Without the check, 70000 would be cut to 4464 by the 16-bit conversion.
    gesvi->start(quint16(port > 0 && port < 65536 ? port : 5254));
}

void TFrmClientes::radiotipodocClick() {
    gesvi->setPassport(radiotipodocPasaporte->isChecked());
}

// Fills the mail page from the stored account each time it is opened, so unsaved typing from an
// earlier visit is replaced.
void TFrmClientes::BtnEnviarEmailsClick() {
    RegConfig& config = RegConfig::current();
    EditServidor->setText(config.ReadString("CONFIGURACION", "mailserver", ""));
    EditUsuario->setText(config.ReadString("CONFIGURACION", "mailuser", ""));
    EditPassword->setText(config.ReadString("CONFIGURACION", "mailpasswd", ""));
    EditPuerto->setText(config.ReadString("CONFIGURACION", "mailport", "25"));
    EditRemitente->setText(config.ReadString("CONFIGURACION", "mailemail", ""));
    PageControl1->setCurrentWidget(ui->TabCorreo);
}

// Accepts whole ports from 1 to 65535. On refusal the focus returns to the box and the caller has
// to stop; pass nullptr to check the box without needing the number.
bool TFrmClientes::typedPort(int* port) {
    // Another port than the one typed would be tried in its place.
    const std::optional<double> typed = typednumbers::ask(
        EditPuerto->text(), {"Puerto", 1, 65535, typednumbers::Negative::Refused, true, false});
    if (!typed) {
        EditPuerto->setFocus();
        return false;
    }
    if (port) *port = int(*typed);
    return true;
}

// Everything is trimmed except the password, where a blank at either end may be part of it.
void TFrmClientes::storeMailAccount() {
    RegConfig& config = RegConfig::current();
    config.WriteString("CONFIGURACION", "mailserver", EditServidor->text().trimmed());
    config.WriteString("CONFIGURACION", "mailuser", EditUsuario->text().trimmed());
    config.WriteString("CONFIGURACION", "mailpasswd", EditPassword->text());
    config.WriteString("CONFIGURACION", "mailport", EditPuerto->text().trimmed());
    config.WriteString("CONFIGURACION", "mailemail", EditRemitente->text().trimmed());
}

// Checks the form, gathers the message and starts the mailing thread. True means that the thread
// was started, not that anything was sent; false means a mailing already runs, the port was
// refused or the user declined to send without subject or body.
bool TFrmClientes::BtnEnviarClick() {
    if (mailing && mailing->isRunning()) return false;
    int port = 0;
    if (!typedPort(&port)) return false;
    if (EditAsunto->text().isEmpty() &&
        !dialogs::askYesNo("El campo asunto esta vacio, ¿Desea enviar el mensaje de todos modos?",
                           "Atencion"))
        return false;
    if (MemoCuerpo->toPlainText().isEmpty() &&
        !dialogs::askYesNo("El cuerpo del mensaje esta vacio, ¿Desea enviar el mensaje de todos modos?",
                           "Atencion"))
        return false;
    mail::Settings account;
    account.port = port;
    account.server = EditServidor->text().trimmed();
    account.user = EditUsuario->text().trimmed();
    account.password = EditPassword->text();
    account.sender = EditRemitente->text().trimmed();
    mail::Message message;
    message.subject = EditAsunto->text();
    message.body = MemoCuerpo->toPlainText();
    message.html = true;
    // The file is looked up again at this moment, and a path that no longer leads to a file is
    // left out of the message.
    if (!attachment_.isEmpty() && QFileInfo(attachment_).isFile())
        message.attachments = {{attachment_, QString(), "application/pdf"}};
    // Advertising goes only to the customers of the search who agreed to receive it.
    Dataset* c = ModHotel->Cliente;
    QStringList addresses;
    // A customer who did not agree still gets an entry, an empty one. The list therefore has one
    // entry per row, and the progress bar's maximum equals the number of customers found.
    for (int r = 0; r < c->recordCount(); ++r)
        addresses << (c->valueAt(r, "boletin").toString() == "Y" ? c->valueAt(r, "email1").toString()
                                                                 : QString());
    // The previous mailing has ended, as the first line of the method made sure. It was kept until
    // now because mailingDone() reads its counts.
    delete mailing;
    mailing = new CustomerMailing(account, message, addresses, this);
    ProgressMail->setMaximum(addresses.size());
    ProgressMail->setValue(0);
    ProgressMail->show();
    LabelEnvio->setText("Enviando Email . . .");
    // The signals come from the mailing thread, while this window lives in the main one. With the
    // window as receiver Qt queues the calls, so the widgets are touched only from the main
    // thread.
    connect(mailing, &CustomerMailing::progress, this, [this](int counted, const QString& address) {
        ProgressMail->setValue(counted);
        if (!address.isEmpty()) LabelEnvio->setText("Enviando Email . . . " + address);
    });
    connect(mailing, &CustomerMailing::reconnecting, this,
            [this] { LabelEnvio->setText("Recargando datos para el servidor"); });
    connect(mailing, &QThread::finished, this, &TFrmClientes::mailingDone);
    BtnEnviar->setEnabled(false);
    mailing->start();
    return true;
}

// Runs in the main thread once the mailing has ended, whatever its result. The account is stored
// at this point, and the message lists at most five errors so that a long list of failures still
// fits on screen.
void TFrmClientes::mailingDone() {
    ProgressMail->hide();
    BtnEnviar->setEnabled(true);
    storeMailAccount();
    QString text = QString("Proceso Finalizado\nEnviados / Sent: %1\nFallidos / Failed: %2")
                       .arg(mailing->sent())
                       .arg(mailing->failed());
    if (!mailing->errors().isEmpty()) text += "\n\n" + mailing->errors().mid(0, 5).join("\n");
    LabelEnvio->setText(QString());
    dialogs::ShowMessage(text);
}

void TFrmClientes::BtnAdjuntarClick() {
    QFileDialog dialog(this, "Adjuntar Archivo");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    attachment_ = dialog.selectedFiles().first();
    LabelAdjunto->setText(attachment_);
}

void TFrmClientes::BtnBorrarAdjuntoClick() {
    attachment_.clear();
    LabelAdjunto->setText("Sin archivo adjunto");
}

// An invalid port keeps the user on the mail page, so it never reaches the stored settings.
// Leaving forgets the attachment but keeps the account.
void TFrmClientes::BtnSalirMailClick() {
    if (!typedPort(nullptr)) return;
    BtnBorrarAdjuntoClick();
    storeMailAccount();
    PageControl1->setCurrentIndex(0);
}

void TFrmClientes::FormShow() {
    Buscar();
    showAssignButton();
}

void TFrmClientes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can get several show events, for instance when it is hidden and shown again; the
    // search and the button are refreshed only for the first.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFrmClientes::FormClose() {
    // The other windows find every customer in the shared rows again.
    searchEnabled_ = false;
    // With searchEnabled_ off, each cleared box still fires textChanged but Buscar() returns at
    // once. One search after the loop replaces nine.
    for (QLineEdit* box : {EditDni, EditNombre, EditApellidos, EditPoblacion, EditProvincia, EditTelefono,
                           EditTelefono2, EditTipoCliente, EditEmail})
        box->clear();
    searchEnabled_ = true;
    {
        // The blockers do for the two check boxes what the flag does for the text boxes: unticking
        // them starts no search of its own.
        QSignalBlocker a(CheckNacimiento), b(CheckBoletin);
        CheckNacimiento->setChecked(false);
        CheckBoletin->setChecked(false);
    }
    Buscar();
    removeKeyChange();
}

void TFrmClientes::closeEvent(QCloseEvent* event) {
    // A mailing under way ends with the window.
    if (mailing && mailing->isRunning()) {
        // cancel() only raises a flag for the thread to notice, so wait() holds the closing until
        // the thread has really ended.
        mailing->cancel();
        mailing->wait();
    }
    FormClose();
    QDialog::closeEvent(event);
}
