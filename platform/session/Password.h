#pragma once

#include <QString>

// Password hashes of the configuration: libsodium crypto_pwhash strings (argon2id at 19 MiB
// and two passes). A password is only ever checked against its hash, never kept or compared in the clear.
namespace KxRegSvr::Password {

// Makes the hash string of `password`; true on failure.
[[nodiscard]] bool Hash(const QString& password, QString& hash);
// True when `password` matches `hash`. An empty or malformed hash matches nothing.
bool Verify(const QString& hash, const QString& password);
// True when `hash` has the form of a crypto_pwhash string this library can verify.
bool IsHash(const QString& hash);

}  // namespace KxRegSvr::Password
