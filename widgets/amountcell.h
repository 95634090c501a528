#pragma once
#include <QStyledItemDelegate>

// A grid cell holding an amount: shown with a fixed number of decimals in the
// workstation's way of writing numbers (2 for money); an empty
// value stays empty and a text that is no number is shown as it is.
class AmountCell : public QStyledItemDelegate {
  public:
    explicit AmountCell(int decimals, QObject* parent = nullptr);

    QString displayText(const QVariant& value, const QLocale& locale) const override;

  private:
    int decimals_;
};
