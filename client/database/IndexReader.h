#pragma once

#include <QByteArray>
#include <QString>
#include <limits>

class qlcBrowseCache;

// The names under which the readers of an index record their errors: those of the qlcBrowse
// members they serve, whichever reader answers.
namespace IndexReaderSources {
inline const QString kOpenFiles = QStringLiteral("qlcBrowse.OpenFiles on ");
inline const QString kLoadHeader = QStringLiteral("qlcBrowse.LoadHeader");
inline const QString kKeyAddress = QStringLiteral("qlcBrowse.KeyAddress");
inline const QString kLoadKey = QStringLiteral("qlcBrowse.LoadKey");
inline const QString kLoadOccs = QStringLiteral("qlcBrowse.LoadOccs");
inline const QString kLoadRangeOccs = QStringLiteral("qlcBrowse.LoadRangeOccs");
}  // namespace IndexReaderSources

// The most keys an index can have: each key has a record of 6 bytes at the least (a length and
// an occurrence count, no text) in a key-list file that 32-bit addresses reach. A key count
// above it, which sizes the list's sets, is no index's.
inline constexpr qint32 kMaxIndexKeys = std::numeric_limits<qint32>::max() / 6;

// The reads a browse list makes of one simple index. The local reader takes them from the index
// and key-list files; a remote reader puts each one to the retrieval server and answers with
// the same values. Failure flags are true on failure, with the reason recorded.
class IndexReader {
public:
    virtual ~IndexReader() = default;

    // The key count and the index's sort flags, read afresh.
    [[nodiscard]] virtual bool LoadHeader(qint32& keys, qint16& sortFlags) = 0;
    // Key `itemNo`: its text (bytes as stored) and its occurrence count. A remote reader writes
    // the key number the server answered for into `itemNo` and may answer from `cache`; the
    // local reader ignores the cache. Outputs are left as they were on failure.
    [[nodiscard]] virtual bool LoadKey(qint32& itemNo, QByteArray& value, qint32& occs,
                                       qlcBrowseCache* cache) = 0;
    // The occurrence block of key `lastAccessed`, the key last loaded: `occs` record numbers of
    // 4 bytes each (a remote reader writes the count it receives into `occs`).
    [[nodiscard]] virtual bool LoadOccs(qint32 lastAccessed, QByteArray& block, qint32& occs) = 0;
    virtual void Close() = 0;
};
