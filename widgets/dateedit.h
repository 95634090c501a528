#pragma once
#include <QDateEdit>

// A date edit that takes a date typed whole, with a two- or four-digit year
// ("5/3/24", "05/03/2024"), and shows the year in four digits: the workstation's
// short date order unless a form gives its own display format.
class DateEdit : public QDateEdit {
    Q_OBJECT
  public:
    explicit DateEdit(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void fixup(QString& text) const override;
};
