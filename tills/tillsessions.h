#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

// Till sessions: opening, closing and cash taken out of a till. Each write runs
// in one transaction that holds the till's row locked, so two workstations
// cannot open the same till twice, and a failure leaves nothing half written.

// "Abierta" when the till has an open session, else "Cerrada".
QString EstadoCaja(const QString& idcaja);
// Whether the till has an open session (the sales screen works only then).
bool tillHasOpenSession(const QString& idcaja);

namespace tillsessions {

// Who and when, as every session row and marker records it.
struct Stamp {
    QDate workingDate;               // the working date of the program
    QTime clock;                     // the workstation's clock
    QString idusuario = QString(""); // the user of a user login (this program has none: empty)
    QString idcamarero;              // the employee logged in
    // The working date, user and employee of the main window, and the clock now.
    static Stamp now();
};

// The figures of a till's open session, summed over the rows of that session
// whatever their date or time, so a session that runs past midnight counts whole.
struct Totals {
    QVariant idApcajas; // null when the till has no open session
    double cambioInicial = 0;
    double totEntradas = 0;        // movements (tipo "E")
    double totSalidas = 0;         // cash taken out (tipo "S")
    double totEntradasContado = 0; // movements paid in cash (method 1)
};
Totals openSessionTotals(const QString& idcaja);

enum class Result {
    Done,
    AlreadyOpen,   // opening a till that has an open session: nothing written
    NotOpen,       // closing or taking cash from a till without one: nothing written
    InvalidAmount, // a withdrawal that is not a positive amount: nothing written
};

struct Outcome {
    Result result = Result::Done;
    qlonglong idApcajas = 0; // the session opened, closed or taken from
    double saldo = 0;        // the till's balance after the write
    Totals totals;           // closing: the figures of the session closed
};

// The method whose name is "Contado", else the first one; empty when there is none.
QString cashMethod();

// Opens a session of the till: its apcajas row and its opening marker, whose
// balance is 0. A refusal of the server raises DbError; nothing stays then.
Outcome openSession(int idcaja, const Stamp& stamp);
// Closes the till's open session: the closing marker carries the balance, and the
// session gets its closing date and time, cambio_finalreal (cambio_inicial plus
// movements less withdrawals, counted now) and cambio_final (the balance).
Outcome closeSession(int idcaja, const Stamp& stamp);
// Records cash taken out of the till's open session (an "S" row). The payment
// method is the one given, else "Contado", else "1".
Outcome withdraw(int idcaja, double amount, const QString& idModoPago, const Stamp& stamp);

// Whether the employee may see the till's balance and print its closing report:
// an employee who is not found, or whose right is not "Y", may not.
bool mayPrintClosing(int idcamarero);

} // namespace tillsessions
