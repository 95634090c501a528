// Adding articles to the open sale: every way in (buttons, bar codes, weight
// labels, the scale system's tickets, the manual search) ends in PonerLineas.
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/salefigures.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_stock.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_devices.h"
#include "sales/saleclosing.h"
#include "sales/scaletickets.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/unitnotfound.h"

#include <QLocale>
#include <QSqlQuery>
#include <cmath>

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// "-" and each of colour, size, lot and expiry that the variation has.
QString variationText(const QVariant& color, const QVariant& talla, const QVariant& lote,
                      const QVariant& caducidad) {
    QString text;
    for (const QVariant& part : {color, talla, lote})
        if (!part.isNull()) text += "-" + part.toString();
    if (!caducidad.isNull()) text += "-" + TFrmFunciones::printedDate(caducidad.toDate());
    return text;
}

// A change of a sale found it closed: everything of the change is undone.
struct SaleNotOpen {};

QString currency() {
    if (ModZelta) {
        Dataset& empresa = *ModZelta->empresa;
        if (!empresa.isOpen()) empresa.open();
        if (!empresa.isEmpty() && !empresa.text("moneda").isEmpty()) return empresa.text("moneda");
    }
    return QStringLiteral("€");
}

// A number of the weight labels' settings (the positions of their parts).
int labelSetting(const char* name, const char* def) {
    return setting(name, def).trimmed().toInt();
}

// The article's code a weight label carries, at the positions the settings give.
QString weightLabelCode(const QString& text) {
    const int from = std::max(1, labelSetting("icodigo", "0"));
    return TFrmFunciones::SubCadena(text, from, from + labelSetting("longcodigo", "5") - 1);
}

} // namespace

// What one read tells about an article about to be added to the sale.
struct TFrmVentas::Article {
    QString id, name, family, options, fifo;
    double vat = 0, net = 0, gross = 0, cost = 0, secondTax = 0;
    int course = 0;
    bool combinado1 = false, combinado = false, hasVariations = false, isPack = false,
         subjectToSecondTax = false;
    QVariant screenRate, tableRate, customerRate; // null: the rate has no price for the article
    bool firstVariationExpires = false;           // the article's first variation has an expiry date
    int lastLine = 0;                             // -1: not read, the screen holds the sale's lines
    double serverTotal = 0;    // of the sale's lines on the server, as calculartotal sums them
    bool stockChecked = false; // the workstation sells only what is in stock: `stock` was read
    double stock = 0;
    QVariant mergeLine;
    bool variationFound = false;
    QString variationText;
};

