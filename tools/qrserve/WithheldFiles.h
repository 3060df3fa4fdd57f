#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/qrserve/ServerSecrets.h"

class QFile;
class QIODevice;

// What the retrieval server never hands out, whatever the layout of its folders and the name a
// request gives: the files it reads itself, known by their identity (device and inode, so that
// neither a link nor another name of one is served), and any file that holds one of its secrets
// (ServerSecrets) in any common form (SecretMatcher). A file is never withheld for its shape
// alone: only a secret the server holds makes it one.
//
// Before that, a file is served only when it is of a kind that the terminals fetch, by the name
// asked for and its content (ServedKind).
//
// The whole file is read, in pieces of kChunkBytes, unless its start shows it is of no served
// kind: the caller bounds its size first, and runs the check off the server's event loop. Its
// cost is bounded by the size (kMostRead, and as much unpacked), never by a clock: a file is not
// withheld for the time its check takes on a busy server. The verdict is kept for the file as it
// is (device, inode, size, modification and change times) and the secrets as they are, so that an
// unchanged file is not read again. Any thread may call.
class WithheldFiles final {
public:
    // Adds the files at `paths`; paths that are empty or name no file are skipped.
    void Add(const QStringList& paths);
    // Forgets the files added and the verdicts kept.
    void Clear();
    // The files whose secrets no served file may hold; read again whenever they change.
    void SetSecretSources(const ServerSecrets::Sources& sources);

    // Why the open `file`, asked for as `asked` (its name decides the kind it must be), is
    // withheld, in a few words; "" when it is served. Also withheld when it cannot be read (a
    // verdict then not kept). Leaves it at its start.
    QString Withholds(QFile& file, const QString& asked);
    // Whether the verdict on `file` asked for as `asked` is known for the file as it is now.
    bool Known(QFile& file, const QString& asked);

    // The secret, in a few words, that what `device` (open, at its start) gives to its end
    // holds: "" when none, "unreadable" when it cannot be read whole.
    static constexpr qint64 kChunkBytes = 1 << 20;
    // What is read of a file at most (no reply carries more).
    static constexpr qint64 kMostRead = qint64{64} << 20;
    QString SecretIn(QIODevice& device);
    // The verdicts kept at most; more forget them all.
    static constexpr size_t kMostVerdicts = 4096;

private:
    struct Verdict {
        std::array<qint64, 7> Identity{};  // device, inode, size, modified and changed (s, ns)
        quint64 Secrets = 0;               // the generation of the secrets it was checked for
        QString Why;
    };
    // The file as it is now (its descriptor's status); false when it has none.
    static bool stateOf(QFile& file, std::array<qint64, 7>& state);
    static QString verdictKey(const QFile& file, const QString& asked);

    ServerSecrets secrets_;
    std::mutex mutex_;
    std::vector<std::pair<quint64, quint64>> identities_;  // device, inode
    std::unordered_map<QString, Verdict> verdicts_;        // by path and the kind asked
};
