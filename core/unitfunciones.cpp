/*
 * Holds shared helpers that open and run statements on a Dataset, turn dates, times and amounts
 * into text, round, show uncaught errors and look up translated messages. AbrirQuery settles a
 * refused statement with the user in a dialog, while EjecutaSQL lets the error through to its
 * caller. TextoMensaje goes through AbrirQuery on a dataset of ModHotel, and TrataPrecio rounds
 * with Redondea before it formats.
 */
#include "core/unitfunciones.h"

#include "core/dataset.h"
#include "core/dberror.h"
#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/uniterror.h"
#include "core/unitmodhotel.h"
#include "core/unitsacaavisos.h"

#include <QApplication>
#include <QLocale>
#include <cmath>

TFrmFunciones* FrmFunciones = nullptr;

TFrmFunciones::TFrmFunciones(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmFunciones");
    hide();
}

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
            if (answer != QMessageBox::Retry) {
                query.close();
                return false;
            }
            // The statement is shown, not edited: what runs again is what failed.
            TFrmSacaAvisos avisos;
            avisos.setText(sql);
            dialogs::runModal(&avisos);
        }
    }
}

int TFrmFunciones::EjecutaSQL(Dataset& query, const QString& sql, const QVariantList& params) {
    query.close();
    query.setSql(sql);
    query.setParams(params);
    return query.exec();
}

QString TFrmFunciones::TrataFecha(const QDate& date) {
    return date.toString("yyyy-MM-dd");
}

QString TFrmFunciones::tratahora(const QTime& time) {
    return time.toString("HH:mm:ss");
}

double TFrmFunciones::Redondea(int decimals, double value) {
    if (decimals < 0 || decimals > 6) return value;
    // Round the shortest decimal text that gives back the same double, so that
    // 2.505 (stored as 2.50499999...) rounds as the 2.505 the user typed.
    QString shortest = QString::number(value, 'g', 15);
    double clean = shortest.toDouble();
    double factor = std::pow(10.0, decimals);
    double scaled = clean * factor;
    // Scaling can bring back a representation error (1.005 * 100 = 100.49999...).
    double scaledClean = QString::number(scaled, 'g', 15).toDouble();
    // std::round goes half away from zero. At 2 decimals 1.005 is scaled and cleaned to 100.5,
    // rounds to 101 and gives 1.01; -1.005 gives -1.01.
    double rounded = std::round(scaledClean) / factor;
    // A small negative such as -0.001 at 2 decimals rounds to -0.0, which compares equal to 0 and
    // is returned as plain zero.
    return rounded == 0 ? 0.0 : rounded;
}

QString TFrmFunciones::TrataPrecio(double amount) {
    double r = Redondea(2, amount);
    QString text = QString::number(r, 'f', 2);
    if (text.contains('.')) {
        // Zeros are cut only from a text with a decimal point, so 2.50 becomes 2.5, and 10.00
        // stops at the point and ends as 10, not 1.
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    if (text == "-0") text = "0";
    return text.replace(',', '.');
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
    // While the start-up window is the active one, the message goes to a plain box and the error
    // form is not built.
    if (name == "FrmCargando") {
        dialogs::ShowMessage(message);
        return;
    }
    if (name == "FrmVentas" && message.left(16) == "Access violation") return;
    // The window deletes itself when closed, so it must live on the heap and must not be touched
    // after the close below.
    auto* error = new TFrmError();
    error->setAttribute(Qt::WA_DeleteOnClose);
    error->Memoerror->appendPlainText("Formulario:  " + name + "<br>");
    error->Memoerror->appendPlainText("Error:  " + message);
    dialogs::runModal(error);
    error->close();
}

void TextoMensaje(const QString& key, QString& text) {
    // Cleared first so that an early return, before ModHotel exists or after a cancelled query,
    // leaves an empty text and not the caller's old one.
    text.clear();
    if (!ModHotel) return;
    QString lang = RegConfig::current().ReadString("CONFIGURACION", "idioma", "es");
    if (!TFrmFunciones::AbrirQuery(*ModHotel->consultamensajes,
                                   "select texto from mensajes where id_idioma = ? and nombre = ?",
                                   {lang, key}))
        return;
    if (!ModHotel->consultamensajes->isEmpty()) text = ModHotel->consultamensajes->text("texto");
}

QString TextoMensaje(const QString& key) {
    QString t;
    TextoMensaje(key, t);
    return t;
}
