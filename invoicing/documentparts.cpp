/*
 * Builds the money expressions, the calculated field and the row lookup for windows that list sale
 * lines. The SQL pieces assume the alias vc for the lines.
 */
#include "invoicing/documentparts.h"

#include "core/salefigures.h"
#include "core/unitfunciones_money.h"
#include "db/dataset.h"
#include "widgets/amountcell.h"

#include <QTableView>

namespace documentparts {

QString netOfLine() {
    return salefigures::lineNetSql("vc");
}

QString grossOfLine() {
    // The two taxes are added, not compounded: a net of 100 with 21 and 5 gives 126.
    return "(" + netOfLine() + " * (1 + ifnull(vc.avgiva,0)/100 + ifnull(vc.impuesto2,0)/100))";
}

void showAmounts(QTableView* grid, const QStringList& fields) {
    static const QStringList money{"precio", "totlinea", "importe"};
    // The grid does not take ownership of a delegate, so it is made the parent.
    for (int column = 0; column < fields.size(); ++column)
        if (money.contains(fields[column])) grid->setItemDelegateForColumn(column, new AmountCell(2, grid));
}

void addLineTotal(Dataset* lines) {
    lines->addCalculatedField("totlinea", [](const Dataset& d) -> QVariant {
        // 2 units at 10.00 less 10 percent, with taxes of 21 and 0, give 2 * 10 * 0.9 * 1.21 =
        // 21.78.
        const double t = d.number("cantidad") * d.number("precio") * (1 - d.number("descuento") / 100) *
                         (1 + d.number("avgiva") / 100 + d.number("impuesto2") / 100);
        return QString::number(TFrmFunciones::Redondea(2, t), 'f', 2);
    });
}

QString taxSummary(const QString& documentColumns, const QString& fromWhere) {
    // The discount applies to the whole line, quantity included, for the base, the VAT and the total.
    const QString base = "sum(vc.precio * vc.cantidad * (1 - coalesce(vc.descuento, 0)/100))";
    const QString gross = "sum(vc.pvptiquet * vc.cantidad * (1 - coalesce(vc.descuento, 0)/100))";
    // The VAT is the difference before rounding: 8.264 and 10 give 8.26, 1.74 and 10.00. The
    // document columns also go into group by and order by, so they must be plain names without an
    // alias.
    return QString("select round(%1, 2) as baseimponible, round(%2 - %1, 2) as iva, vc.avgiva, round(%2, 2) "
                   "as total, "
                   "%3 ")
               .arg(base, gross, documentColumns) +
           fromWhere + " group by vc.avgiva, " + documentColumns + " order by " + documentColumns +
           ", vc.avgiva";
}

int rowOfDocument(const Dataset& documents, const QString& keyField, const QString& serie, qlonglong number) {
    for (int i = 0; i < documents.recordCount(); ++i)
        if (documents.valueAt(i, "serie").toString() == serie &&
            documents.valueAt(i, keyField).toLongLong() == number)
            return i;
    return -1;
}

} // namespace documentparts
