// The catalogue rules of the shop data module: articles, families, sizes, colours,
// manufacturers, lots and web-shop rows.
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/secrets.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_stock.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// True for null, an empty string and spaces alone. A stored "0" is not blank, so zero counts as a
// value wherever this test guards a mandatory field or a default.
bool blank(const Dataset& d, const QString& field) {
    return d.value(field).toString().trimmed().isEmpty();
}

// The web shop removes what is queued here at its next push, but only while a shop is connected.
bool webShopActive(Dataset* opencart) {
    // The settings dataset is opened on first need, so callers need not care whether any window
    // has used it yet. The empty test comes before the field is read, because without a row there
    // is no "activo" to compare.
    if (!opencart->isOpen()) opencart->open();
    return !opencart->isEmpty() && opencart->text("activo") == "Y";
}

// Runs on the connection it is given, so inside an open transaction the queued removal is kept or
// dropped together with the change that caused it. The kinds used here are "PRO" with an article's
// key and "CAT" with a family's key.
void queueWebRemoval(QSqlDatabase db, const char* kind, const QVariant& key) {
    db::run(db, "insert into opencart_remove (tipo, item) values (?, ?)", {QString(kind), key});
}

// Names written into other articles' rows are cut to the width of the name column.
constexpr int nameWidth = 100;

} // namespace

void TModHotel::setCatalogueRules() {
    setArticleRules();
    setFamilyRules();

    // Articles let go of the size before its row disappears, so none keeps an id_talla that leads
    // nowhere. Colours follow the same pattern below.
    Tallas->beforeDelete = [this](Dataset& d) {
        db::run(zeltahotel(), "update complementog set id_talla = null where id_talla = ?",
                {d.value("id_talla")});
    };
    Colores->beforeDelete = [this](Dataset& d) {
        db::run(zeltahotel(), "update complementog set id_color = null where id_color = ?",
                {d.value("id_color")});
    };
    // Worked out again from the name at every save, so it follows a renamed manufacturer. Articles
    // and families differ: there only a blank value is filled in.
    fabricante->beforePost = [](Dataset& d) {
        d.setValue("friendly", TFrmFunciones::creafriendly(d.text("nombre")));
    };

    // Lots with an expiry date: each gets a stock row in every warehouse, under this
    // installation's company and centre so that the stock lookups find them.
    caducidades->onNewRecord = [](Dataset& d) {
        // The dataset selects its rows by tipo = 'F', so a lot saved without this value would be
        // missing the next time it is opened.
        d.setValue("tipo", "F");
        d.setValue("caducidad", QDate::currentDate());
    };
    caducidades->afterPost = [this](Dataset& d) {
        QSqlDatabase db = zeltahotel();
        const QString article = d.text("id_complementog");
        // The label shown for the lot's stock: lot "A7" expiring on 5 March 2025 gives
        // "A7-05/03/2025".
        const QString desc = d.text("lote") + "-" + d.value("caducidad").toDate().toString("dd/MM/yyyy");
        try {
            // The count and the write that depends on it share one transaction, so the stock rows
            // of all warehouses are written together or not at all.
            db::writeTransaction(db, [&] {
                SqlTransaction write(db);
                const int found =
                    db::scalar(db,
                               "select count(*) from almacen_complementg where id_complementog = ? "
                               "and variacion = ?",
                               {article, d.value("id")})
                        .toInt();
                // The lot already has stock rows, for example because its date was corrected: only
                // the label changes, and the quantities stay as they are.
                if (found > 0) {
                    db::run(db,
                            "update almacen_complementg set desc_variacion = ? where id_complementog = ? and "
                            "variacion = ?",
                            {desc, article, d.value("id")});
                } else {
                    // The join pairs every warehouse with the one article row, so three warehouses
                    // give three rows, each with quantity 0. The limit keeps it at one row per
                    // warehouse even if the article's id appeared more than once, and an unknown
                    // article inserts nothing.
                    db::run(
                        db,
                        "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                        "id_complementog, complementog, cantidad, stock_minimo, desc_variacion, variacion) "
                        "select ?, ?, a.id_almacen, c.id_tipo_comg, c.id_complementog, c.complementog, 0, 0, "
                        "?, ? "
                        "from almacen a join (select id_tipo_comg, id_complementog, complementog from "
                        "complementog where id_complementog = ? limit 1) c",
                        {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), desc, d.value("id"), article});
                }
                write.commit();
            });
        } catch (const DbError&) {
            // A lot is kept even when its stock rows could not be written; the
            // stock service creates a missing row with the first movement.
        }
    };
    // The lot's stock rows go first, while its id can still be read from the row. A database error
    // here does not stop the deletion of the lot itself.
    caducidades->beforeDelete = [this](Dataset& d) {
        try {
            db::run(zeltahotel(),
                    "delete from almacen_complementg where variacion = ? and id_complementog = ?",
                    {d.value("id"), d.value("id_complementog")});
        } catch (const DbError&) {
        }
    };

    opencart->onNewRecord = [](Dataset& d) {
        d.setValue("activo", "N");
        d.setValue("ftpport", 21);
        d.setValue("ftppath", "/httpdocs/");
        // The shared secret of the shop's bridge scripts: random, not derived from
        // the computer's name and the date.
        QByteArray bytes(32, Qt::Uninitialized);
        // Every byte of the uninitialised buffer is filled here. The 32 bytes become 64
        // hexadecimal characters, which satisfies the letters-and-digits check in beforePost.
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        d.setValue("token", QString::fromLatin1(bytes.toHex()));
    };
    opencart->beforePost = [](Dataset& d) {
        // The token is written into a PHP file on the shop: letters and digits only.
        static const QRegularExpression tokenChars("^[A-Za-z0-9]*$");
        if (!tokenChars.match(d.text("token")).hasMatch()) {
            dialogs::ShowMessage("La clave privada solo puede tener letras y números.");
            throw Abort();
        }
        // A password kept in the clear by an older version is sealed with this save.
        const QString password = d.text("ftppasswd");
        // A password that is already sealed is left alone; sealing it again at each save would
        // wrap it once more every time.
        if (!password.isEmpty() && !secrets::isProtected(password)) {
            try {
                d.setValue("ftppasswd",
                           secrets::protect(password, RegConfig::current().installationKeyFileName()));
            } catch (const std::exception& e) {
                // When sealing fails the save is refused, so the row is not written with the
                // readable password.
                dialogs::ShowMessage(QString::fromStdString(e.what()));
                throw Abort();
            }
        }
    };
}

