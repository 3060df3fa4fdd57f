#pragma once

#include <QString>
#include <memory>
#include <vector>

class qlcBrowse;
struct qlcContext;

namespace KxRegSvr {
class BrowseDef;
}

// The browses of local indexes that searches opened, kept open between searches. Opening an
// index maps its two files and closing it unmaps them, which costs many times a whole search;
// a search that finds its index here only checks that the files are the ones it opened (file,
// size and time of change) and that the definition is still the session's. Local indexes only: for
// a database of the retrieval server the caller opens its own browse. One cache serves one thread
// and one session: its owner clears it when the session ends.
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
    // Closes every browse.
    void Clear();
    qint32 Count() const { return static_cast<qint32>(entries_.size()); }

private:
    struct FileStamp {
        qint64 size = -1;
        qint64 modified = 0;  // nanoseconds
        qint64 inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Entry {
        QString db;    // folded
        QString name;  // folded
        std::shared_ptr<KxRegSvr::BrowseDef> definition;
        FileStamp index;
        FileStamp list;
        std::shared_ptr<qlcBrowse> browse;
    };
    static FileStamp stamp(const QString& path);

    std::vector<Entry> entries_;
};
