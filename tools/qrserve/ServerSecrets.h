#pragma once

#include <QString>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/qrserve/SecretMatcher.h"

// The secrets the retrieval server holds, read from its own files: the credential key's bytes,
// the salt and the hash of each password hash of its registry (users' and profiles'), each
// enciphered credential ("<*>SB1:…") of its INI file, and the private parts of its TLS key. They
// are read again when one of those files changes (replaced, written or touched): a new key, user
// or password counts from the next check on, and a file that cannot be read (a registry
// half-written) keeps the secrets last read from it. Any thread may call.
class ServerSecrets final {
public:
    struct Sources {
        QString Ini;
        QString KeyFile;
        QString Registry;
        QString PrivateKey;  // PEM, RSA or EC
    };
    void SetSources(const Sources& sources);

    // The secrets as the files are now; `generation` changes whenever they were read anew.
    std::shared_ptr<const SecretMatcher> Current(quint64& generation);

    // A file as it is now: device, inode, size, modification and change times (s, ns); all 0
    // when it cannot be told. The file at `path`, or the open descriptor `fd` when `path` is "".
    using State = std::array<qint64, 7>;
    static State StateOf(const QString& path, int fd = -1);

    // The secrets of each kind of file; false when the file cannot be read as one.
    static bool FromKeyFile(const QString& path, std::vector<SecretMatcher::Secret>& secrets);
    static bool FromRegistry(const QString& path, std::vector<SecretMatcher::Secret>& secrets);
    static bool FromIni(const QString& path, std::vector<SecretMatcher::Secret>& secrets);
    static bool FromPrivateKey(const QString& path, std::vector<SecretMatcher::Secret>& secrets);

private:
    static constexpr size_t kSources = 4;

    std::mutex mutex_;
    std::array<QString, kSources> paths_;
    std::array<State, kSources> states_{};
    std::array<bool, kSources> read_{};
    std::array<std::vector<SecretMatcher::Secret>, kSources> secrets_;
    std::shared_ptr<const SecretMatcher> matcher_ =
        std::make_shared<const SecretMatcher>(std::vector<SecretMatcher::Secret>{});
    quint64 generation_ = 0;
};
