// The sales screen's window and the life of its sale: opening, numbering,
// parking, closing and the screen's own shut-down.
#include "sales/unitventas.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/salefigures.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_devices.h"
#include "sales/heldsales.h"
#include "sales/scaletickets.h"
#include "sales/unit2display.h"
#include "sales/unitpagar.h"
#include "sales/unitteclado.h"
#include "widgets/amountcell.h"
#include "widgets/touchbutton.h"
#include "widgets/unitfunciones_window.h"

#include "ui_unitventas.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QStyledItemDelegate>

// The constructor points this at the screen being built. The destructor clears it only if it still
// points at the screen being destroyed, so a newer screen keeps its place here.
TFrmVentas* FrmVentas = nullptr;
TFrmVentas::Windows TFrmVentas::windows;

namespace {

// Nothing is kept here: each call asks RegConfig again, so a setting changed while the screen is
// open counts from the next read. The default is returned to the caller and is not stored by this
// function.
QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}
void writeSetting(const QString& name, const QString& value) {
    RegConfig::current().WriteString("CONFIGURACION", name, value);
}

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// Opens the company dataset if needed and leaves it open. The euro sign is the answer in three
// cases: there is no ModZelta, the dataset has no row, or its moneda is empty.
QString currencyText() {
    QString moneda;
    if (ModZelta) {
        Dataset& empresa = *ModZelta->empresa;
        if (!empresa.isOpen()) empresa.open();
        if (!empresa.isEmpty()) moneda = empresa.text("moneda");
    }
    return moneda.isEmpty() ? QStringLiteral("€") : moneda;
}

// How the screen's check boxes keep their settings: the value that ticks the box
// and whether the value read is written back in its plain form.
struct CheckSetting {
    const char* name;
    const char* def;
    // A pointer to member, so that this static table can name the boxes before a screen exists.
    // readSettings applies it to its own screen with this->*s.box.
    QCheckBox* TFrmVentas::*box;
    bool tickedUnlessN; // any value but "N" ticks it; otherwise only "S" does
    // When set, this rule decides alone and overrides what tickedUnlessN gave. Saving turns the
    // answer round in the same way.
    bool inverted;      // ticked means "N"
    // Only a value other than "N" is rewritten, and it becomes "S". An "N" is left as it is, so a
    // missing setting whose default is "N" stays missing until the user toggles the box.
    bool rewrite;       // the value read is written back as "S" / "N"
};

// Worked row, notapre: a missing setting reads as "", which is not "N", so the inverted box starts
// unticked and "S" is stored. Ticking the box later stores "N". The row ventarapida differs: a
// value such as "X" leaves its box unticked, while the same "X" would tick checkcant1.
const CheckSetting checkSettings[] = {
    {"checkincremento", "N", &TFrmVentas::checkincremento, true, false, true},
    {"MostrarPantImprimir", "", &TFrmVentas::checkpreimpresion, true, false, true},
    {"checkcant1", "", &TFrmVentas::checkcant1, true, false, false},
    {"checkvolvercodigo", "N", &TFrmVentas::checkvolvercodigo, true, false, false},
    {"notapre", "", &TFrmVentas::checkcocina, true, true, true},
    {"ventarapida", "N", &TFrmVentas::checkrapida, false, false, false},
    {"ComedorIni", "N", &TFrmVentas::checkcomedorini, false, false, false},
};

} // namespace

