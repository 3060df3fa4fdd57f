/*
 * Turns the server's INI file, key file, registry and private key into lists of byte strings and
 * builds one matcher from them. Each reader opens its file through the same bounded read, appends
 * what it finds to the caller's vector and returns false when the file cannot be read or parsed.
 * SetSources stores the paths, and Current then compares each file's stat result with the one it
 * stored, runs the reader of a file that differs, and rebuilds the matcher from all four lists if
 * a reader succeeded. Both hold the mutex throughout, since they share the paths, states, lists,
 * matcher and generation.
 */
#include "tools/qrserve/ServerSecrets.h"

#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSslKey>

#include "platform/rtx/UtilityCredentials.h"
#include "platform/session/ConnectionString.h"
#include "platform/session/Password.h"

namespace {

// No file of secrets the server reads is near this large.
constexpr qint64 kMostSourceBytes = qint64{64} << 20;

bool readSource(const QString& path, QByteArray& bytes) {
    QFile file(path);
    // The size is checked before anything is read, so a file over 64 MiB (67108864 bytes) is
    // refused without being loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostSourceBytes)
        return false;
    bytes = file.readAll();
    // readAll returns what it got even when a read fails midway, so the error is checked to keep a
    // partial file from passing as whole.
    return file.error() == QFileDevice::NoError;
}

// The salt and the hash of a crypto_pwhash string ("$argon2id$v=19$m=…,t=…,p=…$SALT$HASH").
void addHash(const QString& hash, std::vector<SecretMatcher::Secret>& secrets) {
    const QStringList parts = hash.split(u'$');
    // The string opens with "$", so the split gives an empty first part: six parts for the form
    // above, the salt at index 4 and the hash at index 5. Counting from the end keeps this right
    // if a middle field is absent.
    if (parts.size() < 3)
        return;
    secrets.push_back({QByteArray::fromBase64(parts.at(parts.size() - 2).toLatin1()),
                       QStringLiteral("the salt of a password hash of the registry")});
    secrets.push_back({QByteArray::fromBase64(parts.last().toLatin1()),
                       QStringLiteral("a password hash of the registry")});
}

// Walks the whole JSON tree by value and never looks at member names, so a hash is found wherever
// the registry keeps it. Strings that IsHash does not accept are passed over.
void addHashesOf(const QJsonValue& value, std::vector<SecretMatcher::Secret>& secrets) {
    if (value.isString()) {
        if (KxRegSvr::Password::IsHash(value.toString()))
            addHash(value.toString(), secrets);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            addHashesOf(item, secrets);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            addHashesOf(it.value(), secrets);
    }
}

// --- DER, as far as a private key needs: its integers and octet strings, in order ---

struct DerItem {
    unsigned char Tag = 0;
    QByteArray Content;
};

// The items of `der` one after another; false when it is not wholly DER.
bool derItems(const QByteArray& der, std::vector<DerItem>& items) {
    qsizetype at = 0;
    while (at < der.size()) {
        if (der.size() - at < 2)
            return false;
        const auto tag = static_cast<unsigned char>(der[at]);
        qsizetype length = static_cast<unsigned char>(der[at + 1]);
        at += 2;
        // With the top bit set, the low seven bits count the length bytes that follow, highest
        // first: 82 01 0a means two bytes, 1 * 256 + 10 = 266.
        if (length & 0x80) {
            const qsizetype bytes = length & 0x7f;
            // Zero length bytes would be the indefinite form, which DER does not allow. The limit
            // of four keeps the sum below 2^32.
            if (bytes == 0 || bytes > 4 || der.size() - at < bytes)
                return false;
            length = 0;
            for (qsizetype i = 0; i < bytes; ++i)
                length = length * 256 + static_cast<unsigned char>(der[at + i]);
            at += bytes;
        }
        // Compared with what is left rather than added to `at`, so the content lies wholly inside
        // `der` and `mid` cannot cut it short.
        if (length > der.size() - at)
            return false;
        items.push_back({tag, der.mid(at, length)});
        at += length;
    }
    return true;
}

// The private parts of a key: every integer of at least 16 bytes but the first (an RSA key's
// modulus, which its certificate shows), and every octet string that holds no DER (an EC key's
// scalar); its public point, a bit string, is left out.
void privateParts(const QByteArray& der, bool& modulusSeen, qint32 depth,
                  std::vector<SecretMatcher::Secret>& secrets) {
    std::vector<DerItem> items;
    // The key itself is depth 0 and nesting is followed down to depth 4; anything deeper, or not
    // wholly DER, adds nothing.
    if (depth > 4 || !derItems(der, items))
        return;
    for (const DerItem& item : items) {
        // Bit 0x20 marks an item that holds other items, such as a sequence (0x30). `modulusSeen`
        // is passed by reference, so the first long integer is found in document order across all
        // levels.
        const bool constructed = (item.Tag & 0x20) != 0;
        if (constructed) {
            privateParts(item.Content, modulusSeen, depth + 1, secrets);
        } else if (item.Tag == 0x02 && item.Content.size() >= 16) {
            if (modulusSeen)
                secrets.push_back({item.Content, QStringLiteral("the server's TLS key")});
            modulusSeen = true;
        } else if (item.Tag == 0x04) {
            // An octet string may wrap a further structure, as PKCS#8 does with the key proper.
            // Opening with 0x30 is not enough, since a scalar can start with that byte by chance,
            // so it must also parse to its end; otherwise it is taken as a secret itself.
            std::vector<DerItem> inner;
            if (item.Content.startsWith('\x30') && derItems(item.Content, inner))
                privateParts(item.Content, modulusSeen, depth + 1, secrets);
            else if (item.Content.size() >= 16)
                secrets.push_back({item.Content, QStringLiteral("the server's TLS key")});
        }
    }
}

}  // namespace

