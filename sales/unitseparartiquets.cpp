#include "sales/unitseparartiquets.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/keywriter.h"
#include "db/sqltransaction.h"
#include "sales/unitventas.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitseparartiquets.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>
#include <cmath>

TFrmSeparartiquets* FrmSeparartiquets = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

constexpr double tiny = 1e-9;

// The stored amount of a line: net after discount, times quantity, with VAT.
double storedTotal(double precio, double descuento, double cantidad, double avgiva) {
    return TFrmFunciones::Redondea(
        2, TFrmFunciones::SumaIVA(TFrmFunciones::RestaDto(precio, descuento) * cantidad, avgiva));
}

// What a line is charged and how the kitchen knows it: a unit joins a line of the other
// sale only when all of it is the same, so it is neither charged differently nor re-sent.
const char* const sameLine = "id_complementog <=> ? and variacion <=> ? and precio <=> ? and pvptiquet <=> ? "
                             "and descuento <=> ? and avgiva <=> ? and impuesto2 <=> ? and nota <=> ? "
                             "and observaciones <=> ? and bloque_cocina <=> ? and id_almacen <=> ?";
const char* const sameLineFields[] = {"id_complementog", "variacion",     "precio",    "pvptiquet",
                                      "descuento",       "avgiva",        "impuesto2", "nota",
                                      "observaciones",   "bloque_cocina", "id_almacen"};

void writeLine(QSqlDatabase database, const QString& sql, const QVariantList& params) {
    db::run(database, sql, params);
}

qlonglong nextLine(QSqlDatabase database, qlonglong sale) {
    return db::scalar(database, "select coalesce(max(id_linea), 0) + 1 from ventadir_comg where id_venta = ?",
                      {sale})
        .toLongLong();
}

void insertRecord(QSqlDatabase database, const QSqlRecord& record) {
    QStringList columns, marks;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        columns << "`" + record.fieldName(i) + "`";
        marks << "?";
        values << record.value(i);
    }
    db::run(database,
            "insert into ventadir_comg (" + columns.join(",") + ") values (" + marks.join(",") + ")", values);
}

} // namespace

TFrmSeparartiquets::TFrmSeparartiquets(QWidget* parent, qlonglong saleId)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmSeparartiquets>()) {
    ui->setupUi(this);
    Label9 = ui->Label9;
    Label4 = ui->Label4;
    LabelTotalOri = ui->LabelTotalOri;
    LabelTotal2 = ui->LabelTotal2;
    DBGrid1 = ui->DBGrid1;
    DBGrid2 = ui->DBGrid2;
    BitBtnpasaruno = ui->BitBtnpasaruno;
    BitBtnquitaruno = ui->BitBtnquitaruno;
    BitBtn1 = ui->BitBtn1;
    BitBtnSalir = ui->BitBtnSalir;
    for (QLabel* l : {Label9, Label4, LabelTotalOri, LabelTotal2})
        l->setProperty("noTranslate", true);
    if (saleId < 0) saleId = FrmVentas ? FrmVentas->sale.idVenta() : 0;
    source_ = saleId;

    QLineasOri = new Dataset("QLineasOri", TModHotel::connectionName, this);
    QLineas2 = new Dataset("QLineas2", TModHotel::connectionName, this);
    for (Dataset* d : {QLineasOri, QLineas2}) {
        d->setSql("select vc.id_linea, vc.id_complementog, c.complementog as NomComplementoG, vc.cantidad, "
                  "vc.pvptiquet from ventadir_comg vc left join complementog c on c.id_complementog = "
                  "vc.id_complementog where vc.id_venta = ? order by vc.id_linea asc");
        d->addCalculatedField("TotLinea", [](const Dataset& l) {
            return QLocale().toString(l.number("pvptiquet") * l.number("cantidad"), 'f', 2);
        });
    }
    setupGrid(DBGrid1, QLineasOri, {"id_complementog", "NomComplementoG", "cantidad", "TotLinea"},
              {"Id", "Producto", "Cant", "Total"});
    setupGrid(DBGrid2, QLineas2, {"id_complementog", "NomComplementoG", "cantidad", "TotLinea"},
              {"Id", "Producto", "Cant", "Total"});
    connect(BitBtnpasaruno, &QPushButton::clicked, this, &TFrmSeparartiquets::BitBtnpasarunoClick);
    connect(BitBtnquitaruno, &QPushButton::clicked, this, &TFrmSeparartiquets::BitBtnquitarunoClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSeparartiquets::BitBtn1Click);
    connect(BitBtnSalir, &QPushButton::clicked, this, &TFrmSeparartiquets::BitBtnSalirClick);
    FrmSeparartiquets = this;
    TFrmFunciones::cargartextos(this);
}

