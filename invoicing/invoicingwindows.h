#pragma once
#include <QString>
#include <functional>

class QWidget;

// The windows of other areas that invoicing opens; the start-up wiring fills them.
struct InvoicingWindows {
    // The tender: takes the payments (or the refund, with a negative amount) of
    // one document; true when it is paid to the cent.
    struct Tender {
        QString modo; // "factura" or "anulacion"
        double importe = 0;
        int idventa = 0;
        int idfactura = 0;
        QString serie;
        bool autopago = true;
    };
    static std::function<bool(QWidget* parent, const Tender& request)> tender;
    // The keypad asking for an invoice's payment method; empty when none was chosen.
    static std::function<QString(QWidget* parent)> paymentMethod;
    // The customer picker: the chosen customer's DNI, empty when none was chosen.
    // Unset, an invoice takes only the DNI it was given.
    static std::function<QString(QWidget* parent, const QString& dni)> chooseCustomer;
    // The customer's details (the invoice browser's "Ver Cliente").
    static std::function<void(QWidget* parent, const QString& dni)> showCustomer;
    // The till administration window (to open the session) and the tills window.
    static std::function<void(QWidget* parent)> tillAdmin;
    static std::function<void(QWidget* parent)> tills;
};
