#include "widgets/selectonfocus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

class SelectOnFocus : public QObject {
  public:
    explicit SelectOnFocus(QLineEdit* field) : QObject(field) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus, which would place the cursor and
            // undo a selection made now.
            QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(watched);
            QTimer::singleShot(0, this, [field] {
                if (field && field->hasFocus()) field->selectAll();
            });
        }
        return false;
    }
};

} // namespace

void selectAllOnFocus(QLineEdit* field) {
    if (!field) return;
    field->installEventFilter(new SelectOnFocus(field));
}
