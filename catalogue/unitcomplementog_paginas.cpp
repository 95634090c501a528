// The sub-pages of the edited article: rates, extra families, suppliers, kitchen,
// web shop, sales and goods received.
#include "catalogue/unitcomplementog.h"

#include "catalogue/articlelinks.h"
#include "catalogue/prices.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/unitfunciones_money.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include "ui_unitcomplementog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTreeWidget>

namespace {

// Insert is included, so the printer buttons also work on an article that has not been saved yet.
bool editing(const Dataset& d) {
    return d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert;
}

// The line total less its discount, with both its taxes, as the line's invoice counts it.
const char* lineTotal = "vc.cantidad * vc.precio * (1 - coalesce(vc.descuento, 0) / 100) * "
                        "(1 + (coalesce(vc.avgiva, 0) + coalesce(vc.impuesto2, 0)) / 100)";

} // namespace

// ---------------------------------------------------------------- rates

void TFrmComplementoG::tarifaEditar(int row) {
    if (!qtarifas->isOpen() || row < 0 || row >= qtarifas->recordCount()) return;
    // Makes the clicked rate the current row. tarifaAceptar takes the rate's id from that row, so
    // nothing may move the dataset while the price panel is open.
    qtarifas->moveTo(row);
    ui->LabelTarifa->setText(qtarifas->text("nombre"));
    // The box decides which price is edited, pvptarifa or precio; tarifaAceptar reads the same box
    // to know how to interpret the typed value.
    spinpreciotarifa->setValue(checkpvp->isChecked() ? qtarifas->number("pvptarifa")
                                                     : qtarifas->number("precio"));
    panelpreciotarifa->show();
    spinpreciotarifa->setFocus();
    spinpreciotarifa->selectAll();
}

// Second half of tarifaEditar: it writes the price for the rate on which the dataset was left.
void TFrmComplementoG::tarifaAceptar() {
    if (!qtarifas->isOpen() || qtarifas->recNo() < 0) return;
    const double value = spinpreciotarifa->value();
    // setOwnPrice is given the price with tax. A value typed as pvp goes through unchanged, and
    // otherwise SumaIVA converts it with the article's avgiva.
    const double pvp =
        checkpvp->isChecked() ? value : TFrmFunciones::SumaIVA(value, article().number("avgiva"));
    // The panel stays open after the message, so the price can be corrected.
    if (pvp < 0) {
        dialogs::ShowMessage(
            spanishOrEnglish("El precio no puede ser negativo", "The price can not be negative"));
        return;
    }
    try {
        // A price typed for the rate is the rate's own: the row no longer follows the article.
        if (!prices::setOwnPrice(ModHotel->zeltahotel(), qtarifas->text("id_tarifa"),
                                 article().text("id_complementog"), pvp))
            dialogs::ShowMessage(prices::goneMessage());
        // Refreshes after the "gone" message as well, so the list stops showing a row that no
        // longer exists.
        qtarifas->refresh();
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
    }
    panelpreciotarifa->hide();
}

void TFrmComplementoG::tarifaCancelar() {
    // tarifaEditar has written nothing to the database, so hiding the panel is enough to abandon
    // the change.
    panelpreciotarifa->hide();
}

void TFrmComplementoG::tarifaActivoClick(int row) {
    if (!qtarifas->isOpen() || row < 0 || row >= qtarifas->recordCount()) return;
    // Any value other than 0 counts as active and switches to 0; 0 switches to 1.
    const int now = qtarifas->valueAt(row, "activo").toInt() != 0 ? 0 : 1;
    db::run(ModHotel->zeltahotel(),
            "update comg_tarifa set activo = ? where id_complementog = ? and id_tarifa = ?",
            {now, article().text("id_complementog"), qtarifas->valueAt(row, "id_tarifa")});
    qtarifas->refresh();
}

// ---------------------------------------------------------------- extra families

