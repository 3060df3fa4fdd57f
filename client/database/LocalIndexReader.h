#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

#include "client/database/CatalogFile.h"
#include "client/database/IndexReader.h"

namespace KxRtxOle {
class Bloom;
}

// The index file and key-list file of one simple index on disk (docs/formats.md, "Catalogue
// files"). It takes plain values (path, database version) so that it works without a session.
// Each read is the local branch of a `qlcBrowse` member and records its errors under that
// member's name ("qlcBrowse.LoadKey" …); a damaged file fails the read that meets the damage.
class LocalIndexReader final : public IndexReader {
public:
    static constexpr qint32 kWindowSize = 1024;
    // Sort flag: key records point at their occurrence blocks, which lie back to back.
    static constexpr qint16 kIndirectOccs = 0x200;

    LocalIndexReader() { addrCache_.fill(0); }

    // The key-list file of an index file: the first "_I." of the file name (not of the folders
    // above it) becomes "_L."; "" when the file name has none.
    static QString KeyListName(const QString& indexPath);

    // Opens the index file and its key-list file and reads the header. Keys are prefixed by a
    // 16-bit length when `version` is below 799, by a 32-bit one from 799 on.
    [[nodiscard]] bool Open(const QString& indexPath, qint32 version);
    void Close() override;
    bool IsOpen() const { return index_.IsOpen() && list_.IsOpen(); }

    [[nodiscard]] bool LoadHeader(qint32& keys, qint16& sortFlags) override;
    // Reads the key at its address and leaves the read position after its count, at its
    // occurrence block or block pointer. The cache is not used.
    [[nodiscard]] bool LoadKey(qint32& itemNo, QByteArray& value, qint32& occs,
                               qlcBrowseCache* cache) override;
    // LoadKey for a search that jumps about the index: the key's address is read on its own,
    // and the window stays where it is.
    [[nodiscard]] bool ProbeKey(qint32& itemNo, QByteArray& value, qint32& occs);
    // Reads `occs` record numbers at the read position, or with sort flag 0x200 at the block
    // pointer found there (the read position then stays). `lastAccessed` is not used.
    [[nodiscard]] bool LoadOccs(qint32 lastAccessed, QByteArray& block, qint32& occs) override;
    // LoadKey without the key's text, for a caller that wants only its occurrences.
    [[nodiscard]] bool LoadCount(qint32& itemNo, qint32& occs);
    // Adds the `occs` record numbers that LoadOccs would read to `bloom`, straight from the
    // mapped file where it is mapped: a load of a few numbers would otherwise spend more on
    // copying them than on adding them.
    [[nodiscard]] bool AddOccs(KxRtxOle::Bloom& bloom, qint32 occs);

    // Address of key `itemNo` in the key-list file (0: none), through the address window;
    // -1 on failure.
    [[nodiscard]] qint32 KeyAddress(qint32 itemNo);
    // Turns a key that stands for another (negative `occs`) into the key it stands for, with
    // its count and the read position at its block; true on failure, recorded.
    using ReferenceFollower = std::function<bool(qint32& keyNo, qint32& occs)>;
    // Adds the record numbers of keys startKeyNo..endKeyNo to `bloom`, each run of blocks that
    // lie back to back in one sweep; only for an index whose key records point at their blocks
    // (sort flag 0x200). A key that stands for another adds that key's numbers through
    // `follow`; without one it fails. Nothing is added when a run goes past the end.
    [[nodiscard]] bool LoadRangeOccs(KxRtxOle::Bloom& bloom, qint32 startKeyNo, qint32 endKeyNo,
                                     const ReferenceFollower& follow = {});

    qint32 Keys() const { return keys_; }
    qint16 SortFlags() const { return sortFlags_; }
    qint32 Version() const { return version_; }
    const QString& IndexName() const { return index_.Path(); }
    const QString& ListName() const { return list_.Path(); }
    // Numbers of the two files in the program's file table; 0 while closed.
    qint32 IndexFileNumber() const { return index_.FileNumber(); }
    qint32 ListFileNumber() const { return list_.FileNumber(); }

    // The address window: addresses of keys AddrCacheFirst..AddrCacheLast (both 0: empty).
    qint32 AddrCacheFirst() const { return addrCacheFirst_; }
    qint32 AddrCacheLast() const { return addrCacheLast_; }
    const std::array<qint32, kWindowSize>& AddrCache() const { return addrCache_; }
    // Empties the window; its entries stay.
    void ClearWindow() { addrCacheFirst_ = addrCacheLast_ = 0; }
    // How many times the window was read from the index file.
    qint32 WindowLoads() const { return windowLoads_; }

private:
    [[nodiscard]] bool readHeader(const QString& source);
    // The stored address of key `itemNo` through the window, errors recorded under `source`.
    [[nodiscard]] bool addressOf(const QString& source, qint32 itemNo, qint32& address);
    // Reads the length and count of key `itemNo` and leaves the read position after its count;
    // `textAt` and `length` locate its text.
    // Fails (recorded under `source`) when the files are closed or `itemNo` is below 1.
    [[nodiscard]] bool checkKeyNo(const QString& source, qint32 itemNo) const;
    // The stored address of key `itemNo` read alone, errors recorded under `source`.
    [[nodiscard]] bool directAddress(const QString& source, qint32 itemNo, qint32& address);
    [[nodiscard]] bool keyHead(const QString& source, qint32 itemNo, qint64& textAt, qint32& length,
                               qint32& occs, bool windowed = true);
    [[nodiscard]] bool loadKey(qint32& itemNo, QByteArray& value, qint32& occs, bool windowed);
    [[nodiscard]] bool readBlockPointer(const QString& source, qint64 at, qint32& pointer) const;
    // Where the block of `occs` numbers at the read position starts; checks as LoadOccs does.
    [[nodiscard]] bool blockAt(qint32 occs, qint64& at) const;

    CatalogFile index_;
    CatalogFile list_;
    qint32 version_ = 800;
    qint32 keys_ = 0;
    qint16 sortFlags_ = 0;
    // Byte offset in the key-list file where the last key read stopped.
    qint64 position_ = 0;
    std::array<qint32, kWindowSize> addrCache_;
    qint32 addrCacheFirst_ = 0;
    qint32 addrCacheLast_ = 0;
    qint32 windowLoads_ = 0;
};
