#include "widgets/amountcell.h"

#include <QLocale>

AmountCell::AmountCell(int decimals, QObject* parent) : QStyledItemDelegate(parent), decimals_(decimals) {}

QString AmountCell::displayText(const QVariant& value, const QLocale& locale) const {
    if (value.isNull()) return {};
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? locale.toString(v, 'f', decimals_) : QStyledItemDelegate::displayText(value, locale);
}