void TFrmComplementoG::buildTree() {
    // Rebuilds the tree from nothing, so the previous items are deleted and pointers to them must
    // not be kept across this call.
    arbol->clear();
    QSqlDatabase db = ModHotel->zeltahotel();
    // One statement for the whole tree; families whose parent is not shown are left out.
    QSqlQuery q = db::run(db, "select id_tipo_comg, tipo_comg, padre from tipo_comg where cafeteria = 'S' "
                              "order by sort_order, id_tipo_comg");
    // Groups the families by their parent's id. The lists keep the order of the query, so brothers
    // appear by sort_order and then by id. A null parent turns into an empty string, which becomes
    // the key of the top level.
    QHash<QString, QList<QPair<QString, QString>>> children;
    while (q.next())
        children[q.value(2).toString()] << qMakePair(q.value(0).toString(), q.value(1).toString());
    // A std::function is used because the lambda calls itself by name. A null parent item means
    // the new item belongs to the tree itself.
    std::function<void(QTreeWidgetItem*, const QString&)> add = [&](QTreeWidgetItem* parent,
                                                                    const QString& id) {
        for (const auto& c : children.value(id)) {
            // A family recorded as its own parent would otherwise recurse without end. A longer
            // loop is not reached from the top, because its families have their parents inside the
            // loop.
            if (c.first == id) continue;
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(arbol);
            item->setText(0, c.first + "-" + c.second);
            // The id is stored apart from the text, so BtnAddCategoriaClick does not have to cut
            // it out of "id-name", where the name may hold dashes.
            item->setData(0, Qt::UserRole, c.first);
            add(item, c.first);
        }
    };
    // The empty id selects the families without a parent, and the rest follow from them.
    add(nullptr, QString());
    arbol->expandAll();
}

void TFrmComplementoG::BtnAddCategoriaClick() {
    QTreeWidgetItem* node = arbol->currentItem();
    const QString key = article().text("id_complementog");
    if (!node || key.isEmpty() || !tipo_comg_comg->isOpen()) return;
    const QString family = node->data(0, Qt::UserRole).toString();
    QSqlDatabase db = ModHotel->zeltahotel();
    // A family already linked is silently accepted as done, so a repeated click does not add a
    // second row.
    if (db::scalar(db, "select count(*) from tipo_comg_comg where id_complementog = ? and id_tipo_comg = ?",
                   {key, family})
            .toInt() > 0)
        return;
    // The lambda reports what it found and the messages follow after the transaction has ended, so
    // no open dialog keeps it waiting.
    enum class Outcome { Written, ArticleGone, FamilyGone };
    Outcome outcome = Outcome::Written;
    try {
        outcome = db::writeTransaction(db, [&] {
            // The article and the family are checked where the link is written.
            SqlTransaction write(db);
            // Leaving here or on the next check skips the commit and nothing has been inserted.
            // The article is tested first, so if both are gone the user is told about the article.
            if (!articleLinks::missingArticles(db, {key}).isEmpty()) return Outcome::ArticleGone;
            if (!articleLinks::rowExists(db, "tipo_comg", "id_tipo_comg", family)) return Outcome::FamilyGone;
            db::run(db, "insert into tipo_comg_comg (id_tipo_comg, id_complementog) values (?, ?)",
                    {family, key});
            write.commit();
            return Outcome::Written;
        });
    } catch (const DbError&) {
        return; // a refused extra family is dropped
    }
    if (outcome == Outcome::ArticleGone) {
        articleGone();
        return;
    }
    if (outcome == Outcome::FamilyGone) {
        dialogs::ShowMessage(
            articleLinks::goneMessage("La categoría " + node->text(0), "The category " + node->text(0)));
        // The tree still shows the vanished family; building it again removes the node. The
        // message above must come first, because it reads the node's text and buildTree deletes
        // the node.
        buildTree();
        return;
    }
    tipo_comg_comg->refresh();
}

void TFrmComplementoG::categoriaEliminar(int row) {
    if (!tipo_comg_comg->isOpen() || row < 0 || row >= tipo_comg_comg->recordCount()) return;
    // Removes just the link; the family itself and the article's main family are not touched.
    db::run(ModHotel->zeltahotel(),
            "delete from tipo_comg_comg where id_complementog = ? and id_tipo_comg = ?",
            {article().text("id_complementog"), tipo_comg_comg->valueAt(row, "id_tipo_comg")});
    tipo_comg_comg->refresh();
}

// ---------------------------------------------------------------- suppliers

