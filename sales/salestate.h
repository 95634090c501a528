#pragma once
#include <QDate>
#include <QObject>
#include <QString>

// The open sale of the sales screen and what the windows around it read and
// write: the keypad, the tender, invoicing, the customer, dining-room and
// kitchen windows change the sale through this object (FrmVentas->sale), and
// the screen's labels show it. Every setter that changes a value emits the
// value's signal and changed().
class SaleState : public QObject {
    Q_OBJECT
  public:
    explicit SaleState(QObject* parent = nullptr);

    // The open sale (ventadirecta.id_venta, shown in Label9); 0 while there is none.
    qlonglong idVenta() const { return idVenta_; }
    void setIdVenta(qlonglong id);
    QString saleNumber() const { return idVenta_ > 0 ? QString::number(idVenta_) : QString(); }

    // Next ticket number of the series (Label4) and the series it counts in.
    qlonglong nextTicket() const { return nextTicket_; }
    QString serie() const { return serie_; }
    void setNextTicket(qlonglong number, const QString& serie);

    // Date of the sale shown (Label6).
    QDate fecha() const { return fecha_; }
    void setFecha(const QDate& date);

    // The rate shown (Label5): "Default", or id_tarifa + " - " + the rate's name.
    QString rate() const { return rate_; }
    void setRate(const QString& text);
    // The rate's id: the digits before the first "-"; empty for "Default".
    QString rateId() const;
    // The rate written into the header of the next new sale (TFrmVentas.tarifa).
    QString tarifa() const { return tarifa_; }
    void setTarifa(const QString& text);

    // The current employee (Label11 and its Tag).
    int idCamarero() const { return idCamarero_; }
    QString camarero() const { return camarero_; }
    void setCamarero(int id, const QString& name);
    // The employee's name before "Cambiar Empleado".
    QString camareroAnterior() const { return camareroAnterior_; }
    void setCamareroAnterior(const QString& name);

    // The table (Label15): "00" for none. "BARRA" counts as no table for prices.
    QString mesa() const { return mesa_; }
    void setMesa(const QString& table);
    QString priceTable() const { return mesa_ == "BARRA" ? QStringLiteral("00") : mesa_; }

    // This workstation's warehouse (Label19 shows id + " - " + name) and till (Label17).
    QString idAlmacen() const { return idAlmacen_; }
    QString almacen() const { return almacen_; }
    QString warehouseText() const { return idAlmacen_.isEmpty() ? QString() : idAlmacen_ + " - " + almacen_; }
    void setAlmacen(const QString& id, const QString& name);
    QString caja() const { return caja_; }
    int idCaja() const { return idCaja_; }
    void setCaja(int id, const QString& name);

    // The customer of the sale (Labelcliente) and the DNI the customer window picked (LabelDNIAlbaran).
    QString cliente() const { return cliente_; }
    void setCliente(const QString& name);
    QString dniAlbaran() const { return dniAlbaran_; }
    void setDniAlbaran(const QString& dni);

    // Pending quantity for the next article (Edit1), as typed.
    QString pendingQuantity() const { return pendingQuantity_; }
    void setPendingQuantity(const QString& text);
    // Valid unless the whole text is a lone sign or decimal separator ("-", ",", "-,").
    bool pendingQuantityValid() const;
    // The quantity it stands for (locale's decimal separator, "." also read); 1 when empty.
    double pendingQuantityValue() const;

    // Sale total (Edit2 shows it with two decimals in the workstation's format; read the number here).
    double total() const { return total_; }
    QString totalText() const;
    void setTotal(double total);

    // "Hacer Factura" (CheckFactura) and "Pasar Cargos a Habitación" (CheckHabi).
    bool factura() const { return factura_; }
    void setFactura(bool on);
    bool cargoHabitacion() const { return cargoHabitacion_; }
    void setCargoHabitacion(bool on);

    // 1 while the screen is open (the screen's Tag): the customer window then offers
    // to assign the customer it shows to the sale.
    int tag() const { return tag_; }
    void setTag(int tag);

    // Results of the dialogs around the sale.
    bool aceptado = false;           // last dialog accepted (tender paid, keypad not cancelled)
    bool facturacancelada = false;   // invoicing was cancelled
    bool camareroaceptado = false;   // the keypad accepted an employee code
    bool cancelarconfirmado = false; // the cancel dialog answered "SI"
    bool pedirprecio = true;         // ask a price when an added article has net price 0
    // The next line is a free component: it goes in at 0 and merges only into a line of
    // the same article that is free as well, never into a charged one.
    bool lineaGratis = false;
    double cantidadAnadida = 1; // quantity of the last article added (its components follow it)
    QString modopago;           // id_modo_pago chosen for the sale
    QString habitacion;         // room number typed for a room charge
    // The article being added: its variation and description, and the article the
    // combination chooser picked.
    int variacion = 0;
    QString descvariacion;
    QString articulocombinado;

  signals:
    void changed();
    void saleChanged();
    void ticketChanged();
    void dateChanged();
    void rateChanged();
    void waiterChanged();
    void tableChanged();
    void warehouseChanged();
    void tillChanged();
    void customerChanged();
    void pendingQuantityChanged();
    void totalChanged();
    void invoiceChanged();
    void roomChargeChanged();
    void tagChanged();

  private:
    template <typename T, typename Signal> void assign(T& member, const T& value, Signal signal);
    template <typename A, typename B, typename Signal>
    void assign(A& first, const A& a, B& second, const B& b, Signal signal);

    qlonglong idVenta_ = 0;
    qlonglong nextTicket_ = 0;
    QString serie_;
    QDate fecha_;
    QString rate_ = QStringLiteral("Default");
    QString tarifa_ = QStringLiteral("Default");
    int idCamarero_ = 0;
    QString camarero_;
    QString camareroAnterior_;
    QString mesa_ = QStringLiteral("00");
    QString idAlmacen_;
    QString almacen_;
    int idCaja_ = 0;
    QString caja_;
    QString cliente_;
    QString dniAlbaran_;
    QString pendingQuantity_;
    double total_ = 0;
    bool factura_ = false;
    bool cargoHabitacion_ = false;
    int tag_ = 0;
};