// FrmVentas is set first because FormCreate, at the end, may already run the keypad or the
// employee chooser, and those need to find the screen. The constructor may therefore not return
// until the user has answered a modal window.
TFrmVentas::TFrmVentas(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmVentas>()) {
    FrmVentas = this;
    ui->setupUi(this);
    setObjectName("FrmVentas");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label4 = ui->Label4;
    Label5 = ui->Label5;
    Label6 = ui->Label6;
    Label9 = ui->Label9;
    Label11 = ui->Label11;
    Label14 = ui->Label14;
    Label15 = ui->Label15;
    Label17 = ui->Label17;
    Label19 = ui->Label19;
    DBText1 = ui->DBText1;
    Labelcliente = ui->Labelcliente;
    LabelDNIAlbaran = ui->LabelDNIAlbaran;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    editmoneda = ui->editmoneda;
    EditBarras = ui->EditBarras;
    EditProducto = ui->EditProducto;
    editcategoria = ui->editcategoria;
    editid = ui->editid;
    editidinterno = ui->editidinterno;
    edittalla = ui->edittalla;
    editcolor = ui->editcolor;
    editdescripcion = ui->editdescripcion;
    radiotipobusqueda = ui->radiotipobusqueda;
    CheckFactura = ui->CheckFactura;
    CheckHabi = ui->CheckHabi;
    checkincremento = ui->checkincremento;
    checkpreimpresion = ui->checkpreimpresion;
    checkcant1 = ui->checkcant1;
    checkvolvercodigo = ui->checkvolvercodigo;
    checkcocina = ui->checkcocina;
    checkrapida = ui->checkrapida;
    checkcomedorini = ui->checkcomedorini;
    checkpantalla = ui->checkpantalla;
    groupordercat = ui->groupordercat;
    grouporderpro = ui->grouporderpro;
    RadioGroup1 = ui->RadioGroup1;
    radiobloque = ui->radiobloque;
    DBGrid1 = ui->DBGrid1;
    gridbusqueda = ui->gridbusqueda;
    PageControl1 = ui->PageControl1;
    tabtactil = ui->tabtactil;
    tabbarras = ui->tabbarras;
    tabopciones = ui->tabopciones;
    PanelAcciones = ui->PanelAcciones;
    Panelobs = ui->Panelobs;
    Paneldto = ui->Paneldto;
    Panelampliada = ui->Panelampliada;
    panelobservaciones = ui->panelobservaciones;
    BitBtn1 = ui->BitBtn1;
    AdvGlowButton1 = ui->AdvGlowButton1;
    BitBtn2 = ui->BitBtn2;
    AdvGlowButton14 = ui->AdvGlowButton14;
    cmbcuentapendientes = ui->cmbcuentapendientes;
    btnvercomedor = ui->btnvercomedor;
    BitBtnAsignar = ui->BitBtnAsignar;
    SpeedButton1 = ui->SpeedButton1;
    Cmb_Imprimir = ui->Cmb_Imprimir;
    BitBtnSalir = ui->BitBtnSalir;
    BitBtn5 = ui->BitBtn5;
    BitBtn6 = ui->BitBtn6;
    BitBtn7 = ui->BitBtn7;
    BitBtn8 = ui->BitBtn8;
    cmbbalanza = ui->cmbbalanza;
    cmbcomplementog = ui->cmbcomplementog;
    cmbbitcoin = ui->cmbbitcoin;
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);

    // The lines of the open sale, in line order; their amounts as the grid shows them.
    QLineas = new Dataset("QLineas", TModHotel::connectionName, this);
    // The parameter is the sale's number, set by openLines and GuardarLineas before they open the
    // dataset. The order by id_linea is what makes last() land on the line with the highest
    // number.
    QLineas->setSql("select * from ventadir_comg where id_venta = ? order by id_linea");
    // The price of one unit: a line total worked out for quantity 1 and discount 0, with the
    // line's own two tax rates. The discount of the line therefore shows in TotLinea but not here.
    QLineas->addCalculatedField("pvp", [](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        return TFrmFunciones::lineTotal(1, d.number("precio"), 0, d.number("avgiva"), d.number("impuesto2"));
    });
    // The line's amount to the cent, as the ticket prints it: the sale's total is their sum.
    QLineas->addCalculatedField("TotLinea", [](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        return salefigures::lineAmount(d.number("cantidad"), d.number("precio"), d.number("descuento"),
                                       d.number("avgiva"), d.number("impuesto2"));
    });
    // Line numbers count within one sale. The highest id_linea is looked up for the id_venta of
    // the row being written, so lines of other sales have no influence on it.
    KeyWriter::Rule line;
    line.column = "id_linea";
    line.integer = true;
    line.highest = "select max(id_linea) from ventadir_comg where id_venta = ?";
    line.params = [](const Dataset& d) { return QVariantList{d.value("id_venta")}; };
    lineKeys.add(QLineas, line);

    QBusqueda = new Dataset("QBusqueda", TModHotel::connectionName, this);
    // These two columns show the same sign in each row and serve as buttons. The click handler
    // below knows them by position, 2 for stock and 3 for adding, so changing the column order in
    // setColumns means changing that handler too.
    QBusqueda->addCalculatedField("stock", [](const Dataset&) { return QVariant(QStringLiteral("▲")); });
    QBusqueda->addCalculatedField("anadir", [](const Dataset&) { return QVariant(QStringLiteral("+")); });

    // Its columns, cells and widths are set with the line editing (setupLineEditing).
    linesModel_ = new DatasetModel(QLineas, this);
    DBGrid1->setModel(linesModel_);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(40);
    // The grid's selection follows the dataset's current record, whoever moved it. A row outside
    // the records, such as -1, selects nothing.
    connect(QLineas, &Dataset::currentChanged, this, [this](int row) {
        if (row >= 0 && row < QLineas->recordCount()) DBGrid1->selectRow(row);
    });

    searchModel_ = new DatasetModel(QBusqueda, this);
    searchModel_->setColumns({"complementog", "pvp", "stock", "anadir"},
                             {"Producto", "Pvp", "Stock", "Añadir"});
    gridbusqueda->setModel(searchModel_);
    gridbusqueda->setItemDelegateForColumn(1, new AmountCell(2, gridbusqueda));
    gridbusqueda->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridbusqueda->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The fixed columns are as wide as a sample text in the grid's own font plus 16 pixels, so
    // they follow a change of font. Column 0 takes the space that is left.
    for (auto [column, sample] : {std::pair{1, "9999,99 "}, std::pair{2, "Stock "}, std::pair{3, "Añadir "}})
        gridbusqueda->setColumnWidth(column, gridbusqueda->fontMetrics().horizontalAdvance(sample) + 16);
    gridbusqueda->verticalHeader()->hide();
    gridbusqueda->verticalHeader()->setDefaultSectionSize(40);

    // Parking and taking back are connected through withRight under the name of the right they
    // need. Two buttons lead to AdvGlowButton14Click, so a change to that right has to be made in
    // both connections.
    connect(BitBtn2, &QPushButton::clicked, this, withRight("aparcarticket", &TFrmVentas::BitBtn2Click));
    connect(AdvGlowButton14, &QPushButton::clicked, this,
            withRight("recuperarpendientes", &TFrmVentas::AdvGlowButton14Click));
    connect(cmbcuentapendientes, &QPushButton::clicked, this,
            withRight("recuperarpendientes", &TFrmVentas::AdvGlowButton14Click));
    connect(BitBtnSalir, &QPushButton::clicked, this, &TFrmVentas::BitBtnSalirClick);
    // The keys are found in the panel, not listed: a TouchButton added to paneldigitos works at
    // once, provided its Tag is a value padClick understands.
    for (TouchButton* key : ui->paneldigitos->findChildren<TouchButton*>())
        connect(key, &QPushButton::clicked, this, [this, key] { padClick(key->Tag()); });
    for (QLineEdit* field :
         {EditProducto, editcategoria, editid, editidinterno, edittalla, editcolor, editdescripcion}) {
        // textChanged also fires when code changes a field, not just when the user types. Code
        // that clears these fields without wanting a search must block their signals, as
        // eventFilter does.
        connect(field, &QLineEdit::textChanged, this, &TFrmVentas::calculabusqueda);
        field->installEventFilter(this);
    }
    // A change of choice toggles two radio buttons, one off and one on. Reacting only to the one
    // going on gives a single search per change.
    for (QRadioButton* r : radiotipobusqueda->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) calculabusqueda();
        });
    EditBarras->installEventFilter(this);
    gridbusqueda->installEventFilter(this);
    connect(gridbusqueda, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The clicked row becomes the current record first, because busquedaStock and
        // busquedaAnadir are given no row.
        QBusqueda->moveTo(index.row());
        if (index.column() == 2) busquedaStock();
        if (index.column() == 3) busquedaAnadir();
    });
    connect(gridbusqueda, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        QBusqueda->moveTo(index.row());
        busquedaAnadir();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        // The bar-code tab starts without a pending quantity, ready for a scan.
        if (PageControl1->currentWidget() != tabbarras) return;
        sale.setPendingQuantity(QString());
        EditBarras->setFocus();
    });
    setupFinishing();
    setupPrivileges();
    setupHeaderActions();
    setupDevices();
    setupKitchen();

    // bindState comes before FormCreate so that the values FormCreate puts into the sale reach the
    // labels through the signals. With the order reversed, the labels would miss what was set
    // before the connections existed.
    bindState();
    setupLineEditing();
    FormCreate();
}

