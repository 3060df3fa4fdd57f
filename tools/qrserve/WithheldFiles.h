#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QFile;
class QIODevice;

// What the retrieval server never hands out, whatever the layout of its folders and the name a
// request gives: the files it reads itself, known by their identity (device and inode, so that
// neither a link nor another name of one is served), and any file whose content is of a kind
// that holds secrets: a registry document (the users' password hashes), an INI file (enciphered
// credentials, key paths), key material (a credential key, a private key), each in the forms
// its readers accept and in the plain copies of it that a careless hand leaves (a key in hex, a
// gzip of the registry).
//
// The whole file is read, in pieces of kChunkBytes: the caller bounds its size first, and runs
// the check off the server's event loop.
class WithheldFiles final {
public:
    // Adds the files at `paths`; paths that are empty or name no file are skipped.
    void Add(const QStringList& paths);

    // Whether the open `file` is withheld (also when it cannot be read). Reads it whole and
    // leaves it at its start.
    bool Withholds(QFile& file) const;

    // The kind of secret, in a few words, held by what `device` (open, at its start) gives to
    // its end: "" when none, "unreadable" when it cannot be read whole.
    static constexpr qint64 kChunkBytes = 1 << 20;
    // What is read of a file at most (no reply carries more).
    static constexpr qint64 kMostRead = qint64{64} << 20;
    // What a gzip file may unpack to before the check gives up on it (and withholds it).
    static constexpr qint64 kMostUnpacked = qint64{256} << 20;
    static QString SecretKind(QIODevice& device);

private:
    std::vector<std::pair<quint64, quint64>> identities_;  // device, inode
};
