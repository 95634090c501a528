/*
 * Runs statements on a caller's Dataset, builds LIKE patterns and shows errors to the person at
 * the screen. AbrirQuery handles a refusal itself in a Retry or Cancel loop, while EjecutaSQL lets
 * the exception reach its caller. The two tratarexcepciones form one path: the first finds a
 * window name, the second uses it to choose how the message is shown.
 */
#include "core/unitfunciones_sql.h"

#include "core/dialogs.h"
#include "db/dataset.h"
#include "db/dberror.h"

#include <QApplication>
#include <QLocale>
#include <cmath>

bool TFrmFunciones::AbrirQuery(Dataset& query, const QString& sql, const QVariantList& params) {
    const QString name = query.name();
    for (;;) {
        query.close();
        query.setSql(sql);
        query.setParams(params);
        try {
            query.open();
            return true;
        } catch (const DbError& e) {
            int answer = dialogs::messageBox("NO se pudo abrir " + name + " :\n\n" + e.message(), "ERROR",
                                             QMessageBox::Critical, QMessageBox::Retry | QMessageBox::Cancel);
            // Any answer but Retry ends the loop, so false always comes with a closed query.
            if (answer != QMessageBox::Retry) {
                query.close();
                return false;
            }
            // The statement is shown, not edited: what runs again is what failed.
            if (dialogs::windows.notice) dialogs::windows.notice(sql);
        }
    }
}

int TFrmFunciones::EjecutaSQL(Dataset& query, const QString& sql, const QVariantList& params) {
    query.close();
    query.setSql(sql);
    query.setParams(params);
    return query.exec();
}

QString TFrmFunciones::likeLiteral(QString text) {
    // The backslash is escaped first; done last, it would double the ones just added before % and
    // _. So 50%_a becomes 50\%\_a.
    return text.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
}

QString TFrmFunciones::likeContaining(const QString& text) {
    return "%" + likeLiteral(text) + "%";
}

QString TFrmFunciones::likeStartingWith(const QString& text) {
    return likeLiteral(text) + "%";
}

void TFrmFunciones::tratarexcepciones(QObject* /*sender*/, const QString& message) {
    QWidget* active = QApplication::activeWindow();
    QString name = active ? active->objectName() : QString();
    if (name.isEmpty()) {
        // Offscreen and at start-up no window may hold the focus; the splash counts as active.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "FrmCargando") name = "FrmCargando";
    }
    tratarexcepciones(name, message);
}

void TFrmFunciones::tratarexcepciones(const QString& name, const QString& message) {
    // During the splash the plain box is used even when an error window is registered.
    if (name == "FrmCargando") {
        dialogs::ShowMessage(message);
        return;
    }
    // Dropped without a message; the match is case-sensitive on the first 16 characters, for this
    // window only.
    if (name == "FrmVentas" && message.left(16) == "Access violation") return;
    if (dialogs::windows.error)
        dialogs::windows.error(name, message);
    else
        dialogs::ShowMessage(message);
}
