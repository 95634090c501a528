#include "sales/unitpagar.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "sales/saleclosing.h"
#include "sales/unitentradassalidascaja.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"

#include "ui_unitpagar.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTimer>
#include <algorithm>

Tfrmpagar* frmpagar = nullptr;

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

} // namespace

Tfrmpagar::Tfrmpagar(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmpagar>()) {
    ui->setupUi(this);
    labelimporte = ui->labelimporte;
    DBText1 = ui->DBText1;
    DBText2 = ui->DBText2;
    gridpagos = ui->gridpagos;
    cmbnuevo = ui->cmbnuevo;
    cmbaceptar = ui->cmbaceptar;
    connect(cmbnuevo, &QPushButton::clicked, this, &Tfrmpagar::cmbnuevoClick);
    connect(cmbaceptar, &QPushButton::clicked, this, &Tfrmpagar::cmbaceptarClick);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Tfrmpagar::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &Tfrmpagar::Timer2Timer);

    pagos = new Dataset("pagos", TModHotel::connectionName, this);
    total = new Dataset("total", TModHotel::connectionName, this);
    total->addCalculatedField("saldo", [this](const Dataset& d) -> QVariant {
        return workstation::fromCents(workstation::cents(importe) - workstation::cents(d.number("total")));
    });
    auto* model = new DatasetModel(pagos, this);
    model->setColumns({"fecha", "hora", "modo_pago", "importe", "descripcion"},
                      {"Fecha", "Hora", "Forma de Pago", "Importe", "Descripcion"});
    gridpagos->setModel(model);
    // Each column as wide as its caption and the payments it shows; the description takes the
    // rest. Measured when the payments or the captions change: a header sizing itself to its
    // contents measures them again at every show and hide of the window, twice a sale.
    gridpagos->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridpagos->horizontalHeader()->setStretchLastSection(true);
    auto changed = [this] {
        columnsFitted_ = false;
        if (isVisible()) fitColumns();
    };
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::headerDataChanged, this, changed);

    TFrmFunciones::cargartextos(this);
    frmpagar = this;
}

Tfrmpagar::~Tfrmpagar() {
    // Another tender may have taken the pointer since, and its entry must survive this one's end.
    if (frmpagar == this) frmpagar = nullptr;
}

void Tfrmpagar::fitColumns() {
    // A column measured once for what it holds: its caption stays and most of its values
    // repeat from sale to sale (the day, the methods), and measuring text is the cost.
    QAbstractItemModel* model = gridpagos->model();
    if (fittedWidths_.size() > 256) fittedWidths_.clear();
    if (captionWidths_.size() > 64) captionWidths_.clear();
    // The last column takes the rest of the width and cuts a long description, as it always
    // has: given its own width it would push the grid into scrolling sideways.
    const int fitted = model->columnCount() - (gridpagos->horizontalHeader()->stretchLastSection() ? 1 : 0);
    for (int column = 0; column < fitted; ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        QString key = QString::number(column) + '\n' + caption;
        for (int row = 0; row < model->rowCount(); ++row)
            key += '\n' + model->index(row, column).data().toString();
        auto known = fittedWidths_.constFind(key);
        if (known == fittedWidths_.cend()) {
            // As wide as the widest of its values and its caption, as the grid sizes a column
            // to its contents; a caption is measured once.
            auto captionWidth = captionWidths_.constFind(caption);
            if (captionWidth == captionWidths_.cend())
                captionWidth =
                    captionWidths_.insert(caption, gridpagos->horizontalHeader()->sectionSizeHint(column));
            const int values = static_cast<const QAbstractItemView*>(gridpagos)->sizeHintForColumn(column);
            known = fittedWidths_.insert(key, std::max(values, captionWidth.value()));
        }
        gridpagos->setColumnWidth(column, known.value());
    }
    columnsFitted_ = true;
}

void Tfrmpagar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    // Changed while the window was hidden: measured now, in the window's own style and font.
    if (!columnsFitted_) fitColumns();
}

void Tfrmpagar::startSale(int venta, double amount, const QString& quickSale) {
    // Payments a failed closing could not put on account belong to their own sale only.
    if (!held.isEmpty() && heldFor_ != venta) writeHeldOnAccount();
    // heldFor_ changes only in FormShow, so both tests here still see the previous sale. When the
    // same sale comes back, its held payments stay and paidCents goes on counting them.
    if (heldFor_ != venta) held.clear();
    // A timer still pending from the previous sale would otherwise take a payment on the new one,
    // or close it.
    Timer1->stop();
    Timer2->stop();
    modo = "venta";
    idventa = venta;
    importe = amount;
    labelimporte->setText(workstation::formatAmount(amount));
    autopago = true;
    ventarapida = quickSale;
    abrircajon = true;
    pagada = false;
    shown_ = false;
    frmpagar = this;
}

