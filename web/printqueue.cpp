#include "web/printqueue.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "printing/unitfunciones_print.h"

#include <QDialog>
#include <QList>
#include <QVariant>
#include <exception>

namespace {

// Sales of this till from yesterday on: a date interval, so the first of a month
// still reaches back to the last day of the month before.
const char* const recentSalesOfTill =
    "select id_venta from ventadirecta where id_caja = ? and fecha_venta >= curdate() - interval 1 day";

bool printDocument(const QString& kind, int idVenta) {
    if (kind == "cocina") return TFrmFunciones::imprimeticketcocina(idVenta, true);
    if (kind == "preticket") return TFrmFunciones::imprimealbaran(idVenta, true);
    return TFrmFunciones::imprimeticket(idVenta, true);
}

QString documentName(const QString& kind) {
    if (kind == "cocina") return TFrmFunciones::knownTranslation("La comanda de cocina");
    if (kind == "preticket") return TFrmFunciones::knownTranslation("El pre-ticket");
    return TFrmFunciones::knownTranslation("El ticket");
}

} // namespace

bool PrintQueue::run(const QString& idcaja) {
    problems_.clear();
    // What the printing says (a printer that is off) belongs to the row's status: a
    // message box every round would come back for as long as the printer stays off.
    QStringList said;
    const dialogs::ScopedHandler collect([&said](dialogs::Call& c) {
        if (!c.text.isEmpty() && !said.contains(c.text)) said << c.text;
        return c.kind == dialogs::Kind::Modal ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    });
    said_ = &said;
    const bool tickets = RegConfig::current().ReadString("CONFIGURACION", "impresorahabilitada", "Y") == "Y";
    bool all = true;
    all &= printRows("cocina", "select id_venta from venta_cocina where id_caja = ?", {idcaja},
                     "delete from venta_cocina where id_venta = ?", true);
    all &= printRows(
        "preticket",
        QString("select id_venta from venta_preticket where id_venta in (%1)").arg(recentSalesOfTill),
        {idcaja}, "delete from venta_preticket where id_venta = ?", true);
    // With ticket printing off at this till the request is answered by not printing.
    all &= printRows(
        "ticket", QString("select id_venta from venta_ticket where id_venta in (%1)").arg(recentSalesOfTill),
        {idcaja}, "delete from venta_ticket where id_venta = ?", tickets);
    said_ = nullptr;
    return all;
}

bool PrintQueue::printRows(const QString& kind, const QString& select, const QVariantList& params,
                           const QString& deleteSql, bool print) {
    QList<int> sales;
    try {
        Dataset& queue = *ModHotel->venta_cocina;
        queue.close();
        queue.setSql(select);
        queue.setParams(params);
        queue.open();
        for (queue.first(); !queue.eof(); queue.next())
            if (!sales.contains(queue.integer("id_venta"))) sales << queue.integer("id_venta");
        queue.close();
    } catch (const DbError& e) {
        problems_ << TFrmFunciones::knownTranslation("No se puede leer la cola de impresión del TPV web:") +
                         "\n" + e.message();
        return false;
    }

    bool all = true;
    for (int idVenta : sales) {
        bool printed = true;
        if (print) {
            said_->clear();
            try {
                printed = printDocument(kind, idVenta);
            } catch (const std::exception& e) {
                printed = false;
                *said_ << QString::fromStdString(e.what());
            }
        }
        if (!printed) {
            all = false;
            QString text =
                TFrmFunciones::knownTranslation(
                    "%1 de la venta %2 no se ha impreso; queda en la cola y se volverá a intentar.")
                    .arg(documentName(kind))
                    .arg(idVenta);
            if (!said_->isEmpty()) text += " (" + said_->join(" ") + ")";
            problems_ << text;
            continue;
        }
        try {
            TFrmFunciones::EjecutaSQL(*ModHotel->consulta10, deleteSql, {idVenta});
        } catch (const DbError& e) {
            all = false;
            problems_ << TFrmFunciones::knownTranslation(
                             "La venta %1 se ha impreso pero sigue en la cola: %2")
                             .arg(idVenta)
                             .arg(e.message());
        }
    }
    return all;
}