// ---------------------------------------------------------------- articles

void TModHotel::setArticleRules() {
    complementog->onNewRecord = [this](Dataset& d) {
        // Only the key is set here; the other starting values live in newArticleValues because the
        // batch import needs them without this key step.
        keys.assign(d);
        newArticleValues(d);
    };

    complementog->beforePost = [this](Dataset& d) {
        // The checks run before the transaction is opened, so a row refused by them leaves nothing
        // to roll back.
        articleValueRules(d);
        QSqlDatabase db = zeltahotel();
        if (!blank(d, "codbarras")) {
            // Looks for another article on sale with the same barcode. The article's own id is
            // excluded, otherwise every later save of it would find itself.
            const QVariant other = db::scalar(db,
                                              "select codbarras from complementog where cafeteria = 'S' and "
                                              "id_complementog <> ? and codbarras = ? limit 1",
                                              {d.text("id_complementog"), d.text("codbarras")});
            // A repeated barcode is only a warning: once the message is closed the save goes on.
            if (other.isValid())
                dialogs::alert("Aviso, el código de barras ya existe / Warning! Barcode already exists");
        }
        // From here on the row and everything that follows from it are one write.
        if (!articleWrite_ || articleWrite_->abandoned())
            articleWrite_ = std::make_unique<SqlTransaction>(db);
        // The transaction is already open and will outlive this hook, so a failure in this block
        // has to end it before the exception leaves; otherwise articleWrite_ would stay open with
        // no later hook to close it.
        try {
            if (d.text("sincopencart") == "N" && webShopActive(opencart))
                queueWebRemoval(db, "PRO", d.value("id_complementog"));
            // The server's clock, like the online-shop push that compares with it.
            d.setValue("date_mod", db::scalar(db, "select now()"));
        } catch (...) {
            endArticleWrite(false);
            throw;
        }
    };

    complementog->afterPost = [this](Dataset& d) {
        // Still inside the transaction begun in beforePost. A picture being edited is posted first
        // and the dependent tables follow, so if either fails the article's own row is undone as
        // well.
        try {
            if (complementogimg->isOpen() && (complementogimg->state() == Dataset::State::Edit ||
                                              complementogimg->state() == Dataset::State::Insert))
                complementogimg->post();
            articleStockAndPropagation(d);
        } catch (...) {
            // The transaction is dropped before the refresh. The other way round, the refresh
            // would read back the uncommitted values that are about to vanish.
            endArticleWrite(false);
            // The row on screen goes back to what the server still holds.
            try {
                // A failed refresh is swallowed so that the rethrow below still carries the error
                // that stopped the save.
                d.refresh();
            } catch (const DbError&) {
            }
            throw;
        }
        // Committing before the pack costing means that an error in the costing no longer undoes
        // the article.
        endArticleWrite(true);
        // Packs are costed after the article's own cost is stored.
        if (d.text("cafeteria") != "N") TFrmFunciones::updatepreciocomprapack(d.text("id_complementog"));
    };

    // Wraps the key writer's handling of a failed save. The function passed in is the fallback for
    // errors it does not settle by itself: it shows the failure and ends in a silent Abort.
    const Dataset::ErrorEvent keyRetry = keys.saveError([](Dataset&, const DbError& e) {
        dialogs::ShowMessage("Error");
        dialogs::ShowMessage(dialogs::failureText(e));
        throw Abort();
    });
    complementog->onPostError = [this, keyRetry](Dataset& d, const DbError& e) {
        try {
            keyRetry(d, e);
        } catch (...) {
            // The fallback leaves through Abort, so a refused save arrives here and its
            // transaction is closed before the exception goes on.
            endArticleWrite(false);
            throw;
        }
        // Saved again under the next key: the write ended in afterPost. Otherwise the refusal goes on.
        if (d.state() != Dataset::State::Browse) endArticleWrite(false);
    };

    complementog->beforeDelete = [this](Dataset& d) {
        if (!dialogs::askYesNo(spanishOrEnglish("Borrar", "Delete"), "Vek", QMessageBox::Warning))
            throw Abort();
        // Whether the article goes or is only retired is settled before anything is
        // removed: a retired article keeps all its rows.
        if (retireArticle(d)) throw Abort();
        // Opened here and left open while the dataset deletes the article's own row. From then on
        // exactly one of afterDelete, which commits, or onDeleteError, which drops it, has to end
        // it.
        articleWrite_ = std::make_unique<SqlTransaction>(zeltahotel());
        try {
            deleteArticleRows(d);
        } catch (...) {
            endArticleWrite(false);
            throw;
        }
    };
    complementog->onDeleteError = [this](Dataset&, const DbError& e) {
        // The transaction ends before the message is shown, so that its locks are not held for as
        // long as the user leaves the window open.
        endArticleWrite(false);
        dialogs::alert(dialogs::failureText(e));
        throw Abort();
    };
    complementog->afterDelete = [this](Dataset&) {
        // Committed before the callback, so the article list is reloaded from the final state.
        endArticleWrite(true);
        if (articleDeleted) articleDeleted();
    };

    // Profit as a percentage of the cost, on the price with or without tax as the setting chooses.
    // A price of 15 with a cost of 10 gives 15 * 100 / 10 - 100 = 50. Without a positive cost the
    // result is a fixed 100, which also avoids dividing by zero.
    complementog->addCalculatedField("margen", [](const Dataset& d) -> QVariant {
        const bool onPvp = RegConfig::current().ReadString("CONFIGURACION", "radiobeneficio", "0") != "0";
        const double price = onPvp ? d.number("pvp") : d.number("precio");
        const double cost = d.number("precio_compra");
        return cost > 0 ? price * 100 / cost - 100 : 100.0;
    });
    // The same choice of price as "margen", but as an amount: price 15 and cost 10 give 5. Without
    // a positive cost the whole price counts as profit.
    complementog->addCalculatedField("beneficio", [](const Dataset& d) -> QVariant {
        const bool onPvp = RegConfig::current().ReadString("CONFIGURACION", "radiobeneficio", "0") != "0";
        const double price = onPvp ? d.number("pvp") : d.number("precio");
        const double cost = d.number("precio_compra");
        return cost > 0 ? price - cost : price;
    });
    complementog->addCalculatedField("stock", [this](const Dataset& d) -> QVariant {
        // Articles that do not keep stock answer 0 without running a statement. For the others the
        // sum covers all warehouses and lots of the article's own company and centre, and an
        // article without stock rows gives 0 instead of null.
        if (d.text("inventario") != "S") return 0.0;
        return db::scalar(
                   zeltahotel(),
                   "select coalesce(sum(cantidad), 0) from almacen_complementg where id_complementog = ? "
                   "and id_empresa = ? and id_centro = ?",
                   {d.text("id_complementog"), d.text("id_empresa"), d.text("id_centro")})
            .toDouble();
    });
}

