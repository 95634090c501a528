#pragma once

// The rules of the shared warehouse, supplier, delivery-note and supplier-invoice
// datasets, attached once beside whatever rules they already carry: a deleted
// warehouse takes its stock rows, a deleted supplier its article links, a note
// needs its number and supplier, an invoice starts unpaid and takes its note
// links when deleted.
namespace stockrules {
void attach();
}