TFrmSeparartiquets::~TFrmSeparartiquets() {
    if (FrmSeparartiquets == this) FrmSeparartiquets = nullptr;
}

void TFrmSeparartiquets::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmSeparartiquets::FormShow() {
    if (shown_) return;
    shown_ = true;
    Label9->setText(source_ > 0 ? QString::number(source_) : QString());
    if (source_ <= 0) return;
    try {
        QSqlQuery lines =
            db::run(shop(), "select * from ventadir_comg where id_venta = ? order by id_linea", {source_});
        while (lines.next())
            original_ << lines.record();
        createSale();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    reread();
}

void TFrmSeparartiquets::createSale() {
    QSqlQuery src =
        db::run(shop(), "select id_camarero, num_mesa from ventadirecta where id_venta = ?", {source_});
    if (!src.next()) return;
    const QVariant waiter = src.value(0);
    const QVariant table = src.value(1);
    const QString tillName = RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", "");
    const QVariant till =
        db::scalar(shop(), "select id_caja from cajas where nombre = ? order by id_caja limit 1", {tillName});
    QVariant entidad;
    if (ModZelta) {
        Dataset& e = *ModZelta->entidad;
        if (!e.isOpen()) e.open();
        if (!e.isEmpty()) entidad = e.value("id_entidad");
    }
    Dataset& v = *ModHotel->ventadirecta;
    if (!v.isOpen()) v.open();
    v.append(); // the number comes from the data module, the next free one
    const QDateTime now = QDateTime::currentDateTime();
    v.setValue("fecha_venta", now.date());
    v.setValue("hora", now.time());
    v.setValue("id_empresa", Tmodzelta::idEmpresaCentro());
    v.setValue("id_centro", Tmodzelta::idCentro());
    v.setValue("id_entidad", entidad);
    v.setValue("id_camarero", waiter);
    v.setValue("num_mesa", table);
    v.setValue("cerrada", "N");
    v.setValue("id_caja", till);
    v.post();
    target_ = v.value("id_venta").toLongLong();
    Label4->setText(QString::number(target_));
}

void TFrmSeparartiquets::reread() {
    auto openOn = [](Dataset* d, qlonglong sale, QLabel* total) {
        const QVariant line = d->isOpen() && !d->isEmpty() ? d->value("id_linea") : QVariant();
        d->setParams({sale});
        d->close();
        d->open();
        if (line.isValid() && !d->locate("id_linea", line)) d->last();
        const QVariant sum = db::scalar(
            shop(),
            "select sum(cantidad * (precio + ((precio * avgiva)/100) + ((precio * coalesce(impuesto2, "
            "0))/100)) - "
            "((cantidad * (precio + ((precio * avgiva)/100) + ((precio * coalesce(impuesto2, 0))/100)) * "
            "descuento)/100)) from ventadir_comg where id_venta = ?",
            {sale});
        total->setText(QLocale().toString(TFrmFunciones::Redondea(2, sum.toDouble()), 'f', 2));
    };
    try {
        openOn(QLineasOri, source_, LabelTotalOri);
        openOn(QLineas2, target_, LabelTotal2);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

void TFrmSeparartiquets::BitBtnpasarunoClick() {
    move(QLineasOri, source_, target_);
}

void TFrmSeparartiquets::BitBtnquitarunoClick() {
    move(QLineas2, target_, source_);
}

void TFrmSeparartiquets::move(Dataset* from, qlonglong fromSale, qlonglong toSale) {
    if (done_ || fromSale <= 0 || toSale <= 0 || !from->isOpen() || from->isEmpty()) return;
    const QVariant lineId = from->value("id_linea");
    QSqlDatabase database = shop();
    for (int tries = 1;; ++tries) {
        try {
            db::writeTransaction(database, [&] {
                SqlTransaction transaction(database);
                QSqlQuery q = db::run(
                    database, "select * from ventadir_comg where id_venta = ? and id_linea = ? for update",
                    {fromSale, lineId});
                if (!q.next()) return; // another window took it meanwhile: the lists show what is there
                QSqlRecord line = q.record();
                const double cantidad = line.value("cantidad").toDouble();
                // One unit at a time; a line of less than one (a weighed half) moves as it is.
                const double moved = cantidad > 1 + tiny ? 1.0 : cantidad;
                const double rest = cantidad - moved;
                const double sent = line.value("cocina").toDouble();
                const double served = line.value("servido_cocina").toDouble();
                // What of the moved unit the kitchen had, and served, goes with it.
                const double sentMoved = std::clamp(sent, 0.0, std::max(moved, 0.0));
                const double servedMoved = std::clamp(served, 0.0, sentMoved);
                const double precio = line.value("precio").toDouble();
                const double descuento = line.value("descuento").toDouble();
                const double avgiva = line.value("avgiva").toDouble();

                QVariantList match{toSale};
                for (const char* f : sameLineFields)
                    match << line.value(f);
                QSqlQuery same =
                    db::run(database,
                            QString("select id_linea, cantidad from ventadir_comg where id_venta = ? and "
                                    "%1 order by id_linea limit 1 for update")
                                .arg(sameLine),
                            match);
                const bool whole = std::abs(rest) < tiny;
                if (same.next()) {
                    const double joined = same.value(1).toDouble() + moved;
                    writeLine(
                        database,
                        "update ventadir_comg set cantidad = ?, total = ?, cocina = coalesce(cocina, 0) + ?, "
                        "servido_cocina = coalesce(servido_cocina, 0) + ? where id_venta = ? and id_linea = "
                        "?",
                        {joined, storedTotal(precio, descuento, joined, avgiva), sentMoved, servedMoved,
                         toSale, same.value(0)});
                    if (whole)
                        writeLine(database, "delete from ventadir_comg where id_venta = ? and id_linea = ?",
                                  {fromSale, lineId});
                } else if (whole) {
                    // The line itself goes; a number the other sale already uses is not taken twice.
                    const qlonglong free =
                        db::scalar(database,
                                   "select count(*) from ventadir_comg where id_venta = ? and id_linea = ?",
                                   {toSale, lineId})
                                    .toInt() == 0
                            ? lineId.toLongLong()
                            : nextLine(database, toSale);
                    writeLine(database,
                              "update ventadir_comg set id_venta = ?, id_linea = ? where id_venta = ? and "
                              "id_linea = ?",
                              {toSale, free, fromSale, lineId});
                } else {
                    QSqlRecord copy = line;
                    copy.setValue("id_venta", toSale);
                    copy.setValue("id_linea", nextLine(database, toSale));
                    copy.setValue("cantidad", moved);
                    copy.setValue("total", storedTotal(precio, descuento, moved, avgiva));
                    copy.setValue("cocina", sentMoved);
                    copy.setValue("servido_cocina", servedMoved);
                    insertRecord(database, copy);
                }
                if (!whole)
                    writeLine(
                        database,
                        "update ventadir_comg set cantidad = ?, total = ?, cocina = ?, servido_cocina = ? "
                        "where id_venta = ? and id_linea = ?",
                        {rest, storedTotal(precio, descuento, rest, avgiva), sent - sentMoved,
                         served - servedMoved, fromSale, lineId});
                transaction.commit();
            });
            break;
        } catch (const DbError& e) {
            // Another workstation numbered a line of that sale at the same moment: again.
            if (e.isDuplicateKey() && tries < KeyWriter::maxTries) continue;
            dialogs::ShowMessage(dialogs::failureText(e));
            break;
        }
    }
    reread();
}

void TFrmSeparartiquets::BitBtn1Click() {
    if (done_) return;
    if (source_ <= 0 || target_ <= 0) {
        continuingSale = source_;
        finish(true);
        return;
    }
    QSqlDatabase database = shop();
    try {
        db::writeTransaction(database, [&] {
            SqlTransaction transaction(database);
            const int sourceLines =
                db::scalar(database, "select count(*) from ventadir_comg where id_venta = ?", {source_})
                    .toInt();
            const int newLines =
                db::scalar(database, "select count(*) from ventadir_comg where id_venta = ?", {target_})
                    .toInt();
            if (sourceLines > 0)
                db::run(database, "update ventadirecta set cerrada = 'N' where id_venta = ?", {source_});
            else
                db::run(database, "delete from ventadirecta where id_venta = ?", {source_});
            if (newLines > 0) {
                continuingSale = target_;
            } else {
                db::run(database, "delete from ventadirecta where id_venta = ?", {target_});
                continuingSale = source_;
            }
            transaction.commit();
        });
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    finish(true);
}

void TFrmSeparartiquets::BitBtnSalirClick() {
    if (done_) return;
    if (target_ <= 0) {
        continuingSale = source_;
        finish(false);
        return;
    }
    // Every line back as it was when the window opened, with its own number, and the
    // new sale gone: all of it or, when the server refuses, none of it.
    QSqlDatabase database = shop();
    try {
        db::writeTransaction(database, [&] {
            SqlTransaction transaction(database);
            db::run(database, "delete from ventadir_comg where id_venta in (?, ?)", {source_, target_});
            for (const QSqlRecord& line : original_)
                insertRecord(database, line);
            db::run(database, "delete from ventadirecta where id_venta = ?", {target_});
            transaction.commit();
        });
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        reread();
        return;
    }
    continuingSale = source_;
    finish(false);
}

void TFrmSeparartiquets::finish(bool accepted) {
    done_ = true;
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void TFrmSeparartiquets::reject() {
    if (!done_) {
        BitBtnSalirClick();
        return;
    }
    QDialog::reject();
}
