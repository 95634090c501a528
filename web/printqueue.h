#pragma once
#include <QSet>
#include <QString>

// The print jobs the web POS leaves in the shop database for this workstation's
// till: kitchen tickets (venta_cocina), pre-tickets (venta_preticket) and tickets
// (venta_ticket). Each row is printed on this workstation's printers and then
// removed; a row that does not print stays for the next run, and the staff are told
// once per row that it is waiting.
class PrintQueue {
  public:
    // One pass over the three queues for the till idcaja, pre-tickets and tickets of
    // sales of today and yesterday. Returns whether everything queued was printed;
    // it never throws, so the caller's timer always runs again.
    bool run(const QString& idcaja);

  private:
    bool printRows(const QString& kind, const QString& select, const QVariantList& params,
                   const QString& deleteSql, bool print);
    void tellOnce(const QString& key, const QString& text);
    QSet<QString> told_;
};