// Everything the line needs, in one statement the server answers from its keys:
// the article, its rate prices, the customer's second tax, what kind of article it
// is, the sale's total (and its last line, for a sale the screen does not hold)
// and, when asked, its stock and the line it merges into.
// The customer's and the table's rates are looked up only when the sale has a
// customer or its table a rate, as the last read found; the read tells whether it
// still does, and is made again at once when that changed.
bool TFrmVentas::readArticle(const QString& id, int variation, Article& a, bool byBarcode) {
    const bool checkStock = setting("ventasinstock", "Y") == "N";
    const bool merge = checkincremento->isChecked();
    const qlonglong venta = sale.idVenta();
    const QString screenRate = sale.rateId();
    // The sale's highest line is the screen's when the screen holds the sale's lines and
    // they prove current (the line reads the server's otherwise).
    const bool screenHoldsSale = heldLinesForSale();

    // From here the line connection holds a transaction until the line is written or
    // the read is ended.
    lineReadOpen_ = true;
    try {
        for (int pass = 1;; ++pass) {
            // The statement's text follows what the read needs, each shape kept once.
            const int shape = (byBarcode ? 1 : 0) | (checkStock ? 2 : 0) | (merge ? 4 : 0) |
                              (variation != 0 ? 8 : 0) | (!screenRate.isEmpty() ? 16 : 0) |
                              (lineReadsTableRate_ ? 32 : 0) | (lineReadsCustomer_ ? 64 : 0) |
                              (screenHoldsSale ? 128 : 0) | (merge && sale.lineaGratis ? 256 : 0);
            static QHash<int, QString> shapes;
            QString& sql = shapes[shape];
            if (sql.isEmpty()) {
                auto rate = [](bool wanted, const char* id) {
                    return wanted ? QString("(SELECT t.pvptarifa FROM comg_tarifa t WHERE t.id_tarifa = %1 "
                                            "AND t.id_complementog = c.id_complementog), ")
                                        .arg(id)
                                  : QString("NULL, ");
                };
                sql = "SELECT c.id_complementog, c.complementog, c.id_tipo_comg, c.avgiva, c.precio, c.pvp, "
                      "c.precio_compra, c.solicitaopciones, c.bloque_cocina, c.impuesto2, c.fifo, " +
                      rate(shape & 16, "?") + rate(shape & 32, "m.id_tarifa") +
                      (shape & 64
                           ? "(SELECT t.pvptarifa FROM cliente cl JOIN tipo_cliente tc ON "
                             "tc.id_tipo_cliente = cl.id_tipo_cliente JOIN comg_tarifa t ON t.id_tarifa = "
                             "tc.id_tarifa AND t.id_complementog = c.id_complementog WHERE cl.dni = v.dni "
                             "AND v.dni <> '' AND cl.id_tipo_cliente <> ''), "
                             "(SELECT cl.sujetoimp2 FROM cliente cl WHERE cl.dni = v.dni AND v.dni <> ''), "
                           : "NULL, NULL, ") +
                      // 1: a combination that makes a pack, 2: one that opens its partners. By its
                      // index even where the table is small, as the line's other reads go.
                      "(SELECT BIT_OR(CASE WHEN k.pack_generado <> '' THEN 1 WHEN k.pack_generado = '' "
                      "THEN 2 ELSE 0 END) FROM combinados k FORCE INDEX (combinados_articulo) "
                      "WHERE k.id_complementog = c.id_complementog), "
                      // Null without variations; else whether the first one has an expiry date.
                      "(SELECT va.caducidad IS NOT NULL FROM variaciones va WHERE va.id_complementog = "
                      "c.id_complementog ORDER BY va.id LIMIT 1), "
                      "EXISTS (SELECT 1 FROM pack p WHERE p.id_complementog = c.id_complementog), " +
                      QString(shape & 128
                                  ? "NULL, "
                                  : "(SELECT MAX(l.id_linea) FROM ventadir_comg l WHERE l.id_venta = ?), ") +
                      "(SELECT " + saleclosing::linesTotalSql +
                      " FROM ventadir_comg WHERE id_venta = ?), v.dni, m.id_tarifa";
                if (shape & 8) sql += ", vv.id, vv.color, vv.talla, vv.lote, vv.caducidad";
                // All warehouses together, as the refusal to sell without stock counts it.
                if (shape & 2)
                    sql += ", (SELECT COALESCE(SUM(s.cantidad), 0) FROM almacen_complementg s "
                           "WHERE s.id_complementog = c.id_complementog AND s.variacion = ?)";
                // Lines with a variation text or a note are never merged.
                if (shape & 4)
                    sql +=
                        ", (SELECT l.id_linea FROM ventadir_comg l WHERE l.id_venta = ? "
                        "AND l.id_complementog = c.id_complementog AND l.variacion = ? AND l.observaciones "
                        "= '' AND (l.nota = '' OR l.nota IS NULL) AND " +
                        // A free line and a charged one of the same article never become one.
                        QString(shape & 256 ? "l.precio = 0 AND l.pvptiquet = 0"
                                            : "(l.precio <> 0 OR l.pvptiquet <> 0 OR c.precio = 0)") +
                        " ORDER BY l.id_linea LIMIT 1)";
                sql += " FROM complementog c LEFT JOIN ventadirecta v ON v.id_venta = ? "
                       "LEFT JOIN mesa m ON m.num_mesa = ? AND m.id_tarifa <> ''";
                if (shape & 8) sql += " LEFT JOIN variaciones vv ON vv.id = ?";
                // By bar code only articles sold at the till are found; the bar-code read saves the
                // sale line a statement.
                sql +=
                    QString(" WHERE %1 ORDER BY (c.id_empresa = ? AND c.id_centro = ?) DESC LIMIT 1")
                        .arg(shape & 1 ? "c.codbarras = ? AND c.cafeteria = 'S'" : "c.id_complementog = ?");
            }
            QVariantList params;
            if (shape & 16) params << screenRate;
            if (!(shape & 128)) params << venta;
            params << venta;
            if (shape & 2) params << variation;
            if (shape & 4) params << venta << variation;
            params << venta << sale.priceTable();
            if (shape & 8) params << variation;
            params << id << Tmodzelta::idEmpresaCentro() << Tmodzelta::idCentro();

            prepared::Result& q = prepared::run(lineConnection(), sql, params);
            if (!q.next()) {
                q.finish();
                endLineRead();
                return false;
            }
            // The customer and the table as they are now; when the read left out what
            // they bring, once more with it.
            const bool customer = !q.value(20).toString().isEmpty(), tableRate = !q.value(21).isNull();
            if (customer != lineReadsCustomer_ || tableRate != lineReadsTableRate_) {
                lineReadsCustomer_ = customer;
                lineReadsTableRate_ = tableRate;
                if (pass == 1) {
                    q.finish();
                    continue;
                }
            }
            a = Article();
            a.id = q.value(0).toString();
            a.name = q.value(1).toString();
            a.family = q.value(2).toString();
            a.vat = q.value(3).toDouble();
            a.net = q.value(4).toDouble();
            a.gross = q.value(5).toDouble();
            a.cost = q.value(6).toDouble();
            a.options = q.value(7).toString();
            a.course = q.value(8).toInt();
            a.secondTax = q.value(9).toDouble();
            a.fifo = q.value(10).toString();
            a.screenRate = q.value(11);
            a.tableRate = q.value(12);
            a.customerRate = q.value(13);
            a.subjectToSecondTax = q.value(14).toString() == "Y";
            const int kinds = q.value(15).toInt();
            a.combinado1 = kinds & 1;
            a.combinado = kinds & 2;
            a.hasVariations = !q.value(16).isNull();
            a.firstVariationExpires = q.value(16).toInt() == 1;
            a.isPack = q.value(17).toBool();
            a.lastLine = q.isNull(18) && screenHoldsSale ? -1 : q.value(18).toInt();
            a.serverTotal = q.value(19).toDouble();
            int next = 22;
            if (shape & 8) {
                a.variationFound = !q.value(next).isNull();
                if (a.variationFound)
                    a.variationText = variationText(q.value(next + 1), q.value(next + 2), q.value(next + 3),
                                                    q.value(next + 4));
                next += 5;
            }
            a.stockChecked = checkStock;
            if (checkStock) a.stock = q.value(next++).toDouble();
            if (merge) a.mergeLine = q.value(next++);
            q.finish();
            return true;
        }
    } catch (...) {
        endLineRead();
        throw;
    }
}