// Touches only the row it is given. The "compra" flag set here is provisional: articleValueRules
// overwrites it with "inventario" when the article is saved.
void TModHotel::newArticleValues(Dataset& d) const {
    for (const char* f : {"cafeteria", "venta", "compra", "inventario"})
        d.setValue(f, "S");
    d.setValue("cocina", "N");
    d.setValue("favorito", "N");
    d.setValue("date_sinc", QDateTime::currentDateTime().addDays(-1));
    for (const char* f : {"cant_pack", "cant_caja", "precio_pack", "precio_caja"})
        d.setValue(f, "0");
    // The price and the tax start empty rather than at the column's 0, so that an
    // article is never saved at 0 and 0 % without anyone having said so.
    d.setValue("precio", QVariant());
    // articleValueRules refuses both fields while they are null or blank, yet accepts a typed 0. A
    // free or untaxed article is therefore possible, but only when somebody enters it.
    d.setValue("avgiva", QVariant());
}

// All refusals come before the first value is changed, so an Abort leaves the row exactly as the
// user had it.
void TModHotel::articleValueRules(Dataset& d) const {
    if (blank(d, "id_tipo_comg") || d.isNull("precio") || blank(d, "precio") || d.isNull("avgiva") ||
        blank(d, "avgiva")) {
        dialogs::alert("Datos obligatorios incompletos / Incomplete mandatory fields");
        throw Abort();
    }
    if (d.number("precio") < 0 || d.number("avgiva") < 0) {
        dialogs::alert("El precio y el impuesto no pueden ser negativos / The price and the tax can not be "
                       "negative");
        throw Abort();
    }
    // Only a blank value is filled, so one written by hand survives and renaming the article does
    // not change it.
    if (blank(d, "friendly")) d.setValue("friendly", TFrmFunciones::creafriendly(d.text("complementog")));
    // An article is bought exactly when it keeps stock: whatever "compra" held before is replaced
    // at each save.
    d.setValue("compra", d.value("inventario"));
    if (blank(d, "id_empresa")) d.setValue("id_empresa", Tmodzelta::idEmpresaCentro());
    if (blank(d, "id_centro")) d.setValue("id_centro", Tmodzelta::idCentro());
    const double vat = d.number("avgiva");
    // The price, its rate and the price with tax are written together, so a rate or price
    // another workstation stored meanwhile never pairs with a price worked out from ours.
    if (d.text("ivainc") != "Y") {
        // The typed price is without tax, and pvp is derived from it: 10 at 21 % gives a pvp of
        // 12.10.
        d.setValues({"precio", "avgiva", "pvp"},
                    {d.value("precio"), d.value("avgiva"), TFrmFunciones::SumaIVA(d.number("precio"), vat)});
    } else {
        // The typed price already contains the tax, so it becomes pvp and "precio" is worked back
        // from it: 12.10 at 21 % leaves 10. "ivainc" returns to "N" in the same step because
        // "precio" is now without tax; left at "Y", the next save would take the tax off a second
        // time.
        const double pvp = d.number("precio");
        d.setValues({"ivainc", "avgiva", "pvp", "precio"},
                    {"N", d.value("avgiva"), pvp, TFrmFunciones::RestaIVAPVP(pvp, vat)});
    }
}

