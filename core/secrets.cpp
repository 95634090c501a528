/*
 * Seals short texts with libsodium's secretbox under a key kept in a file, and opens them again.
 * Sealing and exporting go through loadKey with leave to make a missing key, while opening may
 * only read it, since a new key could open nothing sealed before. Key files are created
 * exclusively and with owner-only mode; a copy is written beside its target and renamed over it.
 * Trouble while sealing or moving keys raises std::runtime_error, whereas a protected value that
 * cannot be opened comes back as empty text.
 */
#include "core/secrets.h"
#include "core/unitfunciones_textos.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace secrets {

// A refusal in the workstation's language, for the message that shows it.
[[noreturn]] static void refuse(const char* spanish, const QString& path) {
    // The sentence is looked up with its %1 still in place; the path goes in afterwards.
    throw std::runtime_error(
        TFrmFunciones::knownTranslation(QString::fromUtf8(spanish)).arg(path).toStdString());
}

static const QString prefix = QStringLiteral("enc1:");

// A missing file and one that cannot be opened both give an empty array, so callers judge by the
// size.
static QByteArray readKey(const QString& keyFile) {
    QFile f(keyFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

static QByteArray loadKey(const QString& keyFile, bool create) {
    // Calling this again is harmless: it gives 1 when already initialised, and only a negative
    // result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error(
            TFrmFunciones::knownTranslation("No se ha podido iniciar el cifrado (libsodium).").toStdString());
    QByteArray key = readKey(keyFile);
    // Only the exact length passes: a file of 31 or 33 bytes, or one that exists but cannot be
    // opened, falls to the refusal below.
    if (key.size() == crypto_secretbox_KEYBYTES) return key;
    if (QFile::exists(keyFile)) {
        // Replacing it would make every value sealed with it unreadable.
        refuse("La llave de los ajustes %1 está dañada.", keyFile);
    }
    if (!create) return {};
    key = QByteArray(crypto_secretbox_KEYBYTES, 0);
    randombytes_buf(key.data(), key.size());
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    // Made with its narrow mode by the call that creates it: there is no moment at
    // which another user could open it.
    const QByteArray path = QFile::encodeName(keyFile);
    // O_EXCL makes this fail when the file has appeared since the check above, so two processes
    // cannot overwrite each other's key.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // Another process made it first: use that one.
        QByteArray theirs = readKey(keyFile);
        if (theirs.size() == crypto_secretbox_KEYBYTES) return theirs;
        refuse("No se puede escribir la llave de los ajustes %1.", keyFile);
    }
    const bool written = ::write(fd, key.constData(), key.size()) == key.size();
    const bool closed = ::close(fd) == 0;
    // A truncated key left behind would be refused as damaged by every later call, so the file
    // goes.
    if (!written || !closed) {
        QFile::remove(keyFile);
        refuse("No se puede escribir la llave de los ajustes %1.", keyFile);
    }
    return key;
}

QByteArray key(const QString& keyFile, bool create) {
    return loadKey(keyFile, create);
}

// Writes the bytes to a new file beside path, readable only by this user from its
// first moment, then puts it in path's place.
static void writePrivate(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // In the target's own directory, because a rename replaces in one step only within one file
    // system.
    const QString temporary = path + ".new";
    // A leftover from an interrupted run would make the exclusive open below fail.
    QFile::remove(temporary);
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) refuse("No se puede escribir %1.", path);
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    const bool closed = ::close(fd) == 0;
    // The rename comes last, so path holds either its former content or the complete new bytes.
    if (!written || !closed || ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        refuse("No se puede escribir %1.", path);
    }
}

void exportKey(const QString& keyFile, const QString& path) {
    QByteArray k = loadKey(keyFile, true);
    writePrivate(path, k);
    sodium_memzero(k.data(), k.size());
}

void importKey(const QString& path, const QString& keyFile) {
    QByteArray k = readKey(path);
    // An unreadable file arrives here empty and is refused too, before writePrivate touches the
    // present key.
    if (k.size() != crypto_secretbox_KEYBYTES) refuse("El fichero %1 no tiene ninguna llave.", path);
    writePrivate(keyFile, k);
    sodium_memzero(k.data(), k.size());
}

bool isProtected(const QString& stored) {
    return stored.startsWith(prefix);
}

QString protect(const QString& plain, const QString& keyFile) {
    QByteArray key = loadKey(keyFile, true);
    QByteArray message = plain.toUtf8();
    // Fresh for each call, so the same text sealed twice gives different values; it is stored in
    // front of the cipher because opening needs it.
    QByteArray nonce(crypto_secretbox_NONCEBYTES, 0);
    randombytes_buf(nonce.data(), nonce.size());
    // The cipher carries a 16-byte tag: a text of 5 bytes gives 24 + 21 = 45 bytes, which is 60
    // characters of base64 after the prefix.
    QByteArray cipher(message.size() + crypto_secretbox_MACBYTES, 0);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(cipher.data()),
                          reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), key.size());
    return prefix + QString::fromLatin1((nonce + cipher).toBase64());
}

QString unprotect(const QString& stored, const QString& keyFile) {
    if (!isProtected(stored)) return stored;
    QByteArray key;
    try {
        key = loadKey(keyFile, false);
    } catch (const std::runtime_error&) {
        return {};
    }
    QByteArray raw = QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1());
    // At least 24 + 16 = 40 bytes are needed; with fewer, the size of the plain text below would
    // be negative.
    if (key.isEmpty() || raw.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) return {};
    QByteArray nonce = raw.left(crypto_secretbox_NONCEBYTES);
    QByteArray cipher = raw.mid(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipher.size() - crypto_secretbox_MACBYTES, 0);
    int rc =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size(),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()),
                                   reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), key.size());
    // The tag is checked before anything is decrypted, so another key or one altered byte ends
    // here.
    if (rc != 0) return {};
    return QString::fromUtf8(plain);
}

void keepOutOfCoreDumps() {
    // The hard limit is 0 as well as the soft one, so an unprivileged process cannot raise it
    // again.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace secrets