bool TFrmVentas::mayAddLine() {
    if (!sale.pendingQuantityValid()) {
        Edit1->setStyleSheet("color: white; background: #c00000;");
        return false;
    }
    return sale.idVenta() > 0;
}

void TFrmVentas::PonerLineas(const QString& idComplementog, int variacion) {
    if (!mayAddLine()) return;
    Article a;
    if (readArticle(idComplementog, variacion, a)) addArticle(a, variacion);
}

void TFrmVentas::addArticle(Article& a, int variacion) {
    // Whatever way this ends without a line, the read's transaction ends with it.
    struct EndRead {
        TFrmVentas* w;
        ~EndRead() { w->endLineRead(); }
    } endRead{this};
    if (a.combinado1 && windows.chooseCombination) {
        endLineRead(); // the picker waits for the cashier
        sale.articulocombinado.clear();
        windows.chooseCombination(*this, a.id);
        const QString chosen = sale.articulocombinado;
        if (!chosen.isEmpty() && chosen != a.id && !readArticle(chosen, variacion, a)) return;
    }

    if (variacion != 0) {
        sale.variacion = variacion;
        sale.descvariacion = a.variationText;
    } else if (!a.hasVariations) {
        sale.variacion = 0;
        sale.descvariacion.clear();
    } else {
        sale.variacion = 0;
        sale.descvariacion.clear();
        endLineRead(); // a picker may wait for the cashier
        if (a.firstVariationExpires && a.fifo == "Y") {
            // The lot that expires first goes first.
            QSqlQuery lot =
                db::run(shop(),
                        "select id, color, talla, lote, caducidad from variaciones "
                        "where id_complementog = ? order by caducidad is null, caducidad, id limit 1",
                        {a.id});
            if (lot.next()) {
                sale.variacion = lot.value(0).toInt();
                sale.descvariacion = variationText(lot.value(1), lot.value(2), lot.value(3), lot.value(4));
            }
        } else if (windows.chooseVariation) {
            windows.chooseVariation(*this, a.id);
        }
        // Stock and merging count per variation.
        if (sale.variacion != 0 && !readArticle(a.id, sale.variacion, a)) return;
    }

    // The last rate that prices the article wins: the screen's, the table's, the customer type's.
    for (const QVariant& price : {a.screenRate, a.tableRate, a.customerRate}) {
        if (price.isNull()) continue;
        a.gross = price.toDouble();
        a.net = TFrmFunciones::RestaIVAPVP(a.gross, a.vat);
    }

    if (sale.lineaGratis) a.net = a.gross = 0;

    const double quantity = sale.pendingQuantityValue();
    sale.setPendingQuantity(QString());
    if (a.stockChecked && a.stock < quantity) {
        endLineRead();
        dialogs::ShowMessage("No hay suficiente stock");
        return;
    }
    writeLine(a, quantity);
}

QSqlDatabase TFrmVentas::lineConnection() {
    return db::workConnection(TModHotel::connectionName, "lines");
}

