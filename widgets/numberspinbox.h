#pragma once
#include <QDoubleSpinBox>

// A spin box that reads what is typed as every number field does: the locale's
// decimal point or ".", group separators only in whole groups. A plain spin box in
// a Spanish workstation reads "12.5" as 125 and "1.23.4" as 1234.
class NumberSpinBox : public QDoubleSpinBox {
    Q_OBJECT
  public:
    explicit NumberSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;

    // Makes it the editor of every number a grid cell edits, in place of the plain
    // spin box item views make by themselves.
    static void installInEveryGrid();
};