void TFrmComplementoG::articleGone() {
    // Shared ending for links refused because the article was deleted elsewhere. The name is read
    // before the edit is cancelled and the list recalculated, while the article's row is still at
    // hand.
    const QString name = article().text("complementog");
    dialogs::ShowMessage(articleLinks::goneMessage("El producto " + name, "The product " + name));
    // Back to the list as the server holds it now.
    Dataset& a = article();
    // The unsaved edit is dropped, as there is no longer a row to save it to.
    if (editing(a)) a.cancel();
    // The list page is enabled before it is selected, in case it was disabled during editing.
    contenedor->setTabEnabled(0, true);
    contenedor->setCurrentIndex(0);
    CalculaLimite();
}

void TFrmComplementoG::proveedorAsignar(int row) {
    Dataset* available = ModHotel->Proveedores;
    if (!available->isOpen() || row < 0 || row >= available->recordCount()) return;
    QSqlDatabase db = ModHotel->zeltahotel();
    // Supplier and article are taken before the transaction, so the checks and the insert work
    // with the same pair.
    const QVariant supplier = available->valueAt(row, "id_proveedor");
    const QString key = article().text("id_complementog");
    enum class Outcome { Written, ArticleGone, SupplierGone };
    const Outcome outcome = db::writeTransaction(db, [&] {
        // The supplier and the article are checked where the link is written.
        SqlTransaction write(db);
        if (!articleLinks::missingArticles(db, {key}).isEmpty()) return Outcome::ArticleGone;
        if (!articleLinks::rowExists(db, "proveedor", "id_proveedor", supplier)) return Outcome::SupplierGone;
        db::run(db, "insert into pproveedor (id_complementog, id_proveedor) values (?, ?)", {key, supplier});
        write.commit();
        return Outcome::Written;
    });
    if (outcome == Outcome::ArticleGone) {
        articleGone();
        return;
    }
    if (outcome == Outcome::SupplierGone) {
        // The name must be read before the refresh, after which the same row number may belong to
        // another supplier or to none.
        const QString name = available->valueAt(row, "Razon_Social").toString();
        dialogs::ShowMessage(articleLinks::goneMessage("El proveedor " + name, "The supplier " + name));
        available->refresh();
        return;
    }
    // Both lists are read again after a link is made, and proveedorEliminar does the same after
    // one is removed, so the two grids stay in step.
    qproveedores->refresh();
    available->refresh();
}

void TFrmComplementoG::proveedorEliminar(int row) {
    if (!qproveedores->isOpen() || row < 0 || row >= qproveedores->recordCount()) return;
    db::run(ModHotel->zeltahotel(), "delete from pproveedor where id_complementog = ? and id_proveedor = ?",
            {article().text("id_complementog"), qproveedores->valueAt(row, "id_proveedor")});
    qproveedores->refresh();
    ModHotel->Proveedores->refresh();
}

// ---------------------------------------------------------------- kitchen

void TFrmComplementoG::impresoraSeleccionar(bool copy) {
    Dataset& a = article();
    // A printer can be changed just while the article is being edited. The value goes into the
    // record and reaches the database with the article's save, unlike the links on the other
    // pages, which are written at once.
    if (!a.isOpen() || !editing(a)) return;
    // copy chooses field and combo together: true works with impresora2, false with impresora. The
    // line below shows the stored value in the matching edit box.
    a.setValue(copy ? "impresora2" : "impresora", (copy ? comboimpresoras2 : ComboImpresoras)->currentText());
    (copy ? ui->DBEditImpresora2 : ui->DBEditImpresora)->setText(a.text(copy ? "impresora2" : "impresora"));
}

// Counterpart of impresoraSeleccionar, with the same condition and the same meaning of copy; it
// empties the field and its box.
void TFrmComplementoG::impresoraEliminar(bool copy) {
    Dataset& a = article();
    if (!a.isOpen() || !editing(a)) return;
    a.setValue(copy ? "impresora2" : "impresora", QString());
    (copy ? ui->DBEditImpresora2 : ui->DBEditImpresora)->clear();
}

