#include "widgets/dateedit.h"

#include "core/unitfunciones_text.h"

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(TFrmFunciones::printedDateFormat());
}

QValidator::State DateEdit::validate(QString& text, int& pos) const {
    (void)pos;
    const QDate date = TFrmFunciones::readTypedDate(text, displayFormat());
    if (date.isValid() && date >= minimumDate() && date <= maximumDate()) return QValidator::Acceptable;
    // Digits and separators may still become a date; anything else is not taken.
    for (QChar c : text)
        if (!c.isDigit() && c != '/' && c != '-' && c != '.' && c != ' ') return QValidator::Invalid;
    return QValidator::Intermediate;
}

QDateTime DateEdit::dateTimeFromText(const QString& text) const {
    const QDate date = TFrmFunciones::readTypedDate(text, displayFormat());
    return date.isValid() ? QDateTime(date, time()) : dateTime();
}

void DateEdit::fixup(QString& text) const {
    // A text that is no date goes back to the date shown before, not to a guess.
    const QDate date = TFrmFunciones::readTypedDate(text, displayFormat());
    text = (date.isValid() ? date : this->date()).toString(displayFormat());
}