void TFrmVentas::endLineRead() {
    if (!lineReadOpen_) return;
    lineReadOpen_ = false;
    db::rollbackQuietly(lineConnection());
}

bool TFrmVentas::heldLinesForSale() const {
    return QLineas->isOpen() && QLineas->state() == Dataset::State::Browse &&
           QLineas->params().value(0).toLongLong() == sale.idVenta();
}

bool TFrmVentas::heldLinesCurrent(const Article& a) const {
    return heldLinesForSale() &&
           TFrmFunciones::Redondea(2, heldLinesTotal()) == TFrmFunciones::Redondea(2, a.serverTotal);
}

qlonglong TFrmVentas::heldHighestLine() const {
    const int column = QLineas->fieldColumn("id_linea");
    qlonglong highest = 0;
    for (int row = 0; row < QLineas->recordCount(); ++row)
        highest = std::max(highest, QLineas->valueAt(row, column).toLongLong());
    return highest;
}

void TFrmVentas::writeLine(Article& a, double quantity) {
    QSqlDatabase database = lineConnection();
    auto resync = [this] {
        if (QLineas->state() != Dataset::State::Browse) QLineas->cancel();
        QLineas->refresh();
    };
    // The sale's highest line number as committed now, other tills' lines included.
    auto highestLine = [this] {
        return db::scalar(shop(), lineKeys.rule(QLineas)->highest, {sale.idVenta()}).toLongLong();
    };
    const bool merge = checkincremento->isChecked() && !a.mergeLine.isNull();
    // A picker that waited for the cashier ended the read: the sale may have changed since.
    bool heldCurrent = lineReadOpen_ && heldLinesCurrent(a);
    // Lines another till added with nothing to pay leave the totals agreeing: their
    // numbers are found taken, and the line takes the next one.
    if (a.lastLine < 0) a.lastLine = int(heldCurrent ? heldHighestLine() : highestLine());
    bool merged = false;
    int line = 0;
    double lineQuantity = quantity, lineTotal = 0;
    QStringList columns; // of a new line, its values in the line's statement
    prepared::Part row;  // the line's insert, or the merged line's update
    for (int attempt = 1;; ++attempt) {
        try {
            // The line, its stock and the sale's time are kept together; the article's read
            // began the transaction.
            SqlTransaction transaction(database, SqlTransaction::Join::Guarded);
            lineReadOpen_ = false; // the transaction ends it, one way or the other
            merged = merge && QLineas->locate("id_linea", a.mergeLine);
            if (merged) {
                line = a.mergeLine.toInt();
                lineQuantity = QLineas->number("cantidad") + quantity;
                lineTotal = lineAmount(QLineas->number("precio"), QLineas->number("descuento"), lineQuantity,
                                       QLineas->number("avgiva"));
                row = {"UPDATE ventadir_comg SET cantidad = ?, total = ? WHERE id_venta = ? AND id_linea = ?",
                       {lineQuantity, lineTotal, sale.idVenta(), line},
                       true};
            } else {
                line = a.lastLine + 1;
                const QList<std::pair<const char*, QVariant>> written = {
                    {"id_venta", sale.idVenta()},
                    {"id_linea", line},
                    {"id_complementog", a.id},
                    {"complementog", a.name},
                    {"id_tipo_comg", a.family},
                    {"id_empresa", Tmodzelta::idEmpresa()},
                    {"id_centro", Tmodzelta::idCentro()},
                    {"id_almacen", sale.idAlmacen()},
                    {"cantidad", quantity},
                    {"precio", a.net},
                    {"pvptiquet", a.gross},
                    {"total", lineAmount(a.net, 0, quantity, a.vat)},
                    {"descuento", 0},
                    {"avgiva", a.vat},
                    // 0 rather than empty, so the sale's totals count the line.
                    {"impuesto2", a.subjectToSecondTax ? a.secondTax : 0.0},
                    {"precio_compra", a.cost},
                    {"destino", "V"},
                    {"variacion", sale.variacion},
                    // Empty, not null: a line without a variation text is one that merges.
                    {"observaciones", sale.descvariacion.isNull() ? QString("") : sale.descvariacion},
                    {"bloque_cocina", a.course != 0 ? a.course : std::max(0, itemIndex(radiobloque)) + 1},
                    {"cocina", 0},
                    {"servido_cocina", 0},
                };
                columns.clear();
                QVariantList values;
                for (const auto& [column, value] : written) {
                    columns << column;
                    values << value;
                }
                row = {"INSERT INTO ventadir_comg (" + columns.join(", ") + ") VALUES (" +
                           QStringList(columns.size(), "?").join(", ") + ")",
                       values};
            }
            // Another workstation put a line on this sale meanwhile: the next number.
            auto nextNumber = [&] {
                line = std::max<qlonglong>(highestLine() + 1, line + 1);
                heldCurrent = false;
                row.params[columns.indexOf("id_linea")] = line;
            };
            // The usual line goes to the server in one trip: the sale's time, which proves the
            // sale still open, its stock, the line and the commit.
            bool stockMoved = false;
            if (!a.isPack && quantity != 0) {
                try {
                    QList<prepared::Part> parts = TFrmFunciones::saleStockParts(
                        sale.idVenta(), a.id, sale.variacion, quantity, sale.idAlmacen());
                    const int rowPart = int(parts.size());
                    parts << row;
                    const int unmatched = transaction.commitTogether(parts);
                    if (unmatched < 0) break;
                    if (unmatched == rowPart) throw DbError(Dataset::rowGoneMessage(), QString(), 0);
                    // The sale is closed, or its stock row missing: neither stock nor line was
                    // written, the general way below tells which.
                } catch (const DbError& e) {
                    // The stock went before the line, which is written below with the next number.
                    if (merged || !e.isDuplicateKey()) throw;
                    stockMoved = true;
                    nextNumber();
                }
            }
            if (merged) {
                prepared::Result& updated = prepared::run(database, row.sql, row.params);
                const bool found = updated.numRowsAffected() > 0;
                updated.finish();
                if (!found) throw DbError(Dataset::rowGoneMessage(), QString(), 0);
            } else {
                for (int tries = stockMoved ? 2 : 1;; ++tries) {
                    try {
                        prepared::run(database, row.sql, row.params).finish();
                        break;
                    } catch (const DbError& e) {
                        if (!e.isDuplicateKey() || tries >= KeyWriter::maxTries) throw;
                        nextNumber();
                    }
                }
            }
            // The sale must still be open: the general way stamps it first and says so, so a
            // line never lands on a sale another till closed meanwhile.
            if (!stockMoved && !TFrmFunciones::restastockVenta(database, sale.idVenta(), a.id, sale.variacion,
                                                               quantity, sale.idAlmacen(),
                                                               a.isPack ? TFrmFunciones::PackKnown::Unknown
                                                                        : TFrmFunciones::PackKnown::NotAPack))
                throw SaleNotOpen();
            transaction.commit();
            break;
        } catch (const SaleNotOpen&) {
            resync();
            saleNoLongerOpen(sale.idVenta());
            return;
        } catch (const TFrmFunciones::PackCycle& e) {
            resync();
            dialogs::ShowMessage(QString::fromStdString(e.what()));
            return;
        } catch (const DbError& e) {
            resync();
            // A deadlock or a lock wait rolled everything back: the whole line once more.
            if (!e.isRetryable() || attempt >= db::writeTries) throw;
            db::pauseBeforeRetry(attempt);
            heldCurrent = false;
            a.lastLine = int(highestLine());
        }
    }
    // The screen's copy of the lines takes the line as written, without reading it back;
    // when another till changed the sale meanwhile, it is read again with it.
    if (!heldCurrent) {
        QLineas->refresh();
    } else if (merged) {
        QLineas->edit();
        QLineas->setValues({"cantidad", "total"}, {lineQuantity, lineTotal});
        QLineas->postWritten();
    } else {
        QLineas->append();
        QLineas->setValues(columns, row.params);
        QLineas->postWritten();
    }
    // The data module's copy of the lines is read again when someone reads it.
    if (ModHotel->ventadir_comg->isOpen()) ModHotel->ventadir_comg->openDeferred();

    if (FrmPadre && FrmPadre->visoractivo) {
        const QString money = currency();
        try {
            TFrmFunciones::muestravisor(a.name, QString::number(lineQuantity) + "X" +
                                                    QString::number(a.gross, 'f', 2) + money + "=" +
                                                    QString::number(lineQuantity * a.gross, 'f', 2) + money);
        } catch (...) {
            // The pole display never stops a sale.
        }
    }
    QLineas->last();
    sale.cantidadAnadida = quantity;
    sale.setTotal(TFrmFunciones::Redondea(2, heldLinesTotal()));
    if (a.net == 0 && sale.pedirprecio && QLineas->locate("id_linea", line) && QLineas->number("precio") == 0)
        askLinePrice();
    if (a.options == "S" && QLineas->locate("id_linea", line) && windows.kitchenOptions)
        windows.kitchenOptions(*this);
    if (a.combinado && windows.openCombination) windows.openCombination(*this, a.id);
}

