/*
 * Hangs rules on four datasets that ModHotel shares between windows, so they hold whichever window
 * posts or deletes. A rule refuses by throwing Abort, and related rows are deleted in the
 * before-delete event, ahead of the record itself. attach may be called each time a window opens,
 * because once lets each dataset through a single time.
 */
#include "stock/stockrules.h"

#include "core/dialogs.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"

#include <QDate>
#include <QDateTime>

namespace {

// Null and text of nothing but spaces count as blank too.
bool blank(const Dataset& d, const QString& field) {
    return d.value(field).toString().trimmed().isEmpty();
}

// The mark is kept on the dataset itself, so it lasts as long as the dataset does. Without it a
// second attach would capture the first handler and wrap it, and each deletion would then run its
// statements twice.
bool once(Dataset* d, const char* mark) {
    if (d->property(mark).toBool()) return false;
    d->setProperty(mark, true);
    return true;
}

} // namespace

void stockrules::attach() {
    Dataset* almacen = ModHotel->Almacen;
    if (once(almacen, "vekStockRules")) {
        almacen->beforeDelete = [](Dataset& d) {
            if (!dialogs::askYesNo("¿Desea borrar el almacen seleccionado?, recuerde que se borrara el "
                                   "registro de Stock de este almacen",
                                   "Borrar"))
                throw Abort();
            // Reached only after a yes; a no throws above, and both the warehouse and its stock
            // rows stay.
            db::run(d.database(), "delete from almacen_complementg where id_almacen = ?",
                    {d.value("id_almacen")});
        };
        Dataset::Event before = almacen->beforePost;
        almacen->beforePost = [before](Dataset& d) {
            // The earlier handler runs first, so a company it fills in is kept and the default
            // below serves only a field still blank.
            if (before) before(d);
            if (blank(d, "id_empresa")) d.setValue("id_empresa", Tmodzelta::idEmpresa());
        };
    }

    Dataset* proveedores = ModHotel->Proveedores;
    if (once(proveedores, "vekStockRules")) {
        Dataset::Event confirm = proveedores->beforeDelete;
        proveedores->beforeDelete = [confirm](Dataset& d) {
            // If the earlier handler refuses by throwing, the supplier's article links are still
            // untouched.
            if (confirm) confirm(d);
            db::run(d.database(), "delete from pproveedor where id_proveedor = ?", {d.value("id_proveedor")});
        };
    }

    Dataset* albaran = ModHotel->Albaran;
    if (once(albaran, "vekStockRules")) {
        albaran->beforePost = [](Dataset& d) {
            // Both fields together identify a note, so a record lacking either is not sent to the
            // database.
            if (blank(d, "id_albaran") || blank(d, "id_proveedor")) throw Abort();
            if (d.value("fecha_albaran").isNull()) d.setValue("fecha_albaran", QDate::currentDate());
        };
        albaran->onPostError = [](Dataset&, const DbError&) {
            dialogs::messageBox("Se ha producido un error al guardar, Compruebe que el id albaran no exista.",
                                "Atencion", QMessageBox::NoIcon, QMessageBox::Ok);
            throw Abort();
        };
    }

    Dataset* pfactura = ModHotel->pfactura;
    if (once(pfactura, "vekStockRules")) {
        pfactura->onNewRecord = [](Dataset& d) {
            d.setValue("fecha", QDate::currentDate());
            d.setValue("fecha_pago", QDate::currentDate());
            d.setValue("pagada", "N");
        };
        Dataset::Event confirm = pfactura->beforeDelete;
        pfactura->beforeDelete = [confirm](Dataset& d) {
            if (confirm) confirm(d);
            // The supplier is part of the condition, so another supplier's invoice with the same
            // number keeps its note links.
            db::run(d.database(), "delete from albaran_factura where id_factura = ? and id_proveedor = ?",
                    {d.value("id_factura"), d.value("id_proveedor")});
        };
        pfactura->onPostError = [](Dataset&, const DbError& e) {
            dialogs::alert(dialogs::failureText(e));
            throw Abort();
        };
    }
}
