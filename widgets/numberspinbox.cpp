#include "widgets/numberspinbox.h"

#include "core/typednumbers.h"

#include <QItemEditorFactory>
#include <cfloat>

NumberSpinBox::NumberSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

namespace {

// What may still become a number while it is being typed: digits, separators and a sign.
bool couldBecomeNumber(const QString& text, const QLocale& locale) {
    for (QChar c : text)
        if (!c.isDigit() && c != '.' && c != ',' && c != '-' && c != '+' && c != ' ' &&
            !locale.groupSeparator().contains(c) && !locale.decimalPoint().contains(c) &&
            !locale.negativeSign().contains(c))
            return false;
    return true;
}

} // namespace

QValidator::State NumberSpinBox::validate(QString& text, int& pos) const {
    (void)pos;
    const QString clean = text.trimmed();
    if (clean.isEmpty()) return QValidator::Intermediate;
    const auto value = typednumbers::parse(clean, locale());
    if (value && *value >= minimum() && *value <= maximum()) return QValidator::Acceptable;
    return couldBecomeNumber(clean, locale()) ? QValidator::Intermediate : QValidator::Invalid;
}

double NumberSpinBox::valueFromText(const QString& text) const {
    return typednumbers::parse(text.trimmed(), locale()).value_or(value());
}

void NumberSpinBox::fixup(QString& text) const {
    // Text that reads as no number goes back to the value it had, not to a guess.
    if (!typednumbers::parse(text.trimmed(), locale())) text = textFromValue(value());
}

namespace {

// Every other type keeps the editor the toolkit gives it.
class NumberEditors : public QItemEditorFactory {
  public:
    explicit NumberEditors(const QItemEditorFactory* toolkit) : toolkit_(toolkit) {}
    QWidget* createEditor(int userType, QWidget* parent) const override {
        if (userType != QMetaType::Double && userType != QMetaType::Float)
            return toolkit_->createEditor(userType, parent);
        auto* box = new NumberSpinBox(parent);
        box->setFrame(false);
        box->setDecimals(3);
        box->setRange(-DBL_MAX, DBL_MAX);
        return box;
    }
    QByteArray valuePropertyName(int userType) const override {
        return toolkit_->valuePropertyName(userType);
    }

  private:
    const QItemEditorFactory* toolkit_;
};

} // namespace

void NumberSpinBox::installInEveryGrid() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The toolkit's own factory lives as long as the program; ours takes its place.
    QItemEditorFactory::setDefaultFactory(new NumberEditors(QItemEditorFactory::defaultFactory()));
}