// The background reading is cancelled here as well, for a screen destroyed without having been
// closed. After a normal close hydraconn is already null and deleting it does nothing.
TFrmVentas::~TFrmVentas() {
    threadpendientesCancelExecute();
    delete hydraconn;
    if (FrmVentas == this) FrmVentas = nullptr;
}

// ---------------------------------------------------------------- state shown

void TFrmVentas::bindState() {
    // Besides showing the number, a change of sale marks the new sale as held by this workstation.
    // Code that switches to another sale therefore needs no holdSale call of its own.
    connect(&sale, &SaleState::saleChanged, this, [this] {
        Label9->setText(sale.saleNumber());
        holdSale();
    });
    connect(&sale, &SaleState::ticketChanged, this, [this] {
        Label4->setText(sale.nextTicket() > 0 ? QString::number(sale.nextTicket()) : QString());
    });
    connect(&sale, &SaleState::dateChanged, this,
            [this] { Label6->setText(TFrmFunciones::printedDate(sale.fecha())); });
    connect(&sale, &SaleState::rateChanged, this, [this] { Label5->setText(sale.rate()); });
    connect(&sale, &SaleState::waiterChanged, this, [this] { Label11->setText(sale.camarero()); });
    connect(&sale, &SaleState::tableChanged, this, [this] { Label15->setText(sale.mesa()); });
    connect(&sale, &SaleState::warehouseChanged, this, [this] { Label19->setText(sale.warehouseText()); });
    connect(&sale, &SaleState::tillChanged, this, [this] { Label17->setText(sale.caja()); });
    connect(&sale, &SaleState::customerChanged, this, [this] {
        Labelcliente->setText(sale.cliente());
        LabelDNIAlbaran->setText(sale.dniAlbaran());
    });
    connect(&sale, &SaleState::totalChanged, this, [this] { Edit2->setText(sale.totalText()); });
    // The pending quantity: green while it is a quantity, red while it is only a sign or a separator.
    connect(&sale, &SaleState::pendingQuantityChanged, this, [this] {
        // The field and the state feed each other. Writing only a different text leaves the cursor
        // alone while the user types, and the blocker keeps this write from coming back through
        // textChanged.
        if (Edit1->text() != sale.pendingQuantity()) {
            QSignalBlocker block(Edit1);
            Edit1->setText(sale.pendingQuantity());
        }
        Edit1->setStyleSheet(sale.pendingQuantityValid() ? "color: #0a7a0a; background: white;"
                                                         : "color: #c00000; background: white;");
    });
    // Windows that write the field itself (the keypad's quantity) reach the state too.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) { sale.setPendingQuantity(t); });
    connect(&sale, &SaleState::invoiceChanged, this, [this] {
        // The tick is put in with signals blocked, because toggled would hand the same value
        // straight back to the state. CheckHabi below works alike.
        QSignalBlocker block(CheckFactura);
        CheckFactura->setChecked(sale.factura());
    });
    connect(CheckFactura, &QCheckBox::toggled, this, [this](bool on) { sale.setFactura(on); });
    connect(&sale, &SaleState::roomChargeChanged, this, [this] {
        QSignalBlocker block(CheckHabi);
        CheckHabi->setChecked(sale.cargoHabitacion());
    });
    connect(CheckHabi, &QCheckBox::toggled, this, [this](bool on) { sale.setCargoHabitacion(on); });
    Label5->setText(sale.rate());
    Label15->setText(sale.mesa());
}