bool ServerSecrets::FromKeyFile(const QString& path, std::vector<SecretMatcher::Secret>& secrets) {
    QByteArray bytes;
    if (!readSource(path, bytes))
        return false;
    // A file of another length adds nothing but still counts as read, so Current then replaces the
    // earlier key with an empty list.
    if (bytes.size() == KxRtxOle::Utility::kCredentialKeyBytes)
        secrets.push_back({bytes, QStringLiteral("the credential key")});
    return true;
}

bool ServerSecrets::FromRegistry(const QString& path, std::vector<SecretMatcher::Secret>& secrets) {
    QByteArray bytes;
    if (!readSource(path, bytes))
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    addHashesOf(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()),
                secrets);
    return true;
}

bool ServerSecrets::FromIni(const QString& path, std::vector<SecretMatcher::Secret>& secrets) {
    QByteArray bytes;
    if (!readSource(path, bytes))
        return false;
    // Wherever the INI file holds an enciphered credential, in any section or line.
    static const QRegularExpression kEnciphered(
        QRegularExpression::escape(QLatin1String(KxRegSvr::kConnectionEnciphered)) +
        QStringLiteral("SB1:([A-Za-z0-9_-]+)"));
    // Latin-1 maps each byte to one character, so no encoding of the file can make the conversion
    // fail or shift the matches.
    auto matches = kEnciphered.globalMatch(QString::fromLatin1(bytes));
    while (matches.hasNext()) {
        const QByteArray box =
            QByteArray::fromBase64(matches.next().captured(1).toLatin1(),
                                   QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        secrets.push_back({box, QStringLiteral("an enciphered credential of the INI file")});
    }
    return true;
}

bool ServerSecrets::FromPrivateKey(const QString& path,
                                   std::vector<SecretMatcher::Secret>& secrets) {
    QByteArray pem;
    if (!readSource(path, pem))
        return false;
    // The constructor must be told the algorithm and gives a null key when the PEM does not hold
    // one of that kind, so RSA is tried first, then EC.
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec);
    if (key.isNull())
        return false;
    // Only an RSA key has a modulus to pass over. For EC the flag starts true, so no long integer
    // is skipped.
    bool modulusSeen = key.algorithm() != QSsl::Rsa;
    privateParts(key.toDer(), modulusSeen, 0, secrets);
    return true;
}

void ServerSecrets::SetSources(const Sources& sources) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The order must match kReaders in Current, which pairs path and reader by index.
    paths_ = {sources.Ini, sources.KeyFile, sources.Registry, sources.PrivateKey};
    read_ = {};
    states_ = {};
    for (auto& secrets : secrets_)
        secrets.clear();
}

ServerSecrets::State ServerSecrets::StateOf(const QString& path, int fd) {
    struct stat st {};
    const bool known = path.isEmpty() ? fd >= 0 && ::fstat(fd, &st) == 0
                                      : ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (!known)
        return {};
    // A file replaced by a rename shows a new inode, one rewritten in place new times. The change
    // time also moves when the modification time is set back.
    return {static_cast<qint64>(st.st_dev),          static_cast<qint64>(st.st_ino),
            static_cast<qint64>(st.st_size),         static_cast<qint64>(st.st_mtim.tv_sec),
            static_cast<qint64>(st.st_mtim.tv_nsec), static_cast<qint64>(st.st_ctim.tv_sec),
            static_cast<qint64>(st.st_ctim.tv_nsec)};
}

std::shared_ptr<const SecretMatcher> ServerSecrets::Current(quint64& generation) {
    using Reader = bool (*)(const QString&, std::vector<SecretMatcher::Secret>&);
    static constexpr std::array<Reader, kSources> kReaders{&FromIni, &FromKeyFile, &FromRegistry,
                                                           &FromPrivateKey};
    const std::lock_guard<std::mutex> lock(mutex_);
    bool changed = false;
    for (size_t i = 0; i < kSources; ++i) {
        if (paths_[i].isEmpty())
            continue;
        // Taken before the file is read: a write during the read leaves the older state stored, so
        // the next call sees a difference and reads again.
        const State now = StateOf(paths_[i]);
        if (read_[i] && now == states_[i])
            continue;
        std::vector<SecretMatcher::Secret> secrets;
        const bool gone = now == State{};
        // A file that reads is taken as it is now; one removed, or that does not read
        // (half-written), keeps what it held until it reads again.
        if (!gone && kReaders[i](paths_[i], secrets)) {
            secrets_[i] = std::move(secrets);
            changed = true;
        }
        // Noted even when the reader failed, so a damaged file is not parsed again at every call,
        // only once its state changes.
        read_[i] = true;
        states_[i] = now;
    }
    if (changed) {
        std::vector<SecretMatcher::Secret> all;
        for (const auto& secrets : secrets_)
            all.insert(all.end(), secrets.begin(), secrets.end());
        // A new matcher is made rather than the old one altered, so callers still holding the
        // earlier pointer keep a consistent set.
        matcher_ = std::make_shared<const SecretMatcher>(all);
        ++generation_;
    }
    generation = generation_;
    return matcher_;
}