bool TModHotel::queuesWebRemovals() {
    return webShopActive(opencart);
}

// Ends the write shared by the article and family hooks. With false the transaction is destroyed
// uncommitted. Calling it when none is open does nothing, so the error paths may call it without
// checking.
void TModHotel::endArticleWrite(bool commit) {
    // Moved out of the member first, so articleWrite_ is already empty even if the commit throws,
    // and the next save starts with a transaction of its own.
    std::unique_ptr<SqlTransaction> write = std::move(articleWrite_);
    // A refused save that ended the transaction under it left nothing to commit.
    if (write && commit && !write->abandoned()) write->commit();
}

// Called from afterPost while articleWrite_ is open; any exception must reach the caller, which
// then undoes the article too. Rows with variacion 0 are the article's plain stock, and lots have
// rows under their own id. An article stocked in two of three warehouses gets one new row, and
// existing quantities are not touched. A change to these statements usually belongs in
// articlesFollow as well.
void TModHotel::articleStockAndPropagation(Dataset& d) {
    QSqlDatabase db = zeltahotel();
    const QString key = d.text("id_complementog");
    const QString family = d.text("id_tipo_comg");
    const QString name = d.text("complementog");
    const double pvp = d.number("pvp");

    // A stock row in every warehouse, a warehouse added since included.
    db::run(
        db,
        "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, id_complementog, "
        "cantidad, variacion, complementog) select ?, ?, a.id_almacen, ?, ?, 0, 0, ? from almacen a "
        "where not exists (select 1 from almacen_complementg x where x.id_complementog = ? and "
        "x.id_almacen = a.id_almacen and x.variacion = 0)",
        {Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro(), family, key, name, key});
    // The stock rows follow the article's name and family (stock is looked up by them).
    db::run(db, "update almacen_complementg set complementog = ?, id_tipo_comg = ? where id_complementog = ?",
            {name, family, key});
    // Rates, packs and combinations each hold their own copy of the family. In packs and
    // combinations the article can stand on either side, so both pairs of columns are updated.
    db::run(db, "update comg_tarifa set id_tipo_comg = ? where id_complementog = ?", {family, key});
    db::run(db, "update pack set id_tipo_comg = ? where id_complementog = ?", {family, key});
    db::run(db, "update pack set id_tipo_comg1 = ? where id_complementog1 = ?", {family, key});
    db::run(db, "update combinados set id_tipo_comg = ? where id_complementog = ?", {family, key});
    // Only the second article of a combination has its retail price copied into the combination
    // row, so the update for the first side sets no price.
    db::run(db, "update combinados set id_tipo_comg1 = ?, precio = ? where id_complementog1 = ?",
            {family, pvp, key});

    // Articles generated from a combination carry both names and this article's printers.
    db::run(db,
            "update complementog g join combinados cb on cb.pack_generado = g.id_complementog "
            "left join (select id_complementog, max(complementog) as complementog from complementog group by "
            "id_complementog) o on o.id_complementog = cb.id_complementog1 "
            "set g.complementog = left(concat(?, ' + ', coalesce(o.complementog, '')), ?), g.impresora = ?, "
            "g.impresora2 = ? where cb.id_complementog = ? and cb.pack_generado <> ''",
            {name, nameWidth, d.value("impresora"), d.value("impresora2"), key});
    // The same naming seen from the second article: saving "Milk" turns the generated article into
    // "Coffee + Milk". The printers are not set, because they come from the first article. The
    // subquery gives one name per id, and coalesce keeps a missing partner from turning the whole
    // name into null.
    db::run(db,
            "update complementog g join combinados cb on cb.pack_generado = g.id_complementog "
            "left join (select id_complementog, max(complementog) as complementog from complementog group by "
            "id_complementog) o on o.id_complementog = cb.id_complementog "
            "set g.complementog = left(concat(coalesce(o.complementog, ''), ' + ', ?), ?) "
            "where cb.id_complementog1 = ? and cb.pack_generado <> ''",
            {name, nameWidth, key});

    // A retired article still passes its name and family to the tables above, but gets no new
    // rates and no price changes.
    if (d.text("cafeteria") == "N") return;
    // Every rate has a price for the article; a price of its own is kept, and
    // lowered to the new price where the rate says so.
    db::run(
        db,
        "insert into comg_tarifa (id_tipo_comg, pvptarifa, id_complementog, activo, id_tarifa, id_empresa, "
        "id_centro) select ?, ?, ?, 0, t.id_tarifa, ?, ? from tarifa t where not exists (select 1 from "
        "comg_tarifa x where x.id_tarifa = t.id_tarifa and x.id_complementog = ?)",
        {family, pvp, key, Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro(), key});
    // With a new pvp of 8, a rate row with activo 0 becomes 8 whatever it held. A row with activo
    // 1 at 10 drops to 8 only if its rate has autoreduce 'Y', and one at 7 stays at 7. Rows just
    // inserted have activo 0 and already hold pvp.
    db::run(db,
            "update comg_tarifa ct join tarifa t on t.id_tarifa = ct.id_tarifa set ct.pvptarifa = ? "
            "where ct.id_complementog = ? and (coalesce(ct.activo, 0) = 0 or (ct.pvptarifa > ? and "
            "t.autoreduce = 'Y'))",
            {pvp, key, pvp});
}