// The index is the button's position among the group's children, and -1 means that none is
// checked. For the two order groups this number is stored in the settings, so rearranging their
// buttons in the form changes what a stored value selects.
int TFrmVentas::itemIndex(const QGroupBox* group) {
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) return i;
    return -1;
}

// An index outside the group leaves the selection as it was: a stored 7 in a group of three
// buttons changes nothing. A stored text that is no number arrives here as 0 and selects the first
// button.
void TFrmVentas::setItemIndex(QGroupBox* group, int index) {
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    if (index >= 0 && index < items.size()) items[index]->setChecked(true);
}

// ---------------------------------------------------------------- opening

void TFrmVentas::FormCreate() {
    // Called once, from the constructor, before the window is visible. What belongs to a sale,
    // such as its number, header and lines, waits for FormShow at the first showing.
    TFrmFunciones::cargartextos(this);
    const QString moneda = currencyText();
    if (auto items = RadioGroup1->findChildren<QRadioButton*>(); items.size() > 1) items[1]->setText(moneda);
    readSettings();

    {
        const QString till = setting("NombreCaja", "");
        const QVariant id =
            db::scalar(shop(), "select id_caja from cajas where nombre = ? order by id_caja limit 1", {till});
        // A till name that is not in the table gives id 0 while the name is still shown.
        // insertSale later writes such a sale with an empty id_caja. If several tills share the
        // name, the lowest id is taken.
        sale.setCaja(id.isNull() ? 0 : id.toInt(), till);
        Label17->setText(till);
    }
    sale.setPendingQuantity(QString());
    sale.setTotal(0);
    Edit2->setText(sale.totalText());
    editmoneda->setText(moneda);
    if (setting("OcultarPretiquet", "N") == "S") BitBtn6->hide();

    // The employee is settled before FormShow makes the first sale, because insertSale writes
    // idCamarero into the new header.
    chooseEmployeeAtStart();

    // The tickets are read when a window looks at them, not at every opening.
    ModHotel->tiquet->close();
    ModHotel->tiquet->openDeferred();
    // New sales are written with table "00", so that table is made sure of before any sale is
    // inserted.
    ensureDefaultTable();
    sale.setMesa("00");
    sale.setRate("Default");
    // The failure is only noted here, since a constructor cannot refuse to open the window. The
    // rest of FormCreate still runs, and FormShow then closes the screen before a sale is made.
    if (!findWarehouse()) {
        dialogs::ShowMessage(TextoMensaje("almacenvalido"));
        failed_ = true;
    }

    cmbbalanza->setVisible(setting("balanza", "N") == "S");
    for (QWidget* w : {static_cast<QWidget*>(PanelAcciones), static_cast<QWidget*>(Panelobs),
                       static_cast<QWidget*>(Paneldto), static_cast<QWidget*>(Panelampliada),
                       static_cast<QWidget*>(panelobservaciones), static_cast<QWidget*>(gridbusqueda)})
        w->hide();
    // A shop without restaurant service only loses the sight of these controls. Its sales still
    // carry table "00" like the others.
    if (setting("hosteleria", "S") == "N") {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Label14, Label15, btnvercomedor, BitBtnAsignar, BitBtn5, SpeedButton1, BitBtn7, BitBtn8,
                 cmbconfcocina, checkcomedorini, checkcocina, DBText1, radiobloque})
            w->hide();
    }
    if (!ModHotel->tipo_comg->isOpen()) ModHotel->tipo_comg->openDeferred();
    setupButtonGrids();
    sale.pedirprecio = true;
    sale.setTag(1);

    openScanner();

    if (setting("hydracheck", "N") == "S") {
        // The local pointer owns the connection until open succeeds. Then hydraconn takes it over
        // as a plain pointer, which FormClose or the destructor deletes. After a failed open the
        // object goes at the end of this block and hydraconn is not assigned.
        std::unique_ptr<ScaleTickets> tickets = ScaleTickets::create();
        QString why;
        if (tickets->open(setting("hydrapath", ""), &why))
            hydraconn = tickets.release();
        else
            dialogs::ShowMessage("Error conectando con balanza Hydra");
    }
}