void TFrmComplementoG::notaAsignar(int row) {
    if (!qnotas->isOpen() || row < 0 || row >= qnotas->recordCount()) return;
    const QString key = article().text("id_complementog");
    const QVariant note = qnotas->valueAt(row, "id_nota");
    QSqlDatabase db = ModHotel->zeltahotel();
    // A note already assigned to the article is left as it is, which avoids a duplicate row and an
    // unneeded refresh.
    if (db::scalar(db, "select count(*) from pnotacocina where id_complementog = ? and id_nota = ?",
                   {key, note})
            .toInt() > 0)
        return;
    db::run(db, "insert into pnotacocina (id_complementog, id_nota) values (?, ?)", {key, note});
    qpnotacocina->refresh();
}

void TFrmComplementoG::notaEliminar(int row) {
    if (!qpnotacocina->isOpen() || row < 0 || row >= qpnotacocina->recordCount()) return;
    // Takes the note off this article alone; the note stays in the general list for others.
    db::run(ModHotel->zeltahotel(), "delete from pnotacocina where id_complementog = ? and id_nota = ?",
            {article().text("id_complementog"), qpnotacocina->valueAt(row, "id_nota")});
    qpnotacocina->refresh();
}

// ---------------------------------------------------------------- web shop

void TFrmComplementoG::tiendasClick() {
    const QString key = article().text("id_complementog");
    if (key.isEmpty()) return;
    QSqlDatabase db = ModHotel->zeltahotel();
    // Brings the links into line with the ticks for the whole list. One transaction covers the
    // shops, so a failure does not commit some of them and leave the rest.
    db::writeTransaction(db, [&] {
        SqlTransaction write(db);
        for (int i = 0; i < checktiendas->count(); ++i) {
            // The id is the part of the item's text before the first dash: "3-Centro" gives "3".
            // Whatever fills the list must keep that form, since the id is not stored anywhere
            // else that this loop looks.
            const QString shopId = checktiendas->item(i)->text().section('-', 0, 0);
            // Anything but a full tick removes the link. Deleting one that does not exist affects
            // no rows, so no check is needed on this side.
            if (checktiendas->item(i)->checkState() != Qt::Checked) {
                db::run(db, "delete from opencart_comg where id_complementog = ? and id_opencart = ?",
                        {key, shopId});
            } else if (db::scalar(
                           db,
                           "select count(*) from opencart_comg where id_complementog = ? and id_opencart = ?",
                           {key, shopId})
                           .toInt() == 0) {
                // Reached for a ticked shop with no link yet, so running the method twice with the
                // same ticks changes nothing the second time.
                db::run(db, "insert into opencart_comg (id_complementog, id_opencart) values (?, ?)",
                        {key, shopId});
            }
        }
        write.commit();
    });
}

// ---------------------------------------------------------------- sales and goods received

