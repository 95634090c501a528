#include "core/unitmodhotel.h"
#include "core/invoicefigures.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QDate>

TModHotel* ModHotel = nullptr;

TModHotel::TModHotel(QObject* parent) : QObject(parent) {
    setObjectName("ModHotel");
#define VEK_CREATE_DATASET(n, statement)                                                                     \
    n = new Dataset(#n, connectionName, this);                                                               \
    n->setSql(statement);                                                                                    \
    byName_[QString(#n).toLower()] = n;
    VEK_MODHOTEL_DATASETS(VEK_CREATE_DATASET)
#undef VEK_CREATE_DATASET
    ConsultaZeltaNet = new Dataset("ConsultaZeltaNet", zeltanetConnectionName, this);
    byName_["consultazeltanet"] = ConsultaZeltaNet;

    setKeys();
    setSaleRules();
    setTillRules();
    setPeopleRules();
    setDiningRules();
    setOtherRules();
    setCatalogueRules();
}

// A ledger row still being saved when the module goes is not stored.
TModHotel::~TModHotel() = default;

QSqlDatabase TModHotel::zeltahotel() const {
    return QSqlDatabase::database(connectionName, false);
}

Dataset* TModHotel::dataset(const QString& name) const {
    return byName_.value(name.toLower(), nullptr);
}

void TModHotel::confirmDelete() {
    if (!dialogs::askYesNo(TextoMensaje("deseaborrar"), "Vek", QMessageBox::Warning)) throw Abort();
}

void TModHotel::missingData() {
    dialogs::ShowMessage(TextoMensaje("faltandatos"));
    throw Abort();
}

const QStringList& TModHotel::closedSaleStates() {
    static const QStringList states = {"S", "R", "I", "A", "O", "C"};
    return states;
}

QString TModHotel::saleOpenSql(const QString& column) {
    return "COALESCE(" + column + ", '') NOT IN ('" + closedSaleStates().join("', '") + "')";
}

QString TModHotel::serieFactura() {
    return RegConfig::current().ReadString("CONFIGURACION", "SerieFactura", "F");
}

// A refusal of the server told in the table's own words; the row stays as it was.
static Dataset::ErrorEvent refusedWith(const QString& text, const QString& caption) {
    return [text, caption](Dataset&, const DbError&) {
        dialogs::messageBox(text, caption, QMessageBox::NoIcon, QMessageBox::Ok);
        throw Abort();
    };
}

static bool blank(const Dataset& d, const QString& field) {
    return d.value(field).toString().trimmed().isEmpty();
}

// ---------------------------------------------------------------- keys

void TModHotel::setKeys() {
    // Text keys are numbered through the indexed numeric copy (<key>_n) the schema
    // keeps of each of them, integer keys through MAX() over their own index.
    enum Kind { Text, Integer, IntegerShownPadded };
    struct Plain {
        Dataset* ds;
        const char* column;
        int width;
        Kind kind;
        const char* table;
    };
    const Plain plain[] = {
        {tipo_comg, "id_tipo_comg", 4, Text, "tipo_comg"},
        {traspaso, "id_traspaso", 5, Text, "traspasos"},
        {ventadirecta, "id_venta", 0, Integer, "ventadirecta"},
        {Proveedores, "id_proveedor", 2, Text, "proveedor"},
        {ReservaHora, "id_reserva", 0, Text, "reservahora"},
        {Salon, "id_salon", 2, Text, "salon"},
        {Mesa, "num_mesa", 2, Text, "mesa"},
        {Modo_Pago, "id_modo_pago", 0, Text, "modo_pago"},
        {notacocina, "id_nota", 4, Text, "notacocina"},
        // The row holds "01" as the employee window shows it; the server keeps 1.
        {Camareros, "id_camarero", 2, IntegerShownPadded, "camareros"},
        {Tallas, "id_talla", 2, Text, "tallas"},
        {Tarifa, "id_tarifa", 0, Text, "tarifa"},
        {Tipo_cliente, "id_tipo_cliente", 2, Text, "tipo_cliente"},
        {Almacen, "id_almacen", 2, Text, "almacen"},
        {APCajas, "id_apcajas", 0, Integer, "apcajas"},
        {Colores, "id_color", 2, Text, "colores"},
        {Inventario, "id_inventario", 12, Text, "inventario"},
        {fabricante, "id", 0, Text, "fabricante"},
        {Auxiliar, "id", 0, Integer, "auxiliar"},
        {Impresoras, "id_impresora", 3, Text, "impresoras"},
        // A ledger row is numbered when it is saved, together with its balance (the till rules).
    };
    for (const Plain& p : plain) {
        KeyWriter::Rule r;
        r.column = p.column;
        r.width = p.width;
        r.integer = p.kind == Integer;
        QString of = p.kind == Text ? QString(p.column) + "_n" : QString(p.column);
        r.highest = QString("select max(%1) from %2").arg(of, p.table);
        keys.add(p.ds, r);
    }

    // Articles are numbered per company and centre (of the current centre).
    KeyWriter::Rule article;
    article.column = "id_complementog";
    article.width = 5;
    article.highest =
        "select max(id_complementog_n) from complementog where id_empresa = ? and id_centro = ?";
    article.params = [](const Dataset&) {
        return QVariantList{Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()};
    };
    keys.add(complementog, article);

    // Pictures are numbered per article.
    KeyWriter::Rule picture;
    picture.column = "id_foto";
    picture.highest =
        "select max(id_foto_n) from foto_complementog where id_tipo_comg = ? and id_complementog = ?";
    picture.params = [](const Dataset& d) {
        return QVariantList{d.text("id_tipo_comg"), d.text("id_complementog")};
    };
    keys.add(foto_complementog, picture);

    // Values set on a new row together with the key.
    const QHash<Dataset*, Dataset::Event> defaults = {
        {traspaso,
         [this](Dataset& d) {
             d.setValue("Fecha", QDate::currentDate());
             if (Almacen->isOpen() && !Almacen->isEmpty()) {
                 d.setValue("id_almacen_proveedor", Almacen->value("id_almacen"));
                 d.setValue("id_almacen_destino", Almacen->value("id_almacen"));
             }
         }},
        {ventadirecta, [](Dataset& d) { d.setValue("comensales", 1); }},
        {ReservaHora, [](Dataset& d) { d.setValue("fecha_ini", QDate::currentDate()); }},
        {Mesa,
         [](Dataset& d) {
             d.setValue("izq", "0");
             d.setValue("top", "0");
         }},
    };
    // What a refused save says when it is not a number another workstation took meanwhile.
    const QHash<Dataset*, Dataset::ErrorEvent> refusals = {
        {Mesa,
         refusedWith("No es posible guardar, compruebe que no exista ya este Número de Mesa", "Atencion")},
    };
    for (const Plain& p : plain) {
        p.ds->onNewRecord = [this, extra = defaults.value(p.ds)](Dataset& d) {
            keys.assign(d);
            if (extra) extra(d);
        };
        // A new row that meets another workstation's row with the same number takes the next one.
        p.ds->onPostError = keys.saveError(refusals.value(p.ds));
    }
    complementog->onNewRecord = [this](Dataset& d) { keys.assign(d); };
    complementog->onPostError = keys.saveError();
    foto_complementog->onNewRecord = [this](Dataset& d) {
        // A picture belongs to the article shown; its number counts within that article.
        // Only an article a window has read counts: asking the article list whether it
        // is empty would read every article of a list not read yet.
        if (complementog->isOpen() && complementog->recNo() >= 0) {
            d.setValue("id_tipo_comg", complementog->value("id_tipo_comg"));
            d.setValue("id_complementog", complementog->value("id_complementog"));
        }
        keys.assign(d);
    };
    foto_complementog->onPostError = keys.saveError();
}

// ---------------------------------------------------------------- sales and tickets

void TModHotel::setSaleRules() {
    ventadirecta->beforePost = [](Dataset& d) { d.setValue("serie", serieFactura()); };
    // A stored ticket keeps its series: it is part of the ticket's number, and another
    // workstation's series would move the ticket into a series it was never issued in.
    tiquet->beforePost = [](Dataset& d) {
        if (d.state() == Dataset::State::Insert || blank(d, "serie")) d.setValue("serie", serieFactura());
    };

    // ventadir_comg always holds the lines of the current sale.
    connect(ventadirecta, &Dataset::currentChanged, this, [this] { followSale(true); });
    connect(ventadirecta, &Dataset::rowsReset, this, [this] { followSale(false); });
    connect(ventadirecta, &Dataset::rowChanged, this, [this] { followSale(false); });

    // Line amounts. The discount counts with its decimals everywhere, so that the sales
    // screen shows the same line total as the ticket and the invoice.
    auto lineBase = [](const Dataset& d) {
        return d.number("cantidad") * TFrmFunciones::RestaDto(d.number("precio"), d.number("descuento"));
    };
    ventadir_comg->addCalculatedField("subtotal", [lineBase](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        return lineBase(d);
    });
    ventadir_comg->addCalculatedField("totlinea", [lineBase](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        return TFrmFunciones::SumaIVA(lineBase(d), d.number("avgiva"));
    });
    ventadir_comg->addCalculatedField("ivaamp", [lineBase](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        double base = lineBase(d);
        return TFrmFunciones::SumaIVA(base, d.number("avgiva")) - base;
    });
    // Ticket and invoice lines carry both taxes; lintiquet2 only the first.
    for (Dataset* lines : {LinTiquet, LinFactura})
        lines->addCalculatedField("totlinea", [](const Dataset& d) -> QVariant {
            if (d.isEmpty()) return {};
            return TFrmFunciones::lineTotal(d.number("cantidad"), d.number("precio"), d.number("descuento"),
                                            d.number("avgiva"), d.number("impuesto2"));
        });
    lintiquet2->addCalculatedField("totlinea", [lineBase](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        return TFrmFunciones::SumaIVA(lineBase(d), d.number("avgiva"));
    });

    // The customer's name on tickets and invoices.
    for (Dataset* doc : {tiquet, Factura}) {
        const QString key = doc == tiquet ? "id_tiquet" : "id_factura";
        doc->addCalculatedField("nomcliente", [this, key](const Dataset& d) -> QVariant {
            if (d.isEmpty() || d.isNull(key)) return {};
            return customerField(d.value("dni"), 0);
        });
        doc->addCalculatedField("apecliente", [this, key](const Dataset& d) -> QVariant {
            if (d.isEmpty() || d.isNull(key)) return {};
            return customerField(d.value("dni"), 1);
        });
        connect(doc, &Dataset::rowsReset, this, [this] { customers_.clear(); });
    }
    tiquet->addCalculatedField("subtotal", [](const Dataset&) { return QVariant(); });
    tiquet->addCalculatedField("impuestos", [](const Dataset&) { return QVariant(); });
    tiquet->addCalculatedField("NomCaja", [this](const Dataset& d) -> QVariant {
        if (d.isEmpty() || d.isNull("id_caja")) return {};
        QString id = d.text("id_caja");
        auto it = tills_.find(id);
        if (it == tills_.end())
            it = tills_.insert(id, db::scalar(zeltahotel(), "select nombre from cajas where id_caja = ?",
                                              {d.value("id_caja")})
                                       .toString());
        return *it;
    });
    connect(tiquet, &Dataset::rowsReset, this, [this] { tills_.clear(); });

    // Invoice totals from the lines of the invoice's sales.
    Factura->addCalculatedField("bi", [this](const Dataset& d) { return invoiceTotal(d, 0); });
    Factura->addCalculatedField("ci", [this](const Dataset& d) { return invoiceTotal(d, 1); });
    Factura->addCalculatedField("tf", [this](const Dataset& d) { return invoiceTotal(d, 2); });
    connect(Factura, &Dataset::rowsReset, this, [this] { invoiceTotals_.clear(); });
    connect(Factura, &Dataset::rowChanged, this, [this] { invoiceTotals_.clear(); });
}

void TModHotel::followSale(bool always) {
    Dataset& sale = *ventadirecta;
    if (!sale.isOpen() || sale.isEmpty() || !sale.hasField("id_venta")) return;
    QVariant id = sale.value("id_venta");
    if (id.isNull()) return;
    bool same = id.toString() == linesOfSale_.toString() && ventadir_comg->isOpen();
    // Opening the sales runs both the reset and the scroll: read the lines once.
    bool justRead = followed_;
    followed_ = false;
    if (same && (!always || justRead)) return;
    const bool none = newSale_ && ventadirecta->state() != Dataset::State::Edit;
    try {
        // A line being edited is saved first; a line the server refuses stays where it is.
        if (ventadir_comg->state() == Dataset::State::Edit ||
            ventadir_comg->state() == Dataset::State::Insert)
            if (!ventadir_comg->tryPost()) return;
        const QString sql = "select * from ventadir_comg where id_venta = ?";
        if (ventadir_comg->sql() != sql || !ventadir_comg->isOpen()) ventadir_comg->setSql(sql);
        ventadir_comg->setParams({id});
        // Read only when someone looks at them; a new sale's lines are not looked at before it has any.
        if (none)
            ventadir_comg->openDeferred();
        else
            ventadir_comg->open();
        linesOfSale_ = id;
        followed_ = !always;
    } catch (const DbError&) {
    }
}

QString TModHotel::customerField(const QVariant& dni, int which) const {
    if (dni.isNull()) return {};
    QString key = dni.toString();
    auto it = customers_.find(key);
    if (it == customers_.end()) {
        QStringList names{QString(), QString()};
        QSqlQuery q = db::run(zeltahotel(), "select nombre, apellidos from cliente where dni = ?", {key});
        if (q.next()) names = {q.value(0).toString(), q.value(1).toString()};
        it = customers_.insert(key, names);
    }
    return it->value(which);
}

QVariant TModHotel::invoiceTotal(const Dataset& factura, int which) const {
    if (factura.isEmpty() || factura.isNull("id_factura")) return {};
    QString key = factura.text("serie") + "/" + factura.text("id_factura");
    auto it = invoiceTotals_.find(key);
    if (it == invoiceTotals_.end()) {
        // The figures the invoice prints, from its tax rows.
        const invoicefigures::Totals t = invoicefigures::invoiceTotals(
            zeltahotel(), factura.text("serie"), factura.value("id_factura").toLongLong());
        it = invoiceTotals_.insert(key, {t.bi, t.ci, t.tf});
    }
    return it->at(which);
}

// ---------------------------------------------------------------- till and ledger

void TModHotel::setTillRules() {
    PagosCobros->beforePost = [this](Dataset& d) {
        if (blank(d, "id_modo_pago") || blank(d, "id_caja")) missingData();
        // A stored row keeps its number and balance: the running balance is ordered by it.
        if (d.state() == Dataset::State::Insert) priceLedgerRow(d);
    };
    PagosCobros->afterPost = [this](Dataset&) { endLedgerWrite(true); };
    PagosCobros->onPostError = [this](Dataset& d, const DbError& e) { ledgerSaveError(d, e); };
    PagosCobros->beforeDelete = [](Dataset&) { confirmDelete(); };

    // At most one payment method is the default. The others lose it once this row
    // is saved, so a refused save leaves the old default standing.
    Modo_Pago->afterPost = [this](Dataset& d) {
        if (d.text("defecto") == "Y")
            db::run(zeltahotel(), "update modo_pago set defecto = 'N' where id_modo_pago <> ?",
                    {d.value("id_modo_pago")});
        d.refresh();
    };
    Modo_Pago->beforeDelete = [](Dataset& d) {
        confirmDelete();
        static const QStringList kept = {"1", "01", "3", "03"};
        if (kept.contains(d.text("id_modo_pago"))) {
            dialogs::ShowMessage(TextoMensaje("noelimfpago"));
            throw Abort();
        }
    };
}

// The balance and the key of a new ledger row, read while the till is locked. The
// lock is held until the dataset has stored the row (afterPost commits), so no
// other workstation builds on the same previous row; inside a transaction of the
// caller's, the row joins it.
void TModHotel::priceLedgerRow(Dataset& pagos) {
    // A write whose end was never reached (its row is saved) is finished first.
    if (ledgerWrite_ && !ledgerRetrying_) endLedgerWrite(true);
    for (int attempt = 1;; ++attempt) {
        if (!ledgerWrite_ || ledgerWrite_->abandoned()) {
            ledgerWrite_ = std::make_unique<SqlTransaction>(pagos.database());
            ledgerOwnTransaction_ = ledgerWrite_->outermost();
        }
        TFrmFunciones::LedgerRow row;
        row.tipo = pagos.text("tipo");
        row.importe = pagos.number("importe");
        row.idCaja = pagos.integer("id_caja");
        row.idApcajas = pagos.value("id_apcajas");
        try {
            TFrmFunciones::priceLedgerRow(pagos.database(), row, ledgerKeyTaken_);
        } catch (const DbError& e) {
            // A deadlock victim lost its whole transaction: only one of ours is run again.
            const bool again = e.isRetryable() && ledgerOwnTransaction_ && attempt < db::writeTries;
            endLedgerWrite(false);
            if (!again) throw;
            db::pauseBeforeRetry(attempt);
            continue;
        } catch (...) {
            endLedgerWrite(false);
            throw;
        }
        pagos.setValue("importe", row.importe);
        pagos.setValue("saldo", row.saldo);
        pagos.setValue("id_pagoscobros", row.idPagoscobros);
        return;
    }
}

void TModHotel::ledgerSaveError(Dataset& pagos, const DbError& first) {
    // A save tried by the loop below: its refusal goes back to the loop.
    if (ledgerRetrying_) return;
    DbError last = first;
    if (pagos.state() == Dataset::State::Insert) {
        struct Retrying {
            bool& flag;
            explicit Retrying(bool& f) : flag(f) { flag = true; }
            ~Retrying() { flag = false; }
        } retrying(ledgerRetrying_);
        for (int attempt = 1; attempt < KeyWriter::maxTries; ++attempt) {
            // Another workstation's row took the key (the same transaction goes on with
            // the next one), or our own transaction was a deadlock victim (all again).
            if (last.isDuplicateKey())
                ledgerKeyTaken_ = pagos.value("id_pagoscobros").toLongLong();
            else if (last.isRetryable() && ledgerOwnTransaction_) {
                endLedgerWrite(false);
                db::pauseBeforeRetry(attempt);
            } else
                break;
            try {
                pagos.post();
                return; // saved
            } catch (const DbError& again) {
                last = again;
            }
        }
    }
    endLedgerWrite(false);
    throw last;
}

void TModHotel::endLedgerWrite(bool commit) {
    std::unique_ptr<SqlTransaction> write = std::move(ledgerWrite_);
    ledgerKeyTaken_ = 0;
    // A refused save that ended the transaction under it left nothing to commit.
    if (write && commit && !write->abandoned()) write->commit();
    // Without a commit the guard rolls back what it started.
}

// ---------------------------------------------------------------- staff and customers

void TModHotel::setPeopleRules() {
    Camareros->beforePost = [this](Dataset& d) {
        // Employees without a code (they do not log in with one) do not clash with each other.
        if (blank(d, "clavecamarero")) return;
        QVariant other = db::scalar(
            zeltahotel(), "select count(*) from camareros where id_camarero <> ? and clavecamarero = ?",
            {d.value("id_camarero"), d.value("clavecamarero")});
        if (other.toInt() > 0) {
            dialogs::alert("Error contraseña repetida / Error duplicate password");
            throw Abort();
        }
    };
    Camareros->beforeDelete = [](Dataset&) { confirmDelete(); };
    Camareros->onDeleteError = refusedWith(
        "No es posible borrar el registro, existen ventas relacionadas, debera desmarcar la opción de Activo",
        "Borrar");

    Cliente->onNewRecord = [this](Dataset& d) {
        if (tipo_doc->isOpen() && !tipo_doc->isEmpty())
            d.setValue("id_tipo_doc", tipo_doc->value("id_tipo_doc"));
        if (Tipo_cliente->isOpen() && !Tipo_cliente->isEmpty())
            d.setValue("id_tipo_cliente", Tipo_cliente->value("id_tipo_cliente"));
    };
    Cliente->beforePost = [](Dataset& d) {
        if (blank(d, "id_tipo_cliente") || blank(d, "id_tipo_doc") || blank(d, "dni")) missingData();
        if (d.hasField("id_pais")) d.setValue("id_pais", "11");
    };
    Cliente->beforeDelete = [this](Dataset& d) {
        confirmDelete();
        if (db::scalar(zeltahotel(), "select count(*) from tiquet where dni = ?", {d.text("dni")}).toInt() >
            0) {
            dialogs::alert(
                spanishOrEnglish("No se puede borrar el cliente: tiene tickets a su nombre.",
                                 "The customer cannot be deleted: there are tickets in their name."));
            throw Abort();
        }
    };
    Cliente->onDeleteError = [](Dataset&, const DbError& e) {
        dialogs::alert(dialogs::failureText(
            e, spanishOrEnglish("No se ha podido borrar el cliente.", "The customer could not be deleted.")));
        throw Abort();
    };
    // Names shown on tickets and invoices follow the customer's row.
    auto forget = [this](Dataset&) { customers_.clear(); };
    Cliente->afterPost = forget;
    Cliente->afterDelete = forget;

    for (Dataset* d : {tipo_doc, Tipo_cliente})
        d->beforeDelete = [](Dataset&) { confirmDelete(); };
}

// ---------------------------------------------------------------- dining room

void TModHotel::setDiningRules() {
    // A table number already in use is refused with its message by the key writer's save-error rule.
    Mesa->beforeDelete = [](Dataset& d) {
        if (d.text("num_mesa") == "00") {
            dialogs::ShowMessage("No es posible eliminar la mesa por defecto");
            throw Abort();
        }
    };
    Salon->beforeDelete = [](Dataset&) { confirmDelete(); };

    ReservaHora->beforePost = [](Dataset& d) {
        if (blank(d, "num_mesa")) missingData();
        d.setValue("fecha_fin", d.value("fecha_ini"));
    };
}

// ---------------------------------------------------------------- other tables

void TModHotel::setOtherRules() {
    // A till and a supplier are picked by their name: an empty one would be a blank line in
    // every list.
    Cajas->beforePost = [](Dataset& d) {
        if (blank(d, "nombre")) {
            dialogs::alert("El nombre del punto de venta no puede quedar vacío / A till needs a name");
            throw Abort();
        }
    };
    Proveedores->beforePost = [](Dataset& d) {
        if (blank(d, "razon_social")) {
            dialogs::alert("El nombre del proveedor no puede quedar vacío / A supplier needs a name");
            throw Abort();
        }
    };
    Tarifa->beforePost = [](Dataset& d) {
        if (blank(d, "nombre")) {
            dialogs::alert("El nombre de la tarifa no puede quedar vacío / A rate needs a name");
            throw Abort();
        }
    };
    // The customer types let go of the rate in the transaction of its deletion: a
    // deletion the server refuses leaves them on it.
    Tarifa->beforeDelete = [this](Dataset& d) {
        rateDeletion_.reset(); // what an earlier refused deletion left
        rateDeletion_ = std::make_unique<SqlTransaction>(zeltahotel());
        db::run(zeltahotel(), "update tipo_cliente set id_tarifa = null where id_tarifa = ?",
                {d.value("id_tarifa")});
    };
    Tarifa->onDeleteError = [this](Dataset&, const DbError&) { rateDeletion_.reset(); };
    Tarifa->afterDelete = [this](Dataset&) {
        std::unique_ptr<SqlTransaction> write = std::move(rateDeletion_);
        if (write && !write->abandoned()) write->commit();
        if (Tipo_cliente->isOpen()) Tipo_cliente->refresh();
    };

    promociones->onNewRecord = [](Dataset& d) {
        d.setValue("id_empresa", Tmodzelta::idEmpresa());
        d.setValue("id_centro", Tmodzelta::idCentro());
        d.setValue("fecha_inicio", QDate::currentDate());
        d.setValue("fecha_fin", QDate::currentDate().addDays(365));
        d.setValue("dto", 0);
    };
    promociones->beforePost = [](Dataset& d) {
        // A discount below 0 or a percentage above 100 would charge more, or pay out.
        const double dto = d.number("dto");
        if (dto < 0 || (d.text("tipodto") != "M" && dto > 100)) {
            dialogs::messageBox("El descuento debe estar entre 0 y 100 % (o ser un importe positivo).",
                                "Atencion", QMessageBox::NoIcon, QMessageBox::Ok);
            throw Abort();
        }
    };
    promociones->onPostError = [](Dataset& d, const DbError& e) {
        // A coupon that another workstation deleted is not a duplicate code.
        if (d.state() == Dataset::State::Edit && e.message() == Dataset::rowGoneMessage()) {
            dialogs::messageBox("El cupón ya no existe: lo ha borrado otro puesto.", "Atencion",
                                QMessageBox::NoIcon, QMessageBox::Ok);
            throw Abort();
        }
        refusedWith("No es posible guardar, compruebe que no exista una promoción con ese "
                    "mismo Código de barras y que ha rellenado todos los datos.",
                    "Atencion")(d, e);
    };

    // Deletions confirmed with "deseaborrar" (suppliers and supplier invoices add
    // their own clean-up after the confirmation).
    for (Dataset* d : {Proveedores, serie, Comg_Tarifa, pfactura, historicoprecios})
        d->beforeDelete = [](Dataset&) { confirmDelete(); };
}
