#pragma once
#include <QString>

class Dataset;

// Employee access codes are kept as one-way digests. The digest is deterministic
// within an installation, so the code alone finds its employee and a duplicate code
// is still seen; it is a slow password hash keyed with the installation key, which is
// kept outside the database, so a copy of the database alone gives no code back.
namespace employeecode {

// The stored form of a code: "a2k1:" + base64 of its Argon2id hash, salted with a
// value derived from the installation key (made when this installation has none).
QString digest(const QString& code);
bool isDigest(const QString& stored);

// Moves the employee dataset (it must hold clavecamarero) to the employee whose
// code this is and returns true; false, and the dataset where it was, when none
// has it. An empty code never matches. A code an older installation stored in the
// clear, or as a digest without the installation key, is accepted once and replaced
// by its digest.
bool locate(Dataset& camareros, const QString& code);

} // namespace employeecode
