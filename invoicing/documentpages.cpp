/*
 * Drives the two pages of a document browser from one dataset of found documents. Moving its
 * current row, by double-click, navigator or locate, runs the window's show callback, and serie()
 * and number() are read from that same row, so loadPayments follows whichever document is current
 * when it runs. The till lookup stands apart from the pages and keeps no state.
 */
#include "invoicing/documentpages.h"

#include "core/regconfig.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "invoicing/documentparts.h"
#include "widgets/dbnavigator.h"

#include <QDialog>
#include <QTabWidget>
#include <QTableView>

DocumentPages::DocumentPages(QDialog* window, const Widgets& widgets, Dataset* documents,
                             const QString& keyField, const QStringList& lineFields,
                             const QStringList& lineTitles, std::function<void()> show)
    : QObject(window), w_(widgets), documents_(documents), keyField_(keyField), show_(std::move(show)) {
    lines = new Dataset("lineas", TModHotel::connectionName, this);
    documentparts::addLineTotal(lines);
    auto* ml = new DatasetModel(lines, this);
    ml->setColumns(lineFields, lineTitles);
    w_.gridlineas->setModel(ml);
    payments = new Dataset("pagos", TModHotel::connectionName, this);
    auto* mp = new DatasetModel(payments, this);
    mp->setColumns({"fecha", "hora", "modo", "importe", "descripcion"},
                   {"Fecha", "Hora", "Forma de Pago", "Importe", "Descripcion"});
    w_.gridpagos->setModel(mp);
    documentparts::showAmounts(w_.gridlineas, lineFields);
    documentparts::showAmounts(w_.gridpagos, {"fecha", "hora", "modo", "importe", "descripcion"});

    // show_ is called here directly, so the document is shown without relying on the row having
    // changed.
    connect(w_.grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        documents_->moveTo(i.row());
        show_();
        w_.pages->setCurrentIndex(1);
    });
    // Walking the found documents shows each one with its lines and payments.
    w_.navigator->setDataset(documents_);
    w_.navigator->setVisibleButtons(
        {DbNavigator::First, DbNavigator::Prior, DbNavigator::Next, DbNavigator::Last});
    connect(documents_, &Dataset::currentChanged, this, [this] {
        if (!locating_) show_();
    });
}

QString DocumentPages::serie() const {
    // With no document found, serie gives a null string and number gives 0, which stand for no
    // current document.
    return documents_->isEmpty() ? QString() : documents_->text("serie");
}

qlonglong DocumentPages::number() const {
    return documents_->isEmpty() ? 0 : documents_->value(keyField_).toLongLong();
}

bool DocumentPages::locate(const QString& serie, qlonglong number) {
    const int row = documentparts::rowOfDocument(*documents_, keyField_, serie, number);
    if (row < 0) return false;
    // moveTo can emit currentChanged, which runs show_ through the connection above; the flag
    // silences that, so the call below shows the document once.
    locating_ = true;
    documents_->moveTo(row);
    locating_ = false;
    show_();
    return true;
}

void DocumentPages::loadLines(const QString& sql, const QVariantList& params) {
    lines->close();
    lines->setSql(sql);
    lines->setParams(params);
    lines->open();
}

void DocumentPages::loadPayments() {
    // keyField_ is one of the browsers' own number columns, never typed text.
    payments->close();
    // The left join keeps a payment whose mode is not in modo_pago, with an empty Forma de Pago.
    payments->setSql("select p.*, m.modo_pago as modo from pagoscobros p left join modo_pago m on "
                     "m.id_modo_pago = p.id_modo_pago where p." +
                     keyField_ + " = ? and p.serie_fac = ? order by p.id_pagoscobros");
    payments->setParams({number(), serie()});
    payments->open();
}

void DocumentPages::backToSearch() {
    w_.pages->setCurrentIndex(0);
}

DocumentPages::Till DocumentPages::workstationTill() {
    Till t;
    const QString nombre = RegConfig::current().ReadString("CONFIGURACION", "NombreCaja", "");
    t.linked = !nombre.isEmpty();
    // Three outcomes: no till is named, the name is not in cajas (linked but not exists), or the
    // till is found and its session is asked for.
    if (!t.linked) return t;
    t.idCaja =
        db::scalar(ModHotel->zeltahotel(), "select id_caja from cajas where nombre = ?", {nombre}).toString();
    t.exists = !t.idCaja.isEmpty();
    if (t.exists) t.session = TFrmFunciones::Dameapcajas(t.idCaja);
    return t;
}
