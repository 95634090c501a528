/*
 * Turns an employee code into its stored digest and finds the employee by it. The digest depends
 * only on the code and the installation key, so a code is looked up by hashing it again and
 * comparing texts. Rows still holding an older form are checked one by one, and a match is
 * rewritten in the current form.
 */
#include "core/employeecode.h"

#include "core/regconfig.h"
#include "core/secrets.h"
#include "db/dataset.h"
#include "db/dberror.h"

#include <sodium.h>
#include <stdexcept>

namespace employeecode {

namespace {
const QString prefix = QStringLiteral("a2k1:");
// Digests of older installations: one salt for every installation, no key.
const QString unkeyedPrefix = QStringLiteral("a2id:");
constexpr unsigned char unkeyedSalt[crypto_pwhash_SALTBYTES] = {'v', 'e', 'k', '-', 'e', 'm', 'p', 'l',
                                                                'o', 'y', 'e', 'e', '-', 'c', 'o', 'd'};

// The tag and the base64 of 32 bytes make a fixed length: 5 + 44 = 49 characters. Changing the
// cost limits or the algorithm would stop every stored digest from matching.
QString hashed(const QString& tag, const QString& code, const unsigned char* salt) {
    const QByteArray plain = code.toUtf8();
    unsigned char out[32];
    if (crypto_pwhash(out, sizeof out, plain.constData(), plain.size(), salt,
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("not enough memory to check the employee code");
    return tag + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toBase64());
}

QString unkeyedDigest(const QString& code) {
    return hashed(unkeyedPrefix, code, unkeyedSalt);
}
} // namespace

QString digest(const QString& code) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    QByteArray key = secrets::key(RegConfig::current().installationKeyFileName(), true);
    // The salt is the installation's own and known only to whoever holds its key.
    static const char label[] = "vek employee code salt";
    unsigned char salt[crypto_pwhash_SALTBYTES];
    // A keyed hash of the fixed label gives the same salt at each call; another label or key would
    // orphan the digests already stored.
    crypto_generichash(salt, sizeof salt, reinterpret_cast<const unsigned char*>(label), sizeof label - 1,
                       reinterpret_cast<const unsigned char*>(key.constData()), key.size());
    // The key is wiped from this buffer as soon as the salt is made.
    sodium_memzero(key.data(), key.size());
    return hashed(prefix, code, salt);
}

bool isDigest(const QString& stored) {
    return stored.startsWith(prefix);
}

bool locate(Dataset& camareros, const QString& code) {
    if (code.isEmpty()) return false;
    const int was = camareros.recNo();
    const QString d = digest(code);
    if (camareros.locate("clavecamarero", d)) return true;
    QString unkeyed;
    for (camareros.first(); !camareros.eof(); camareros.next()) {
        const QString stored = camareros.text("clavecamarero");
        // A row in the current form was already compared by the locate above, so it cannot match
        // here.
        if (isDigest(stored)) continue;
        if (stored.startsWith(unkeyedPrefix)) {
            // The hash is slow by design, so it is made at most once, and only if an older digest
            // turns up.
            if (unkeyed.isEmpty()) unkeyed = unkeyedDigest(code);
            if (stored != unkeyed) continue;
        } else if (stored != code) {
            continue;
        }
        try {
            camareros.edit();
            camareros.setValue("clavecamarero", d);
            camareros.post();
        } catch (const DbError&) {
            camareros.cancel(); // the code still matched: the login stands, the digest waits
        } catch (const Abort&) {
            camareros.cancel();
        }
        return true;
    }
    // The scan moved the dataset; a negative number means there was no row to go back to.
    if (was >= 0) camareros.moveTo(was);
    return false;
}

} // namespace employeecode
