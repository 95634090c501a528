/*
 * Locks a document's rows inside the caller's transaction, reads its state again and words the
 * refusal when it is gone or has moved on. A document kind selects a fixed entry with table, key
 * columns and wording, and the expected state selects the column to read. check() builds the
 * locking SELECT from these and returns an empty text or a sentence, which require() turns into an
 * exception. The lock protects the caller's writes only while that transaction stays open, so the
 * check must come before them in the same transaction.
 */
#include "core/documentguard.h"

#include "core/mainwindowstate.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"

#include <QSqlQuery>
#include <QStringList>

namespace documentguard {

namespace {

// Table and column names go into the SQL as text, so they come only from the constants in
// kindOf(); key values are bound.
struct Kind {
    const char* table;
    // The order is a contract with callers: key values are bound by position, so a ticket's series
    // comes before its number.
    QStringList keys;
    const char* spanish; // "la venta", with its article
    const char* english;
    // Picks the ending of the Spanish participle: "La venta 7 ya no está abierta", but "El ticket
    // A15 ya está anulado".
    bool feminine;
};

const Kind& kindOf(Document document) {
    static const Kind sale{"ventadirecta", {"id_venta"}, "La venta", "Sale", true};
    static const Kind ticket{"tiquet", {"serie", "id_tiquet"}, "El ticket", "Ticket", false};
    static const Kind invoice{"factura", {"serie", "id_factura"}, "La factura", "Invoice", true};
    // Same table and key as a ticket; the separate entry gives the refund its own wording.
    static const Kind refund{
        "tiquet", {"serie", "id_tiquet"}, "El reembolso del ticket", "The refund of ticket", false};
    static const Kind note{"albaran", {"id_albaran", "id_proveedor"}, "El albarán", "Delivery note", false};
    static const Kind count{"inventario", {"id_inventario"}, "El inventario", "Stock count", false};
    static const Kind transfer{"traspasos", {"id_traspaso"}, "El traspaso", "Transfer", false};
    static const Kind table{"mesa", {"num_mesa"}, "La mesa", "Table", true};
    static const Kind reservation{"reservahora", {"id_reserva"}, "La reserva", "Reservation", true};
    static const Kind pack{"pack", {"id_complementog"}, "El pack", "Pack", false};
    static const Kind rate{"tarifa", {"id_tarifa"}, "La tarifa", "Rate", true};
    switch (document) {
    case Document::Sale:
        return sale;
    case Document::Ticket:
        return ticket;
    case Document::Invoice:
        return invoice;
    case Document::Refund:
        return refund;
    case Document::StockNote:
        return note;
    case Document::Count:
        return count;
    case Document::Transfer:
        return transfer;
    case Document::Table:
        return table;
    case Document::Reservation:
        return reservation;
    case Document::Pack:
        return pack;
    case Document::Rate:
        return rate;
    }
    return sale;
}

// The column that tells the expected state, from the fixed list; empty for Exists.
QString stateColumn(Document document, Expect expect) {
    switch (expect) {
    case Expect::Exists:
        return {};
    case Expect::Open:
        // For a pair with no such state the result is empty, which check() reports as a program
        // error, not as a changed document.
        return document == Document::Sale ? "cerrada" : QString();
    case Expect::NotAnnulled:
        if (document == Document::Ticket) return "anulado_por";
        if (document == Document::Invoice) return "anulada_por";
        return {};
    case Expect::RefundPending:
        return document == Document::Refund || document == Document::Ticket ? "reembolso_pendiente"
                                                                            : QString();
    }
    return {};
}

bool inState(Expect expect, const QVariant& state) {
    switch (expect) {
    case Expect::Exists:
        return true;
    case Expect::Open:
        return !TModHotel::closedSaleStates().contains(state.toString().trimmed());
    case Expect::NotAnnulled:
        // Both null and 0 mean that nothing annulled it; another number, such as 12, means it is
        // annulled.
        return state.isNull() || state.toLongLong() == 0;
    case Expect::RefundPending:
        return state.toString() == "S";
    }
    return true;
}

QString shown(Document document, QVariantList key) {
    // A delivery note is named by its number: the supplier beside it only tells two
    // suppliers' notes of one number apart.
    if (document == Document::StockNote) key = key.mid(0, 1);
    // Key parts are joined without a separator, so series "A" and number 15 read "A15".
    QString out;
    for (const QVariant& v : key)
        out += v.toString();
    return out;
}

} // namespace

QString goneSentence(Document document, const QVariantList& key) {
    const Kind& k = kindOf(document);
    return spanishOrEnglish(
        QString("%1 %2 ya no existe; no se ha guardado nada.").arg(k.spanish, shown(document, key)),
        QString("%1 %2 no longer exists; nothing was saved.").arg(k.english, shown(document, key)));
}

QString changedSentence(Document document, const QVariantList& key, Expect expect) {
    const Kind& k = kindOf(document);
    const QString which = shown(document, key);
    switch (expect) {
    case Expect::Open:
        return spanishOrEnglish(QString("%1 %2 ya no está %3; no se ha guardado nada.")
                                    .arg(k.spanish, which, k.feminine ? "abierta" : "abierto"),
                                QString("%1 %2 is no longer open; nothing was saved.").arg(k.english, which));
    case Expect::NotAnnulled:
        return spanishOrEnglish(
            QString("%1 %2 ya está %3; no se ha guardado nada.")
                .arg(k.spanish, which, k.feminine ? "anulada" : "anulado"),
            QString("%1 %2 was annulled meanwhile; nothing was saved.").arg(k.english, which));
    case Expect::RefundPending:
        return spanishOrEnglish(
            QString("%1 %2 ya no está pendiente; no se ha guardado nada.").arg(k.spanish, which),
            QString("%1 %2 is no longer pending; nothing was saved.").arg(k.english, which));
    case Expect::Exists:
        // Mere existence has no changed state to describe, so the sentence for a missing document
        // serves.
        break;
    }
    return goneSentence(document, key);
}

QString check(QSqlDatabase database, Document document, const QVariantList& key, Expect expect) {
    const Kind& k = kindOf(document);
    // Checked before any SQL runs, since each column gets one placeholder and needs exactly one
    // value.
    if (key.size() != k.keys.size())
        throw ProgramError(QString("The key of %1 has %2 parts").arg(k.table).arg(k.keys.size()));
    const QString state = stateColumn(document, expect);
    if (expect != Expect::Exists && state.isEmpty())
        throw ProgramError(QString("%1 has no such state to check").arg(k.table));
    QStringList where;
    // For ticket {"A", 15} and NotAnnulled this leads to: SELECT anulado_por FROM tiquet WHERE
    // serie = ? AND id_tiquet = ? FOR UPDATE.
    for (const QString& column : k.keys)
        where << column + " = ?";
    // Every row of the document is locked (a pack has one per component); the first tells its state.
    QSqlQuery q =
        db::run(database,
                QString("SELECT %1 FROM %2 WHERE %3 FOR UPDATE")
                    .arg(state.isEmpty() ? QStringLiteral("1") : state, k.table, where.join(" AND ")),
                key);
    // No row means the document was deleted; this is settled first because there is then no state
    // to read.
    if (!q.next()) return goneSentence(document, key);
    if (!inState(expect, q.value(0))) return changedSentence(document, key, expect);
    return {};
}

// On success the lock is still held when this returns, and the caller's commit or rollback
// releases it.
void require(QSqlDatabase database, Document document, const QVariantList& key, Expect expect) {
    const QString sentence = check(database, document, key, expect);
    if (!sentence.isEmpty()) throw DocumentChanged(sentence);
}

} // namespace documentguard
