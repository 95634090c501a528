#pragma once
#include <QString>

class Dataset;

// Employee access codes are kept as one-way digests. The digest is deterministic,
// so the code alone finds its employee and a duplicate code is still seen, and it
// is a slow password hash, so a copy of the table does not give the short codes
// back cheaply.
namespace employeecode {

// The stored form of a code: "a2id:" + base64 of its Argon2id hash.
QString digest(const QString& code);
bool isDigest(const QString& stored);

// Moves the employee dataset (it must hold clavecamarero) to the employee whose
// code this is and returns true; false, and the dataset where it was, when none
// has it. An empty code never matches. A code an older installation stored in the
// clear is accepted once and replaced by its digest.
bool locate(Dataset& camareros, const QString& code);

} // namespace employeecode
