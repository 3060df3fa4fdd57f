#include "platform/session/Password.h"

#include <sodium.h>

#include <QByteArray>
#include <QCoreApplication>

#include "platform/rtx/UtilityErrors.h"

namespace KxRegSvr::Password {

namespace {

// Argon2id at 19 MiB and two passes, one lane: the least cost the usual guidance for stored
// passwords asks for, and about a quarter of libsodium's interactive limits. A reader waits for
// this check at every logon, so it is kept at the guidance's floor; hashes with other limits
// still verify, since a hash carries its own.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = size_t{19456} * 1024;

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool Hash(const QString& password, QString& hash) {
    hash.clear();
    char out[crypto_pwhash_STRBYTES];
    QByteArray plain = password.toUtf8();
    const bool failed =
        !sodiumReady() ||
        crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          kOpsLimit, kMemLimit) != 0;
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    if (failed) {
        KxRtxOle::Utility::ErrorArgs e;
        e.number = 20000;
        e.source = QStringLiteral("KxRegSvr.Password.Hash");
        e.description = QCoreApplication::translate(
            "Password", "Impossibile calcolare l'hash della password (memoria esaurita).");
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    hash = QString::fromLatin1(out);
    return false;
}

bool IsHash(const QString& hash) {
    return hash.startsWith(QLatin1String("$argon2")) &&
           hash.size() < static_cast<qsizetype>(crypto_pwhash_STRBYTES);
}

bool Verify(const QString& hash, const QString& password) {
    if (!IsHash(hash) || !sodiumReady())
        return false;
    const QByteArray stored = hash.toLatin1();
    QByteArray plain = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(stored.constData(), plain.constData(),
                                             static_cast<unsigned long long>(plain.size())) == 0;
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return ok;
}

}  // namespace KxRegSvr::Password