void TFrmVentas::readSettings() {
    for (const CheckSetting& s : checkSettings) {
        const QString value = setting(s.name, s.def);
        bool ticked = s.tickedUnlessN ? value != "N" : value == "S";
        if (s.inverted) ticked = value == "N";
        QCheckBox* box = this->*s.box;
        // The box is set before its toggled signal is connected, so loading a setting does not
        // count as the user changing it. The write-back below is the one write that loading makes.
        box->setChecked(ticked);
        if (s.rewrite && value != "N") writeSetting(s.name, "S");
        const QString name = s.name;
        const bool inverted = s.inverted;
        connect(box, &QCheckBox::toggled, this,
                [name, inverted](bool on) { writeSetting(name, (on != inverted) ? "S" : "N"); });
    }
    // Changing a window flag makes Qt hide the window, hence the show() afterwards. That brings
    // another showEvent, which shown_ keeps from starting a second sale. This setting uses "Y"
    // where the boxes of the table use "S".
    connect(checkpantalla, &QCheckBox::toggled, this, [this](bool on) {
        writeSetting("fullscreen", on ? "Y" : "N");
        setWindowFlag(Qt::FramelessWindowHint, on);
        show();
    });
    setItemIndex(groupordercat, setting("ordercat", "0").toInt());
    setItemIndex(grouporderpro, setting("orderpro", "0").toInt());
    for (auto [group, name] : {std::pair{groupordercat, "ordercat"}, std::pair{grouporderpro, "orderpro"}})
        for (QRadioButton* r : group->findChildren<QRadioButton*>())
            connect(r, &QRadioButton::toggled, this, [group, name](bool on) {
                if (on) writeSetting(name, QString::number(itemIndex(group)));
            });
}

// Three sources are tried in order: a code on the keypad if the setting asks for it, the employee
// chooser if its hook is set, and lastly the main window's employee. Only the first can end with
// nobody. Without a main window the last one uses id 0.
void TFrmVentas::chooseEmployeeAtStart() {
    if (setting("idcambioempleado", "N") == "S") {
        if (askEmployeeCode())
            applyEmployee();
        else
            noEmployee();
        return;
    }
    if (windows.chooseEmployee) {
        windows.chooseEmployee(*this);
        applyEmployee();
        return;
    }
    // Until the employee chooser is there, the employee logged in at the main window sells.
    const int id = FrmPadre ? FrmPadre->idcamarero : 0;
    const QString name =
        db::scalar(shop(), "select nombre from camareros where id_camarero = ?", {id}).toString();
    sale.setCamarero(id, name);
}

bool TFrmVentas::askEmployeeCode() {
    // Only a code the keypad accepted counts, never an earlier answer.
    sale.camareroaceptado = false;
    // The mode has to be set before the keypad is created. The answer comes back through the
    // sale's flag, not through the dialog's result.
    modoteclado = 'C';
    TFrmTeclado keypad(this);
    dialogs::runModal(&keypad);
    return sale.camareroaceptado;
}

void TFrmVentas::applyEmployee() {
    const int id = sale.idCamarero();
    // The menu follows whoever works here, however they came; nobody (0) leaves it as it is.
    if (FrmPadre && id > 0) {
        FrmPadre->setEmployee(id);
        FrmPadre->applyDeniedButtons(id);
    }
    // Before the first showing the rights are not applied here: FormShow calls permisoscamareros
    // itself once the sale is ready.
    if (shown_) permisoscamareros();
}

void TFrmVentas::noEmployee() {
    // Nobody proved who works: the screen gives no right until someone does through
    // "Cambiar Empleado". The main window keeps the employee logged in there.
    sale.setCamarero(0, QString());
    applyEmployee();
}

void TFrmVentas::ensureDefaultTable() {
    // The check and the insert are one statement, so nothing is inserted when the table is already
    // there. The count of affected rows then tells whether an open Mesa dataset has to be read
    // again.
    QSqlQuery q = db::run(shop(), "insert into mesa (num_mesa, num_comensales, disponible, descripcion) "
                                  "select '00', '0', 'S', 'Default' from dual "
                                  "where not exists (select 1 from mesa where num_mesa = '00')");
    if (q.numRowsAffected() > 0 && ModHotel->Mesa->isOpen()) ModHotel->Mesa->refresh();
}

