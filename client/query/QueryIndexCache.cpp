/*
 * Reuses opened browses and counted tables for as long as the files behind them stay the same.
 * Each stored row carries a stamp of its files, made by stamp(); drain() turns queued inotify
 * events into counters in changes_, and unchanged() compares a stamp with them. Browse and
 * RecordCount follow one path: drain unless a running search already did, find the row, return it
 * if it still holds, otherwise drop it and build a new one. Both look-ups, and both ways of
 * dropping rows, run under lock_.
 */
#include "client/query/QueryIndexCache.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>

#include "client/database/CatalogGeneration.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace {

// Every way a file's bytes can change under its name: written, truncated or touched, replaced
// by a rename (its old inode loses a link), moved away or deleted.
constexpr uint32_t kChangeEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;

bool& watchingOn() {
    static bool on = true;
    return on;
}

// A result of -1, whether watching is off or the system refuses a queue, makes stamp() use stat
// instead. IN_NONBLOCK lets drain() stop at an empty queue rather than wait there.
int openQueue() {
    return watchingOn() ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
}

}  // namespace

QueryIndexCache::QueryIndexCache() : notify_(openQueue()) {}

QueryIndexCache::~QueryIndexCache() {
    entries_.clear();
    if (notify_ >= 0)
        ::close(notify_);
}

// The flag is read when a queue is opened, so a live cache keeps its present way of checking until
// Clear() opens its queue again.
void QueryIndexCache::SetWatching(bool on) {
    watchingOn() = on;
}

QueryIndexCache::FileStamp QueryIndexCache::stamp(const QString& path) {
    // The file of the session's generation, not the one a rebuild made current since.
    QString own;
    if (CatalogGeneration::Resolve(path, own) != 0)
        return {};
    const QByteArray name = QFile::encodeName(own);
    if (notify_ >= 0) {
        // Adding a watch for a file already watched returns the same number, so rows on one file
        // share one counter. Watch 3 after 2 changes gives the stamp {3, 2, 0, 0, 0}.
        const int watch = ::inotify_add_watch(notify_, name.constData(), kChangeEvents);
        if (watch >= 0)
            return {watch, changes_.value(watch), 0, 0, 0};
    }
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return {};
    return {-1, 0, static_cast<qint64>(info.st_size),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<qint64>(info.st_ino)};
}

// A row stamped at 4 changes fails once drain() has raised its counter to 5. Without a watch the
// file is stamped afresh; if a watch can be set by then, the stamps differ and the row is rebuilt.
bool QueryIndexCache::unchanged(const QString& path, const FileStamp& then) const {
    if (then.watch >= 0)
        return changes_.value(then.watch) == then.changes;
    return const_cast<QueryIndexCache*>(this)->stamp(path) == then;
}

void QueryIndexCache::drain() {
    // Browse and RecordCount call this with lock_ already held, so the mutex has to be recursive.
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (notify_ < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(notify_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) {
                // Changes were lost: every file counts as changed.
                entries_.clear();
                tables_.clear();
            } else {
                ++changes_[event->wd];
            }
            // Events vary in length: event->len bytes of name follow the fixed part, and the step
            // must cover both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

std::shared_ptr<qlcBrowse> QueryIndexCache::Browse(const qlcContext& context,
                                                   const QString& browseName,
                                                   const QString& dbName) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (searches_ == 0)
        drain();
    KxRegSvr::Registry* registry = context.Registry;
    // Rows are stored under the resolved name, so "" and the current database's own name find the
    // same row, and "" follows a change of current database.
    const QString db = dbName.isEmpty() && registry ? registry->CurrentDatabaseName() : dbName;
    const std::shared_ptr<KxRegSvr::Database>* database =
        registry != nullptr ? registry->Databases().Find(db) : nullptr;
    const std::shared_ptr<KxRegSvr::BrowseDef>* definition =
        database != nullptr && *database ? (*database)->Browses.Find(browseName) : nullptr;

    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->db.compare(db, Qt::CaseInsensitive) != 0 ||
            it->name.compare(browseName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        const LocalIndexReader& files = it->browse->Local();
        // Definitions are compared by address. The row's shared pointer keeps the old one alive,
        // so a new definition can't turn up at the same address and pass for it.
        if (definition != nullptr && *definition == it->definition && files.IsOpen() &&
            it->generation == CatalogGeneration::Of(files.IndexName()) &&
            unchanged(files.IndexName(), it->index) && unchanged(files.ListName(), it->list)) {
            return it->browse;
        }
        // Erasing invalidates the iterator, so the loop must end here. If the open below then
        // fails, no row remains for this browse.
        entries_.erase(it);
        break;
    }

    auto browse = std::make_shared<qlcBrowse>();
    if (qlcModule::BrowseOpen(context, browseName, 0, *browse, {}, dbName, {}) != 0)
        return nullptr;
    const LocalIndexReader& files = browse->Local();
    entries_.push_back({db, browseName, CatalogGeneration::Of(files.IndexName()), browse->BrowseRef,
                        stamp(files.IndexName()), stamp(files.ListName()), browse});
    return browse;
}

bool QueryIndexCache::RecordCount(const QString& dbiPath, const QString& source, qint32& count) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (searches_ == 0)
        drain();
    const QString generation = CatalogGeneration::Of(dbiPath);
    const auto it = std::find_if(tables_.begin(), tables_.end(),
                                 [&dbiPath](const Table& t) { return t.path == dbiPath; });
    if (it != tables_.end() && it->generation == generation && unchanged(dbiPath, it->file)) {
        count = it->count;
        return false;
    }
    if (it != tables_.end())
        tables_.erase(it);
    // Watched before it is measured: a change in between shows at the next search.
    const FileStamp file = stamp(dbiPath);
    if (RecordTable::RecordCount(dbiPath, source, count))
        return true;
    tables_.push_back({dbiPath, generation, file, count});
    return false;
}

void QueryIndexCache::Clear() {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    entries_.clear();
    tables_.clear();
    // Watch numbers belong to the queue about to be closed. A new queue may give the same numbers
    // to other files, so stamps and counters must go with the old one.
    changes_.clear();
    if (notify_ >= 0)
        ::close(notify_);
    notify_ = openQueue();
}

void QueryIndexCache::Forget(const QString& generation) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // This drops the cache's share only: a browse still held elsewhere lives until its last holder
    // lets go.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.generation == generation; });
    std::erase_if(tables_, [&](const Table& table) { return table.generation == generation; });
}
