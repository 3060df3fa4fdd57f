#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtx/Bloom.h"

class qlcBrowse;
struct qlcContext;

namespace KxRegSvr {
class BrowseDef;
}

// The browses of local indexes that searches opened, kept open between searches, and the
// record counts of the tables they searched. Opening an index maps its two files and closing it
// unmaps them, which costs many times a whole search; a search that finds its index here only
// checks that the files are the ones it opened and that the definition is still the session's.
// The files are watched by the system (inotify), so that the check reads one queue of changes a
// search instead of asking for every file's size and time; where no watch can be set, each file's
// size, time of change and identity are compared instead. Local indexes only: for a database of
// the retrieval server the caller opens its own browse. One cache serves one thread and one
// session: its owner clears it when the session ends.
class QueryIndexCache final {
public:
    QueryIndexCache();
    ~QueryIndexCache();
    QueryIndexCache(const QueryIndexCache&) = delete;
    QueryIndexCache& operator=(const QueryIndexCache&) = delete;

    // The open browse `browseName` of the local database `dbName` ("" = the current one), opened
    // as BrowseOpen does on first use or when its files or definition changed; null when it
    // cannot be opened (recorded by BrowseOpen). A browse the cache reopens or drops stays
    // usable for whoever still holds it.
    [[nodiscard]] std::shared_ptr<qlcBrowse> Browse(const qlcContext& context,
                                                    const QString& browseName,
                                                    const QString& dbName);
    // RecordTable::RecordCount of the address file `dbiPath`, kept until the file changes; true
    // on failure (recorded under `source`).
    [[nodiscard]] bool RecordCount(const QString& dbiPath, const QString& source, qint32& count);
    // The sets a search works in, kept between searches: a search over a million records would
    // otherwise hand sets of some hundred kilobytes back to the system and fault them in again,
    // at a cost that depends on what ran before. One search at a time holds them (Take gives
    // null while they are held); another works in sets of its own.
    class WorkSets final {
    public:
        KxRtxOle::Bloom Term;
        KxRtxOle::Bloom Group;
        KxRtxOle::Bloom Other;

        struct Release {
            void operator()(WorkSets* sets) const { sets->taken_ = false; }
        };
        using Lease = std::unique_ptr<WorkSets, Release>;
        Lease Take() {
            if (taken_)
                return nullptr;
            taken_ = true;
            return Lease(this);
        }

    private:
        bool taken_ = false;
    };
    WorkSets& Sets() { return sets_; }

    // One search: the changes of the files are read once, at its start, and not again at each
    // look-up of the search (each read is a call into the system).
    class Search final {
    public:
        explicit Search(QueryIndexCache* cache) : cache_(cache) {
            if (cache_ != nullptr) {
                cache_->drain();
                ++cache_->searches_;
            }
        }
        ~Search() {
            if (cache_ != nullptr)
                --cache_->searches_;
        }
        Search(const Search&) = delete;
        Search& operator=(const Search&) = delete;

    private:
        QueryIndexCache* cache_;
    };

    // A search that uses the cache is running (its dialog lets events run meanwhile).
    bool Searching() const { return searches_ > 0; }

    // Closes every browse and forgets every count.
    void Clear();
    // Closes the browses opened from catalogue generation `generation`; callable from another
    // thread than the cache's own (the retrieval server's, when it stops serving a generation).
    void Forget(const QString& generation);
    qint32 Count() const { return static_cast<qint32>(entries_.size()); }

    // Whether caches made from now on watch their files through the system (the default); off,
    // they compare the files' sizes and times, which tests use to run both roads.
    static void SetWatching(bool on);

private:
    // What a file was when it was opened: the watch and the changes it had seen then, or, with
    // no watch, its size, time of change and identity.
    struct FileStamp {
        int watch = -1;
        quint64 changes = 0;
        qint64 size = -1;
        qint64 modified = 0;  // nanoseconds
        qint64 inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Entry {
        QString db;          // compared without case
        QString name;        // compared without case
        QString generation;  // of the catalogue the files were opened from
        std::shared_ptr<KxRegSvr::BrowseDef> definition;
        FileStamp index;
        FileStamp list;
        std::shared_ptr<qlcBrowse> browse;
    };
    struct Table {
        QString path;
        QString generation;
        FileStamp file;
        qint32 count = 0;
    };

    FileStamp stamp(const QString& path);
    bool unchanged(const QString& path, const FileStamp& then) const;
    // Reads the changes the system queued since the last search.
    void drain();

    // Held by the cache's own thread while it looks up or changes the lists, and by Forget.
    std::recursive_mutex lock_;
    int notify_ = -1;              // the inotify queue; -1 without one
    qint32 searches_ = 0;          // searches running (Search)
    QHash<int, quint64> changes_;  // by watch: the changes seen
    std::vector<Entry> entries_;
    std::vector<Table> tables_;
    WorkSets sets_;
};