bool TFrmVentas::findWarehouse() {
    const QString name = setting("NombreAlmacen", "");
    try {
        const QVariant id = db::scalar(shop(),
                                       "select id_almacen from almacen where nom_almacen = ? "
                                       "order by id_almacen limit 1",
                                       {name});
        // An unset name, an unknown name and a database error all give false, and the caller shows
        // the same message for each. The test for an empty name also turns down a warehouse stored
        // without a name.
        if (id.isNull() || name.isEmpty()) return false;
        sale.setAlmacen(id.toString(), name);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void TFrmVentas::FormShow() {
    if (failed_) {
        // Without a warehouse the screen cannot sell; it closes as it opens.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (FrmPadre) {
        resize(FrmPadre->size());
        move(0, 0);
    }
    TFrmFunciones::redimensionacomponentes(this);
    fitLineColumns();
    sale.setFecha(QDate::currentDate());
    sale.setDniAlbaran(QString());
    const QString serie = TModHotel::serieFactura();
    sale.setNextTicket(nextTicketNumber(serie), serie);
    // The tarifa must be set before the new sale is made: GuardarLineas takes the rate from it and
    // insertSale writes it into the header.
    sale.setTarifa("Default");
    // An empty sale is made first, and takeBackLeftSale then swaps it for a sale left behind, if
    // there is one. If nothing was left, the screen is ready with the empty one.
    GuardarLineas('n');
    takeBackLeftSale();
    showButtonGrids();

    if (setting("pestaventas", "S") != "S") {
        PageControl1->setCurrentWidget(tabbarras);
        EditBarras->setFocus();
    } else {
        PageControl1->setCurrentWidget(tabtactil);
    }
    // The bitcoin payment is offered only while it can be made.
    bool bitcoin = false;
    try {
        // The connection is tested only if an active row exists, so shops that do not use it skip
        // the test. A database error leaves the button hidden and does not stop the opening.
        bitcoin = db::scalar(shop(), "select count(*) from bitcoin where active = 'Y'").toInt() > 0 &&
                  MainWindowState::IsConnectedToInternet();
    } catch (const DbError&) {
    }
    cmbbitcoin->setVisible(bitcoin);
    // The customer's own screen follows the sale as it is built.
    if (setting("check2display", "N") == "S") Tfrm2display::abrir(this);
    const bool printing = setting("impresorahabilitada", "Y") == "Y";
    Cmb_Imprimir->setChecked(printing);
    printToggleCaption(printing);
    permisoscamareros();
    // Connected only now, so that setting the employee during the opening does not come through
    // here. The opening steps that need applyEmployee call it themselves.
    connect(&sale, &SaleState::waiterChanged, this, &TFrmVentas::applyEmployee);
    // The first round runs at once; the timer's own first one would come 5 seconds later.
    Timer1Timer();
    Timer1->start();
}

void TFrmVentas::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow must run once per screen, because it makes a sale. The mark is set before the call
    // since FormShow may open modal windows, and applyEmployee looks at the mark meanwhile.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// ---------------------------------------------------------------- numbering

qlonglong TFrmVentas::nextSaleNumber() const {
    return ModHotel->keys.next(*ModHotel->ventadirecta).toLongLong();
}

qlonglong TFrmVentas::nextTicketNumber(const QString& serie) {
    // Numbers run separately in each series: after 41 comes 42, and a series without tickets
    // starts at 1. This only reads and reserves nothing, so the result holds for the moment of
    // asking.
    return prepared::scalar(shop(), "select coalesce(max(id_tiquet), 0) + 1 from tiquet where serie = ?",
                            {serie})
        .toLongLong();
}

// ---------------------------------------------------------------- the sale header

Dataset& TFrmVentas::saleHeader(qlonglong id, bool reread) {
    // The dataset is shared with the data module. Without reread, a header already loaded is just
    // made current, keeping its values; pass true after changing the row by SQL. An unknown id
    // leaves the dataset empty, so callers about to change the row must check it, as FormClose
    // does.
    Dataset& v = *ModHotel->ventadirecta;
    if (!reread && v.isOpen() && v.locate("id_venta", id)) return v;
    v.setSql("select * from ventadirecta where id_venta = ?");
    v.setParams({id});
    v.open();
    return v;
}

void TFrmVentas::insertSale() {
    Dataset& v = *ModHotel->ventadirecta;
    if (!v.isOpen()) v.open();
    // The new sale has no lines yet: the data module's lines need not be read for it.
    struct Following {
        Following() { ModHotel->followingNewSale(true); }
        ~Following() { ModHotel->followingNewSale(false); }
    } following;
    v.append(); // the sale's number and diners come from the data module
    const QDateTime now = QDateTime::currentDateTime();
    QVariant entidad;
    if (ModZelta) {
        Dataset& e = *ModZelta->entidad;
        if (!e.isOpen()) e.open();
        if (!e.isEmpty()) entidad = e.value("id_entidad");
    }
    v.setValue("id_empresa", Tmodzelta::idEmpresaCentro());
    v.setValue("id_centro", Tmodzelta::idCentro());
    v.setValue("id_entidad", entidad);
    v.setValue("fecha_venta", now.date());
    v.setValue("hora", now.time());
    v.setValue("id_camarero", sale.idCamarero());
    v.setValue("bi", 0);
    // A sale being made carries "M" here; AparcarTiquet changes it to "N" when the sale is parked.
    v.setValue("cerrada", "M");
    v.setValue("num_mesa", "00");
    v.setValue("id_modo_pago", sale.modopago);
    v.setValue("id_caja", sale.idCaja() > 0 ? QVariant(sale.idCaja()) : QVariant());
    v.setValue("tarifa", sale.tarifa());
    v.post(); // a number another workstation took meanwhile makes the module take the next
    // The number is read after post, because post may have replaced the one that append proposed.
    const qlonglong id = v.value("id_venta").toLongLong();
    // Its header is as just written: the screen shows it without reading it back.
    freshSale_ = id;
    freshDiners_ = v.integer("comensales");
    sale.setIdVenta(id);
    freshSale_ = 0;
}

void TFrmVentas::openLines() {
    // Needs the sale's number to be set already. It ends on the last line, so the newest one is
    // current.
    QLineas->setParams({sale.idVenta()});
    // The same statement on another sale: its columns and key are known already.
    if (QLineas->isOpen())
        QLineas->refresh();
    else
        QLineas->open();
    QLineas->last();
}

void TFrmVentas::GuardarLineas(QChar mode) {
    // Modes 't' and 'f' close the sale and go no further here; any other mode starts a new sale.
    // The caller must have parked or finished the old one, since nothing below looks after it.
    if (mode == 't' || mode == 'f') {
        closeSale(mode);
        return;
    }
    sale.camareroaceptado = true;
    if (!ModHotel->ventadirecta->isOpen()) ModHotel->ventadirecta->open();
    sale.setFactura(false);
    sale.setCargoHabitacion(false);
    sale.setRate(sale.tarifa());
    // The code is asked for before insertSale, so that the header carries whoever gave it. If none
    // is accepted the sale is still made, with employee 0.
    if (setting("IDCamareroVentas", "N") == "S") {
        // The sale is started by whoever proves a code, never by the one before.
        if (askEmployeeCode())
            applyEmployee();
        else
            noEmployee();
    }
    sale.setFecha(QDate::currentDate());
    sale.setMesa("00");
    sale.setCliente(QString());
    insertSale();
    sale.setTotal(0);
    // A sale just made has no lines to read.
    QLineas->setParams({sale.idVenta()});
    QLineas->openEmpty();
    QLineas->last();
    if (FrmPadre && FrmPadre->visoractivo) {
        try {
            TFrmFunciones::muestravisor(setting("bienvenida", ""), setting("bienvenida2", ""));
        } catch (...) {
            // The pole display never stops a sale.
        }
    }
    // The dining map comes last, because it works on a sale that must already exist.
    if (setting("ComedorIni", "N") == "S" && windows.diningMap) windows.diningMap(*this);
}

void TFrmVentas::holdSale() {
    try {
        heldsales::hold(shop(), sale.idVenta());
    } catch (const DbError&) {
        // Holding only keeps the sale off other workstations' lists; it never stops a sale.
    }
}

void TFrmVentas::takeBackLeftSale() {
    // Only the program's first screen of a till finds what the till left when it stopped; a
    // later one would take a sale this same program is still to park.
    static QSet<int> tillsStarted;
    if (tillsStarted.contains(sale.idCaja())) return;
    // The till is marked before the search, so an attempt that fails is not repeated by a later
    // screen of the same program run.
    tillsStarted.insert(sale.idCaja());
    try {
        const qlonglong left = heldsales::leftBehind(shop(), sale.idCaja());
        if (left <= 0) return;
        // The fresh empty sale gives way to the one this till was selling when it stopped.
        db::run(shop(),
                "delete from ventadirecta where id_venta = ? and not exists (select 1 from ventadir_comg "
                "where id_venta = ?)",
                {sale.idVenta(), sale.idVenta()});
        recuperarVenta(left);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

void TFrmVentas::AparcarTiquet() {
    if (sale.idVenta() <= 0) return;
    const qlonglong id = sale.idVenta();
    // Only a sale still open is parked: one another till closed keeps its state.
    QSqlQuery parked =
        db::run(shop(),
                "UPDATE ventadirecta SET cerrada = 'N', id_camarero = ? WHERE id_venta = ? AND " +
                    TModHotel::saleOpenSql(),
                {sale.idCamarero(), id});
    // No row changed can mean two things. If the header still exists, the sale has been closed
    // elsewhere and the user is told; if the header is gone, there is nothing to report.
    if (parked.numRowsAffected() == 0 &&
        db::scalar(shop(), "SELECT COUNT(*) FROM ventadirecta WHERE id_venta = ?", {id}).toInt() > 0)
        dialogs::ShowMessage(QString("La venta %1 ya no está abierta; no se aparca.\n"
                                     "Sale %1 is no longer open; it is not parked.")
                                 .arg(id));
    // The update went past the dataset, so the header is read again to keep the data module from
    // showing the old state and employee.
    saleHeader(id, true);
}

void TFrmVentas::BitBtn2Click() {
    // A sale without lines is not parked, and the screen stays on it. Otherwise the order counts:
    // AparcarTiquet works on the current sale, which GuardarLineas then replaces.
    if (QLineas->isEmpty()) return;
    AparcarTiquet();
    sale.setTotal(0);
    GuardarLineas('n');
    DBGrid1->viewport()->update();
}

void TFrmVentas::AdvGlowButton14Click() {
    // The caption of this button is the number of parked sales. At "0" neither of the two buttons
    // that lead here does anything.
    if (cmbcuentapendientes->text() == "0") return;
    if (windows.parkedSales) windows.parkedSales(*this);
}

void TFrmVentas::BitBtnSalirClick() {
    close();
}

// ---------------------------------------------------------------- shut-down

bool TFrmVentas::FormCloseQuery() {
    // The background reading and the devices stop before FormClose parks or removes the sale, so
    // neither is still at work on a sale that is going away.
    threadpendientesCancelExecute();
    closeDevices();
    return true;
}

void TFrmVentas::FormClose() {
    if (finished_) return;
    finished_ = true;
    // Payments a failed closing could not put on account get one more try before the screen goes.
    if (pagar_) pagar_->writeHeldOnAccount();
    if (sale.idVenta() > 0) {
        // The lines are counted in the database, not in the grid's dataset. With at least one line
        // the sale is parked; with none its header is removed, so opening and closing the screen
        // leaves no empty sale behind.
        const int lines =
            db::scalar(shop(), "select count(*) from ventadir_comg where id_venta = ?", {sale.idVenta()})
                .toInt();
        if (lines > 0) {
            AparcarTiquet();
        } else {
            Dataset& v = saleHeader(sale.idVenta());
            // The row is removed only if it is this very sale, because the header may already be
            // gone and the dataset empty.
            if (!v.isEmpty() && v.value("id_venta").toLongLong() == sale.idVenta()) v.remove();
        }
    }
    try {
        heldsales::hold(shop(), 0); // the sale is no longer held here: other workstations may list it
    } catch (const DbError&) {
    }
    delete hydraconn;
    // Set to null because the destructor deletes this pointer again.
    hydraconn = nullptr;
    Tfrm2display::cerrar();
    if (FrmPadre && FrmPadre->visoractivo) {
        try {
            TFrmFunciones::Limpiarvisor();
        } catch (...) {
        }
    }
    sale.setTag(0);
}

void TFrmVentas::finish() {
    // One close can come through here twice: QDialog::closeEvent calls reject() on a visible
    // dialog, and both overrides call finish(). The mark FormClose sets makes the second pass do
    // nothing.
    if (finished_) return;
    FormCloseQuery();
    FormClose();
}

void TFrmVentas::closeEvent(QCloseEvent* event) {
    finish();
    QDialog::closeEvent(event);
}

void TFrmVentas::reject() {
    finish();
    QDialog::reject();
}

// ---------------------------------------------------------------- keys of the fields

bool TFrmVentas::eventFilter(QObject* watched, QEvent* event) {
    // The header's own events are dealt with first, whatever their type; past that point only key
    // presses matter. Returning true swallows the key, so the field or grid does not see it.
    if (headerEvent(watched, event)) return true;
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == EditBarras) {
        // "+" and "-" belong to the line quantity keys, never to a code.
        if (key->text() == "+" || key->text() == "-") return true;
        if (enter) {
            EditBarrasEnter();
            return true;
        }
    } else if (watched == gridbusqueda) {
        if (enter) {
            busquedaAnadir();
            return true;
        }
    } else if (qobject_cast<QLineEdit*>(watched)) {
        if (enter) {
            busquedaAnadir();
            // The fields start again; the list stays for the next pick.
            for (QLineEdit* f : {EditProducto, editcategoria, editid, editidinterno, edittalla, editcolor,
                                 editdescripcion, EditBarras}) {
                // Without the blocker each clear() would start calculabusqueda, and the list meant
                // to stay for the next pick would be searched anew with emptied fields.
                QSignalBlocker block(f);
                f->clear();
            }
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            if (QBusqueda->isOpen() && !QBusqueda->isEmpty()) {
                // Rows count from 0. With five records, Down on row 4 gives 5 and Up on row 0
                // gives -1, and both leave the selection where it is. The focus stays in the
                // field, so the user can go on typing while moving through the list.
                const int row = QBusqueda->recNo() + (key->key() == Qt::Key_Down ? 1 : -1);
                if (row >= 0 && row < QBusqueda->recordCount()) {
                    QBusqueda->moveTo(row);
                    gridbusqueda->selectRow(row);
                }
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