void TModHotel::articlesFollow(const QStringList& ids) {
    // An empty list would produce "in ()", which is not valid SQL.
    if (ids.isEmpty()) return;
    QSqlDatabase db = zeltahotel();
    // One placeholder per article: three ids give "(?,?,?)". The ids are bound as values and never
    // become part of the statement's text.
    const QString in = "(" + QStringList(QList<QString>(ids.size(), "?")).join(",") + ")";
    QVariantList keys;
    for (const QString& id : ids)
        keys << id;
    // The order matters: centre before company, as the column list of the stock insert has them,
    // and then the ids, because values are bound in the order of the question marks. That insert
    // also names an index, almacen_complementg_articulo, which must exist or the server refuses
    // the statement.
    const QVariantList company{Tmodzelta::idCentro(), Tmodzelta::idEmpresaCentro()};
    // The statements of articleStockAndPropagation, each over every article; the
    // article's own stored row gives its name, family and retail price.
    db::run(
        db,
        "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
        "id_complementog, cantidad, variacion, complementog) select ?, ?, a.id_almacen, c.id_tipo_comg, "
        "c.id_complementog, 0, 0, c.complementog from complementog c join almacen a where "
        "c.id_complementog in " +
            in +
            " and not exists (select 1 from almacen_complementg x force index (almacen_complementg_articulo) "
            "where x.id_complementog = c.id_complementog and x.id_almacen = a.id_almacen and x.variacion = "
            "0)",
        company + keys);
    db::run(db,
            "update almacen_complementg s join complementog c on c.id_complementog = s.id_complementog set "
            "s.complementog = c.complementog, s.id_tipo_comg = c.id_tipo_comg where s.id_complementog in " +
                in,
            keys);
    db::run(db,
            "update comg_tarifa ct join complementog c on c.id_complementog = ct.id_complementog set "
            "ct.id_tipo_comg = c.id_tipo_comg where ct.id_complementog in " +
                in,
            keys);
    // Here the columns put the company before the centre, so the pair is built the other way round
    // from the list used above. A null "cafeteria" counts as on sale, just as the single save
    // treats anything but "N".
    db::run(
        db,
        "insert into comg_tarifa (id_tipo_comg, pvptarifa, id_complementog, activo, id_tarifa, id_empresa, "
        "id_centro) select c.id_tipo_comg, c.pvp, c.id_complementog, 0, t.id_tarifa, ?, ? from "
        "complementog c join tarifa t where coalesce(c.cafeteria, '') <> 'N' and c.id_complementog in " +
            in +
            " and not exists (select 1 from comg_tarifa x where x.id_tarifa = t.id_tarifa and "
            "x.id_complementog = c.id_complementog)",
        QVariantList{Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()} + keys);
    // Runs after the insert and applies the same price rule as a single save, taking pvp from each
    // article's stored row. The caller must therefore have stored the worked-out pvp before
    // calling this.
    db::run(db,
            "update comg_tarifa ct join tarifa t on t.id_tarifa = ct.id_tarifa join complementog c on "
            "c.id_complementog = ct.id_complementog set ct.pvptarifa = c.pvp where coalesce(c.cafeteria, '') "
            "<> 'N' and "
            "ct.id_complementog in " +
                in + " and (coalesce(ct.activo, 0) = 0 or (ct.pvptarifa > c.pvp and t.autoreduce = 'Y'))",
            keys);
}

