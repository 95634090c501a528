#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>

// The print jobs the web POS leaves in the shop database for this workstation's
// till: kitchen tickets (venta_cocina), pre-tickets (venta_preticket) and tickets
// (venta_ticket). Each row is printed on this workstation's printers and then
// removed; a row that does not print stays for the next run. A round runs every few
// seconds with nobody asking for it: it opens no window and shows no message; what
// is waiting is its status, which the main window shows until it clears.
class PrintQueue {
  public:
    // One pass over the three queues for the till idcaja, pre-tickets and tickets of
    // sales of today and yesterday. Returns whether everything queued was printed;
    // it never throws, so the caller's timer always runs again.
    bool run(const QString& idcaja);
    // What the last round could not do, one sentence a line; empty when all went.
    QString status() const { return problems_.join('\n'); }
    // How many of those there are, for a short line in the main window.
    int waiting() const { return int(problems_.size()); }

  private:
    bool printRows(const QString& kind, const QString& select, const QVariantList& params,
                   const QString& deleteSql, bool print);
    QStringList problems_;
    QStringList* said_ = nullptr; // what the printing of the current row said
};
