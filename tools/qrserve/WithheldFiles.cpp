#include "tools/qrserve/WithheldFiles.h"

#include <sys/stat.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "platform/rtx/UtilityCredentials.h"

namespace {

bool identityOf(int fd, std::pair<quint64, quint64>& identity) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    identity = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    return true;
}

QByteArray withoutBom(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

// The first line that is neither blank nor a comment opens a section: "[NAME]".
bool looksLikeIni(const QByteArray& head) {
    static const QRegularExpression section(QStringLiteral("^\\s*\\[[^\\[\\]]+\\]\\s*$"));
    for (const QByteArray& line : withoutBom(head).split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
            continue;
        return section.match(QString::fromLatin1(text)).hasMatch();
    }
    return false;
}

// A credential key is a few random bytes: of its size, and no text.
bool looksLikeCredentialKey(const QByteArray& head, qint64 size) {
    if (size != KxRtxOle::Utility::kCredentialKeyBytes)
        return false;
    return std::any_of(head.begin(), head.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r');
    });
}

// A JSON object with the members that make a registry document.
bool isRegistryDocument(const QByteArray& whole) {
    const QJsonDocument document = QJsonDocument::fromJson(withoutBom(whole));
    if (!document.isObject())
        return false;
    const QJsonObject root = document.object();
    return root.contains(QLatin1String("Users")) || root.contains(QLatin1String("Databases")) ||
           root.contains(QLatin1String("Profiles"));
}

}  // namespace

void WithheldFiles::Add(const QStringList& paths) {
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        QFile file(path);
        std::pair<quint64, quint64> identity;
        if (file.open(QIODevice::ReadOnly) && identityOf(file.handle(), identity))
            identities_.push_back(identity);
    }
}

QString WithheldFiles::SecretKind(const QByteArray& head, qint64 size,
                                  const std::function<QByteArray()>& rest) {
    // Password hashes, wherever they are written.
    if (head.contains("$argon2"))
        return QStringLiteral("password hashes");
    if (head.contains("PRIVATE KEY-----"))
        return QStringLiteral("a private key");
    if (looksLikeCredentialKey(head, size))
        return QStringLiteral("a credential key");
    if (looksLikeIni(head))
        return QStringLiteral("an INI file");
    if (withoutBom(head).trimmed().startsWith('{') &&
        isRegistryDocument(size > head.size() ? rest() : head))
        return QStringLiteral("a registry document");
    return {};
}

bool WithheldFiles::Withholds(QFile& file) const {
    std::pair<quint64, quint64> identity;
    if (!identityOf(file.handle(), identity) ||
        std::find(identities_.begin(), identities_.end(), identity) != identities_.end() ||
        !file.seek(0))
        return true;
    const QByteArray head = file.read(kHeadBytes);
    const bool secret = !SecretKind(head, file.size(), [&file] {
                             return file.seek(0) ? file.readAll() : QByteArray();
                         }).isEmpty();
    return secret || !file.seek(0);
}