void TFrmVentas::askLinePrice() {
    sale.aceptado = true;
    modoteclado = 'B';
    TFrmTeclado keypad(this);
    dialogs::runModal(&keypad);
}

bool TFrmVentas::escombinado1(const QString& idComplementog) {
    return prepared::scalar(
               shop(), "SELECT COUNT(*) FROM combinados WHERE id_complementog = ? AND pack_generado <> ''",
               {idComplementog})
               .toInt() > 0;
}

bool TFrmVentas::escombinado(const QString& idComplementog) {
    return prepared::scalar(
               shop(), "SELECT COUNT(*) FROM combinados WHERE id_complementog = ? AND pack_generado = ''",
               {idComplementog})
               .toInt() > 0;
}

// ---------------------------------------------------------------- bar codes

bool TFrmVentas::addByCode(const QString& code, bool articleCodes, int& variation, QString& article) {
    // The article's own bar code first, then a variation's.
    static const QString variations = "SELECT v.id_complementog, v.id, 1 AS rango FROM variaciones v "
                                      "JOIN complementog c ON c.id_complementog = v.id_complementog "
                                      "AND c.cafeteria = 'S' WHERE v.codbarras = ?";
    prepared::Result& q = articleCodes
                              ? prepared::run(shop(),
                                              "SELECT id_complementog, 0, 0 AS rango FROM complementog "
                                              "WHERE cafeteria = 'S' AND codbarras = ? UNION ALL " +
                                                  variations + " ORDER BY rango LIMIT 1",
                                              {code, code})
                              : prepared::run(shop(), variations + " LIMIT 1", {code});
    const bool found = q.next();
    if (found) {
        article = q.value(0).toString();
        variation = q.value(1).toInt();
    }
    q.finish();
    return found;
}

