/*
 * Keeps text editors within a column's width. Line edits get a validator that trims the input
 * before it is accepted; plain text edits, which take no validator, are cut by a handler after the
 * change. The limitToColumn overloads look the width up in a dataset and end in limitToWidth, as
 * the grid delegate does with its model's width. Two further helpers reserve room for amounts and
 * names.
 */
#include "widgets/columnwidth.h"

#include "core/unitfunciones_text.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QValidator>

namespace {

// Counts code points, not UTF-16 units: an emoji outside the basic plane takes two QChars but
// counts as one.
int characters(QStringView text) {
    return int(text.toUcs4().size());
}

// What was typed or pasted lies just before the caret: of it, only what fits stays.
class WidthValidator : public QValidator {
  public:
    WidthValidator(int width, QObject* parent) : QValidator(parent), width_(width) {}
    State validate(QString& input, int& pos) const override {
        // With width 5, pasting "XYZ" after the "ab" of "abcd" gives "abXYZcd" and an excess of 2:
        // "abXYZ" is cut to 3 characters, and "abXcd" stays with the caret at 3.
        const int excess = characters(input) - width_;
        if (excess <= 0) return Acceptable;
        const QString before = input.left(pos);
        const QString kept = TFrmFunciones::cutToColumn(before, characters(before) - excess);
        const QString held = kept + input.mid(pos);
        // Text after the caret is not cut here, so when it is too long by itself the edit is
        // refused, with input and pos untouched.
        if (characters(held) > width_) return Invalid;
        input = held;
        pos = int(kept.size());
        return Acceptable;
    }

  private:
    int width_;
};

} // namespace

void limitToWidth(QLineEdit* edit, int width) {
    // A field with a reader of its own (a number) has no text width to keep.
    if (!edit || width <= 0 || edit->validator()) return;
    // The edit owns its validator. A second call finds it set and returns, so the first width
    // stays.
    edit->setValidator(new WidthValidator(width, edit));
}

void limitToWidth(QPlainTextEdit* memo, int width) {
    if (!memo || width <= 0) return;
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, width] {
        const QString text = memo->toPlainText();
        if (characters(text) <= width) return;
        QTextCursor caret = memo->textCursor();
        const int pos = caret.position();
        const int excess = characters(text) - width;
        const QString before = text.left(pos);
        // Text before the caret gives way first; if it is shorter than the excess, the cut below
        // takes the rest from the end.
        const QString kept = TFrmFunciones::cutToColumn(before, std::max(0, characters(before) - excess));
        const QString held = TFrmFunciones::cutToColumn(kept + text.mid(pos), width);
        {
            // The cut text is what the binding reads: it is told once, already cut.
            QSignalBlocker quiet(memo->document());
            memo->setPlainText(held);
        }
        // Replacing the whole text loses the caret, so a fresh cursor is put at the end of the
        // kept part.
        caret = memo->textCursor();
        caret.setPosition(std::min<int>(int(kept.size()), int(held.size())));
        memo->setTextCursor(caret);
        // Sent by hand because the document was blocked. It enters this handler again, which
        // returns at once as the text now fits.
        emit memo->textChanged();
    });
}

void limitToColumn(QLineEdit* edit, const Dataset* dataset, const QString& field) {
    if (dataset) limitToWidth(edit, dataset->fieldWidth(field));
}

void limitToColumn(QPlainTextEdit* memo, const Dataset* dataset, const QString& field) {
    if (dataset) limitToWidth(memo, dataset->fieldWidth(field));
}

void limitToColumn(QComboBox* combo, const Dataset* dataset, const QString& field) {
    if (combo && combo->isEditable()) limitToColumn(combo->lineEdit(), dataset, field);
}

QWidget* ColumnWidthDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // An editor that is no line edit casts to null, which limitToWidth ignores.
    if (auto* model = qobject_cast<const DatasetModel*>(index.model()))
        limitToWidth(qobject_cast<QLineEdit*>(editor), model->fieldWidth(index.column()));
    return editor;
}

void roomForAmount(QLineEdit* edit) {
    const QString widest = edit->locale().toString(99999.99, 'f', 2);
    const QMargins m = edit->textMargins();
    // The text, its margins, the frame and the two pixels the field keeps on each side.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(widest) + m.left() + m.right() + 2 * frame +
                          6);
}

void roomForNames(QComboBox* combo) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->setIconSize(QSize(0, 0)); // names without pictures: no room kept for one
}
