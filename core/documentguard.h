#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <stdexcept>

// The check a change to a document makes inside its own transaction: the document's
// header row is locked (SELECT ... FOR UPDATE) and read again, and the change goes
// on only when the document still exists and is in the state the window showed.
// Otherwise nothing is to be written, and the person is told why in a sentence of
// the workstation's language:
//
//     db::writeTransaction(database, [&] {
//         SqlTransaction transaction(database);
//         documentguard::require(database, documentguard::Document::Transfer, {id});
//         ... the writes ...
//         transaction.commit();
//     });
//   } catch (const documentguard::DocumentChanged& e) {
//     dialogs::ShowMessage(e.sentence()); // and show the document as it now is
//   }
//
// require() raises DocumentChanged (the guard of the transaction rolls back as it
// unwinds); check() returns the sentence instead (empty: go on) for callers that
// end their transaction themselves.
namespace documentguard {

// The documents a window may hold while another workstation changes them. Each one's
// table, key and state columns come from a fixed list in the code.
enum class Document {
    Sale,        // ventadirecta: id_venta
    Ticket,      // tiquet: serie, id_tiquet
    Invoice,     // factura: serie, id_factura
    Refund,      // tiquet of an annulment: serie, id_tiquet
    StockNote,   // albaran: id_albaran, id_proveedor
    Count,       // inventario: id_inventario
    Transfer,    // traspasos: id_traspaso
    Table,       // mesa: num_mesa
    Reservation, // reservahora: id_reserva
    Pack,        // pack: the pack's article (id_complementog)
    Rate,        // tarifa: id_tarifa
};

// The state the window showed the document in, beyond its being there.
enum class Expect {
    Exists,
    Open,          // a sale not closed
    NotAnnulled,   // a ticket or an invoice that nothing annulled
    RefundPending, // the refund of an annulment still to be paid
};

class DocumentChanged : public std::runtime_error {
  public:
    explicit DocumentChanged(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    QString sentence() const { return sentence_; }

  private:
    QString sentence_;
};

// Locks the document's header row in the caller's transaction; empty when the
// document is as expected, else the sentence that says what happened to it.
QString check(QSqlDatabase database, Document document, const QVariantList& key,
              Expect expect = Expect::Exists);
// As check(), raising DocumentChanged with the sentence.
void require(QSqlDatabase database, Document document, const QVariantList& key,
             Expect expect = Expect::Exists);

// The sentences themselves, for a window that found the change another way.
QString goneSentence(Document document, const QVariantList& key);
QString changedSentence(Document document, const QVariantList& key, Expect expect);

} // namespace documentguard