namespace {

// The till, its open session, the employee, the sale's state, the active payment
// methods and the sale's payments so far, in one statement: kind 0, 1 and 2 rows.
const char* const saleSql =
    "SELECT 0 AS kind, '' AS sortkey, t.caja AS a, "
    "(SELECT id_apcajas FROM apcajas WHERE id_caja = t.caja AND abierta = \"S\" ORDER BY id_apcajas DESC "
    "LIMIT 1) AS b, t.nombre AS c, t.cerrada AS d, NULL AS fecha, NULL AS hora, NULL AS importe, 0 AS id "
    "FROM (SELECT (SELECT id_caja FROM cajas WHERE nombre = ? LIMIT 1) AS caja, "
    "(SELECT nombre FROM camareros WHERE id_camarero = ?) AS nombre, "
    "(SELECT cerrada FROM ventadirecta WHERE id_venta = ?) AS cerrada) t "
    "UNION ALL SELECT 1, id_modo_pago, id_modo_pago, modo_pago, defecto, NULL, NULL, NULL, NULL, 0 "
    "FROM modo_pago WHERE activo = 'Y' "
    "UNION ALL SELECT 2, '', p.id_modo_pago, m.modo_pago, p.descripcion, NULL, p.fecha, p.hora, p.importe, "
    "p.id_pagoscobros FROM pagoscobros p LEFT JOIN modo_pago m ON m.id_modo_pago = p.id_modo_pago "
    "WHERE p.id_venta = ? "
    "ORDER BY kind, sortkey, id";

} // namespace

void Tfrmpagar::readSale() {
    facts_ = {};
    earlier_.clear();
    earlierCents_ = 0;
    const QString till = workstation::tillName();
    // The sale id is bound twice: for the sale's state and for its payments. Columns are read by
    // position: 2 to 5 are a, b, c and d, whose meaning depends on the kind, 6 to 8 are date, time
    // and amount, and 9 is the ledger key. Changing the select list of one branch means changing
    // all three and the reads below.
    auto& q =
        prepared::run(ModHotel->zeltahotel(), saleSql, {till, workstation::employee(), idventa, idventa});
    double sum = 0;
    while (q.next()) {
        switch (q.value(0).toInt()) {
        case 0:
            // This row arrives even when the till is unknown, because its values are scalar
            // subqueries that turn null. An empty till name could still match a till stored with
            // an empty name, so it never sets idCaja.
            if (!till.isEmpty() && !q.isNull(2)) facts_.idCaja = q.value(2).toString();
            facts_.idApcajas = q.isNull(3) ? QVariant() : QVariant(q.value(3).toInt());
            facts_.employeeName = q.value(4).toString();
            facts_.saleState = q.value(5).toString();
            break;
        case 1:
            facts_.methods << TillFacts::Method{q.value(2).toString(), q.value(3).toString(),
                                                q.value(4).toString() == "Y"};
            break;
        default:
            // The values are put in the column order that showHeld passes to openWith, not in the
            // order of the query.
            earlier_ << QVector<QVariant>{q.value(6), q.value(7), q.value(2), q.value(3),
                                          q.value(8), q.value(4), q.value(9)};
            sum += q.value(8).toDouble();
        }
    }
    q.finish();
    earlierCents_ = workstation::cents(sum);
}

QString Tfrmpagar::changeCaption() {
    return spanishOrEnglish("Cambio", "Change");
}

void Tfrmpagar::showHeld() {
    // The payments so far and those taken now, as the grid shows the ledger's rows.
    QVector<QVector<QVariant>> rows = earlier_;
    // On an amount to collect, what the till hands back is change, not a second payment of
    // its method (a refund's negative row stays its method's).
    const bool collecting = importe > 0;
    const QString change = changeCaption();
    for (QVector<QVariant>& row : rows)
        if (collecting && row[4].toDouble() < 0) row[3] = change;
    for (const TFrmFunciones::LedgerRow& p : held) {
        QString name;
        for (const TillFacts::Method& m : facts_.methods)
            if (m.id == p.idModoPago) name = m.name;
        if (collecting && p.importe < 0) name = change;
        const QTime hora(p.hora.hour(), p.hora.minute(), p.hora.second());
        rows << QVector<QVariant>{
            p.fecha,   hora,          p.idModoPago, name.isEmpty() ? QVariant() : QVariant(name),
            p.importe, p.descripcion, QVariant()};
    }
    pagos->openWith(
        {"fecha", "hora", "id_modo_pago", "modo_pago", "importe", "descripcion", "id_pagoscobros"}, rows);
    showTotals();
}

