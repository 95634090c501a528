/*
 * Builds an on-screen letter keyboard row by row into a panel's existing vertical layout, with
 * each key handing its text to one callback and leaving the keyboard focus where it was.
 */
#include "sales/touchkeys.h"

#include "widgets/touchbutton.h"

#include <QBoxLayout>

namespace touchkeys {

QString backspace() {
    return QStringLiteral("\u2190");
}

void buildLetterKeyboard(QWidget* panel, const std::function<void(const QString&)>& onKey, bool withSpace) {
    static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKLÑ", "ZXCVBNM"};
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    auto addKey = [&](QHBoxLayout* line, const QString& k, const QString& caption, const QString& name) {
        auto* key = new TouchButton(caption, panel);
        key->setObjectName(name);
        key->setProperty("noTranslate", true);
        key->setFocusPolicy(Qt::NoFocus);
        key->setMinimumSize(52, 56);
        key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Each key holds its own copy of onKey, so the caller's function object may go, but what
        // it refers to must last as long as the keys.
        QObject::connect(key, &QPushButton::clicked, panel, [onKey, k] { onKey(k); });
        line->addWidget(key, k == " " ? 6 : 1);
    };
    for (const char* row : rows) {
        auto* line = new QHBoxLayout();
        line->setSpacing(4);
        // Decoded before it is split into keys, since Ñ takes two bytes in UTF-8.
        const QString keys = QString::fromUtf8(row);
        for (QChar c : keys)
            addKey(line, QString(c), QString(c), "tecla" + QString(c));
        if (keys.startsWith('Z')) addKey(line, backspace(), backspace(), QStringLiteral("teclaBorrar"));
        layout->addLayout(line);
    }
    if (withSpace) {
        auto* line = new QHBoxLayout();
        // Stretches of 2, 6 and 2 give the space bar about six tenths of the row.
        line->addStretch(2);
        addKey(line, " ", QString(), QStringLiteral("teclaEspacio"));
        line->addStretch(2);
        layout->addLayout(line);
    }
}

} // namespace touchkeys