void TFrmVentas::lineacodbarras() {
    const QString text = EditBarras->text().trimmed();
    if (text.isEmpty()) return;
    const QString separator = QLocale().decimalPoint();
    int variation = 0;
    QString article;
    // The article's own bar code: read together with everything its line needs.
    if (!mayAddLine()) return;
    Article a;
    if (readArticle(text, 0, a, true)) {
        addArticle(a, 0);
        EditBarras->clear();
        focusBarcode(false);
        return;
    }
    bool found = addByCode(text, false, variation, article);
    if (!found) {
        // A weight label: the article's code and the weight at the positions the settings give.
        const QString code = weightLabelCode(text);
        auto digits = [&text](const char* ini, const char* fin) {
            const int a = labelSetting(ini, "0");
            return a <= 0 ? QString() : TFrmFunciones::SubCadena(text, a, labelSetting(fin, "0"));
        };
        const QString weight = digits("ipesoini", "ipesofin") + separator + digits("ipesodini", "ipesodfin");
        bool isNumber = false;
        QLocale().toDouble(weight, &isNumber);
        if (isNumber) sale.setPendingQuantity(weight);
        prepared::Result& q =
            prepared::run(shop(),
                          "SELECT id_complementog FROM complementog WHERE cafeteria = 'S' AND "
                          "id_complementog = ? UNION ALL SELECT id_complementog FROM complementog "
                          "WHERE cafeteria = 'S' AND idinterno = ? LIMIT 1",
                          {code, code});
        found = q.next();
        if (found) article = q.value(0).toString();
        q.finish();
        if (!found) found = addByCode(code, false, variation, article);
    }
    if (!found && setting("hydracheck", "N") == "S" && text.size() > 10) {
        scaleTicket(text);
        return;
    }
    if (!found) {
        notFound();
        return;
    }
    PonerLineas(article, variation);
    EditBarras->clear();
    focusBarcode(false);
}

void TFrmVentas::scaleTicket(const QString& text) {
    if (!hydraconn) throw ScaleTickets::ReadError("Error conectando con balanza Hydra");
    const QString number = text.mid(2, 5);
    for (const ScaleTickets::Line& l : hydraconn->ticket(number)) {
        QString code = l.code;
        QVariant article = db::scalar(shop(),
                                      "select id_complementog from complementog where id_complementog = ? "
                                      "limit 1",
                                      {code});
        if (article.isNull() && code.size() < 5) {
            code = code.rightJustified(5, '0');
            article = db::scalar(
                shop(), "select id_complementog from complementog where id_complementog = ? limit 1", {code});
        }
        if (article.isNull()) {
            dialogs::ShowMessage("ALERTA: El producto " + l.item +
                                 " no ha sido encontrado en la base de datos de Vek");
            continue;
        }
        // The file writes numbers with a point; the pending quantity is in the workstation's own way.
        const double weight = QString(l.weight).replace(',', '.').toDouble();
        const double units = QString(l.unit).replace(',', '.').toDouble();
        sale.setPendingQuantity(QLocale().toString(weight == 0 ? units : weight, 'g', 15));
        PonerLineas(article.toString(), 0);
        sale.setPendingQuantity(QString());
    }
    EditBarras->clear();
    focusBarcode(false);
}