// Returns true when the article had to be kept and has been marked as retired, and false when
// nothing holds it and it may be deleted. With false, nothing has been changed.
bool TModHotel::retireArticle(Dataset& d) {
    QSqlDatabase db = zeltahotel();
    const QString key = d.text("id_complementog");
    // What ties an article down: a sale line with a ticket, with an invoice or in a sale whose
    // state is not 'S', a line in alb_comg or in an inventory, or any stock other than 0, negative
    // included. A line in a sale closed as 'S' with neither ticket nor invoice does not count. A
    // null state is read as 'N' and so does count.
    const bool history =
        db::scalar(
            db,
            "select exists(select 1 from ventadir_comg vc join ventadirecta v on v.id_venta = vc.id_venta "
            "where vc.id_complementog = ? and (coalesce(v.id_tiquet, '') <> '' or "
            "coalesce(vc.id_factura, 0) <> 0 or coalesce(v.cerrada, 'N') <> 'S')) "
            "or exists(select 1 from alb_comg where id_complementog = ?) "
            "or exists(select 1 from inventario_complementg where id_complementog = ?) "
            "or exists(select 1 from almacen_complementg where id_complementog = ? and cantidad <> 0)",
            {key, key, key, key})
            .toInt() != 0;
    // Asked only when there is no other history. Transfers alone also keep the article, but
    // without the asterisk in its name.
    const bool moved =
        !history &&
        db::scalar(db, "select exists(select 1 from traspasos_complementog where id_complementog = ?)", {key})
                .toInt() != 0;
    if (!history && !moved) return false;

    const QString name = d.text("complementog");
    d.edit();
    // "cafeteria" at "N" is what the other rules here recognise as retired: no new rates, no pack
    // costing, and no longer an obstacle to deleting its family.
    for (const char* f : {"cafeteria", "venta", "compra", "inventario", "cocina", "favorito"})
        d.setValue(f, "N");
    d.setValue("imagen", QVariant());
    // The asterisk is added once, however often deletion is tried. A name that already fills the
    // 100 characters loses its last one to make room.
    if (history && !name.startsWith('*')) d.setValue("complementog", QString("*" + name).left(nameWidth));
    // The web shop drops an article that is no longer sold.
    {
        // The post runs the article's normal save hooks, so the value checks apply and the marked
        // name also reaches the stock rows. The queued removal and the retired row are committed
        // together.
        db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            queueWebRemoval(db, "PRO", key);
            d.post();
            write.commit();
        });
    }
    d.refresh();
    return true;
}

