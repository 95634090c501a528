#pragma once
#include "core/unitfunciones_ledger.h"
#include "sales/unitentradassalidascaja.h"
#include "sales/unitpagar.h"
#include "tests/support/dialogscript.h"

#include <QDialog>
#include <QList>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// The tender worked the way a cashier works it, for the windows a test scripts.
namespace tenderscript {

// One payment as the cash window takes it: the keys typed over the amount it
// offers (empty: that amount) and the method's button (empty: the default one).
// A payment with keys "x" is given up with "Cancelar".
struct Pay {
    QString keys;
    QString method;
};

inline void cashWindow(DialogScript& script, const Pay& pay) {
    script.modal([pay](QDialog* d) {
        auto* w = qobject_cast<TFrmEntradasSalidasCaja*>(d);
        EXPECT_TRUE(w) << "the cash window was expected";
        if (!w) return int(QDialog::Rejected);
        w->show();
        if (pay.keys == "x") {
            w->BitBtnCancelarClick();
            return w->result();
        }
        for (QChar k : pay.keys)
            w->SpeedButtonClick(k == ',' ? 10 : k.digitValue());
        for (TFrmEntradasSalidasCaja::TBoton* b : w->botones)
            if (b->text() == pay.method) w->formasclick(b);
        w->TodosDerechaClick();
        return w->result();
    });
}

// The next tender runs its automatic round with these payments, then "Salir";
// asked gets the amount it was opened with.
inline void pays(DialogScript& script, const QList<Pay>& payments, double* asked = nullptr) {
    script.modal([asked](QDialog* d) {
        auto* t = qobject_cast<Tfrmpagar*>(d);
        EXPECT_TRUE(t) << "the tender was expected";
        if (!t) return int(QDialog::Rejected);
        if (asked) *asked = t->importe;
        t->show();
        t->Timer2Timer();
        if (t->Timer1->isActive()) t->Timer1Timer();
        if (t->isVisible()) t->cmbaceptarClick();
        return t->result();
    });
    for (const Pay& p : payments)
        cashWindow(script, p);
}

// A payment of the sale as the tender writes it into the ledger.
inline TFrmFunciones::LedgerRow salePayment(qlonglong venta, double importe, const QString& modo, int caja,
                                            int sesion) {
    TFrmFunciones::LedgerRow row;
    row.tipo = "E";
    row.descripcion = "Venta " + QString::number(venta);
    row.fecha = QDate::currentDate();
    row.hora = QTime::currentTime();
    row.importe = importe;
    row.idModoPago = modo;
    row.idCaja = caja;
    row.idApcajas = sesion;
    row.idVenta = venta;
    return row;
}

inline QString pdfText(const QString& file) {
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace tenderscript