void TFrmComplementoG::loadVentas() {
    // While loading_ is set the call is ignored, so changes to the dates during loading do not
    // start these queries.
    if (loading_) return;
    const QString key = article().text("id_complementog");
    if (key.isEmpty() || !article().isOpen() || article().recNo() < 0) return;
    // Both dates belong to the period: the queries compare with >= and <=. The year-month-day form
    // is the one SQL understands whatever the local settings.
    const QString from = FechaDesde->date().toString("yyyy-MM-dd"),
                  to = FechaHasta->date().toString("yyyy-MM-dd");
    try {
        qtotalventas->close();
        // lineTotal replaces %1: 2 units at 10 with 10 % discount and 10 % tax give 2 * 10 * 0.9 *
        // 1.1 = 19.8. The sum is rounded once at the end, not line by line. Without sales the
        // result is one row of nulls. This query alone asks for closed sales, so the lists below
        // may add up differently.
        qtotalventas->setSql(
            QString("select sum(vc.cantidad) Ventas, round(sum(%1), 2) as Total from ventadirecta v, "
                    "ventadir_comg vc where v.id_venta = vc.id_venta and v.cerrada = 'S' and "
                    "vc.id_complementog = ? and v.fecha_venta >= ? and v.fecha_venta <= ?")
                .arg(lineTotal));
        qtotalventas->setParams({key, from, to});
        qtotalventas->open();
        showGrid(gridtotales, qtotalventas, {"Ventas", "Total"}, {"Ventas", "Total"});

        // Each ticket with this article's quantity and total on it, in one statement.
        qtickets->close();
        // The inner select finds tickets with this article on a sale within the dates; the outer
        // one adds up the article over the whole ticket. A ticket spread over several sales
        // therefore shows its full quantity, even if one of them falls outside the period. Sales
        // without a ticket number are left out.
        qtickets->setSql(
            QString("select v.serie, v.id_tiquet, sum(vc.cantidad) as cantidad, round(sum(%1), 2) as "
                    "total from ventadirecta v join ventadir_comg vc on vc.id_venta = v.id_venta where "
                    "vc.id_complementog = ? and (v.serie, v.id_tiquet) in (select distinct serie, "
                    "id_tiquet from ventadirecta where id_venta in (select id_venta from ventadir_comg "
                    "where id_complementog = ?) and id_tiquet is not null and fecha_venta >= ? and "
                    "fecha_venta <= ?) group by v.serie, v.id_tiquet order by v.serie, v.id_tiquet")
                .arg(lineTotal));
        // The order follows the question marks: the article for the outer sum, the article again
        // for the inner select, then the two dates.
        qtickets->setParams({key, key, from, to});
        qtickets->open();
        qtickets->addCalculatedField("mostrar", [](const Dataset&) -> QVariant { return "Mostrar"; });
        showGrid(gridtickets, qtickets, {"serie", "id_tiquet", "cantidad", "total", "mostrar"},
                 {"Serie", "Ticket", "Cantidad", "Total", "Mostrar"});

        qfacturas->close();
        // Same pattern as the tickets, but the invoice number is on the line and not on the sale.
        // Lines of one sale can thus count towards different invoices, and the sale is consulted
        // just for its date.
        qfacturas->setSql(
            QString("select vc.serie, vc.id_factura, sum(vc.cantidad) as cantidad, round(sum(%1), 2) as "
                    "total from ventadir_comg vc where vc.id_complementog = ? and (vc.serie, "
                    "vc.id_factura) in (select distinct serie, id_factura from ventadir_comg where "
                    "id_complementog = ? and id_factura is not null and id_venta in (select id_venta "
                    "from ventadirecta where fecha_venta >= ? and fecha_venta <= ?)) group by "
                    "vc.serie, vc.id_factura order by vc.serie, vc.id_factura")
                .arg(lineTotal));
        qfacturas->setParams({key, key, from, to});
        qfacturas->open();
        qfacturas->addCalculatedField("mostrar", [](const Dataset&) -> QVariant { return "Mostrar"; });
        showGrid(gridfacturas, qfacturas, {"serie", "id_factura", "cantidad", "total", "mostrar"},
                 {"Serie", "Factura", "Cantidad", "Total", "Mostrar"});
    } catch (const DbError& e) {
        // The three queries share this handler, so a failure in one skips those after it.
        dialogs::alert(dialogs::failureText(e));
    }
}

void TFrmComplementoG::ticketMostrar(int row) {
    if (!qtickets->isOpen() || row < 0 || row >= qtickets->recordCount()) return;
    // The window is opened through a callback that may not have been set; calling an empty
    // std::function would throw, so the user gets a message instead.
    if (!windows.showTicket) {
        dialogs::ShowMessage("Ventana no disponible todavía");
        return;
    }
    // Series and number go together, as the list groups tickets by the pair.
    windows.showTicket(qtickets->valueAt(row, "serie").toString(),
                       qtickets->valueAt(row, "id_tiquet").toString());
}

void TFrmComplementoG::facturaMostrar(int row) {
    if (!qfacturas->isOpen() || row < 0 || row >= qfacturas->recordCount()) return;
    // Same arrangement as for tickets, with its own callback, so one window can be available
    // without the other.
    if (!windows.showInvoice) {
        dialogs::ShowMessage("Ventana no disponible todavía");
        return;
    }
    windows.showInvoice(qfacturas->valueAt(row, "serie").toString(),
                        qfacturas->valueAt(row, "id_factura").toString());
}

void TFrmComplementoG::albaranClick(int row) {
    if (!qalbaranes->isOpen() || row < 0 || row >= qalbaranes->recordCount()) return;
    if (!windows.showGoodsReceived) {
        dialogs::ShowMessage("Ventana no disponible todavía");
        return;
    }
    // A delivery note is passed with its date as well as its id, both read from the clicked row
    // and not from the current one.
    windows.showGoodsReceived(qalbaranes->valueAt(row, "id_albaran").toString(),
                              qalbaranes->valueAt(row, "fecha").toDate());
}