void TFrmVentas::notFound() {
    const QString language =
        FrmPadre ? FrmPadre->idioma : RegConfig::current().ReadString("CONFIGURACION", "idioma", "es");
    const QString text = language == "en"   ? QStringLiteral("No item found")
                         : language == "nl" ? QStringLiteral("Geen product gevonden")
                                            : QStringLiteral("Producto no encontrado");
    dialogs::alert(text);
    Tfrmnotfound notice(this);
    notice.Label1->setText(text);
    dialogs::runModal(&notice);
    sale.setPendingQuantity(QString());
    focusBarcode(true);
}

void TFrmVentas::focusBarcode(bool select) {
    EditBarras->setFocus();
    if (select) EditBarras->selectAll();
}

bool TFrmVentas::codeIsKnown(const QString& text) {
    // The scale system's own tickets are read by their own path.
    if (setting("hydracheck", "N") == "S" && text.size() > 10) return true;
    const QString label = weightLabelCode(text);
    prepared::Result& q = prepared::run(
        shop(),
        "SELECT 1 FROM complementog WHERE cafeteria = 'S' AND codbarras IN (?, ?) UNION ALL "
        "SELECT 1 FROM variaciones v JOIN complementog c ON c.id_complementog = v.id_complementog "
        "AND c.cafeteria = 'S' WHERE v.codbarras IN (?, ?) UNION ALL "
        "SELECT 1 FROM complementog WHERE cafeteria = 'S' AND (id_complementog = ? OR idinterno = ?) LIMIT 1",
        {text, label, text, label, label, label});
    const bool known = q.next();
    q.finish();
    return known;
}

void TFrmVentas::EditBarrasEnter() {
    const QString text = EditBarras->text().trimmed();
    if (text.isEmpty()) return;
    // An unknown code is said so at once: no quantity is asked for what cannot be sold.
    if (checkcant1->isChecked() && !codeIsKnown(text)) {
        notFound();
        return;
    }
    if (checkcant1->isChecked()) {
        modoteclado = 'Q';
        TFrmTeclado keypad(this);
        dialogs::runModal(&keypad);
        if (sale.pendingQuantity().isEmpty()) return;
    }
    lineacodbarras();
}

// ---------------------------------------------------------------- manual search

void TFrmVentas::calculabusqueda() {
    QString sql = "SELECT c.id_complementog, c.complementog, c.pvp, c.idinterno FROM complementog c "
                  "WHERE c.venta = 'S' AND c.cafeteria = 'S'";
    QVariantList params;
    auto condition = [&sql, &params](const QString& text, const QString& where, int times = 1) {
        if (text.isEmpty()) return;
        sql += " AND " + where;
        for (int i = 0; i < times; ++i)
            params << TFrmFunciones::likeContaining(text);
    };
    const QString product = EditProducto->text();
    const QString inner = product.trimmed();
    if (itemIndex(radiotipobusqueda) == 0 && inner.contains(' ')) {
        for (const QString& word : inner.split(' ', Qt::SkipEmptyParts))
            condition(word, "c.complementog LIKE ?");
    } else {
        condition(product, "c.complementog LIKE ?");
    }
    condition(
        editcategoria->text(),
        "EXISTS (SELECT 1 FROM tipo_comg f WHERE f.id_tipo_comg = c.id_tipo_comg AND f.tipo_comg LIKE ?)");
    condition(editid->text(), "c.id_complementog LIKE ?");
    condition(editidinterno->text(), "c.idinterno LIKE ?");
    condition(edittalla->text(),
              "(EXISTS (SELECT 1 FROM tallas t WHERE t.id_talla = c.id_talla AND t.nombre LIKE ?) OR "
              "EXISTS (SELECT 1 FROM variaciones v JOIN tallas t ON t.id_talla = v.id_talla "
              "WHERE v.id_complementog = c.id_complementog AND t.nombre LIKE ?))",
              2);
    condition(editcolor->text(),
              "(EXISTS (SELECT 1 FROM colores t WHERE t.id_color = c.id_color AND t.nombre LIKE ?) OR "
              "EXISTS (SELECT 1 FROM variaciones v JOIN colores t ON t.id_color = v.id_color "
              "WHERE v.id_complementog = c.id_complementog AND t.nombre LIKE ?))",
              2);
    condition(editdescripcion->text(), "c.descripcion LIKE ?");
    // A screenful and more: a catalogue of many thousands never fills the grid at every key.
    sql += " ORDER BY c.complementog LIMIT 200";
    QBusqueda->close();
    QBusqueda->setSql(sql);
    QBusqueda->setParams(params);
    QBusqueda->open();
    gridbusqueda->setVisible(!QBusqueda->isEmpty());
    if (!QBusqueda->isEmpty()) gridbusqueda->selectRow(0);
}