// Expects the transaction opened in beforeDelete and removes what refers to the article; the
// dataset deletes the article's own row afterwards. Each statement in these lists is run with the
// key as its single value, so an added one must have exactly one placeholder.
void TModHotel::deleteArticleRows(Dataset& d) {
    QSqlDatabase db = zeltahotel();
    const QString key = d.text("id_complementog");
    for (const char* sql :
         {"delete from pack where id_complementog = ?", "delete from pack where id_complementog1 = ?",
          "delete from tipo_comg_comg where id_complementog = ?",
          "delete from pnotacocina where id_complementog = ?",
          "delete from pproveedor where id_complementog = ?", "delete from productoimg where id = ?",
          "delete from productoimgs where id_complementog = ?"})
        db::run(db, sql, {key});

    // Articles generated from the article's combinations: sold ones stay, marked, the others go.
    QStringList generated;
    // The generated codes have to be collected now: the combinados rows that hold them are deleted
    // further down. The article may be either half of a combination, hence the two queries.
    for (const char* sql :
         {"select pack_generado from combinados where id_complementog1 = ? and pack_generado <> ''",
          "select pack_generado from combinados where id_complementog = ? and pack_generado <> ''"}) {
        QSqlQuery q = db::run(db, sql, {key});
        while (q.next())
            generated << q.value(0).toString();
    }
    for (const QString& g : generated) {
        db::run(db, "delete from pack where id_complementog = ?", {g});
        db::run(db, "delete from comg_tarifa where id_complementog = ?", {g});
        // Any sale line is enough to keep a generated article, whatever the state of its sale,
        // which is stricter than the test in retireArticle. A sold "Coffee + Milk" stays as
        // "*Coffee + Milk", and one already marked gets no second asterisk.
        const bool sold =
            db::scalar(db, "select exists(select 1 from ventadir_comg where id_complementog = ?)", {g})
                .toInt() != 0;
        if (sold)
            db::run(db,
                    "update complementog set complementog = left(concat('*', complementog), ?) where "
                    "id_complementog = ? and complementog not like '*%'",
                    {nameWidth, g});
        else
            db::run(db, "delete from complementog where id_complementog = ?", {g});
    }

    for (const char* sql :
         {"delete from combinados where id_complementog = ?",
          "delete from combinados where id_complementog1 = ?",
          "delete from comg_tarifa where id_complementog = ?",
          "delete from variaciones where id_complementog = ?",
          // Only empty stock rows are left by now (stock held keeps the article): none stays orphaned.
          "delete from almacen_complementg where id_complementog = ?",
          "delete from opencart_comg where id_complementog = ?"})
        db::run(db, sql, {key});
    // Part of the same transaction: if the article's row can not be deleted in the end, the queued
    // removal disappears too.
    queueWebRemoval(db, "PRO", key);
}

