#pragma once
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QWidget>
#include <stdexcept>

class Dataset;
class QAbstractButton;
class QComboBox;
class QDialog;
class QSerialPort;
class QTableView;

// The shared function library. Its operations keep no state of the window, so
// they work before the window itself is created (the start-up uses them).
class TFrmFunciones : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmFunciones(QWidget* parent = nullptr);

    // Runs a statement that returns rows and leaves the query open on them. A refusal
    // is shown with the server's message; Retry runs the same statement again and
    // Cancel leaves the query closed. Returns whether the query is open.
    static bool AbrirQuery(Dataset& query, const QString& sql, const QVariantList& params = {});
    // Runs a statement without rows; a refusal raises DbError to the caller.
    static int EjecutaSQL(Dataset& query, const QString& sql, const QVariantList& params = {});

    static QString TrataFecha(const QDate& date);
    static QString TrataFecha(const QDateTime& date) { return TrataFecha(date.date()); }
    static QString tratahora(const QTime& time);
    static QString tratahora(const QDateTime& time) { return tratahora(time.time()); }
    static QString TrataPrecio(double amount);
    // Half away from zero at 0 to 6 decimals, on the decimal value people see; any other
    // number of decimals gives the value back. The decimals come first; the other order
    // does not compile, so a swapped call cannot round silently wrong.
    static double Redondea(int decimals, double value);
    static double Redondea(double value, int decimals) = delete;

    // The global failure handler: the message of an error nobody caught.
    static void tratarexcepciones(QObject* sender, const QString& message);
    static void tratarexcepciones(const QString& activeWindowName, const QString& message);

    // ===== Money and tax arithmetic, cash ledger, text, date and system helpers =====
    // Percentages are given in percent (21 is 21 %). The tax and discount helpers
    // round only to a double, never to cents.

    // amount + amount * percent / 100: a tax added to a net amount.
    static double SumaIVA(double amount, double percent);
    // amount / (percent / 100 + 1): the net amount of a tax-inclusive amount.
    static double RestaIVA(double amount, double percent);
    // As RestaIVA, where the amount is a retail price (pvp, a rate price, a price typed at the till).
    static double RestaIVAPVP(double amount, double percent);
    // (1 - percent / 100) * amount: a discount applied.
    static double RestaDto(double amount, double percent);
    // A sale line's total: d = quantity * RestaDto(netPrice, discount), then
    // SumaIVA(d, vat) + SumaIVA(d, second tax) - d (each tax taken on d).
    static double lineTotal(double quantity, double netPrice, double discountPercent, double vatPercent,
                            double secondTaxPercent = 0);

    // One row of the cash ledger (pagoscobros). Null values leave their column empty.
    struct LedgerRow {
        QString tipo; // "V" session marker, "E" movement (signed amount), "S" cash taken out
        QString descripcion;
        QDate fecha;
        QTime hora;
        double importe = 0;
        QString idModoPago;
        QString documento;
        QString idCamarero;
        int idCaja = 0;
        QVariant idApcajas;
        QDate fechaReal;
        QVariant tipoDoc, idVenta, idTiquet, idFactura, serieFac;
        // Given by the write.
        qlonglong idPagoscobros = 0;
        double saldo = 0;
    };
    // Writes the row with the till's running balance computed while the till is
    // locked: E adds the amount, S takes it out, V opens its session at 0 or
    // carries the balance. Inside a transaction of the caller's the row joins it;
    // otherwise it commits on its own. Sets idPagoscobros and saldo.
    static void writeLedgerRow(QSqlDatabase database, LedgerRow& row);
    // The first half of writeLedgerRow, for a row that its caller inserts itself
    // inside the transaction it holds: locks the till and gives the row its amount
    // in cents, its balance and the next key (above `after`, a key found taken).
    static void priceLedgerRow(QSqlDatabase database, LedgerRow& row, qlonglong after = 0);
    // A whole transaction of ours that the server chose as a deadlock victim is run again this often.
    static constexpr int deadlockTries = 5;
    // Appends a ledger row on the shop connection. The till and session must be
    // numbers, and tipoDoc, idTiquet and idFactura stay empty when given empty.
    // The balance written is the one computed under the till's lock (the same as
    // the caller's DameSaldo unless another workstation wrote in between).
    static void InsertaPagoCobro(QChar tipo, const QString& descripcion, const QDate& fecha,
                                 const QTime& hora, double importe, double saldo, const QString& idModoPago,
                                 const QString& documento, const QString& idCamarero, const QString& idCaja,
                                 const QString& idApcajas, const QString& tipoDoc = {},
                                 const QString& idTiquet = {}, const QString& idFactura = {});
    // The balance a new row of that kind and amount would give the till (0 before
    // its first row); with hasta, the balance before that row.
    static double DameSaldo(const QString& idCaja, QChar tipo, double importe, const QString& hasta = {});
    // The open session of the till, empty when it has none.
    static QString Dameapcajas(const QString& idCaja, QString& idApcajas);
    static QString Dameapcajas(const QString& idCaja);
    // A sale got its ticket: its payments get the ticket, its series and
    // " Ticket " + series + number on their description. Returns the rows linked.
    static int linkLedgerToTicket(qlonglong idVenta, qlonglong idTiquet, const QString& serie);
    // The same on a connection of the caller's (a worker thread's, or inside its transaction).
    static int linkLedgerToTicket(QSqlDatabase database, qlonglong idVenta, qlonglong idTiquet,
                                  const QString& serie);

    // Text: positions count from 1; results are new texts.
    static QString SubCadena(const QString& text, int from, int to);
    static QString PrimerasLetras(const QString& text, int k); // the first k + 1 characters
    // The part before the first separator; text keeps what follows it (or becomes empty).
    static QString Descomponer(QString& text, QChar separator);
    static QString Descomponer2(const QString& text, QChar separator);
    static QString CambiarChar(const QString& text, QChar a, QChar b);
    // Pads to length with fill, in front or at the end; never shortens a longer text.
    static QString Rellena(const QString& text, const QString& fill, int length, bool left);
    static QString RellenaAntiguo(const QString& text, const QString& fill, int length);
    static QString NumerosSolo(const QString& text);
    static QString QuitarSubCadena(const QString& part, const QString& text);
    // The parent folder with its trailing separator; empty when there is none.
    static QString SubirNivel(const QString& folder);
    static QString creafriendly(const QString& text);
    static QString limpiatexto(const QString& text);
    static QString DameIdInstalacion(const QString& text);
    // Year (4 digits), month and day (2 digits) of a date in the short date
    // format; an empty text is today, an unreadable one gives an empty text.
    static QString ANO(const QString& date = {});
    static QString Mes(const QString& date = {});
    static QString dia(const QString& date = {});

    // System.
    static QString DameNombrePC();
    // Whether a running process's program path contains the name (without case).
    static bool BuscaProceso(const QString& program);
    // Always false: there are no process privileges to switch here.
    static bool EnablePrivilege(const QString& privilege, bool on);
    // Whether the service runs: its pid file under /run names a live process, or a process has its name.
    static bool isRunning(const QString& service);
    // Asks isRunning every 10 ms (at least once) until it runs or the time is over.
    static bool Esperar(const QString& service, int milliseconds);
    // Starts the program without a shell or arguments; its process id, 0 when it did not start.
    static qint64 ejecutarProceso(const QString& program);
    static void LiberarMemoria();
    // ===== end of money, ledger, text, date and system helpers =====

    // ===== Window helpers: scaling, grid sorting and export, combo fillers, modal windows =====
    // The main window's size at its last resize (the main window stores it after
    // scaling itself); other windows grow by its ratio to the 1024 x 768 design.
    static int anchoactual;
    static int altoactual;
    // Scales a window laid out for 1024 x 768 and its controls to its current size,
    // always from their design geometry and fonts. A window other than "FrmPadre"
    // and "FrmVentas" that is not maximized first takes its design size times the
    // main window's ratio. A control that cannot be scaled is named in a message.
    static void redimensionacomponentes(QWidget* window);
    // Sorts the rows already read by the field (a grid title click): ascending the
    // first time, then switching direction; then goes to the first row.
    static void ordenagrid(Dataset& dataset, const QString& field);
    // Lets the title clicks of the grid (over a DatasetModel) sort its dataset.
    static void sortOnTitleClick(QTableView* grid);
    // Asks for a file name and writes the grid as "html", "csv" or "xls" (a real
    // .xlsx workbook), adding the extension when the name lacks it, then opens it.
    // Returns the file written, empty when the user cancelled.
    static QString exportagrid(QTableView* grid, const QString& kind);
    // The combo fillers walk the dataset from its first row and leave it after
    // the last; a field the dataset lacks raises ProgramError.
    static void RellenaCombo(QComboBox* combo, Dataset& dataset, const QString& field);
    static void RellenaComboNoT(QComboBox* combo, Dataset& dataset, const QString& field);
    static void RellenaCombo2(QComboBox* combo, Dataset& dataset, const QString& keyField,
                              const QString& nameField, bool emptyEntry);
    static void RellenaCombo2Columnas(QComboBox* combo, Dataset& dataset, const QString& keyField,
                                      const QString& nameField, bool allEntry);
    // Shows the window modally as a normal tool window centred on the screen.
    static int MuestraModal(QDialog* window);
    // Closes the dataset and runs its statement again.
    static void Refrescar(Dataset& dataset);
    // Shows the text read-only in the notice window and returns the window's text.
    static QString SacaTexto(const QString& text);
    // ===== end of window helpers =====

    // ===== Window texts and translation =====
    // Puts the window's texts (caption, labels, buttons, check boxes, group boxes,
    // tab pages, grid headers) in the workstation's language from its language
    // file, and adds the texts the file does not know yet for the translator.
    // Spanish windows are left alone. Never raises.
    static void cargartextos(QWidget* window);
    // Stores the window's Spanish texts in form_textos for translation work, then
    // says "proceso finalizado". A refused statement reaches the caller.
    static void guardartextos(QWidget* window);
    // Shows the window's "idioma" button when the setting traducir is "S" and lets
    // it store the window's texts.
    static void setupLanguageButton(QWidget* window, QAbstractButton* button);
    // A file of a language: language/<code>/<file> beside the program when it is
    // there, else the copy shipped inside the program, else the path where it
    // would be beside the program. Empty for a code that is not two letters.
    static QString languageFile(const QString& code, const QString& file);
    // ===== end of window texts =====

    // ===== Report runner, printed sale documents, cash drawer and pole display =====
    // The report runner prints the first template row of the key in table reports at
    // once (directo) or shows the runner window; the PDF forms write
    // <carpeta>/<fichero>.pdf without a window. Each returns whether the document was
    // printed or written; a failure (no template, printer or file refused) has been
    // shown to the user. The data sets the template reads are the ones given (null:
    // not bound); they are read, never closed.
    static bool LLamaReports(const QString& clave, bool directo, Dataset* maestro1, Dataset* maestro2,
                             Dataset* detalle1, Dataset* detalle2 = nullptr, Dataset* detalle3 = nullptr);
    static bool LLamaReportsExt(const QString& clave, bool directo, Dataset* maestro1, Dataset* maestro2,
                                Dataset* maestro3, Dataset* detalle1, Dataset* detalle2 = nullptr,
                                Dataset* detalle3 = nullptr, Dataset* detalle4 = nullptr,
                                Dataset* detalle5 = nullptr, Dataset* detalle6 = nullptr,
                                Dataset* detalle7 = nullptr, Dataset* detalle8 = nullptr);
    static bool LLamaReportsPDF(const QString& clave, const QString& fichero, const QString& carpeta,
                                Dataset* maestro1, Dataset* maestro2, Dataset* detalle1,
                                Dataset* detalle2 = nullptr, Dataset* detalle3 = nullptr,
                                Dataset* detalle4 = nullptr, Dataset* detalle5 = nullptr,
                                Dataset* detalle6 = nullptr, Dataset* detalle7 = nullptr,
                                Dataset* detalle8 = nullptr);
    static bool LLamaReportsPDFEXT(const QString& clave, const QString& fichero, const QString& carpeta,
                                   Dataset* maestro1, Dataset* maestro2, Dataset* maestro3, Dataset* detalle1,
                                   Dataset* detalle2 = nullptr, Dataset* detalle3 = nullptr,
                                   Dataset* detalle4 = nullptr, Dataset* detalle5 = nullptr,
                                   Dataset* detalle6 = nullptr, Dataset* detalle7 = nullptr,
                                   Dataset* detalle8 = nullptr);
    // The printer the next "TiquetCocina" run prints on instead of its row's printer;
    // the run empties it as it takes it.
    static QString impresoracocina;

    // Printed sale documents. The sale's ticket ("Tiquet") and delivery note
    // ("Albaran") mark the sale printed; the kitchen ticket prints one run per kitchen
    // printer and marks sent only the lines of the runs that printed. The invoice mode
    // is "i" (runner window), "p" (PDF <serie>-<number>.pdf into carpeta) or "m" (the
    // same PDF into the folder above the program's). Each returns whether everything
    // asked for was printed or written.
    static bool imprimeticket(int idVenta, bool directo);
    static bool imprimealbaran(int idVenta, bool directo);
    static bool imprimeticketcocina(int idVenta, bool directo);
    static bool imprimefactura(int idFactura, const QString& serie, const QString& modo,
                               const QString& carpeta = {});

    // A port or printer that refused the drawer codes, or codes that cannot be read.
    struct DeviceError : std::runtime_error {
        explicit DeviceError(const QString& message)
            : std::runtime_error(message.toStdString()), text(message) {}
        QString text;
    };
    // Cash drawer, mode 1: the codes of cadena ("27;112;0;100;250;", an item of a quote and A is
    // the letter A) and CR LF written to the port; "USB" sends a raw job to the default
    // printer instead. Raises DeviceError for an unreadable item or a port refused.
    static void EscapeCajon(const QString& cadena, const QString& puerto);
    // Cash drawer, mode 2: the escape text cadena (027\112\000\100\250\) between
    // the printer reset and CR LF, as one raw job to the printer. Nothing is sent when
    // the text has a malformed escape; returns whether the job was handed over.
    static bool EscapeCajon2(const QString& impresora, const QString& cadena);
    // The pole display: two lines of NcaracVisor characters each (20 when the setting
    // is 0 or missing). Port errors are ignored; a setting that is not a number
    // raises DeviceError before anything is sent.
    static void muestravisor(const QString& linea1, const QString& linea2);
    static void Limpiarvisor();
    // The bytes of the codes (mode 1) and of the raw job (mode 2); DeviceError when unreadable.
    static QByteArray drawerCodes(const QString& cadena);
    static QByteArray drawerPrinterJob(const QString& cadena);
    // The device a port name stands for ("COM1".."COM16" -> /dev/ttyS0..15, "LPT1".. ->
    // /dev/lp0..), or the path itself when it is a device under /dev; empty otherwise.
    static QString devicePath(const QString& port);
    // The pole display's serial port (9600 8N1), named from PuertoVisor until set.
    static QSerialPort& Visor();
    static void setVisorPort(const QString& port);
    static void closeVisor();
    // Test seams: a further folder whose entries count as devices, and the program
    // that takes raw printer jobs on its standard input (default "lp").
    static void setExtraDeviceFolder(const QString& folder);
    static void setRawPrintProgram(const QString& program);
    // ===== end of report runner, printed documents and counter devices =====

    // ===== Stock movement service =====
    // Takes the quantity of the article's variation out of the warehouse's stock (a
    // negative quantity puts it in), and with it the quantities of its components,
    // variation 0, when the article is a pack, multiplied down every level. Every
    // row moves by a relative update, so what other workstations moved stays; a
    // missing stock row is created with the movement; every article moved is
    // stamped as changed (date_mod). All of it is one transaction, the caller's when
    // one is running. A pack that contains itself raises PackCycle before anything
    // moves; a refused statement raises DbError and nothing of the call stays.
    static void restastock(const QString& idComplementog, int variacion, double cantidad,
                           const QString& idAlmacen);
    // Puts the quantity back: restastock with the quantity negated.
    static void restaurastock(const QString& idComplementog, int variacion, double cantidad,
                              const QString& idAlmacen);
    // The cost (precio_compra) of every pack that contains the article, and of the
    // packs containing those, becomes the sum of its components' costs times their
    // quantities, in one transaction; the shared article dataset is refreshed.
    static void updatepreciocomprapack(const QString& idComplementog);
    // What the caller already read about the article (it saves a statement on the sale line).
    enum class PackKnown { Unknown, NotAPack };
    static void restastock(const QString& idComplementog, int variacion, double cantidad, const QString& idAlmacen,
                           PackKnown known);
    struct PackCycle : std::runtime_error {
        explicit PackCycle(const QStringList& path); // the packs in order, the first one again last
        QStringList path;
    };
    // ===== end of stock movement service =====
};

// The message of key in the workstation's language from table mensajes; empty when none.
void TextoMensaje(const QString& key, QString& text);
QString TextoMensaje(const QString& key);

extern TFrmFunciones* FrmFunciones;