void TFrmVentas::busquedaAnadir() {
    if (!QBusqueda->isOpen() || QBusqueda->isEmpty()) return;
    const QString article = QBusqueda->text("id_complementog");
    if (checkcant1->isChecked()) {
        modoteclado = 'Q';
        TFrmTeclado keypad(this);
        keypad.Edit1->setText("1");
        keypad.Edit1->selectAll();
        dialogs::runModal(&keypad);
        if (sale.pendingQuantity().isEmpty()) return;
    }
    PonerLineas(article, 0);
    if (checkvolvercodigo->isChecked()) focusBarcode(true);
}

void TFrmVentas::busquedaStock() {
    if (!QBusqueda->isOpen() || QBusqueda->isEmpty()) return;
    QSqlQuery q = db::run(shop(),
                          "select a.nom_almacen, s.desc_variacion, s.cantidad from almacen_complementg s "
                          "left join almacen a on a.id_almacen = s.id_almacen where s.id_complementog = ? "
                          "order by s.id_almacen, s.variacion",
                          {QBusqueda->text("id_complementog")});
    QString text;
    while (q.next())
        text += q.value(0).toString() + " - " + QBusqueda->text("complementog") + " " +
                q.value(1).toString() + ": " + QLocale().toString(q.value(2).toDouble()) + "\n";
    dialogs::ShowMessage(text.isEmpty() ? QStringLiteral("No stock") : text);
}

// ---------------------------------------------------------------- pending quantity pad

void TFrmVentas::padClick(int tag) {
    QString text = sale.pendingQuantity();
    if (tag >= 0 && tag <= 9) {
        // A digit that would take the quantity beyond what a line may carry is not taken.
        QString longer = text + QString::number(tag);
        double value = 0;
        if (workstation::parseAmount(longer, value) && std::abs(value) > workstation::largestQuantity) {
            dialogs::alert("Error, cantidad excesiva");
            return;
        }
        text = longer;
    } else if (tag == 10) {
        if (!text.isEmpty() && !text.contains(',') && !text.contains('.')) text += QLocale().decimalPoint();
    } else if (tag == 11) {
        if (text.isEmpty())
            text = "-";
        else if (text.startsWith('-'))
            text.remove('-');
        else
            text.prepend('-');
    } else if (tag == 12) {
        text.chop(1);
    }
    sale.setPendingQuantity(text);
    if (checkvolvercodigo->isChecked() && PageControl1->currentWidget() == tabbarras) EditBarras->setFocus();
}

// ---------------------------------------------------------------- a line's price

double TFrmVentas::lineAmount(double precio, double descuento, double cantidad, double avgiva) {
    return TFrmFunciones::storedLineTotal(precio, descuento, cantidad, avgiva);
}

void TFrmVentas::priceLine(double gross) {
    const double vat = QLineas->number("avgiva");
    const double net = TFrmFunciones::RestaIVAPVP(gross, vat);
    QLineas->setValue("pvptiquet", gross);
    QLineas->setValue("precio", net);
    QLineas->setValue("total",
                      lineAmount(net, QLineas->number("descuento"), QLineas->number("cantidad"), vat));
}

// ---------------------------------------------------------------- sale total

double TFrmVentas::heldLinesTotal() const {
    const int cantidad = QLineas->fieldColumn("cantidad"), precio = QLineas->fieldColumn("precio"),
              descuento = QLineas->fieldColumn("descuento"), avgiva = QLineas->fieldColumn("avgiva"),
              impuesto2 = QLineas->fieldColumn("impuesto2");
    double total = 0;
    // Each line to the cent, as the server sums them; what is missing counts as 0 there too.
    for (int row = 0; row < QLineas->recordCount(); ++row)
        total += salefigures::lineAmount(
            QLineas->valueAt(row, cantidad).toDouble(), QLineas->valueAt(row, precio).toDouble(),
            QLineas->valueAt(row, descuento).toDouble(), QLineas->valueAt(row, avgiva).toDouble(),
            QLineas->valueAt(row, impuesto2).toDouble());
    return total;
}

void TFrmVentas::calculartotal() {
    const QVariant total = prepared::scalar(
        shop(), "SELECT " + saleclosing::linesTotalSql + " FROM ventadir_comg WHERE id_venta = ?",
        {sale.idVenta()});
    sale.setTotal(TFrmFunciones::Redondea(2, total.toDouble()));
}
