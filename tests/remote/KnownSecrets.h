#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "tools/qrserve/ServerSecrets.h"

// A server's secrets, hand-written: its credential key, one user's password hash (its salt and
// hash) in its registry, and the enciphered user name and password of its INI file's registry
// connection; and the files that hold them, as the server reads them.
namespace KnownSecrets {

inline QByteArray Key() {
    return QByteArray::fromHex("8f01fe330091c27a1055aa0bde4299176103b47ec92d88f0123456789abcdef0");
}
inline QByteArray Salt() {
    return QByteArray::fromHex("5c3e91a7d20b64f8e1937a2cb5d04e68");
}
inline QByteArray Hash() {
    return QByteArray::fromHex("a3f1c85e27b94d06e8517fa2c43b9d60f5e28a1c7b3d94e0a6c15f82d73e0b49");
}
// The nonce, tag and text of the enciphered user name and password.
inline QByteArray UserBox() {
    return QByteArray::fromHex(
        "215b57a1586de1f3aca8e6624b1d97bb98bff23bfc48ade2db50e490e601dad08643442cf7b1c79cc77085"
        "6f3af133");
}
inline QByteArray PasswordBox() {
    return QByteArray::fromHex(
        "be7c0366dcac0cd6a737310a942a22b898eed380e3a0fe173322565509314700d04676d898850c71a53b47"
        "259fdac7");
}

// "$argon2id$v=19$m=19456,t=2,p=1$XD6Rp9ILZPjhk3ostdBOaA$o/HIXie5…", as qr-pwhash writes it.
inline QByteArray HashText() {
    const auto unpadded = [](const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::OmitTrailingEquals);
    };
    return "$argon2id$v=19$m=19456,t=2,p=1$" + unpadded(Salt()) + "$" + unpadded(Hash());
}
inline QByteArray Enciphered(const QByteArray& box) {
    return "<*>SB1:" + box.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
// The INI file's line: "File=<*>SB1:…,<*>SB1:…<@>/etc/qrserve/registry.json".
inline QByteArray FileLine() {
    return "File=" + Enciphered(UserBox()) + "," + Enciphered(PasswordBox()) +
           "<@>/etc/qrserve/registry.json";
}
inline QByteArray Registry() {
    return "{\n  \"Format\": 1,\n  \"Databases\": [{\"Name\": \"DEMO\"}],\n  \"Users\": [\n"
           "    {\"Name\": \"lettore\", \"Password\": \"" +
           HashText() + "\", \"Profiles\": [\"LETTORE\"]}\n  ]\n}\n";
}
inline QByteArray Ini() {
    return "[QREGISTRY]\r\n" + FileLine() + "\r\nDataDir=/srv/qrserve/data\r\n";
}

// Writes the key file, the registry and the INI file into `folder`; false when it cannot.
inline bool Write(const QString& folder, ServerSecrets::Sources& sources) {
    const QDir dir(folder);
    sources.KeyFile = dir.filePath(QStringLiteral("qrove.key"));
    sources.Registry = dir.filePath(QStringLiteral("registry.json"));
    sources.Ini = dir.filePath(QStringLiteral("server.ini"));
    const QList<std::pair<QString, QByteArray>> files{
        {sources.KeyFile, Key()}, {sources.Registry, Registry()}, {sources.Ini, Ini()}};
    for (const auto& [path, bytes] : files) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

}  // namespace KnownSecrets
