#pragma once
#include "db/dataset.h"
#include "db/keywriter.h"
#include "sales/salestate.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QFuture>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class TFrmVentas;
}
class DatasetModel;
class ScaleTickets;
class TouchButton;
class TBoton;
class Tfrmpagar;
class QSerialPort;

// The sales screen: the full-screen touch window in which a cashier or waiter
// builds one sale at a time. While it is open there is always exactly one open
// sale (a ventadirecta row, state "M" new or "N" open), whose lines (ventadir_comg)
// the grid shows through QLineas. What other windows read and change of the
// sale is in `sale` (SaleState); the labels show it.
class TFrmVentas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmVentas(QWidget* parent = nullptr);
    ~TFrmVentas() override;
    // Lines of the sale (by id_linea) with a discount percent of their own.
    using Shares = QList<std::pair<QVariant, double>>;

    // ----- the sale's life (opening, numbering, parking, closing)
    void FormCreate();
    void FormShow();
    // Stops the open-sales worker; true: the screen may close.
    bool FormCloseQuery();
    // Parks the open sale when it has lines, deletes its empty header otherwise.
    void FormClose();
    // 'n' starts a new sale, 't' closes the open sale with a ticket, 'f' closes it for invoicing.
    void GuardarLineas(QChar mode);
    // Marks the open sale "N" (open, parked) with the current employee.
    void AparcarTiquet();
    // The screen's sale is held by this workstation while it shows it (heldsales).
    void holdSale();
    // At the start: the sale this till was selling when it stopped comes back to the screen.
    void takeBackLeftSale();
    void BitBtn2Click();         // "Dejar Pendiente": park and start a new sale
    void AdvGlowButton14Click(); // "Ventas Pendientes": the parked sales
    void BitBtnSalirClick();     // "SALIR"
    // Next sale number; next ticket number of a series (1 for an empty one).
    qlonglong nextSaleNumber() const;
    static qlonglong nextTicketNumber(const QString& serie);

    // ----- finishing the sale (unitventas_fin.cpp)
    void BitBtn1Click();        // "Finalizar Venta" (F1): tender, ticket, print, next sale
    void AdvGlowButton1Click(); // "Finalizar con Factura" (F2)
    void SpeedButton1Click();   // "Pasar Cargos a Huesped": the lines charged to a guest's room
    // "Finalizar como Rotura" (R), "Invitación" (I), "Auto Consumo" (A), "Otros Conceptos" (O, F12):
    // the tender settled at 0, then the sale closed with that letter.
    void finalizarsincobro(QChar letter);
    // Closes the open sale with the state letter, without ticket or printing; a new sale starts.
    void finalizarotros(QChar letter);
    void BitBtnCajonClick();        // "Abrir Caja de Dinero" (F3)
    void cmbprintlastticketClick(); // "Imprimir el último Ticket Generado" (F4)
    void BitBtn6Click();            // "Imprimir sin Finalizar": the pre-ticket
    void AdvGlowButton26Click();    // "Etiquetas" (F6): bar-code labels of the sale's articles
    void cmbconfticketsClick();     // "Configuración de Tickets"
    void cmbconfhabiClick();        // "Configuración de Cargo a Huesped"
    void Cmb_ImprimirClick();       // "Impresora Habilitada" / "Impresora Deshabilitada"
    void cmbbitcoinClick();         // "Cobro Bitcoin"
    // "Existen productos en Stock Mínimo" when an article of the sale is at or under its minimum.
    void avisostockminimo(qlonglong idVenta);
    // The screen's function keys (F1, F2, F3, F4, F6, F9, F12); false for any other key.
    bool FormKeyDown(int key);

    // ----- adding articles
    // Adds the article (and its variation, 0 = none) to the open sale: price by
    // rate, stock check, merge, line, stock taken, all written together.
    void PonerLineas(const QString& idComplementog, int variacion);
    // Resolves the text of EditBarras: article or variation bar code, weight
    // label, scale-system ticket; not found says so.
    void lineacodbarras();
    // The manual search of the bar-code tab into QBusqueda.
    void calculabusqueda();
    bool escombinado1(const QString& idComplementog);
    bool escombinado(const QString& idComplementog);
    // Enter in the bar-code field; Enter, double click or "Añadir" in the search.
    void EditBarrasEnter();
    void busquedaAnadir();
    // The stock of the search grid's current article, one line per warehouse row.
    void busquedaStock();
    // Quantity pad: a digit (Tag 0-9), the decimal separator (10), the sign (11), "C" (12).
    void padClick(int tag);

    // ----- sale total (the aggregate over the lines)
    void calculartotal();
    // The line path's own connection, without autocommit: an article's read and its
    // line's writes are one transaction that needs no statement to start.
    static QSqlDatabase lineConnection();

    // ----- editing the lines (unitventas_edicion.cpp)
    // A touch on a cell of the lines grid, on the line touched: delete (0), combination
    // (3), price (4), discount (5), quantity (6), kitchen option (8), note (9), move up
    // (10) or down (11), kitchen course (12).
    void DBGrid1CellClick(int column);
    // "Eliminar": the current line goes, a copy kept in lineaseliminadas and its
    // stock put back; the only line cancels the sale instead.
    void BtnBorrarlineaClick();
    // "Precio Manual": the current line's price on the keypad, unless the article refuses it.
    void BitBtnPrecioManualClick();
    // "+ Descuento": the discount panel for the current line.
    void AdvGlowButton18Click();
    // "Aplicar Descuento" of "+ Opc.": the discount panel for the whole sale.
    void cmb_descuentototalClick();
    // "Aplicar Descuento" of the discount panel: the percent or amount typed in DBEdit3.
    void AdvGlowButton19Click();
    // "Insertar Cupón Promocional".
    void cmd_promocionClick();
    // "Eliminar Impuestos": every line without VAT and second tax.
    void AdvGlowButton29Click();
    // "+ Nota" and "Guardar Nota": the current line's note (observaciones).
    void SpeedButton2Click();
    void AdvGlowButton2Click();
    // "Cancelar" of the action panels: closes them, changing nothing.
    void cerrarPanelAcciones();
    // The current line's quantity by one (step +1 or -1), with its stock.
    void cambiarCantidad(int step);
    // The current line one place up (-1) or down (+1).
    void moverLinea(int step);
    // "Cancelar Venta": asks, settles the tender at 0, puts every line's stock back,
    // gives back the sale's coupon and closes the sale as "C"; a new sale starts.
    void CancelarVenta();
    // "Teclado Táctil": the on-screen keyboard program beside this one.
    void tecladoTactilClick();
    // Whether the note, observations or discount panel is open.
    bool panelAbierto() const;
    // Whole-sale discount mode of the discount panel.
    bool descuentototal = false;

    // ----- the sale's rate
    // "Cambiar Tarifa": the rate-switch window over the open sale.
    void BitBtnCambTarifaClick();
    // Puts the open sale on a rate: its text (id + " - " + name, or "Default") shown and
    // stored, every line with a price other than 0 priced at the rate's price for its
    // article (the article's own price for an empty idTarifa; a line the rate has no price
    // for keeps its own), and with forNext the sales that follow start on it. False, with
    // nothing changed, when the printed-ticket or kitchen guards refuse or the sale was
    // closed meanwhile.
    bool cambiarTarifa(const QString& text, const QString& idTarifa, bool forNext);
    // The current line, being edited, at a price with VAT: its net price at the line's
    // VAT and its stored amount follow, as for a line rung up.
    void priceLine(double gross);
    // The stored amount of a line: net after discount, times quantity, with VAT.
    static double lineAmount(double precio, double descuento, double cantidad, double avgiva);

    // ----- family and article buttons of the touch tab (unitventas_botones.cpp)
    // The family grid from that page offset: favourites (page 0) or previous, 16
    // families, next when the page is full.
    void Creabotones(int offset);
    // A sub-family panel over the family grid (a new one when panel is null) from
    // that page offset; returns the panel.
    QFrame* Creabotonessub(QFrame* panel, const QString& family, int offset);
    // The article grid of the family ("F" or empty: favourites) from that page offset.
    void BitBtnTipoClick(const QString& family, int offset);
    // A family touched (picture and caption are one button): its articles, and its
    // sub-families on a new panel when it has any.
    void OnClickTipoImagen(const QString& family);
    void OnClickFavoritoImagen();
    // An article touched: it is added to the sale.
    void MouseDownimagen(const QString& article);
    // Page buttons; tag is the offset of the page they sit on.
    void BitBtnSiguienteClick(int tag);
    void BitBtnAnteriorClick(int tag);
    void BitBtnSiguientesubClick(QFrame* panel, int tag);
    void BitBtnAnteriorsubClick(QFrame* panel, int tag);
    void BitBtnCerrarPanelClick(QFrame* panel);
    void BitBtnSiguienteProductosClick(const QString& family, int tag);
    void BitBtnAnteriorProductosClick(const QString& family, int tag);
    // "Cambiar Tamaño y Fuente de Letra" and "Color de Tabla de Productos".
    void AdvGlowButton15Click();
    void cmbbuttongridClick();
    // What the touch tab shows: the buttons of a grid or panel in cell order, the
    // family and page offset on Panel3, the open sub-family panels (deepest last).
    QList<TBoton*> botones(const QWidget* panel) const;
    QString familiaActual() const;
    int paginaActual() const;
    QList<QFrame*> subpaneles() const;

    // ----- employees and their privileges (unitventas_permisos.cpp)
    // Shows what the current employee may use; an employee without a row may use none of it.
    void permisoscamareros();
    // "Cambiar Empleado": another employee takes the open sale.
    void BitBtn3Click();
    // The screen's keys, seen before the focused control, which still gets them: the
    // function keys, Delete, and the numeric keypad's "+" and "-".
    bool teclaPantalla(int key, Qt::KeyboardModifiers modifiers);
    TouchButton* BitBtn3;

    // ----- scale, scanner and the open-sales counter (unitventas_dispositivos.cpp)
    // "Balanza" (F5): the scale on or off.
    void cmbbalanzaClick();
    bool balanzaEncendida() const;
    // One reading of the scale into the pending quantity.
    void timerbalanzaTimer();
    // What the scanner sent so far is taken as one code after a short silence.
    void timerscanerTimer();
    // Every 5 s: the date, and a count of the other open sales off the screen's thread.
    void Timer1Timer();
    // Asks the counter to stop and waits for it.
    void threadpendientesCancelExecute();
    // The number of open sales but that one, on a connection of the calling thread's own.
    static int threadpendientesExecute(qlonglong saleOnScreen);
    QSerialPort* balanza;
    QSerialPort* scaner;
    QTimer* timerbalanza;
    QTimer* timerscaner;

    // ----- header actions (unitventas_cabecera.cpp)
    void AdvGlowButton27Click();       // "Asignar a Cliente", with the customer's prices and taxes
    void BitBtnAsignarClick();         // "Asignar a Mesa"
    void btnvercomedorClick();         // "Mapa del Salón"
    void DBText6Click();               // the diners
    void autoadd(const QString& name); // "comensales": one line per article added for each diner
    void JvTransparentButton2Click();  // "Añadir Observaciones"
    void AdvGlowButton32Click();       // "Guardar" of the observations
    void Label19Click();               // the warehouse: the list to choose from
    void DBCtrlGrid1Click(int row);    // a warehouse chosen
    void Label9Click();                // maximise or restore the screen
    TouchButton* AdvGlowButton27;
    TouchButton* JvTransparentButton2;
    TouchButton* AdvGlowButton32;
    QLabel* DBText6;
    QLabel* DBText3;
    QPlainTextEdit* DBMemo2;
    QPlainTextEdit* DBMemo3;
    QFrame* pselectalmacen;
    QListWidget* DBCtrlGrid1;

    // Windows the screen opens that live elsewhere. A hook that is not set
    // skips its step (the step named in each comment says what it would do).
    struct Windows {
        // FormCreate, idcambioempleado not "S": the employee chooser (TFrmCamVentPend);
        // without it the employee logged in at the main window is taken.
        std::function<void(TFrmVentas&)> chooseEmployee;
        // Closing: the series picker Tfrmselserie when "selserie.txt" is beside the program.
        std::function<void(TFrmVentas&)> chooseSeries;
        // Closing for invoicing: the invoicing window TFrmFacturar for the sale's DNI.
        std::function<void(TFrmVentas&, const QString& dni)> invoice;
        // "Asignar a Cliente": the customer window; it leaves the DNI in sale.dniAlbaran().
        std::function<void(TFrmVentas&)> assignCustomer;
        // "Cobro Bitcoin": the bitcoin settings while bitcoin is not active, else the
        // payment window for the sale and amount.
        std::function<void(TFrmVentas&)> bitcoinSettings;
        std::function<void(TFrmVentas&, qlonglong sale, double amount)> bitcoinPay;
        // A new sale with ComedorIni "S": the dining-room map choosing its table.
        std::function<void(TFrmVentas&)> diningMap;
        // "Ventas Pendientes": the parked-sales window TFrmAparcados.
        std::function<void(TFrmVentas&)> parkedSales;
        // The article has combinations: the chooser, modal (it sets sale.articulocombinado)
        // or, after the line, beside the screen.
        std::function<void(TFrmVentas&, const QString& article)> chooseCombination;
        std::function<void(TFrmVentas&, const QString& article)> openCombination;
        // The article has variations: the variation picker (it sets sale.variacion and descvariacion).
        std::function<void(TFrmVentas&, const QString& article)> chooseVariation;
        // The article asks for options: the kitchen-option dialog on the current line.
        std::function<void(TFrmVentas&)> kitchenOptions;
        // A touch on the name of a line whose article has components: the combination
        // chooser updating the current line.
        std::function<void(TFrmVentas&, const QString& article)> editCombination;
    };
    static Windows windows;

    // ----- kitchen orders and splitting (unitventas_cocina.cpp)
    // "Enviar orden a Cocina": the lines not sent yet to their kitchen printers, with a
    // preview when notapre is "N"; only lines whose ticket printed are marked sent.
    void BitBtn5Click();
    // "Configuración de Orden de Cocina" (cmbconfcocina): the same order, always previewed.
    void BitBtn7Click();
    // "+ Op Cocina": the kitchen options of the current line.
    void AdvGlowButton17Click();
    // "Dividir en 2 Ventas": the split window; the screen goes on with the sale it leaves.
    void JvTransparentButton1Click();
    // Shows that sale as the open one: header, lines, customer, table ("00" for none), rate, total.
    void recuperarVenta(qlonglong id);

    // ----- public state
    SaleState sale;
    // The lines of the open sale, the grid's data.
    Dataset* QLineas;
    // The manual search's result.
    Dataset* QBusqueda;
    // Numbers the lines within their sale when another workstation took a number first.
    KeyWriter lineKeys;
    // The scale system's tickets (hydracheck "S"); null otherwise.
    ScaleTickets* hydraconn = nullptr;

    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label9;
    QLabel* Label11;
    QLabel* Label14;
    QLabel* Label15;
    QLabel* Label17;
    QLabel* Label19;
    QLabel* DBText1;
    QLabel* Labelcliente;
    QLabel* LabelDNIAlbaran;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLabel* editmoneda;
    QLineEdit* EditBarras;
    QLineEdit* EditProducto;
    QLineEdit* editcategoria;
    QLineEdit* editid;
    QLineEdit* editidinterno;
    QLineEdit* edittalla;
    QLineEdit* editcolor;
    QLineEdit* editdescripcion;
    QGroupBox* radiotipobusqueda;
    QCheckBox* CheckFactura;
    QCheckBox* CheckHabi;
    QCheckBox* checkincremento;
    QCheckBox* checkpreimpresion;
    QCheckBox* checkcant1;
    QCheckBox* checkvolvercodigo;
    QCheckBox* checkcocina;
    QCheckBox* checkrapida;
    QCheckBox* checkcomedorini;
    QCheckBox* checkpantalla;
    QGroupBox* groupordercat;
    QGroupBox* grouporderpro;
    QGroupBox* RadioGroup1;
    QGroupBox* radiobloque;
    QTableView* DBGrid1;
    QTableView* gridbusqueda;
    QTabWidget* PageControl1;
    QWidget* tabtactil;
    QWidget* tabbarras;
    QWidget* tabopciones;
    QFrame* PanelAcciones;
    QFrame* Panelobs;
    QFrame* Paneldto;
    QFrame* Panelampliada;
    QFrame* panelobservaciones;
    TouchButton* BitBtn1;
    TouchButton* AdvGlowButton1;
    TouchButton* BitBtn2;
    TouchButton* AdvGlowButton14;
    TouchButton* cmbcuentapendientes;
    TouchButton* btnvercomedor;
    TouchButton* BitBtnAsignar;
    TouchButton* SpeedButton1;
    TouchButton* Cmb_Imprimir;
    TouchButton* BitBtnSalir;
    TouchButton* cmbrotura;
    TouchButton* cmbinvitacion;
    TouchButton* cmbautoconsumo;
    TouchButton* cmbotros;
    TouchButton* cmbcancelarventa;
    TouchButton* BitBtnCajon;
    TouchButton* cmbprintlastticket;
    TouchButton* AdvGlowButton26;
    TouchButton* cmbconftickets;
    TouchButton* cmbconfhabi;
    TouchButton* BitBtn5;
    TouchButton* BitBtn6;
    TouchButton* BitBtn7;
    TouchButton* BitBtn8;
    TouchButton* cmbbalanza;
    TouchButton* cmbcomplementog;
    TouchButton* cmbbitcoin;
    TouchButton* BtnBorrarlinea;
    TouchButton* BitBtnPrecioManual;
    TouchButton* AdvGlowButton18;
    TouchButton* SpeedButton2;
    TouchButton* cmb_descuentototal;
    TouchButton* cmd_promocion;
    TouchButton* AdvGlowButton29;
    TouchButton* BitBtnCambTarifa;
    TouchButton* AdvGlowButton19;
    TouchButton* AdvGlowButton2;
    QLabel* Labeldto;
    QLineEdit* DBEdit3;
    QLineEdit* DBEdit1;
    QPlainTextEdit* DBMemo1;
    QTimer* Timer1;
    QFrame* Panel2; // family grid
    QFrame* Panel3; // article grid
    QCheckBox* checkstretch;
    TouchButton* AdvGlowButton15;
    TouchButton* cmbbuttongrid;
    TouchButton* JvTransparentButton1;
    TouchButton* cmbconfcocina;

    // The index of the checked item of a radio group, and the item's text.
    static int itemIndex(const QGroupBox* group);
    static void setItemIndex(QGroupBox* group, int index);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Lifecycle (unitventas.cpp).
    void readSettings();
    void bindState();
    void chooseEmployeeAtStart();
    bool findWarehouse();
    void ensureDefaultTable();
    void openLines();
    // The sale's header row in the shared dataset (read from the server when reread is set).
    Dataset& saleHeader(qlonglong id, bool reread = false);
    void insertSale();
    // Closing with a ticket ('t') or for invoicing ('f'); false (said to the cashier) when
    // the sale stays open.
    bool closeSale(QChar mode);
    bool askEmployeeCode();
    // The employee now working takes the screen and the main menu with their own rights.
    void applyEmployee();
    // A code prompt was left without a valid code: the sale has no employee and no right.
    void noEmployee();
    void finish();
    // Finishing (unitventas_fin.cpp).
    void setupFinishing();
    bool tender(double amount);
    bool roomCharge();
    void startNextSale(qlonglong finished);
    void minimumStockAlert();
    // The tender of this screen, built at its first use and shown again for every sale.
    Tfrmpagar* pagar_ = nullptr;
    // What the closing just learned, so the next sale does not ask again: the series'
    // next ticket (0: not known) and whether an article is at minimum stock (-1: not known).
    qlonglong knownFor_ = 0; // the sale they were learned from
    qlonglong knownNextTicket_ = 0;
    int knownUnderMinimum_ = -1;
    // A sale just made: its header is as written, with no customer and no table.
    qlonglong freshSale_ = 0;
    int freshDiners_ = 0;
    // The sale on the screen was closed meanwhile (by another till, or by a closing whose
    // answer was lost): says so and moves to a new sale.
    void saleNoLongerOpen(qlonglong id);
    void printToggleCaption(bool on);

    // Lines (unitventas_lineas.cpp).
    struct Article;
    // Whether the article's read looks up the customer's rate and second tax, and the
    // table's rate: as the last read found the sale's customer and its table.
    bool lineReadsCustomer_ = false, lineReadsTableRate_ = false;
    // By id, or by the article's bar code.
    bool readArticle(const QString& key, int variation, Article& a, bool byBarcode = false);
    bool mayAddLine();
    void addArticle(Article& a, int variacion);
    void writeLine(Article& a, double quantity);
    // Ends the transaction a read of an article opened when no line follows it
    // (nothing found, a refusal, a picker about to wait for the cashier).
    void endLineRead();
    bool lineReadOpen_ = false;
    // Whether the screen holds the lines of the sale on the screen.
    bool heldLinesForSale() const;
    // Whether the screen's lines are the sale's lines as the server had them when
    // the article was read: their totals agree to the cent.
    bool heldLinesCurrent(const Article& a) const;
    // The highest line number of the lines the screen holds (0 without lines).
    qlonglong heldHighestLine() const;
    // The sale's total from the lines the screen holds, by the rule of calculartotal (to be rounded).
    double heldLinesTotal() const;
    void askLinePrice();
    void scaleTicket(const QString& text);
    bool addByCode(const QString& code, bool articleCodes, int& variation, QString& article);
    // Whether a code read at the bar-code field names something the screen can sell: an
    // article's or a variation's code, or a weight label's article.
    bool codeIsKnown(const QString& text);
    void notFound();
    void focusBarcode(bool select);

    // Kitchen and split buttons (unitventas_cocina.cpp).
    void setupKitchen();

    // Line editing (unitventas_edicion.cpp).
    void setupLineEditing();
    // Sizes the lines grid's columns to their values and captions in the window's language and fonts.
    void fitLineColumns();
    // Whether the current employee has that right (none when the shop does not know him).
    bool permitido(const char* column);
    // The same, saying no in the alert when the employee lacks it (unless quiet, for the
    // actions whose refusal is that nothing happens); the screen then shows what this
    // employee may use.
    bool mayAct(const char* column, bool quiet = false);
    // A button's handler that runs only while the current employee has the right.
    std::function<void()> withRight(const char* column, void (TFrmVentas::*handler)());
    // The right a closing without payment of that letter needs.
    static const char* closingRight(QChar letter);
    // The printed-ticket and kitchen checks: false (after the refusal in the alert)
    // when the action is not allowed.
    bool permiteTicketImpreso(const QString& refusal);
    // With wholeSale every priced line of the sale is looked at, not only the current one.
    bool permiteCocina(const QString& refusal, bool wholeSale = false);
    void abrirPanel(QFrame* panel, const QString& article);
    void refuseDiscount();
    // Writes a discount percent on every line of the sale, or only on the current one;
    // shares: lines of the sale (by id_linea) that take a percent of their own instead.
    // False when an amount (`amount` >= 0, taken off the whole sale as stored) is more
    // than the sale is worth now; nothing is written then.
    bool escribirDescuento(double percent, bool wholeSale, const Shares& shares = {}, double amount = -1);
    bool tieneComponentes(int row);

    // Header actions (unitventas_cabecera.cpp).
    void setupHeaderActions();
    bool headerEvent(QObject* watched, QEvent* event);
    void showHeader();
    // Shortcuts and privileges (unitventas_permisos.cpp).
    void setupPrivileges();
    friend class KeyPreview;
    void previewKey(QObject* watched, QEvent* event);
    const QEvent* lastKey_ = nullptr;
    QObject* lastKeyReceiver_ = nullptr;
    // Devices (unitventas_dispositivos.cpp).
    void setupDevices();
    void openScanner();
    void closeDevices();
    void scannerRead();
    QByteArray scannerBuffer_;
    // The scale's replies until their frame is whole, and how many requests went unanswered.
    QByteArray scaleBuffer_;
    int scaleUnanswered_ = 0;
    // A port that errored or closed: its indicator is off and it is opened again when it answers.
    bool scaleAway_ = false, scannerAway_ = false;
    QTimer* reopenTimer_ = nullptr;
    void showScale(bool on);
    bool openScale(QString& why);
    void scaleLost();
    void scannerLost();
    void reopenDevices();
    // The counter's runs share one kept thread, so its connection is opened once per screen.
    QThreadPool counterThread_;
    QFuture<void> threadpendientes;

    std::unique_ptr<Ui::TFrmVentas> ui;
    DatasetModel* linesModel_ = nullptr;
    DatasetModel* searchModel_ = nullptr;
    bool failed_ = false; // the warehouse could not be found: the screen closes
    bool shown_ = false;
    bool finished_ = false; // FormClose ran
    bool syncing_ = false;
    QHash<QString, bool> componentes_; // article -> has components (the grid's edit picture)
    int panelLinea_ = 0;               // the line the note or discount panel was opened on

    // Touch tab (unitventas_botones.cpp).
    struct ButtonGrids;
    ButtonGrids* grids_ = nullptr; // a child of the window
    void setupButtonGrids();
    void showButtonGrids();
    void colorLineas(const QColor& colour);
};

extern TFrmVentas* FrmVentas;
