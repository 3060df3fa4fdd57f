#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QFile;

// What the retrieval server never hands out, whatever the layout of its folders and the name a
// request gives: the files it reads itself, known by their identity (device and inode, so that
// neither a link nor another name of one is served), and any file whose content is of a kind
// that holds secrets: a registry document (the users' password hashes), an INI file (enciphered
// credentials, key paths), key material (a credential key, a private key).
class WithheldFiles final {
public:
    // Adds the files at `paths`; paths that are empty or name no file are skipped.
    void Add(const QStringList& paths);

    // Whether the open `file` is withheld (also when it cannot be read). Reads its head and
    // leaves it at its start.
    bool Withholds(QFile& file) const;

    // The kind of secret, in a few words, held by a file of `size` bytes whose first bytes are
    // `head` (kHeadBytes or all of it): "" when none. A head that opens a JSON object is read whole
    // through `rest`, which gives the whole file.
    static constexpr qint64 kHeadBytes = 1 << 20;
    static QString SecretKind(const QByteArray& head, qint64 size,
                              const std::function<QByteArray()>& rest);

private:
    std::vector<std::pair<quint64, quint64>> identities_;  // device, inode
};
