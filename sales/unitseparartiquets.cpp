/*
 * Splits an open sale into two by moving units of its lines to a second sale, created when the
 * window is first shown. Each move is written to the database at once and noted in moves_, after
 * which reread loads both lists and totals again. Accepting drops whichever sale ended up empty
 * and picks the one the sales screen continues with; cancelling replays moves_ backwards through
 * salesplit::takeBack. Both endings go through finish, which sets done_ so that later clicks do
 * nothing. The window works without a second sale too: target_ stays 0 and nothing can be moved.
 */
#include "sales/unitseparartiquets.h"

#include "core/dialogs.h"
#include "core/documentguard.h"
#include "core/regconfig.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "sales/saleclosing.h"
#include "sales/salesplit.h"
#include "sales/unitventas.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitseparartiquets.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>

TFrmSeparartiquets* FrmSeparartiquets = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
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
    // These labels show numbers, not captions, so they are marked before cargartextos runs over
    // the window at the end of the constructor.
    for (QLabel* l : {Label9, Label4, LabelTotalOri, LabelTotal2})
        l->setProperty("noTranslate", true);
    // A negative id means the caller gave none, and the sales screen's sale is taken. The result
    // may be 0, and FormShow then creates and reads nothing.
    if (saleId < 0) saleId = FrmVentas ? FrmVentas->sale.idVenta() : 0;
    source_ = saleId;

    QLineasOri = new Dataset("QLineasOri", TModHotel::connectionName, this);
    QLineas2 = new Dataset("QLineas2", TModHotel::connectionName, this);
    // Both lists share one query and differ only in the sale bound to it, which reread sets before
    // it opens them.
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
    // A dialog gets a show event each time it becomes visible; without this flag a second one
    // would create another sale.
    if (shown_) return;
    shown_ = true;
    Label9->setText(source_ > 0 ? QString::number(source_) : QString());
    if (source_ <= 0) return;
    // A failure here is reported but does not end the window: target_ is still 0, so the source's
    // lines are listed while move refuses to act.
    try {
        createSale();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    reread();
}

// Adds the header of the new, still empty sale. Waiter and table are copied from the source; date,
// time, till, company and centre are those of this workstation now. If the source's header no
// longer exists, nothing is added and target_ stays 0.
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
    // The number is read back after the post, and from here on moves are possible.
    target_ = v.value("id_venta").toLongLong();
    Label4->setText(QString::number(target_));
}

// Loads both lists and totals from the database, so they also show what other windows changed. The
// current line is remembered by its id_linea, because repeated touches on the arrow should keep
// taking units from the same line. When that line has gone, for example after its last unit moved,
// the last line becomes current.
void TFrmSeparartiquets::reread() {
    auto openOn = [](Dataset* d, qlonglong sale, QLabel* total) {
        const QVariant line = d->isOpen() && !d->isEmpty() ? d->value("id_linea") : QVariant();
        d->setParams({sale});
        d->close();
        d->open();
        if (line.isValid() && !d->locate("id_linea", line)) d->last();
        const QVariant sum = db::scalar(
            shop(), "select " + saleclosing::linesTotalSql + " from ventadir_comg where id_venta = ?",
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

// Serves both directions; only the order of the arguments differs. A unit sent over and then
// brought back therefore leaves two entries in moves_, and their order matters when they are
// undone. The lists are read again after a failure as well, since the cause may be that they were
// out of date.
void TFrmSeparartiquets::move(Dataset* from, qlonglong fromSale, qlonglong toSale) {
    if (done_ || fromSale <= 0 || toSale <= 0 || !from->isOpen() || from->isEmpty()) return;
    try {
        // A line another window took meanwhile moves nothing: the lists then show what is there.
        if (const auto moved = salesplit::moveOneUnit(shop(), fromSale, from->integer("id_linea"), toSale))
            moves_ << *moved;
    } catch (const documentguard::DocumentChanged& e) {
        dialogs::ShowMessage(e.sentence());
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    reread();
}

// Settles which sales remain, in one transaction. If all the lines were moved, the source's header
// is deleted and the screen continues with the new sale. If nothing was moved, the new header is
// deleted and the screen continues with the source.
void TFrmSeparartiquets::BitBtn1Click() {
    if (done_) return;
    if (source_ <= 0 || target_ <= 0) {
        continuingSale = source_;
        finish(true);
        return;
    }
    QSqlDatabase database = shop();
    try {
        continuingSale = db::writeTransaction(database, [&] {
            SqlTransaction transaction(database);
            // An emptied sale goes only while it is open and empty: one closed elsewhere stays as it is.
            // The source that keeps lines stays open (parked, for example on its table).
            if (!dropIfEmpty(database, source_))
                db::run(database,
                        "update ventadirecta set cerrada = 'N' where id_venta = ? and " +
                            TModHotel::saleOpenSql(),
                        {source_});
            // The screen goes on with the new bill unless it is gone or was closed elsewhere.
            const bool newGoesOn = !dropIfEmpty(database, target_) &&
                                   db::scalar(database,
                                              "select count(*) from ventadirecta where id_venta = ? and " +
                                                  TModHotel::saleOpenSql(),
                                              {target_})
                                           .toInt() > 0;
            transaction.commit();
            return newGoesOn ? target_ : source_;
        });
    } catch (const DbError& e) {
        // continuingSale is assigned only when the transaction returns, so it keeps its value
        // here. The window stays open for another try.
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    finish(true);
}

// Undoes the moves and drops the new sale in one transaction. If someone else added lines to the
// new sale, dropIfEmpty leaves it in place. What could not be returned comes back as a text, shown
// once the transaction is over.
void TFrmSeparartiquets::BitBtnSalirClick() {
    if (done_) return;
    if (target_ <= 0) {
        continuingSale = source_;
        finish(false);
        return;
    }
    // Only what this window moved goes back; what others added or served meanwhile stays.
    QSqlDatabase database = shop();
    QString shortfall;
    try {
        shortfall = db::writeTransaction(database, [&] {
            SqlTransaction transaction(database);
            const QString missing = salesplit::takeBack(database, moves_);
            dropIfEmpty(database, target_);
            transaction.commit();
            return missing;
        });
    } catch (const documentguard::DocumentChanged& e) {
        dialogs::ShowMessage(e.sentence());
        reread();
        return;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        reread();
        return;
    }
    // The list is cleared only after the commit. When the undo fails, moves_ is still whole and
    // cancelling again starts from the same state.
    moves_.clear();
    if (!shortfall.isEmpty()) dialogs::ShowMessage(shortfall);
    continuingSale = source_;
    finish(false);
}

// The conditions are part of the delete itself, so no separate check can be out of date. A closed
// sale, one with lines and one already deleted all give false. The id is bound twice, for the
// header and for its lines.
bool TFrmSeparartiquets::dropIfEmpty(QSqlDatabase database, qlonglong sale) {
    return db::run(database,
                   "delete from ventadirecta where id_venta = ? and " + TModHotel::saleOpenSql() +
                       " and not exists (select 1 from ventadir_comg where id_venta = ?)",
                   {sale, sale})
               .numRowsAffected() > 0;
}

// Expects continuingSale to be set already, because the caller reads it once the dialog has ended.
void TFrmSeparartiquets::finish(bool accepted) {
    done_ = true;
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

// Escape and the close box arrive here and count as a cancel, so the units moved are returned
// first. If that fails, done_ stays false and the window remains open.
void TFrmSeparartiquets::reject() {
    if (!done_) {
        BitBtnSalirClick();
        return;
    }
    QDialog::reject();
}
