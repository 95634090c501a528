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
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (!field) return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            // After the click that gave the focus, which would place the cursor and
            // undo a selection made now.
            QPointer<QLineEdit> guarded = field;
            QTimer::singleShot(0, this, [guarded] {
                if (guarded && guarded->hasFocus()) guarded->selectAll();
            });
            // The program often gives the focus before the person touches the field: that
            // first touch selects the value too, or its cursor would land before the "0"
            // shown and "10" typed would read 100.
            firstTouch_ = true;
            break;
        }
        case QEvent::FocusOut:
        case QEvent::KeyPress:
            firstTouch_ = false;
            break;
        case QEvent::MouseButtonRelease:
            if (firstTouch_) {
                firstTouch_ = false;
                field->selectAll();
            }
            break;
        default:
            break;
        }
        return false;
    }

  private:
    bool firstTouch_ = false;
};

} // namespace

void selectAllOnFocus(QLineEdit* field) {
    if (!field) return;
    field->installEventFilter(new SelectOnFocus(field));
}
