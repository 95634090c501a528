#pragma once
#include <QString>

// Settings that hold passwords are stored sealed with a key of this user's own,
// kept in a file only the user can read beside the settings file.
namespace secrets {

// "enc1:" + base64(nonce + cipher). Throws std::runtime_error when the key cannot be made.
QString protect(const QString& plain, const QString& keyFile);
// The clear text of a protected value; a value without the prefix is an older plain
// value and comes back as it is. An unreadable value gives an empty text.
QString unprotect(const QString& stored, const QString& keyFile);
bool isProtected(const QString& stored);

// The 32 bytes of a key file; when it is missing and create is set, a new random key,
// written readable by this user only from the moment the file exists. An empty array
// when it is missing and not to be made. Throws std::runtime_error when the file is
// damaged (it is never replaced) or cannot be written.
QByteArray key(const QString& keyFile, bool create);

// A copy of the key (made first when missing) written to path, readable only by this
// user: how the installation key travels to the other workstations. Throws
// std::runtime_error when it cannot be written.
void exportKey(const QString& keyFile, const QString& path);
// The key in path becomes this workstation's key file (readable only by this user).
// Throws std::runtime_error, and changes nothing, when path holds no key.
void importKey(const QString& path, const QString& keyFile);

// The process writes no core file and others of this user cannot read its memory
// (no dump, no ptrace attach): the passwords it holds stay in it after a crash.
// Called first thing at start.
void keepOutOfCoreDumps();

} // namespace secrets
