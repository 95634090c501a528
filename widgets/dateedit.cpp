#include "widgets/dateedit.h"

#include "core/unitfunciones_text.h"

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(TFrmFunciones::printedDateFormat());
}

QValidator::State DateEdit::validate(QString& text, int& pos) const {
    // Typing into one section at a time stays as a date edit does it.
    QString bySections = text;
    int at = pos;
    const QValidator::State sections = QDateEdit::validate(bySections, at);
    if (sections == QValidator::Acceptable) {
        text = bySections;
        pos = at;
        return sections;
    }
    // A date typed whole: any separator, a year of two digits.
    const QDate date = TFrmFunciones::readTypedDate(text, displayFormat());
    if (date.isValid() && date >= minimumDate() && date <= maximumDate()) return QValidator::Acceptable;
    if (sections == QValidator::Intermediate) {
        text = bySections;
        pos = at;
        return sections;
    }
    // Digits and separators may still become a date; anything else is not taken.
    for (QChar c : text)
        if (!c.isDigit() && c != '/' && c != '-' && c != '.' && c != ' ') return QValidator::Invalid;
    return QValidator::Intermediate;
}

QDateTime DateEdit::dateTimeFromText(const QString& text) const {
    const QDate date = TFrmFunciones::readTypedDate(text, displayFormat());
    return date.isValid() ? QDateTime(date, time()) : QDateEdit::dateTimeFromText(text);
}

void DateEdit::fixup(QString& text) const {
    const QDate date = TFrmFunciones::readTypedDate(text, displayFormat());
    if (date.isValid()) {
        text = date.toString(displayFormat());
        return;
    }
    QDateEdit::fixup(text);
}