bool Tfrmpagar::writeHeldOnAccount() {
    if (held.isEmpty()) return true;
    QSqlDatabase database = ModHotel->zeltahotel();
    const int venta = heldFor_ ? heldFor_ : idventa;
    try {
        // False here means the sale is no longer open, so the payments are dropped and the result
        // is still true: nothing remains to be written. Only a database error returns false and
        // keeps them held for another try.
        if (!saleclosing::writePaymentsWhileOpen(database, venta, held)) {
            held.clear();
            dialogs::alert(workstation::language() == "es"
                               ? QString("La venta %1 ya no está abierta; no se cobra.").arg(venta)
                               : QString("Sale %1 is no longer open; no payment is taken.").arg(venta));
            return true;
        }
    } catch (const DbError&) {
        return false;
    }
    held.clear();
    return true;
}

void Tfrmpagar::openPayments() {
    if (holdPayments) {
        showHeld();
        return;
    }
    // On an amount to collect, a negative row is the change handed back, and reads so.
    const QString lookup =
        "select p.*, case when p.importe < 0 and ? then ? else m.modo_pago end as modo_pago "
        "from pagoscobros p left join modo_pago m on m.id_modo_pago = p.id_modo_pago ";
    const QVariantList change{importe > 0 ? 1 : 0, changeCaption()};
    if (modo == "factura") {
        pagos->setSql(lookup + "where p.id_factura = ? and p.serie_fac = ? order by p.id_pagoscobros");
        pagos->setParams(change + QVariantList{idfactura, serie});
        total->setSql("select sum(importe) as total from pagoscobros "
                      "where id_factura = ? and serie_fac = ?");
        total->setParams({idfactura, serie});
    } else {
        pagos->setSql(lookup + "where p.id_venta = ? order by p.id_pagoscobros");
        pagos->setParams(change + QVariantList{idventa});
        total->setSql("select sum(importe) as total from pagoscobros where id_venta = ?");
        total->setParams({idventa});
    }
    // Read again whole: the sum has no key to stay on.
    pagos->close();
    pagos->open();
    total->close();
    total->open();
    showTotals();
}

void Tfrmpagar::showTotals() {
    DBText1->setText(workstation::formatAmount(totalPagado()));
    DBText2->setText(workstation::formatAmount(saldo()));
}

void Tfrmpagar::FormShow() {
    if (holdPayments) {
        readSale();
        // Rows held from now on belong to this sale; startSale and writeHeldOnAccount go by this
        // number.
        heldFor_ = idventa;
    }
    openPayments();
    if (autopago) Timer2->start();
}

qint64 Tfrmpagar::paidCents() const {
    if (holdPayments) {
        qint64 cents = earlierCents_;
        // Change is a negative row, so 20.00 taken and 5.50 given back count as 2000 - 550 = 1450.
        for (const TFrmFunciones::LedgerRow& p : held)
            cents += workstation::cents(p.importe);
        return cents;
    }
    return total->isOpen() && !total->isEmpty() ? workstation::cents(total->number("total")) : 0;
}

qint64 Tfrmpagar::dueCents() const {
    // An amount given with more decimals than money has is due to the cent.
    return workstation::cents(importe) - paidCents();
}

double Tfrmpagar::totalPagado() const {
    return workstation::fromCents(paidCents());
}

double Tfrmpagar::saldo() const {
    return workstation::fromCents(dueCents());
}

QString Tfrmpagar::description() const {
    const QString language = workstation::language();
    if (modo == "factura") {
        // Series "A" and number 15 give "Invoice A15" in English.
        const QString number = serie + QString::number(idfactura);
        if (language == "es") return "Factura " + number;
        if (language == "en") return "Invoice " + number;
        if (language == "nl") return "Factuur " + number;
        return {};
    }
    return (language == "es" ? "Venta " : "Sale ") + QString::number(idventa);
}