// ---------------------------------------------------------------- families

void TModHotel::setFamilyRules() {
    tipo_comg->beforePost = [this](Dataset& d) {
        if (blank(d, "tipo_comg")) {
            dialogs::alert("El nombre de la categoría no puede quedar vacío / A category needs a name");
            throw Abort();
        }
        // Families are shown and picked as "id-name": a dash in the name would cut it short.
        if (d.text("tipo_comg").contains('-')) {
            dialogs::alert("El nombre de la categoría no puede contener \"-\".");
            throw Abort();
        }
        if (blank(d, "cafeteria")) d.setValue("cafeteria", "S");
        // A family named as its own parent is stored without one; the link to itself would make a
        // loop in the family tree.
        if (d.text("padre") == d.text("id_tipo_comg")) d.setValue("padre", QVariant());
        if (blank(d, "friendly")) d.setValue("friendly", TFrmFunciones::creafriendly(d.text("tipo_comg")));
        if (d.text("sincopencart") == "N" && webShopActive(opencart))
            queueWebRemoval(zeltahotel(), "CAT", d.value("id_tipo_comg"));
        d.setValue("sinc", "N");
    };
    tipo_comg->beforeDelete = [this](Dataset& d) {
        QSqlDatabase db = zeltahotel();
        const QString key = d.text("id_tipo_comg");
        // Articles on sale block the deletion outright. Nothing has been written at this point, so
        // the refusal has nothing to undo.
        const int active =
            db::scalar(db, "select count(*) from complementog where id_tipo_comg = ? and cafeteria = 'S'",
                       {key})
                .toInt();
        if (active > 0) {
            dialogs::alert(
                spanishOrEnglish("No es posible eliminar la categoria porque existen productos vinculados",
                                 "Can not delete category because there are related products"));
            throw Abort();
        }
        // Retired articles still name the family: it is retired with its children and links intact.
        const int retired =
            db::scalar(db, "select count(*) from complementog where id_tipo_comg = ? and cafeteria = 'N'",
                       {key})
                .toInt();
        if (retired > 0) {
            const QString name = d.text("tipo_comg");
            // The row is changed and posted like an ordinary edit, so the checks of beforePost
            // apply to it as well. The asterisk is not repeated on a family that already has one.
            d.edit();
            if (!name.startsWith('*')) d.setValue("tipo_comg", "*" + name);
            d.setValue("cafeteria", "N");
            {
                db::writeTransaction(db, [&] {
                    SqlTransaction write(db);
                    queueWebRemoval(db, "CAT", key);
                    d.post();
                    write.commit();
                });
            }
            // Thrown although the retirement succeeded: Abort is what keeps the dataset from going
            // on to delete the row.
            throw Abort();
        }
        // Families borrow the article's transaction member. As with articles, it stays open across
        // the deletion of the row and is ended by afterDelete or onDeleteError.
        articleWrite_ = std::make_unique<SqlTransaction>(db);
        try {
            // Children move up one level. With Drinks > Hot > Tea, deleting Hot puts Tea under
            // Drinks; if Hot had no parent, Tea has none either.
            db::run(db, "update tipo_comg set padre = ? where padre = ?", {d.value("padre"), key});
            db::run(db, "delete from tipo_comg_comg where id_tipo_comg = ?", {key});
            db::run(db, "delete from opencart_tipo_comg where id_tipo_comg = ?", {key});
            queueWebRemoval(db, "CAT", key);
        } catch (...) {
            endArticleWrite(false);
            throw;
        }
    };
    tipo_comg->onDeleteError = [this](Dataset&, const DbError& e) {
        // Ended before the alert for the same reason as with articles: no locks are held while the
        // message waits.
        endArticleWrite(false);
        dialogs::alert(dialogs::failureText(e));
        throw Abort();
    };
    tipo_comg->afterDelete = [this](Dataset& d) {
        endArticleWrite(true);
        // The children received their new parent through SQL, behind the dataset's back, so it is
        // read again once the change is committed.
        d.refresh();
    };
}
