#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <functional>
#include <memory>

namespace Ui {
class TFrmClientes;
}
class Dataset;
class DbNavigator;
class CustomerMailing;
class GesviLink;
class SqlTransaction;
class TouchButton;

// "Clientes": the shop's customers (ModHotel.Cliente). A search page with live
// filters, a record page with the customer's data, invoices and tickets, and the
// link to the identity-document reader. Other windows open it as a picker: they
// say which assignment button to offer and what it writes back, and the button
// hands them the chosen customer and closes the window.
class TFrmClientes : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmClientes(QWidget* parent = nullptr);
    ~TFrmClientes() override;

    // Who waits for a customer, and so which assignment button the record page offers.
    enum class Waiting { None, Factura, Venta, Reserva, Ticket };
    // Opens the window as a picker: the button of that opener writes the chosen
    // customer back through assign (the cliente row is current), then the window closes.
    void pickFor(Waiting who, std::function<void(Dataset& customer)> assign);
    // Opens the record page on that customer (the keypad, the invoice browser).
    bool showCustomer(const QString& dni);
    Waiting waiting() const { return waiting_; }

    void FormCreate();
    void FormShow();
    void FormClose();

    // The search: the customers with a document, under every filter, by name.
    void Buscar();
    void DBGrid1DblClick();
    // Navigator of the record: Insert offers "Auto" and Edit opens the record page; a
    // save that changed the document carries the customer's documents with it.
    void navigatorClicked(int button);
    // "Auto": a document number of the server's day and second.
    void BtnAutoClick();
    // The assignment button offered to the opener.
    void BtnAsignarClick();
    // "Exportar a CSV"; returns the file written (empty when cancelled).
    QString BtnExportarClick();
    // "Como Llegar - Google Maps": the directions page from the company to the customer.
    QUrl directionsUrl() const;
    void BtnMapsClick();
    // The document field's keyboard button and "Mostrar/Ocultar Teclado Táctil".
    void BtnTecladoDniClick();
    void BtnTecladoClick();
    // The invoices and tickets of the current customer.
    void CargaHistoricos();
    // "Obtener datos de lector Gesvi" and the reader's type of document.
    void cmbgesviClick();
    void radiotipodocClick();

    // "Enviar Emails": the mail panel over the search page, with the account of the settings.
    void BtnEnviarEmailsClick();
    // Sends the message to every customer of the search who agreed to receive mail,
    // on a thread of its own; false when it did not start (a question answered No,
    // a mailing already going).
    bool BtnEnviarClick();
    void BtnAdjuntarClick();
    void BtnBorrarAdjuntoClick();
    // "Salir" of the panel: the account is kept in the settings, the attachment dropped.
    void BtnSalirMailClick();
    // What the mailing under way (or the last one) did; null before the first.
    CustomerMailing* mailing = nullptr;

    // ----- widgets
    QTabWidget* PageControl1;
    QLineEdit* EditDni;
    QLineEdit* EditNombre;
    QLineEdit* EditApellidos;
    QLineEdit* EditPoblacion;
    QLineEdit* EditProvincia;
    QLineEdit* EditTelefono;
    QLineEdit* EditTelefono2;
    QLineEdit* EditEmail;
    QLineEdit* EditDireccion;
    QLineEdit* EditTipoCliente;
    QCheckBox* CheckBoletin;
    QCheckBox* CheckNacimiento;
    QLineEdit* EditMes;
    QLineEdit* EditDia;
    QTableView* DBGrid1;
    QLabel* LabelResultado;
    TouchButton* BtnExportar;
    TouchButton* BtnEnviarEmails;
    TouchButton* BtnTeclado;
    TouchButton* BtnTecladoBusqueda;
    QWidget* touchkeyboard;

    QLineEdit* DBEditDni;
    QComboBox* DBComboTipoDoc;
    QComboBox* DBComboTipoCliente;
    QLineEdit* DBEditNombre;
    QLineEdit* DBEditApellidos;
    QLineEdit* DBEditApellido2;
    QLineEdit* DBEditDireccion;
    QLineEdit* DBEditCp;
    QLineEdit* DBEditPoblacion;
    QLineEdit* DBEditProvincia;
    QLineEdit* DBEditPais;
    QLineEdit* DBEditTf1;
    QLineEdit* DBEditTf2;
    QLineEdit* DBEditEmail1;
    QLineEdit* DBEditEmail2;
    QPlainTextEdit* DBMemoObservaciones;
    QLineEdit* DBEditContador;
    QLineEdit* DBEditContador2;
    QLineEdit* DBEditNacimiento;
    QCheckBox* DBCheckBoletin;
    QComboBox* DBComboSujetoImp2;
    DbNavigator* JvDBNavigator1;
    TouchButton* BtnAuto;
    TouchButton* BtnTecladoDni;
    TouchButton* BtnAsignarFactura;
    TouchButton* BtnAsignarVenta;
    TouchButton* BtnAsignarReserva;
    TouchButton* BtnAsignarTicket;
    TouchButton* BtnMaps;
    QTabWidget* PageHistoricos;
    QTableView* GridFacturas;
    QTableView* GridTickets;
    QTableView* GridLineasTicket;
    QRadioButton* radiotipodocDni;
    QRadioButton* radiotipodocPasaporte;
    TouchButton* cmbgesvi;
    TouchButton* BtnIdioma;
    QGroupBox* PanelMail;
    QLineEdit* EditServidor;
    QLineEdit* EditUsuario;
    QLineEdit* EditPassword;
    QLineEdit* EditPuerto;
    QLineEdit* EditRemitente;
    QLineEdit* EditAsunto;
    QPlainTextEdit* MemoCuerpo;
    QLabel* LabelAdjunto;
    QLabel* LabelEnvio;
    QProgressBar* ProgressMail;
    TouchButton* BtnEnviar;
    TouchButton* BtnAdjuntar;
    TouchButton* BtnBorrarAdjunto;
    TouchButton* BtnSalirMail;

    // The customer's histories.
    Dataset* QFacturas;
    Dataset* QTickets;
    Dataset* QLineasTicket;
    GesviLink* gesvi;

    // "Mostrar" of an invoice or a ticket: the browsers of the invoicing, which the
    // program's wiring connects (unset: the button says they are not available).
    struct Windows {
        std::function<void(QWidget* parent, int idFactura, const QString& serie)> showInvoice;
        std::function<void(QWidget* parent, int idTiquet, const QString& serie)> showTicket;
        // The on-screen keyboard for the document boxes.
        std::function<void(QWidget* parent, QLineEdit* box)> keyboard;
    };
    static Windows windows;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void linkFields();
    void fillCombos();
    void installKeyChange();
    void removeKeyChange();
    void showAssignButton();
    void storeMailAccount();
    // The mail port typed in the panel, when it is one; otherwise says so.
    bool typedPort(int* port);
    void mailingDone();
    QString attachment_;

    std::unique_ptr<Ui::TFrmClientes> ui;
    Waiting waiting_ = Waiting::None;
    std::function<void(Dataset&)> assign_;
    bool searchEnabled_ = true;
    bool shown_ = false;
    // The customer's documents follow a changed document in the transaction of its save.
    std::unique_ptr<SqlTransaction> keyChange_;
    std::function<void(Dataset&)> formerBeforePost_, formerAfterPost_;
    std::function<void(Dataset&, const class DbError&)> formerPostError_;
};

extern TFrmClientes* FrmClientes;
