#include "core/employeecode.h"

#include "db/dataset.h"
#include "db/dberror.h"

#include <sodium.h>
#include <stdexcept>

namespace employeecode {

namespace {
const QString prefix = QStringLiteral("a2id:");
// One salt for every installation keeps the digest a function of the code alone,
// which the lookup by code needs.
constexpr unsigned char salt[crypto_pwhash_SALTBYTES] = {'v', 'e', 'k', '-', 'e', 'm', 'p', 'l',
                                                         'o', 'y', 'e', 'e', '-', 'c', 'o', 'd'};
} // namespace

QString digest(const QString& code) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    const QByteArray plain = code.toUtf8();
    unsigned char out[32];
    if (crypto_pwhash(out, sizeof out, plain.constData(), plain.size(), salt,
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("not enough memory to check the employee code");
    return prefix +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toBase64());
}

bool isDigest(const QString& stored) {
    return stored.startsWith(prefix);
}

bool locate(Dataset& camareros, const QString& code) {
    if (code.isEmpty()) return false;
    const int was = camareros.recNo();
    const QString d = digest(code);
    if (camareros.locate("clavecamarero", d)) return true;
    for (camareros.first(); !camareros.eof(); camareros.next()) {
        const QString stored = camareros.text("clavecamarero");
        if (isDigest(stored) || stored != code) continue;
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
    if (was >= 0) camareros.moveTo(was);
    return false;
}

} // namespace employeecode
