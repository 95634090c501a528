#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QWidget>

class Dataset;

// The shared function library. Its operations keep no state of the window, so
// they work before the window itself is created (the start-up uses them).
class TFrmFunciones : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmFunciones(QWidget* parent = nullptr);

    // Runs a statement that returns rows and leaves the query open on them. A refusal
    // is shown with the server's message; Retry runs the same statement again and
    // Cancel leaves the query closed. Returns whether the query is open.
    static bool AbrirQuery(Dataset& query, const QString& sql, const QVariantList& params = {});
    // Runs a statement without rows; a refusal raises DbError to the caller.
    static int EjecutaSQL(Dataset& query, const QString& sql, const QVariantList& params = {});

    static QString TrataFecha(const QDate& date);
    static QString TrataFecha(const QDateTime& date) { return TrataFecha(date.date()); }
    static QString tratahora(const QTime& time);
    static QString tratahora(const QDateTime& time) { return tratahora(time.time()); }
    static QString TrataPrecio(double amount);
    // Half away from zero at the given decimals, on the decimal value people see.
    static double Redondea(double value, int decimals);

    // The global failure handler: the message of an error nobody caught.
    static void tratarexcepciones(QObject* sender, const QString& message);
    static void tratarexcepciones(const QString& activeWindowName, const QString& message);
};

// The message of key in the workstation's language from table mensajes; empty when none.
void TextoMensaje(const QString& key, QString& text);
QString TextoMensaje(const QString& key);

extern TFrmFunciones* FrmFunciones;
