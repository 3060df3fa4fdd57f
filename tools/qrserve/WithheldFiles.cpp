/*
 * Decides whether an open file may be served and remembers the answer. Withholds refuses a file
 * listed by Add, then looks for a kept verdict, and only failing both reads the content through
 * checkedWhole. A verdict counts only while the file's status and the secrets' generation both
 * equal those it was made under. The mutex covers the identities and verdicts but is not held
 * during the read, so one long check does not hold up other threads.
 */
#include "tools/qrserve/WithheldFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <array>

#include "tools/qrserve/ServedKind.h"

void WithheldFiles::Add(const QStringList& paths) {
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        QFile file(path);
        std::array<qint64, 7> state{};
        if (file.open(QIODevice::ReadOnly) && stateOf(file, state)) {
            const std::lock_guard<std::mutex> lock(mutex_);
            identities_.emplace_back(static_cast<quint64>(state[0]),
                                     static_cast<quint64>(state[1]));
            // Withholds looks at the identities first, but Known looks only at the verdicts, and
            // would go on reporting one made before the file was listed.
            verdicts_.clear();
        }
    }
}

void WithheldFiles::Clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    identities_.clear();
    verdicts_.clear();
}

namespace {

// Reads `device` to its end in pieces, each through the kind's check (when there is one) and
// then the search for secrets; stops at the first piece that shows the file of no served kind.
QString checkedWhole(QIODevice& device, ServedKind* kind, const SecretMatcher& secrets) {
    SecretMatcher::Scan scan(secrets);
    QByteArray piece(WithheldFiles::kChunkBytes, Qt::Uninitialized);
    for (qint64 taken = 0;; taken += piece.size()) {
        // Counts whole pieces, even after a short read. With full reads, a file of exactly 64 MiB
        // passes here with 64 MiB taken and then meets its end; one byte more fills a 65th piece
        // and is refused on the next round.
        if (taken > WithheldFiles::kMostRead)
            return QStringLiteral("a file too large to check");
        const qint64 read = device.read(piece.data(), piece.size());
        if (read < 0)
            return QStringLiteral("unreadable");
        if (read == 0)
            break;
        if (kind != nullptr && !kind->Feed(piece.constData(), read))
            return kind->Finish();
        scan.Feed(piece.constData(), read);
    }
    if (kind != nullptr) {
        if (const QString why = kind->Finish(); !why.isEmpty())
            return why;
    }
    return scan.Finish();
}

}  // namespace

void WithheldFiles::SetSecretSources(const ServerSecrets::Sources& sources) {
    secrets_.SetSources(sources);
    const std::lock_guard<std::mutex> lock(mutex_);
    verdicts_.clear();
}

QString WithheldFiles::SecretIn(QIODevice& device) {
    quint64 generation = 0;
    const std::shared_ptr<const SecretMatcher> secrets = secrets_.Current(generation);
    return checkedWhole(device, nullptr, *secrets);
}

bool WithheldFiles::stateOf(QFile& file, std::array<qint64, 7>& state) {
    state = ServerSecrets::StateOf({}, file.handle());
    return state != ServerSecrets::State{};
}

// For example, "page.HTM" asked of /srv/a gives "/srv/a", a newline and "htm".
QString WithheldFiles::verdictKey(const QFile& file, const QString& asked) {
    // The kind goes by the extension asked for: one file asked for by two names has two verdicts.
    return file.fileName() + QLatin1Char('\n') + QFileInfo(asked).suffix().toLower();
}

// Reads no content, and is true for a verdict that withholds as well as for one that serves.
bool WithheldFiles::Known(QFile& file, const QString& asked) {
    std::array<qint64, 7> state{};
    if (!stateOf(file, state))
        return false;
    quint64 generation = 0;
    (void)secrets_.Current(generation);
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = verdicts_.find(verdictKey(file, asked));
    return found != verdicts_.end() && found->second.Identity == state &&
           found->second.Secrets == generation;
}

QString WithheldFiles::Withholds(QFile& file, const QString& asked) {
    std::array<qint64, 7> state{};
    if (!stateOf(file, state))
        return QStringLiteral("unreadable");
    const QString key = verdictKey(file, asked);
    // The secrets as they are now: a verdict on the old ones counts no more.
    quint64 generation = 0;
    // The shared pointer keeps this matcher alive through the read, even if another thread changes
    // the sources meanwhile.
    const std::shared_ptr<const SecretMatcher> secrets = secrets_.Current(generation);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::pair<quint64, quint64> identity{static_cast<quint64>(state[0]),
                                                   static_cast<quint64>(state[1])};
        if (std::find(identities_.begin(), identities_.end(), identity) != identities_.end())
            return QStringLiteral("a file the server reads itself");
        const auto found = verdicts_.find(key);
        if (found != verdicts_.end() && found->second.Identity == state &&
            found->second.Secrets == generation)
            return found->second.Why;
    }
    if (!file.seek(0))
        return QStringLiteral("unreadable");
    ServedKind kind(asked);
    QString why = checkedWhole(file, &kind, *secrets);
    // A reason already found outranks a failed rewind.
    if (!file.seek(0) && why.isEmpty())
        why = QStringLiteral("unreadable");
    // A check cut short says nothing of the file: the next request checks it again.
    std::array<qint64, 7> after{};
    // The status from before the read must still hold after it, else the pieces may mix two
    // contents. A reason found in such a file is still returned, but not kept.
    if (why == QLatin1String("unreadable") || !stateOf(file, after) || after != state)
        return why.isEmpty() ? QStringLiteral("a file that changed while it was checked") : why;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (verdicts_.size() >= kMostVerdicts)
        verdicts_.clear();
    verdicts_[key] = {state, generation, why};
    return why;
}