void Tfrmpagar::cmbnuevoClick() {
    if (!holdPayments && !total->isOpen()) openPayments();
    const double due = saldo();
    const QString amount = " " + workstation::formatAmount(due) + workstation::currency();
    workstation::showOnPoleDisplay(setting(due >= 0 ? "totalpagar" : "adevolver", ""), amount);

    const QString cuandoabro = setting("cuandoabro", "A");
    // "A" opens the drawer before the cash window and "D", further down, after it. Clearing
    // abrircajon keeps the following payments of the same document from opening it again.
    if (abrircajon && cuandoabro == "A") {
        workstation::openDrawer();
        abrircajon = false;
    }

    // The sales screen's tender shows one cash window again for every payment.
    std::unique_ptr<TFrmEntradasSalidasCaja> own;
    TFrmEntradasSalidasCaja* caja = nullptr;
    // The constructor already starts the row for the first held payment; later ones reuse the
    // window and need startPayment to begin a new row. Payments written at once get a new window
    // each time.
    if (holdPayments) {
        if (caja_)
            caja_->startPayment(facts_);
        else
            caja_ = std::make_unique<TFrmEntradasSalidasCaja>(this, &facts_);
        caja = caja_.get();
    } else {
        own = std::make_unique<TFrmEntradasSalidasCaja>(this);
        caja = own.get();
    }
    caja->modo = "pagar";
    caja->saleMustBeOpen = modo == "venta";
    // Change is also entered as a "Cobro", with a negative amount: after 20.00 taken for 14.50,
    // the next row proposes -5.50.
    caja->setTipo(1);
    caja->radiotipo->hide();
    caja->abrircajon = false;
    if (Dataset* row = caja->row()) {
        row->setValue("importe", due);
        if (modo == "factura") {
            row->setValue("id_factura", idfactura);
            row->setValue("serie_fac", serie);
        } else {
            row->setValue("id_venta", idventa);
        }
        row->setValue("descripcion", description());
    }
    if (ventarapida == "S") caja->ventarapida = "S";
    const int result = dialogs::runModal(caja);
    // An accepted dialog is not enough: unless posted() confirms the payment, held would receive a
    // row that nobody completed.
    const bool taken = result == QDialog::Accepted && caja->posted();
    if (!taken) {
        // A payment given up stops the automatic round; the cashier goes on by hand.
        autopago = false;
        // This also keeps the "D" branch below from opening the drawer for a payment that was not
        // taken.
        abrircajon = false;
    }
    if (holdPayments) {
        // The row is copied into held before release, which ends the window's work on this
        // payment.
        if (taken) held << caja->heldRow();
        caja->release();
    }
    own.reset();

    if (abrircajon && cuandoabro == "D") {
        workstation::openDrawer();
        abrircajon = false;
    }
    // Timer2Timer compares paidCents before and after this method, so the totals must be up to
    // date on return.
    openPayments();
}

void Tfrmpagar::Timer2Timer() {
    Timer2->stop();
    // For 14.50 due and 20.00 taken, the first pass leaves -550 cents, the second records the
    // change, and zero ends the loop. Each pass waits for the modal cash window to close. A
    // document with nothing due skips the loop and goes straight to Timer1.
    while (autopago && dueCents() != 0) {
        const qint64 before = paidCents();
        cmbnuevoClick();
        // A round that recorded nothing would come back to the same amount for ever.
        if (paidCents() == before) autopago = false;
    }
    if (autopago) Timer1->start();
}

void Tfrmpagar::Timer1Timer() {
    Timer1->stop();
    cmbaceptarClick();
}

void Tfrmpagar::cmbaceptarClick() {
    // Leaving by hand while a timer is pending must not start another payment or run this method a
    // second time.
    Timer1->stop();
    Timer2->stop();
    if (!holdPayments && !total->isOpen()) openPayments();
    // Only exactly zero counts as paid: with change of 5.50 still to be given back, dueCents is
    // -550 and the document stays unpaid.
    pagada = dueCents() == 0;
    if (modo == "venta" && FrmVentas) FrmVentas->sale.aceptado = pagada;
    if (modo == "factura" && ModHotel) {
        Dataset& factura = *ModHotel->Factura;
        // The field can be set only while the caller has the invoice in edit or insert; posting it
        // is left to the caller.
        if (factura.state() == Dataset::State::Edit || factura.state() == Dataset::State::Insert)
            factura.setValue("pagada", pagada ? "Y" : "N");
    }
    // Calling reject() here would loop for ever, since the override below comes back to this
    // method; done closes the dialog directly.
    done(pagada ? QDialog::Accepted : QDialog::Rejected);
}

void Tfrmpagar::reject() {
    // Esc and the close box are "Salir": the caller always learns whether it is paid.
    cmbaceptarClick();
}
